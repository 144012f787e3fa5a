// The comparison commands through the command table: compare_paths on two folders (the entries,
// then the verdicts, then the counts), on two files (the verdict in the answer), its cancel, a
// reload that cancels it, export_comparison, and the argument errors of all three.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_args.h"
#include "core/commands/command_table.h"
#include "core/testing/fakes.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Answer;
using testing::FakePlatform;
using testing::FakeWorkers;
using testing::rejected;
using testing::resolved;
using testing::TempDir;

// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
constexpr const char* SHA256_ABC =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Fixture that drives the comparison commands through the real command table, with a fake platform
// and fake workers standing in for the shell.
class CompareCommands : public ::testing::Test {
 protected:
  // The handler is built from state_, so state_.workers must point at workers_ before
  // make_command_handler runs.
  CompareCommands() {
    state_.workers = &workers_;
    handler_ = make_command_handler(state_);
  }

  // Sends one command with its JSON arguments through the fake platform; the optional is empty
  // when the command gives no answer.
  std::optional<Answer> call(std::string name, std::string args) {
    return testing::call_command(handler_, platform_, std::move(name), std::move(args));
  }

  // compare_paths with SHA-256, progress on channel 1, entries and verdicts on 2.
  json compare(const fs::path& left, const fs::path& right, std::uint64_t id,
               bool every_digest = false) {
    // Paths go in page form, and the two channel objects are what the command uses to send
    // progress and rows. The algorithm is the lowercase key "sha256", while the answer names it
    // "SHA-256".
    const json args = {{"left", encode_page_path(left.string())},
                       {"right", encode_page_path(right.string())},
                       {"algorithm", "sha256"},
                       {"everyDigest", every_digest},
                       {"calcId", id},
                       {"onProgress", {{"__channel__", 1}}},
                       {"onResult", {{"__channel__", 2}}}};
    // On a missing or rejected answer the expectation fails and a null json comes back, so the
    // lookups that follow fail too instead of throwing.
    const auto answer = call("compare_paths", args.dump());
    EXPECT_TRUE(answer && answer->resolved) << (answer ? answer->text : "no answer");
    return answer && answer->resolved ? json::parse(answer->text) : json();
  }

  // The entries by path, each with its verdict row merged in.
  std::map<std::string, json> streamed() {
    // Listed entries are appended in the order they arrive. Each "compared" row then names its
    // entry by this vector's index.
    std::vector<json> entries;
    for (const std::string& message : platform_.fake_channel(2)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "listed") {
        // Each listed batch must start where the previous one ended, so the entries arrive in
        // order with no gap or overlap.
        EXPECT_EQ(parsed["offset"], entries.size());
        for (const json& entry : parsed["entries"]) {
          entries.push_back(entry);
        }
      } else {
        EXPECT_EQ(parsed["kind"], "compared");
        for (const json& row : parsed["rows"]) {
          // at() throws if a row names an entry that has not been listed yet.
          json& entry = entries.at(row["index"].get<std::size_t>());
          // A second row for the same entry would find a verdict already merged in, so this check
          // catches any entry decided twice.
          EXPECT_FALSE(entry.contains("verdict"));
          entry.update(row);
        }
      }
    }
    // Keyed by path so the tests can look rows up by name. A repeated path would overwrite the
    // earlier one.
    std::map<std::string, json> out;
    for (json& entry : entries) {
      const std::string path = entry["path"].get<std::string>();
      out[path] = std::move(entry);
    }
    return out;
  }

  TempDir dir_;
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
};

// Across both trees: same.txt is equal, changed.txt differs, moved.bin has the same bytes under
// another folder, and the non-UTF-8 name exists only on the left.
TEST_F(CompareCommands, TwoFoldersSendTheirEntriesThenTheVerdictsAndAnswerTheCounts) {
  fs::create_directories(dir_ / "left/old");
  fs::create_directories(dir_ / "right/new");
  testing::write_file(dir_ / "left/same.txt", "abc");
  testing::write_file(dir_ / "right/same.txt", "abc");
  testing::write_file(dir_ / "left/changed.txt", "abc");
  testing::write_file(dir_ / "right/changed.txt", "abd");
  testing::write_file(dir_ / "left/old/moved.bin", "moving");
  testing::write_file(dir_ / "right/new/moved.bin", "moving");
  testing::write_file(dir_ / "left/r\xe9.txt", "only here");
  const json answer = compare(dir_ / "left", dir_ / "right", 10);
  EXPECT_EQ(answer["status"], "completed");
  EXPECT_EQ(answer["mode"], "folders");
  EXPECT_EQ(answer["left"], (dir_ / "left").string());
  EXPECT_EQ(answer["algorithms"], json::array({"SHA-256"}));
  // Five entries: same.txt, changed.txt, the two moved.bin paths and the left-only name. A moved
  // file is counted once in "moved" but listed under both of its paths.
  EXPECT_EQ(answer["entries"], 5);
  for (const auto& [key, count] : std::map<std::string, int>{{"same", 1},
                                                             {"different", 1},
                                                             {"onlyLeft", 1},
                                                             {"onlyRight", 0},
                                                             {"moved", 1},
                                                             {"failed", 0},
                                                             {"skipped", 0},
                                                             {"notCompared", 0}}) {
    EXPECT_EQ(answer[key], count) << key;
  }
  const std::map<std::string, json> rows = streamed();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.at("same.txt")["verdict"], "same");
  EXPECT_EQ(rows.at("same.txt")["sides"], "both");
  // everyDigest is false, so a pair found equal side by side carries no digest.
  EXPECT_FALSE(rows.at("same.txt").contains("leftDigest"));
  const json& changed = rows.at("changed.txt");
  EXPECT_EQ(changed["verdict"], "different");
  EXPECT_EQ(changed["leftDigest"], SHA256_ABC);
  // "abc" and "abd" first differ at offset 2.
  EXPECT_EQ(changed["firstDifference"], 2);
  EXPECT_EQ(changed["leftSize"], 3);
  EXPECT_EQ(rows.at("old/moved.bin")["verdict"], "moved");
  EXPECT_EQ(rows.at("old/moved.bin")["side"], "left");
  EXPECT_EQ(rows.at("new/moved.bin")["side"], "right");
  // A name that is not UTF-8 travels in the page form.
  const json& latin1 = rows.at(std::string("r\0\xC3\xA9.txt", 8));
  EXPECT_EQ(latin1["verdict"], "onlyLeft");
  EXPECT_EQ(latin1["sides"], "left");
  EXPECT_FALSE(latin1.contains("rightSize"));
  // The files of both sides, each once: changed.txt's left file is read twice (side by side, then
  // for its digest), and counted once.
  const auto progress = platform_.fake_channel(1)->messages();
  ASSERT_FALSE(progress.empty());
  const json last = json::parse(progress.back());
  // Left holds 4 files (same, changed, moved, the left-only one) and right holds 3, so 7 in all.
  // Bytes: left 3+3+6+9 = 21, right 3+3+6 = 12, total 33.
  EXPECT_EQ(last["filesTotal"], 7);
  EXPECT_EQ(last["filesDone"], 7);
  EXPECT_EQ(last["bytesTotal"], 33);
  EXPECT_EQ(last["bytesDone"], 33);
}

// First, everyDigest makes a same pair carry its digest. Then a list beside a folder switches to
// list mode.
TEST_F(CompareCommands, EveryDigestGivesTheSameFilesTheirsAndAFolderBesideAListComparesWithIt) {
  fs::create_directories(dir_ / "left");
  fs::create_directories(dir_ / "right");
  testing::write_file(dir_ / "left/same.txt", "abc");
  testing::write_file(dir_ / "right/same.txt", "abc");
  json answer = compare(dir_ / "left", dir_ / "right", 10, true);
  EXPECT_EQ(streamed().at("same.txt")["rightDigest"], SHA256_ABC);

  // The list sits in dir_ itself and names left/same.txt relative to dir_, so it is compared
  // against the whole of dir_.
  testing::write_file(dir_ / "SHA256SUMS", std::string(SHA256_ABC) + "  left/same.txt\n");
  // The list is passed as left, yet the answer reports the folder as left and the list as right.
  answer = compare(dir_ / "SHA256SUMS", dir_.path(), 11);
  EXPECT_EQ(answer["mode"], "list");
  EXPECT_EQ(answer["left"], dir_.path().string());
  EXPECT_EQ(answer["right"], (dir_ / "SHA256SUMS").string());
  EXPECT_EQ(answer["same"], 1);
  EXPECT_EQ(answer["onlyLeft"], 1) << "right/same.txt is on disk and not in the list";
}

// Answers for two single files carry the verdict directly and stream nothing on channel 2.
TEST_F(CompareCommands, TwoFilesAnswerTheirVerdict) {
  testing::write_file(dir_ / "a", "abc");
  testing::write_file(dir_ / "b", "abc");
  testing::write_file(dir_ / "c", "abcdef");
  json answer = compare(dir_ / "a", dir_ / "b", 20);
  EXPECT_EQ(answer["mode"], "files");
  EXPECT_EQ(answer["verdict"], "identical");
  EXPECT_EQ(answer["algorithm"], "SHA-256");
  EXPECT_EQ(answer["digest"], SHA256_ABC);
  // Both 3-byte files are read in full: 3 + 3 = 6.
  EXPECT_EQ(answer["totalBytes"], 6);

  answer = compare(dir_ / "a", dir_ / "c", 21);
  EXPECT_EQ(answer["verdict"], "different");
  // "abc" ends where "abcdef" continues, so the first difference is at offset 3, the left file's
  // length.
  EXPECT_EQ(answer["firstDifference"], 3);
  EXPECT_EQ(answer["rightSize"], 6);

  // A missing right file is a failed verdict, not a rejected command; the reason keeps the OS
  // message.
  answer = compare(dir_ / "a", dir_ / "missing", 22);
  EXPECT_EQ(answer["verdict"], "failed");
  EXPECT_EQ(answer["side"], "right");
  EXPECT_EQ(answer["reason"], "Failed to open file: No such file or directory (os error 2)");
  EXPECT_TRUE(platform_.fake_channel(2)->messages().empty());

  // A file on the left with a folder on the right makes the file the checksum list. Because "abc"
  // names no file, the command is rejected instead.
  EXPECT_EQ(call("compare_paths", json({{"left", (dir_ / "a").string()},
                                        {"right", dir_.path().string()},
                                        {"algorithm", "sha256"},
                                        {"calcId", 23},
                                        {"onProgress", {{"__channel__", 1}}},
                                        {"onResult", {{"__channel__", 2}}}})
                                      .dump()),
            rejected(dir_.path().string() + "/a is no checksum list: it names no file"));
}

// Forty distinct 70,000-byte files on each side, so the run is long enough to be stopped partway
// through.
TEST_F(CompareCommands, ACancelOrAReloadEndsTheComparisonWithTheVerdictsSoFar) {
  fs::create_directories(dir_ / "left");
  fs::create_directories(dir_ / "right");
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    const std::string bytes(70'000, static_cast<char>(i));
    testing::write_file(dir_ / "left" / name, bytes);
    testing::write_file(dir_ / "right" / name, bytes);
  }
  // The same check runs twice, once stopped by cancel_compare and once by a document change, each
  // time under its own calcId.
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "a reload" : "a cancel");
    const std::uint64_t id = reload ? 31 : 30;
    // The callback stops the comparison while it is running. join waits for it to finish before
    // the answer is checked.
    testing::CancelMidRun cancel(state_.engine, 10, [&] {
      if (reload) {
        make_document_changed_handler(state_)(7);
      } else {
        // cancel_compare names the calcId of the run under way and resolves to null.
        EXPECT_EQ(call("cancel_compare", R"({"calcId":)" + std::to_string(id) + "}"),
                  resolved("null"));
      }
    });
    const json answer = compare(dir_ / "left", dir_ / "right", id);
    cancel.join();
    EXPECT_EQ(answer["status"], "cancelled");
    EXPECT_GT(answer["notCompared"].get<int>(), 0);
    // Every file pair is identical, so each one ends either as same or as not compared, and
    // nothing is lost.
    EXPECT_EQ(answer["same"].get<int>() + answer["notCompared"].get<int>(), 40);
  }
}

// Rows go in as JSON and come out as CSV with a fixed header of nine columns. A missing or null
// field becomes an empty cell.
TEST_F(CompareCommands, ExportComparisonWritesEachPathWithItsVerdictInWords) {
  const json rows = json::parse(R"j([
      {"path":"a.jpg","verdict":"same","leftSize":3,"rightSize":3,"algorithm":"BLAKE3"},
      {"path":"old/b\u0000\u00e9","verdict":"moved","leftSize":5,"algorithm":"BLAKE3",
       "leftHash":"00ff","otherPath":"new/b"},
      {"path":"locked","verdict":"failed","side":"right","leftSize":null,
       "reason":"Permission denied (os error 13)"}])j");
  // save_answer is the path the fake save dialog returns. When it is reset, the dialog is treated
  // as cancelled.
  platform_.save_answer = dir_ / "compared.csv";
  const json args = {{"format", "csv"}, {"defaultFileName", "compared.csv"}, {"rows", rows}};
  EXPECT_EQ(call("export_comparison", args.dump()), resolved("true"));
  // A failed verdict is written together with its side ("failed on the right"), and the page-form
  // path in the second row is written as the expected line shows, not in its page form.
  EXPECT_EQ(testing::read_file(dir_ / "compared.csv"),
            "File,Verdict,Left size,Right size,Algorithm,Left hash,Right hash,Other file,Reason\n"
            "a.jpg,same,3,3,BLAKE3,,,,\n"
            "old/b\xef\xbf\xbd,moved,5,,BLAKE3,00ff,,new/b,\n"
            "locked,failed on the right,,,,,,,Permission denied (os error 13)\n");
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  // The save dialog is offered only the extension of the requested format.
  EXPECT_EQ(platform_.dialogs()[0].extensions, std::vector<std::string>{"csv"});
  platform_.save_answer.reset();
  // With no path chosen, the export answers false and writes nothing.
  EXPECT_EQ(call("export_comparison", args.dump()), resolved("false"));
}

TEST_F(CompareCommands, MalformedArgumentsGetTheArgumentErrorAndStartNothing) {
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };

  // Both channel arguments are appended to most compare_paths cases, so each case fails on exactly
  // the one key it names.
  const std::string channels = R"("onProgress":{"__channel__":1},"onResult":{"__channel__":2})";
  // The surrogate case has neither an algorithm nor channels, yet the path error is what the test
  // expects.
  const Case cases[] = {
      {"compare_paths", R"({"right":"/b","algorithm":"sha256","calcId":1,)" + channels + "}",
       "invalid args `left` for command `compare_paths`: missing required key"},
      {"compare_paths",
       R"({"left":"/a","right":"","algorithm":"sha256","calcId":1,)" + channels + "}",
       "invalid args `right` for command `compare_paths`: a path is empty"},
      {"compare_paths",
       R"({"left":"/a","right":"/b","algorithm":"SHA-256","calcId":1,)" + channels + "}",
       "invalid args `algorithm` for command `compare_paths`: unknown algorithm key \"SHA-256\""},
      {"compare_paths",
       R"({"left":"/a","right":"/b","algorithm":"sha256","everyDigest":1,"calcId":1,)" + channels +
           "}",
       "invalid args `everyDigest` for command `compare_paths`: expected true or false, found "
       "number"},
      {"compare_paths", R"({"left":"/a","right":"/b","algorithm":"sha256","calcId":1})",
       "invalid args `onProgress` for command `compare_paths`: missing required key"},
      {"compare_paths", R"({"left":"\udc00","right":"/b"})", UNPAIRED_SURROGATE_IN_PATH},
      {"cancel_compare", R"({"calcId":"7"})",
       "invalid args `calcId` for command `cancel_compare`: expected an unsigned 64-bit integer, "
       "found string"},
      {"export_comparison", R"({"format":"csv","defaultFileName":"x","rows":[{"path":"a"}]})",
       "invalid args `rows` for command `export_comparison`: element 0: missing field `verdict`"},
      {"export_comparison",
       R"({"format":"csv","defaultFileName":"x","rows":[{"path":"a","verdict":"equal"}]})",
       "invalid args `rows` for command `export_comparison`: element 0: field `verdict`: "
       "expected same, different, onlyLeft, onlyRight, moved, failed, skipped or notCompared, "
       "found \"equal\""},
      {"export_comparison",
       R"({"format":"csv","defaultFileName":"x","rows":[{"path":"a","verdict":"failed",)"
       R"("side":"up"}]})",
       "invalid args `rows` for command `export_comparison`: element 0: field `side`: expected "
       "left or right, found \"up\""},
      {"export_comparison",
       R"({"format":"csv","defaultFileName":"x","rows":[{"path":"a","verdict":"moved",)"
       R"("otherPath":""}]})",
       "invalid args `rows` for command `export_comparison`: element 0: field `otherPath`: a path "
       "is empty"},
      {"export_comparison",
       R"({"format":"csv","defaultFileName":"x","rows":[{"path":"a","verdict":"same",)"
       R"("verdict":"same"}]})",
       "invalid args `rows` for command `export_comparison`: duplicate field `verdict`"},
  };
  // For each case, the calcId registry must be the same before and after the rejection, so no
  // rejected call registers a comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.substr(0, 90));
    const auto before = state_.compare_cancel.snapshot();
    EXPECT_EQ(call(c.command, c.args), rejected(c.error));
    EXPECT_EQ(state_.compare_cancel.snapshot(), before);
  }
  // After all cases no dialog was opened and no rows were sent, so a rejection starts no work at
  // all.
  EXPECT_TRUE(platform_.dialogs().empty());
  EXPECT_TRUE(platform_.fake_channel(2)->messages().empty());
}

}  // namespace
}  // namespace tarnvell::core
