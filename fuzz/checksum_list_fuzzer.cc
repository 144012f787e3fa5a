// The checksum-list reader on any bytes under any list name (the fixed ones below, the names every
// catalogue row's lists are given, or anything): it never fails, every entry has an algorithm whose
// length is the digest's or names one Tarnvell does not compute, no name holds a NUL byte, lines
// are numbered in order, and what it read, written again by the list writer in the algorithm's
// own format, reads back to the same names and digests, but for the names that format cannot hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/checksums/checksum_format.h"
#include "core/checksums/checksum_list.h"
#include "hasher/catalogue.h"

namespace {

using namespace tarnvell;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_checksum_list: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static const std::vector<std::string> NAMES = [] {
    // The seeds' last bytes pick these by their place: new names go after them.
    std::vector<std::string> names = {"SHA256SUMS", "CHECKSUMS",   "x.iso.sha512",  "set.sfv",
                                      "B3SUMS",     "x.md5",       "noextension",   "x.xxh64",
                                      "B2SUMS",     "SM3SUMS.txt", "x.blake2b-256", "x.whirlpool"};
    for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
      names.emplace_back(info.lists.list_name);
      if (!info.lists.spellings[0].empty()) {
        names.push_back("x." + std::string(info.lists.spellings[0]));
      }
    }
    return names;
  }();
  const std::string list_name =
      input.ConsumeBool() ? NAMES[input.ConsumeIntegralInRange<std::size_t>(0, NAMES.size() - 1)]
                          : input.ConsumeRandomLengthString(24);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const core::ChecksumList list = core::read_checksum_list(bytes, list_name);
  (void)core::reads_as_checksum_list(bytes, list_name);
  (void)core::is_checksum_list_name(list_name);

  std::size_t last_line = 0;
  for (const core::ListEntry& entry : list.entries) {
    require(entry.line > last_line, "entries out of line order");
    last_line = entry.line;
    require(entry.candidates.empty() != entry.unsupported.empty(),
            "an entry without an algorithm, or with two kinds");
    for (const hasher::HashAlgorithm algorithm : entry.candidates) {
      require(hasher::algorithm_info(algorithm).hex_digits == entry.expected.size(),
              "a candidate whose length is not the digest's");
    }
    for (const char c : entry.unsupported) {
      require(c > ' ' && c < 0x7f, "an unsupported algorithm's name that is not a word");
    }
    require(!entry.path.empty(), "an entry without a name");
    require(entry.path.find('\0') == std::string::npos, "a name holding a NUL byte");
    for (const char c : entry.expected) {
      require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), "a digest not in lower hex");
    }
  }
  for (const core::UnreadableLine& line : list.unreadable) {
    require(!line.reason.empty(), "an unreadable line without a reason");
  }

  // Every name comes back, a carriage return at its end too where the writer escapes it. Only the
  // entries of the first algorithm Tarnvell computes whose lines hold hexadecimal digests are
  // written again: a decimal line's count is not its size.
  const auto first =
      std::find_if(list.entries.begin(), list.entries.end(), [](const core::ListEntry& entry) {
        return !entry.candidates.empty() &&
               !hasher::algorithm_info(entry.candidates.front()).lists.decimal.written();
      });
  if (first == list.entries.end()) {
    return 0;
  }
  const auto algorithm = first->candidates.front();
  std::vector<core::ChecksumLine> lines;
  std::vector<const core::ListEntry*> kept;
  for (const core::ListEntry& entry : list.entries) {
    if (!entry.candidates.empty() && entry.candidates.front() == algorithm) {
      lines.push_back({entry.path, entry.expected});
      kept.push_back(&entry);
    }
  }
  const auto written = core::render_checksum_file(core::ChecksumFormat::gnu, algorithm, lines);
  require(written.has_value(), "the writer refuses what the reader read");
  const bool escapes = hasher::algorithm_info(algorithm).lists.escapes;
  for (const std::size_t left_out : written->left_out) {
    require(!escapes && !core::unescaped_can_hold(core::ChecksumFormat::gnu, lines[left_out].path),
            "the GNU format left out a name it can hold");
  }
  const core::ChecksumList again = core::read_checksum_list(written->text, "CHECKSUMS");
  require(again.unreadable.empty(), "the reader refuses what the writer wrote");
  require(again.entries.size() + written->left_out.size() == kept.size(),
          "a written list reads back with other entries");
  std::size_t next = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (std::find(written->left_out.begin(), written->left_out.end(), i) !=
        written->left_out.end()) {
      continue;
    }
    require(again.entries[next].path == kept[i]->path, "a name reads back differently");
    require(again.entries[next].expected == kept[i]->expected, "a digest reads back differently");
    ++next;
  }
  return 0;
}
