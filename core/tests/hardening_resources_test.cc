// What many calculations leave behind: a thousand file calculations that fail (a missing path,
// a directory, a named pipe) and a thousand that are cancelled while they read must return the
// process to the open descriptors and threads it had before, and a read that fails in the
// middle of a file must answer the read-failure text with every engine thread joined.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/testing/fakes.h"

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

}  // namespace
}  // namespace tarnvell::core
