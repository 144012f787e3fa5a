#include "core/checksums/checksum_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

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

// "SHA256SUMS.txt" is read as "SHA256SUMS", in the list's own letter case.
std::string_view list_stem(std::string_view list_name) {
  if (list_name.size() >= 4 && lower(list_name.substr(list_name.size() - 4)) == ".txt") {
    list_name.remove_suffix(4);
  }
  return list_name;
}

std::string list_key(std::string_view list_name) { return lower(list_stem(list_name)); }

// An algorithm a tag or the list's name declares: one a catalogue row computes, or one Tarnvell
// knows by its name only.
struct Declared {
  std::optional<HashAlgorithm> algorithm;
  // Without `algorithm`: its name as the list spells it, and its digest's length (0: any).
  std::string written;
  std::size_t hex_digits = 0;
};

// The uncomputed algorithm `written` names, compared ignoring case: a row's name, or a family's
// with a length in bits ("BLAKE2b-256").
std::optional<Declared> uncomputed(std::string_view written) {
  for (const hasher::UncomputedAlgorithm& row : hasher::uncomputed_algorithms()) {
    if (!row.name.ends_with('-')) {
      if (equal_ignoring_case(row.name, written)) {
        return Declared{std::nullopt, std::string(written), row.hex_digits};
      }
      continue;
    }
    if (written.size() <= row.name.size() ||
        !equal_ignoring_case(row.name, written.substr(0, row.name.size()))) {
      continue;
    }
    const std::string_view digits = written.substr(row.name.size());
    std::size_t bits = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
    if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '0' &&
        bits % 8 == 0 && bits <= 4 * row.hex_digits) {
      return Declared{std::nullopt, std::string(written), bits / 4};
    }
  }
  return std::nullopt;
}

// The row of the family `head` heads whose digest has `hex_digits` (BLAKE2b-256 for 64 digits in a
// B2SUMS list), as b2sum reads the length from the digest.
std::optional<HashAlgorithm> family_row(HashAlgorithm head, std::size_t hex_digits) {
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (info.lists.family == head && info.hex_digits == hex_digits) {
      return info.algorithm;
    }
  }
  return std::nullopt;
}

// The member no row computes of the family whose longest member is `algorithm` that a digest of
// `hex_digits` stands for ("BLAKE2b-224" for 56 digits in a B2SUMS list).
std::optional<std::string> family_member(HashAlgorithm algorithm, std::size_t hex_digits) {
  for (const hasher::UncomputedAlgorithm& row : hasher::uncomputed_algorithms()) {
    if (row.longest == algorithm && hex_digits > 0 && hex_digits % 2 == 0 &&
        hex_digits < row.hex_digits) {
      return std::string(row.name) + std::to_string(4 * hex_digits);
    }
  }
  return std::nullopt;
}

// The uncomputed algorithm a list's name promises: "XXH64SUMS", "x.xxh128", "x.sm3sum"...
std::optional<Declared> uncomputed_from_list_name(std::string_view list_name) {
  const std::string_view stem = list_stem(list_name);
  const std::string name = lower(stem);
  for (const hasher::UncomputedAlgorithm& row : hasher::uncomputed_algorithms()) {
    const std::string sums = lower(row.name) + "sums";
    if (!row.name.ends_with('-') && name.ends_with(sums)) {
      const std::size_t before = name.size() - sums.size();
      if (before == 0 || !is_alnum(name[before - 1])) {
        return uncomputed(stem.substr(before, row.name.size()));
      }
    }
  }
  const auto dot = stem.rfind('.');
  if (dot == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view extension = stem.substr(dot + 1);
  if (lower(extension).ends_with("sum")) {
    extension.remove_suffix(3);
  }
  return uncomputed(extension);
}

// What the list's name declares, computed or not.
std::optional<Declared> declared_by_list_name(std::string_view list_name) {
  if (const auto algorithm = algorithm_from_list_name(list_name)) {
    return Declared{algorithm, {}, 0};
  }
  return uncomputed_from_list_name(list_name);
}

// The algorithms whose hexadecimal digests have `hex_digits`, by rank. The checksums of cksum and
// sum are never written in hexadecimal by the tools that compute them.
std::vector<HashAlgorithm> by_length(std::size_t hex_digits) {
  std::vector<HashAlgorithm> out;
  for (const HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
    if (info.hex_digits == hex_digits && !info.lists.decimal.written()) {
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
  std::string_view tag_name;  // a tag no catalogue row spells
  std::string_view hex;
  std::string path;
};

struct NotThisFormat {};

// "SUM COUNT name" in decimal: the checksum, the algorithms whose lines it is laid out as, and the
// name as it stands.
struct DecimalParsed {
  std::uint64_t value = 0;
  std::vector<HashAlgorithm> fits;  // by rank
  std::string path;
};

// A line that has a format's shape but cannot be read: the reason is reported.
using Attempt = std::variant<Parsed, NotThisFormat, std::string, DecimalParsed>;

// The length of the run of decimal digits `text` starts with.
std::size_t digits_at(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && is_digit(text[count])) {
    ++count;
  }
  return count;
}

// Whether a sum of `digits` digits holding `value`, then a count of `count_digits` digits after
// `padding` blanks, is how `line` lays out a checksum of `bytes`: cksum's unpadded "CRC SIZE", the
// BSD sum's "%05d %5s", System V's unpadded "SUM BLOCKS".
bool laid_out_as(const hasher::DecimalLine& line, std::size_t bytes, std::string_view digits,
                 std::uint64_t value, std::size_t padding, std::size_t count_digits) {
  const bool sum_fits = line.sum_width == 0 ? digits.size() == 1 || digits.front() != '0'
                                            : digits.size() == line.sum_width;
  const std::size_t expected_padding =
      count_digits < line.count_width ? line.count_width - count_digits : 0;
  return sum_fits && padding == expected_padding && (value >> (8 * bytes)) == 0;
}

// "SUM COUNT name" with the layout of one catalogue row or more, as cksum, sum and `cksum -a
// bsd|sysv` write them; NotThisFormat otherwise. A 32-bit checksum has at most ten digits.
Attempt parse_decimal(std::string_view line) {
  const std::size_t sum_digits = digits_at(line);
  if (sum_digits == 0 || sum_digits > 10 || sum_digits == line.size() || line[sum_digits] != ' ') {
    return NotThisFormat{};
  }
  std::uint64_t value = 0;
  std::from_chars(line.data(), line.data() + sum_digits, value);
  std::size_t at = sum_digits + 1;
  const std::size_t count_start = at;
  while (at < line.size() && line[at] == ' ') {
    ++at;
  }
  const std::size_t padding = at - count_start;
  const std::size_t count_digits = digits_at(line.substr(at));
  at += count_digits;
  if (count_digits == 0 || count_digits > 20 || at + 1 >= line.size() || line[at] != ' ') {
    return NotThisFormat{};
  }
  DecimalParsed parsed;
  parsed.value = value;
  for (const HashAlgorithm algorithm : hasher::algorithms_by_rank()) {
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
    if (info.lists.decimal.written() &&
        laid_out_as(info.lists.decimal, info.digest_bytes, line.substr(0, sum_digits), value,
                    padding, count_digits)) {
      parsed.fits.push_back(algorithm);
    }
  }
  if (parsed.fits.empty()) {
    return NotThisFormat{};
  }
  parsed.path = std::string(line.substr(at + 1));
  return parsed;
}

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
  // coreutils takes a TAB for the space, and then the mark after it as after a space.
  if (line[end] != ' ' && line[end] != '\t') {
    return NotThisFormat{};
  }
  parsed.lenient = line[end] == '\t';
  std::size_t name = end + 1;
  if (name < line.size() && (line[name] == ' ' || line[name] == '*')) {
    ++name;
  } else {
    parsed.lenient = true;
  }
  return name_of(escaped, line.substr(name), parsed);
}

// "TAG (name) = HEX", rhash's "MD5   (name) = HEX" with the tag padded to a column, and openssl's
// "TAG(name)= HEX" (whose tags may hold a slash: "SHA2-512/256").
Attempt parse_bsd(std::string_view line, bool escaped) {
  const auto open = line.find('(');
  if (open == std::string_view::npos || open == 0) {
    return NotThisFormat{};
  }
  std::string_view tag = line.substr(0, open);
  while (!tag.empty() && tag.back() == ' ') {
    tag.remove_suffix(1);
  }
  if (tag.empty() || !std::all_of(tag.begin(), tag.end(), [](char c) {
        return is_alnum(c) || c == '-' || c == '_' || c == '/';
      })) {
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
  parsed.lenient = line[open - 1] != ' ' || tag.size() + 1 != open || line[equals - 1] != ' ';
  parsed.tag = find_spelling(&hasher::ListNaming::tags, tag);
  if (!parsed.tag) {
    parsed.tag_name = tag;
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
  // One blank parts the name from the CRC, as SFV writers put it; blanks before that one are the
  // name's own, so "name  CRC" names "name ".
  const std::string_view name = line.substr(0, gap);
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

// `escapes`: whether a leading backslash marks GNU's escaped name; NUL-separated records have
// none.
Attempt parse_line(std::string_view line, bool sfv_first, bool escapes) {
  const bool escaped = escapes && line.front() == '\\';
  const std::string_view body = escaped ? line.substr(1) : line;
  if (sfv_first && !escaped) {
    if (Attempt sfv = parse_sfv(line); !std::holds_alternative<NotThisFormat>(sfv)) {
      return sfv;
    }
  }
  // Before GNU and SFV, which would take the checksum for a digest of a file called "SIZE NAME".
  if (!escaped) {
    if (Attempt decimal = parse_decimal(line); !std::holds_alternative<NotThisFormat>(decimal)) {
      return decimal;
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

std::string length_reason(std::string_view algorithm, std::size_t expected, std::size_t digits) {
  return "A " + std::string(algorithm) + " digest has " + std::to_string(expected) +
         " hexadecimal digits, not " + std::to_string(digits);
}

// The entry with the algorithm its tag or list name declares, or the reason the digest cannot be
// of it. A digest of another length is never given to another algorithm that length fits.
std::variant<ListEntry, std::string> declare(ListEntry entry, const Declared& declared) {
  const std::size_t digits = entry.expected.size();
  if (declared.algorithm) {
    const hasher::AlgorithmInfo& info = hasher::algorithm_info(*declared.algorithm);
    if (info.hex_digits == digits) {
      entry.candidates = {*declared.algorithm};
      return entry;
    }
    if (const auto member = family_row(*declared.algorithm, digits)) {
      entry.candidates = {*member};
      return entry;
    }
    if (auto member = family_member(*declared.algorithm, digits)) {
      entry.unsupported = std::move(*member);
      return entry;
    }
    return length_reason(info.display_name, info.hex_digits, digits);
  }
  if (declared.hex_digits != 0 && declared.hex_digits != digits) {
    return length_reason(declared.written, declared.hex_digits, digits);
  }
  entry.unsupported = declared.written;
  return entry;
}

// The parsed line as an entry with its algorithm candidates, or the reason it has none.
std::variant<ListEntry, std::string> to_entry(Parsed parsed, std::size_t line_number,
                                              const std::optional<Declared>& named) {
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
    entry.source = parsed.format == ListFormat::sfv && named && named->algorithm == parsed.tag
                       ? AlgorithmSource::list_name
                       : AlgorithmSource::tag;
    return declare(std::move(entry), Declared{parsed.tag, {}, 0});
  }
  if (!parsed.tag_name.empty()) {
    const auto declared = uncomputed(parsed.tag_name);
    if (!declared) {
      return "Unknown algorithm \"" + to_valid_utf8(parsed.tag_name) + "\"";
    }
    entry.source = AlgorithmSource::tag;
    return declare(std::move(entry), *declared);
  }
  if (named &&
      !(named->algorithm && hasher::algorithm_info(*named->algorithm).lists.decimal.written())) {
    entry.source = AlgorithmSource::list_name;
    return declare(std::move(entry), *named);
  }
  entry.source = AlgorithmSource::digest_length;
  entry.candidates = by_length(digits);
  if (entry.candidates.empty()) {
    return hex_length_reason(digits);
  }
  return entry;
}

// A decimal line, read, until the list's other decimal lines settle its algorithm.
struct DecimalRead {
  std::size_t entry;  // its place among the entries
  std::uint64_t value;
  std::vector<HashAlgorithm> fits;
};

// The algorithms of the decimal lines. A list's name settles a line whose layout fits the
// algorithm it names. Otherwise one tool wrote the list, so the layouts every line fits settle each
// line, and among those the narrowest checksum: a 32-bit CRC falls below 65,536 by chance once in
// 65,536 lines, while a 16-bit sum always does. Where the layouts of BSD and System V both fit,
// both stay candidates.
void settle_decimal(std::vector<ListEntry>& entries, const std::vector<DecimalRead>& lines,
                    const std::optional<Declared>& named) {
  std::vector<HashAlgorithm> shared = lines.empty() ? std::vector<HashAlgorithm>() : lines[0].fits;
  for (const DecimalRead& line : lines) {
    std::erase_if(shared, [&line](HashAlgorithm algorithm) {
      return std::find(line.fits.begin(), line.fits.end(), algorithm) == line.fits.end();
    });
  }
  for (const DecimalRead& line : lines) {
    ListEntry& entry = entries[line.entry];
    const std::vector<HashAlgorithm>& open = shared.empty() ? line.fits : shared;
    if (named && named->algorithm &&
        std::find(line.fits.begin(), line.fits.end(), *named->algorithm) != line.fits.end()) {
      entry.source = AlgorithmSource::list_name;
      entry.candidates = {*named->algorithm};
    } else {
      std::size_t narrowest = 8;
      for (const HashAlgorithm algorithm : open) {
        narrowest = std::min(narrowest, hasher::algorithm_info(algorithm).digest_bytes);
      }
      entry.source = AlgorithmSource::digest_length;
      for (const HashAlgorithm algorithm : open) {
        if (hasher::algorithm_info(algorithm).digest_bytes == narrowest) {
          entry.candidates.push_back(algorithm);
        }
      }
    }
    static constexpr char HEX[] = "0123456789abcdef";
    const std::size_t digits = hasher::algorithm_info(entry.candidates.front()).hex_digits;
    entry.expected.assign(digits, '0');
    for (std::size_t i = 0; i < digits; ++i) {
      entry.expected[digits - 1 - i] = HEX[(line.value >> (4 * i)) & 0xf];
    }
  }
}

// "file.iso.sha256" names "file.iso". A name holding a NUL byte is no file's, however it came.
std::optional<std::string> digest_only_target(std::string_view list_name) {
  const auto dot = list_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || list_name.find('\0') != std::string_view::npos) {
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
  if (algorithm_from_list_name(list_name) || uncomputed_from_list_name(list_name)) {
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
  const std::optional<Declared> named = declared_by_list_name(list_name);
  const bool sfv_first = lower(list_name).ends_with(".sfv");
  ChecksumList list;
  std::vector<DecimalRead> decimal;
  std::size_t content_lines = 0;
  std::size_t number = 0;
  const bool bom = bytes.starts_with(BOM);
  if (bom) {
    bytes.remove_prefix(BOM.size());
  }
  // sha256sum --zero ends every record with a NUL and escapes nothing, so its names may hold line
  // feeds; a list of lines holds a NUL only where it went wrong. A list whose last NUL was cut off
  // still has no line feed.
  const bool nul_records = bytes.ends_with('\0') || (bytes.find('\0') != std::string_view::npos &&
                                                     bytes.find('\n') == std::string_view::npos);
  const char separator = nul_records ? '\0' : '\n';
  while (!bytes.empty()) {
    if (++number % LINES_BETWEEN_LOOKS == 0 && token.is_cancelled()) {
      return std::nullopt;
    }
    const auto end = bytes.find(separator);
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    const bool crlf = !nul_records && line.ends_with('\r');
    if (crlf) {
      line.remove_suffix(1);
    }
    while (!line.empty() && is_blank(line.front())) {
      line.remove_prefix(1);
    }
    // A record holding only line ends is what a writer left between or after the records.
    if (line.find_first_not_of(nul_records ? " \t\r\n" : " \t") == std::string_view::npos ||
        line.front() == '#' || line.front() == ';') {
      continue;
    }
    ++content_lines;
    // The name would end at the NUL for every reader that takes it as a C string: checking the
    // file the cut name names would answer for another file than the line's.
    if (line.find('\0') != std::string_view::npos) {
      list.unreadable.push_back({number, "The line holds a NUL byte, which no file name can"});
      continue;
    }
    Attempt attempt = parse_line(line, sfv_first, !nul_records);
    if (auto* read = std::get_if<DecimalParsed>(&attempt)) {
      decimal.push_back({list.entries.size(), read->value, std::move(read->fits)});
      ListEntry& entry = list.entries.emplace_back();
      entry.line = number;
      entry.format = ListFormat::decimal;
      entry.path = std::move(read->path);
      entry.lenient = nul_records;
      continue;
    }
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
    read.lenient = read.lenient || crlf || (bom && number == 1) || nul_records;
    list.entries.push_back(std::move(read));
  }
  settle_decimal(list.entries, decimal, named);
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
  // A cut-off last line or record is not the list's fault. Records end in NUL bytes when the first
  // one does: a name may hold a line feed.
  const auto nul = bytes.find('\0');
  const char separator = nul < bytes.find('\n') ? '\0' : '\n';
  if (const auto last = bytes.rfind(separator); last != std::string_view::npos) {
    bytes = bytes.substr(0, last + 1);
  }
  const ChecksumList list = read_checksum_list(bytes, list_name);
  return !list.entries.empty() && list.unreadable.size() * 4 <= list.entries.size();
}

}  // namespace tarnvell::core
