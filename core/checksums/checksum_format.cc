#include "core/checksums/checksum_format.h"

#include <algorithm>
#include <cctype>

#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

using hasher::HashAlgorithm;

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

void append_name(std::string& out, std::string_view path) {
  if (needs_escape(path)) {
    append_escaped(out, path);
  } else {
    out.append(path);
  }
}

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

bool can_hold(ChecksumFormat format, std::string_view path) {
  return format != ChecksumFormat::sfv || sfv_can_hold(path);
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
  return std::nullopt;
}

std::optional<std::string_view> bsd_tag(HashAlgorithm algorithm) noexcept {
  const std::string_view tag = hasher::algorithm_info(algorithm).lists.bsd_tag;
  if (tag.empty()) {
    return std::nullopt;
  }
  return tag;
}

std::string gnu_line(std::string_view path, std::string_view hex) {
  std::string out;
  out.reserve(hex.size() + path.size() + 4);
  if (needs_escape(path)) {
    out += '\\';
  }
  out.append(hex);
  // A name of blanks alone after two spaces would read as a lone digest with trailing blanks; the
  // binary mark, which names the same file to every reader on this system, keeps it a name.
  const bool blank_name = path.find_first_not_of(" \t") == std::string_view::npos;
  out += blank_name ? " *" : "  ";
  append_name(out, path);
  out += '\n';
  return out;
}

std::string bsd_line(std::string_view tag, std::string_view path, std::string_view hex) {
  std::string out;
  out.reserve(tag.size() + path.size() + hex.size() + 8);
  if (needs_escape(path)) {
    out += '\\';
  }
  out.append(tag);
  out += " (";
  append_name(out, path);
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

bool sfv_can_hold(std::string_view path) noexcept {
  if (path.empty() || path.find('\n') != std::string_view::npos) {
    return false;
  }
  const char first = path.front();
  return first != ' ' && first != '\t' && first != ';' && first != '#' && first != '\\';
}

Result<RenderedList> render_checksum_file(ChecksumFormat format, HashAlgorithm algorithm,
                                          std::span<const ChecksumLine> lines) {
  const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
  const auto tag = bsd_tag(algorithm);
  if (format == ChecksumFormat::sfv && !info.lists.sfv) {
    return fail("The SFV format holds CRC32 digests only, not " + std::string(info.display_name));
  }
  if (format == ChecksumFormat::bsd && !tag) {
    return fail("No tool reads " + std::string(info.display_name) + " digests in the BSD format");
  }
  RenderedList out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ChecksumLine& line = lines[i];
    if (auto checked = check_line(info, line); !checked) {
      return fail(checked.error());
    }
    if (!can_hold(format, line.path)) {
      out.left_out.push_back(i);
      continue;
    }
    const std::string hex = lower_hex(line.hex);
    switch (format) {
      case ChecksumFormat::gnu:
        out.text += gnu_line(line.path, hex);
        break;
      case ChecksumFormat::bsd:
        out.text += bsd_line(*tag, line.path, hex);
        break;
      case ChecksumFormat::sfv:
        out.text += sfv_line(line.path, hex);
        break;
    }
  }
  return out;
}

}  // namespace tarnvell::core
