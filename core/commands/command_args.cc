#include "core/commands/command_args.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "hasher/json.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

using nlohmann::json;

std::string found(const json& value) {
  return "found " + hasher::describe_json_value(value, hasher::JsonWording::json_type);
}

std::string found_for_integer(const json& value) {
  return "found " + hasher::describe_json_value(value, hasher::JsonWording::json_type_or_number);
}

struct TooDeep : std::exception {
  const char* what() const noexcept override { return "the arguments are nested too deeply"; }
};

// Follows the parser's events to refuse deep nesting early and to note keys written twice in one
// object, which a parsed object would otherwise hide.
class ParseWatcher {
 public:
  bool on_event(int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (depth >= MAX_ARGS_DEPTH) {
          throw TooDeep();
        }
        frames_.push_back(
            Frame{event == json::parse_event_t::object_start, child_label(), {}, {}, 0});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames_.pop_back();
        count_element();
        break;
      case json::parse_event_t::key: {
        Frame& frame = frames_.back();
        frame.key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.key).second) {
          repeated_.emplace_back(pointer(), frame.key);
        }
        break;
      }
      case json::parse_event_t::value:
        count_element();
        break;
    }
    return true;
  }

  std::vector<std::pair<std::string, std::string>> take_repeated() { return std::move(repeated_); }

  // The argument (top-level key) whose value was being read when the parse stopped.
  std::string_view top_key() const { return frames_.empty() ? std::string_view() : frames_[0].key; }

 private:
  struct Frame {
    bool is_object;
    std::string label;  // this container's key or index in its parent
    std::unordered_set<std::string> keys;
    std::string key;
    std::size_t elements;
  };

  std::string child_label() const {
    if (frames_.empty()) {
      return {};
    }
    const Frame& parent = frames_.back();
    return parent.is_object ? parent.key : std::to_string(parent.elements);
  }

  void count_element() {
    if (!frames_.empty() && !frames_.back().is_object) {
      ++frames_.back().elements;
    }
  }

  std::string pointer() const {
    std::string result;
    for (std::size_t i = 1; i < frames_.size(); ++i) {
      result += "/" + frames_[i].label;
    }
    return result;
  }

  std::vector<Frame> frames_;
  std::vector<std::pair<std::string, std::string>> repeated_;
};

// nlohmann refuses a \uD800..\uDFFF escape without its other half in these words. The message
// goes on to quote the bytes last read, which may say anything, so only its reason counts.
bool is_unpaired_surrogate(const json::parse_error& failure) {
  std::string_view text = failure.what();
  text = text.substr(0, text.find("; last read:"));
  return text.find("invalid string: surrogate U+D") != std::string_view::npos;
}

// nlohmann's messages start with "[json.exception.parse_error.101] " and may quote the raw
// bytes that broke the parse; keep the sentence and make it safe to show.
std::string parse_failure_reason(const std::exception& failure) {
  std::string_view text = failure.what();
  if (text.starts_with("[json.exception.")) {
    const auto end = text.find("] ");
    if (end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
  }
  return "the arguments are not valid JSON: " + to_valid_utf8(text);
}

}  // namespace

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

CommandArgs::CommandArgs(std::string command, json object,
                         std::vector<std::pair<std::string, std::string>> repeated_keys)
    : command_(std::move(command)),
      object_(std::move(object)),
      repeated_keys_(std::move(repeated_keys)) {}

Result<CommandArgs> CommandArgs::parse(std::string_view command, std::string_view args_json,
                                       std::string_view first_key,
                                       std::initializer_list<std::string_view> path_keys) {
  ParseWatcher watcher;
  try {
    json value =
        json::parse(args_json, [&watcher](int depth, json::parse_event_t event, json& parsed) {
          return watcher.on_event(depth, event, parsed);
        });
    if (!value.is_object()) {
      return fail(
          argument_error(command, first_key, "expected an object of arguments, " + found(value)));
    }
    return CommandArgs(std::string(command), std::move(value), watcher.take_repeated());
  } catch (const TooDeep& failure) {
    return fail(argument_error(command, first_key, failure.what()));
  } catch (const json::parse_error& failure) {
    if (is_unpaired_surrogate(failure)) {
      const bool in_path =
          std::find(path_keys.begin(), path_keys.end(), watcher.top_key()) != path_keys.end();
      return fail(in_path ? UNPAIRED_SURROGATE_IN_PATH : UNPAIRED_SURROGATE_IN_TEXT);
    }
    return fail(argument_error(command, first_key, parse_failure_reason(failure)));
  } catch (const std::exception& failure) {
    return fail(argument_error(command, first_key, parse_failure_reason(failure)));
  }
}

Failure CommandArgs::error(std::string_view key, std::string_view reason) const {
  return fail(argument_error(command_, key, reason));
}

Result<const json*> CommandArgs::required(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end()) {
    return error(key, "missing required key");
  }
  return &*it;
}

Result<std::string> CommandArgs::string(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  if (!(*value)->is_string()) {
    return error(key, "expected a string, " + found(**value));
  }
  return (*value)->get<std::string>();
}

Result<std::string> CommandArgs::path(std::string_view key) const {
  auto page_form = string(key);
  if (!page_form) {
    return page_form;
  }
  return decode_page_path(*page_form);
}

Result<std::uint64_t> CommandArgs::u64(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  // Only integers written without fraction or exponent count; 2^64 and above parse as floats
  // and are refused here too.
  if ((*value)->is_number_unsigned()) {
    return (*value)->get<std::uint64_t>();
  }
  if ((*value)->is_number_integer() && (*value)->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>((*value)->get<std::int64_t>());
  }
  return error(key, "expected an unsigned 64-bit integer, " + found_for_integer(**value));
}

Result<std::optional<std::uint64_t>> CommandArgs::optional_u64(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) {
    return std::optional<std::uint64_t>();
  }
  auto value = u64(key);
  if (!value) {
    return fail(value.error());
  }
  return std::optional<std::uint64_t>(*value);
}

Result<hasher::HashOptions> CommandArgs::hash_options(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  auto options = hasher::decode_hash_options(**value);
  if (!options) {
    return error(key, options.error());
  }
  return *options;
}

Result<std::uint64_t> CommandArgs::channel_id(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  const json& channel = **value;
  if (channel.is_object()) {
    const auto id = channel.find("__channel__");
    if (id != channel.end() &&
        (id->is_number_unsigned() || (id->is_number_integer() && id->get<std::int64_t>() >= 0))) {
      return id->get<std::uint64_t>();
    }
  }
  return error(key, "expected a channel reference {\"__channel__\": <id>}, " + found(channel));
}

Result<std::vector<hasher::HashResult>> CommandArgs::hash_results(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  const std::string prefix = "/" + std::string(key) + "/";
  for (const auto& [where, repeated] : repeated_keys_) {
    const bool is_element =
        where.starts_with(prefix) && where.find('/', prefix.size()) == std::string::npos;
    if (is_element && (repeated == "type" || repeated == "hash")) {
      return error(key, "duplicate field `" + repeated + "`");
    }
  }
  auto results = hasher::decode_hash_results(**value);
  if (!results) {
    return error(key, results.error());
  }
  return std::move(*results);
}

Result<const json*> CommandArgs::value(std::string_view key) const { return required(key); }

Result<void> CommandArgs::refuse_repeated_fields(
    std::string_view key, std::initializer_list<std::string_view> fields) const {
  // Built by appending: GCC 12 at -O3 misreads "literal" + string as an overlapping copy.
  std::string prefix(1, '/');
  prefix.append(key).append("/");
  for (const auto& [where, repeated] : repeated_keys_) {
    const bool is_element =
        where.starts_with(prefix) && where.find('/', prefix.size()) == std::string::npos;
    if (is_element && std::find(fields.begin(), fields.end(), repeated) != fields.end()) {
      return error(key, "duplicate field `" + repeated + "`");
    }
  }
  return {};
}

}  // namespace tarnvell::core
