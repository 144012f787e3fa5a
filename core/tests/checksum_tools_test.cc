// Checksum lists written by save_checksum_file, read back by Tarnvell's own verify_checksum_list
// and by the tools people check them with: sha*sum -c, md5sum -c, b2sum -c, cksum -c, b3sum
// --check, xxhsum -c, shasum -c and rhash -c, run from the folder the list lies in; and the lines
// of cksum and sum, which no tool checks, written as those tools write them. The tree holds every
// awkward name a file can have; the digests come from calculate_files_hash over it, so the whole
// road is the program's own.
#include <gtest/gtest.h>

#include <cstdio>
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
using testing::TempDir;

const std::string BOTH_ENDS = " both ends ";
const std::string TRAILING_BLANK = "trailing blank ";
const std::string LEADING_TAB = "\tleading tab";
const std::string BLANKS_ONLY = "  ";
const std::string BACKSLASH = "back\\slash";
const std::string CARRIAGE_RETURN = "carriage\rreturn";
const std::string ENDS_IN_CR = "ends in CR\r";
const std::string NEW_LINE = "new\nline";
const std::string STAR_FIRST = "*star";
const std::string SEMICOLON_FIRST = ";semicolon";
const std::string HASH_FIRST = "#hash";
const std::string LATIN1 = "r\xe9sum\xe9.txt";

// Every file of the tree and its bytes.
const std::map<std::string, std::string> FILES = {
    {"plain.txt", "plain\n"},
    {"with space.txt", "spaced"},
    {"sub/deep/file.bin", std::string(70'000, '\x7f')},
    {"sub/ blank folder /x", "in a folder with blanks"},
    {BOTH_ENDS, "both ends"},
    {TRAILING_BLANK, "trailing"},
    {LEADING_TAB, "tab"},
    {BLANKS_ONLY, "blanks"},
    {BACKSLASH, "\\"},
    {CARRIAGE_RETURN, "cr"},
    {ENDS_IN_CR, "cr at the end"},
    {NEW_LINE, "two\nlines"},
    {STAR_FIRST, "star"},
    {"(paren", "paren"},
    {"a = b", "equals"},
    {"a) = b", "bracket equals"},
    {SEMICOLON_FIRST, "semicolon"},
    {HASH_FIRST, "hash"},
    {LATIN1, "latin-1 name"},
    {"\xc3\xbcnicode.txt", "utf-8 name"},
    {".hidden", "hidden"},
    {"empty", ""},
};

// SFV has no escapes: these names are left out of an SFV list written in the tree, and the answer
// names them. A line feed ends the line; readers drop a line's leading blanks and take a line
// that starts with ';' or '#' for a comment.
const std::set<std::string> SFV_CANNOT_HOLD = {
    NEW_LINE, BOTH_ENDS, LEADING_TAB, BLANKS_ONLY, SEMICOLON_FIRST, HASH_FIRST,
};

// Names a tool cannot read back from a list in `formats`, however they are written, and why.
// Tarnvell's own verify reads every one of them.
struct ToolLimit {
  std::string tool;
  std::set<std::string> formats;
  std::string name;
  std::string why;
};

const std::set<std::string> ALL_FORMATS = {"gnu", "bsd", "sfv"};
const std::set<std::string> TEXT_FORMATS = {"gnu", "bsd"};
// SFV leaves out the names that start with a blank before any tool sees them.
const std::set<std::string> ESCAPING_FORMATS = {"gnu", "bsd"};

const std::vector<ToolLimit> TOOL_LIMITS = {
    {"rhash", ALL_FORMATS, BACKSLASH, "rhash 1.4 takes a backslash for a folder separator"},
    {"rhash", ESCAPING_FORMATS, CARRIAGE_RETURN, "rhash 1.4 knows the \\n escape but not \\r"},
    {"rhash", ALL_FORMATS, ENDS_IN_CR,
     "rhash 1.4 knows the \\n escape but not \\r, and drops a carriage return that ends a name"},
    {"rhash", ALL_FORMATS, STAR_FIRST, "rhash takes a leading '*' for the binary mark"},
    {"rhash", ALL_FORMATS, TRAILING_BLANK, "rhash drops the blanks around a name"},
    {"rhash", ESCAPING_FORMATS, BOTH_ENDS, "rhash drops the blanks around a name"},
    {"rhash", ESCAPING_FORMATS, LEADING_TAB, "rhash drops the blanks around a name"},
    {"rhash", ESCAPING_FORMATS, BLANKS_ONLY, "rhash drops the blanks around a name"},
    {"b3sum", {"gnu"}, LATIN1, "b3sum 1.2 refuses a name that is not UTF-8"},
    {"b3sum", {"gnu"}, CARRIAGE_RETURN, "b3sum 1.2 knows the \\\\ and \\n escapes but not \\r"},
    {"b3sum", {"gnu"}, ENDS_IN_CR, "b3sum 1.2 knows the \\\\ and \\n escapes but not \\r"},
    {"b3sum",
     {"gnu"},
     BLANKS_ONLY,
     "b3sum 1.2 refuses the binary mark, and without it a name of blanks after the two spaces "
     "would read as a digest alone"},
    {"shasum", TEXT_FORMATS, CARRIAGE_RETURN,
     "shasum 6 knows the \\\\ and \\n escapes but not \\r"},
    {"shasum", TEXT_FORMATS, ENDS_IN_CR, "shasum 6 knows the \\\\ and \\n escapes but not \\r"},
};

// Lists whose readers take names as they stand cannot hold a line feed, nor a carriage return
// that ends a GNU or decimal line, where it reads as a Windows line end.
const std::set<std::string> UNESCAPED_CANNOT_HOLD = {NEW_LINE, ENDS_IN_CR};

std::set<std::string> cannot_hold(const std::string& format, const std::string& key) {
  if (format == "sfv") {
    return SFV_CANNOT_HOLD;
  }
  const auto algorithm = hasher::algorithm_from_key(key);
  if (algorithm && !hasher::algorithm_info(*algorithm).lists.escapes) {
    return format == "bsd" ? std::set<std::string>{NEW_LINE} : UNESCAPED_CANNOT_HOLD;
  }
  return {};
}

// The reader a limit below names: coreutils' programs as one.
std::string tool_of(const std::string& command) {
  const std::string first = command.substr(0, command.find(' '));
  for (const char* own : {"rhash", "b3sum", "xxhsum", "shasum"}) {
    if (first == own) {
      return first;
    }
  }
  return "coreutils";
}

bool tool_can_read(const std::string& tool, const std::string& format, const std::string& name) {
  for (const ToolLimit& limit : TOOL_LIMITS) {
    if (limit.tool == tool && limit.formats.contains(format) && limit.name == name) {
      return false;
    }
  }
  return true;
}

// The verdicts a tool printed as OK: "name: OK" (coreutils, b3sum; a name with a line break is
// printed escaped, on one line) or "name<padding>OK " (rhash --brief).
std::size_t ok_count(const std::string& output) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    start = end == std::string::npos ? output.size() : end + 1;
    if (line.ends_with(": OK") || line.ends_with(" OK ")) {
      ++count;
    }
  }
  return count;
}

class ChecksumTools : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.workers = &workers_;
    handler_ = make_command_handler(state_);
    tree_ = dir_ / "tree";
    for (const auto& [name, bytes] : FILES) {
      fs::create_directories((tree_ / name).parent_path());
      testing::write_file(tree_ / name, bytes);
    }
    const json args = {{"paths", {tree_.string()}},
                       {"options", hash_options_json()},
                       {"calcId", 1},
                       {"onProgress", {{"__channel__", 1}}},
                       {"onResult", {{"__channel__", 2}}}};
    auto answer = testing::call_command(handler_, platform_, "calculate_files_hash", args.dump());
    ASSERT_TRUE(answer && answer->resolved) << answer->text;
    ASSERT_EQ(json::parse(answer->text)["hashed"], FILES.size());
    std::vector<std::string> paths;
    for (const std::string& message : platform_.fake_channel(2)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "listed") {
        algorithms_ = parsed["algorithms"].get<std::vector<std::string>>();
        for (const json& entry : parsed["entries"]) {
          paths.push_back(entry["path"]);
        }
      } else {
        for (const json& row : parsed["rows"]) {
          digests_[*decode_page_path(paths.at(row["index"]))] =
              row["hashes"].get<std::vector<std::string>>();
        }
      }
    }
    ASSERT_EQ(digests_.size(), FILES.size());
  }

  // Every algorithm of the catalogue.
  static json hash_options_json() {
    json options;
    for (const hasher::AlgorithmInfo& info : hasher::catalogue()) {
      options[std::string(info.key)] = true;
    }
    return options;
  }

  // The entries the page sends for `names` (relative to the tree), with the digests of `type` and
  // the files' sizes.
  json entries_of(const std::vector<std::string>& names, const std::string& type) const {
    const std::size_t column =
        std::find(algorithms_.begin(), algorithms_.end(), type) - algorithms_.begin();
    EXPECT_LT(column, algorithms_.size()) << type;
    json entries = json::array();
    for (const std::string& name : names) {
      entries.push_back({{"path", encode_page_path(name)},
                         {"hash", digests_.at(name).at(column)},
                         {"size", FILES.at(name).size()}});
    }
    return entries;
  }

  // Saves a list through the command, as the page does, at `target`; the answer.
  json save(const std::string& format, const std::string& key, const std::string& root,
            const json& entries, const fs::path& target) {
    platform_.save_answer = target;
    const json args = {{"format", format},
                       {"algorithm", key},
                       {"defaultFileName", target.filename().string()},
                       {"root", root},
                       {"entries", entries}};
    const auto answer =
        testing::call_command(handler_, platform_, "save_checksum_file", args.dump());
    EXPECT_TRUE(answer && answer->resolved) << (answer ? answer->text : "no answer");
    return answer && answer->resolved ? json::parse(answer->text) : json();
  }

  // The tool's exit status and what it printed, run in `folder`.
  std::pair<int, std::string> run(const std::string& command, const fs::path& folder,
                                  const std::string& list) const {
    const std::string line =
        "cd '" + folder.string() + "' && " + command + " '" + list + "' 2>/dev/null";
    std::string out;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
      return {-1, out};
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      out.append(buffer, got);
    }
    return {::pclose(pipe), out};
  }

  // Tarnvell's verdict on each entry of the list at `list`, by the name it lists.
  std::multimap<std::string, std::string> verify(const fs::path& list) {
    const std::uint64_t id = ++calc_id_;
    const json args = {{"listPath", list.string()},
                       {"calcId", id},
                       {"onProgress", {{"__channel__", 1000 + id}}},
                       {"onResult", {{"__channel__", 2000 + id}}}};
    const auto reply =
        testing::call_command(handler_, platform_, "verify_checksum_list", args.dump());
    EXPECT_TRUE(reply && reply->resolved) << (reply ? reply->text : "no answer");
    std::vector<std::string> paths;
    std::multimap<std::string, std::string> verdicts;
    for (const std::string& message : platform_.fake_channel(2000 + id)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "signatures") {
        EXPECT_EQ(parsed["checks"], json::array()) << list;
        continue;
      }
      if (parsed["kind"] == "listed") {
        EXPECT_EQ(parsed["unreadable"], json::array()) << list;
        for (const json& entry : parsed["entries"]) {
          paths.push_back(*decode_page_path(entry["path"].get<std::string>()));
        }
        continue;
      }
      for (const json& row : parsed["rows"]) {
        verdicts.emplace(paths.at(row["index"].get<std::size_t>()), row["verdict"]);
      }
    }
    return verdicts;
  }

  TempDir dir_;
  fs::path tree_;
  AppState state_;
  FakePlatform platform_;
  FakeWorkers workers_;
  shell::CommandHandler handler_;
  std::vector<std::string> algorithms_;
  std::map<std::string, std::vector<std::string>> digests_;
  std::uint64_t calc_id_ = 100;
};

// Every name the tree holds, saved in each format and algorithm the way the page saves it, reads
// back to the same file: in Tarnvell's verify, all of them (but those SFV leaves out, which the
// answer names), and in each tool that owns the format, all but the names TOOL_LIMITS gives.
TEST_F(ChecksumTools, EveryNameSavedReadsBackToItsFileInTarnvellAndTheTools) {
  struct Case {
    std::string format;
    std::string key;
    std::string type;
    std::string list;
    std::vector<std::string> tools;
  };

  const Case cases[] = {
      {"gnu", "sha256", "SHA-256", "SHA256SUMS", {"sha256sum -c --strict", "rhash -c --brief"}},
      {"gnu", "sha512", "SHA-512", "SHA512SUMS", {"sha512sum -c --strict", "rhash -c --brief"}},
      {"gnu", "sha224", "SHA-224", "SHA224SUMS", {"sha224sum -c --strict", "rhash -c --brief"}},
      {"gnu", "sha384", "SHA-384", "SHA384SUMS", {"sha384sum -c --strict", "rhash -c --brief"}},
      {"gnu", "sha1", "SHA-1", "SHA1SUMS", {"sha1sum -c --strict", "rhash -c --brief"}},
      {"gnu", "md5", "MD5", "MD5SUMS", {"md5sum -c --strict", "rhash -c --brief"}},
      {"gnu", "blake2b512", "BLAKE2b-512", "B2SUMS", {"b2sum -c --strict"}},
      {"gnu", "blake3", "BLAKE3", "B3SUMS", {"b3sum --check"}},
      {"bsd", "sha256", "SHA-256", "SHA256SUMS.tag", {"sha256sum -c --strict", "rhash -c --brief"}},
      {"bsd", "sha512", "SHA-512", "SHA512SUMS.tag", {"sha512sum -c --strict", "rhash -c --brief"}},
      {"bsd", "sha1", "SHA-1", "SHA1SUMS.tag", {"sha1sum -c --strict", "rhash -c --brief"}},
      {"bsd", "md5", "MD5", "MD5SUMS.tag", {"md5sum -c --strict", "rhash -c --brief"}},
      {"bsd", "blake2b512", "BLAKE2b-512", "B2SUMS.tag", {"b2sum -c --strict", "rhash -c --brief"}},
      {"bsd", "sha3256", "SHA3-256", "SHA3-256SUMS", {"rhash -c --brief"}},
      {"bsd", "sha3512", "SHA3-512", "SHA3-512SUMS", {"rhash -c --brief"}},
      {"bsd", "blake2s256", "BLAKE2s-256", "BLAKE2S256SUMS", {"rhash -c --brief"}},
      {"bsd", "ripemd160", "RIPEMD-160", "RMD160SUMS", {"rhash -c --brief"}},
      {"bsd", "md4", "MD4", "MD4SUMS", {"rhash -c --brief"}},
      {"bsd", "crc32", "CRC32", "CRC32SUMS", {"rhash -c --brief"}},
      {"sfv", "crc32", "CRC32", "tree.sfv", {"rhash -c --brief"}},
      {"gnu", "sha3224", "SHA3-224", "SHA3-224SUMS", {"rhash --sha3-224 -c --brief"}},
      {"bsd", "sha3384", "SHA3-384", "SHA3-384SUMS", {"rhash -c --brief"}},
      {"gnu", "sha512224", "SHA-512/224", "SHA512-224SUMS", {"shasum -a 512224 -c"}},
      {"bsd", "sha512256", "SHA-512/256", "SHA512-256SUMS", {"shasum -c"}},
      {"gnu", "blake2b160", "BLAKE2b-160", "B2SUMS", {"b2sum -c --strict"}},
      {"gnu", "blake2b256", "BLAKE2b-256", "B2SUMS", {"b2sum -c --strict"}},
      {"bsd", "blake2b256", "BLAKE2b-256", "B2SUMS.tag", {"b2sum -c --strict"}},
      {"bsd", "blake2b384", "BLAKE2b-384", "B2SUMS.tag", {"b2sum -c --strict"}},
      {"gnu", "sm3", "SM3", "SM3SUMS", {"cksum -a sm3 -c --strict"}},
      {"bsd", "sm3", "SM3", "SM3SUMS.tag", {"cksum -c --strict"}},
      {"gnu", "xxh32", "XXH32", "XXH32SUMS", {"xxhsum -c"}},
      {"gnu", "xxh64", "XXH64", "XXH64SUMS", {"xxhsum -c"}},
      {"bsd", "xxh64", "XXH64", "XXH64SUMS.tag", {"xxhsum -c"}},
      {"gnu", "xxh128", "XXH128", "XXH128SUMS", {"xxhsum -c"}},
      {"bsd", "xxh128", "XXH128", "XXH128SUMS.tag", {"xxhsum -c"}},
      {"gnu", "crc32c", "CRC32C", "CRC32CSUMS", {"rhash --crc32c -c --brief"}},
      {"bsd", "crc32c", "CRC32C", "CRC32CSUMS.tag", {"rhash -c --brief"}},
      {"cksum", "cksum", "CRC (cksum)", "CKSUMS", {}},
      {"cksum", "bsdsum", "BSD sum", "BSDSUMS", {}},
      {"cksum", "sysvsum", "SysV sum", "SYSVSUMS", {}},
  };
  std::vector<std::string> every_name;
  for (const auto& [name, bytes] : FILES) {
    every_name.push_back(name);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const json answer =
        save(c.format, c.key, tree_.string(), entries_of(every_name, c.type), tree_ / c.list);
    ASSERT_TRUE(answer.is_object()) << answer;
    EXPECT_EQ(answer["written"], true);
    std::set<std::string> left_out;
    for (const json& path : answer["leftOut"]) {
      left_out.insert(*decode_page_path(path.get<std::string>()));
    }
    EXPECT_EQ(left_out, cannot_hold(c.format, c.key));

    std::multimap<std::string, std::string> expected;
    for (const std::string& name : every_name) {
      if (!left_out.contains(name)) {
        expected.emplace(name, "ok");
      }
    }
    EXPECT_EQ(verify(tree_ / c.list), expected);
    fs::remove(tree_ / c.list);

    for (const std::string& tool : c.tools) {
      SCOPED_TRACE(tool);
      const std::string tool_name = tool_of(tool);
      std::vector<std::string> readable;
      for (const std::string& name : every_name) {
        if (tool_can_read(tool_name, c.format, name) && !left_out.contains(name)) {
          readable.push_back(name);
        }
      }
      save(c.format, c.key, tree_.string(), entries_of(readable, c.type), tree_ / c.list);
      const auto [status, output] = run(tool, tree_, c.list);
      EXPECT_EQ(status, 0) << output;
      EXPECT_EQ(ok_count(output), readable.size()) << output;
      fs::remove(tree_ / c.list);
    }
  }
}

// Each limit above is the tool's, not the writer's: the tool fails the one name alone. A newer tool
// that reads it fails this test, and the name goes back into its check.
TEST_F(ChecksumTools, EachToolLimitIsReal) {
  struct Saved {
    std::string key;
    std::string type;
    std::string list;
    std::string check;
  };

  const std::map<std::pair<std::string, std::string>, Saved> lists = {
      {{"rhash", "gnu"}, {"sha256", "SHA-256", "SHA256SUMS", "rhash -c --brief"}},
      {{"rhash", "bsd"}, {"sha3256", "SHA3-256", "SHA3-256SUMS", "rhash -c --brief"}},
      {{"rhash", "sfv"}, {"crc32", "CRC32", "tree.sfv", "rhash -c --brief"}},
      {{"b3sum", "gnu"}, {"blake3", "BLAKE3", "B3SUMS", "b3sum --check"}},
      {{"shasum", "gnu"}, {"sha512224", "SHA-512/224", "SHA512-224SUMS", "shasum -a 512224 -c"}},
      {{"shasum", "bsd"}, {"sha512256", "SHA-512/256", "SHA512-256SUMS", "shasum -c"}},
  };
  for (const ToolLimit& limit : TOOL_LIMITS) {
    for (const std::string& format : limit.formats) {
      SCOPED_TRACE(limit.why + " (" + format + ")");
      const Saved& saved = lists.at({limit.tool, format});
      const json answer = save(format, saved.key, tree_.string(),
                               entries_of({limit.name}, saved.type), tree_ / saved.list);
      ASSERT_EQ(answer["leftOut"], json::array());
      EXPECT_EQ(verify(tree_ / saved.list),
                (std::multimap<std::string, std::string>{{limit.name, "ok"}}));
      const auto [status, output] = run(saved.check, tree_, saved.list);
      EXPECT_NE(status, 0) << output;
      EXPECT_EQ(ok_count(output), 0u) << output;
      fs::remove(tree_ / saved.list);
    }
  }
}

// cksum and sum check nothing: their lines, written by Tarnvell, are the very lines the tools write
// for the same files, for every name those lines can hold.
TEST_F(ChecksumTools, TheLinesOfCksumAndSumAreTheToolsOwn) {
  struct Case {
    std::string key;
    std::string type;
    std::string tool;
  };

  const Case cases[] = {
      {"cksum", "CRC (cksum)", "cksum"}, {"cksum", "CRC (cksum)", "cksum -a crc"},
      {"bsdsum", "BSD sum", "sum"},      {"bsdsum", "BSD sum", "cksum -a bsd"},
      {"sysvsum", "SysV sum", "sum -s"}, {"sysvsum", "SysV sum", "cksum -a sysv"},
  };
  std::vector<std::string> held;
  std::string quoted;
  for (const auto& [name, bytes] : FILES) {
    if (!UNESCAPED_CANNOT_HOLD.contains(name)) {
      held.push_back(name);
      std::string escaped;
      for (const char c : name) {
        escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
      }
      quoted += " '" + escaped + "'";
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    const json answer =
        save("cksum", c.key, tree_.string(), entries_of(held, c.type), tree_ / "LIST");
    ASSERT_EQ(answer["leftOut"], json::array());
    const auto [status, output] = run(c.tool + quoted + " #", tree_, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::read_file(tree_ / "LIST"), output);
    std::multimap<std::string, std::string> expected;
    for (const std::string& name : held) {
      expected.emplace(name, "ok");
    }
    EXPECT_EQ(verify(tree_ / "LIST"), expected);
    fs::remove(tree_ / "LIST");
  }
}

TEST_F(ChecksumTools, AChangedFileFailsTheCheck) {
  save("gnu", "sha256", tree_.string(), entries_of({NEW_LINE, "plain.txt"}, "SHA-256"),
       tree_ / "SHA256SUMS");
  ASSERT_EQ(run("sha256sum -c --strict", tree_, "SHA256SUMS").first, 0);
  testing::write_file(tree_ / NEW_LINE, "changed");
  EXPECT_NE(run("sha256sum -c --strict", tree_, "SHA256SUMS").first, 0);
}

// A folder reached through a link: the names are worked out from where the list really lies, so
// that `sha256sum -c` run there, where ".." climbs out of the folder the link points to, finds
// every file. "l" links to "tree/sub", one level up from where it points.
TEST_F(ChecksumTools, AListSavedThroughALinkNamesItsFilesFromWhereItReallyLies) {
  fs::create_directory_symlink(tree_ / "sub", dir_ / "l");

  struct Case {
    std::string what;
    fs::path root;
    std::vector<std::string> entries;  // relative to root
    fs::path list;                     // where the dialog answers, as the user reached it
    std::vector<std::string> names;    // as the list writes them
  };

  const Case cases[] = {
      {"saved in the linked folder",
       tree_,
       {"plain.txt", "sub/deep/file.bin"},
       dir_ / "l" / "SHA256SUMS",
       {"../plain.txt", "deep/file.bin"}},
      {"saved below the linked folder",
       tree_,
       {"plain.txt", "sub/deep/file.bin"},
       dir_ / "l" / "deep" / "SHA256SUMS",
       {"../../plain.txt", "file.bin"}},
      {"the root chosen through the link",
       dir_ / "l",
       {"deep/file.bin"},
       tree_ / "SHA256SUMS",
       {"sub/deep/file.bin"}},
      {"an entry through the link",
       dir_.path(),
       {"l/deep/file.bin", "tree/plain.txt"},
       tree_ / "sub" / "SHA256SUMS",
       {"deep/file.bin", "../plain.txt"}},
  };
  const std::size_t column =
      std::find(algorithms_.begin(), algorithms_.end(), "SHA-256") - algorithms_.begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json entries = json::array();
    std::string expected;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      const std::string real =
          fs::relative(fs::canonical(c.root / c.entries[i]), fs::canonical(tree_)).string();
      const std::string& digest = digests_.at(real).at(column);
      entries.push_back({{"path", c.entries[i]}, {"hash", digest}});
      expected += digest + "  " + c.names[i] + "\n";
    }
    const json answer = save("gnu", "sha256", c.root.string(), entries, c.list);
    EXPECT_EQ(answer["leftOut"], json::array());
    EXPECT_EQ(testing::read_file(c.list), expected);

    const auto [status, output] =
        run("sha256sum -c --strict", c.list.parent_path(), c.list.filename().string());
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(ok_count(output), c.entries.size()) << output;
    std::multimap<std::string, std::string> verified;
    for (const std::string& name : c.names) {
      verified.emplace(name, "ok");
    }
    EXPECT_EQ(verify(c.list), verified);
    fs::remove(c.list);
  }
}

}  // namespace
}  // namespace tarnvell::core
