/*
 * Fakes and helpers for the core's tests. FakeReply keeps the first answer a command gives and
 * lets a test wait for it. FakeChannel counts and keeps sent messages and can run a hook on each
 * send. FakeWorkers runs work either inline or on threads that wait_idle joins. FakePlatform
 * records save dialogs and opened paths and hands out one FakeChannel per id, which call_command
 * uses to drive a handler and wait for its answer. The rest cover temporary folders, file bytes,
 * read hooks that cancel or stall the hasher's reads mid-run, counts taken from /proc, and running
 * a look as nobody when the tests run as root.
 */
#include "core/testing/fakes.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "hasher/hash_files.h"

namespace tarnvell::core::testing {

Answer resolved(std::string json) { return Answer{true, std::move(json)}; }

Answer rejected(std::string message) { return Answer{false, std::move(message)}; }

void FakeReply::resolve(std::string json_value) { record(resolved(std::move(json_value))); }

void FakeReply::reject(std::string message) { record(rejected(std::move(message))); }

// Every answer is counted, but only the first is kept. notify_all wakes both wait and wait_for.
void FakeReply::record(Answer answer) {
  std::lock_guard lock(mutex_);
  ++count_;
  // The first answer wins, as with the shell's reply; later ones are only counted.
  if (!answer_) {
    answer_ = std::move(answer);
  }
  changed_.notify_all();
}

// There is no timeout, so a handler that never answers leaves the test blocked here.
Answer FakeReply::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return answer_.has_value(); });
  return *answer_;
}

// Answers nullopt when the timeout passes before any answer arrives.
std::optional<Answer> FakeReply::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return answer_.has_value(); });
  return answer_;
}

std::optional<Answer> FakeReply::answer() const {
  std::lock_guard lock(mutex_);
  return answer_;
}

int FakeReply::answer_count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

// The hook gets the number of messages sent before this one (0 for the first). That number is
// taken under the lock, so concurrent sends each get a different one.
bool FakeChannel::send(std::string json_message) {
  std::function<void(std::size_t, const std::string&)> hook;
  std::size_t sent_before = 0;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
    sent_before = count_++;
  }
  // Outside the lock: the hook may well look at this channel.
  if (hook) {
    hook(sent_before, json_message);
  }
  // The message is stored only after the hook has run, so a hook that calls messages() does not
  // yet see its own message.
  std::lock_guard lock(mutex_);
  if (keep_) {
    messages_.push_back(std::move(json_message));
  }
  return true;
}

std::size_t FakeChannel::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void FakeChannel::on_send(std::function<void(std::size_t, const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Messages already kept stay kept, and count() goes on counting the sends that follow.
void FakeChannel::discard_messages() {
  std::lock_guard lock(mutex_);
  keep_ = false;
}

std::vector<std::string> FakeChannel::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

// Joins every thread, so no spawned work outlives the fake.
FakeWorkers::~FakeWorkers() { wait_idle(); }

// fail_spawn throws before anything is counted. With run_inline the work runs on the caller's
// thread before spawn returns.
void FakeWorkers::spawn(std::function<void()> work) {
  if (fail_spawn) {
    throw std::runtime_error("no worker thread could be started");
  }
  if (run_inline) {
    {
      std::lock_guard lock(mutex_);
      ++spawned_;
    }
    // Outside the lock: the work may spawn more.
    work();
    return;
  }
  std::lock_guard lock(mutex_);
  ++spawned_;
  threads_.emplace_back(std::move(work));
}

// Loops because joined work may spawn more threads into threads_. Each pass swaps the list out so
// the joins happen without the lock, and it returns once a pass finds the list empty.
void FakeWorkers::wait_idle() {
  for (;;) {
    std::vector<std::thread> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(threads_);
    }
    if (batch.empty()) {
      return;
    }
    for (auto& thread : batch) {
      thread.join();
    }
  }
}

int FakeWorkers::spawned() const {
  std::lock_guard lock(mutex_);
  return spawned_;
}

std::optional<std::filesystem::path> FakePlatform::show_save_dialog(
    const shell::SaveDialogRequest& request) {
  std::lock_guard lock(mutex_);
  dialogs_.push_back(request);
  return save_answer;
}

Result<void> FakePlatform::open_path(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  opened_.push_back(path);
  return open_answer;
}

// The first argument is ignored: the channel depends on the id alone, so repeated calls with one
// id return the same FakeChannel.
std::shared_ptr<shell::Channel> FakePlatform::channel(std::uint64_t, std::uint64_t id) {
  return fake_channel(id);
}

std::shared_ptr<FakeChannel> FakePlatform::fake_channel(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto& channel = channels_[id];
  if (!channel) {
    channel = std::make_shared<FakeChannel>();
  }
  return channel;
}

std::vector<std::shared_ptr<FakeChannel>> FakePlatform::channels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<FakeChannel>> handed_out;
  for (const auto& [id, channel] : channels_) {
    handed_out.push_back(channel);
  }
  return handed_out;
}

std::filesystem::path FakePlatform::resource_dir() const { return resources; }

std::vector<shell::SaveDialogRequest> FakePlatform::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

std::vector<std::filesystem::path> FakePlatform::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

// Answers nullopt when the handler returns false, meaning it does not take this command. Otherwise
// it blocks until the reply is answered.
std::optional<Answer> call_command(const shell::CommandHandler& handler, FakePlatform& platform,
                                   std::string name, std::string args_json) {
  auto reply = std::make_shared<FakeReply>();
  const shell::CommandCall call{std::move(name), std::move(args_json), reply, &platform};
  if (!handler(call)) {
    return std::nullopt;
  }
  return reply->wait();
}

// mkdtemp writes the made name over the XXXXXX in place, so pattern then holds the new folder's
// path.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnvell-core-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken permissions away; give them back so the removal succeeds.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  // Sorted so that tests can compare the listing whatever order the directory yields.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each read is counted and slowed by 5 ms so the run cannot finish before the cancel lands. The
// thread polls every 1 ms until `reads` reads have started, then calls cancel; with reads = 3 that
// is about 15 ms into the run.
CancelMidRun::CancelMidRun(hasher::EngineSettings& engine, int reads, std::function<void()> cancel)
    : engine_(engine) {
  engine_.read = [this](int fd, void* buffer, std::size_t size) -> ssize_t {
    ++reads_;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ::read(fd, buffer, size);
  };
  thread_ = std::thread([this, reads, cancel = std::move(cancel)] {
    while (reads_ < reads) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancel();
  });
}

CancelMidRun::~CancelMidRun() { join(); }

// Only returns once `reads` reads have happened. Afterwards engine.read is emptied, so the engine
// no longer calls into this object.
void CancelMidRun::join() {
  if (thread_.joinable()) {
    thread_.join();
  }
  engine_.read = {};
}

struct StuckRead::Gate {
  std::string name;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t stuck = 0;
  bool released = false;
};

// The gate is shared with the read hook, so it stays alive for as long as the engine holds the
// hook. The leading "/" makes ends_with match whole file names: "a.txt" matches ".../a.txt" but
// not ".../ba.txt".
StuckRead::StuckRead(hasher::EngineSettings& engine, std::string name)
    : gate_(std::make_shared<Gate>()) {
  gate_->name = "/" + std::move(name);
  engine.read = [gate = gate_](int fd, void* buffer, std::size_t size) -> ssize_t {
    std::error_code error;
    const std::string path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
    // The file behind the descriptor is found through /proc/self/fd. Only reads of the named file
    // wait, and `stuck` counts how many are waiting at once.
    if (path.ends_with(gate->name)) {
      std::unique_lock lock(gate->mutex);
      ++gate->stuck;
      gate->changed.notify_all();
      gate->changed.wait(lock, [&gate] { return gate->released; });
      --gate->stuck;
    }
    return ::read(fd, buffer, size);
  };
}

StuckRead::~StuckRead() { release(); }

// Answers false when fewer than `reads` reads are waiting once the timeout has passed.
bool StuckRead::wait_until_stuck(std::size_t reads, std::chrono::milliseconds timeout) {
  std::unique_lock lock(gate_->mutex);
  return gate_->changed.wait_for(lock, timeout, [&] { return gate_->stuck >= reads; });
}

// Release is permanent: later reads of the file pass straight through. The destructor calls it so
// no read is left blocked.
void StuckRead::release() {
  std::lock_guard lock(gate_->mutex);
  gate_->released = true;
  gate_->changed.notify_all();
}

// Polls every 5 ms until the hasher reports no abandoned file threads, and answers false if the
// deadline comes first.
bool wait_until_no_read_is_left(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (hasher::abandoned_file_threads() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// VmRSS is given in kB; "VmRSS:   1234 kB" yields 1234 * 1024 = 1263616. Answers 0 when the line
// is absent.
std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) {
      return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
    }
  }
  return 0;
}

// When not root, look runs in this process. As root, a forked child becomes uid and gid 65534,
// runs look and sends its answer back through the pipe.
std::string as_unprivileged(const std::function<std::string()>& look) {
  if (::geteuid() != 0) {
    return look();
  }
  constexpr uid_t NOBODY = 65534;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) {
    throw std::runtime_error("fork failed");
  }
  if (child == 0) {
    // The child writes its answer and leaves at once: no test machinery of the parent runs here.
    ::close(pipe_fds[0]);
    // Groups and gid are dropped before the uid, because once the uid is 65534 the child may no
    // longer change them. Exit codes 2, 3 and 4 tell which step of the child failed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) {
      ::_exit(2);
    }
    std::string answer;
    try {
      answer = look();
    } catch (...) {
      ::_exit(3);
    }
    for (std::size_t sent = 0; sent < answer.size();) {
      const ssize_t wrote = ::write(pipe_fds[1], answer.data() + sent, answer.size() - sent);
      if (wrote <= 0) {
        ::_exit(4);
      }
      sent += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[4096];
  // Reads until end of file, which comes once the child exits. An EINTR appends nothing and reads
  // again.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno != EINTR) {
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Any failed child, including one that could not drop its rights, throws, and whatever it sent
  // is discarded.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the unprivileged child failed with status " + std::to_string(status));
  }
  return answer;
}

namespace {

// The count includes the descriptor that the directory iterator itself holds open, so only counts
// taken the same way compare.
std::size_t count_entries(const char* directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++count;
  }
  return count;
}

}  // namespace

std::size_t open_descriptor_count() { return count_entries("/proc/self/fd"); }

// /proc/self/task holds one entry for each thread of this process.
std::size_t thread_count() { return count_entries("/proc/self/task"); }

}  // namespace tarnvell::core::testing
