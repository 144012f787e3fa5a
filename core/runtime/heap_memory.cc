#include "core/runtime/heap_memory.h"

#include <malloc.h>

namespace tarnvell::core {
namespace {

constexpr int LARGE_BLOCK_BYTES = 1 << 20;

}  // namespace

void keep_large_blocks_apart() {
  // Left alone, glibc raises this threshold to 32 MiB after the first large free and serves such
  // blocks from its arenas, whose top it keeps (some 40 MiB after a 100 MB text), where
  // malloc_trim does not reach.
  mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
}

void return_free_memory() { malloc_trim(0); }

}  // namespace tarnvell::core
