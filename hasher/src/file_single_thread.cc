#include "file_single_thread.h"

#include <memory>

#include "engine_common.h"

namespace tarnvell::hasher::detail {
namespace {

// One piece a read: 64 KiB stays in the processor's own cache between the read and the hashing,
// where a 2 MiB chunk is fetched again from farther away. Measured on a warm 1 GiB file, XXH3,
// CRC-32 and CRC-1 alone run about a tenth faster so; slower digests do not notice.
constexpr std::size_t SINGLE_BUFFER_BYTES = UPDATE_PIECE_BYTES;

}  // namespace

FileHashOutcome hash_on_task_thread(const FileInput& input, DigestList list,
                                    const CancelToken& token, ProgressReporter& progress) {
  const std::size_t buffer_size = SINGLE_BUFFER_BYTES;
  // Not zeroed: for a folder of tiny files, clearing 64 KiB per file costs more than hashing it.
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(buffer_size);
  progress.restart_clock();
  if (token.is_cancelled()) {
    return Cancelled{};
  }
  const auto stop = [&] { return token.is_cancelled(); };
  std::uint64_t read_total = 0;
  const auto complete = [&]() -> FileHashOutcome {
    if (token.is_cancelled()) {
      return Cancelled{};
    }
    progress.final(read_total);
    return FileCompleted{finish_in_order(list), read_total, 0.0};
  };
  for (;;) {
    const ReadOutcome chunk = input.fill(buffer.get(), buffer_size);
    if (chunk.error != 0) {
      return Failed{read_failure(chunk.error)};
    }
    if (chunk.bytes == 0) {
      return complete();
    }
    if (!feed_pieces(buffer.get(), chunk.bytes, list, stop)) {
      return Cancelled{};
    }
    read_total = saturating_add(read_total, chunk.bytes);
    if (chunk.bytes < buffer_size) {
      // fill stops short only at the end of the file: no second read to learn it again.
      return complete();
    }
    if (progress.interval_passed()) {
      progress.running(read_total, read_total);
    }
    if (token.is_cancelled()) {
      return Cancelled{};
    }
  }
}

}  // namespace tarnvell::hasher::detail
