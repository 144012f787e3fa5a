// CommandArgs: the one place where a command's JSON argument object is read. Every command of the
// table decodes each of its arguments with one call of a method here, from a calculation id to
// the rows of an exported table, so a value means the same and is refused in the same words
// whichever command it is sent to.
//
// Every failure comes back as the bridge's argument error, "invalid args `<key>` for command
// `<command>`: <reason>" (an element of an array named by its position: "element 3: ..."), and
// nothing throws out of here. Keys a command does not ask for are ignored. A parsed value is
// immutable; safe to read from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/export/export_model.h"
#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

inline constexpr const char* UNPAIRED_SURROGATE_IN_TEXT =
    "Text is not valid Unicode: it contains an unpaired surrogate";
inline constexpr const char* UNPAIRED_SURROGATE_IN_PATH =
    "Path is not valid Unicode: it contains an unpaired surrogate";

// Deeper nesting than any command needs is refused while parsing, before it costs memory.
inline constexpr int MAX_ARGS_DEPTH = 32;

// More keys than a key file worth adding holds.
inline constexpr std::size_t MAX_FINGERPRINTS = 64;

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
  Result<std::uint64_t> u64(std::string_view key) const;
  // Missing and null both read as absent.
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  // A true or false; missing and null read as `absent`.
  Result<bool> flag(std::string_view key, bool absent) const;
  Result<hasher::HashOptions> hash_options(std::string_view key) const;
  // A catalogue key ("sha256").
  Result<hasher::HashAlgorithm> algorithm(std::string_view key) const;
  // The page's `{"__channel__": <id>}` value.
  Result<std::uint64_t> channel_id(std::string_view key) const;

  // Paths arrive in the page form and leave as the file system's bytes. A NUL that escapes no
  // byte is refused with decode_page_path's own sentence, "Path contains a NUL byte".
  //
  // path: the one file a calculation opens; an empty path reaches the file system, which refuses
  // it in its own words, and a NUL's sentence comes alone.
  Result<std::string> path(std::string_view key) const;
  // optional_path: missing and null read as absent; an empty path is refused.
  Result<std::optional<std::string>> optional_path(std::string_view key) const;
  // required_path: as optional_path, with absence refused as a missing key.
  Result<std::string> required_path(std::string_view key) const;
  // paths: a non-empty array of non-empty paths.
  Result<std::vector<std::string>> paths(std::string_view key) const;
  // The name the save dialog proposes: the page form of a name, as the dialog shows text
  // (display_path: a byte that is not UTF-8 as U+FFFD).
  Result<std::string> file_name(std::string_view key) const;

  // A key's fingerprint or id as the page shows it: hexadecimal digits in either case, a space
  // allowed between groups; 16 (a key id), 40 or 64 digits once the spaces are gone. Answered as
  // written, at most 200 characters.
  Result<std::string> fingerprint(std::string_view key) const;
  // A non-empty array of at most MAX_FINGERPRINTS of them.
  Result<std::vector<std::string>> fingerprints(std::string_view key) const;

  // Arrays of records. A field written twice in one element is refused rather than silently
  // letting the last one win.
  //
  // {type, hash} objects or [type, hash] pairs.
  Result<std::vector<hasher::HashResult>> hash_results(std::string_view key) const;
  // {path, hash, size?} objects or [path, hash] pairs; the size (bytes, or null) is for the lines
  // of cksum and sum.
  Result<std::vector<ChecksumEntry>> checksum_entries(std::string_view key) const;
  // {path, size (null when unknown), status: hashed|failed|skipped|pending, reason?, hashes?}.
  Result<std::vector<ExportedFile>> exported_files(std::string_view key) const;
  // {line, path, algorithm, verdict:
  // ok|mismatch|missing|unreadable|notRegular|unsupported|notChecked,
  //  expected, actual?, reason?}.
  Result<std::vector<ReportRow>> report_rows(std::string_view key) const;

 private:
  CommandArgs(std::string command, nlohmann::json object,
              std::vector<std::pair<std::string, std::string>> repeated_keys);

  Result<const nlohmann::json*> required(std::string_view key) const;
  Failure error(std::string_view key, std::string_view reason) const;
  Result<void> refuse_repeated_fields(std::string_view key,
                                      std::initializer_list<std::string_view> fields) const;
  // The array at `key`, its repeated `fields` refused, each element through `decode`.
  template <class Record>
  Result<std::vector<Record>> records(std::string_view key,
                                      std::initializer_list<std::string_view> fields,
                                      Result<Record> (*decode)(const nlohmann::json&)) const;

  std::string command_;
  nlohmann::json object_;
  // (JSON pointer of the object, key) for every key written twice in one object.
  std::vector<std::pair<std::string, std::string>> repeated_keys_;
};

// "invalid args `<key>` for command `<command>`: <reason>"
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

}  // namespace tarnvell::core
