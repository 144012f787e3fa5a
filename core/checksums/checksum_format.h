// The standard checksum-list formats, written so the usual tools read them back: the GNU format of
// sha256sum and its siblings (with GNU's backslash escaping where the algorithm's readers take it),
// the BSD tag format of `--tag` and `rhash --bsd`, SFV for CRC32, and the decimal line of cksum and
// sum for their checksums. Names are written as their bytes, so a name that is not UTF-8 still
// verifies. Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::core {

enum class ChecksumFormat { gnu, bsd, sfv, cksum };

// "gnu", "bsd", "sfv" or "cksum", exactly.
std::optional<ChecksumFormat> checksum_format_from_id(std::string_view id) noexcept;

// The tag the BSD format names an algorithm by, as the tools that read it spell it; nullopt for
// the algorithms no common tool reads in that format.
std::optional<std::string_view> bsd_tag(hasher::HashAlgorithm algorithm) noexcept;

// One listed file: its name as bytes (relative to where the list is read), its digest and, for the
// lines of cksum and sum, its size in bytes.
struct ChecksumLine {
  std::string_view path;
  std::string_view hex;
  std::optional<std::uint64_t> size = std::nullopt;
};

// "HEX  name\n"; a name holding a backslash, a line feed or a carriage return gets GNU's escaped
// form, as coreutils 9 writes it: the line starts with a backslash and the name has "\\", "\n"
// and "\r" in their places. A carriage return is escaped wherever it stands, because one written
// as it is at the end of a name reads as a Windows line end and is lost.
// Without `escapes`, the name is written as it stands, for readers that take it so.
std::string gnu_line(std::string_view path, std::string_view hex, bool escapes = true);
// "TAG (name) = HEX\n", escaped like the GNU line when the name needs it.
std::string bsd_line(std::string_view tag, std::string_view path, std::string_view hex,
                     bool escapes = true);
// "name HEX\n" with the CRC in capitals, parted from the name by one space: blanks before it are
// the name's own.
std::string sfv_line(std::string_view path, std::string_view hex);
// "SUM COUNT name\n" as `line` of the algorithm lays it out: the checksum `value` in decimal, the
// size counted in its blocks (rounded up), the name as it stands.
std::string decimal_line(const hasher::DecimalLine& line, std::uint64_t value, std::uint64_t size,
                         std::string_view path);

// Whether an SFV line can name `path` so that a reader takes the very name back. SFV has no
// escapes: a line feed ends the line, and readers drop the blanks a line starts with and take a
// line that starts with ';' or '#' for a comment, or with a backslash for GNU's escape mark.
bool sfv_can_hold(std::string_view path) noexcept;

struct RenderedList {
  std::string text;
  // The positions of the lines the format cannot name, in order, left out of `text`.
  std::vector<std::size_t> left_out;
};

// Whether a list that writes names as they stand, as xxhsum, cksum and sum read them, can name
// `path`: a line feed would end the line, and a carriage return at the end of a GNU or a decimal
// line reads as a Windows line end (a tag's closing bracket follows the name in a BSD line).
bool unescaped_can_hold(ChecksumFormat format, std::string_view path) noexcept;

// The whole file, one line per entry in the given order, but for the names the format cannot hold
// (in SFV, those sfv_can_hold refuses; unescaped, those unescaped_can_hold refuses), which are left
// out and counted in `left_out`. Refuses, naming the entry by its display form: a format that
// cannot hold the algorithm (SFV is CRC32 only; BSD needs a tag; the decimal lines are those of
// cksum's and sum's checksums, which no other format holds), a digest that is not the algorithm's
// length of hexadecimal digits, a decimal line without the size, and an empty name.
Result<RenderedList> render_checksum_file(ChecksumFormat format, hasher::HashAlgorithm algorithm,
                                          std::span<const ChecksumLine> lines);

}  // namespace tarnvell::core
