// DigestState: the running state of one catalogue algorithm behind one create/update/finish
// interface, plus the digest list and the split of a list into thread groups.
//
// A state is owned by exactly one thread at a time; it is movable, not copyable, and finishing
// consumes it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "hasher/catalogue.h"
#include "tarnvell/result.h"

namespace tarnvell::hasher {

namespace detail {
class DigestImpl;
}

class DigestState {
 public:
  // Fails when the library behind the algorithm refuses it (a system in FIPS mode, a crypto
  // configuration without the algorithm's provider), with "the crypto library refused <name>
  // (<reason>)".
  static Result<DigestState> create(HashAlgorithm algorithm);

  DigestState(DigestState&&) noexcept;
  DigestState& operator=(DigestState&&) noexcept;
  ~DigestState();

  HashAlgorithm algorithm() const noexcept { return algorithm_; }

  unsigned weight() const noexcept;

  // Any split of the same input gives the same result; an empty piece changes nothing.
  void update(const void* data, std::size_t size);

  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

  // Consumes the state: display name and digest text.
  HashResult finish() &&;

 private:
  DigestState(HashAlgorithm algorithm, std::unique_ptr<detail::DigestImpl> impl);

  HashAlgorithm algorithm_;
  std::unique_ptr<detail::DigestImpl> impl_;
};

using DigestList = std::vector<DigestState>;

// A fresh state for every selected algorithm, in result order. A digest's index is its position.
// Fails as DigestState::create does, for the first algorithm refused.
Result<DigestList> build_digest_list(const HashOptions& options);

struct IndexedDigest {
  std::size_t index;
  DigestState state;
};

using DigestGroup = std::vector<IndexedDigest>;

// Splits the list into `group_count` (>= 1) groups with similar weight sums, heaviest first.
std::vector<DigestGroup> assign_groups(DigestList list, std::size_t group_count);

unsigned total_weight(const DigestList& list) noexcept;

}  // namespace tarnvell::hasher
