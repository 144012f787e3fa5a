#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>

#include "hasher/digest.h"
#include "hasher/engine.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

using enum HashAlgorithm;
using testing::options_of;
using testing::pattern_bytes;

std::vector<HashResult> completed_hashes(const TextHashOutcome& outcome) {
  const auto* completed = std::get_if<TextCompleted>(&outcome);
  if (completed == nullptr) {
    ADD_FAILURE() << "text task was cancelled";
    return {};
  }
  return completed->hashes;
}

std::vector<HashResult> reference(std::string_view text, const HashOptions& options) {
  std::vector<HashResult> out;
  for (auto& state : build_digest_list(options)) {
    state.update(text);
    out.push_back(std::move(state).finish());
  }
  return out;
}

TEST(HashText, ResultsComeInResultOrder) {
  const auto hashes =
      completed_hashes(hash_text("abc", options_of({xxh364, crc1, md4, sha224}), CancelToken()));
  ASSERT_EQ(hashes.size(), 4u);
  EXPECT_EQ(hashes[0].type, "SHA-224");
  EXPECT_EQ(hashes[1].type, "MD4");
  EXPECT_EQ(hashes[2].type, "CRC1");
  EXPECT_EQ(hashes[3], (HashResult{"XXH3-64", "78af5f94892f3950"}));  // xxhsum -H3
}

TEST(HashText, NoSelectionCompletesWithNothingAndEmptyTextGivesEmptyDigests) {
  EXPECT_TRUE(completed_hashes(hash_text("abc", HashOptions{}, CancelToken())).empty());
  const auto hashes = completed_hashes(hash_text("", options_of({md5, crc24}), CancelToken()));
  EXPECT_EQ(hashes, (std::vector<HashResult>{{"MD5", "d41d8cd98f00b204e9800998ecf8427e"},
                                             {"CRC24", "b704ce"}}));
}

TEST(HashText, TokenSetBeforehandCancelsEvenWithoutSelection) {
  CancelToken token;
  token.cancel();
  EXPECT_TRUE(std::holds_alternative<Cancelled>(hash_text("abc", HashOptions{}, token)));
  EXPECT_TRUE(std::holds_alternative<Cancelled>(hash_text("abc", HashOptions::all(), token)));
}

// Across the thresholds, the threaded and one-thread runs must agree with a plain digest run.
TEST(HashText, ThreadedAndSingleThreadRunsAgreeAtTheThresholds) {
  struct Case {
    std::size_t size;
    HashOptions options;
  };

  const Case cases[] = {
      {4'194'303, options_of({sha256, sha1})},
      {4'194'304, options_of({sha256, sha1})},
      {4'194'304, HashOptions::all()},
      {16'777'216, options_of({crc32, xxh364})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string text = pattern_bytes(c.size);
    const auto expected = reference(text, c.options);
    for (unsigned processors : {1u, 2u, 3u}) {
      SCOPED_TRACE(processors);
      EngineSettings settings;
      settings.processor_count = processors;
      EXPECT_EQ(completed_hashes(hash_text(text, c.options, CancelToken(), settings)), expected);
    }
  }
}

TEST(HashText, CancelFromAnotherThreadStopsBothModes) {
  const std::string text = pattern_bytes(48 * 1024 * 1024);
  for (unsigned processors : {1u, 2u}) {
    SCOPED_TRACE(processors);
    CancelToken token;
    EngineSettings settings;
    settings.processor_count = processors;
    std::jthread canceller([token] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      token.cancel();
    });
    const auto outcome = hash_text(text, HashOptions::all(), token, settings);
    EXPECT_TRUE(std::holds_alternative<Cancelled>(outcome));
  }
}

}  // namespace
}  // namespace tarnvell::hasher
