#include "core/checksums/checksum_list.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "tarnvell/utf8_text.h"

namespace tarnvell::core {
namespace {

using hasher::HashAlgorithm;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Lines read between two looks at a cancel: a few milliseconds of reading.
constexpr std::size_t LINES_BETWEEN_LOOKS = 4096;

// The extension of a list in the SFV format, which holds the digests of one algorithm.
constexpr std::string_view SFV_EXTENSION = "sfv";

// Names a list is given that promise no algorithm.
constexpr std::array<std::string_view, 6> LIST_STEMS{"checksums", "checksum", "sums",
                                                     "hashes",    "digests",  "digest"};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool all_hex(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_hex);
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The algorithm one of whose `spellings` (lower case) is `text`, compared ignoring case.
std::optional<HashAlgorithm> find_spelling(hasher::Spellings hasher::ListNaming::*spellings,
                                           std::string_view text) {
  const std::string key = lower(text);
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    for (const std::string_view spelling : info.lists.*spellings) {
      if (!spelling.empty() && spelling == key) {
        return info.algorithm;
      }
    }
  }
  return std::nullopt;
}

std::optional<HashAlgorithm> sfv_algorithm() {
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (info.lists.sfv) {
      return info.algorithm;
    }
  }
  return std::nullopt;
}

bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "SHA256SUMS.txt" is read as "SHA256SUMS".
std::string list_key(std::string_view list_name) {
  std::string name = lower(list_name);
  if (name.ends_with(".txt")) {
    name.resize(name.size() - 4);
  }
  return name;
}

std::vector<HashAlgorithm> by_length(std::size_t hex_digits) {
  std::vector<HashAlgorithm> out;
  for (const HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
    if (hasher::algorithm_info(algorithm).hex_digits == hex_digits) {
      out.push_back(algorithm);
    }
  }
  return out;
}

// GNU's escapes: "\\" and "\n", and "\r" as newer writers put it.
std::optional<std::string> unescape(std::string_view name, bool* lenient) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      out += name[i];
      continue;
    }
    if (++i == name.size()) {
      return std::nullopt;
    }
    switch (name[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        *lenient = true;
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

struct Parsed {
  ListFormat format = ListFormat::gnu;
  bool lenient = false;
  std::optional<HashAlgorithm> tag;
  std::string_view hex;
  std::string path;
};

struct NotThisFormat {};

// A line that has a format's shape but cannot be read: the reason is reported.
using Attempt = std::variant<Parsed, NotThisFormat, std::string>;

Attempt name_of(bool escaped, std::string_view raw, Parsed parsed) {
  if (raw.empty()) {
    return std::string("The line names no file");
  }
  if (escaped) {
    auto plain = unescape(raw, &parsed.lenient);
    if (!plain) {
      return std::string("The escaped file name holds a backslash that escapes nothing known");
    }
    parsed.path = std::move(*plain);
  } else {
    parsed.path = std::string(raw);
  }
  return parsed;
}

// "HEX  name", "HEX *name", "HEX name", or "HEX" alone.
Attempt parse_gnu(std::string_view line, bool escaped) {
  std::size_t end = 0;
  while (end < line.size() && is_hex(line[end])) {
    ++end;
  }
  if (end == 0) {
    return NotThisFormat{};
  }
  Parsed parsed;
  parsed.hex = line.substr(0, end);
  if (trim_end(line.substr(end)).empty()) {
    if (escaped) {
      return NotThisFormat{};
    }
    parsed.format = ListFormat::digest_only;
    return parsed;
  }
  if (line[end] != ' ') {
    return NotThisFormat{};
  }
  std::size_t name = end + 1;
  if (name < line.size() && (line[name] == ' ' || line[name] == '*')) {
    ++name;
  } else {
    parsed.lenient = true;
  }
  return name_of(escaped, line.substr(name), parsed);
}

// "TAG (name) = HEX", and openssl's "TAG(name)= HEX".
Attempt parse_bsd(std::string_view line, bool escaped) {
  const auto open = line.find('(');
  if (open == std::string_view::npos || open == 0) {
    return NotThisFormat{};
  }
  std::string_view tag = line.substr(0, open);
  if (tag.back() == ' ') {
    tag.remove_suffix(1);
  }
  if (tag.empty() || !std::all_of(tag.begin(), tag.end(),
                                  [](char c) { return is_alnum(c) || c == '-' || c == '_'; })) {
    return NotThisFormat{};
  }
  const auto equals = line.rfind('=');
  if (equals == std::string_view::npos || equals <= open) {
    return NotThisFormat{};
  }
  std::size_t close = equals;
  if (close > 0 && line[close - 1] == ' ') {
    --close;
  }
  if (close == 0 || line[close - 1] != ')' || close - 1 <= open) {
    return NotThisFormat{};
  }
  std::string_view hex = line.substr(equals + 1);
  while (!hex.empty() && hex.front() == ' ') {
    hex.remove_prefix(1);
  }
  hex = trim_end(hex);
  if (!all_hex(hex)) {
    return std::string("The tagged line's digest is not hexadecimal");
  }
  Parsed parsed;
  parsed.format = ListFormat::bsd;
  parsed.lenient = line[open - 1] != ' ' || line[equals - 1] != ' ';
  parsed.tag = find_spelling(&hasher::ListNaming::tags, tag);
  if (!parsed.tag) {
    return "Unknown algorithm \"" + to_valid_utf8(tag) + "\"";
  }
  parsed.hex = hex;
  return name_of(escaped, line.substr(open + 1, close - 1 - (open + 1)), parsed);
}

// "name CRC32", the CRC in eight hexadecimal digits.
Attempt parse_sfv(std::string_view line) {
  line = trim_end(line);
  const auto gap = line.find_last_of(" \t");
  if (gap == std::string_view::npos) {
    return NotThisFormat{};
  }
  const std::string_view hex = line.substr(gap + 1);
  if (hex.size() != 8 || !all_hex(hex)) {
    return NotThisFormat{};
  }
  const std::string_view name = trim_end(line.substr(0, gap));
  if (name.empty()) {
    return NotThisFormat{};
  }
  Parsed parsed;
  parsed.format = ListFormat::sfv;
  parsed.tag = sfv_algorithm();
  parsed.hex = hex;
  parsed.path = std::string(name);
  return parsed;
}

Attempt parse_line(std::string_view line, bool sfv_first) {
  const bool escaped = line.front() == '\\';
  const std::string_view body = escaped ? line.substr(1) : line;
  if (sfv_first && !escaped) {
    if (Attempt sfv = parse_sfv(line); !std::holds_alternative<NotThisFormat>(sfv)) {
      return sfv;
    }
  }
  for (Attempt (*parse)(std::string_view, bool) : {&parse_gnu, &parse_bsd}) {
    Attempt attempt = parse(body, escaped);
    if (std::holds_alternative<NotThisFormat>(attempt)) {
      continue;
    }
    // "cafe notes.txt 0A1B2C3D" starts like a GNU line, with a digest no common tool writes
    // (shorter than a CRC32, or of no known length) and one space where GNU writes two; as SFV
    // it is whole. A line in GNU's own spacing stays GNU, as its writers meant it.
    const auto* parsed = std::get_if<Parsed>(&attempt);
    if (parsed != nullptr && !escaped && parsed->format == ListFormat::gnu && parsed->lenient &&
        (parsed->hex.size() < 8 || by_length(parsed->hex.size()).empty())) {
      if (Attempt sfv = parse_sfv(line); std::holds_alternative<Parsed>(sfv)) {
        return sfv;
      }
    }
    return attempt;
  }
  if (!escaped) {
    if (Attempt sfv = parse_sfv(line); !std::holds_alternative<NotThisFormat>(sfv)) {
      return sfv;
    }
  }
  return std::string("Not a checksum line");
}

std::string hex_length_reason(std::size_t digits) {
  return "A digest of " + std::to_string(digits) + " hexadecimal digits fits no algorithm";
}

// The parsed line as an entry with its algorithm candidates, or the reason it has none.
std::variant<ListEntry, std::string> to_entry(Parsed parsed, std::size_t line_number,
                                              std::optional<HashAlgorithm> named) {
  ListEntry entry;
  entry.line = line_number;
  entry.format = parsed.format;
  entry.lenient = parsed.lenient || parsed.format == ListFormat::digest_only ||
                  (parsed.format != ListFormat::sfv &&
                   std::any_of(parsed.hex.begin(), parsed.hex.end(),
                               [](char c) { return c >= 'A' && c <= 'F'; }));
  entry.expected = lower(parsed.hex);
  entry.path = std::move(parsed.path);
  const std::size_t digits = parsed.hex.size();
  if (parsed.tag) {
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(*parsed.tag);
    if (info.hex_digits != digits) {
      return "A " + std::string(info.display_name) + " digest has " +
             std::to_string(info.hex_digits) + " hexadecimal digits, not " + std::to_string(digits);
    }
    entry.source = parsed.format == ListFormat::sfv && named ? AlgorithmSource::list_name
                                                             : AlgorithmSource::tag;
    entry.candidates = {*parsed.tag};
    return entry;
  }
  if (named && hasher::algorithm_info(*named).hex_digits == digits) {
    entry.source = AlgorithmSource::list_name;
    entry.candidates = {*named};
    return entry;
  }
  entry.source = AlgorithmSource::digest_length;
  entry.candidates = by_length(digits);
  if (entry.candidates.empty()) {
    return hex_length_reason(digits);
  }
  return entry;
}

// "file.iso.sha256" names "file.iso".
std::optional<std::string> digest_only_target(std::string_view list_name) {
  const auto dot = list_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return std::nullopt;
  }
  return std::string(list_name.substr(0, dot));
}

}  // namespace

std::optional<HashAlgorithm> algorithm_from_list_name(std::string_view list_name) {
  const std::string name = list_key(list_name);
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    for (const std::string_view spelling : info.lists.spellings) {
      if (spelling.empty()) {
        continue;
      }
      const std::string sums = std::string(spelling) + "sums";
      if (name.ends_with(sums)) {
        const std::size_t before = name.size() - sums.size();
        if (before == 0 || !is_alnum(name[before - 1])) {
          return info.algorithm;
        }
      }
    }
  }
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) {
    return std::nullopt;
  }
  std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension.ends_with("sum")) {
    extension.remove_suffix(3);
  }
  if (extension == SFV_EXTENSION) {
    return sfv_algorithm();
  }
  return find_spelling(&hasher::ListNaming::spellings, extension);
}

bool is_checksum_list_name(std::string_view list_name) {
  if (algorithm_from_list_name(list_name)) {
    return true;
  }
  const std::string name = list_key(list_name);
  const auto dot = name.rfind('.');
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  for (const std::string_view stem : LIST_STEMS) {
    if (name == stem || extension == stem || name.ends_with(std::string("-") + std::string(stem)) ||
        name.ends_with(std::string("_") + std::string(stem))) {
      return true;
    }
  }
  return name.size() > 4 && name.ends_with("sums") && dot == std::string::npos;
}

ChecksumList read_checksum_list(std::string_view bytes, std::string_view list_name) {
  return *read_checksum_list(bytes, list_name, hasher::CancelToken());
}

std::optional<ChecksumList> read_checksum_list(std::string_view bytes, std::string_view list_name,
                                               const hasher::CancelToken& token) {
  const std::optional<HashAlgorithm> named = algorithm_from_list_name(list_name);
  const bool sfv_first = lower(list_name).ends_with(".sfv");
  ChecksumList list;
  std::size_t content_lines = 0;
  std::size_t number = 0;
  const bool bom = bytes.starts_with(BOM);
  if (bom) {
    bytes.remove_prefix(BOM.size());
  }
  while (!bytes.empty()) {
    if (++number % LINES_BETWEEN_LOOKS == 0 && token.is_cancelled()) {
      return std::nullopt;
    }
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const bool crlf = line.ends_with('\r');
    if (crlf) {
      line.remove_suffix(1);
    }
    while (!line.empty() && is_blank(line.front())) {
      line.remove_prefix(1);
    }
    if (trim_end(line).empty() || line.front() == '#' || line.front() == ';') {
      continue;
    }
    ++content_lines;
    Attempt attempt = parse_line(line, sfv_first);
    if (auto* reason = std::get_if<std::string>(&attempt)) {
      list.unreadable.push_back({number, std::move(*reason)});
      continue;
    }
    Parsed& parsed = std::get<Parsed>(attempt);
    if (parsed.format == ListFormat::digest_only) {
      auto target = digest_only_target(list_name);
      if (!target) {
        list.unreadable.push_back({number, "A digest alone needs a list named after its file"});
        continue;
      }
      parsed.path = std::move(*target);
    }
    auto entry = to_entry(std::move(parsed), number, named);
    if (auto* reason = std::get_if<std::string>(&entry)) {
      list.unreadable.push_back({number, std::move(*reason)});
      continue;
    }
    ListEntry& read = std::get<ListEntry>(entry);
    read.lenient = read.lenient || crlf || (bom && number == 1);
    list.entries.push_back(std::move(read));
  }
  // A lone digest stands for the list's file only when it is all the list says; among other lines
  // it is a line that lost its name.
  if (content_lines > 1) {
    std::erase_if(list.entries, [&list](const ListEntry& entry) {
      if (entry.format != ListFormat::digest_only) {
        return false;
      }
      list.unreadable.push_back({entry.line, "The digest names no file"});
      return true;
    });
    std::sort(list.unreadable.begin(), list.unreadable.end(),
              [](const UnreadableLine& a, const UnreadableLine& b) { return a.line < b.line; });
  }
  return list;
}

bool reads_as_checksum_list(std::string_view bytes, std::string_view list_name) {
  // A cut-off last line is not the list's fault.
  if (const auto last = bytes.rfind('\n'); last != std::string_view::npos) {
    bytes = bytes.substr(0, last + 1);
  }
  const ChecksumList list = read_checksum_list(bytes, list_name);
  return !list.entries.empty() && list.unreadable.size() * 4 <= list.entries.size();
}

}  // namespace tarnvell::core
