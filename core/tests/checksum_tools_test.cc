// Checksum lists written by save_checksum_file, read back by the tools people check them with:
// sha*sum -c, md5sum -c, b2sum -c, b3sum --check and rhash -c, run from the folder the list
// describes. The digests come from calculate_files_hash over the same tree, so the whole road is
// the program's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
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
using testing::resolved;
using testing::TempDir;

const std::string BACKSLASH = "back\\slash";
const std::string LATIN1 = "r\xe9sum\xe9.txt";

// Names a tool cannot take back, whoever writes them: rhash reads a backslash as a folder
// separator, and b3sum refuses a name that is not UTF-8.
const std::map<std::string, std::set<std::string>> TOOL_CANNOT_READ = {
    {"rhash", {BACKSLASH}},
    {"b3sum", {LATIN1}},
};

class ChecksumTools : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.workers = &workers_;
    handler_ = make_command_handler(state_);
    tree_ = dir_ / "tree";
    fs::create_directories(tree_ / "sub" / "deep");
    const std::map<std::string, std::string> files = {
        {"plain.txt", "plain\n"},
        {"with space.txt", "spaced"},
        {"sub/deep/file.bin", std::string(70'000, '\x7f')},
        {BACKSLASH, "\\"},
        {"new\nline", "two\nlines"},
        {"carriage\rreturn", "cr"},
        {LATIN1, "latin-1 name"},
        {".hidden", "hidden"},
        {"\xc3\xbcnicode.txt", "utf-8 name"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : files) {
      testing::write_file(tree_ / name, bytes);
    }
    const json args = {{"paths", {tree_.string()}},
                       {"options", hash_options_json()},
                       {"calcId", 1},
                       {"onProgress", {{"__channel__", 1}}},
                       {"onResult", {{"__channel__", 2}}}};
    auto answer = testing::call_command(handler_, platform_, "calculate_files_hash", args.dump());
    ASSERT_TRUE(answer && answer->resolved) << answer->text;
    ASSERT_EQ(json::parse(answer->text)["hashed"], files.size());
    for (const std::string& message : platform_.fake_channel(2)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "listed") {
        algorithms_ = parsed["algorithms"].get<std::vector<std::string>>();
        for (const json& entry : parsed["entries"]) {
          paths_.push_back(entry["path"]);
        }
      } else {
        for (const json& row : parsed["rows"]) {
          digests_[row["index"]] = row["hashes"].get<std::vector<std::string>>();
        }
      }
    }
  }

  static json hash_options_json() {
    json options;
    for (const char* key :
         {"md4", "md5", "sha1", "sha224", "sha256", "sha384", "sha512", "sha3256", "sha3512",
          "ripemd160", "blake2b512", "blake2s256", "blake3", "crc32"}) {
      options[key] = true;
    }
    return options;
  }

  // Saves the tree's list for one algorithm, leaving out the names `tool` cannot read and, in SFV,
  // the names with a line break, which that format cannot hold (the writer refuses them).
  void save(const std::string& format, const std::string& key, const std::string& type,
            const std::string& list, const std::string& tool) {
    const std::size_t column =
        std::find(algorithms_.begin(), algorithms_.end(), type) - algorithms_.begin();
    ASSERT_LT(column, algorithms_.size()) << type;
    json entries = json::array();
    const auto unreadable = TOOL_CANNOT_READ.find(tool);
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      const std::string bytes = *decode_page_path(paths_[i]);
      if (unreadable != TOOL_CANNOT_READ.end() && unreadable->second.contains(bytes)) {
        continue;
      }
      if (format == "sfv" && bytes.find_first_of("\r\n") != std::string::npos) {
        continue;
      }
      entries.push_back({{"path", paths_[i]}, {"hash", digests_.at(i).at(column)}});
    }
    platform_.save_answer = tree_ / list;
    const json args = {{"format", format},
                       {"algorithm", key},
                       {"defaultFileName", list},
                       {"root", tree_.string()},
                       {"entries", entries}};
    ASSERT_EQ(testing::call_command(handler_, platform_, "save_checksum_file", args.dump()),
              resolved("true"));
  }

  // The tool's exit status, run from the folder the list describes.
  int run(const std::string& command, const std::string& list) const {
    const std::string line =
        "cd '" + tree_.string() + "' && " + command + " '" + list + "' >/dev/null 2>&1";
    return std::system(line.c_str());
  }

  TempDir dir_;
  fs::path tree_;
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
  std::vector<std::string> algorithms_;
  std::vector<std::string> paths_;
  std::map<std::size_t, std::vector<std::string>> digests_;
};

TEST_F(ChecksumTools, EveryListVerifiesWithTheToolsThatReadIt) {
  struct Case {
    std::string format;
    std::string key;
    std::string type;
    std::string list;
    std::vector<std::string> tools;
  };

  const Case cases[] = {
      {"gnu", "sha256", "SHA-256", "SHA256SUMS", {"sha256sum -c", "rhash -c"}},
      {"gnu", "sha512", "SHA-512", "SHA512SUMS", {"sha512sum -c", "rhash -c"}},
      {"gnu", "sha224", "SHA-224", "SHA224SUMS", {"sha224sum -c", "rhash -c"}},
      {"gnu", "sha384", "SHA-384", "SHA384SUMS", {"sha384sum -c", "rhash -c"}},
      {"gnu", "sha1", "SHA-1", "SHA1SUMS", {"sha1sum -c", "rhash -c"}},
      {"gnu", "md5", "MD5", "MD5SUMS", {"md5sum -c", "rhash -c"}},
      {"gnu", "blake2b512", "BLAKE2b-512", "B2SUMS", {"b2sum -c"}},
      {"gnu", "blake3", "BLAKE3", "B3SUMS", {"b3sum --check"}},
      {"bsd", "sha256", "SHA-256", "SHA256SUMS.tag", {"sha256sum -c", "rhash -c"}},
      {"bsd", "sha512", "SHA-512", "SHA512SUMS.tag", {"sha512sum -c", "rhash -c"}},
      {"bsd", "sha1", "SHA-1", "SHA1SUMS.tag", {"sha1sum -c", "rhash -c"}},
      {"bsd", "md5", "MD5", "MD5SUMS.tag", {"md5sum -c", "rhash -c"}},
      {"bsd", "blake2b512", "BLAKE2b-512", "B2SUMS.tag", {"b2sum -c", "rhash -c"}},
      {"bsd", "sha3256", "SHA3-256", "SHA3-256SUMS", {"rhash -c"}},
      {"bsd", "sha3512", "SHA3-512", "SHA3-512SUMS", {"rhash -c"}},
      {"bsd", "blake2s256", "BLAKE2s-256", "BLAKE2S256SUMS", {"rhash -c"}},
      {"bsd", "ripemd160", "RIPEMD-160", "RMD160SUMS", {"rhash -c"}},
      {"bsd", "md4", "MD4", "MD4SUMS", {"rhash -c"}},
      {"bsd", "crc32", "CRC32", "CRC32SUMS", {"rhash -c"}},
      {"sfv", "crc32", "CRC32", "tree.sfv", {"rhash -c"}},
  };
  for (const Case& c : cases) {
    for (const std::string& tool : c.tools) {
      SCOPED_TRACE(c.list + " with " + tool);
      const std::string name = tool.substr(0, tool.find(' '));
      save(c.format, c.key, c.type, c.list, name);
      EXPECT_EQ(run(tool, c.list), 0);
      fs::remove(tree_ / c.list);
    }
  }
}

TEST_F(ChecksumTools, AChangedFileFailsTheCheck) {
  save("gnu", "sha256", "SHA-256", "SHA256SUMS", "sha256sum");
  ASSERT_EQ(run("sha256sum -c", "SHA256SUMS"), 0);
  testing::write_file(tree_ / "new\nline", "changed");
  EXPECT_NE(run("sha256sum -c", "SHA256SUMS"), 0);
}

}  // namespace
}  // namespace tarnvell::core
