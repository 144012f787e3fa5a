/*
 * Wraps a library digest state in a DigestState that takes bytes and finishes once into a
 * HashResult of display name and lowercase hex text. build_digest_list makes one state per
 * selected catalogue row, in catalogue order. assign_groups then spreads those states over worker
 * groups by weight, tagging each with its list index so results can be put back in list order.
 */
#include "hasher/digest.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "digest_impl.h"

namespace tarnvell::hasher {

DigestState::DigestState(HashAlgorithm algorithm, std::unique_ptr<detail::DigestImpl> impl)
    : algorithm_(algorithm), impl_(std::move(impl)) {}

DigestState::DigestState(DigestState&&) noexcept = default;

DigestState& DigestState::operator=(DigestState&&) noexcept = default;

DigestState::~DigestState() = default;

// A library refusal comes back as the error, with no state made.
Result<DigestState> DigestState::create(HashAlgorithm algorithm) {
  auto impl = detail::create_impl(algorithm);
  if (!impl) {
    return fail(std::move(impl.error()));
  }
  return DigestState(algorithm, std::move(*impl));
}

// The weight comes from the algorithm's catalogue row, not from any hashing done so far.
unsigned DigestState::weight() const noexcept { return algorithm_info(algorithm_).weight; }

void DigestState::update(const void* data, std::size_t size) {
  assert(impl_ && "update after finish");
  // Empty input returns before the library is called, so a null pointer with size zero never
  // reaches it.
  if (size == 0) {
    return;
  }
  impl_->update(static_cast<const std::uint8_t*>(data), size);
}

HashResult DigestState::finish() && {
  assert(impl_ && "finish called twice");
  // 64 bytes holds the longest digest; finish writes only the algorithm's digest_bytes of them.
  std::array<std::uint8_t, 64> digest{};
  impl_->finish(digest.data());
  // Dropping impl_ marks the state finished, which the asserts in update and finish check.
  impl_.reset();
  return detail::digest_result(algorithm_, digest.data());
}

namespace detail {

HashResult digest_result(HashAlgorithm algorithm, const std::uint8_t* digest) {
  const AlgorithmInfo& info = algorithm_info(algorithm);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(info.hex_digits);
  // Each byte becomes two hex digits, high nibble first: 0x3a gives "3a".
  for (std::size_t i = 0; i < info.digest_bytes; ++i) {
    text.push_back(HEX[digest[i] >> 4]);
    text.push_back(HEX[digest[i] & 0x0f]);
  }
  return HashResult{std::string(info.display_name), std::move(text)};
}

}  // namespace detail

Result<DigestList> build_digest_list(const HashOptions& options) {
  DigestList list;
  for (const AlgorithmInfo& info : catalogue()) {
    if (options.is_selected(info.algorithm)) {
      auto state = DigestState::create(info.algorithm);
      // The first refusal ends the build, and the states made so far are dropped with the list.
      if (!state) {
        return fail(std::move(state.error()));
      }
      list.push_back(std::move(*state));
    }
  }
  return list;
}

unsigned total_weight(const DigestList& list) noexcept {
  unsigned sum = 0;
  for (const auto& state : list) {
    sum += state.weight();
  }
  return sum;
}

std::vector<DigestGroup> assign_groups(DigestList list, std::size_t group_count) {
  assert(group_count >= 1);
  std::vector<IndexedDigest> pairs;
  pairs.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The index is the state's place in the list, which gather_reports uses to restore result
    // order.
    pairs.push_back(IndexedDigest{i, std::move(list[i])});
  }
  // Heaviest first; a stable sort keeps equal weights in ascending index order.
  std::stable_sort(pairs.begin(), pairs.end(), [](const IndexedDigest& a, const IndexedDigest& b) {
    return a.state.weight() > b.state.weight();
  });

  std::vector<DigestGroup> groups(group_count);
  std::vector<unsigned> loads(group_count, 0);
  // Each digest goes to the group with the least load so far: weights 5, 3, 3, 2 over two groups
  // end as {5, 2} and {3, 3}.
  for (auto& pair : pairs) {
    // min_element returns the first of equal minima, so ties go to the lowest-numbered group.
    const auto lightest =
        static_cast<std::size_t>(std::min_element(loads.begin(), loads.end()) - loads.begin());
    loads[lightest] += pair.state.weight();
    groups[lightest].push_back(std::move(pair));
  }
  return groups;
}

}  // namespace tarnvell::hasher
