// BLAKE3 hashed as separate subtrees and joined, on one thread and on several, against digests of
// b3sum, at the sizes where a split tree goes wrong: around one chunk, around the power-of-two
// chunk counts that the subtrees have, and well past them.
#include "blake3_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

#include "file_blake3_tree.h"
#include "file_input.h"
#include "hasher/engine.h"
#include "progress_reporter.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

using detail::blake3_tree::ChainingValue;
using detail::blake3_tree::CHUNK_BYTES;
using detail::blake3_tree::Node;
using detail::blake3_tree::subtree_node;
using detail::blake3_tree::SubtreeJoin;
using testing::expect_file_completed;
using testing::pattern_bytes;
using testing::ScratchDir;

struct Answer {
  std::size_t size;
  const char* digest;
};

// b3sum 1.2.0 of the "pattern" input (byte i = (7i + i/251) mod 256) cut to `size` bytes.
const Answer ANSWERS[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {1'023, "45d9af53d322cf4d8e89f4b05053c8c497f7f4868016ec7aaff84319ec44e421"},
    {1'024, "ae98fc59952068b1a72b0b9c1931bab872fded37a87da4c4a4765a0face85638"},
    {1'025, "684ca1ef136f1bab95a3696d9133fc2cb920f506d76820ed5576a996ed33a556"},
    {2'047, "bbdad1765c293addaa71dba9375d8975cbd7ccc4b36d361814691b918c5af7cb"},
    {2'048, "94d88692fa79f1bd4c81cf739e4571b4ae98cb69383810bdc0f49ac78c19a690"},
    {2'049, "423d518d98df08ffdabae07277c6db0c06c359ab4dfdd578df317e79c0cd2e35"},
    {4'095, "d1bdb5f56659aa29e842184be9f9dedd3fed5f67305d7a960f5f6fb9f6dce3f5"},
    {4'096, "7d382cba369862cde7e3c368cc1dd8ece378e3b0aac77f5afa3099932149ed64"},
    {4'097, "47cd4a03b7c8d6fbd6de063dfe05f7e80409da11172ad4899e8eaf3eb3e2b745"},
    {65'535, "a7ae073b58b917dfaff5abd805fe1f709dbf7a346cc1900603a55822a9d12fe8"},
    {65'536, "34f8f827a7778da7988e56dbf4c6f009b4e1b3c58be3bd7d5e57d4abd5b07ffa"},
    {65'537, "1243783b6babcf37c0fdc9d95327e635a77b5b98caa99ef9ed5d73e7d0141492"},
    {262'143, "625ae42aaf49b0ebbbd6f0aeaff8f7f82355c92c8c08e2e6d1726b1256662517"},
    {262'144, "db25a22f123ccdaacd167140affecd44d1fde7ce57200877503c5cedf1af69ac"},
    {262'145, "e3cbdd463732c27976c322a4bafe044d65f132866dc2a43d5225ebe81ef513c6"},
    {1'048'575, "be4de26f0b8982b8a4e6fa03d38ba9bf834486325400d40d4f410637039d679d"},
    {1'048'576, "71d6c9502f7ef087825d088dc9d1b90a013d89220c6289cc84b9fd1d89d045da"},
    {1'048'577, "f12ef13e0ea965895ab91f8873a297f3115047117cab07910fa44812629f4ce8"},
    {20'000'000, "6a1ad25098fc41d041b8dde568a6caec3b2bcc8768eb80f0093a07710b3879d5"},
};

std::string hex(const ChainingValue& digest) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text.push_back(HEX[byte >> 4]);
    text.push_back(HEX[byte & 0x0f]);
  }
  return text;
}

const std::string& input() {
  static const std::string bytes = pattern_bytes(20'000'000);
  return bytes;
}

// The input cut into consecutive subtrees of `subtree` bytes, each hashed apart, then joined.
std::string joined_digest(std::size_t size, std::size_t subtree) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(input().data());
  SubtreeJoin join;
  for (std::size_t offset = 0; offset < size; offset += subtree) {
    join.push(subtree_node(data + offset, std::min(subtree, size - offset), offset / CHUNK_BYTES));
  }
  const Node top = join.empty() ? subtree_node(data, 0, 0) : join.top();
  return hex(top.root_hash());
}

TEST(Blake3Tree, JoinedSubtreesOfEverySizeGiveTheDigestOfTheWhole) {
  for (const auto& answer : ANSWERS) {
    SCOPED_TRACE(answer.size);
    const auto* data = reinterpret_cast<const std::uint8_t*>(input().data());
    EXPECT_EQ(hex(subtree_node(data, answer.size, 0).root_hash()), answer.digest);
    for (std::size_t chunks : {1, 2, 4, 64, 256}) {
      SCOPED_TRACE(std::to_string(chunks) + " chunks per subtree");
      EXPECT_EQ(joined_digest(answer.size, chunks * CHUNK_BYTES), answer.digest);
    }
  }
}

// The mode over a real file, its size taken as `size_at_open`, with `helpers` threads beside the
// task's own. An empty `read` lets the mode map the file; a read function makes it read.
FileHashOutcome run_tree(const std::string& path, std::uint64_t size_at_open, std::size_t helpers,
                         std::size_t stretch_bytes, const ReadFunction& read) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const detail::FileInput file(fd, read, size_at_open);
  const ProgressCallback no_progress;
  detail::ProgressReporter progress(no_progress, size_at_open);
  auto outcome = detail::Blake3TreeRun(file, helpers, CancelToken(), progress, stretch_bytes).run();
  ::close(fd);
  return outcome;
}

const ReadFunction MAPPED;
const ReadFunction READ = [](int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
};

// The mode's own threads over a real file, mapped and read, with stretches shrunk so that small
// files already span many of them and several mapped windows, and arrive at the join out of order.
TEST(Blake3TreeRun, OneToFourThreadsGiveTheDigestOfTheWhole) {
  ScratchDir dir;
  for (const auto& answer : ANSWERS) {
    const auto path = dir.write("input", std::string_view(input()).substr(0, answer.size));
    for (std::size_t chunks : {1, 4, 256}) {
      // Kilobyte stretches of the largest file would only make the run slow.
      if (chunks == 1 && answer.size > 2'000'000) {
        continue;
      }
      for (std::size_t helpers = 0; helpers < 4; ++helpers) {
        for (const ReadFunction* read : {&MAPPED, &READ}) {
          SCOPED_TRACE(std::to_string(answer.size) + " bytes, " + std::to_string(chunks) +
                       " chunks per stretch, " + std::to_string(helpers + 1) + " threads, " +
                       (*read ? "read" : "mapped"));
          const auto outcome = run_tree(path, answer.size, helpers, chunks * CHUNK_BYTES, *read);
          const auto& completed = expect_file_completed(outcome);
          EXPECT_EQ(completed.hashes, (std::vector<HashResult>{{"BLAKE3", answer.digest}}));
          EXPECT_EQ(completed.total_bytes, answer.size);
        }
      }
    }
  }
}

// Truncated between opening and hashing: the mapped pages past the new end cannot be read at all,
// the one holding the end reads as zeros after it, and the last stretch is read short. Each cut
// must end the run with the failure, never with a digest or a crash.
TEST(Blake3TreeRun, AFileCutShortAfterOpeningFailsWhereverItWasCut) {
  constexpr std::size_t STRETCH = 4 * CHUNK_BYTES;
  // Four mapped windows of 64 one-page stretches, and a tail of 100 bytes that is read.
  constexpr std::size_t SIZE = 200 * STRETCH + 100;
  const std::size_t cuts[] = {
      0,
      1,
      5'000,               // inside the second page
      70 * STRETCH + 3,    // inside the second window
      199 * STRETCH + 1,   // inside the last mapped page
      200 * STRETCH,       // where the mapped part ends
      200 * STRETCH + 99,  // inside the tail
  };
  ScratchDir dir;
  for (const std::size_t cut : cuts) {
    for (std::size_t helpers = 0; helpers < 3; ++helpers) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", " + std::to_string(helpers + 1) +
                   " threads");
      const auto path = dir.write("cut", std::string_view(input()).substr(0, SIZE));
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
      const auto outcome = run_tree(path, SIZE, helpers, STRETCH, MAPPED);
      const auto* failed = std::get_if<Failed>(&outcome);
      ASSERT_NE(failed, nullptr);
      EXPECT_EQ(failed->message,
                "Failed to read file: the file changed while it was read (it became shorter)");
    }
  }
}

// Appended to between opening and hashing: the mapped part ends where the file ended at opening,
// and reading carries on from there to the new end.
TEST(Blake3TreeRun, AFileThatGrewAfterOpeningIsHashedToItsNewEnd) {
  const Answer& whole = ANSWERS[std::size(ANSWERS) - 1];
  ScratchDir dir;
  const auto path = dir.write("grown", std::string_view(input()).substr(0, whole.size));
  for (const std::uint64_t size_at_open : {0ull, 4'096ull, 1'048'576ull, 9'999'999ull}) {
    SCOPED_TRACE(size_at_open);
    const auto outcome = run_tree(path, size_at_open, 1, 16 * CHUNK_BYTES, MAPPED);
    const auto& completed = expect_file_completed(outcome);
    EXPECT_EQ(completed.hashes, (std::vector<HashResult>{{"BLAKE3", whole.digest}}));
    EXPECT_EQ(completed.total_bytes, whole.size);
  }
}

}  // namespace
}  // namespace tarnvell::hasher
