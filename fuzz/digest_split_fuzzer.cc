// Split invariance of every digest state: the same bytes fed in one update, in the pieces the
// input chooses (empty ones included), and, for short inputs, byte by byte must give the same
// digest. The message may be repeated up to 64 times so that long-input code paths (BLAKE3's
// chunk tree, XXH3's stripes, the libraries' block loops) are reached from small inputs. BLAKE3
// is also hashed as separate subtrees of a size the input chooses, joined as the file task's tree
// mode joins them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hasher/catalogue.h"
#include "hasher/digest.h"
#include "hasher/src/blake3_tree.h"

namespace {

using namespace tarnvell::hasher;

constexpr std::size_t BYTE_BY_BYTE_LIMIT = 2048;

void require(bool condition, const char* what, const AlgorithmInfo& info) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_digest_split: %s (%s)\n", what, info.display_name.data());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto repeat = input.ConsumeIntegralInRange<unsigned>(1, 64);
  std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 32));
  for (auto& piece : pieces) {
    piece = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
  }
  const std::size_t subtree_bytes = std::size_t{1024}
                                    << input.ConsumeIntegralInRange<unsigned>(0, 4);
  const std::string unit = input.ConsumeRemainingBytesAsString();
  std::string message;
  message.reserve(unit.size() * repeat);
  for (unsigned i = 0; i < repeat; ++i) {
    message += unit;
  }

  for (const AlgorithmInfo& info : catalogue()) {
    DigestState whole = DigestState::create(info.algorithm).value();
    whole.update(message);
    const HashResult expected = std::move(whole).finish();
    require(expected.type == info.display_name, "the result has another name", info);
    require(expected.hash.size() == info.hex_digits, "the digest has the wrong length", info);

    DigestState split = DigestState::create(info.algorithm).value();
    std::size_t offset = 0;
    for (std::size_t piece : pieces) {
      const std::size_t length = std::min(piece, message.size() - offset);
      split.update(message.data() + offset, length);
      offset += length;
    }
    split.update(message.data() + offset, message.size() - offset);
    require(std::move(split).finish() == expected, "a split input gives another digest", info);

    if (message.size() <= BYTE_BY_BYTE_LIMIT) {
      DigestState bytes = DigestState::create(info.algorithm).value();
      for (char byte : message) {
        bytes.update(&byte, 1);
      }
      require(std::move(bytes).finish() == expected, "byte by byte gives another digest", info);
    }

    if (info.algorithm == HashAlgorithm::blake3) {
      namespace tree = tarnvell::hasher::detail::blake3_tree;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
      tree::SubtreeJoin join;
      for (std::size_t at = 0; at < message.size(); at += subtree_bytes) {
        join.push(tree::subtree_node(bytes + at, std::min(subtree_bytes, message.size() - at),
                                     at / tree::CHUNK_BYTES));
      }
      const tree::Node top = join.empty() ? tree::subtree_node(bytes, 0, 0) : join.top();
      static constexpr char HEX[] = "0123456789abcdef";
      std::string joined;
      for (std::uint8_t byte : top.root_hash()) {
        joined.push_back(HEX[byte >> 4]);
        joined.push_back(HEX[byte & 0x0f]);
      }
      require(joined == expected.hash, "joined subtrees give another digest", info);
    }
  }
  return 0;
}
