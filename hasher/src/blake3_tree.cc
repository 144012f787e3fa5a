#include "blake3_tree.h"

// The C headers that the library's internal header pulls in, included first with their C++ guards.
#include <immintrin.h>

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

// The library's internal interface: the functions its own hasher is built from. The header has no
// C++ linkage block of its own.
extern "C" {
#include <blake3_impl.h>
}

namespace tarnvell::hasher::detail::blake3_tree {
namespace {

constexpr std::size_t BLOCK_BYTES = BLAKE3_BLOCK_LEN;
constexpr std::size_t BLOCKS_PER_CHUNK = CHUNK_BYTES / BLOCK_BYTES;
constexpr std::size_t CV_BYTES = BLAKE3_OUT_LEN;
// Whole chunks hashed side by side in one call, and their parents joined level by level, also side
// by side. 64 chunks keep the chaining values on the stack; above that, one parent in 64 chunks is
// joined on its own, which costs nothing measurable.
constexpr std::size_t WIDE_CHUNKS = 64;

static_assert(CHUNK_BYTES == BLAKE3_CHUNK_LEN);

ChainingValue bytes_of(const std::array<std::uint32_t, 8>& words) {
  ChainingValue out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    store32(&out[4 * i], words[i]);
  }
  return out;
}

Node parent_node(const std::uint8_t* left, const std::uint8_t* right) {
  Node node;
  std::memcpy(node.input_cv.data(), IV, sizeof IV);
  std::memcpy(node.block.data(), left, CV_BYTES);
  std::memcpy(node.block.data() + CV_BYTES, right, CV_BYTES);
  node.block_length = BLOCK_BYTES;
  node.flags = PARENT;
  return node;
}

// One chunk of at most CHUNK_BYTES bytes: every block but the last is compressed here.
Node chunk_node(const std::uint8_t* data, std::size_t size, std::uint64_t chunk) {
  assert(size <= CHUNK_BYTES);
  Node node;
  std::memcpy(node.input_cv.data(), IV, sizeof IV);
  node.counter = chunk;
  std::uint8_t start = CHUNK_START;
  while (size > BLOCK_BYTES) {
    blake3_compress_in_place(node.input_cv.data(), data, BLOCK_BYTES, chunk, start);
    start = 0;
    data += BLOCK_BYTES;
    size -= BLOCK_BYTES;
  }
  if (size > 0) {
    std::memcpy(node.block.data(), data, size);
  }
  node.block_length = static_cast<std::uint8_t>(size);
  node.flags = static_cast<std::uint8_t>(start | CHUNK_END);
  return node;
}

// The `keep` (1 or 2) chaining values at the top of a subtree of `chunks` whole chunks, a power of
// two of at most WIDE_CHUNKS, written to `out`.
void wide_subtree(const std::uint8_t* data, std::size_t chunks, std::uint64_t first_chunk,
                  std::size_t keep, std::uint8_t* out) {
  std::array<const std::uint8_t*, WIDE_CHUNKS> inputs{};
  std::array<std::uint8_t, WIDE_CHUNKS * CV_BYTES> level;
  std::array<std::uint8_t, WIDE_CHUNKS / 2 * CV_BYTES> next;
  for (std::size_t i = 0; i < chunks; ++i) {
    inputs[i] = data + i * CHUNK_BYTES;
  }
  blake3_hash_many(inputs.data(), chunks, BLOCKS_PER_CHUNK, IV, first_chunk, true, 0, CHUNK_START,
                   CHUNK_END, level.data());
  for (std::size_t count = chunks; count > keep; count /= 2) {
    for (std::size_t i = 0; i < count / 2; ++i) {
      inputs[i] = level.data() + 2 * i * CV_BYTES;
    }
    // Parents always count 0 and carry no chunk flags.
    blake3_hash_many(inputs.data(), count / 2, 1, IV, 0, false, PARENT, 0, 0, next.data());
    std::memcpy(level.data(), next.data(), count / 2 * CV_BYTES);
  }
  std::memcpy(out, level.data(), keep * CV_BYTES);
}

// As wide_subtree, for any power-of-two number of whole chunks.
void full_subtree(const std::uint8_t* data, std::size_t chunks, std::uint64_t first_chunk,
                  std::size_t keep, std::uint8_t* out) {
  assert(std::has_single_bit(chunks) && keep >= 1 && keep <= 2 && chunks >= keep);
  if (chunks <= WIDE_CHUNKS) {
    wide_subtree(data, chunks, first_chunk, keep, out);
    return;
  }
  const std::size_t half = chunks / 2;
  std::array<std::uint8_t, 2 * CV_BYTES> pair;
  full_subtree(data, half, first_chunk, 1, pair.data());
  full_subtree(data + half * CHUNK_BYTES, half, first_chunk + half, 1, pair.data() + CV_BYTES);
  if (keep == 2) {
    std::memcpy(out, pair.data(), pair.size());
  } else {
    const ChainingValue joined = parent_node(pair.data(), pair.data() + CV_BYTES).chaining_value();
    std::memcpy(out, joined.data(), CV_BYTES);
  }
}

}  // namespace

ChainingValue Node::chaining_value() const {
  std::array<std::uint32_t, 8> words = input_cv;
  blake3_compress_in_place(words.data(), block.data(), block_length, counter, flags);
  return bytes_of(words);
}

ChainingValue Node::root_hash() const {
  std::array<std::uint8_t, BLOCK_BYTES> wide;
  blake3_compress_xof(input_cv.data(), block.data(), block_length, 0,
                      static_cast<std::uint8_t>(flags | ROOT), wide.data());
  ChainingValue out;
  std::memcpy(out.data(), wide.data(), out.size());
  return out;
}

Node subtree_node(const std::uint8_t* data, std::size_t size, std::uint64_t first_chunk) {
  if (size <= CHUNK_BYTES) {
    return chunk_node(data, size, first_chunk);
  }
  const std::size_t chunks = size / CHUNK_BYTES;
  if (size % CHUNK_BYTES == 0 && std::has_single_bit(chunks)) {
    std::array<std::uint8_t, 2 * CV_BYTES> pair;
    full_subtree(data, chunks, first_chunk, 2, pair.data());
    return parent_node(pair.data(), pair.data() + CV_BYTES);
  }
  // The left side is the largest power-of-two number of chunks that leaves the right side at least
  // one byte; the right side is a subtree of the same kind as the whole.
  const std::size_t left_chunks = std::bit_floor((size - 1) / CHUNK_BYTES);
  const std::size_t left_bytes = left_chunks * CHUNK_BYTES;
  std::array<std::uint8_t, CV_BYTES> left;
  full_subtree(data, left_chunks, first_chunk, 1, left.data());
  const ChainingValue right =
      subtree_node(data + left_bytes, size - left_bytes, first_chunk + left_chunks)
          .chaining_value();
  return parent_node(left.data(), right.data());
}

void SubtreeJoin::push(const Node& node) {
  if (last_) {
    push_chaining_value(last_->chaining_value());
  }
  last_ = node;
}

// Before a value goes on, the stack is merged down to one subtree per set bit of the count pushed
// so far: those are complete, and merging further would need to know whether more input follows.
void SubtreeJoin::push_chaining_value(const ChainingValue& value) {
  merge_down_to(static_cast<std::size_t>(std::popcount(pushed_)));
  assert(depth_ < stack_.size());
  stack_[depth_++] = value;
  ++pushed_;
}

void SubtreeJoin::merge_down_to(std::size_t depth) {
  while (depth_ > depth) {
    --depth_;
    stack_[depth_ - 1] =
        parent_node(stack_[depth_ - 1].data(), stack_[depth_].data()).chaining_value();
  }
}

Node SubtreeJoin::top() {
  assert(last_);
  merge_down_to(static_cast<std::size_t>(std::popcount(pushed_)));
  Node node = *last_;
  for (std::size_t level = depth_; level > 0; --level) {
    node = parent_node(stack_[level - 1].data(), node.chaining_value().data());
  }
  return node;
}

}  // namespace tarnvell::hasher::detail::blake3_tree
