// A read-only mapping of part of an open file, unmapped when the last owner lets it go. Reading
// its bytes may fault once the file is truncated: read them under run_reading_mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnvell::hasher::detail {

class MappedRegion {
 public:
  // The file's bytes [offset, offset + length), or null when the file cannot be mapped there (a
  // file system without mappings, no address space left): the caller reads them instead.
  static std::shared_ptr<const MappedRegion> map(int fd, std::uint64_t offset, std::size_t length);

  MappedRegion(const MappedRegion&) = delete;
  MappedRegion& operator=(const MappedRegion&) = delete;

  ~MappedRegion();

  // The byte at the file's `offset`, which must lie in the region.
  const std::uint8_t* at(std::uint64_t offset) const;

  std::uint64_t end() const { return offset_ + length_; }

 private:
  MappedRegion(void* mapping, std::size_t mapping_length, std::uint64_t offset, std::size_t length,
               std::size_t lead);

  void* mapping_;
  std::size_t mapping_length_;
  std::uint64_t offset_;
  std::size_t length_;
  std::size_t lead_;  // bytes mapped before `offset_`, which a mapping must start at a page
};

}  // namespace tarnvell::hasher::detail
