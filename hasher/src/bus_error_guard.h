// Reading a file through a mapping turns a page the file no longer has (it was truncated) or one
// the disk could not deliver into SIGBUS, which would end the whole program. Work that reads a
// mapping runs under this guard instead: such a fault in the guarded bytes cuts the work short and
// becomes an answer, and any other SIGBUS goes on to whatever handled it before.
//
// The guard is per thread; several threads may each run guarded work at once.
#pragma once

#include <cstddef>

namespace tarnvell::hasher::detail {

// Runs `work(context)`, which reads the bytes [begin, begin + size) of a file mapping. Answers true
// when it ran to its end, false when a page of those bytes could not be read: the work stops where
// it stood, so at that moment nothing in its frames may need destroying (hashing code that holds
// only plain values). An exception from `work` passes through.
bool run_reading_mapping(const void* begin, std::size_t size, void (*work)(void*), void* context);

template <class Work>
bool run_reading_mapping(const void* begin, std::size_t size, Work& work) {
  return run_reading_mapping(
      begin, size, [](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

}  // namespace tarnvell::hasher::detail
