/*
 * Parses a command's argument text into a JSON object and then answers typed reads of its keys.
 * While parsing, a callback watches nesting depth and notes keys written twice in one object,
 * tagging each with the JSON pointer of that object. CommandArgs::parse must run first; it keeps
 * the parsed object together with that list of repeated keys. Each reader then looks up one key,
 * checks its kind and wraps any refusal with argument_error under the command and key. Arrays of
 * records go through records(), which first refuses fields repeated inside an element and then
 * decodes each element with a file-local decoder built from the shared field readers.
 */
#include "core/commands/command_args.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <span>
#include <unordered_set>

#include "hasher/json.h"
#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

using nlohmann::json;

// The wording of what was found comes from describe_json_value; refusals append it after their
// "expected ...".
std::string found(const json& value) {
  return "found " + hasher::describe_json_value(value, hasher::JsonWording::json_type);
}

// Differs from found() only in the wording mode, which u64 uses so a refused number is described
// as a number.
std::string found_for_integer(const json& value) {
  return "found " + hasher::describe_json_value(value, hasher::JsonWording::json_type_or_number);
}

// Thrown from inside the parser callback to abort the parse, then caught in parse; it is a
// std::exception, so parse must catch it before the generic handler.
struct TooDeep : std::exception {
  const char* what() const noexcept override { return "the arguments are nested too deeply"; }
};

// Follows the parser's events to refuse deep nesting early and to note keys written twice in one
// object, which a parsed object would otherwise hide.
class ParseWatcher {
 public:
  // Returning true for every event keeps every value in the parsed result; the watcher only
  // records and never discards.
  bool on_event(int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // The depth is the one the parser reports for the container being opened, so the parse
        // stops at the first container that reaches MAX_ARGS_DEPTH, before its contents are read.
        if (depth >= MAX_ARGS_DEPTH) {
          throw TooDeep();
        }
        // The label is taken from the parent before the push: the parent's current key, or its
        // current element count, which is this container's index.
        frames_.push_back(
            Frame{event == json::parse_event_t::object_start, child_label(), {}, {}, 0});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames_.pop_back();
        // A closed container counts as one element of its parent array, so the next sibling's
        // label moves on by one.
        count_element();
        break;
      case json::parse_event_t::key: {
        Frame& frame = frames_.back();
        // Keeps the key so a container opened as its value can take it as its label, and so
        // top_key can report it.
        frame.key = parsed.get<std::string>();
        // insert answers false when the key is already in this object's set; that second
        // occurrence is recorded with the pointer of the object holding it.
        if (!frame.keys.insert(frame.key).second) {
          repeated_.emplace_back(pointer(), frame.key);
        }
        break;
      }
      case json::parse_event_t::value:
        // Scalars are counted too, so in ["x", {...}] the object gets label "1".
        count_element();
        break;
    }
    return true;
  }

  // Moves the list out; parse calls it once, after a successful parse.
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

  // The top-level object has no parent and gets an empty label, which pointer() skips.
  std::string child_label() const {
    if (frames_.empty()) {
      return {};
    }
    const Frame& parent = frames_.back();
    // Example: in {"files":[{...}]}, the array gets label "files" and the object inside gets "0".
    return parent.is_object ? parent.key : std::to_string(parent.elements);
  }

  void count_element() {
    if (!frames_.empty() && !frames_.back().is_object) {
      ++frames_.back().elements;
    }
  }

  // Starts at the second frame, so the top-level object yields "" and the object in the example
  // above yields "/files/0".
  std::string pointer() const {
    std::string result;
    for (std::size_t i = 1; i < frames_.size(); ++i) {
      result += "/" + frames_[i].label;
    }
    return result;
  }

  std::vector<Frame> frames_;
  // Pairs of (pointer of the object, repeated key); a key written three times appears twice.
  std::vector<std::pair<std::string, std::string>> repeated_;
};

// nlohmann refuses a \uD800..\uDFFF escape without its other half in these words. The message
// goes on to quote the bytes last read, which may say anything, so only its reason counts.
bool is_unpaired_surrogate(const json::parse_error& failure) {
  std::string_view text = failure.what();
  // When the marker is absent, find answers npos and substr keeps the whole message.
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
      // Skips the "] " as well. Text from any other exception, or without the bracket, passes
      // through whole.
      text.remove_prefix(end + 2);
    }
  }
  return "the arguments are not valid JSON: " + to_valid_utf8(text);
}

// The order here is the order of the words in read_word's refusal: "expected hashed, failed,
// skipped or pending".
constexpr std::array<std::string_view, 4> EXPORTED_STATUSES{"hashed", "failed", "skipped",
                                                            "pending"};

// Computed at compile time from REPORT_VERDICTS in the same order, so a verdict added there
// becomes an accepted id here with no other change.
constexpr std::array<std::string_view, REPORT_VERDICTS.size()> verdict_ids() {
  std::array<std::string_view, REPORT_VERDICTS.size()> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ids[i] = REPORT_VERDICTS[i].id;
  }
  return ids;
}

constexpr auto VERDICT_IDS = verdict_ids();

std::string at_element(std::size_t index, std::string_view reason) {
  return "element " + std::to_string(index) + ": " + std::string(reason);
}

// Accepts either integer representation as long as the value is not negative; fractions and floats
// fail both tests.
bool is_unsigned(const json& value) {
  return value.is_number_unsigned() ||
         (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// A page-form path in `value`, as bytes; the reason of a refusal otherwise.
Result<std::string> path_bytes(const json& value) {
  // Unlike CommandArgs::path, an empty string is refused here before decode_page_path sees it; a
  // refusal from decode_page_path is passed on as it is.
  if (!value.is_string()) {
    return fail("expected a path string, " + found(value));
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) {
    return fail("a path is empty");
  }
  return decode_page_path(text);
}

// A fingerprint or key id as the page shows it; the reason of a refusal otherwise.
Result<std::string> fingerprint_text(const json& value) {
  // Checked before the scan, so the loop below never runs over more than 200 bytes.
  constexpr std::size_t LONGEST = 200;
  if (!value.is_string()) {
    return fail("expected a fingerprint string, " + found(value));
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > LONGEST) {
    return fail("a fingerprint is longer than " + std::to_string(LONGEST) + " characters");
  }
  std::size_t digits = 0;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F from reaching isxdigit as negative values.
    if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
      ++digits;
    } else if (c != ' ') {
      return fail("a fingerprint holds only hexadecimal digits and spaces");
    }
  }
  // Spaces are not counted: "ABCD EF01 2345 6789" has 16 digits and passes, and is returned with
  // its spaces.
  if (digits != 16 && digits != 40 && digits != 64) {
    return fail("a fingerprint has 16, 40 or 64 hexadecimal digits, not " + std::to_string(digits));
  }
  return text;
}

// The field `name` of an element object, which must be there.
Result<const json*> field(const json& element, std::string_view name) {
  const auto it = element.find(name);
  if (it == element.end()) {
    return fail("missing field `" + std::string(name) + "`");
  }
  return &*it;
}

// The field `name` of an element object when it is there and not null.
const json* optional_field(const json& element, std::string_view name) {
  // A key present with null reads the same as a missing one.
  const auto it = element.find(name);
  return it == element.end() || it->is_null() ? nullptr : &*it;
}

Failure field_refusal(std::string_view name, std::string_view reason) {
  return fail("field `" + std::string(name) + "`: " + std::string(reason));
}

// The readers of one field of an element object: each stores the value in `into` or answers the
// reason it refuses it.

bool fits(const json& value, const std::string*) { return value.is_string(); }

// The pointer argument only selects the overload by T; only std::string and std::uint64_t have a
// check, so take works for just those two kinds.
bool fits(const json& value, const std::uint64_t*) { return is_unsigned(value); }

// Takes `value` into `into` when it is of its kind; otherwise refuses it, saying what was
// `expected`.
template <class T>
Result<void> take(const json& value, std::string_view name, std::string_view expected, T& into) {
  // get<T> runs only after the check, so it never meets a value of the wrong kind.
  if (!fits(value, &into)) {
    return field_refusal(name, "expected " + std::string(expected) + ", " + found(value));
  }
  into = value.get<T>();
  return {};
}

template <class T>
Result<void> read_field(const json& element, std::string_view name, std::string_view expected,
                        T& into) {
  // The refusal from field already names the field, so it is passed on without further wrapping.
  auto value = field(element, name);
  if (!value) {
    return fail(value.error());
  }
  return take(**value, name, expected, into);
}

// Absent (missing or null) leaves `into` empty.
template <class T>
Result<void> read_field(const json& element, std::string_view name, std::string_view expected,
                        std::optional<T>& into) {
  const json* value = optional_field(element, name);
  if (value == nullptr) {
    return {};
  }
  // The value is read into a local and moved in only on success, so a refused value leaves `into`
  // unchanged.
  T taken{};
  auto read = take(*value, name, expected, taken);
  if (read) {
    into = std::move(taken);
  }
  return read;
}

Result<void> read_path(const json& element, std::string_view name, std::string& into) {
  auto value = field(element, name);
  if (!value) {
    return fail(value.error());
  }
  auto path = path_bytes(**value);
  if (!path) {
    return fail(path.error());
  }
  into = std::move(*path);
  return {};
}

// One of `words` exactly; the refusal lists them ("expected hashed, failed or pending").
Result<void> read_word(const json& element, std::string_view name,
                       std::span<const std::string_view> words, std::string& into) {
  // Only strings get this far; `into` is left holding the word even when it is refused below.
  if (auto read = read_field(element, name, "a string", into); !read) {
    return read;
  }
  if (std::find(words.begin(), words.end(), into) != words.end()) {
    return {};
  }
  std::string expected;
  std::size_t i = 0;
  for (const std::string_view each : words) {
    // The first word gets no separator, the last " or ", and the others ", ".
    expected.append(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ").append(each);
    ++i;
  }
  return field_refusal(name, "expected " + expected + ", found \"" + into + "\"");
}

// Absent (missing or null) leaves `into` empty.
Result<void> read_hash_results(const json& element, std::string_view name,
                               std::vector<hasher::HashResult>& into) {
  const json* value = optional_field(element, name);
  if (value == nullptr) {
    return {};
  }
  auto decoded = hasher::decode_hash_results(*value);
  if (!decoded) {
    // The decoder's reason is prefixed with the field name, giving "field `hashes`: ...".
    return field_refusal(name, decoded.error());
  }
  into = std::move(*decoded);
  return {};
}

// The first refusal of reads made in field order, so an element is refused for its first fault.
Result<void> first_refusal(std::initializer_list<Result<void>> reads) {
  // All the reads in the braced list have already run, left to right, before this is called; only
  // the first failure in field order is reported.
  for (const Result<void>& read : reads) {
    if (!read) {
      return read;
    }
  }
  return {};
}

Result<ChecksumEntry> checksum_entry(const json& element) {
  const json* path_value = nullptr;
  const json* hash_value = nullptr;
  // A pair has no field names, so it can carry no size, and the duplicate check in records never
  // applies to it.
  if (element.is_array()) {
    if (element.size() != 2) {
      return fail("expected a [path, hash] pair, found an array of " +
                  std::to_string(element.size()));
    }
    path_value = &element[0];
    hash_value = &element[1];
  } else if (element.is_object()) {
    auto path = field(element, "path");
    if (!path) {
      return fail(path.error());
    }
    auto hash = field(element, "hash");
    if (!hash) {
      return fail(hash.error());
    }
    // Field order decides which fault is named: a missing path is reported before a missing hash.
    path_value = *path;
    hash_value = *hash;
  } else {
    return fail("expected an object {path, hash}, " + found(element));
  }
  auto path = path_bytes(*path_value);
  if (!path) {
    return fail(path.error());
  }
  std::string hash;
  if (auto read = take(*hash_value, "hash", "a string", hash); !read) {
    return fail(read.error());
  }
  // The size the lines of cksum and sum count; an object may carry it.
  std::optional<std::uint64_t> size;
  // Example: ["a.iso","abc"] gives size nullopt; {"path":"a.iso","hash":"abc","size":7} gives 7.
  if (element.is_object()) {
    if (auto read = read_field(element, "size", "an unsigned 64-bit integer or null", size);
        !read) {
      return fail(read.error());
    }
  }
  return ChecksumEntry{std::move(*path), std::move(hash), size};
}

Result<ExportedFile> exported_file(const json& element) {
  if (!element.is_object()) {
    return fail("expected an object {path, size, status, hashes}, " + found(element));
  }
  ExportedFile file;
  std::optional<std::string> reason;
  // The fields may already be partly filled when a refusal comes back; the element is then dropped
  // whole.
  auto read = first_refusal({
      read_path(element, "path", file.path),
      read_field(element, "size", "an unsigned 64-bit integer or null", file.size),
      read_word(element, "status", EXPORTED_STATUSES, file.status),
      read_field(element, "reason", "a string", reason),
      read_hash_results(element, "hashes", file.hashes),
      read_field(element, "group", "an unsigned 64-bit integer or null", file.group),
  });
  if (!read) {
    return fail(read.error());
  }
  // An absent reason becomes an empty string, while absent hashes leave an empty vector and an
  // absent group leaves nullopt.
  file.reason = reason.value_or(std::string());
  return file;
}

Result<ReportRow> report_row(const json& element) {
  if (!element.is_object()) {
    return fail("expected an object {line, path, algorithm, verdict, expected}, " + found(element));
  }
  ReportRow row;
  std::string verdict;
  auto read = first_refusal({
      read_field(element, "line", "an unsigned 64-bit integer", row.line),
      read_path(element, "path", row.path),
      read_field(element, "algorithm", "a string", row.algorithm),
      read_word(element, "verdict", VERDICT_IDS, verdict),
      read_field(element, "expected", "a string", row.expected),
      read_field(element, "actual", "a string", row.actual),
      read_field(element, "reason", "a string", row.reason),
  });
  if (!read) {
    return fail(read.error());
  }
  // read_word has already limited verdict to VERDICT_IDS, which mirrors REPORT_VERDICTS, so this
  // loop always finds a match.
  for (const ReportVerdictName& name : REPORT_VERDICTS) {
    if (name.id == verdict) {
      row.verdict = name.verdict;
    }
  }
  return row;
}

}  // namespace

// Example: command "verify", key "path", reason "missing required key" gives "invalid args `path`
// for command `verify`: missing required key".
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
  // Declared outside the try so the catch blocks can still ask it which argument the parse had
  // reached.
  ParseWatcher watcher;
  try {
    json value =
        json::parse(args_json, [&watcher](int depth, json::parse_event_t event, json& parsed) {
          return watcher.on_event(depth, event, parsed);
        });
    // A valid JSON array or scalar is refused here, under first_key.
    if (!value.is_object()) {
      return fail(
          argument_error(command, first_key, "expected an object of arguments, " + found(value)));
    }
    return CommandArgs(std::string(command), std::move(value), watcher.take_repeated());
  } catch (const TooDeep& failure) {
    return fail(argument_error(command, first_key, failure.what()));
  } catch (const json::parse_error& failure) {
    // This refusal is the plain sentence alone, with no argument_error wrapping and no key named.
    if (is_unpaired_surrogate(failure)) {
      // Only the top-level key is compared, so a surrogate anywhere under a path key, even nested
      // in an array of paths, counts as in a path.
      const bool in_path =
          std::find(path_keys.begin(), path_keys.end(), watcher.top_key()) != path_keys.end();
      return fail(in_path ? UNPAIRED_SURROGATE_IN_PATH : UNPAIRED_SURROGATE_IN_TEXT);
    }
    return fail(argument_error(command, first_key, parse_failure_reason(failure)));
  } catch (const std::exception& failure) {
    // Handles any other standard exception the parse throws, described in the same way as a parse
    // error.
    return fail(argument_error(command, first_key, parse_failure_reason(failure)));
  }
}

Failure CommandArgs::error(std::string_view key, std::string_view reason) const {
  return fail(argument_error(command_, key, reason));
}

// A key present with null counts as present here; the kind checks of the callers refuse it.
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
  // A null, number or other non-string is refused with a description of what was found.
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
  // An empty string is passed on to decode_page_path unchecked, which differs from optional_path
  // and paths.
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
  // Example: 5 is accepted, -1 and 5.0 are refused, and so is 2^64 for the reason above.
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
  // The key is looked up a second time inside u64; a refusal there already names the key.
  auto value = u64(key);
  if (!value) {
    return fail(value.error());
  }
  return std::optional<std::uint64_t>(*value);
}

Result<bool> CommandArgs::flag(std::string_view key, bool absent) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) {
    // Example: flag("recursive", false) answers false for a missing or null key and refuses "yes".
    return absent;
  }
  if (!it->is_boolean()) {
    return error(key, "expected true or false, " + found(*it));
  }
  return it->get<bool>();
}

Result<hasher::HashOptions> CommandArgs::hash_options(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  auto options = hasher::decode_hash_options(**value);
  if (!options) {
    // The decoder's reason is wrapped under this key.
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
  // Keys in the object besides "__channel__" are ignored. Example: {"__channel__": 7} gives 7,
  // while a bare 7 or {"__channel__": -1} is refused.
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
  // Runs before decoding, so an element {"type":..., "type":..., "hash":...} is refused rather
  // than decoded with only its last type.
  if (auto repeated = refuse_repeated_fields(key, {"type", "hash"}); !repeated) {
    return fail(repeated.error());
  }
  auto results = hasher::decode_hash_results(**value);
  if (!results) {
    return error(key, results.error());
  }
  return std::move(*results);
}

Result<hasher::HashAlgorithm> CommandArgs::algorithm(std::string_view key) const {
  auto name = string(key);
  if (!name) {
    return fail(name.error());
  }
  const auto algorithm = hasher::algorithm_from_key(*name);
  if (!algorithm) {
    return error(key, "unknown algorithm key \"" + *name + "\"");
  }
  return *algorithm;
}

Result<std::optional<std::string>> CommandArgs::optional_path(std::string_view key) const {
  const auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) {
    return std::optional<std::string>();
  }
  // Goes through path_bytes, so here an empty string and a non-string are refused and wrapped
  // under this key.
  auto path = path_bytes(*it);
  if (!path) {
    return error(key, path.error());
  }
  return std::optional<std::string>(std::move(*path));
}

Result<std::string> CommandArgs::required_path(std::string_view key) const {
  auto path = optional_path(key);
  if (!path) {
    return fail(path.error());
  }
  // A key that is missing and a key that is null are both refused with the same "missing required
  // key".
  if (!*path) {
    return error(key, "missing required key");
  }
  return std::move(**path);
}

Result<std::string> CommandArgs::file_name(std::string_view key) const {
  // Reads through path(), so an empty name is not refused here.
  auto name = path(key);
  if (!name) {
    return fail(name.error());
  }
  return display_path(*name);
}

template <class Record>
Result<std::vector<Record>> CommandArgs::records(std::string_view key,
                                                 std::initializer_list<std::string_view> fields,
                                                 Result<Record> (*decode)(const json&)) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  const json& array = **value;
  // The kind check comes before the duplicate check, which comes before any element is decoded.
  if (!array.is_array()) {
    return error(key, "expected an array, " + found(array));
  }
  if (auto repeated = refuse_repeated_fields(key, fields); !repeated) {
    return fail(repeated.error());
  }
  std::vector<Record> out;
  // Decoding stops at the first refused element, whose position is named. Example: a fault in the
  // third element reads "element 2: ...".
  out.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    auto record = decode(array[i]);
    if (!record) {
      return error(key, at_element(i, record.error()));
    }
    out.push_back(std::move(*record));
  }
  return out;
}

Result<std::vector<std::string>> CommandArgs::paths(std::string_view key) const {
  // No fields are given because the elements are strings and have no keys; an empty array is
  // decoded without error and only refused afterwards.
  auto paths = records(key, {}, &path_bytes);
  if (paths && paths->empty()) {
    return error(key, "expected at least one path");
  }
  return paths;
}

Result<std::string> CommandArgs::fingerprint(std::string_view key) const {
  auto value = required(key);
  if (!value) {
    return fail(value.error());
  }
  auto text = fingerprint_text(**value);
  if (!text) {
    return error(key, text.error());
  }
  return text;
}

Result<std::vector<std::string>> CommandArgs::fingerprints(std::string_view key) const {
  // Counted before any element is decoded, so a 65-element array is refused at once. A key that is
  // not an array falls through to the kind refusal in records.
  if (const auto it = object_.find(key);
      it != object_.end() && it->is_array() && it->size() > MAX_FINGERPRINTS) {
    return error(key, "more than " + std::to_string(MAX_FINGERPRINTS) + " fingerprints");
  }
  auto fingerprints = records(key, {}, &fingerprint_text);
  if (fingerprints && fingerprints->empty()) {
    return error(key, "expected at least one fingerprint");
  }
  return fingerprints;
}

Result<std::vector<ChecksumEntry>> CommandArgs::checksum_entries(std::string_view key) const {
  return records(key, {"path", "hash", "size"}, &checksum_entry);
}

Result<std::vector<ExportedFile>> CommandArgs::exported_files(std::string_view key) const {
  return records(key, {"path", "size", "status", "reason", "hashes", "group"}, &exported_file);
}

Result<std::vector<ReportRow>> CommandArgs::report_rows(std::string_view key) const {
  return records(key, {"line", "path", "algorithm", "verdict", "expected", "actual", "reason"},
                 &report_row);
}

Result<void> CommandArgs::refuse_repeated_fields(
    std::string_view key, std::initializer_list<std::string_view> fields) const {
  // Built by appending: GCC 12 at -O3 misreads "literal" + string as an overlapping copy.
  std::string prefix(1, '/');
  // Example: for key "files" the prefix is "/files/".
  prefix.append(key).append("/");
  for (const auto& [where, repeated] : repeated_keys_) {
    // Matches only objects directly inside an element: "/files/0" matches, but "/files/0/hashes/1"
    // has another '/' and does not. Duplicates in the top-level object carry pointer "" and never
    // match.
    const bool is_element =
        where.starts_with(prefix) && where.find('/', prefix.size()) == std::string::npos;
    // A repeated key that is not among `fields` is allowed, consistent with keys a command does
    // not ask for being ignored.
    if (is_element && std::find(fields.begin(), fields.end(), repeated) != fields.end()) {
      return error(key, "duplicate field `" + repeated + "`");
    }
  }
  return {};
}

}  // namespace tarnvell::core
