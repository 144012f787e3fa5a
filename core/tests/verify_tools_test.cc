// Verdicts of verify_checksum_list against those of the tools people check lists with, on a tree
// the test builds: lists written by sha256sum, sha256sum --tag, md5sum, b2sum (-l too), b3sum,
// cksum -a sm3, shasum, openssl dgst, rhash --bsd and rhash --sfv, then one file altered, one
// removed and one replaced by a folder, then checked by sha256sum -c (and siblings), b3sum --check,
// cksum -c, shasum -c and rhash -c. Then lists of the forms and algorithms no tool checks on such a
// tree (sha256sum --zero; xxhsum, which stops at the folder; cksum and sum, which check nothing),
// each entry of an intact tree OK, or unsupported for an algorithm Tarnvell does not compute.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/testing/fakes.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakePlatform;
using testing::FakeWorkers;
using testing::TempDir;

// The tools say OK, FAILED (a mismatch) or that the file could not be opened or read; missing,
// unreadable and not-a-regular-file are that last one.
std::string category(const std::string& verdict) {
  if (verdict == "ok" || verdict == "mismatch") {
    return verdict;
  }
  return "cannot read";
}

std::string tool_category(std::string status) {
  while (!status.empty() && status.back() == ' ') {
    status.pop_back();
  }
  if (status == "OK") {
    return "ok";
  }
  if (status == "FAILED" || status == "ERR") {
    return "mismatch";
  }
  return "cannot read";
}

// The files, in the order the lists name them. The first is left alone so that a list with an
// ambiguous digest length settles its algorithm on it.
const std::vector<std::string> NAMES = {"b c", "a", "sub/s", "gone", "keep.bin"};

class VerifyTools : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.workers = &workers_;
    handler_ = make_command_handler(state_);
  }

  void build_tree() {
    fs::remove_all(tree_);
    fs::create_directories(tree_ / "sub");
    testing::write_file(tree_ / "b c", "spaced\n");
    testing::write_file(tree_ / "a", "original\n");
    testing::write_file(tree_ / "sub/s", "soon a folder\n");
    testing::write_file(tree_ / "gone", "soon removed\n");
    testing::write_file(tree_ / "keep.bin", std::string(300'000, '\x5a'));
  }

  void spoil_tree() {
    testing::write_file(tree_ / "a", "altered\n");
    fs::remove(tree_ / "gone");
    fs::remove(tree_ / "sub/s");
    fs::create_directory(tree_ / "sub/s");
  }

  std::string shell(const std::string& command) const {
    const std::string line = "cd '" + tree_.string() + "' && " + command + " 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
      return out;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      out.append(buffer, got);
    }
    ::pclose(pipe);
    return out;
  }

  // "name: STATUS" (coreutils, b3sum) or "name<padding>STATUS" (rhash --brief).
  std::map<std::string, std::string> tool_verdicts(const std::string& output) const {
    std::map<std::string, std::string> verdicts;
    std::size_t start = 0;
    while (start < output.size()) {
      const std::size_t end = output.find('\n', start);
      const std::string line = output.substr(start, end - start);
      start = end == std::string::npos ? output.size() : end + 1;
      for (const std::string& name : NAMES) {
        if (line.starts_with(name + ": ")) {
          verdicts[name] = tool_category(line.substr(name.size() + 2));
        } else if (line.starts_with(name + "  ")) {
          std::string status = line.substr(name.size());
          status.erase(0, status.find_first_not_of(' '));
          verdicts[name] = tool_category(status);
        }
      }
    }
    return verdicts;
  }

  std::map<std::string, std::string> our_verdicts(const std::string& list, json& answer) {
    const json args = {{"listPath", (tree_ / list).string()},
                       {"calcId", ++calc_id_},
                       {"onProgress", {{"__channel__", 1}}},
                       {"onResult", {{"__channel__", calc_id_ + 100}}}};
    auto reply = testing::call_command(handler_, platform_, "verify_checksum_list", args.dump());
    EXPECT_TRUE(reply && reply->resolved) << (reply ? reply->text : "no answer");
    answer = json::parse(reply->text);
    std::vector<std::string> paths;
    std::map<std::string, std::string> verdicts;
    for (const std::string& message : platform_.fake_channel(calc_id_ + 100)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "signatures") {
        EXPECT_EQ(parsed["checks"], json::array());
        continue;
      }
      if (parsed["kind"] == "listed") {
        for (const json& entry : parsed["entries"]) {
          paths.push_back(*decode_page_path(entry["path"].get<std::string>()));
        }
        continue;
      }
      for (const json& row : parsed["rows"]) {
        const std::string& path = paths.at(row["index"].get<std::size_t>());
        const std::string seen = category(row["verdict"]);
        const auto [at, fresh] = verdicts.try_emplace(path, seen);
        EXPECT_EQ(at->second, seen) << path << ": two entries of one file disagree";
      }
    }
    return verdicts;
  }

  // Every verdict row the run sent, in the order they came.
  std::vector<json> our_rows(const std::string& list, json& answer) {
    our_verdicts(list, answer);
    std::vector<json> rows;
    for (const std::string& message : platform_.fake_channel(calc_id_ + 100)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "verdicts") {
        rows.insert(rows.end(), parsed["rows"].begin(), parsed["rows"].end());
      }
    }
    return rows;
  }

  TempDir dir_;
  fs::path tree_ = dir_ / "tree";
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
  std::uint64_t calc_id_ = 0;
};

TEST_F(VerifyTools, EveryVerdictIsTheToolsVerdict) {
  struct Case {
    std::string write;  // run in the tree with the names after it
    std::string list;
    std::string check;
    std::string algorithm;  // what every entry was checked with
  };

  const Case cases[] = {
      {"sha256sum", "SHA256SUMS", "sha256sum -c", "SHA-256"},
      {"sha256sum --tag", "SHA256SUMS.tag", "sha256sum -c", "SHA-256"},
      {"sha512sum", "release.sha512", "sha512sum -c", "SHA-512"},
      {"md5sum", "MD5SUMS", "md5sum -c", "MD5"},
      {"b2sum", "B2SUMS", "b2sum -c", "BLAKE2b-512"},
      {"b3sum", "B3SUMS", "b3sum --check", "BLAKE3"},
      // No name, no tag: 64 digits are tried on "b c" and BLAKE3 is kept.
      {"b3sum", "CHECKSUMS", "b3sum --check", "BLAKE3"},
      {"sha256sum", "CHECKSUMS", "sha256sum -c", "SHA-256"},
      {"rhash --bsd --sha3-256", "SHA3SUMS.bsd", "rhash -c --brief", "SHA3-256"},
      {"rhash --bsd --blake2s", "list.bsd", "rhash -c --brief", "BLAKE2s-256"},
      {"rhash --sfv", "tree.sfv", "rhash -c --brief", "CRC32"},
      {"sha256sum", "SHA256SUMS", "rhash -c --brief", "SHA-256"},
      {"b2sum -l 256", "B2SUMS", "b2sum -c", "BLAKE2b-256"},
      {"b2sum -l 160 --tag", "B2SUMS.tag", "b2sum -c", "BLAKE2b-160"},
      // No name, no tag: 96 digits are SHA-384, SHA3-384 or BLAKE2b-384 until "b c" says which.
      {"b2sum -l 384", "CHECKSUMS", "b2sum -c", "BLAKE2b-384"},
      {"cksum -a sm3", "list.bsd", "cksum -c", "SM3"},
      {"cksum -a sm3 --untagged", "SM3SUMS", "cksum -a sm3 -c", "SM3"},
      {"rhash --crc32c", "CHECKSUMS", "rhash --crc32c -c --brief", "CRC32C"},
      {"rhash --crc32c", "files.crc32c", "rhash --crc32c -c --brief", "CRC32C"},
      {"rhash --bsd --sha3-224", "list.bsd", "rhash -c --brief", "SHA3-224"},
      {"rhash --sha3-384", "x.sha3-384", "rhash --sha3-384 -c --brief", "SHA3-384"},
      {"shasum -a 512224", "SHA512-224SUMS", "shasum -a 512224 -c", "SHA-512/224"},
      {"shasum -a 512256 --tag", "list.bsd", "shasum -c", "SHA-512/256"},
      {"openssl dgst -r -sha512-256", "CHECKSUMS", "shasum -a 512256 -c", "SHA-512/256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " written by " + c.write + ", checked by " + c.check);
    build_tree();
    std::string names;
    for (const std::string& name : NAMES) {
      names += " '" + name + "'";
    }
    shell(c.write + names + " > '../" + c.list + "' && mv '../" + c.list + "' .");
    spoil_tree();
    const auto tools = tool_verdicts(shell(c.check + " '" + c.list + "'"));
    ASSERT_EQ(tools.size(), NAMES.size()) << shell(c.check + " '" + c.list + "'");
    json answer;
    const auto ours = our_verdicts(c.list, answer);
    EXPECT_EQ(ours, tools);
    EXPECT_EQ(answer["status"], "completed");
    EXPECT_EQ(answer["ok"], 2);
    EXPECT_EQ(answer["mismatch"], 1);
    EXPECT_EQ(answer["missing"], 1);
    EXPECT_EQ(answer["notRegular"], 1);
    EXPECT_EQ(answer["unreadableLines"], 0);
    for (const json& choice : answer["choices"]) {
      EXPECT_EQ(choice["chosen"], c.algorithm);
      EXPECT_EQ(choice["why"], "matched");
      EXPECT_EQ(choice["path"], "b c");
    }
    EXPECT_EQ(answer["choices"].size(), c.list == "CHECKSUMS" ? 1u : 0u);
  }
}

TEST_F(VerifyTools, EveryCommonListGetsVerdictsThatCanBeTrusted) {
  struct Case {
    std::string write;  // run in the tree, NAMES standing for the names
    std::string list;
    std::size_t entries;
    std::string verdict;    // every entry's
    std::string algorithm;  // every entry's, as its verdict names it; empty when they differ
    std::size_t unreadable_lines;
  };

  const Case cases[] = {
      {"sha256sum --zero NAMES", "SHA256SUMS", 5, "ok", "SHA-256", 0},
      {"sha256sum --zero --tag NAMES", "SHA256SUMS.tag", 5, "ok", "SHA-256", 0},
      {"sha256sum NAMES | sed 's/  /\t/'", "SHA256SUMS", 5, "ok", "SHA-256", 0},
      {"rhash --bsd --md5 --sha1 --sha256 NAMES", "CHECKSUMS", 15, "ok", "", 0},
      {"xxhsum -H3 NAMES", "CHECKSUMS", 5, "ok", "XXH3-64", 0},
      {"xxhsum NAMES", "files.xxh64", 5, "ok", "XXH64", 0},
      // No name, no tag: 16 digits are XXH3-64 or XXH64 until "b c" says which.
      {"xxhsum NAMES", "CHECKSUMS", 5, "ok", "XXH64", 0},
      {"xxhsum -H0 NAMES", "files.xxh32", 5, "ok", "XXH32", 0},
      {"xxhsum -H2 NAMES", "files.xxh128", 5, "ok", "XXH128", 0},
      {"xxhsum --tag -H1 NAMES", "CHECKSUMS", 5, "ok", "XXH64", 0},
      {"xxhsum --tag -H2 NAMES", "CHECKSUMS", 5, "ok", "XXH128", 0},
      {"cksum -a sm3 NAMES", "CHECKSUMS", 5, "ok", "SM3", 0},
      {"cksum -a blake2b -l 256 NAMES", "CHECKSUMS", 5, "ok", "BLAKE2b-256", 0},
      {"b2sum -l 256 NAMES", "B2SUMS", 5, "ok", "BLAKE2b-256", 0},
      {"b2sum -l 224 NAMES", "B2SUMS", 5, "unsupported", "BLAKE2b-224", 0},
      {"rhash --bsd --crc32c NAMES", "CHECKSUMS", 5, "ok", "CRC32C", 0},
      {"rhash --bsd --whirlpool NAMES", "CHECKSUMS", 5, "unsupported", "WHIRLPOOL", 0},
      {"md5sum NAMES", "release.sha256", 0, "", "", 5},
      {"cksum NAMES", "CHECKSUMS", 5, "ok", "CRC (cksum)", 0},
      {"cksum -a crc NAMES", "CKSUMS", 5, "ok", "CRC (cksum)", 0},
      {"sum NAMES", "CHECKSUMS", 5, "ok", "BSD sum", 0},
      {"cksum -a bsd NAMES", "CHECKSUMS", 5, "ok", "BSD sum", 0},
      {"sum -s NAMES", "CHECKSUMS", 5, "ok", "SysV sum", 0},
      {"cksum -a sysv NAMES", "CHECKSUMS", 5, "ok", "SysV sum", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " written by " + c.write);
    build_tree();
    std::string names;
    for (const std::string& name : NAMES) {
      names += " '" + name + "'";
    }
    std::string write = c.write;
    write.replace(write.find("NAMES"), 5, names);
    shell(write + " > '../" + c.list + "' && mv '../" + c.list + "' .");
    json answer;
    const auto rows = our_rows(c.list, answer);
    EXPECT_EQ(answer["status"], "completed");
    EXPECT_EQ(answer["entries"], c.entries);
    EXPECT_EQ(answer["unreadableLines"], c.unreadable_lines);
    EXPECT_EQ(rows.size(), c.entries);
    for (const json& row : rows) {
      EXPECT_EQ(row["verdict"], c.verdict) << row.dump();
      if (!c.algorithm.empty()) {
        EXPECT_EQ(row["algorithm"], c.algorithm) << row.dump();
      }
    }
    EXPECT_EQ(answer[c.verdict.empty() ? "ok" : c.verdict], c.entries);
    EXPECT_FALSE(answer.contains("refusal"));
  }
}

// A file changed since cksum or sum listed it is a mismatch, however its line is laid out.
TEST_F(VerifyTools, ListsOfCksumAndSumCatchAChangedFile) {
  for (const std::string write : {"cksum", "sum", "sum -s"}) {
    SCOPED_TRACE(write);
    build_tree();
    shell(write + " 'b c' a keep.bin > ../LIST && mv ../LIST .");
    spoil_tree();
    json answer;
    const auto ours = our_verdicts("LIST", answer);
    EXPECT_EQ(ours, (std::map<std::string, std::string>{
                        {"b c", "ok"}, {"a", "mismatch"}, {"keep.bin", "ok"}}));
  }
}

TEST_F(VerifyTools, ListsItCannotReadAreErrorsAndBadLinesAreNumbered) {
  build_tree();
  const json missing = {{"listPath", (tree_ / "NOPE").string()},
                        {"calcId", ++calc_id_},
                        {"onProgress", {{"__channel__", 1}}},
                        {"onResult", {{"__channel__", 2}}}};
  EXPECT_EQ(testing::call_command(handler_, platform_, "verify_checksum_list", missing.dump()),
            testing::rejected("Cannot read the checksum list: No such file or directory (os "
                              "error 2)"));

  shell("sha256sum 'b c' > SHA256SUMS && echo 'garbage line' >> SHA256SUMS");
  json answer;
  const auto ours = our_verdicts("SHA256SUMS", answer);
  EXPECT_EQ(ours.at("b c"), "ok");
  EXPECT_EQ(answer["unreadableLines"], 1);
  // Who signed the list goes first, then its entries.
  const std::string listed = platform_.fake_channel(calc_id_ + 100)->messages().at(1);
  EXPECT_EQ(json::parse(listed)["unreadable"],
            json::parse(R"([{"line":2,"reason":"Not a checksum line"}])"));
}

}  // namespace
}  // namespace tarnvell::core
