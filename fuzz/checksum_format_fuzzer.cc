// The checksum-list writer's lines, read back by a reader written here from the formats' rules
// (GNU's escaped names, the BSD tag line, SFV, the decimal lines of cksum and sum laid out as the
// catalogue row says, and the names xxhsum, cksum and sum read as they stand), sharing nothing with
// the writer. Whatever bytes a name holds, a line must be exactly one line, and reading it must
// give back the very name and digest; a whole list must read back entry by entry, but for the names
// the format cannot hold (in SFV, or unescaped), which it leaves out and counts; or it must be
// refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checksums/checksum_format.h"
#include "hasher/catalogue.h"

namespace {

using namespace tarnvell;
using core::ChecksumFormat;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_checksum_format: %s\n", what);
    std::abort();
  }
}

// GNU's unescaping of a name: "\\" is a backslash, "\n" a line feed, "\r" a carriage return;
// nothing else may follow one.
std::optional<std::string> unescape(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      out += name[i];
      continue;
    }
    if (++i == name.size()) {
      return std::nullopt;
    }
    if (name[i] == '\\') {
      out += '\\';
    } else if (name[i] == 'n') {
      out += '\n';
    } else if (name[i] == 'r') {
      out += '\r';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

struct Read {
  std::string name;
  std::string hex;
};

// One line without its final line feed, read the way sha256sum -c reads it, or with `escapes`
// false the way xxhsum -c does: every name as it stands.
Read read_gnu(std::string_view line, bool escapes = true) {
  const bool escaped = escapes && !line.empty() && line.front() == '\\';
  if (escaped) {
    line.remove_prefix(1);
  }
  // The digest, a space, and the mode: a second space, or the binary mark a name of blanks gets.
  const auto gap = line.find(' ');
  require(gap != std::string_view::npos && gap + 1 < line.size() &&
              (line[gap + 1] == ' ' || line[gap + 1] == '*'),
          "a GNU line without its two spaces or its binary mark");
  std::string name(line.substr(gap + 2));
  if (escaped) {
    auto plain = unescape(name);
    require(plain.has_value(), "an escaped GNU name does not unescape");
    name = std::move(*plain);
  } else if (escapes) {
    require(name.find_first_of("\\\r") == std::string::npos,
            "a backslash or a carriage return in a name without the escape mark");
  }
  return {std::move(name), std::string(line.substr(0, gap))};
}

Read read_bsd(std::string_view line, std::string_view tag, bool escapes = true) {
  const bool escaped = escapes && !line.empty() && line.front() == '\\';
  if (escaped) {
    line.remove_prefix(1);
  }
  require(line.starts_with(std::string(tag) + " ("), "a BSD line without its tag");
  line.remove_prefix(tag.size() + 2);
  const auto close = line.rfind(") = ");
  require(close != std::string_view::npos, "a BSD line without \") = \"");
  std::string name(line.substr(0, close));
  if (escaped) {
    auto plain = unescape(name);
    require(plain.has_value(), "an escaped BSD name does not unescape");
    name = std::move(*plain);
  }
  return {std::move(name), std::string(line.substr(close + 4))};
}

// SFV has no escapes: a name is a line's bytes before its last space, and a reader drops the blanks
// a line starts with and takes a line that starts with ';' or '#' for a comment and one that
// starts with a backslash for GNU's escape mark.
bool sfv_reads_back(std::string_view name) {
  return !name.empty() && name.find('\n') == std::string_view::npos &&
         std::string_view(" \t;#\\").find(name.front()) == std::string_view::npos;
}

// A name written as it stands reads back unless it breaks the line, or ends a GNU or decimal
// line in a carriage return, which a reader takes for a Windows line end.
bool unescaped_reads_back(ChecksumFormat format, std::string_view name) {
  return name.find('\n') == std::string_view::npos &&
         (format == ChecksumFormat::bsd || !name.ends_with('\r'));
}

// "SUM COUNT name" as cksum and sum lay it out: the sum zero-padded to `sum_width`, one space, the
// count right-aligned in `count_width` columns, one space, the name. The sum comes back in
// hexadecimal of the digest's width; `count` is the number read.
Read read_decimal(std::string_view line, const hasher::DecimalLine& layout, std::size_t hex_digits,
                  std::uint64_t& count) {
  const auto space = line.find(' ');
  require(space != std::string_view::npos && space > 0, "a decimal line without its sum");
  const std::string sum(line.substr(0, space));
  require(sum.find_first_not_of("0123456789") == std::string::npos, "a sum that is not decimal");
  require(layout.sum_width == 0 ? sum.size() == 1 || sum.front() != '0'
                                : sum.size() == layout.sum_width,
          "a sum not laid out as its tool lays it out");
  line.remove_prefix(space + 1);
  std::size_t padding = 0;
  while (padding < line.size() && line[padding] == ' ') {
    ++padding;
  }
  const auto end = line.find(' ', padding);
  require(end != std::string_view::npos, "a decimal line without its count");
  const std::string digits(line.substr(padding, end - padding));
  require(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos,
          "a count that is not decimal");
  require(padding + digits.size() == std::max<std::size_t>(layout.count_width, digits.size()),
          "a count not aligned as its tool aligns it");
  count = std::stoull(digits);
  char hex[32];
  std::snprintf(hex, sizeof hex, "%0*llx", static_cast<int>(hex_digits), std::stoull(sum));
  return {std::string(line.substr(end + 1)), hex};
}

Read read_sfv(std::string_view line) {
  const auto space = line.rfind(' ');
  require(space != std::string_view::npos, "an SFV line without its space");
  return {std::string(line.substr(0, space)), std::string(line.substr(space + 1))};
}

bool all_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

std::string upper(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    require(end != std::string_view::npos, "a list that does not end with a line feed");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto format = static_cast<ChecksumFormat>(input.ConsumeIntegralInRange<int>(0, 3));
  const auto algorithm = static_cast<hasher::HashAlgorithm>(
      input.ConsumeIntegralInRange<int>(0, hasher::ALGORITHM_COUNT - 1));
  const hasher::AlgorithmInfo& info = hasher::algorithm_info(algorithm);
  const std::string_view tag = core::bsd_tag(algorithm).value_or("TAG");

  const bool escapes = info.lists.escapes;
  std::vector<std::string> names;
  std::vector<std::string> digests;
  std::vector<std::optional<std::uint64_t>> sizes;
  while (input.remaining_bytes() > 0 && names.size() < 16) {
    names.push_back(input.ConsumeRandomLengthString(64));
    sizes.push_back(input.ConsumeBool() ? std::optional(input.ConsumeIntegral<std::uint64_t>())
                                        : std::nullopt);
    // Mostly well-formed digests, so the lists get written; sometimes anything at all.
    std::string digest = input.ConsumeBool() ? input.ConsumeRandomLengthString(130) : "";
    if (digest.empty()) {
      static constexpr char HEX[] = "0123456789abcdefABCDEF";
      for (std::size_t i = 0; i < info.hex_digits; ++i) {
        digest += HEX[input.ConsumeIntegralInRange<int>(0, 21)];
      }
    }
    digests.push_back(std::move(digest));
  }

  // Single lines: one line each, and read back to the same name and digest. The line writers
  // take hexadecimal digits only (the list writer checks them first), so other digests skip this.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!all_hex(digests[i])) {
      continue;
    }
    const std::string gnu = core::gnu_line(names[i], digests[i]);
    require(split_lines(gnu).size() == 1, "a GNU line is not one line");
    const Read g = read_gnu(split_lines(gnu).front());
    require(g.name == names[i] && g.hex == digests[i], "a GNU line reads back differently");

    const std::string bsd = core::bsd_line(tag, names[i], digests[i]);
    require(split_lines(bsd).size() == 1, "a BSD line is not one line");
    if (digests[i].find(") = ") == std::string::npos) {
      const Read b = read_bsd(split_lines(bsd).front(), tag);
      require(b.name == names[i] && b.hex == digests[i], "a BSD line reads back differently");
    }

    if (names[i].find('\n') == std::string::npos) {
      const std::string raw = core::gnu_line(names[i], digests[i], false);
      require(split_lines(raw).size() == 1, "an unescaped GNU line is not one line");
      const Read r = read_gnu(split_lines(raw).front(), false);
      require(r.name == names[i] && r.hex == digests[i], "an unescaped GNU line reads differently");
    }
  }

  std::vector<core::ChecksumLine> lines;
  for (std::size_t i = 0; i < names.size(); ++i) {
    lines.push_back({names[i], digests[i], sizes[i]});
  }
  const auto list = core::render_checksum_file(format, algorithm, lines);
  if (!list) {
    require(!list.error().empty(), "a refusal without text");
    return 0;
  }
  std::vector<std::size_t> kept;
  std::size_t next_left_out = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool left_out =
        next_left_out < list->left_out.size() && list->left_out[next_left_out] == i;
    if (left_out) {
      ++next_left_out;
      require(format == ChecksumFormat::sfv ? !sfv_reads_back(names[i])
                                            : !escapes && !unescaped_reads_back(format, names[i]),
              "a name the format can hold was left out");
    } else {
      kept.push_back(i);
    }
  }
  require(next_left_out == list->left_out.size(), "the left-out lines are not in order");
  const std::vector<std::string_view> read = split_lines(list->text);
  require(read.size() == kept.size(), "a list has more or fewer lines than entries");
  for (std::size_t line = 0; line < read.size(); ++line) {
    const std::size_t i = kept[line];
    require(digests[i].size() == info.hex_digits, "a digest of the wrong length was written");
    Read back;
    switch (format) {
      case ChecksumFormat::gnu:
        back = read_gnu(read[line], escapes);
        require(back.hex == lower(digests[i]), "a GNU digest is not in lower case");
        break;
      case ChecksumFormat::bsd:
        back = read_bsd(read[line], tag, escapes);
        require(back.hex == lower(digests[i]), "a BSD digest is not in lower case");
        break;
      case ChecksumFormat::cksum: {
        require(info.lists.decimal.written(), "a decimal list of an algorithm of hexadecimal ones");
        std::uint64_t count = 0;
        back = read_decimal(read[line], info.lists.decimal, info.hex_digits, count);
        require(back.hex == lower(digests[i]), "a decimal sum is not the digest's value");
        const std::uint64_t block = info.lists.decimal.block;
        require(sizes[i].has_value() && count == *sizes[i] / block + (*sizes[i] % block != 0),
                "a count that is not the size in blocks, rounded up");
        break;
      }
      case ChecksumFormat::sfv:
        require(algorithm == hasher::HashAlgorithm::crc32, "an SFV list of another algorithm");
        back = read_sfv(read[line]);
        require(back.hex == upper(digests[i]), "an SFV digest is not in capitals");
        require(sfv_reads_back(back.name), "an SFV name no reader takes back was written");
        break;
    }
    require(back.name == names[i], "a list entry reads back differently");
  }
  return 0;
}
