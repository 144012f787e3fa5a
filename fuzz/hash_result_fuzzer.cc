// HashResult decoding from any text, alone, as a list, and as the `hashes` argument of
// export_hashes (which also refuses a `type` or `hash` key written twice in one element).
// Nothing may throw; an accepted result must carry exactly the strings the JSON held and survive
// its own encoding; the command's reading may only be stricter than the plain list decoder,
// never different.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/commands/command_args.h"
#include "hasher/json.h"

namespace {

using namespace tarnvell;
using hasher::HashResult;
using nlohmann::json;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_hash_result: %s\n", what);
    std::abort();
  }
}

void check_single(const json& value, const Result<HashResult>& decoded) {
  if (!decoded) {
    require(!decoded.error().empty(), "a refusal without text");
    return;
  }
  if (value.is_object()) {
    require(value.at("type") == decoded->type && value.at("hash") == decoded->hash,
            "the object's strings changed");
  } else {
    require(value.is_array() && value.size() == 2 && value[0] == decoded->type &&
                value[1] == decoded->hash,
            "the pair's strings changed");
  }
  const auto again = hasher::parse_hash_result(hasher::to_json(*decoded).dump());
  require(again.has_value() && *again == *decoded, "a result does not survive its encoding");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json value = json::parse(text, nullptr, false);
  const auto single = hasher::parse_hash_result(text);
  if (value.is_discarded()) {
    require(!single.has_value(), "text that is not JSON was accepted");
  } else {
    check_single(value, single);
  }

  const auto list = value.is_discarded()
                        ? Result<std::vector<HashResult>>(tl::unexpected(std::string("not JSON")))
                        : hasher::decode_hash_results(value);
  if (list) {
    require(value.is_array() && list->size() == value.size(), "the list changed length");
    for (std::size_t i = 0; i < list->size(); ++i) {
      check_single(value[i], (*list)[i]);
    }
    const auto again = hasher::decode_hash_results(json::parse(hasher::to_json(*list).dump()));
    require(again.has_value() && *again == *list, "a list does not survive its encoding");
  }

  if (value.is_discarded()) {
    // Spliced into an object, such text could read as several keys; nothing to compare.
    return 0;
  }
  const std::string args = R"({"format":"csv","hashes":)" + std::string(text) + "}";
  const auto parsed = core::CommandArgs::parse("export_hashes", args, "format");
  if (!parsed) {
    return 0;
  }
  const auto from_command = parsed->hash_results("hashes");
  if (from_command) {
    require(list.has_value() && *from_command == *list,
            "the command accepted what the list decoder refused, or read it differently");
  } else {
    require(from_command.error().starts_with("invalid args `hashes` for command `export_hashes`: "),
            "a refusal that does not name the argument");
  }
  return 0;
}
