/*
 * Tests `hash_text` and `hash_file` against digests built directly from `build_digest_list`. The
 * tests cover the order of results, an empty selection, empty text, a token cancelled before the
 * call or from another thread, and agreement between one-thread and threaded runs around the size
 * boundaries. The last test runs in a re-executed child process under a crypto configuration with
 * no usable provider. It checks that a refused algorithm turns the whole task into a `Failed`
 * outcome with a fixed message while algorithms from other libraries still complete.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Returns the hashes of a completed outcome. A cancelled one records a non-fatal failure and
// yields an empty vector, so the caller's comparison fails instead of the test crashing.
std::vector<HashResult> completed_hashes(const TextHashOutcome& outcome) {
  const auto* completed = std::get_if<TextCompleted>(&outcome);
  if (completed == nullptr) {
    ADD_FAILURE() << "text task was cancelled";
    return {};
  }
  return completed->hashes;
}

// Computes the expected results with no engine involved: one digest state per selected algorithm,
// each fed the whole text in a single update. The order is the digest list's own, so equality with
// `hash_text` also checks that the engine reports in that order.
std::vector<HashResult> reference(std::string_view text, const HashOptions& options) {
  std::vector<HashResult> out;
  DigestList list = build_digest_list(options).value();
  for (auto& state : list) {
    state.update(text);
    // `finish` is called on an rvalue, consuming each state once its one update is done.
    out.push_back(std::move(state).finish());
  }
  return out;
}

TEST(HashText, ResultsComeInResultOrder) {
  // The algorithms are passed in roughly reverse order, yet the results come back as SHA-224, MD4,
  // CRC1, XXH3-64. Output order therefore follows a fixed result order, not the order of the
  // selection.
  const auto hashes =
      completed_hashes(hash_text("abc", options_of({xxh364, crc1, md4, sha224}), CancelToken()));
  ASSERT_EQ(hashes.size(), 4u);
  EXPECT_EQ(hashes[0].type, "SHA-224");
  EXPECT_EQ(hashes[1].type, "MD4");
  EXPECT_EQ(hashes[2].type, "CRC1");
  EXPECT_EQ(hashes[3], (HashResult{"XXH3-64", "78af5f94892f3950"}));  // xxhsum -H3
}

TEST(HashText, NoSelectionCompletesWithNothingAndEmptyTextGivesEmptyDigests) {
  // Nothing selected still counts as a completion with zero results, not as a cancellation.
  EXPECT_TRUE(completed_hashes(hash_text("abc", HashOptions{}, CancelToken())).empty());
  // Empty input is hashed rather than skipped: each selected algorithm yields its digest of zero
  // bytes.
  const auto hashes = completed_hashes(hash_text("", options_of({md5, crc24}), CancelToken()));
  EXPECT_EQ(hashes, (std::vector<HashResult>{{"MD5", "d41d8cd98f00b204e9800998ecf8427e"},
                                             {"CRC24", "b704ce"}}));
}

TEST(HashText, TokenSetBeforehandCancelsEvenWithoutSelection) {
  CancelToken token;
  // Cancelling before the call must win even when nothing is selected. The token is therefore
  // consulted before the empty-selection case completes.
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

  // Sizes one byte below and exactly at 4'194'304, plus four times that. Each is run with one, two
  // and three processors, and every run must equal the single-update reference.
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
  // 48 MiB hashed with every algorithm is meant to still be running when the canceller fires after
  // 20 ms. Both the one-processor and the two-processor path must then report `Cancelled`.
  const std::string text = pattern_bytes(48 * 1024 * 1024);
  for (unsigned processors : {1u, 2u}) {
    SCOPED_TRACE(processors);
    CancelToken token;
    EngineSettings settings;
    settings.processor_count = processors;
    // The token is copied into the thread, so copies must share one cancel flag for this to reach
    // `hash_text`. The `jthread` joins at the end of each loop pass.
    std::jthread canceller([token] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      token.cancel();
    });
    const auto outcome = hash_text(text, HashOptions::all(), token, settings);
    EXPECT_TRUE(std::holds_alternative<Cancelled>(outcome));
  }
}

// A crypto configuration that loads no provider with the algorithms (what a system in FIPS mode
// does to the ones it forbids) must cost the calculation, not the program. OpenSSL reads its
// configuration once per process, so the case runs in a fresh one.
TEST(HashTasks, ADigestTheCryptoLibraryRefusesFailsTheTaskNotTheProgram) {
  // The threadsafe style re-executes the test binary for the child. The child then starts with
  // `OPENSSL_CONF` already set and reads this configuration fresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::ScratchDir dir;
  // The configuration activates only the null provider, so no digest algorithm from the crypto
  // library can be fetched.
  const std::string config = dir.write("no-provider.cnf",
                                       "openssl_conf = init\n[init]\nproviders = providers\n"
                                       "[providers]\nnull = null\n[null]\nactivate = 1\n");
  // A file with the same three bytes lets the file path be checked with the same expected failure
  // as the text path.
  const std::string file = dir.write("abc", "abc");
  ::setenv("OPENSSL_CONF", config.c_str(), 1);
  // Runs entirely in the child. Each mismatch is written to stderr for diagnosis, and the exit
  // code is 0 only if the text and file tasks both fail with the exact message and CRC32 alone
  // completes.
  const auto check_in_child = [&] {
    const std::string expected =
        "Hash task failed: the crypto library refused SHA-256 (unsupported)";
    const auto text = hash_text("abc", options_of({crc32, sha256}), CancelToken());
    const auto* text_failed = std::get_if<Failed>(&text);
    const auto from_file =
        hash_file(file, options_of({crc32, sha256}), CancelToken(), nullptr, EngineSettings{});
    const auto* file_failed = std::get_if<Failed>(&from_file);
    // Algorithms of other libraries still work in the same process.
    const auto crc = hash_text("abc", options_of({crc32}), CancelToken());
    bool ok = true;
    if (text_failed == nullptr || text_failed->message != expected) {
      std::fprintf(stderr, "text: %s\n", text_failed ? text_failed->message.c_str() : "no failure");
      ok = false;
    }
    if (file_failed == nullptr || file_failed->message != expected) {
      std::fprintf(stderr, "file: %s\n", file_failed ? file_failed->message.c_str() : "no failure");
      ok = false;
    }
    if (!std::holds_alternative<TextCompleted>(crc)) {
      std::fprintf(stderr, "CRC32 did not complete\n");
      ok = false;
    }
    std::exit(ok ? 0 : 1);
  };
  // An empty pattern accepts any stderr, so only the exit code decides.
  EXPECT_EXIT(check_in_child(), ::testing::ExitedWithCode(0), "");
  ::unsetenv("OPENSSL_CONF");
}

}  // namespace
}  // namespace tarnvell::hasher
