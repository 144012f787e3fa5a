// HashOptions decoding from any text. The decoder must never throw; what it accepts must agree
// with a reading made here from the parsed value (catalogue keys with booleans, other keys
// ignored; or an array of at most one boolean per catalogue row), and the accepted selection must
// survive both of its encodings unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "hasher/catalogue.h"
#include "hasher/json.h"

namespace {

using namespace tarnvell::hasher;
using nlohmann::json;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_hash_options: %s\n", what);
    std::abort();
  }
}

// What the value should decode to, or nullopt when it should be refused.
std::optional<HashOptions> expected_options(const json& value) {
  HashOptions options;
  if (value.is_object()) {
    for (const AlgorithmInfo& info : catalogue()) {
      const auto flag = value.find(info.key);
      if (flag == value.end()) {
        continue;
      }
      if (!flag->is_boolean()) {
        return std::nullopt;
      }
      options.select(info.algorithm, flag->get<bool>());
    }
    return options;
  }
  if (value.is_array() && value.size() <= ALGORITHM_COUNT) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_boolean()) {
        return std::nullopt;
      }
      options.flags[i] = value[i].get<bool>();
    }
    return options;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = parse_hash_options(text);
  const json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    require(!decoded.has_value(), "text that is not JSON was accepted");
    return 0;
  }
  const auto expected = expected_options(value);
  require(decoded.has_value() == expected.has_value(), "accepted and refused values disagree");
  if (!decoded) {
    require(!decoded.error().empty(), "a refusal without text");
    return 0;
  }
  require(*decoded == *expected, "a flag decoded to the wrong value");

  json as_object = json::object();
  json as_array = json::array();
  for (std::size_t i = 0; i < ALGORITHM_COUNT; ++i) {
    as_array.push_back(decoded->flags[i]);
  }
  for (const AlgorithmInfo& info : catalogue()) {
    as_object[std::string(info.key)] = decoded->is_selected(info.algorithm);
  }
  const auto from_object = decode_hash_options(as_object);
  const auto from_array = decode_hash_options(as_array);
  require(from_object.has_value() && *from_object == *decoded, "the object form does not survive");
  require(from_array.has_value() && *from_array == *decoded, "the array form does not survive");
  return 0;
}
