/*
 * Writes checksum lists in the GNU, BSD, SFV and cksum layouts from paths and hex digests.
 * render_checksum_file first refuses a format that the algorithm's lists cannot use, then checks
 * each line, leaves out any path the format cannot hold and appends the rest through line_of,
 * which hands each entry to the public writer for its format. GNU and BSD lines escape backslash,
 * newline and carriage return only when the algorithm's lists allow escapes, and they mark such a
 * line with a leading backslash. SFV and cksum lines write the path as it is.
 */
#include "core/checksums/checksum_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

using hasher::HashAlgorithm;

// These are the three characters append_escaped rewrites; a path without them is written as it is
// even when escapes are allowed.
bool needs_escape(std::string_view path) {
  return path.find_first_of("\\\n\r") != std::string_view::npos;
}

void append_escaped(std::string& out, std::string_view path) {
  for (const char c : path) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
}

// Digests are written in lower case whatever case they came in; the SFV writer raises them again.
std::string lower_hex(std::string_view hex) {
  std::string out(hex);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_hex_of_length(std::string_view hex, std::size_t length) {
  return hex.size() == length &&
         std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Error messages show paths through display_path, so ill-formed bytes appear as replacements.
std::string shown(std::string_view path) { return display_path(path); }

Result<void> check_line(const hasher::AlgorithmInfo& info, const ChecksumLine& line) {
  if (line.path.empty()) {
    return fail("A checksum list cannot name a file with an empty path");
  }
  if (!is_hex_of_length(line.hex, info.hex_digits)) {
    return fail("Not a valid " + std::string(info.display_name) + " digest for " +
                shown(line.path));
  }
  return {};
}

// SFV keeps its own rule whatever the escapes say; the other formats hold any path when the
// algorithm's lists escape, and otherwise only what unescaped_can_hold allows.
bool can_hold(ChecksumFormat format, const hasher::ListNaming& lists, std::string_view path) {
  if (format == ChecksumFormat::sfv) {
    return sfv_can_hold(path);
  }
  return lists.escapes || unescaped_can_hold(format, path);
}

// The format's line of one entry, already checked.
std::string line_of(ChecksumFormat format, const hasher::AlgorithmInfo& info,
                    const ChecksumLine& line) {
  const std::string hex = lower_hex(line.hex);
  switch (format) {
    case ChecksumFormat::gnu:
      return gnu_line(line.path, hex, info.lists.escapes);
    case ChecksumFormat::bsd:
      return bsd_line(info.lists.bsd_tag, line.path, hex, info.lists.escapes);
    case ChecksumFormat::sfv:
      return sfv_line(line.path, hex);
    case ChecksumFormat::cksum:
      break;
  }
  // Only cksum reaches here: the digest is read as a base-16 number into 64 bits, and `size` is
  // present because render_checksum_file refuses a cksum line without one before calling.
  std::uint64_t value = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  return decimal_line(info.lists.decimal, value, *line.size, line.path);
}

// Why `format` cannot hold the algorithm's digests, if it cannot.
std::optional<std::string> format_refusal(ChecksumFormat format,
                                          const hasher::AlgorithmInfo& info) {
  const std::string name(info.display_name);
  const bool decimal = info.lists.decimal.written();
  // An algorithm whose lists are written in decimal needs the cksum format, and the cksum format
  // needs such an algorithm; a mismatch in either direction gets its own message.
  if (decimal != (format == ChecksumFormat::cksum)) {
    return decimal ? "A " + name + " list is written in the lines of cksum and sum"
                   : "The lines of cksum and sum hold their own checksums only, not " + name;
  }
  if (format == ChecksumFormat::sfv && !info.lists.sfv) {
    return "The SFV format holds CRC32 digests only, not " + name;
  }
  if (format == ChecksumFormat::bsd && info.lists.bsd_tag.empty()) {
    return "No tool reads " + name + " digests in the BSD format";
  }
  return std::nullopt;
}

}  // namespace

std::optional<ChecksumFormat> checksum_format_from_id(std::string_view id) noexcept {
  if (id == "gnu") {
    return ChecksumFormat::gnu;
  }
  if (id == "bsd") {
    return ChecksumFormat::bsd;
  }
  if (id == "sfv") {
    return ChecksumFormat::sfv;
  }
  if (id == "cksum") {
    return ChecksumFormat::cksum;
  }
  return std::nullopt;
}

std::optional<std::string_view> bsd_tag(HashAlgorithm algorithm) noexcept {
  const std::string_view tag = hasher::algorithm_info(algorithm).lists.bsd_tag;
  if (tag.empty()) {
    return std::nullopt;
  }
  return tag;
}

std::string gnu_line(std::string_view path, std::string_view hex, bool escapes) {
  // The leading backslash marks a line whose path was escaped; the reserve covers that mark, the
  // two-character separator and the newline, and escaping may grow the line further.
  const bool escaped = escapes && needs_escape(path);
  std::string out;
  out.reserve(hex.size() + path.size() + 4);
  if (escaped) {
    out += '\\';
  }
  out.append(hex);
  // A name of blanks alone after two spaces would read as a lone digest with trailing blanks; the
  // binary mark, which names the same file to every reader on this system, keeps it a name.
  const bool blank_name = path.find_first_not_of(" \t") == std::string_view::npos;
  out += blank_name ? " *" : "  ";
  if (escaped) {
    append_escaped(out, path);
  } else {
    out.append(path);
  }
  out += '\n';
  return out;
}

std::string bsd_line(std::string_view tag, std::string_view path, std::string_view hex,
                     bool escapes) {
  const bool escaped = escapes && needs_escape(path);
  std::string out;
  out.reserve(tag.size() + path.size() + hex.size() + 8);
  if (escaped) {
    out += '\\';
  }
  out.append(tag);
  out += " (";
  if (escaped) {
    append_escaped(out, path);
  } else {
    out.append(path);
  }
  out += ") = ";
  out.append(hex);
  out += '\n';
  return out;
}

std::string sfv_line(std::string_view path, std::string_view hex) {
  std::string out(path);
  out += ' ';
  for (const char c : hex) {
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  out += '\n';
  return out;
}

std::string decimal_line(const hasher::DecimalLine& line, std::uint64_t value, std::uint64_t size,
                         std::string_view path) {
  // The sum is zero-padded to sum_width, and the block count, the size divided by the block
  // rounded up, is space-padded to count_width: size 1025 with block 1024 gives 2 blocks, and size
  // 0 gives 0.
  std::string sum = std::to_string(value);
  if (sum.size() < line.sum_width) {
    sum.insert(0, line.sum_width - sum.size(), '0');
  }
  const std::uint64_t blocks = size / line.block + (size % line.block != 0 ? 1 : 0);
  std::string count = std::to_string(blocks);
  if (count.size() < line.count_width) {
    count.insert(0, line.count_width - count.size(), ' ');
  }
  std::string out;
  out.reserve(sum.size() + count.size() + path.size() + 3);
  out.append(sum).append(" ").append(count).append(" ").append(path).append("\n");
  return out;
}

// No unescaped line holds a newline; a trailing carriage return is allowed only in BSD, where ') =
// ' follows the path, since in the other layouts the path ends the line and the CR would stand
// just before its newline.
bool unescaped_can_hold(ChecksumFormat format, std::string_view path) noexcept {
  return path.find('\n') == std::string_view::npos &&
         (format == ChecksumFormat::bsd || !path.ends_with('\r'));
}

bool sfv_can_hold(std::string_view path) noexcept {
  // SFV lines are never escaped, so a name must be non-empty, hold no newline and not start with a
  // blank, ';', '#' or a backslash.
  if (path.empty() || path.find('\n') != std::string_view::npos) {
    return false;
  }
  const char first = path.front();
  return first != ' ' && first != '\t' && first != ';' && first != '#' && first != '\\';
}

Result<RenderedList> render_checksum_file(ChecksumFormat format, HashAlgorithm algorithm,
                                          std::span<const ChecksumLine> lines) {
  const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
  if (auto refusal = format_refusal(format, info)) {
    return fail(std::move(*refusal));
  }
  RenderedList out;
  // A bad line fails the whole list, while a path the format cannot hold is skipped with its index
  // recorded in left_out, so the other lines still come out in their given order; no lines give an
  // empty text.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChecksumLine& line = lines[i];
    if (auto checked = check_line(info, line); !checked) {
      return fail(checked.error());
    }
    if (format == ChecksumFormat::cksum && !line.size) {
      return fail("A line of cksum or sum needs the size of " + shown(line.path));
    }
    if (!can_hold(format, info.lists, line.path)) {
      out.left_out.push_back(i);
      continue;
    }
    out.text += line_of(format, info, line);
  }
  return out;
}

}  // namespace tarnvell::core
