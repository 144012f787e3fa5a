// The many-files commands through the command table: calculate_files_hash and its cancel,
// classify_paths (what a path names, the checksum lists among them), save_checksum_file,
// export_file_hashes and export_verify_report, with their argument errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// SHA-256 of "abc" (FIPS 180-2, appendix B.1) and of the empty string.
constexpr const char* SHA256_ABC =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The digest expected for the empty file in the listing.
constexpr const char* SHA256_EMPTY =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Wires one command handler to a fresh AppState, fake workers and a fake platform. Each test calls
// commands by name with JSON text and then reads the answers, dialogs and channel messages from
// the fakes.
class FilesCommands : public ::testing::Test {
 protected:
  // The state gets its workers before the handler is made from it.
  FilesCommands() {
    state_.workers = &workers_;
    handler_ = make_command_handler(state_);
  }

  // args is the JSON text of the command's arguments; the fixture's handler and platform are used
  // for every call.
  std::optional<Answer> call(std::string name, std::string args = "{}") {
    return testing::call_command(handler_, platform_, std::move(name), std::move(args));
  }

  // calculate_files_hash over `paths` with SHA-256 alone, progress on channel 1, rows on 2.
  std::optional<Answer> calculate(const std::vector<std::string>& paths, std::uint64_t id) {
    // Each channel is an object holding a __channel__ number; the messages of number 2 are read
    // back through fake_channel(2) in streamed.
    json args = {{"paths", json::array()},
                 {"options", {{"sha256", true}}},
                 {"calcId", id},
                 {"onProgress", {{"__channel__", 1}}},
                 {"onResult", {{"__channel__", 2}}}};
    for (const std::string& path : paths) {
      // Paths go in the page form, so bytes that are not UTF-8 survive the JSON.
      args["paths"].push_back(encode_page_path(path));
    }
    return call("calculate_files_hash", args.dump());
  }

  // Every listed entry and every finished row the result channel carried.
  struct Streamed {
    // Listing entries in order, joined across every listed message.
    json entries = json::array();
    // Hashed rows keyed by their index into entries; failed and skipped entries get none.
    std::map<std::size_t, json> rows;
    // The root the listing reported, which the paths of the entries are relative to.
    std::string root;
  };

  // Replays the result channel. Listed messages must come in order, and hashed rows may come in
  // any order, but each index only once.
  Streamed streamed() {
    Streamed out;
    for (const std::string& message : platform_.fake_channel(2)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "listed") {
        // Each listed batch must start where the entries gathered so far end.
        EXPECT_EQ(parsed["offset"], out.entries.size());
        out.root = parsed["root"];
        for (const json& entry : parsed["entries"]) {
          out.entries.push_back(entry);
        }
      } else {
        EXPECT_EQ(parsed["kind"], "hashed");
        for (const json& row : parsed["rows"]) {
          // emplace fails on an index already present, so a row sent twice fails the test.
          EXPECT_TRUE(out.rows.emplace(row["index"].get<std::size_t>(), row).second);
        }
      }
    }
    return out;
  }

  TempDir dir_;
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  // Made from state_ in the constructor; declared after the members it uses, so it is destroyed
  // before them.
  shell::CommandHandler handler_;
};

TEST_F(FilesCommands, MalformedArgumentsGetTheArgumentErrorAndStartNothing) {
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };

  // Both channels, shared by the calculate cases that must fail on another key.
  const std::string channels = R"("onProgress":{"__channel__":1},"onResult":{"__channel__":2})";
  const std::string entry = R"({"path":"a","hash":"00"})";
  const std::string row =
      R"({"line":1,"path":"a","algorithm":"MD5","verdict":"OK","expected":"ab"})";
  // Each error names the key and the command, and an element's error adds its index: ["/a",""]
  // fails at element 1. Algorithm keys are lower case, so "MD5" is unknown. A duplicated JSON key
  // is refused rather than one of its values winning. An entry may be an object or a [path, hash]
  // pair. The format check has its own message without the args prefix. defaultFileName is read as
  // a page path, so a lone surrogate gets the path error.
  const Case cases[] = {
      {"calculate_files_hash", R"({"options":{},"calcId":1,)" + channels + "}",
       "invalid args `paths` for command `calculate_files_hash`: missing required key"},
      {"calculate_files_hash", R"({"paths":"/x","options":{},"calcId":1,)" + channels + "}",
       "invalid args `paths` for command `calculate_files_hash`: expected an array, found string"},
      {"calculate_files_hash", R"({"paths":[],"options":{},"calcId":1,)" + channels + "}",
       "invalid args `paths` for command `calculate_files_hash`: expected at least one path"},
      {"calculate_files_hash", R"({"paths":["/a",""],"options":{},"calcId":1,)" + channels + "}",
       "invalid args `paths` for command `calculate_files_hash`: element 1: a path is empty"},
      {"calculate_files_hash",
       R"({"paths":["/x/reg.bin\u0000tail"],"options":{},"calcId":1,)" + channels + "}",
       "invalid args `paths` for command `calculate_files_hash`: element 0: Path contains a NUL "
       "byte"},
      {"calculate_files_hash", R"({"paths":[7],"options":{},"calcId":1,)" + channels + "}",
       "invalid args `paths` for command `calculate_files_hash`: element 0: expected a path "
       "string, found number"},
      {"calculate_files_hash",
       R"({"paths":["/"],"options":{},"calcId":1,"onProgress":{"__channel__":1}})",
       "invalid args `onResult` for command `calculate_files_hash`: missing required key"},
      {"cancel_files_hash", R"({"calcId":-1})",
       "invalid args `calcId` for command `cancel_files_hash`: expected an unsigned 64-bit "
       "integer, found -1"},
      {"classify_paths", R"({"paths":[true]})",
       "invalid args `paths` for command `classify_paths`: element 0: expected a path string, "
       "found boolean"},
      {"save_checksum_file",
       R"({"format":"md5sum","algorithm":"md5","defaultFileName":"x","entries":[]})",
       "Unsupported checksum format: md5sum"},
      {"save_checksum_file",
       R"({"format":"gnu","algorithm":"MD5","defaultFileName":"x","entries":[]})",
       "invalid args `algorithm` for command `save_checksum_file`: unknown algorithm key \"MD5\""},
      {"save_checksum_file", R"({"format":"gnu","algorithm":"md5","defaultFileName":"x"})",
       "invalid args `entries` for command `save_checksum_file`: missing required key"},
      {"save_checksum_file",
       R"({"format":"gnu","algorithm":"md5","defaultFileName":"x","entries":[{"path":"a"}]})",
       "invalid args `entries` for command `save_checksum_file`: element 0: missing field `hash`"},
      {"save_checksum_file",
       R"({"format":"gnu","algorithm":"md5","defaultFileName":"x","entries":[["a"]]})",
       "invalid args `entries` for command `save_checksum_file`: element 0: expected a [path, "
       "hash] pair, found an array of 1"},
      {"save_checksum_file",
       R"({"format":"gnu","algorithm":"md5","defaultFileName":"x","entries":[)" + entry +
           R"(,{"path":"b","hash":"1","hash":"2"}]})",
       "invalid args `entries` for command `save_checksum_file`: duplicate field `hash`"},
      {"save_checksum_file",
       R"({"format":"gnu","algorithm":"md5","defaultFileName":"x","root":"","entries":[]})",
       "invalid args `root` for command `save_checksum_file`: a path is empty"},
      {"export_file_hashes", R"({"format":"csv","defaultFileName":"x","files":[{"path":"a"}]})",
       "invalid args `files` for command `export_file_hashes`: element 0: missing field `status`"},
      {"export_file_hashes",
       R"({"format":"csv","defaultFileName":"x","files":[{"path":"a","status":"done"}]})",
       "invalid args `files` for command `export_file_hashes`: element 0: field `status`: "
       "expected hashed, failed, skipped or pending, found \"done\""},
      {"export_file_hashes",
       R"({"format":"csv","defaultFileName":"x","files":[{"path":"a","status":"hashed",)"
       R"("size":-2}]})",
       "invalid args `files` for command `export_file_hashes`: element 0: field `size`: expected "
       "an unsigned 64-bit integer or null, found number"},
      {"export_verify_report", R"({"format":"csv","defaultFileName":"x"})",
       "invalid args `rows` for command `export_verify_report`: missing required key"},
      {"export_verify_report", R"({"format":"csv","defaultFileName":"x","rows":{}})",
       "invalid args `rows` for command `export_verify_report`: expected an array, found object"},
      {"export_verify_report", R"({"format":"csv","defaultFileName":7,"rows":[]})",
       "invalid args `defaultFileName` for command `export_verify_report`: expected a string, "
       "found number"},
      {"export_verify_report", R"({"format":"csv","defaultFileName":"x","rows":[)" + row + "]}",
       "invalid args `rows` for command `export_verify_report`: element 0: field `verdict`: "
       "expected ok, mismatch, missing, unreadable, notRegular, unsupported or notChecked, found "
       "\"OK\""},
      {"export_verify_report",
       R"({"format":"csv","defaultFileName":"x","rows":[{"line":1.5,"path":"a"}]})",
       "invalid args `rows` for command `export_verify_report`: element 0: field `line`: expected "
       "an unsigned 64-bit integer, found number"},
      {"export_verify_report",
       R"({"format":"csv","defaultFileName":"x","rows":[{"line":1,"path":""}]})",
       "invalid args `rows` for command `export_verify_report`: element 0: a path is empty"},
      {"export_verify_report",
       R"({"format":"csv","defaultFileName":"x","rows":[{"line":1,"path":"a","algorithm":"MD5",)"
       R"("verdict":"ok","expected":"ab","actual":5}]})",
       "invalid args `rows` for command `export_verify_report`: element 0: field `actual`: "
       "expected a string, found number"},
      {"export_verify_report",
       R"({"format":"csv","defaultFileName":"x","rows":[{"line":1,"line":2,"path":"a"}]})",
       "invalid args `rows` for command `export_verify_report`: duplicate field `line`"},
      {"export_verify_report", R"({"format":"csv","defaultFileName":"\udc00","rows":[]})",
       UNPAIRED_SURROGATE_IN_PATH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.substr(0, 90));
    // The cancel registry is snapshotted before each call, so a refused call can be shown to have
    // left it as it was.
    const auto before = state_.files_hash_cancel.snapshot();
    EXPECT_EQ(call(c.command, c.args), rejected(c.error));
    EXPECT_EQ(state_.files_hash_cancel.snapshot(), before);
  }
  // No case reached a dialog or streamed a result.
  EXPECT_TRUE(platform_.dialogs().empty());
  EXPECT_TRUE(platform_.fake_channel(2)->messages().empty());
}

TEST_F(FilesCommands, CalculateStreamsTheListingThenTheRowsAndAnswersTheCounts) {
  // A tree with two readable files, an empty file whose name is not UTF-8, a FIFO and a dangling
  // link.
  fs::create_directories(dir_ / "photos" / "2026");
  testing::write_file(dir_ / "photos" / "abc.txt", "abc");
  testing::write_file(dir_ / "photos" / "2026" / "copy of abc", "abc");
  testing::write_file(dir_ / "photos" / "r\xe9sum\xe9", "");
  ASSERT_EQ(::mkfifo((dir_ / "photos" / "pipe").c_str(), 0600), 0);
  fs::create_symlink("nowhere", dir_ / "photos" / "broken");

  auto answer = calculate({(dir_ / "photos").string()}, 1);
  ASSERT_TRUE(answer && answer->resolved) << answer->text;
  const json summary = json::parse(answer->text);
  EXPECT_EQ(summary["status"], "completed");
  EXPECT_EQ(summary["root"], (dir_ / "photos").string());
  // Five entries: three hashed, the dangling link failed, the FIFO skipped; totalBytes is 3 + 3 +
  // 0 = 6.
  EXPECT_EQ(summary["filesTotal"], 5);
  EXPECT_EQ(summary["hashed"], 3);
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_EQ(summary["skipped"], 1);
  EXPECT_EQ(summary["notHashed"], 0);
  EXPECT_EQ(summary["totalBytes"], 6);

  const Streamed got = streamed();
  EXPECT_EQ(got.root, (dir_ / "photos").string());
  // Entries come in byte order of their relative paths, with subfolder files named through their
  // folder. The FIFO is skipped with its kind, the dangling link fails with ENOENT, and the name
  // that is not UTF-8 is in the page form.
  const json expected_entries = json::parse(
      R"j([{"path":"2026/copy of abc","size":3,"status":"queued"},
           {"path":"abc.txt","size":3,"status":"queued"},
           {"path":"broken","size":0,"status":"failed",
            "reason":"No such file or directory (os error 2)"},
           {"path":"pipe","size":0,"status":"skipped","skip":"fifo","reason":"Named pipe"},
           {"path":"r\u0000\u00e9sum\u0000\u00e9","size":0,"status":"queued"}])j");
  EXPECT_EQ(got.entries, expected_entries);
  ASSERT_EQ(got.rows.size(), 3u);
  // Row indexes point into the entries, so index 4 is the empty file and entries 2 and 3 have no
  // row.
  EXPECT_EQ(got.rows.at(0), json::parse(R"({"index":0,"bytes":3,"hashes":[")" +
                                        std::string(SHA256_ABC) + R"("]})"));
  EXPECT_EQ(got.rows.at(1)["hashes"][0], SHA256_ABC);
  EXPECT_EQ(got.rows.at(4)["hashes"][0], SHA256_EMPTY);

  const auto progress = platform_.fake_channel(1)->messages();
  ASSERT_FALSE(progress.empty());
  const json last = json::parse(progress.back());
  // Progress counts only the queued files: filesTotal is 3 here, not the 5 entries.
  EXPECT_EQ(last["filesDone"], 3);
  EXPECT_EQ(last["filesTotal"], 3);
  EXPECT_EQ(last["bytesDone"], 6);
  EXPECT_EQ(last["percentage"], 100.0);
  // Once the call answers, no run is active.
  EXPECT_EQ(state_.files_hash_cancel.snapshot().active_id, std::nullopt);
}

TEST_F(FilesCommands, ACancelAnswersThePartialCountsAndKeepsTheRowsSent) {
  // Fifty files of 100,000 bytes, enough work for the cancel to arrive mid-run.
  for (int i = 0; i < 50; ++i) {
    testing::write_file(dir_ / ("f" + std::to_string(100 + i)), std::string(100'000, 'x'));
  }
  // CancelMidRun sends cancel_files_hash for the running id 7 while the run goes on, and the
  // cancel itself answers null; join waits for it before the answer is read.
  testing::CancelMidRun canceller(state_.engine, 20, [this] {
    EXPECT_EQ(call("cancel_files_hash", R"({"calcId":7})"), resolved("null"));
  });
  auto answer = calculate({dir_.path().string()}, 7);
  canceller.join();
  ASSERT_TRUE(answer && answer->resolved) << answer->text;
  const json summary = json::parse(answer->text);
  EXPECT_EQ(summary["status"], "cancelled");
  EXPECT_GT(summary["notHashed"].get<int>(), 0);
  // Every file is counted either hashed or not hashed, and the rows streamed match the hashed
  // count, so no row sent before the cancel is withdrawn.
  EXPECT_EQ(summary["hashed"].get<int>() + summary["notHashed"].get<int>(), 50);
  EXPECT_EQ(streamed().rows.size(), summary["hashed"].get<std::size_t>());
  EXPECT_EQ(state_.files_hash_cancel.snapshot().active_id, std::nullopt);

  // The registry is the files' own: an older id is refused, a newer one runs.
  EXPECT_EQ(calculate({dir_.path().string()}, 6), resolved(R"({"status":"cancelled"})"));
  // A newer id starts afresh and completes on a single file.
  auto again = calculate({(dir_ / "f100").string()}, 8);
  ASSERT_TRUE(again && again->resolved);
  EXPECT_EQ(json::parse(again->text)["status"], "completed");
}

TEST_F(FilesCommands, ClassifyPathsSaysWhatEachPathNames) {
  const std::string list_line = std::string(SHA256_ABC) + "  a.iso\n";
  testing::write_file(dir_ / "file", "x");
  testing::write_file(dir_ / "SHA256SUMS", list_line);
  testing::write_file(dir_ / "a.iso.sha256", list_line);
  testing::write_file(dir_ / "MD5SUMS", "these are notes, not digests\n");
  testing::write_file(dir_ / "named-like-no-list.txt", list_line);
  fs::create_directories(dir_ / "folder");
  fs::create_directories(dir_ / "SHA1SUMS");
  // A link to a regular file is classed by its target, as a file.
  fs::create_symlink("file", dir_ / "link");
  fs::create_symlink("a.iso.sha256", dir_ / "latest.sha256");
  fs::create_symlink("SHA256SUMS", dir_ / "link-to-list");
  // Two links to each other, so stat fails with a loop instead of reporting a missing path.
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "CHECKSUMS").c_str(), 0600), 0);

  struct Case {
    std::string name;
    const char* kind;
  };

  const Case cases[] = {
      {"file", "file"},
      {"folder", "folder"},
      {"link", "file"},
      {"pipe", "other"},
      // A list by its name and its first bytes; the name alone or the bytes alone are not enough.
      {"SHA256SUMS", "checksumList"},
      {"a.iso.sha256", "checksumList"},
      {"latest.sha256", "checksumList"},
      // The name that counts is the one given, as the Verify page reads a list by it.
      {"link-to-list", "file"},
      {"MD5SUMS", "file"},
      {"named-like-no-list.txt", "file"},
      // Only a regular file is read: a folder or a pipe with a list's name is what it is.
      {"SHA1SUMS", "folder"},
      {"CHECKSUMS", "other"},
      {"missing", "missing"},
      {"file/below-a-file", "missing"},
      // There, but stat cannot say what it names.
      {"loop-a", "unreadable"},
  };
  // All paths go in one call; the answer is an array of kinds in the same order.
  json args = {{"paths", json::array()}};
  json expected = json::array();
  for (const Case& c : cases) {
    args["paths"].push_back((dir_ / c.name).string());
    expected.push_back(c.kind);
  }
  const auto answer = call("classify_paths", args.dump());
  ASSERT_TRUE(answer && answer->resolved) << (answer ? answer->text : "no answer");
  const json kinds = json::parse(answer->text);
  ASSERT_EQ(kinds.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(kinds[i], expected[i]);
  }
}

// Without the right to search a folder, what lies in it is there but cannot be examined: it is
// "unreadable", never "missing" (asked as an unprivileged user, whoever runs the tests).
TEST_F(FilesCommands, ClassifyPathsTellsAPathItMayNotExamineFromAMissingOne) {
  // The test folder loses group and others' write, leaving it searchable by the unprivileged user.
  fs::permissions(dir_.path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  fs::create_directories(dir_ / "locked");
  testing::write_file(dir_ / "locked" / "inside", "x");
  // locked gets no permissions, so nothing below it can be examined.
  fs::permissions(dir_ / "locked", fs::perms::none);
  json args = {{"paths", {(dir_ / "locked" / "inside").string(), (dir_ / "missing").string()}}};
  const std::string answer = testing::as_unprivileged([&] {
    const auto reply = call("classify_paths", args.dump());
    return reply && reply->resolved ? reply->text : "no answer";
  });
  // The owner's rights are given back so the tree can be removed afterwards.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(answer, R"(["unreadable","missing"])");
}

// The answer of a list written at `path` with every entry in it.
std::string written_whole(const fs::path& path) {
  // An empty leftOut means every entry was written.
  return R"({"written":true,"path":")" + path.string() + R"(","leftOut":[]})";
}

TEST_F(FilesCommands, SaveChecksumFileWritesWhereTheDialogSaysNamedFromThere) {
  fs::create_directories(dir_ / "photos");
  platform_.save_answer = dir_ / "photos" / "SHA256SUMS";
  // root is the folder the entry paths are relative to, and the dialog opens there.
  const json args = {
      {"format", "gnu"},
      {"algorithm", "sha256"},
      {"defaultFileName", "SHA256SUMS"},
      {"root", (dir_ / "photos").string()},
      {"entries",
       {{{"path", "2026/a.jpg"}, {"hash", SHA256_ABC}},
        {{"path", encode_page_path("back\\slash\nand r\xe9sum\xe9")}, {"hash", SHA256_EMPTY}}}}};
  EXPECT_EQ(call("save_checksum_file", args.dump()),
            resolved(written_whole(dir_ / "photos" / "SHA256SUMS")));
  EXPECT_EQ(testing::read_file(dir_ / "photos" / "SHA256SUMS"),
            std::string(SHA256_ABC) + "  2026/a.jpg\n\\" + SHA256_EMPTY +
                "  back\\\\slash\\nand r\xe9sum\xe9\n");
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  EXPECT_EQ(platform_.dialogs()[0].default_name, "SHA256SUMS");
  EXPECT_EQ(platform_.dialogs()[0].folder, dir_ / "photos");
  // The gnu format gives the dialog no extension filter.
  EXPECT_TRUE(platform_.dialogs()[0].extensions.empty());

  // Saved one folder up, the names gain the folder they sit in.
  platform_.save_answer = dir_ / "SUMS.bsd";
  json bsd = args;
  bsd["format"] = "bsd";
  // Only the first entry is kept for the BSD list.
  bsd["entries"].erase(1);
  EXPECT_EQ(call("save_checksum_file", bsd.dump()), resolved(written_whole(dir_ / "SUMS.bsd")));
  EXPECT_EQ(testing::read_file(dir_ / "SUMS.bsd"),
            "SHA256 (photos/2026/a.jpg) = " + std::string(SHA256_ABC) + "\n");

  platform_.save_answer.reset();
  // With no dialog answer the command answers false.
  EXPECT_EQ(call("save_checksum_file", args.dump()), resolved("false"));
}

TEST_F(FilesCommands, SaveChecksumFileRefusesWhatItCannotWriteBeforeAnyDialog) {
  struct Case {
    std::string format;
    std::string algorithm;
    json entries;
    std::string error;
  };

  // Each is refused before any dialog opens: SFV takes CRC32 alone, BLAKE3 is not written in BSD,
  // and a digest with the wrong length or non-hex characters is refused. The message shows the
  // name with U+FFFD for each byte that is not UTF-8.
  const Case cases[] = {
      {"sfv", "md5", json::array(), "The SFV format holds CRC32 digests only, not MD5"},
      {"bsd", "blake3", json::array(), "No tool reads BLAKE3 digests in the BSD format"},
      {"gnu", "md5", json::parse(R"([["a/b.txt","abc"]])"), "Not a valid MD5 digest for a/b.txt"},
      {"gnu", "crc32", json::parse(R"([["r\u0000\u00e9","zzzzzzzz"]])"),
       "Not a valid CRC32 digest for r\xef\xbf\xbd"},
  };
  platform_.save_answer = dir_ / "list";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const json args = {{"format", c.format},
                       {"algorithm", c.algorithm},
                       {"defaultFileName", "x"},
                       {"entries", c.entries}};
    EXPECT_EQ(call("save_checksum_file", args.dump()), rejected(c.error));
  }
  EXPECT_TRUE(platform_.dialogs().empty());
  // No list is written.
  EXPECT_FALSE(fs::exists(dir_ / "list"));
}

// SFV has no escapes: the names it cannot hold as they are written from the chosen folder stay out
// of the list, the answer names them in the page's form, and the rest is written.
TEST_F(FilesCommands, SaveChecksumFileLeavesOutWhatSfvCannotHoldAndNamesIt) {
  fs::create_directories(dir_ / "photos");
  // Besides one plain name, the entries hold a line break, a leading semicolon, a leading blank
  // and a trailing blank.
  const json args = {{"format", "sfv"},
                     {"algorithm", "crc32"},
                     {"defaultFileName", "photos.sfv"},
                     {"root", (dir_ / "photos").string()},
                     {"entries",
                      {{{"path", "a.jpg"}, {"hash", "0a1b2c3d"}},
                       {{"path", encode_page_path("two\nlines \xe9")}, {"hash", "00000001"}},
                       {{"path", ";semi"}, {"hash", "00000002"}},
                       {{"path", " blank"}, {"hash", "00000003"}},
                       {{"path", "ends in a blank "}, {"hash", "00000004"}}}}};
  platform_.save_answer = dir_ / "photos" / "photos.sfv";
  const auto inside = call("save_checksum_file", args.dump());
  ASSERT_TRUE(inside && inside->resolved) << (inside ? inside->text : "no answer");
  // The names left out are given in the page form, so the é byte appears as U+0000 followed by é.
  json expected_inside =
      json::parse(R"({"written":true,"leftOut":["two\nlines \u0000\u00e9",";semi"," blank"]})");
  expected_inside["path"] = (dir_ / "photos" / "photos.sfv").string();
  EXPECT_EQ(json::parse(inside->text), expected_inside);
  // SFV lines are the name, a space and the CRC in upper case; a trailing blank stays in the name,
  // which gives two spaces.
  EXPECT_EQ(testing::read_file(dir_ / "photos" / "photos.sfv"),
            "a.jpg 0A1B2C3D\nends in a blank  00000004\n");
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  // For SFV the dialog filters on the sfv extension.
  EXPECT_EQ(platform_.dialogs()[0].extensions, std::vector<std::string>{"sfv"});

  // Saved one folder up, every name starts with the folder's, and only the line break is left out.
  platform_.save_answer = dir_ / "all.sfv";
  const auto above = call("save_checksum_file", args.dump());
  ASSERT_TRUE(above && above->resolved) << (above ? above->text : "no answer");
  EXPECT_EQ(json::parse(above->text)["leftOut"], json::parse(R"(["two\nlines \u0000\u00e9"])"));
  // With the photos/ prefix, the leading semicolon and blank are no longer at the start of a name,
  // so those entries are written.
  EXPECT_EQ(testing::read_file(dir_ / "all.sfv"),
            "photos/a.jpg 0A1B2C3D\nphotos/;semi 00000002\nphotos/ blank 00000003\n"
            "photos/ends in a blank  00000004\n");
}

TEST_F(FilesCommands, ExportFileHashesWritesTheTableWithItsFileColumn) {
  // A hashed, a failed, a skipped and a pending file; only the hashed one has a group.
  const json files = json::parse(
      R"j([{"path":"a,b.txt","size":3,"status":"hashed",
            "hashes":[{"type":"MD5","hash":"900150983cd24fb0d6963f7d28e17f72"},
                      {"type":"SHA-1","hash":"a9993e364706816aba3e25717850c26c9cd0d89d"}],
            "group":2},
           {"path":"r\u0000\u00e9<x>","size":null,"status":"failed",
            "reason":"Permission denied (os error 13)"},
           {"path":"pipe","size":0,"status":"skipped","reason":"Named pipe","hashes":[]},
           {"path":"later","size":5,"status":"pending"}])j");

  struct Case {
    std::string format;
    std::string bytes;
  };

  // CSV has one column per algorithm, here MD5 and SHA-1, with Identical group last, and a null
  // size leaves its cell empty. Statuses read failed (reason), skipped (reason) and not hashed.
  // The name that is not UTF-8 shows U+FFFD, and the name with a comma is quoted. Text puts each
  // file's lines, indented two spaces, under its name.
  const Case cases[] = {
      {"csv",
       "File,Size,Status,MD5,SHA-1,Identical group\n"
       "\"a,b.txt\",3,hashed,900150983cd24fb0d6963f7d28e17f72,"
       "a9993e364706816aba3e25717850c26c9cd0d89d,2\n"
       "r\xef\xbf\xbd<x>,,failed (Permission denied (os error 13)),,,\n"
       "pipe,0,skipped (Named pipe),,,\n"
       "later,5,not hashed,,,\n"},
      {"txt",
       "a,b.txt\n"
       "  MD5: 900150983cd24fb0d6963f7d28e17f72\n"
       "  SHA-1: a9993e364706816aba3e25717850c26c9cd0d89d\n"
       "r\xef\xbf\xbd<x>\n"
       "  failed (Permission denied (os error 13))\n"
       "pipe\n"
       "  skipped (Named pipe)\n"
       "later\n"
       "  not hashed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    platform_.save_answer = dir_ / ("out." + c.format);
    const json args = {{"format", c.format}, {"defaultFileName", "x"}, {"files", files}};
    EXPECT_EQ(call("export_file_hashes", args.dump()), resolved("true"));
    EXPECT_EQ(testing::read_file(dir_ / ("out." + c.format)), c.bytes);
  }

  platform_.save_answer = dir_ / "out.json";
  EXPECT_EQ(call("export_file_hashes",
                 json({{"format", "json"}, {"defaultFileName", "x"}, {"files", files}}).dump()),
            resolved("true"));
  const json written = json::parse(testing::read_file(dir_ / "out.json"));
  EXPECT_EQ(written[0]["file"], "a,b.txt");
  EXPECT_EQ(written[0]["hashes"][1]["type"], "SHA-1");
  EXPECT_EQ(written[0]["group"], 2);
  // group is left out of the JSON when a file has none, and a file without hashes gets an empty
  // list.
  EXPECT_FALSE(written[1].contains("group"));
  EXPECT_EQ(written[1], json::parse(R"j({"file":"r\ufffd<x>","size":null,"status":"failed",
                                         "reason":"Permission denied (os error 13)",
                                         "hashes":[]})j"));
  EXPECT_EQ(written[3]["status"], "not hashed");

  platform_.save_answer = dir_ / "out.html";
  EXPECT_EQ(call("export_file_hashes",
                 json({{"format", "html"}, {"defaultFileName", "x"}, {"files", files}}).dump()),
            resolved("true"));
  const std::string html = testing::read_file(dir_ / "out.html");
  // HTML uses Algorithm and Hash columns instead of one column per algorithm; a file with no
  // hashes still gets a row with them empty, and its name is escaped.
  EXPECT_NE(html.find("<tr><th>File</th><th>Size</th><th>Status</th><th>Algorithm</th>"
                      "<th>Hash</th></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("      <tr><td>r\xef\xbf\xbd&lt;x&gt;</td><td></td><td>failed (Permission "
                      "denied (os error 13))</td><td></td><td><code></code></td></tr>\n"),
            std::string::npos);
  // The HTML export offers the HTML filter label.
  EXPECT_EQ(platform_.dialogs().back().filter_name, "HTML");

  // An unknown format gets the same error as export_hashes.
  EXPECT_EQ(call("export_file_hashes", R"({"format":"xml","defaultFileName":"x","files":[]})"),
            rejected("Unsupported export format: xml"));
}

TEST_F(FilesCommands, ExportVerifyReportWritesEachEntryWithItsVerdictInWords) {
  const json rows = json::parse(
      R"j([{"line":1,"path":"iso/a.iso","algorithm":"SHA-1",
            "verdict":"ok","expected":"a9993e364706816aba3e25717850c26c9cd0d89d",
            "actual":"a9993e364706816aba3e25717850c26c9cd0d89d"},
           {"line":3,"path":"r\u0000\u00e9","algorithm":"SHA-1","verdict":"notRegular",
            "expected":"da39a3ee5e6b4b0d3255bfef95601890afd80709","actual":null,
            "reason":"Named pipe"},
           {"line":5,"path":"x","algorithm":"XXH64","verdict":"unsupported",
            "expected":"e56631e04077c052"},
           {"line":4,"path":"later","algorithm":"SHA-1","verdict":"notChecked",
            "expected":"da39a3ee5e6b4b0d3255bfef95601890afd80709"}])j");
  platform_.save_answer = dir_ / "report.csv";
  const json args = {{"format", "csv"}, {"defaultFileName", "SHA1SUMS.csv"}, {"rows", rows}};
  EXPECT_EQ(call("export_verify_report", args.dump()), resolved("true"));
  // Verdicts are written in words; a null or absent actual hash or reason leaves its cell empty.
  EXPECT_EQ(testing::read_file(dir_ / "report.csv"),
            "Line,File,Algorithm,Verdict,Expected hash,Actual hash,Reason\n"
            "1,iso/a.iso,SHA-1,OK,a9993e364706816aba3e25717850c26c9cd0d89d,"
            "a9993e364706816aba3e25717850c26c9cd0d89d,\n"
            "3,r\xef\xbf\xbd,SHA-1,not a regular file,da39a3ee5e6b4b0d3255bfef95601890afd80709,,"
            "Named pipe\n"
            "5,x,XXH64,unsupported algorithm,e56631e04077c052,,\n"
            "4,later,SHA-1,not checked,da39a3ee5e6b4b0d3255bfef95601890afd80709,,\n");
  ASSERT_EQ(platform_.dialogs().size(), 1u);
  EXPECT_EQ(platform_.dialogs()[0].default_name, "SHA1SUMS.csv");
  EXPECT_EQ(platform_.dialogs()[0].extensions, std::vector<std::string>{"csv"});

  platform_.save_answer.reset();
  json text = args;
  text["format"] = "txt";
  // The dismissed dialog answers false.
  EXPECT_EQ(call("export_verify_report", text.dump()), resolved("false"));
  EXPECT_EQ(call("export_verify_report", R"({"format":"xml","defaultFileName":"x","rows":[]})"),
            rejected("Unsupported export format: xml"));
  // Two dialogs opened, for the csv and for the dismissed txt; the xml call opened none.
  EXPECT_EQ(platform_.dialogs().size(), 2u);
}

// The save dialog proposes names as text, whichever export asks: a byte of the page form that is
// not UTF-8 is shown the way paths are.
TEST_F(FilesCommands, EveryExportProposesItsDefaultNameAsAPathIsShown) {
  // A JSON string whose page form holds two bytes that are not UTF-8.
  const std::string name = R"("r\u0000\u00e9sum\u0000\u00e9.csv")";
  const std::string calls[][2] = {
      {"export_hashes", R"({"format":"csv","hashes":[],"defaultFileName":)" + name + "}"},
      {"export_file_hashes", R"({"format":"csv","files":[],"defaultFileName":)" + name + "}"},
      {"export_verify_report", R"({"format":"csv","rows":[],"defaultFileName":)" + name + "}"},
      {"save_checksum_file",
       R"({"format":"gnu","algorithm":"md5","entries":[],"defaultFileName":)" + name + "}"},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command);
    EXPECT_EQ(call(command, args), resolved("false"));
    // The proposed name shows each such byte as U+FFFD, the same for every export.
    EXPECT_EQ(platform_.dialogs().back().default_name, "r\xef\xbf\xbdsum\xef\xbf\xbd.csv");
  }
  // A NUL in the default name is refused outright, with the bare path error and no args prefix.
  EXPECT_EQ(
      call("export_file_hashes", R"({"format":"csv","files":[],"defaultFileName":"x\u0000tail"})"),
      rejected("Path contains a NUL byte"));
}

}  // namespace
}  // namespace tarnvell::core
