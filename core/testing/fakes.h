// Test doubles of the shell's neutral interface and of the commands' workers, shared by the native
// tests and the fuzz targets: a reply that records its answer, a channel that records its
// messages, a platform that records dialogs, openings and the channels it handed out, and workers
// that are real threads, one for each piece of work, or that run the work inline.
//
// All are safe from any thread. FakeWorkers joins its threads in wait_idle() and on destruction.
// Nothing here links a test framework: a caller checks the records with what it has.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/worker_pool.h"
#include "core/shell/command_call.h"
#include "hasher/engine.h"

namespace tarnvell::core::testing {

// What a call answered: resolved with JSON, rejected with a message, or not yet.
struct Answer {
  bool resolved = false;
  std::string text;  // the JSON value or the error message

  bool operator==(const Answer&) const = default;
};

Answer resolved(std::string json);
Answer rejected(std::string message);

class FakeReply : public shell::Reply {
 public:
  void resolve(std::string json_value) override;
  void reject(std::string message) override;

  // Blocks until the first answer arrives.
  Answer wait();
  // The first answer, or nullopt when none came within `timeout`.
  std::optional<Answer> wait_for(std::chrono::milliseconds timeout);
  std::optional<Answer> answer() const;
  int answer_count() const;

 private:
  void record(Answer answer);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Answer> answer_;
  int count_ = 0;
};

class FakeChannel : public shell::Channel {
 public:
  bool send(std::string json_message) override;
  std::vector<std::string> messages() const;
  // Messages sent so far, kept or not.
  std::size_t count() const;

  // Set before a call: each message is handed to `hook` first, on the sending thread, with the
  // number of messages sent before it.
  void on_send(std::function<void(std::size_t sent_before, const std::string& message)> hook);
  // Set before a call: messages are counted and let go, as a page that keeps up takes them.
  void discard_messages();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  std::size_t count_ = 0;
  bool keep_ = true;
  std::function<void(std::size_t, const std::string&)> hook_;
};

class FakeWorkers : public Workers {
 public:
  ~FakeWorkers() override;

  void spawn(std::function<void()> work) override;

  // Joins every thread started so far.
  void wait_idle();
  int spawned() const;

  // Set before a call: spawn() throws as if no thread could be started.
  bool fail_spawn = false;
  // Set before a call: spawn() runs the work on the calling thread and returns when it is done,
  // so a call is answered before its handler returns. Breaks the promise of Workers on purpose;
  // a fuzz target wants each input finished, not raced.
  bool run_inline = false;

 private:
  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
  int spawned_ = 0;
};

class FakePlatform : public shell::Platform {
 public:
  std::optional<std::filesystem::path> show_save_dialog(
      const shell::SaveDialogRequest& request) override;
  Result<void> open_path(const std::filesystem::path& path) override;
  std::shared_ptr<shell::Channel> channel(std::uint64_t document, std::uint64_t id) override;
  std::filesystem::path resource_dir() const override;

  // Settings, made before the first call.
  std::optional<std::filesystem::path> save_answer;
  Result<void> open_answer;
  std::filesystem::path resources;

  // Records.
  std::vector<shell::SaveDialogRequest> dialogs() const;
  std::vector<std::filesystem::path> opened() const;
  std::shared_ptr<FakeChannel> fake_channel(std::uint64_t id);
  // Every channel handed out so far, by increasing id.
  std::vector<std::shared_ptr<FakeChannel>> channels() const;

 private:
  mutable std::mutex mutex_;
  std::vector<shell::SaveDialogRequest> dialogs_;
  std::vector<std::filesystem::path> opened_;
  std::map<std::uint64_t, std::shared_ptr<FakeChannel>> channels_;
};

// Runs one call through `handler` and waits for its answer; nullopt when the handler declined.
std::optional<Answer> call_command(const shell::CommandHandler& handler, FakePlatform& platform,
                                   std::string name, std::string args_json);

// A directory of its own under the system's temporary directory, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Names of the entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Slows every read of `engine` down a little and counts them, so that a cancel lands in the
// middle of a run: `cancel` is called from a thread of its own once `reads` reads have begun.
// join() waits for it and gives the engine its plain reads back.
class CancelMidRun {
 public:
  CancelMidRun(hasher::EngineSettings& engine, int reads, std::function<void()> cancel);
  ~CancelMidRun();
  CancelMidRun(const CancelMidRun&) = delete;
  CancelMidRun& operator=(const CancelMidRun&) = delete;

  void join();

 private:
  hasher::EngineSettings& engine_;
  std::atomic<int> reads_{0};
  std::thread thread_;
};

// A read that does not return, as on a dead network mount: every read of a file whose name is
// `name`, through `engine`, blocks until release() (or the destruction of this). What it needs
// lives as long as the engine's copies of its read function, which a thread left inside such a
// read still holds.
class StuckRead {
 public:
  StuckRead(hasher::EngineSettings& engine, std::string name);
  ~StuckRead();
  StuckRead(const StuckRead&) = delete;
  StuckRead& operator=(const StuckRead&) = delete;

  // Waits until `reads` reads are stuck at once; false when they were not within `timeout`.
  bool wait_until_stuck(std::size_t reads, std::chrono::milliseconds timeout);
  // Lets every stuck read, and every later one, go on.
  void release();

 private:
  struct Gate;
  std::shared_ptr<Gate> gate_;
};

// Waits until no thread of an ended run is left inside a read (hasher::abandoned_file_threads),
// and answers whether that happened within `timeout`.
bool wait_until_no_read_is_left(std::chrono::milliseconds timeout);

// Resident memory of this process in bytes (VmRSS of /proc/self/status).
std::size_t resident_bytes();

// Runs `look` where permission bits hold and answers what it returned: in this process for an
// ordinary user, and in a child forked as an unprivileged user (uid and gid 65534) for root,
// whom no permission bit stops. Whatever the child must reach has to be open to others.
std::string as_unprivileged(const std::function<std::string()>& look);

// Open descriptors and threads of this process, from /proc/self.
std::size_t open_descriptor_count();
std::size_t thread_count();

}  // namespace tarnvell::core::testing
