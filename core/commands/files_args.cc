/*
 * Decodes the array arguments of the many-files commands from CommandArgs. Each public decoder
 * first requires the key to hold an array. For object elements it then asks args to refuse
 * repeated fields. It decodes element by element and stops at the first bad one, wrapping that
 * reason with the element's index and the command's argument_error. Paths all go through
 * path_bytes, which refuses non-strings and empty strings before decode_page_path. The inner
 * helpers return bare reasons, so only the public decoders name the command and key.
 */
#include "core/commands/files_args.h"

#include <nlohmann/json.hpp>

#include "hasher/json.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

using nlohmann::json;

// The only status strings exported_file accepts, compared exactly, so case and spelling must
// match.
constexpr const char* EXPORTED_STATUSES[] = {"hashed", "failed", "skipped", "pending"};

// Ends a refusal sentence with a description of the value that was given, worded by its JSON type.
std::string found(const json& value) {
  return "found " + hasher::describe_json_value(value, hasher::JsonWording::json_type);
}

// at_element(2, "a path is empty") gives "element 2: a path is empty"; indices count from zero, as
// in the loops below.
std::string at_element(std::size_t index, std::string_view reason) {
  return "element " + std::to_string(index) + ": " + std::string(reason);
}

Result<const json*> required_array(const CommandArgs& args, std::string_view command,
                                   std::string_view key) {
  // A missing key is reported with args.value's own error, unchanged and without argument_error
  // around it.
  auto value = args.value(key);
  if (!value) {
    return fail(value.error());
  }
  if (!(*value)->is_array()) {
    return fail(argument_error(command, key, "expected an array, " + found(**value)));
  }
  return *value;
}

// A page-form path in `value`, as bytes; the reason of a refusal otherwise.
Result<std::string> path_bytes(const json& value) {
  if (!value.is_string()) {
    return fail("expected a path string, " + found(value));
  }
  // get_ref reads the stored string in place, so the emptiness test and the decoding need no copy.
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty()) {
    return fail("a path is empty");
  }
  return decode_page_path(text);
}

// The field `name` of an element object, which must be there.
Result<const json*> field(const json& element, std::string_view name) {
  // Callers pass only objects. A field that is present but null counts as present here; each
  // caller decides what null means.
  const auto it = element.find(name);
  if (it == element.end()) {
    return fail("missing field `" + std::string(name) + "`");
  }
  return &*it;
}

Result<std::string> string_field(const json& element, std::string_view name) {
  auto value = field(element, name);
  if (!value) {
    return fail(value.error());
  }
  if (!(*value)->is_string()) {
    return fail("field `" + std::string(name) + "`: expected a string, " + found(**value));
  }
  return (*value)->get<std::string>();
}

Result<ChecksumEntry> checksum_entry(const json& element) {
  const json* path_value = nullptr;
  const json* hash_value = nullptr;
  // Both shapes reduce to the same two pointers into the element, so the checks below are shared;
  // the pair form allows exactly two members.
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
    path_value = *path;
    hash_value = *hash;
  } else {
    return fail("expected an object {path, hash}, " + found(element));
  }
  // The path is checked before the hash, so an element bad in both reports only the path.
  auto path = path_bytes(*path_value);
  if (!path) {
    return fail(path.error());
  }
  // The hash must be a string, but its content is not checked here.
  if (!hash_value->is_string()) {
    return fail("field `hash`: expected a string, " + found(*hash_value));
  }
  return ChecksumEntry{std::move(*path), hash_value->get<std::string>()};
}

Result<ExportedFile> exported_file(const json& element) {
  if (!element.is_object()) {
    return fail("expected an object {path, size, status, hashes}, " + found(element));
  }
  ExportedFile file;
  auto path_value = field(element, "path");
  if (!path_value) {
    return fail(path_value.error());
  }
  auto path = path_bytes(**path_value);
  if (!path) {
    return fail(path.error());
  }
  file.path = std::move(*path);

  // Size is optional: a missing key or null leaves file.size at its default.
  const auto size = element.find("size");
  if (size != element.end() && !size->is_null()) {
    // This accepts unsigned numbers and signed integers of zero or more; floats and negatives are
    // refused. For example, -1 fails both tests, while 5 passes whichever way it is stored.
    if (!size->is_number_unsigned() &&
        !(size->is_number_integer() && size->get<std::int64_t>() >= 0)) {
      return fail("field `size`: expected an unsigned 64-bit integer or null, " + found(*size));
    }
    file.size = size->get<std::uint64_t>();
  }

  // Status is the one field besides path that must be there; size, reason and hashes may be
  // missing or null.
  auto status = string_field(element, "status");
  if (!status) {
    return fail(status.error());
  }
  if (std::find(std::begin(EXPORTED_STATUSES), std::end(EXPORTED_STATUSES), *status) ==
      std::end(EXPORTED_STATUSES)) {
    return fail("field `status`: expected hashed, failed, skipped or pending, found \"" + *status +
                "\"");
  }
  file.status = std::move(*status);

  const auto reason = element.find("reason");
  if (reason != element.end() && !reason->is_null()) {
    if (!reason->is_string()) {
      return fail("field `reason`: expected a string, " + found(*reason));
    }
    file.reason = reason->get<std::string>();
  }

  const auto hashes = element.find("hashes");
  if (hashes != element.end() && !hashes->is_null()) {
    // The hasher's own decoder checks the hashes, and its reason is prefixed with the field name.
    auto decoded = hasher::decode_hash_results(*hashes);
    if (!decoded) {
      return fail("field `hashes`: " + decoded.error());
    }
    file.hashes = std::move(*decoded);
  }
  return file;
}

}  // namespace

Result<std::vector<std::string>> decode_paths(const CommandArgs& args, std::string_view command,
                                              std::string_view key) {
  auto array = required_array(args, command, key);
  if (!array) {
    return fail(array.error());
  }
  // Only this decoder refuses an empty array; the checksum-entry and exported-file decoders accept
  // one and answer an empty vector.
  if ((*array)->empty()) {
    return fail(argument_error(command, key, "expected at least one path"));
  }
  std::vector<std::string> paths;
  paths.reserve((*array)->size());
  for (std::size_t i = 0; i < (*array)->size(); ++i) {
    auto path = path_bytes((**array)[i]);
    if (!path) {
      return fail(argument_error(command, key, at_element(i, path.error())));
    }
    paths.push_back(std::move(*path));
  }
  return paths;
}

Result<std::optional<std::string>> decode_optional_path(const CommandArgs& args,
                                                        std::string_view command,
                                                        std::string_view key) {
  auto value = args.value(key);
  // Any failure of args.value, such as a missing key, is taken as absent rather than reported;
  // null is absent too.
  if (!value || (*value)->is_null()) {
    return std::optional<std::string>();
  }
  auto path = path_bytes(**value);
  if (!path) {
    return fail(argument_error(command, key, path.error()));
  }
  return std::optional<std::string>(std::move(*path));
}

Result<std::vector<ChecksumEntry>> decode_checksum_entries(const CommandArgs& args,
                                                           std::string_view command,
                                                           std::string_view key) {
  auto array = required_array(args, command, key);
  if (!array) {
    return fail(array.error());
  }
  // This runs before any element is decoded, so a repeated-field refusal wins over a bad element
  // anywhere in the array.
  if (auto repeated = args.refuse_repeated_fields(key, {"path", "hash"}); !repeated) {
    return fail(repeated.error());
  }
  std::vector<ChecksumEntry> entries;
  entries.reserve((*array)->size());
  for (std::size_t i = 0; i < (*array)->size(); ++i) {
    auto entry = checksum_entry((**array)[i]);
    if (!entry) {
      return fail(argument_error(command, key, at_element(i, entry.error())));
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

Result<std::vector<ExportedFile>> decode_exported_files(const CommandArgs& args,
                                                        std::string_view command,
                                                        std::string_view key) {
  auto array = required_array(args, command, key);
  if (!array) {
    return fail(array.error());
  }
  // The same check, given the five field names an exported row may carry.
  if (auto repeated =
          args.refuse_repeated_fields(key, {"path", "size", "status", "reason", "hashes"});
      !repeated) {
    return fail(repeated.error());
  }
  std::vector<ExportedFile> files;
  files.reserve((*array)->size());
  for (std::size_t i = 0; i < (*array)->size(); ++i) {
    auto file = exported_file((**array)[i]);
    if (!file) {
      return fail(argument_error(command, key, at_element(i, file.error())));
    }
    files.push_back(std::move(*file));
  }
  return files;
}

}  // namespace tarnvell::core
