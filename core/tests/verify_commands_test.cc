// verify_checksum_list through the command table, on lists the test writes with the engine's own
// digests: its cancel, on a list of a million lines too, how a digest length that fits several
// algorithms is settled, a file listed twice, the progress messages, a file that cannot be
// examined for lack of permission, and a list that is no regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/runtime/heap_memory.h"
#include "core/testing/fakes.h"
#include "hasher/digest.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using hasher::HashAlgorithm;
using nlohmann::json;
using testing::FakePlatform;
using testing::FakeWorkers;
using testing::resolved;
using testing::TempDir;

std::string digest_of(HashAlgorithm algorithm, std::string_view bytes) {
  hasher::DigestState state = hasher::DigestState::create(algorithm).value();
  state.update(bytes);
  return std::move(state).finish().hash;
}

HashAlgorithm algorithm_named(std::string_view display_name) {
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    if (info.display_name == display_name) {
      return info.algorithm;
    }
  }
  ADD_FAILURE() << "no algorithm is named " << display_name;
  return HashAlgorithm::sha256;
}

// The path a descriptor was opened with, so a test reader can tell the files apart.
std::string path_of(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// What one verification sent and answered.
struct Checked {
  json answer;
  std::vector<json> progress;
  std::map<std::size_t, json> verdicts;  // by entry index
  std::vector<std::string> paths;        // by entry index, as listed
  json signatures;                       // the checks sent before the entries
};

class VerifyCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.workers = &workers_;
    handler_ = make_command_handler(state_);
  }

  // Writes `lines` ("hex  name") as the list `name` in the test's folder.
  fs::path write_list(const std::string& name, const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\n";
    }
    testing::write_file(dir_ / name, text);
    return dir_ / name;
  }

  std::string line(HashAlgorithm algorithm, const std::string& name) const {
    return digest_of(algorithm, testing::read_file(dir_ / name)) + "  " + name;
  }

  static std::string verify_args(const fs::path& list, std::uint64_t id) {
    const json args = {{"listPath", list.string()},
                       {"calcId", id},
                       {"onProgress", {{"__channel__", 2 * id}}},
                       {"onResult", {{"__channel__", 2 * id + 1}}}};
    return args.dump();
  }

  // Starts checking the list with calculation number `id`, without waiting for its answer.
  std::shared_ptr<testing::FakeReply> start_verify(const fs::path& list, std::uint64_t id) {
    auto reply = std::make_shared<testing::FakeReply>();
    EXPECT_TRUE(handler_({"verify_checksum_list", verify_args(list, id), reply, &platform_}));
    return reply;
  }

  // Checks the list with calculation number `id`: progress on channel 2 * id, verdicts on the next.
  Checked verify(const fs::path& list, std::uint64_t id) {
    const std::string args = verify_args(list, id);
    const auto reply = testing::call_command(handler_, platform_, "verify_checksum_list", args);
    Checked out;
    EXPECT_TRUE(reply && reply->resolved) << (reply ? reply->text : "no answer");
    if (!reply || !reply->resolved) {
      return out;
    }
    out.answer = json::parse(reply->text);
    for (const std::string& message : platform_.fake_channel(2 * id)->messages()) {
      out.progress.push_back(json::parse(message));
    }
    for (const std::string& message : platform_.fake_channel(2 * id + 1)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "signatures") {
        EXPECT_TRUE(out.signatures.is_null()) << "the signatures went out twice";
        out.signatures = parsed["checks"];
        continue;
      }
      if (parsed["kind"] == "listed") {
        EXPECT_FALSE(out.signatures.is_null()) << "the entries went out before the signatures";
        for (const json& entry : parsed["entries"]) {
          out.paths.push_back(entry["path"]);
        }
        continue;
      }
      for (const json& row : parsed["rows"]) {
        EXPECT_TRUE(out.verdicts.emplace(row["index"].get<std::size_t>(), row).second)
            << "two verdicts for entry " << row["index"];
      }
    }
    return out;
  }

  TempDir dir_;
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
};

TEST_F(VerifyCommands, ACancelLeavesTheRestNotCheckedAndGivesTheRegistryBack) {
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    testing::write_file(dir_ / name, std::string(100'000, 'x'));
    lines.push_back(line(HashAlgorithm::sha256, name));
  }
  const fs::path list = write_list("SHA256SUMS", lines);
  testing::CancelMidRun canceller(state_.engine, 20, [this] {
    EXPECT_EQ(testing::call_command(handler_, platform_, "cancel_verify", R"({"calcId":7})"),
              resolved("null"));
  });
  const Checked cancelled = verify(list, 7);
  canceller.join();
  EXPECT_EQ(cancelled.answer["status"], "cancelled");
  const int not_checked = cancelled.answer["notChecked"];
  EXPECT_GT(not_checked, 0);
  EXPECT_EQ(cancelled.answer["ok"].get<int>() + not_checked, 50);
  EXPECT_EQ(cancelled.verdicts.size(), cancelled.answer["ok"].get<std::size_t>());
  ASSERT_FALSE(cancelled.progress.empty());
  EXPECT_LT(cancelled.progress.back()["percentage"].get<double>(), 100.0);
  EXPECT_EQ(state_.verify_cancel.snapshot().active_id, std::nullopt);

  const Checked again = verify(list, 8);
  EXPECT_EQ(again.answer["status"], "completed");
  EXPECT_EQ(again.answer["ok"], 50);
}

// A list named CHECKSUMS promises no algorithm: 64 hexadecimal digits may be SHA-256, BLAKE3,
// SHA3-256 or BLAKE2s-256, and 128 may be SHA-512, BLAKE2b-512 or SHA3-512.
TEST_F(VerifyCommands, ADigestLengthOfSeveralAlgorithmsIsSettledOnTheFirstFileThatCanBeRead) {
  testing::write_file(dir_ / "a", "alpha\n");
  testing::write_file(dir_ / "b", "bravo\n");
  testing::write_file(dir_ / "c", "charlie\n");
  testing::write_file(dir_ / "broken", "its reads fail\n");
  fs::create_directory(dir_ / "sub");
  state_.engine.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (path_of(fd).ends_with("/broken")) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, size);
  };
  const std::string zeros(64, '0');
  using enum HashAlgorithm;

  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string> verdicts;  // by entry
    json choices;                       // without their candidates
  };

  const Case cases[] = {
      {"the first readable file matches",
       {zeros + "  gone", line(blake3, "broken"), line(blake3, "b"), line(blake3, "c"),
        zeros + "  a"},
       {"missing", "unreadable", "ok", "ok", "mismatch"},
       json::parse(R"([{"chosen":"BLAKE3","why":"matched","line":3,"path":"b"}])")},
      {"no candidate matches: the most used is kept and the file tried is a mismatch",
       {zeros + "  a", line(sha256, "b"), line(sha256, "c")},
       {"mismatch", "ok", "ok"},
       json::parse(R"([{"chosen":"SHA-256","why":"noneMatched","line":1,"path":"a"}])")},
      {"nothing can be read",
       {zeros + "  gone", line(blake3, "broken"), zeros + "  sub"},
       {"missing", "unreadable", "notRegular"},
       json::parse(R"([{"chosen":"SHA-256","why":"nothingToTry"}])")},
      {"two lengths, one file in both",
       {line(sha512, "a"), line(blake3, "b"), line(blake3, "a"), line(sha512, "c")},
       {"ok", "ok", "ok", "ok"},
       json::parse(R"([{"chosen":"SHA-512","why":"matched","line":1,"path":"a"},
                       {"chosen":"BLAKE3","why":"matched","line":2,"path":"b"}])")},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked checked = verify(write_list("CHECKSUMS", c.lines), ++id);
    EXPECT_EQ(checked.answer["status"], "completed");
    ASSERT_EQ(checked.verdicts.size(), c.verdicts.size());
    json choices = checked.answer["choices"];
    for (json& choice : choices) {
      choice.erase("candidates");
    }
    EXPECT_EQ(choices, c.choices);
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
      SCOPED_TRACE(checked.paths[i]);
      const json& verdict = checked.verdicts.at(i);
      EXPECT_EQ(verdict["verdict"], c.verdicts[i]);
      if (verdict["verdict"] == "ok" || verdict["verdict"] == "mismatch") {
        // Checked with an algorithm chosen for its length, whose digest it carries.
        const std::string algorithm = verdict["algorithm"];
        EXPECT_TRUE(std::any_of(choices.begin(), choices.end(),
                                [&](const json& choice) { return choice["chosen"] == algorithm; }));
        EXPECT_EQ(verdict["actual"], digest_of(algorithm_named(algorithm),
                                               testing::read_file(dir_ / checked.paths[i])));
      }
    }
  }
}

// However often a file is listed, and with whatever algorithms, it is examined and hashed once,
// with all of them: its bytes count once in the progress and in the answer.
TEST_F(VerifyCommands, AFileListedTwiceGetsTwoVerdictsAndIsHashedOnce) {
  testing::write_file(dir_ / "a", std::string(70'000, 'a'));
  testing::write_file(dir_ / "b", "bravo\n");
  std::mutex mutex;
  std::map<std::string, int> opened;
  state_.engine.read = [&](int fd, void* buffer, std::size_t size) -> ssize_t {
    if (::lseek(fd, 0, SEEK_CUR) == 0) {
      const std::lock_guard lock(mutex);
      ++opened[fs::path(path_of(fd)).filename()];
    }
    return ::read(fd, buffer, size);
  };
  const auto tagged = [this](HashAlgorithm algorithm, const std::string& tag,
                             const std::string& name) {
    return tag + " (" + name + ") = " + digest_of(algorithm, testing::read_file(dir_ / name));
  };
  using enum HashAlgorithm;

  struct Case {
    std::string list;
    std::vector<std::string> lines;
    std::vector<std::string> verdicts;
  };

  const Case cases[] = {
      {"SHA256SUMS",
       {line(sha256, "a"), line(sha256, "b"), std::string(64, 'f') + "  a"},
       {"ok", "ok", "mismatch"}},
      {"SUMS.bsd",
       {tagged(md5, "MD5", "a"), tagged(sha256, "SHA256", "a"), line(sha1, "b")},
       {"ok", "ok", "ok"}},
      // The file that settles one length is hashed with the candidates of the other length too.
      {"CHECKSUMS", {line(sha512, "a"), line(blake3, "b"), line(blake3, "a")}, {"ok", "ok", "ok"}},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    opened.clear();
    const Checked checked = verify(write_list(c.list, c.lines), ++id);
    ASSERT_EQ(checked.verdicts.size(), c.verdicts.size());
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
      EXPECT_EQ(checked.verdicts.at(i)["verdict"], c.verdicts[i]) << "entry " << i;
    }
    EXPECT_EQ(opened, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
    EXPECT_EQ(checked.answer["totalBytes"], 70'006);
    ASSERT_FALSE(checked.progress.empty());
    const json& last = checked.progress.back();
    EXPECT_EQ(last["filesTotal"], 2);
    EXPECT_EQ(last["filesDone"], 2);
    EXPECT_EQ(last["bytesTotal"], 70'006);
    EXPECT_EQ(last["bytesDone"], 70'006);
  }
}

// A name read up to a NUL byte would be another file's: a line of a list of lines that holds one
// is unreadable, and a list whose records end in NUL bytes is read record by record. No NUL byte
// reaches the page.
TEST_F(VerifyCommands, ANulByteNeverCutsANameShortAndNeverReachesThePage) {
  testing::write_file(dir_ / "a", "alpha\n");
  testing::write_file(dir_ / "b", "bravo\n");
  const std::string a = digest_of(HashAlgorithm::sha256, "alpha\n");
  const std::string b = digest_of(HashAlgorithm::sha256, "bravo\n");
  const std::string nul(1, '\0');

  struct Case {
    std::string what;
    std::string bytes;
    std::vector<std::string> verdicts;  // by entry
    std::size_t unreadable_lines;
  };

  const Case cases[] = {
      {"a name that runs on past a NUL", a + "  a" + nul + ".txt\n" + b + "  b\n", {"ok"}, 1},
      {"NUL-separated records", a + "  a" + nul + b + "  b" + nul, {"ok", "ok"}, 0},
      {"a NUL list that wrongly names a", a + "  b" + nul + a + "  a" + nul, {"mismatch", "ok"}, 0},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::write_file(dir_ / "SHA256SUMS", c.bytes);
    const Checked checked = verify(dir_ / "SHA256SUMS", ++id);
    EXPECT_EQ(checked.answer["unreadableLines"], c.unreadable_lines);
    ASSERT_EQ(checked.verdicts.size(), c.verdicts.size());
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
      EXPECT_EQ(checked.verdicts.at(i)["verdict"], c.verdicts[i]) << checked.paths[i];
    }
    for (const std::string& message : platform_.fake_channel(2 * id + 1)->messages()) {
      EXPECT_EQ(message.find("\\u0000"), std::string::npos) << message;
      EXPECT_EQ(message.find('\0'), std::string::npos);
    }
  }
}

// An entry whose algorithm Tarnvell does not compute is unsupported, named as the list names it,
// without a look at its file; the file's other entries are checked as ever.
TEST_F(VerifyCommands, AnAlgorithmTarnvellDoesNotComputeIsUnsupportedNeverGuessed) {
  testing::write_file(dir_ / "a", "alpha\n");
  const std::string lines = "WHIRLPOOL (a) = " + std::string(128, '0') +
                            "\nSHA256 (a) = " + digest_of(HashAlgorithm::sha256, "alpha\n") +
                            "\nBLAKE2b-224 (gone) = " + std::string(56, '0') +
                            "\nXXH64 (a) = e56631e04077c052\n";
  testing::write_file(dir_ / "CHECKSUMS", lines);
  const Checked checked = verify(dir_ / "CHECKSUMS", 1);
  ASSERT_EQ(checked.verdicts.size(), 4u);
  EXPECT_EQ(checked.verdicts.at(0), json::parse(R"({"index":0,"verdict":"unsupported",
                                                    "algorithm":"WHIRLPOOL"})"));
  EXPECT_EQ(checked.verdicts.at(1)["verdict"], "ok");
  EXPECT_EQ(checked.verdicts.at(2), json::parse(R"({"index":2,"verdict":"unsupported",
                                                    "algorithm":"BLAKE2b-224"})"));
  EXPECT_EQ(checked.verdicts.at(3)["verdict"], "ok");
  EXPECT_EQ(checked.verdicts.at(3)["algorithm"], "XXH64");
  EXPECT_EQ(checked.answer["unsupported"], 2);
  EXPECT_EQ(checked.answer["ok"], 2);
  EXPECT_EQ(checked.answer["totalBytes"], 6);
  EXPECT_EQ(checked.progress.back()["filesTotal"], 1);
}

// The list names every file before the first is checked, so the totals are final from the start:
// the distinct files to hash, without those missing and without a second count of a file listed
// twice.
TEST_F(VerifyCommands, ProgressHasItsFinalTotalsFromTheStartAndEndsAtOneHundredPercent) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    testing::write_file(dir_ / name, std::string(200'000, static_cast<char>('a' + i)));
    lines.push_back(line(HashAlgorithm::sha256, name));
  }
  lines.push_back(lines.front());
  lines.push_back(std::string(64, '0') + "  gone");
  const fs::path list = write_list("SHA256SUMS", lines);
  // Slow enough reads that the run sends several progress messages.
  state_.engine.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return ::read(fd, buffer, size);
  };
  const Checked checked = verify(list, 1);
  EXPECT_EQ(checked.answer["ok"], 21);
  EXPECT_EQ(checked.answer["missing"], 1);
  ASSERT_GE(checked.progress.size(), 2u);
  for (std::size_t i = 0; i < checked.progress.size(); ++i) {
    SCOPED_TRACE(checked.progress[i].dump());
    const json& message = checked.progress[i];
    EXPECT_EQ(message["listingDone"], true);
    EXPECT_EQ(message["filesTotal"], 20);
    EXPECT_EQ(message["bytesTotal"], 20 * 200'000);
    if (i + 1 < checked.progress.size()) {
      EXPECT_LT(message["percentage"].get<double>(), 100.0);
    }
  }
  EXPECT_EQ(checked.progress.back()["percentage"], 100.0);
  EXPECT_EQ(checked.progress.back()["filesDone"], 20);
}

// A file in a folder the user may not enter exists: it cannot be checked, but it is not missing.
// So is a file the user may not open.
TEST_F(VerifyCommands, AFileThatCannotBeExaminedForLackOfPermissionIsUnreadableNotMissing) {
  fs::permissions(dir_.path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  fs::create_directory(dir_ / "locked");
  testing::write_file(dir_ / "locked" / "secret", "secret\n");
  testing::write_file(dir_ / "private", "private\n");
  testing::write_file(dir_ / "open", "open\n");
  const fs::path list = write_list(
      "SHA256SUMS", {line(HashAlgorithm::sha256, "open"), std::string(64, '0') + "  locked/secret",
                     line(HashAlgorithm::sha256, "private")});
  fs::permissions(dir_ / "locked", fs::perms::none);
  fs::permissions(dir_ / "private", fs::perms::none);
  const std::string rows = testing::as_unprivileged([&] {
    const Checked checked = verify(list, 1);
    json rows = json::array();
    for (const auto& [index, verdict] : checked.verdicts) {
      rows.push_back({verdict["verdict"], verdict.value("reason", "")});
    }
    return rows.dump();
  });
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(json::parse(rows), json::parse(R"j([["ok",""],
                            ["unreadable","Permission denied (os error 13)"],
                            ["unreadable","Failed to open file: Permission denied (os error 13)"]])j"));
}

// A list that is no regular file is refused at once, before a byte of it is read: a named pipe,
// with no writer or with one that holds it open and never closes it, a device that never ends,
// a kernel file that only claims to be regular (as /proc/kmsg does, which waits for the kernel's
// messages for good and takes them from whoever else reads them), a folder.
TEST_F(VerifyCommands, AListThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "SHA256SUMS").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "held.sha256").c_str(), 0600), 0);
  const int held_reader = ::open((dir_ / "held.sha256").c_str(), O_RDONLY | O_NONBLOCK);
  const int held_writer = ::open((dir_ / "held.sha256").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(held_writer, 0);
  const std::string line = std::string(64, '0') + "  a\n";
  ASSERT_EQ(::write(held_writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  fs::create_directory(dir_ / "MD5SUMS");

  struct Case {
    fs::path list;
    std::string error;
  };

  const Case cases[] = {
      {dir_ / "SHA256SUMS", "The checksum list is not a regular file: it is a named pipe"},
      {dir_ / "held.sha256", "The checksum list is not a regular file: it is a named pipe"},
      {"/dev/zero", "The checksum list is not a regular file: it is a device"},
      {"/dev/urandom", "The checksum list is not a regular file: it is a device"},
      {"/proc/self/status", "The checksum list is not a regular file: it is a kernel file"},
      {dir_ / "MD5SUMS", "The checksum list is not a regular file: it is a folder"},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const auto answer = start_verify(c.list, ++id)->wait_for(std::chrono::seconds(5));
    ASSERT_TRUE(answer.has_value()) << "no answer within 5 s";
    EXPECT_EQ(*answer, testing::rejected(c.error));
    EXPECT_TRUE(platform_.fake_channel(2 * id + 1)->messages().empty());
  }
  ::close(held_writer);
  ::close(held_reader);
}

// A list of a million lines: reading it, sending its entries and examining its files all look at
// the cancel, so the answer comes within about a second whichever of them it lands in (measured
// and printed; the bound here leaves room for a busy machine), and at most the batch under way
// goes out after it.
TEST_F(VerifyCommands, ACancelOfAMillionLineListIsAnsweredPromptlyWhateverItIsDoing) {
  // The allocator as the program sets it up: what millions of entries free goes back as it does
  // there.
  keep_large_blocks_apart();
  constexpr int LINES = 1'000'000;
  std::string text;
  text.reserve(static_cast<std::size_t>(LINES) * 90);
  char line[128];
  for (int i = 0; i < LINES; ++i) {
    // Files that are not there: each is examined and found missing, never hashed.
    std::snprintf(line, sizeof line, "%064x  album-%03d/IMG_%07d.jpg\n", i, i / 1000, i);
    text += line;
  }
  testing::write_file(dir_ / "SHA256SUMS", text);
  text = {};

  struct Case {
    std::string name;
    std::string kind;  // the message whose first arrival cancels; empty: cancel on a timer
  };

  const Case cases[] = {
      {"while the list is read", ""},
      {"after the first entries went out", "listed"},
      {"while the files are examined", "verdicts"},
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t calc = ++id;
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> cancelled_at;
    std::size_t sent_at_cancel = 0;
    const auto cancel = [&, calc](std::size_t sent) {
      {
        const std::lock_guard lock(mutex);
        if (cancelled_at) {
          return;
        }
        cancelled_at = std::chrono::steady_clock::now();
        sent_at_cancel = sent;
      }
      EXPECT_EQ(testing::call_command(handler_, platform_, "cancel_verify",
                                      R"({"calcId":)" + std::to_string(calc) + "}"),
                resolved("null"));
    };
    const auto results = platform_.fake_channel(2 * calc + 1);
    results->discard_messages();
    if (!c.kind.empty()) {
      results->on_send([&](std::size_t sent_before, const std::string& message) {
        if (message.find(R"("kind":")" + c.kind + '"') != std::string::npos) {
          cancel(sent_before + 1);
        }
      });
    }
    const auto reply = start_verify(dir_ / "SHA256SUMS", calc);
    if (c.kind.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      cancel(results->count());
    }
    const auto answer = reply->wait_for(std::chrono::seconds(120));
    const auto answered_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(answer && answer->resolved) << (answer ? answer->text : "no answer");
    ASSERT_TRUE(cancelled_at.has_value()) << "the run ended before its cancel";
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(answered_at - *cancelled_at);
    std::printf("[ measure  ] cancelled %s: answered %lld ms after the cancel\n", c.name.c_str(),
                static_cast<long long>(waited.count()));
    EXPECT_LT(waited, std::chrono::seconds(5));
    const json summary = json::parse(answer->text);
    EXPECT_EQ(summary["status"], "cancelled");
    if (summary.contains("notChecked")) {
      EXPECT_GT(summary["notChecked"].get<int>(), 0);
    }
    EXPECT_LE(results->count(), sent_at_cancel + 1);
  }
}

}  // namespace
}  // namespace tarnvell::core
