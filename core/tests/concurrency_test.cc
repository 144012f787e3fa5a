// Registries and commands under concurrent use: a cancel racing a registration, rapid
// calculate/cancel pairs, file and text calculations at once. Run these under ThreadSanitizer
// too (-DTARNVELL_SANITIZE=thread).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/command_table.h"
#include "core/runtime/cancel_registry.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using testing::Answer;
using testing::FakePlatform;
using testing::FakeReply;
using testing::FakeWorkers;
using testing::resolved;
using namespace std::chrono_literals;

TEST(RegistryRace, ACancelRacingARegistrationAlwaysStopsTheCalculation) {
  CancelRegistry registry;
  // Either the cancel comes first (the id waits as pending and its registration is refused) or
  // the registration comes first (the cancel sets its token). A token that nobody cancelled
  // would be a calculation the user stopped that keeps running.
  for (std::uint64_t id = 1; id <= 2000; ++id) {
    std::optional<hasher::CancelToken> token;
    bool registered = false;
    std::thread registrar([&] {
      auto answer = registry.register_id(id);
      registered = answer.has_value();
      if (answer && *answer) {
        token = **answer;
      }
    });
    std::thread canceller([&] { ASSERT_TRUE(registry.cancel(id)); });
    registrar.join();
    canceller.join();
    ASSERT_TRUE(registered);
    if (token) {
      ASSERT_TRUE(token->is_cancelled()) << "id " << id;
      registry.release(*token);
    }
  }
  const auto state = registry.snapshot();
  EXPECT_EQ(state.active_id, std::nullopt);
  EXPECT_EQ(state.pending_count, 0u);
  EXPECT_LE(state.highest_started_id, 2000u);
}

TEST(RegistryRace, ConcurrentRegistrationsLeaveOnlyTheNewestUncancelled) {
  CancelRegistry registry;
  std::atomic<std::uint64_t> next_id{1};
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, hasher::CancelToken>> granted;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        const std::uint64_t id = next_id.fetch_add(1);
        auto answer = registry.register_id(id);
        ASSERT_TRUE(answer);
        if (*answer) {
          std::lock_guard lock(mutex);
          granted.emplace_back(id, **answer);
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  ASSERT_FALSE(granted.empty());
  std::uint64_t newest = 0;
  for (const auto& [id, token] : granted) {
    newest = std::max(newest, id);
  }
  for (const auto& [id, token] : granted) {
    EXPECT_EQ(token.is_cancelled(), id != newest) << "id " << id;
  }
  const auto state = registry.snapshot();
  EXPECT_EQ(state.highest_started_id, newest);
  EXPECT_EQ(state.active_id, newest);
  for (const auto& [id, token] : granted) {
    registry.release(token);
  }
  EXPECT_EQ(registry.snapshot().active_id, std::nullopt);
}

TEST(RegistryRace, MixedOperationsFromManyThreadsKeepTheRegistryConsistent) {
  CancelRegistry registry;
  std::atomic<std::uint64_t> next_id{1};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::uint64_t id = next_id.fetch_add(1);
        if ((i + t) % 3 == 0) {
          ASSERT_TRUE(registry.cancel(id + 2));
        } else if ((i + t) % 7 == 0) {
          ASSERT_TRUE(registry.cancel(std::nullopt));
        }
        auto answer = registry.register_id(id);
        ASSERT_TRUE(answer);
        if (*answer) {
          registry.release(**answer);
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  const auto state = registry.snapshot();
  EXPECT_FALSE(state.broken);
  EXPECT_EQ(state.active_id, std::nullopt);
  // Only ids above the highest accepted one may still wait as pending.
  EXPECT_LE(state.pending_count, 8u);
}

class Commands : public ::testing::Test {
 protected:
  Commands() : handler_(make_command_handler(state_)) { state_.workers = &workers_; }

  std::shared_ptr<FakeReply> start(std::string name, std::string args) {
    auto reply = std::make_shared<FakeReply>();
    EXPECT_TRUE(handler_({std::move(name), std::move(args), reply, &platform_}));
    return reply;
  }

  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
};

TEST_F(Commands, AThousandRapidCalculateCancelPairsLeakNothing) {
  const std::size_t descriptors = testing::open_descriptor_count();
  const std::size_t threads = testing::thread_count();
  std::vector<std::shared_ptr<FakeReply>> replies;
  for (int id = 1; id <= 1000; ++id) {
    replies.push_back(start("calculate_text_hash",
                            R"({"text":"some text","options":{"sha256":true,"blake3":true},)"
                            R"("calcId":)" +
                                std::to_string(id) + "}"));
    auto cancel = start("cancel_text_hash", R"({"calcId":)" + std::to_string(id) + "}");
    ASSERT_EQ(cancel->answer(), resolved("null"));
    // Keep the number of live workers bounded, as the commands' pool would.
    if (id % 50 == 0) {
      workers_.wait_idle();
    }
  }
  workers_.wait_idle();
  int completed = 0;
  for (const auto& reply : replies) {
    const Answer answer = reply->wait();
    ASSERT_TRUE(answer.resolved) << answer.text;
    if (answer.text == R"({"status":"cancelled"})") {
      continue;
    }
    ASSERT_TRUE(answer.text.starts_with(R"({"status":"completed","hashes":[)")) << answer.text;
    ++completed;
  }
  std::cout << "[ INFO ] " << completed << " of 1000 finished before their cancel\n";
  const auto state = state_.text_hash_cancel.snapshot();
  EXPECT_EQ(state.active_id, std::nullopt);
  EXPECT_EQ(state.pending_count, 0u);
  EXPECT_FALSE(state.broken);
  EXPECT_EQ(testing::open_descriptor_count(), descriptors);
  EXPECT_EQ(testing::thread_count(), threads);
}

TEST_F(Commands, AFileAndATextCalculationRunAtOnceAndCancelSeparately) {
  testing::TempDir dir;
  testing::write_file(dir / "f", std::string(300000, 'q'));
  const std::size_t descriptors = testing::open_descriptor_count();

  // The file calculation waits inside its first read until the text calculation has ended, so
  // both are certainly running at the same time.
  std::mutex mutex;
  std::condition_variable changed;
  bool reading = false;
  bool text_done = false;
  state_.engine.read = [&](int fd, void* buffer, std::size_t size) {
    {
      std::unique_lock lock(mutex);
      reading = true;
      changed.notify_all();
      changed.wait(lock, [&] { return text_done; });
    }
    return ::read(fd, buffer, size);
  };
  state_.engine.processor_count = 1;

  auto file =
      start("calculate_file_hash",
            R"({"filePath":")" + (dir / "f").string() +
                R"(","options":{"sha256":true},"calcId":1,"onProgress":{"__channel__":5}})");
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reading; });
  }
  auto text = start("calculate_text_hash", R"({"text":"abc","options":{"md5":true},"calcId":1})");
  ASSERT_TRUE(text->wait().resolved);
  EXPECT_EQ(state_.file_hash_cancel.snapshot().active_id, 1u);

  // Cancelling texts leaves the file calculation running; cancelling files stops it.
  EXPECT_EQ(start("cancel_text_hash", "{}")->answer(), resolved("null"));
  EXPECT_FALSE(state_.file_hash_cancel.snapshot().active_cancelled);
  EXPECT_EQ(start("cancel_file_hash", "{}")->answer(), resolved("null"));
  {
    std::lock_guard lock(mutex);
    text_done = true;
  }
  changed.notify_all();
  EXPECT_EQ(file->wait(), resolved(R"({"status":"cancelled"})"));
  workers_.wait_idle();
  EXPECT_EQ(state_.file_hash_cancel.snapshot().active_id, std::nullopt);
  EXPECT_EQ(testing::open_descriptor_count(), descriptors);
}

// A read that never returns (a dead network mount, a stalled file system) holds its worker for
// good, cancelled or not. More such calculations than the pool once had threads (32) must leave
// every other command answering.
TEST(StuckReads, DoNotKeepOtherCommandsFromAnswering) {
  constexpr int STUCK = 40;
  testing::TempDir dir;
  testing::write_file(dir / "on-a-dead-mount", "x");
  std::mutex mutex;
  std::condition_variable changed;
  int reading = 0;
  bool released = false;

  AppState state;  // background commands run on its own pool, as in the program
  state.engine.processor_count = 1;
  state.engine.read = [&](int fd, void* buffer, std::size_t size) {
    {
      std::unique_lock lock(mutex);
      ++reading;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    return ::read(fd, buffer, size);
  };
  FakePlatform platform;
  platform.save_answer = dir / "export.txt";
  const shell::CommandHandler handler = make_command_handler(state);

  // Declared after the state, so it runs first on the way out: the pool's destructor waits for
  // the stuck reads, which may end only once released.
  struct Release {
    std::function<void()> release;

    ~Release() { release(); }
  } release_on_exit{[&] {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }};

  const auto start = [&](std::string name, std::string args) {
    auto reply = std::make_shared<FakeReply>();
    EXPECT_TRUE(handler({std::move(name), std::move(args), reply, &platform}));
    return reply;
  };
  // One after the other, as a user starts another calculation when one hangs: each newer one
  // cancels the one before, which stays in its read all the same.
  std::vector<std::shared_ptr<FakeReply>> stuck;
  for (int id = 1; id <= STUCK; ++id) {
    stuck.push_back(start("calculate_file_hash",
                          R"({"filePath":")" + (dir / "on-a-dead-mount").string() +
                              R"(","options":{"md5":true},"calcId":)" + std::to_string(id) +
                              R"(,"onProgress":{"__channel__":1}})"));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return reading == id; }))
        << reading << " of " << id << " calculations reached their read";
  }
  EXPECT_EQ(start("cancel_file_hash", "{}")->answer(), resolved("null"));

  const auto text =
      start("calculate_text_hash", R"({"text":"abc","options":{"md5":true},"calcId":1})");
  const auto exported = start(
      "export_hashes", R"({"format":"txt","defaultFileName":"x.txt","hashes":[["MD5","ab"]]})");
  const auto help = start("open_help_documentation", "{}");
  const auto text_answer = text->wait_for(20s);
  ASSERT_TRUE(text_answer.has_value()) << "a text hash waited behind stuck reads";
  EXPECT_TRUE(text_answer->text.starts_with(R"({"status":"completed")")) << text_answer->text;
  EXPECT_EQ(exported->wait_for(20s), resolved("true"));
  const auto help_answer = help->wait_for(20s);
  ASSERT_TRUE(help_answer.has_value()) << "the help command waited behind stuck reads";

  release_on_exit.release();
  for (const auto& reply : stuck) {
    ASSERT_TRUE(reply->wait_for(20s).has_value());
  }
}

}  // namespace
}  // namespace tarnvell::core
