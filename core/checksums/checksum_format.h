// The standard checksum-list formats, written so the usual tools read them back: the GNU format of
// sha256sum and its siblings (with GNU's backslash escaping), the BSD tag format of `--tag` and
// `rhash --bsd`, and SFV for CRC32. Names are written as their bytes, so a name that is not UTF-8
// still verifies. Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

enum class ChecksumFormat { gnu, bsd, sfv };

// "gnu", "bsd" or "sfv", exactly.
std::optional<ChecksumFormat> checksum_format_from_id(std::string_view id) noexcept;

// The tag the BSD format names an algorithm by, as the tools that read it spell it; nullopt for
// the algorithms no common tool reads in that format.
std::optional<std::string_view> bsd_tag(hasher::HashAlgorithm algorithm) noexcept;

// One listed file: its name as bytes (relative to where the list is read) and its digest.
struct ChecksumLine {
  std::string_view path;
  std::string_view hex;
};

// "HEX  name\n"; a name holding a backslash or a line feed gets GNU's escaped form: the line
// starts with a backslash and the name has "\\" and "\n" in their places. A carriage return is
// written as it is: every reader takes it literally, not every reader knows its escape.
std::string gnu_line(std::string_view path, std::string_view hex);
// "TAG (name) = HEX\n", escaped like the GNU line when the name needs it.
std::string bsd_line(std::string_view tag, std::string_view path, std::string_view hex);
// "name HEX\n" with the CRC in capitals.
std::string sfv_line(std::string_view path, std::string_view hex);

// The whole file, one line per entry in the given order. Refuses, naming the entry by its display
// form: a format that cannot hold the algorithm (SFV is CRC32 only; BSD needs a tag), a digest
// that is not the algorithm's length of hexadecimal digits, an empty name, and in SFV a name no
// reader could take back (a line break, a leading ';' or blank).
Result<std::string> render_checksum_file(ChecksumFormat format, hasher::HashAlgorithm algorithm,
                                         std::span<const ChecksumLine> lines);

}  // namespace tarnvell::core
