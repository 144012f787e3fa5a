// CommandArgs: the one place where a command's JSON argument object is read.
//
// Every failure comes back as the bridge's argument error, "invalid args `<key>` for command
// `<command>`: <reason>", and nothing throws out of here. Keys a command does not ask for are
// ignored. A parsed value is immutable; safe to read from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr const char* UNPAIRED_SURROGATE_IN_TEXT =
    "Text is not valid Unicode: it contains an unpaired surrogate";
inline constexpr const char* UNPAIRED_SURROGATE_IN_PATH =
    "Path is not valid Unicode: it contains an unpaired surrogate";

// Deeper nesting than any command needs is refused while parsing, before it costs memory.
inline constexpr int MAX_ARGS_DEPTH = 32;

class CommandArgs {
 public:
  // `first_key` is the key the argument error names when the text as a whole is unusable (not
  // JSON, not an object, too deep, invalid UTF-8). A string holding an unpaired surrogate (the
  // page's JSON.stringify writes one as a \udXXX escape, which no UTF-8 text can hold) is refused
  // in plain words instead: UNPAIRED_SURROGATE_IN_PATH when it sits under one of `path_keys`,
  // UNPAIRED_SURROGATE_IN_TEXT otherwise.
  static Result<CommandArgs> parse(std::string_view command, std::string_view args_json,
                                   std::string_view first_key,
                                   std::initializer_list<std::string_view> path_keys = {});

  Result<std::string> string(std::string_view key) const;
  // A path in the page form, as the file system's bytes. A NUL that escapes no byte is refused
  // with decode_page_path's own sentence, "Path contains a NUL byte".
  Result<std::string> path(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  // Missing and null both read as absent.
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  Result<hasher::HashOptions> hash_options(std::string_view key) const;
  // The page's `{"__channel__": <id>}` value.
  Result<std::uint64_t> channel_id(std::string_view key) const;
  // An array of {type, hash} objects or [type, hash] pairs; a repeated `type` or `hash` key in
  // an element is refused rather than silently letting the last one win.
  Result<std::vector<hasher::HashResult>> hash_results(std::string_view key) const;

  // For decoders that live beside their command: the required value itself, and a refusal of a
  // `field` written twice in one element of the array at `key`.
  Result<const nlohmann::json*> value(std::string_view key) const;
  Result<void> refuse_repeated_fields(std::string_view key,
                                      std::initializer_list<std::string_view> fields) const;

 private:
  CommandArgs(std::string command, nlohmann::json object,
              std::vector<std::pair<std::string, std::string>> repeated_keys);

  Result<const nlohmann::json*> required(std::string_view key) const;
  Failure error(std::string_view key, std::string_view reason) const;

  std::string command_;
  nlohmann::json object_;
  // (JSON pointer of the object, key) for every key written twice in one object.
  std::vector<std::pair<std::string, std::string>> repeated_keys_;
};

// "invalid args `<key>` for command `<command>`: <reason>"
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

}  // namespace tarnvell::core
