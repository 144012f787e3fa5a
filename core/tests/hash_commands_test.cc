/*
 * Tests the hash commands. It checks how answers are written as compact JSON, and how
 * calculate_file_hash and calculate_text_hash consult a cancellation registry keyed by request id.
 * It also checks that cancel_hash and calculate_text_hash report a registry failure. Each file
 * test builds a registry and calls the command with a path, options, an id and an optional
 * progress channel. It then checks the answer and that the registry holds no active id afterwards.
 * hasher::EngineSettings replaces the engine's read call, so a test can count reads or make the
 * read throw.
 */
#include "core/commands/hash_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using hasher::HashAlgorithm;
using hasher::HashOptions;
using testing::FakeChannel;
using testing::TempDir;

// SHA-256 of "abc": FIPS 180-2, appendix B.1.
constexpr const char* SHA256_ABC =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Only SHA-256 is selected, so each answer carries exactly one hash, and for the input "abc" its
// value is SHA256_ABC.
HashOptions sha256_only() { return HashOptions().select(HashAlgorithm::sha256); }

// Raw strings are compared, not parsed JSON, so key order and the absence of whitespace are part
// of what is checked.
TEST(HashAnswers, AreCompactWithKeysInOrder) {
  EXPECT_EQ(cancelled_answer(), R"({"status":"cancelled"})");
  EXPECT_EQ(text_answer({{{"MD5", "ab"}}}),
            R"({"status":"completed","hashes":[{"type":"MD5","hash":"ab"}]})");
  // A file answer's keys follow hashes in the order totalBytes, elapsedMs.
  EXPECT_EQ(file_answer({{}, 3, 1.5}),
            R"({"status":"completed","hashes":[],"totalBytes":3,"elapsedMs":1.5})");
  // JSON has no infinity or NaN, so a non-finite elapsed time, of either kind, is written as null.
  EXPECT_EQ(file_answer({{}, 0, std::numeric_limits<double>::infinity()}),
            R"({"status":"completed","hashes":[],"totalBytes":0,"elapsedMs":null})");
  EXPECT_EQ(file_answer({{}, 0, std::numeric_limits<double>::quiet_NaN()}),
            R"({"status":"completed","hashes":[],"totalBytes":0,"elapsedMs":null})");
}

// Hashes a three-byte file with id 1 and no channel; the last check proves the registry forgets
// the id once the command returns.
TEST(CalculateFileHash, CompletesAndReleasesItsToken) {
  TempDir dir;
  testing::write_file(dir / "abc.txt", "abc");
  FileHashCancelState registry;
  auto answer =
      calculate_file_hash(registry, (dir / "abc.txt").string(), sha256_only(), 1, nullptr);
  ASSERT_TRUE(answer) << answer.error();
  const auto parsed = nlohmann::ordered_json::parse(*answer);
  EXPECT_EQ(parsed["status"], "completed");
  EXPECT_EQ(parsed["hashes"],
            nlohmann::ordered_json::parse(std::string(R"([{"type":"SHA-256","hash":")") +
                                          SHA256_ABC + R"("}])"));
  EXPECT_EQ(parsed["totalBytes"], 3);
  EXPECT_TRUE(parsed["elapsedMs"].is_number());
  // Parsing hides key order, so the raw answer's prefix is checked as well.
  EXPECT_TRUE(answer->starts_with(R"({"status":"completed","hashes":[)"));
  EXPECT_EQ(registry.snapshot().active_id, std::nullopt);
}

// Even with no algorithm selected, the answer keeps every key: hashes is an empty array,
// totalBytes is 5 for "12345" and elapsedMs is present.
TEST(CalculateFileHash, AnEmptySelectionStillAnswersTheWholeRecord) {
  TempDir dir;
  testing::write_file(dir / "f", "12345");
  FileHashCancelState registry;
  auto answer = calculate_file_hash(registry, (dir / "f").string(), HashOptions(), 1, nullptr);
  ASSERT_TRUE(answer) << answer.error();
  const auto parsed = nlohmann::ordered_json::parse(*answer);
  EXPECT_EQ(parsed["hashes"], nlohmann::ordered_json::array());
  EXPECT_EQ(parsed["totalBytes"], 5);
  EXPECT_TRUE(parsed.contains("elapsedMs"));
}

// A fresh registry answers id 0 as cancelled before the engine runs; the wrapped read counts calls
// so the test can prove that no read took place.
TEST(CalculateFileHash, IdZeroOnAFreshRegistryIsCancelledWithoutOpeningTheFile) {
  FileHashCancelState registry;
  int reads = 0;
  hasher::EngineSettings engine;
  engine.read = [&reads](int fd, void* buffer, std::size_t size) {
    ++reads;
    return ::read(fd, buffer, size);
  };
  // The path does not exist: had the engine looked at it, the answer would be an error.
  auto answer =
      calculate_file_hash(registry, "/nonexistent/file", sha256_only(), 0, nullptr, engine);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, R"({"status":"cancelled"})");
  EXPECT_EQ(reads, 0);
}

// The engine's error text becomes the command's error word for word, including the errno text and
// its number in parentheses.
TEST(CalculateFileHash, EngineFailuresAreTheCommandsErrorUnchanged) {
  TempDir dir;
  FileHashCancelState registry;
  auto answer = calculate_file_hash(registry, dir.path().string(), sha256_only(), 1, nullptr);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Selected path is a directory, not a file");
  auto missing = calculate_file_hash(registry, (dir / "none").string(), sha256_only(), 2, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to open file: No such file or directory (os error 2)");
  // Checked after both failures: neither failing call leaves its id active.
  EXPECT_EQ(registry.snapshot().active_id, std::nullopt);
}

// The injected read throws instead of returning a count; the exception leaves the command, yet the
// registry still ends with no active id, so the token is released during unwinding.
TEST(CalculateFileHash, AnExceptionInTheEngineStillReleasesTheToken) {
  TempDir dir;
  testing::write_file(dir / "f", "data");
  FileHashCancelState registry;
  hasher::EngineSettings engine;
  engine.read = [](int, void*, std::size_t) -> ssize_t { throw std::runtime_error("boom"); };
  EXPECT_THROW(
      calculate_file_hash(registry, (dir / "f").string(), sha256_only(), 1, nullptr, engine),
      std::runtime_error);
  EXPECT_EQ(registry.snapshot().active_id, std::nullopt);
}

// The file holds 3 * 1024 * 1024 = 3145728 bytes. Every progress message must have exactly three
// keys with bytesProcessed first, the same totalBytes, and a bytesProcessed that never decreases.
TEST(CalculateFileHash, ProgressReachesTheChannelInOrderEndingAtOneHundred) {
  TempDir dir;
  const std::size_t size = 3 * 1024 * 1024;
  testing::write_file(dir / "big", std::string(size, 'x'));
  FileHashCancelState registry;
  auto channel = std::make_shared<FakeChannel>();
  auto answer = calculate_file_hash(registry, (dir / "big").string(), sha256_only(), 1, channel);
  ASSERT_TRUE(answer) << answer.error();
  const auto messages = channel->messages();
  ASSERT_FALSE(messages.empty());
  std::uint64_t previous = 0;
  for (const auto& text : messages) {
    const auto message = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(message.size(), 3u) << text;
    EXPECT_TRUE(text.starts_with(R"({"bytesProcessed":)")) << text;
    EXPECT_EQ(message["totalBytes"], size);
    EXPECT_GE(message["bytesProcessed"].get<std::uint64_t>(), previous);
    previous = message["bytesProcessed"];
  }
  // Plain json is enough here because only values are read, not key order.
  const auto last = nlohmann::json::parse(messages.back());
  EXPECT_EQ(last["bytesProcessed"], size);
  EXPECT_EQ(last["percentage"], 100.0);
}

// After id 5 completes, the lower id 1 is refused as cancelled. Id 9, cancelled before it arrives,
// is refused too, so the final snapshot still records 5 and no active id; its other fields are
// compared as they stand.
TEST(CalculateTextHash, CompletesCancelsAndRefusesOldIds) {
  TextHashCancelState registry;
  auto answer = calculate_text_hash(registry, "abc", sha256_only(), 5);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::string(R"({"status":"completed","hashes":[{"type":"SHA-256","hash":")") +
                         SHA256_ABC + R"("}]})");
  // After a reload the page counts from 1 again: refused until its ids pass 5.
  EXPECT_EQ(calculate_text_hash(registry, "abc", sha256_only(), 1).value(),
            R"({"status":"cancelled"})");
  // cancel accepts an id the registry has not seen yet.
  ASSERT_TRUE(registry.cancel(9));
  EXPECT_EQ(calculate_text_hash(registry, "abc", sha256_only(), 9).value(),
            R"({"status":"cancelled"})");
  EXPECT_EQ(registry.snapshot(), (CancelRegistry::Snapshot{std::nullopt, false, 5, 0, false}));
}

// cancel_hash answers the JSON literal null whether or not an id is given.
TEST(CancelHash, AnswersNullOrTheLockError) {
  TextHashCancelState registry;
  EXPECT_EQ(cancel_hash(registry, std::nullopt).value(), "null");
  EXPECT_EQ(cancel_hash(registry, 3).value(), "null");
  // The registry is built with a callable that throws std::bad_alloc; both cancel_hash and
  // calculate_text_hash turn that into the same lock error text.
  CancelRegistry broken([] { throw std::bad_alloc(); });
  EXPECT_EQ(cancel_hash(broken, 3).error(), "Failed to acquire cancellation lock");
  EXPECT_EQ(calculate_text_hash(broken, "abc", sha256_only(), 4).error(),
            "Failed to acquire cancellation lock");
}

}  // namespace
}  // namespace tarnvell::core
