// Decoders of the many-files commands' array arguments: lists of page-form paths, checksum-file
// entries and the rows of an exported file table. Every path is decoded from its page form; every
// failure is the bridge's argument error naming the key and, for an element, its position.
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/command_args.h"
#include "core/export/export_model.h"
#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

// A non-empty array of non-empty paths, answered as bytes.
Result<std::vector<std::string>> decode_paths(const CommandArgs& args, std::string_view command,
                                              std::string_view key);

// An optional page-form path: missing and null are absent; an empty string is refused.
Result<std::optional<std::string>> decode_optional_path(const CommandArgs& args,
                                                        std::string_view command,
                                                        std::string_view key);

// {path, hash} objects or [path, hash] pairs.
Result<std::vector<ChecksumEntry>> decode_checksum_entries(const CommandArgs& args,
                                                           std::string_view command,
                                                           std::string_view key);

Result<std::vector<ExportedFile>> decode_exported_files(const CommandArgs& args,
                                                        std::string_view command,
                                                        std::string_view key);

}  // namespace tarnvell::core
