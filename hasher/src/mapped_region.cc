/*
 * Maps part of an open file read-only, starting at the page boundary at or below the requested
 * offset and keeping the skipped lead bytes so at() takes file offsets; shared owners keep the
 * mapping alive.
 */
#include "mapped_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cassert>

namespace tarnvell::hasher::detail {

std::shared_ptr<const MappedRegion> MappedRegion::map(int fd, std::uint64_t offset,
                                                      std::size_t length) {
  static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, offset 10000 gives lead 1808: the mapping starts at file offset 8192 and
  // spans length + 1808 bytes.
  const std::size_t lead = offset % page;
  const std::size_t mapping_length = length + lead;
  void* mapping =
      ::mmap(nullptr, mapping_length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset - lead));
  if (mapping == MAP_FAILED) {
    return nullptr;
  }
  // Read once, front to back: the kernel reads ahead further and drops pages behind sooner.
  (void)::madvise(mapping, mapping_length, MADV_SEQUENTIAL);
  // Plain new, because make_shared cannot reach the private constructor.
  return std::shared_ptr<const MappedRegion>(
      new MappedRegion(mapping, mapping_length, offset, length, lead));
}

MappedRegion::MappedRegion(void* mapping, std::size_t mapping_length, std::uint64_t offset,
                           std::size_t length, std::size_t lead)
    : mapping_(mapping),
      mapping_length_(mapping_length),
      offset_(offset),
      length_(length),
      lead_(lead) {}

MappedRegion::~MappedRegion() { ::munmap(mapping_, mapping_length_); }

const std::uint8_t* MappedRegion::at(std::uint64_t offset) const {
  assert(offset >= offset_ && offset - offset_ < length_);
  // Skip the lead bytes, then count from the start of the requested range.
  return static_cast<const std::uint8_t*>(mapping_) + lead_ + (offset - offset_);
}

}  // namespace tarnvell::hasher::detail
