/*
 * Drives the command handler made by make_command_handler with JSON argument text, using a
 * temporary directory, a FakePlatform and FakeWorkers, and checks answers, worker spawns, cancel
 * registries, dialogs, opened paths and progress channels. The fixture fills AppState before
 * building the handler, and later changes to state_, such as a new engine.read or offered paths,
 * take effect on the next call. Immediate commands answer before the handler returns; the others
 * go through a worker. Malformed arguments must be rejected without touching any registry. A death
 * test measures resident memory in a child process after three large text hashes.
 */
#include "core/commands/command_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/command_args.h"
#include "core/runtime/heap_memory.h"
#include "core/testing/fakes.h"
#include "hasher/catalogue.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::FakePlatform;
using testing::FakeReply;
using testing::FakeWorkers;
using testing::rejected;
using testing::resolved;
using testing::TempDir;

// Every key of the catalogue, on.
const std::string ALL_OPTIONS = [] {
  // Built once during static initialisation from the catalogue itself, so a request with
  // ALL_OPTIONS asks for exactly ALGORITHM_COUNT digests.
  nlohmann::json options = nlohmann::json::object();
  for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
    options[std::string(info.key)] = true;
  }
  return options.dump();
}();

class CommandTable : public ::testing::Test {
 protected:
  // The environment lambda answers no value for every variable, so only the marker file decides
  // is_flatpak; the marker names a file that does not exist until a test writes it.
  CommandTable() {
    state_.sandbox.environment = [](const char*) { return std::optional<std::string>(); };
    state_.sandbox.marker_file = dir_ / "no-marker";
    state_.help_sandbox_prefix = dir_ / "app";
    state_.workers = &workers_;
    // Built last, once every field it reads has been set.
    handler_ = make_command_handler(state_);
  }

  // Arguments default to an empty JSON object, which the cancel commands read as no id.
  std::optional<Answer> call(std::string name, std::string args = "{}") {
    return testing::call_command(handler_, platform_, std::move(name), std::move(args));
  }

  // Declared first so the temporary directory exists before the constructor body builds paths
  // under it.
  TempDir dir_;
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
};

// Matching is exact: a different case, a trailing space or newline, an empty name or another
// plugin's command all fall through.
TEST_F(CommandTable, DeclinesNamesOutsideTheTableExactly) {
  for (const char* name : {"Calculate_file_hash", "IS_FLATPAK", "is_flatpak ", "", "isFlatpak",
                           "plugin:dialog|open", "cancel_file_hash\n"}) {
    SCOPED_TRACE(name);
    auto reply = std::make_shared<FakeReply>();
    // A declined name returns false, never answers the reply and never spawns a worker.
    EXPECT_FALSE(handler_({name, "{}", reply, &platform_}));
    EXPECT_EQ(reply->answer_count(), 0);
  }
  EXPECT_EQ(workers_.spawned(), 0);
}

// Each of these answers exactly once before the handler call returns, with no worker spawned.
TEST_F(CommandTable, ImmediateCommandsAnswerOnTheCallingThreadBeforeReturning) {
  for (const char* name : {"is_flatpak", "cancel_file_hash", "cancel_text_hash"}) {
    SCOPED_TRACE(name);
    auto reply = std::make_shared<FakeReply>();
    ASSERT_TRUE(handler_({name, "{}", reply, &platform_}));
    ASSERT_TRUE(reply->answer().has_value());
    EXPECT_EQ(reply->answer_count(), 1);
  }
  EXPECT_EQ(workers_.spawned(), 0);
  EXPECT_EQ(call("is_flatpak"), resolved("false"));
  // Writing the marker file flips the next is_flatpak answer, so the file is checked on every
  // call, not once at startup.
  testing::write_file(dir_ / "no-marker", "");
  EXPECT_EQ(call("is_flatpak"), resolved("true"));
}

// Paths offered to opened_paths are handed out once: the first take answers them, each with its
// kind, and the next take answers null again.
TEST_F(CommandTable, TakeOpenedPathsAnswersWhatWaitsOnceWithWhatEachNames) {
  EXPECT_EQ(call("take_opened_paths"), resolved("null"));
  testing::write_file(dir_ / "a.iso", "iso");
  // One path exists as a file and one does not, giving the kinds file and missing.
  state_.opened_paths.offer({(dir_ / "a.iso").string(), (dir_ / "gone").string()});
  const nlohmann::json expected = {{"paths",
                                    {{{"path", (dir_ / "a.iso").string()}, {"kind", "file"}},
                                     {{"path", (dir_ / "gone").string()}, {"kind", "missing"}}}}};
  const auto answer = call("take_opened_paths");
  ASSERT_TRUE(answer && answer->resolved) << (answer ? answer->text : "no answer");
  EXPECT_EQ(nlohmann::json::parse(answer->text), expected);
  EXPECT_EQ(call("take_opened_paths"), resolved("null"));
}

// A worker is spawned even for these empty arguments, which several of the commands reject.
TEST_F(CommandTable, BackgroundCommandsRunOnAWorker) {
  for (const char* name :
       {"calculate_file_hash", "calculate_text_hash", "export_hashes", "open_help_documentation",
        "take_opened_paths", "classify_paths", "open_containing_folder"}) {
    SCOPED_TRACE(name);
    const int before = workers_.spawned();
    EXPECT_TRUE(call(name).has_value());
    EXPECT_EQ(workers_.spawned(), before + 1);
  }
}

// With no calcId the file cancel hits the registered id 4. A null calcId counts as absent, and an
// id nobody has registered yet is kept as pending, which is the single pending entry checked
// after.
TEST_F(CommandTable, CancelWithEmptyArgumentsMeansNoId) {
  auto token = state_.file_hash_cancel.register_id(4);
  ASSERT_TRUE(token && *token);
  EXPECT_EQ(call("cancel_file_hash", "{}"), resolved("null"));
  EXPECT_TRUE((*token)->is_cancelled());
  EXPECT_EQ(call("cancel_text_hash", R"({"calcId":null})"), resolved("null"));
  EXPECT_EQ(call("cancel_text_hash", R"({"calcId":12})"), resolved("null"));
  EXPECT_EQ(state_.text_hash_cancel.snapshot().pending_count, 1u);
}

TEST_F(CommandTable, TextHashWithoutCalcIdIsRejectedAndStartsNothing) {
  // The snapshot is compared whole afterwards, so a rejected call must leave no pending or started
  // id behind.
  const auto before = state_.text_hash_cancel.snapshot();
  EXPECT_EQ(call("calculate_text_hash", R"({"text":"abc","options":{"md5":true}})"),
            rejected("invalid args `calcId` for command `calculate_text_hash`: missing required "
                     "key"));
  EXPECT_EQ(state_.text_hash_cancel.snapshot(), before);
}

TEST_F(CommandTable, ExtraKeysAreIgnored) {
  // Unknown keys, at the top level and inside options, are skipped rather than rejected; only md5
  // is computed here.
  EXPECT_EQ(
      call("calculate_text_hash",
           R"({"status":"completed","text":"abc","options":{"md5":true,"nope":true},"calcId":1})"),
      resolved(R"({"status":"completed","hashes":[{"type":"MD5",)"
               R"("hash":"900150983cd24fb0d6963f7d28e17f72"}]})"));  // RFC 1321, appendix A.5
  // The extra reason key is likewise ignored by the cancel command.
  EXPECT_EQ(call("cancel_file_hash", R"({"calcId":3,"reason":"user"})"), resolved("null"));
}

TEST_F(CommandTable, MalformedArgumentsGetTheArgumentErrorAndChangeNothing) {
  struct Case {
    const char* command;
    std::string args;
    std::string error_start;
  };

  // Five thousand nested arrays as the calcId value; the call must still come back as an ordinary
  // argument error.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  // One flag more than the catalogue has rows.
  std::string too_many_flags = "[true";
  for (std::size_t i = 0; i < hasher::ALGORITHM_COUNT; ++i) {
    too_many_flags += ",true";
  }
  too_many_flags += "]";
  // Each error begins with the offending key and the command; where the detail is not fixed only
  // the prefix is checked. A top-level array or string is reported against the first key the
  // command reads, calcId or filePath.
  const Case cases[] = {
      {"cancel_file_hash", R"({"calcId":-1})",
       "invalid args `calcId` for command `cancel_file_hash`: expected an unsigned 64-bit "
       "integer, found -1"},
      {"cancel_text_hash", R"({"calcId":2.5})",
       "invalid args `calcId` for command `cancel_text_hash`: expected an unsigned 64-bit "
       "integer, found 2.5"},
      {"cancel_text_hash", R"({"calcId":"9"})",
       "invalid args `calcId` for command `cancel_text_hash`: expected an unsigned 64-bit "
       "integer, found string"},
      {"cancel_file_hash", "[]", "invalid args `calcId` for command `cancel_file_hash`: "},
      {"cancel_file_hash", R"({"calcId":)" + deep + "}",
       "invalid args `calcId` for command `cancel_file_hash`: "},
      {"calculate_text_hash", R"({"text":5,"options":{},"calcId":1})",
       "invalid args `text` for command `calculate_text_hash`: expected a string, found number"},
      {"calculate_text_hash", "{\"text\":\"\xC3\x28\",\"options\":{},\"calcId\":1}",
       "invalid args `text` for command `calculate_text_hash`: "},
      {"calculate_text_hash", R"({"text":"a","options":{"md5":1},"calcId":1})",
       "invalid args `options` for command `calculate_text_hash`: "},
      {"calculate_text_hash", R"({"text":"a","options":)" + too_many_flags + R"(,"calcId":1})",
       "invalid args `options` for command `calculate_text_hash`: "},
      {"calculate_text_hash", R"({"text":"a","options":{},"calcId":-5})",
       "invalid args `calcId` for command `calculate_text_hash`: expected an unsigned 64-bit "
       "integer, found -5"},
      {"calculate_file_hash", R"({"options":{},"calcId":1,"onProgress":{"__channel__":1}})",
       "invalid args `filePath` for command `calculate_file_hash`: missing required key"},
      {"calculate_file_hash", R"({"filePath":"/x","options":{},"calcId":1,"onProgress":3})",
       "invalid args `onProgress` for command `calculate_file_hash`: "},
      {"calculate_file_hash", R"({"filePath":"/x","options":{},"calcId":1})",
       "invalid args `onProgress` for command `calculate_file_hash`: missing required key"},
      {"calculate_file_hash", "\"just a string\"",
       "invalid args `filePath` for command `calculate_file_hash`: "},
      {"export_hashes", R"({"defaultFileName":"x","hashes":[]})",
       "invalid args `format` for command `export_hashes`: missing required key"},
      {"export_hashes", R"({"format":"csv","defaultFileName":"x","hashes":[{"type":"a"}]})",
       "invalid args `hashes` for command `export_hashes`: "},
      {"export_hashes",
       R"({"format":"csv","defaultFileName":"x","hashes":[{"type":"a","hash":"b","hash":"c"}]})",
       "invalid args `hashes` for command `export_hashes`: duplicate field `hash`"},
      {"export_hashes", R"({"format":"csv","defaultFileName":"x","hashes":{"type":"a"}})",
       "invalid args `hashes` for command `export_hashes`: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.substr(0, 80));
    // Snapshots of both registries are taken per case so each rejection can be shown to change
    // nothing.
    const auto files = state_.file_hash_cancel.snapshot();
    const auto texts = state_.text_hash_cancel.snapshot();
    auto answer = call(c.command, c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->resolved);
    EXPECT_TRUE(answer->text.starts_with(c.error_start)) << answer->text;
    EXPECT_EQ(state_.file_hash_cancel.snapshot(), files);
    EXPECT_EQ(state_.text_hash_cancel.snapshot(), texts);
  }
  // No case may open a dialog or send progress on channel 1, the channel several of the cases
  // name.
  EXPECT_TRUE(platform_.dialogs().empty());
  EXPECT_TRUE(platform_.fake_channel(1)->messages().empty());
}

TEST_F(CommandTable, FileHashSendsProgressOnTheNamedChannel) {
  // 200000 bytes is enough for progress messages; the last message on channel 77 must report 100
  // percent.
  testing::write_file(dir_ / "f.bin", std::string(200000, 'z'));
  const std::string args = R"({"filePath":")" + (dir_ / "f.bin").string() + R"(","options":)" +
                           ALL_OPTIONS + R"(,"calcId":1,"onProgress":{"__channel__":77}})";
  auto answer = call("calculate_file_hash", args);
  ASSERT_TRUE(answer && answer->resolved) << answer->text;
  const auto parsed = nlohmann::json::parse(answer->text);
  // One digest per catalogue row, because ALL_OPTIONS turns every key on.
  EXPECT_EQ(parsed["hashes"].size(), hasher::ALGORITHM_COUNT);
  EXPECT_EQ(parsed["totalBytes"], 200000);
  const auto messages = platform_.fake_channel(77)->messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(nlohmann::json::parse(messages.back())["percentage"], 100.0);
}

TEST_F(CommandTable, FilePathsAreCheckedWholeAndAnyNameTheSystemHoldsIsHashed) {
  // A Latin-1 name: the byte 0xE9 alone is not UTF-8.
  const std::string latin1 = (dir_ / "r\xE9.bin").string();
  const std::string regular = (dir_ / "reg.bin").string();
  testing::write_file(latin1, "abc");
  testing::write_file(regular, "abc");
  // Builds a full file-hash request around a path given as page text, encoded by nlohmann::json so
  // escapes survive.
  const auto file_hash = [&](const std::string& page_path, std::uint64_t id) {
    return call("calculate_file_hash", R"({"filePath":)" + nlohmann::json(page_path).dump() +
                                           R"(,"options":{"md5":true},"calcId":)" +
                                           std::to_string(id) +
                                           R"(,"onProgress":{"__channel__":1}})");
  };
  // RFC 1321, appendix A.5.
  const auto md5_of_abc = resolved(R"({"status":"completed","hashes":[{"type":"MD5",)"
                                   R"("hash":"900150983cd24fb0d6963f7d28e17f72"}],)");

  // This spelling of the name must resolve and hash three bytes, matching the MD5 of abc, the
  // content written to both files.
  const std::string page_form = (dir_ / "r").string() + std::string("\0\xC3\xA9.bin", 7);
  auto answer = file_hash(page_form, 1);
  ASSERT_TRUE(answer && answer->resolved) << answer->text;
  EXPECT_TRUE(answer->text.starts_with(md5_of_abc.text)) << answer->text;

  // A NUL inside or at the end of an otherwise valid path is rejected before any id is registered,
  // so the snapshot stays as it was.
  const auto before = state_.file_hash_cancel.snapshot();
  EXPECT_EQ(file_hash(regular + std::string("\0tail", 5), 2), rejected("Path contains a NUL byte"));
  EXPECT_EQ(file_hash(regular + std::string(1, '\0'), 3), rejected("Path contains a NUL byte"));
  EXPECT_EQ(state_.file_hash_cancel.snapshot(), before);
}

// A lone surrogate escape in JSON text is turned into the program's own messages, one for text and
// one for every path-taking command.
TEST_F(CommandTable, AnUnpairedSurrogateFromThePageGetsOurOwnWords) {
  EXPECT_EQ(call("calculate_text_hash", R"({"text":"\ud800","options":{"md5":true},"calcId":1})"),
            rejected(UNPAIRED_SURROGATE_IN_TEXT));
  EXPECT_EQ(call("calculate_file_hash", R"({"filePath":"/tmp/\udc00","options":{"md5":true},)"
                                        R"("calcId":1,"onProgress":{"__channel__":1}})"),
            rejected(UNPAIRED_SURROGATE_IN_PATH));
  EXPECT_EQ(call("export_hashes", R"({"format":"csv","defaultFileName":"\udbff.csv","hashes":[]})"),
            rejected(UNPAIRED_SURROGATE_IN_PATH));
  EXPECT_EQ(call("classify_paths", R"({"paths":["/tmp/a","/tmp/\udc00"]})"),
            rejected(UNPAIRED_SURROGATE_IN_PATH));
  EXPECT_EQ(call("find_published_digest", R"({"filePath":"/tmp/\ud800SUMS"})"),
            rejected(UNPAIRED_SURROGATE_IN_PATH));
  // No text run was started and export opened no save dialog.
  EXPECT_EQ(state_.text_hash_cancel.snapshot().highest_started_id, 0u);
  EXPECT_TRUE(platform_.dialogs().empty());
}

// A reloaded page is a new page: what the earlier document started is cancelled, whether it was
// running already or still on its way to its registration.
TEST_F(CommandTable, ANewDocumentCancelsTheCalculationsOfTheEarlierOne) {
  // Document 1 is reported first so the file hash below belongs to a known document.
  const shell::DocumentChanged document_changed = make_document_changed_handler(state_);
  document_changed(1);
  testing::write_file(dir_ / "f", std::string(100000, 'f'));

  std::mutex mutex;
  std::condition_variable changed;
  bool reading = false;
  bool go_on = false;
  state_.engine.processor_count = 1;
  // The replaced read marks that reading began and then blocks until go_on, holding the hash
  // mid-run so the document change arrives while it is active.
  state_.engine.read = [&](int fd, void* buffer, std::size_t size) {
    std::unique_lock lock(mutex);
    reading = true;
    changed.notify_all();
    changed.wait(lock, [&] { return go_on; });
    return ::read(fd, buffer, size);
  };
  const std::string file_args = R"({"filePath":")" + (dir_ / "f").string() +
                                R"(","options":{"sha256":true},"calcId":5,)"
                                R"("onProgress":{"__channel__":1}})";
  auto running = std::make_shared<FakeReply>();
  // The fifth field names the document that issued the call.
  ASSERT_TRUE(handler_({"calculate_file_hash", file_args, running, &platform_, 1}));
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reading; });
  }
  // Every other kind of run the page can start is cancelled with it.
  auto text_token = state_.text_hash_cancel.register_id(9);
  auto files_token = state_.files_hash_cancel.register_id(9);
  auto verify_token = state_.verify_cancel.register_id(9);
  ASSERT_TRUE(text_token && *text_token);
  ASSERT_TRUE(files_token && *files_token);
  ASSERT_TRUE(verify_token && *verify_token);

  // Reporting document 2 must cancel the active file hash and every registered token.
  document_changed(2);
  EXPECT_TRUE(state_.file_hash_cancel.snapshot().active_cancelled);
  EXPECT_TRUE((*text_token)->is_cancelled());
  EXPECT_TRUE((*files_token)->is_cancelled());
  EXPECT_TRUE((*verify_token)->is_cancelled());
  {
    std::lock_guard lock(mutex);
    go_on = true;
  }
  changed.notify_all();
  // Only after the reader is released can the worker notice the cancellation and answer cancelled.
  EXPECT_EQ(running->wait(), resolved(R"({"status":"cancelled"})"));

  // A call the earlier document made that registers only now is cancelled all the same; the
  // new document's calls run, and so do those of a document not reported yet.
  for (const auto& [document, answer_start] :
       {std::pair{1, R"({"status":"cancelled"})"}, std::pair{2, R"({"status":"completed")"},
        std::pair{3, R"({"status":"completed")"}}) {
    SCOPED_TRACE(document);
    auto reply = std::make_shared<FakeReply>();
    ASSERT_TRUE(handler_(
        {"calculate_text_hash",
         R"({"text":"abc","options":{"md5":true},"calcId":)" + std::to_string(10 + document) + "}",
         reply, &platform_, static_cast<std::uint64_t>(document)}));
    const Answer answer = reply->wait();
    EXPECT_TRUE(answer.resolved && answer.text.starts_with(answer_start)) << answer.text;
  }
}

TEST_F(CommandTable, ExportThroughTheTable) {
  // The fake save dialog answers this path, standing for the user's choice.
  platform_.save_answer = dir_ / "out.csv";
  EXPECT_EQ(call("export_hashes", R"({"format":"csv","defaultFileName":"Tarnvell.csv",)"
                                  R"("hashes":[{"type":"SHA-256","hash":"abc"},["a,b","c"]]})"),
            resolved("true"));
  // A row may be an object or a two-element array; the field holding a comma is quoted.
  EXPECT_EQ(testing::read_file(dir_ / "out.csv"), "SHA-256,abc\n\"a,b\",c\n");
  // The format is matched case-sensitively, and an unknown one is rejected before any dialog
  // opens, so only one dialog is counted.
  EXPECT_EQ(call("export_hashes", R"({"format":"CSV","defaultFileName":"x","hashes":[]})"),
            rejected("Unsupported export format: CSV"));
  EXPECT_EQ(platform_.dialogs().size(), 1u);
  // With no save answer the dialog counts as dismissed and export answers false; txt is an
  // accepted format.
  platform_.save_answer.reset();
  EXPECT_EQ(call("export_hashes", R"({"format":"txt","defaultFileName":"x","hashes":[]})"),
            resolved("false"));
}

TEST_F(CommandTable, HelpThroughTheTable) {
  // Without a resources directory the help file cannot be found.
  EXPECT_EQ(call("open_help_documentation"),
            rejected("Help documentation file (docs/help.pdf) could not be found"));
  platform_.resources = dir_ / "res";
  fs::create_directories(dir_ / "res" / "docs");
  testing::write_file(dir_ / "res" / "docs" / "help.pdf", "%PDF");
  // Once resources/docs/help.pdf exists, that exact path is handed to the platform to open.
  EXPECT_EQ(call("open_help_documentation"), resolved("null"));
  EXPECT_EQ(platform_.opened(), std::vector<fs::path>{dir_ / "res" / "docs" / "help.pdf"});
}

TEST_F(CommandTable, OpenContainingFolderOpensTheFolderNeverTheFile) {
  struct Case {
    std::string args;
    std::optional<std::string> error;  // none: the folder is opened
  };

  fs::create_directories(dir_ / "photos");
  testing::write_file(dir_ / "photos" / "a.jpg", "jpg");
  testing::write_file(dir_ / "file", "not a folder");
  const auto path_args = [](const fs::path& path) {
    return nlohmann::json{{"path", path.string()}}.dump();
  };
  // Only the parent directory has to exist; a missing parent or a file in its place gives the
  // system error text, and relative paths are refused.
  const Case cases[] = {
      {path_args(dir_ / "photos" / "a.jpg"), std::nullopt},
      // The file may be gone since the table was drawn; its folder is still worth showing.
      {path_args(dir_ / "photos" / "gone.jpg"), std::nullopt},
      {path_args(dir_ / "missing" / "a.jpg"),
       "Failed to open folder: No such file or directory (os error 2)"},
      {path_args(dir_ / "file" / "a.jpg"), "Failed to open folder: Not a directory (os error 20)"},
      {path_args("photos/a.jpg"), "Not an absolute path: photos/a.jpg"},
      {"{}", "invalid args `path` for command `open_containing_folder`: missing required key"},
      {R"({"path":7})",
       "invalid args `path` for command `open_containing_folder`: expected a path string, found "
       "number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto before = platform_.opened().size();
    // On error nothing is opened; on success exactly one entry, the photos folder, is added.
    if (c.error) {
      const auto answer = call("open_containing_folder", c.args);
      EXPECT_EQ(answer, rejected(*c.error)) << (answer ? answer->text : "no answer");
      EXPECT_EQ(platform_.opened().size(), before);
    } else {
      EXPECT_EQ(call("open_containing_folder", c.args), resolved("null"));
      ASSERT_EQ(platform_.opened().size(), before + 1);
      EXPECT_EQ(platform_.opened().back(), dir_ / "photos");
    }
  }
}

TEST_F(CommandTable, AWorkerThatBreaksDownAnswersTheTaskFailure) {
  testing::write_file(dir_ / "f", "data");
  // A read that throws stands for a worker that breaks down mid-task.
  state_.engine.read = [](int, void*, std::size_t) -> ssize_t {
    throw std::runtime_error("reader exploded");
  };
  auto answer = call("calculate_file_hash",
                     R"({"filePath":")" + (dir_ / "f").string() +
                         R"(","options":{"md5":true},"calcId":1,"onProgress":{"__channel__":1}})");
  EXPECT_EQ(answer, rejected("Hash task failed: reader exploded"));
  // The failed run leaves no active id, so a later file hash is not blocked.
  EXPECT_EQ(state_.file_hash_cancel.snapshot().active_id, std::nullopt);

  // With spawning refused, each command answers its own task-failure text; export's invalid
  // arguments are never reached.
  workers_.fail_spawn = true;
  EXPECT_EQ(call("export_hashes", "{}"),
            rejected("Export task failed: no worker thread could be started"));
  EXPECT_EQ(call("open_help_documentation"),
            rejected("Help task failed: no worker thread could be started"));
}

// Resident memory of this process, from /proc/self/statm.
std::size_t resident_bytes() {
  // The second field of statm is the resident set in pages, multiplied by the page size.
  std::ifstream statm("/proc/self/statm");
  std::size_t total_pages = 0;
  std::size_t resident_pages = 0;
  statm >> total_pages >> resident_pages;
  return resident_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Three 100 MB texts through the real pool, as the program runs them: once idle, the process is
// back near its size before them. Measured in a fresh process, whose heap no other test has used.
TEST(LargeWork, TheMemoryOfThreeLargeTextsGoesBackOnceIdle) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps memory by its own rules";
#endif
  // The threadsafe style runs the child as a fresh execution of the test binary, so no earlier
  // test has touched its heap.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run_in_child = [] {
    // Called before any large allocation so the blocks it governs are placed accordingly.
    keep_large_blocks_apart();
    AppState state;
    FakePlatform platform;
    const shell::CommandHandler handler = make_command_handler(state);
    const std::size_t before = resident_bytes();
    // The texts run one after another, each waited for, so at most one 100 MB argument is alive at
    // a time.
    for (int id = 1; id <= 3; ++id) {
      std::string args = R"({"text":")" + std::string(100'000'000, 'x') +
                         R"(","options":{"sha256":true},"calcId":)" + std::to_string(id) + "}";
      auto reply = std::make_shared<FakeReply>();
      handler({"calculate_text_hash", std::move(args), reply, &platform});
      if (!reply->wait().resolved) {
        // Exit code 2 separates a rejected hash from a memory failure, code 1.
        std::exit(2);
      }
    }
    // The worker gives the memory back just after it has answered.
    constexpr std::size_t SLACK = 8u << 20;
    std::size_t after = resident_bytes();
    // Polls up to 100 times 50 ms, at most five seconds, for the worker to return its memory.
    for (int wait = 0; wait < 100 && after > before + SLACK; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      after = resident_bytes();
    }
    std::fprintf(stderr, "resident before %zu MiB, after %zu MiB\n", before >> 20, after >> 20);
    std::exit(after <= before + SLACK ? 0 : 1);
  };
  EXPECT_EXIT(run_in_child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarnvell::core
