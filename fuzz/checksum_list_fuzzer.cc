// The checksum-list reader on any bytes under any list name: it never fails, every entry has an
// algorithm whose length is the digest's or names one Tarnvell does not compute, no name holds a
// NUL byte, a refused list has nothing else, lines are numbered in order, and what it read, written
// again by the list writer, reads back to the same names and digests.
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
  static const char* const NAMES[] = {"SHA256SUMS", "CHECKSUMS",   "x.iso.sha512", "set.sfv",
                                      "B3SUMS",     "x.md5",       "noextension",  "x.xxh64",
                                      "B2SUMS",     "SM3SUMS.txt", "x.blake2b-256"};
  const std::string list_name =
      input.ConsumeBool()
          ? std::string(NAMES[input.ConsumeIntegralInRange<std::size_t>(0, std::size(NAMES) - 1)])
          : input.ConsumeRandomLengthString(24);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const core::ChecksumList list = core::read_checksum_list(bytes, list_name);
  (void)core::reads_as_checksum_list(bytes, list_name);
  (void)core::is_checksum_list_name(list_name);

  if (list.refusal) {
    require(list.entries.empty() && list.unreadable.empty(), "a refused list with lines");
    require(!core::refusal_reason(*list.refusal).empty(), "a refusal without a reason");
  }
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

  // Every name comes back, a carriage return at its end too: the writer escapes it. Only the
  // entries of the first algorithm Tarnvell computes are written again.
  const auto first =
      std::find_if(list.entries.begin(), list.entries.end(),
                   [](const core::ListEntry& entry) { return !entry.candidates.empty(); });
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
  require(written->left_out.empty(), "the GNU format left a name out");
  const core::ChecksumList again = core::read_checksum_list(written->text, "CHECKSUMS");
  require(again.unreadable.empty(), "the reader refuses what the writer wrote");
  require(again.entries.size() == kept.size(), "a written list reads back with other entries");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    require(again.entries[i].path == kept[i]->path, "a name reads back differently");
    require(again.entries[i].expected == kept[i]->expected, "a digest reads back differently");
  }
  return 0;
}
