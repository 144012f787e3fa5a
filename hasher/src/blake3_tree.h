// BLAKE3's chunk tree, built from the official C implementation's compression functions, so that
// separate threads can hash separate subtrees of one input and the results still join into the
// exact digest of the whole.
//
// Plain values and pure functions: safe to use from any thread once the library has picked its
// vector code (the first BLAKE3 digest state does that, under a thread-safe static).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarnvell::hasher::detail::blake3_tree {

inline constexpr std::size_t CHUNK_BYTES = 1024;

using ChainingValue = std::array<std::uint8_t, 32>;

// A node whose last compression is still to be done: with the plain flags when the node has a
// parent, with the root flag when it is the top of the whole tree. Which of the two is only known
// once the input has ended.
struct Node {
  std::array<std::uint32_t, 8> input_cv{};
  std::array<std::uint8_t, 64> block{};
  std::uint8_t block_length = 0;
  std::uint64_t counter = 0;
  std::uint8_t flags = 0;

  ChainingValue chaining_value() const;

  // The 32-byte digest of an input whose whole tree this node tops.
  ChainingValue root_hash() const;
};

// The top node of the subtree holding `size` bytes that starts at chunk number `first_chunk`.
// The bytes must be one subtree of the input's tree: `first_chunk` a multiple of the smallest power
// of two at least as large as their chunk count, and, unless they end the input, a power-of-two
// number of whole chunks. `size` 0 is only the empty input.
Node subtree_node(const std::uint8_t* data, std::size_t size, std::uint64_t first_chunk);

// Joins the top nodes of consecutive subtrees into the top node of all of them. Every subtree but
// the last must have the same power-of-two number of chunks; the last may have fewer.
//
// Nodes are joined lazily, as BLAKE3's own hasher does, because a node's parent is only known once
// the next node has arrived: memory stays at one chaining value per level.
class SubtreeJoin {
 public:
  void push(const Node& node);

  bool empty() const { return !last_.has_value(); }

  // The top node of everything pushed; at least one node must have been pushed.
  Node top();

 private:
  void push_chaining_value(const ChainingValue& value);
  void merge_down_to(std::size_t depth);

  std::array<ChainingValue, 64> stack_{};
  std::size_t depth_ = 0;
  std::uint64_t pushed_ = 0;  // subtrees on the stack or merged into it
  std::optional<Node> last_;
};

}  // namespace tarnvell::hasher::detail::blake3_tree
