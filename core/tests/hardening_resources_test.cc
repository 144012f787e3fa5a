// What many calculations leave behind: a thousand file calculations that fail (a missing path,
// a directory, a named pipe) and a thousand that are cancelled while they read must return the
// process to the open descriptors and threads it had before, and a read that fails in the
// middle of a file must answer the read-failure text with every engine thread joined. A run over
// many files whose read never returns (a dead network mount) answers a cancel at once and leaves
// only that read behind, and ten runs over many files give back the memory they took.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/runtime/heap_memory.h"
#include "core/testing/fakes.h"
#include "hasher/hash_files.h"

namespace tarnvell::core {
namespace {

using testing::Answer;
using testing::FakePlatform;
using testing::FakeReply;
using testing::FakeWorkers;
using testing::rejected;
using testing::resolved;
using testing::TempDir;

// SHA3-512 weighs enough that files above 4 MiB take the pipelined mode on two processors.
constexpr const char* OPTIONS = R"({"sha256":true,"sha3512":true,"crc32":true})";
constexpr std::size_t PIPELINED_SIZE = 4 * 1024 * 1024 + 4096;
// The commands' pool keeps only so many workers alive; the fake starts one thread per call.
constexpr int JOIN_EVERY = 50;

std::string file_args(const std::filesystem::path& path, std::uint64_t id) {
  return R"({"filePath":)" + nlohmann::json(path.string()).dump() + R"(,"options":)" + OPTIONS +
         R"(,"calcId":)" + std::to_string(id) + R"(,"onProgress":{"__channel__":)" +
         std::to_string(id) + "}}";
}

class Hardening : public ::testing::Test {
 protected:
  Hardening() : handler_(make_command_handler(state_)) {
    // The allocator as the program sets it up, so that what a run frees goes back as it does there.
    keep_large_blocks_apart();
    state_.workers = &workers_;
    state_.engine.processor_count = 2;
    descriptors_ = testing::open_descriptor_count();
    threads_ = testing::thread_count();
  }

  std::shared_ptr<FakeReply> start(std::string name, std::string args) {
    auto reply = std::make_shared<FakeReply>();
    EXPECT_TRUE(handler_({std::move(name), std::move(args), reply, &platform_}));
    return reply;
  }

  void expect_nothing_left() {
    workers_.wait_idle();
    EXPECT_EQ(testing::open_descriptor_count(), descriptors_);
    EXPECT_EQ(testing::thread_count(), threads_);
    const auto registry = state_.file_hash_cancel.snapshot();
    EXPECT_EQ(registry.active_id, std::nullopt);
    EXPECT_FALSE(registry.broken);
  }

  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
  std::size_t descriptors_ = 0;
  std::size_t threads_ = 0;
};

TEST_F(Hardening, AThousandFailingFileCalculationsLeaveNoDescriptorOrThread) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Taken after the fixtures exist, so only what the calculations opened counts.
  descriptors_ = testing::open_descriptor_count();

  struct Case {
    std::filesystem::path path;
    std::string error;
  };

  const std::vector<Case> cases = {
      {dir / "missing", "Failed to open file: No such file or directory (os error 2)"},
      {dir / "folder", "Selected path is a directory, not a file"},
      {dir / "pipe", "Selected path is not a regular file"},
  };
  // One at a time: run side by side, a newer id would cancel an older one before it fails.
  for (std::uint64_t id = 1; id <= 1000; ++id) {
    const Case& c = cases[id % cases.size()];
    SCOPED_TRACE(c.path);
    ASSERT_EQ(start("calculate_file_hash", file_args(c.path, id))->wait(), rejected(c.error));
    if (id % JOIN_EVERY == 0) {
      workers_.wait_idle();
    }
  }
  expect_nothing_left();
}

// Holds each calculation inside its first read until the test has sent the cancel, so every
// one of them is cancelled while it runs, never before it starts or after it ends.
class ReadGate {
 public:
  ssize_t read(int fd, void* buffer, std::size_t size) {
    {
      std::unique_lock lock(mutex_);
      if (!held_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
      }
    }
    return ::read(fd, buffer, size);
  }

  void wait_until_reading() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  void reset() {
    std::lock_guard lock(mutex_);
    held_ = false;
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

TEST_F(Hardening, AThousandFileCalculationsCancelledWhileReadingLeaveNoDescriptorOrThread) {
  TempDir dir;
  testing::write_file(dir / "small", std::string(200'000, 's'));
  testing::write_file(dir / "large", std::string(PIPELINED_SIZE, 'l'));
  descriptors_ = testing::open_descriptor_count();
  auto gate = std::make_shared<ReadGate>();
  state_.engine.read = [gate](int fd, void* buffer, std::size_t size) {
    return gate->read(fd, buffer, size);
  };
  for (std::uint64_t id = 1; id <= 1000; ++id) {
    SCOPED_TRACE(id);
    gate->reset();
    // Odd ids take the single-thread mode, even ids the pipelined one with its own threads.
    const auto reply =
        start("calculate_file_hash", file_args(dir / (id % 2 ? "small" : "large"), id));
    gate->wait_until_reading();
    ASSERT_EQ(start("cancel_file_hash", R"({"calcId":)" + std::to_string(id) + "}")->answer(),
              resolved("null"));
    gate->open();
    ASSERT_EQ(reply->wait(), resolved(R"({"status":"cancelled"})"));
    if (id % JOIN_EVERY == 0) {
      workers_.wait_idle();
    }
  }
  expect_nothing_left();
}

TEST_F(Hardening, AReadErrorMidFileAnswersTheReadFailureAndJoinsEveryThread) {
  TempDir dir;
  testing::write_file(dir / "large", std::string(PIPELINED_SIZE * 2, 'r'));
  descriptors_ = testing::open_descriptor_count();
  for (unsigned processors : {1u, 2u, 4u}) {
    SCOPED_TRACE(processors);
    state_.engine.processor_count = processors;
    auto delivered = std::make_shared<std::atomic<std::size_t>>(0);
    state_.engine.read = [delivered](int fd, void* buffer, std::size_t size) -> ssize_t {
      if (*delivered >= PIPELINED_SIZE / 2) {
        errno = EIO;
        return -1;
      }
      const ssize_t n = ::read(fd, buffer, size);
      if (n > 0) {
        *delivered += static_cast<std::size_t>(n);
      }
      return n;
    };
    const auto id = static_cast<std::uint64_t>(processors);
    const Answer answer = start("calculate_file_hash", file_args(dir / "large", id))->wait();
    EXPECT_EQ(answer, rejected("Failed to read file: Input/output error (os error 5)"));
    const auto messages = platform_.fake_channel(id)->messages();
    for (const auto& message : messages) {
      EXPECT_EQ(message.find("\"percentage\":100.0"), std::string::npos) << message;
    }
    workers_.wait_idle();
    EXPECT_EQ(testing::thread_count(), threads_);
    EXPECT_EQ(testing::open_descriptor_count(), descriptors_);
  }
  expect_nothing_left();
}

// A read on a dead network mount never returns, cancelled or not. The run answers the cancel
// without it: the stuck file is not hashed, its thread is left to end on its own when the read
// does, and new runs, started while it waits, have threads of their own.
TEST_F(Hardening, ACancelAnswersAtOnceWhileAReadNeverReturns) {
  TempDir dir;
  for (const char* name : {"a", "b", "c", "stuck"}) {
    testing::write_file(dir / name, std::string(100'000, name[0]));
  }
  std::string list;
  for (const char* name : {"a", "b", "c", "stuck"}) {
    list += std::string(32, '0') + "  " + name + "\n";
  }
  testing::write_file(dir / "MD5SUMS", list);

  struct Case {
    const char* command;
    const char* cancel;
    std::string args;            // without calcId and the channels
    const char* not_done_count;  // the answer's count of what the cancel left
    int stuck_runs;              // runs cancelled while their read is stuck, before a free one
  };

  const Case cases[] = {
      {"calculate_files_hash", "cancel_files_hash",
       R"("paths":[)" + nlohmann::json(dir.path().string()).dump() + R"(],"options":{"md5":true})",
       "notHashed", 3},
      {"verify_checksum_list", "cancel_verify",
       R"("listPath":)" + nlohmann::json((dir / "MD5SUMS").string()).dump(), "notChecked", 3},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    threads_ = testing::thread_count();
    {
      testing::StuckRead stuck(state_.engine, "stuck");
      const auto run = [&](std::uint64_t calc) {
        return start(c.command, "{" + c.args + R"(,"calcId":)" + std::to_string(calc) +
                                    R"(,"onProgress":{"__channel__":)" + std::to_string(2 * calc) +
                                    R"(},"onResult":{"__channel__":)" +
                                    std::to_string(2 * calc + 1) + "}}");
      };
      for (int stuck_run = 1; stuck_run <= c.stuck_runs; ++stuck_run) {
        SCOPED_TRACE(stuck_run);
        const std::uint64_t calc = ++id;
        const auto reply = run(calc);
        ASSERT_TRUE(
            stuck.wait_until_stuck(static_cast<std::size_t>(stuck_run), std::chrono::seconds(10)));
        const auto cancelled_at = std::chrono::steady_clock::now();
        EXPECT_EQ(start(c.cancel, R"({"calcId":)" + std::to_string(calc) + "}")->answer(),
                  resolved("null"));
        const auto answer = reply->wait_for(std::chrono::seconds(5));
        ASSERT_TRUE(answer.has_value()) << "no answer within 5 s of the cancel";
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - cancelled_at);
        std::printf("[ measure  ] %s answered a cancel %lld ms after it, its read still stuck\n",
                    c.command, static_cast<long long>(waited.count()));
        ASSERT_TRUE(answer->resolved) << answer->text;
        const nlohmann::json summary = nlohmann::json::parse(answer->text);
        EXPECT_EQ(summary["status"], "cancelled");
        EXPECT_GE(summary[c.not_done_count].get<int>(), 1);
        // No row names the stuck file, now or later.
        for (const std::string& message : platform_.fake_channel(2 * calc + 1)->messages()) {
          EXPECT_EQ(message.find("\"error\""), std::string::npos) << message;
        }
      }
      EXPECT_EQ(hasher::abandoned_file_threads(), static_cast<std::size_t>(c.stuck_runs));
      // The stuck reads take no place of a new run's, however many there are.
      state_.engine.read = {};
      const auto free_run = run(++id)->wait_for(std::chrono::seconds(10));
      ASSERT_TRUE(free_run && free_run->resolved);
      EXPECT_EQ(nlohmann::json::parse(free_run->text)["status"], "completed");
    }
    EXPECT_TRUE(testing::wait_until_no_read_is_left(std::chrono::seconds(10)));
    workers_.wait_idle();
    // A thread that was let go has said so just before it ends; give it the moment it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (testing::thread_count() > threads_ && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(testing::thread_count(), threads_);
    EXPECT_EQ(testing::open_descriptor_count(), descriptors_);
  }
}

// After each of ten runs over thousands of tiny files with the default twelve algorithms, through
// the command as the page calls it and with the allocator set up as the program sets it, resident
// memory is back near where it was after the first (which loads the digest libraries): nothing a
// run held (the listing, rows and messages, the file threads' allocations) stays.
TEST_F(Hardening, TenRunsOverManyFilesGiveTheirMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep freed memory on purpose";
#endif
  TempDir dir;
  constexpr int FOLDERS = 20;
  constexpr int FILES = 1000;
  for (int folder = 0; folder < FOLDERS; ++folder) {
    const auto sub = dir / ("d" + std::to_string(folder));
    std::filesystem::create_directory(sub);
    for (int i = 0; i < FILES; ++i) {
      testing::write_file(sub / ("f" + std::to_string(i)), std::to_string(folder * FILES + i));
    }
  }
  const std::string options =
      R"({"sha224":true,"sha256":true,"sha384":true,"sha512":true,"blake2b512":true,)"
      R"("blake2s256":true,"blake3":true,"md4":true,"md5":true,"sha1":true,"ripemd160":true,)"
      R"("crc32":true})";
  std::printf("[ measure  ] resident before the first run: %.1f MiB\n",
              static_cast<double>(testing::resident_bytes()) / (1 << 20));
  std::size_t first = 0;
  for (std::uint64_t run = 1; run <= 10; ++run) {
    SCOPED_TRACE(run);
    platform_.fake_channel(2 * run)->discard_messages();
    platform_.fake_channel(2 * run + 1)->discard_messages();
    const auto answer =
        start("calculate_files_hash",
              R"({"paths":[)" + nlohmann::json(dir.path().string()).dump() + R"(],"options":)" +
                  options + R"(,"calcId":)" + std::to_string(run) +
                  R"(,"onProgress":{"__channel__":)" + std::to_string(2 * run) +
                  R"(},"onResult":{"__channel__":)" + std::to_string(2 * run + 1) + "}}")
            ->wait();
    ASSERT_TRUE(answer.resolved) << answer.text;
    ASSERT_EQ(nlohmann::json::parse(answer.text)["hashed"], FOLDERS * FILES);
    // The worker returns the allocator's free pages once it has answered.
    workers_.wait_idle();
    const std::size_t now = testing::resident_bytes();
    std::printf("[ measure  ] resident after run %d: %.1f MiB\n", static_cast<int>(run),
                static_cast<double>(now) / (1 << 20));
    if (run == 1) {
      first = now;
    } else {
      EXPECT_LT(now, first + (16 << 20));
    }
  }
}

}  // namespace
}  // namespace tarnvell::core
