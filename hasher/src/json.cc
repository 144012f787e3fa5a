// JSON records of the engine. The texts of the errors follow one pattern:
// "invalid type: <what was found>, expected <what was wanted>".
#include "hasher/json.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tarnvell::hasher {
namespace {

using nlohmann::json;

// Uses the reader wording, so for a found 5 the text reads "invalid type: integer `5`, expected a
// boolean".
std::string invalid_type(const json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found, JsonWording::reader) + ", expected " +
         std::string(expected);
}

// For a length of 3 this gives "invalid length 3, expected fewer elements in array".
std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

template <class T, class Decode>
Result<T> parse_then(std::string_view text, Decode decode) {
  // With no callback and exceptions turned off, malformed text gives a discarded value instead of
  // throwing, and that becomes "invalid JSON text".
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    return tl::unexpected(std::string("invalid JSON text"));
  }
  return decode(value);
}

Result<std::string> text_field(const json& value) {
  if (!value.is_string()) {
    return tl::unexpected(invalid_type(value, "a string"));
  }
  return value.get<std::string>();
}

}  // namespace

std::string describe_json_value(const json& value, JsonWording wording) {
  // The two vocabularies side by side: the value's JSON type, and the reader's name for it.
  struct Words {
    std::string_view json_type;
    std::string_view reader;
  };

  const Words words = [&]() -> Words {
    switch (value.type()) {
      case json::value_t::null:
        return {"null", "null"};
      case json::value_t::boolean:
        return {"boolean", "boolean"};
      // Signed and unsigned integers share one wording; only floats are named apart.
      case json::value_t::number_unsigned:
      case json::value_t::number_integer:
        return {"number", "integer"};
      case json::value_t::number_float:
        return {"number", "floating point"};
      case json::value_t::string:
        return {"string", "string"};
      case json::value_t::array:
        return {"array", "sequence"};
      case json::value_t::object:
        return {"object", "map"};
      default:
        return {"unsupported value", "value"};
    }
  }();
  switch (wording) {
    case JsonWording::json_type:
      return std::string(words.json_type);
    case JsonWording::json_type_or_number:
      // A number is shown by its own literal, so 2.5 gives "2.5"; every other value gives its JSON
      // type name.
      return value.is_number() ? value.dump() : std::string(words.json_type);
    case JsonWording::reader:
      break;
  }
  // The reader quotes a scalar after its name: a string in JSON quotes, anything else in
  // backticks.
  if (value.is_string()) {
    return std::string(words.reader) + " " + value.dump();
  }
  if (value.is_boolean() || value.is_number()) {
    return std::string(words.reader) + " `" + value.dump() + "`";
  }
  return std::string(words.reader);
}

Result<HashOptions> decode_hash_options(const json& value) {
  HashOptions options;
  if (value.is_object()) {
    // The parsed object holds each key once, with the value written last.
    for (const auto& [key, flag] : value.items()) {
      // Keys that name no algorithm are ignored, and so is their value, whatever its type.
      const auto algorithm = algorithm_from_key(key);
      if (!algorithm) {
        continue;
      }
      if (!flag.is_boolean()) {
        return tl::unexpected(invalid_type(flag, "a boolean"));
      }
      options.select(*algorithm, flag.get<bool>());
    }
    return options;
  }
  if (value.is_array()) {
    // The array form is positional: element i sets flags[i]. Up to ALGORITHM_COUNT elements are
    // taken, and a shorter array leaves the remaining flags as a default HashOptions has them.
    if (value.size() > ALGORITHM_COUNT) {
      return tl::unexpected(invalid_length(value.size(), "fewer elements in array"));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_boolean()) {
        return tl::unexpected(invalid_type(value[i], "a boolean"));
      }
      options.flags[i] = value[i].get<bool>();
    }
    return options;
  }
  // Any other value, for example null, gives "invalid type: null, expected struct HashOptions".
  return tl::unexpected(invalid_type(value, "struct HashOptions"));
}

Result<HashOptions> parse_hash_options(std::string_view json_text) {
  return parse_then<HashOptions>(json_text, [](const json& v) { return decode_hash_options(v); });
}

Result<HashResult> decode_hash_result(const json& value) {
  if (value.is_object()) {
    const auto type = value.find("type");
    // Both fields are looked up before either type is checked, so a missing `hash` is reported
    // even when `type` is not a string; other keys are ignored.
    if (type == value.end()) {
      return tl::unexpected(std::string("missing field `type`"));
    }
    const auto hash = value.find("hash");
    if (hash == value.end()) {
      return tl::unexpected(std::string("missing field `hash`"));
    }
    auto type_text = text_field(*type);
    if (!type_text) {
      return tl::unexpected(type_text.error());
    }
    auto hash_text = text_field(*hash);
    if (!hash_text) {
      return tl::unexpected(hash_text.error());
    }
    return HashResult{std::move(*type_text), std::move(*hash_text)};
  }
  if (value.is_array()) {
    // The array form needs exactly two strings, type then hash: one element gives "invalid length
    // 1, expected struct HashResult with 2 elements", and three give the "fewer elements" text.
    if (value.size() < 2) {
      return tl::unexpected(invalid_length(value.size(), "struct HashResult with 2 elements"));
    }
    if (value.size() > 2) {
      return tl::unexpected(invalid_length(value.size(), "fewer elements in array"));
    }
    auto type_text = text_field(value[0]);
    if (!type_text) {
      return tl::unexpected(type_text.error());
    }
    auto hash_text = text_field(value[1]);
    if (!hash_text) {
      return tl::unexpected(hash_text.error());
    }
    return HashResult{std::move(*type_text), std::move(*hash_text)};
  }
  return tl::unexpected(invalid_type(value, "struct HashResult"));
}

Result<HashResult> parse_hash_result(std::string_view json_text) {
  return parse_then<HashResult>(json_text, [](const json& v) { return decode_hash_result(v); });
}

Result<std::vector<HashResult>> decode_hash_results(const json& value) {
  if (!value.is_array()) {
    return tl::unexpected(invalid_type(value, "a sequence"));
  }
  std::vector<HashResult> results;
  results.reserve(value.size());
  // The first element that fails ends the decode with its error; no partial list is returned.
  for (const auto& element : value) {
    auto result = decode_hash_result(element);
    if (!result) {
      return tl::unexpected(result.error());
    }
    results.push_back(std::move(*result));
  }
  return results;
}

nlohmann::ordered_json to_json(const HashResult& result) {
  // An ordered_json keeps "type" before "hash" in the output, in the order the keys are set.
  nlohmann::ordered_json out;
  out["type"] = result.type;
  out["hash"] = result.hash;
  return out;
}

nlohmann::ordered_json to_json(const std::vector<HashResult>& results) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& result : results) {
    out.push_back(to_json(result));
  }
  return out;
}

std::string progress_json(const HashProgress& progress) {
  nlohmann::ordered_json out;
  out["bytesProcessed"] = progress.bytesProcessed;
  out["totalBytes"] = progress.totalBytes;
  out["percentage"] = progress.percentage;
  // dump() with no indent writes compact JSON on one line.
  return out.dump();
}

}  // namespace tarnvell::hasher
