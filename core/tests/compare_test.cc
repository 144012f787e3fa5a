// The comparison of two files, two folders and a folder with a checksum list, on small trees the
// tests build: each case a pair of trees and the verdict every path must get.
#include "core/checksums/compare.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/testing/fakes.h"
#include "hasher/engine.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using hasher::HashAlgorithm;
using testing::TempDir;

// Reading its own memory at offset 0 fails with an I/O error, whoever the reader is (root
// included): a file that is there and cannot be read.
constexpr const char* UNREADABLE_TARGET = "/proc/self/mem";

// How build places an item in a tree: a regular file, a link to a file outside both trees, a link
// to a folder, or a link to a file that cannot be read.
enum class Kind { file, link, folder_link, unreadable };

struct Item {
  // Relative to the tree root, kept as raw bytes so names that are not UTF-8 can be created.
  std::string path;  // relative, bytes
  std::string content = {};
  Kind kind = Kind::file;
};

// Creates the given items under root, creating parent folders as needed. Link targets and the
// folder link point into outside, which the tests set to the parent of both trees.
void build(const fs::path& root, const std::vector<Item>& items, const fs::path& outside) {
  fs::create_directories(root);
  for (const Item& item : items) {
    const fs::path path = root / item.path;
    fs::create_directories(path.parent_path());
    switch (item.kind) {
      case Kind::file:
        testing::write_file(path, item.content);
        break;
      // The target name is derived from a hash of root plus path, so the same relative link in the
      // left and right trees points at two different targets.
      case Kind::link: {
        // The link's target lies outside both trees, so that only the link is compared.
        const fs::path target =
            outside /
            ("target-" + std::to_string(std::hash<std::string>{}(root.string() + item.path)));
        testing::write_file(target, item.content);
        fs::create_symlink(target, path);
        break;
      }
      // The tests point this link at the temporary folder that holds both trees, and the expected
      // verdict for it is skipped.
      case Kind::folder_link:
        fs::create_symlink(outside, path);
        break;
      case Kind::unreadable:
        fs::create_symlink(UNREADABLE_TARGET, path);
        break;
    }
  }
}

// What a path must get: its verdict, the other name of a move, the side of a failure.
struct Expected {
  // Defaults: no other name and the left side. So only the verdicts that need them (moved, failed,
  // skipped) spell them out.
  CompareVerdict verdict;
  std::string other = {};
  CompareSide side = CompareSide::left;
};

struct Case {
  const char* name;
  std::vector<Item> left;
  std::vector<Item> right;
  // Maps each path that must get a row to its verdict; the test checks that no other path gets
  // one.
  std::map<std::string, Expected> expected;
};

// 100,000 bytes that vary along the file, so a single changed byte is not hidden by repeated
// content.
const std::string PHOTO = [] {
  std::string bytes(100'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 131 + 7) % 251);
  }
  return bytes;
}();

// XOR with 0x40 always changes the byte. The string is taken by value, so the caller's copy stays
// untouched.
std::string changed_at(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
  return bytes;
}

// Each case gives both trees and the verdict of every path. A moved file is expected twice, once
// from each side, each naming the other.
const Case FOLDER_CASES[] = {
    {"same",
     {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}},
     {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}},
     {{"a.txt", {CompareVerdict::same}}, {"sub/b.txt", {CompareVerdict::same}}}},
    {"one byte changed",
     {{"photo.jpg", PHOTO}},
     {{"photo.jpg", changed_at(PHOTO, 70'001)}},
     {{"photo.jpg", {CompareVerdict::different}}}},
    {"a file only on each side",
     {{"left.txt", "only here"}, {"both.txt", "b"}},
     {{"right.txt", "only there"}, {"both.txt", "b"}},
     {{"left.txt", {CompareVerdict::only_left}},
      {"right.txt", {CompareVerdict::only_right}},
      {"both.txt", {CompareVerdict::same}}}},
    {"a renamed file",
     {{"old/report.pdf", "the report"}},
     {{"new/report-final.pdf", "the report"}},
     {{"old/report.pdf", {CompareVerdict::moved, "new/report-final.pdf"}},
      {"new/report-final.pdf", {CompareVerdict::moved, "old/report.pdf", CompareSide::right}}}},
    {"a renamed and changed file is no move",
     {{"draft.txt", "version one"}},
     {{"final.txt", "version two"}},
     {{"draft.txt", {CompareVerdict::only_left}}, {"final.txt", {CompareVerdict::only_right}}}},
    {"empty files",
     {{"empty", ""}, {"grew", ""}},
     {{"empty", ""}, {"grew", "x"}},
     {{"empty", {CompareVerdict::same}}, {"grew", {CompareVerdict::different}}}},
    {"a link on one side is read as the file it names",
     {{"linked.txt", "through a link"}, {"folder", "", Kind::folder_link}},
     {{"linked.txt", "through a link", Kind::link}},
     {{"linked.txt", {CompareVerdict::same}},
      {"folder", {CompareVerdict::skipped, "", CompareSide::left}}}},
    {"an unreadable file is a failure, not a difference",
     {{"mem", "", Kind::unreadable}, {"ok.txt", ""}},
     {{"mem", ""}, {"ok.txt", "", Kind::unreadable}},
     {{"mem", {CompareVerdict::failed, "", CompareSide::left}},
      {"ok.txt", {CompareVerdict::failed, "", CompareSide::right}}}},
    {"names that differ only in case are two names",
     {{"README.txt", "read me"}, {"Notes", "mine"}},
     {{"readme.TXT", "read me"}, {"notes", "yours"}},
     {{"README.txt", {CompareVerdict::moved, "readme.TXT"}},
      {"readme.TXT", {CompareVerdict::moved, "README.txt", CompareSide::right}},
      {"Notes", {CompareVerdict::only_left}},
      {"notes", {CompareVerdict::only_right}}}},
    {"names that are not UTF-8 are matched by their bytes",
     {{"caf\xe9.txt", "latin-1"}, {"na\xefve", "x"}},
     {{"caf\xe9.txt", "latin-1"}, {"na\xc3\xafve", "x"}},
     {{"caf\xe9.txt", {CompareVerdict::same}},
      {"na\xefve", {CompareVerdict::moved, "na\xc3\xafve"}},
      {"na\xc3\xafve", {CompareVerdict::moved, "na\xefve", CompareSide::right}}}},
};

// Pairs each folder case with both digest modes, so every case runs twice: once with digests only
// where needed and once with every file hashed.
std::vector<std::pair<const Case*, FolderDigests>> cases_with_digests() {
  std::vector<std::pair<const Case*, FolderDigests>> out;
  for (const Case& c : FOLDER_CASES) {
    for (const FolderDigests digests : {FolderDigests::where_needed, FolderDigests::every_file}) {
      out.emplace_back(&c, digests);
    }
  }
  return out;
}

// What collect gathers from the callbacks: the final result, one row per path, each progress
// report, and how many times on_listed ran.
struct Collected {
  FoldersCompared compared;
  std::map<std::string, ComparedRow> rows;  // by path
  std::vector<hasher::FilesProgress> progress;
  std::size_t announced = 0;
};

// Runs a comparison with callbacks that check the streaming order, then returns the rows keyed by
// path.
Collected collect(const std::function<FoldersCompared(const CompareCallbacks&)>& run) {
  Collected out;
  std::vector<std::string> paths;
  CompareCallbacks callbacks;
  // Each listing call announces entries[offset, offset + count). They must follow one another with
  // no gap, and their paths are kept in index order.
  callbacks.on_listed = [&](const CompareListing& listing, std::size_t offset, std::size_t count) {
    EXPECT_EQ(offset, paths.size());
    for (std::size_t i = offset; i < offset + count; ++i) {
      paths.push_back(compared_path(listing, listing.entries[i]));
    }
    ++out.announced;
  };
  // A row names its entry by index, so its entry has to have been announced first. Each path may
  // be decided only once.
  callbacks.on_rows = [&](std::vector<ComparedRow>&& rows) {
    for (ComparedRow& row : rows) {
      EXPECT_LT(row.entry, paths.size()) << "a row came before its entry";
      const std::string& path = paths.at(row.entry);
      EXPECT_FALSE(out.rows.contains(path)) << path << " decided twice";
      out.rows[path] = std::move(row);
    }
  };
  callbacks.on_progress = [&](const hasher::FilesProgress& p) { out.progress.push_back(p); };
  out.compared = run(callbacks);
  return out;
}

// A fixed processor count of 2 for the engine settings.
hasher::EngineSettings two_processors() {
  hasher::EngineSettings settings;
  settings.processor_count = 2;
  return settings;
}

// Whichever files are hashed, the verdicts are the same; two files found the same side by side
// have a digest only when every digest is asked for.
TEST(CompareFolders, EveryPathGetsItsVerdict) {
  // Every case runs in its own temporary folder and in both digest modes.
  for (const auto& [c, digests] : cases_with_digests()) {
    SCOPED_TRACE(c->name);
    SCOPED_TRACE(digests == FolderDigests::every_file ? "every digest" : "digests where needed");
    TempDir dir;
    build(dir / "left", c->left, dir.path());
    build(dir / "right", c->right, dir.path());
    const hasher::CancelToken token;
    const hasher::EngineSettings settings = two_processors();
    const Collected got = collect([&](const CompareCallbacks& callbacks) {
      return compare_folders((dir / "left").string(), (dir / "right").string(),
                             HashAlgorithm::sha256, digests, token, callbacks, settings);
    });
    EXPECT_FALSE(got.compared.summary.partial);
    // The row count must equal the expected count, so a path the case does not name (a link
    // target, for example) cannot slip in.
    ASSERT_EQ(got.rows.size(), c->expected.size());
    const std::vector<ComparedEntry>& entries = got.compared.listing.entries;
    for (const auto& [path, expected] : c->expected) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(got.rows.contains(path));
      const ComparedRow& row = got.rows.at(path);
      EXPECT_EQ(row.verdict, expected.verdict);
      EXPECT_EQ(row.algorithm, HashAlgorithm::sha256);
      // row.other indexes the listing entries. A moved row's digest is on its own side, and it
      // must equal the twin's digest on that twin's side.
      if (expected.verdict == CompareVerdict::moved) {
        ASSERT_NE(row.other, NO_ENTRY);
        EXPECT_EQ(compared_path(got.compared.listing, entries[row.other]), expected.other);
        EXPECT_EQ(row.side, expected.side);
        const ComparedRow& twin = got.rows.at(expected.other);
        EXPECT_EQ(row.side == CompareSide::left ? row.left_digest : row.right_digest,
                  twin.side == CompareSide::left ? twin.left_digest : twin.right_digest);
      }
      if (expected.verdict == CompareVerdict::failed ||
          expected.verdict == CompareVerdict::skipped) {
        EXPECT_EQ(row.side, expected.side);
        EXPECT_FALSE(row.reason.empty());
      }
      if (expected.verdict == CompareVerdict::same) {
        // A pair found equal side by side gets a 64-character SHA-256 hex digest only when every
        // file is hashed; otherwise both digests stay empty.
        EXPECT_EQ(row.left_digest.size(), digests == FolderDigests::every_file ? 64u : 0u);
        EXPECT_EQ(row.left_digest, row.right_digest);
      }
      // A differing pair always carries both digests, in either mode.
      if (expected.verdict == CompareVerdict::different) {
        EXPECT_EQ(row.left_digest.size(), 64u);
        EXPECT_EQ(row.right_digest.size(), 64u);
        EXPECT_NE(row.left_digest, row.right_digest);
      }
    }
  }
}

TEST(CompareFolders, AChangedByteIsFoundWhereItIsAndBothDigestsAreTold) {
  TempDir dir;
  build(dir / "left", {{"photo.jpg", PHOTO}}, dir.path());
  build(dir / "right", {{"photo.jpg", changed_at(PHOTO, 70'001)}}, dir.path());
  const hasher::CancelToken token;
  const hasher::EngineSettings settings = two_processors();
  const Collected got = collect([&](const CompareCallbacks& callbacks) {
    return compare_folders((dir / "left").string(), (dir / "right").string(), HashAlgorithm::sha256,
                           FolderDigests::where_needed, token, callbacks, settings);
  });
  const ComparedRow& row = got.rows.at("photo.jpg");
  // The byte that changed_at flipped is the offset reported as the first difference.
  EXPECT_EQ(row.first_difference, std::optional<std::uint64_t>(70'001));
  // The left digest is checked against hashing PHOTO as text, independently of the folder
  // comparison.
  const auto left = hasher::hash_text(PHOTO, hasher::HashOptions().select(HashAlgorithm::sha256),
                                      hasher::CancelToken());
  ASSERT_TRUE(std::holds_alternative<hasher::TextCompleted>(left));
  EXPECT_EQ(row.left_digest, std::get<hasher::TextCompleted>(left).hashes.front().hash);
  EXPECT_EQ(got.compared.summary.counts, (CompareCounts{.different = 1}));
}

TEST(CompareFolders, ProgressCountsTheFilesAndBytesOfBothSides) {
  TempDir dir;
  // 5,000 + 7,000 + 0 = 12,000 bytes in 3 files per side. Both sides together give 6 files and
  // 24,000 bytes, with the empty file counted among the files.
  const std::vector<Item> tree = {
      {"a", std::string(5'000, 'a')}, {"b/c", std::string(7'000, 'c')}, {"d", ""}};
  build(dir / "left", tree, dir.path());
  build(dir / "right", tree, dir.path());
  const hasher::CancelToken token;
  const hasher::EngineSettings settings = two_processors();
  const Collected got = collect([&](const CompareCallbacks& callbacks) {
    return compare_folders((dir / "left").string(), (dir / "right").string(), HashAlgorithm::blake3,
                           FolderDigests::every_file, token, callbacks, settings);
  });
  ASSERT_FALSE(got.progress.empty());
  const hasher::FilesProgress& last = got.progress.back();
  EXPECT_EQ(last.files_total, 6u);
  EXPECT_EQ(last.files_done, 6u);
  EXPECT_EQ(last.bytes_total, 24'000u);
  EXPECT_EQ(last.bytes_done, 24'000u);
  EXPECT_DOUBLE_EQ(last.percentage, 100.0);
  EXPECT_EQ(got.compared.summary.bytes, 24'000u);
  EXPECT_EQ(got.compared.summary.counts, (CompareCounts{.same = 3}));
}

// Two empty folders still produce one on_listed call with no entries, and the listing still
// records its left root.
TEST(CompareFolders, NothingToCompareIsStillAnnouncedOnce) {
  TempDir dir;
  fs::create_directories(dir / "left");
  fs::create_directories(dir / "right");
  const hasher::CancelToken token;
  const Collected got = collect([&](const CompareCallbacks& callbacks) {
    return compare_folders((dir / "left").string(), (dir / "right").string(), HashAlgorithm::blake3,
                           FolderDigests::where_needed, token, callbacks, two_processors());
  });
  EXPECT_EQ(got.announced, 1u);
  EXPECT_TRUE(got.rows.empty());
  EXPECT_EQ(got.compared.listing.left_root, (dir / "left").string());
}

TEST(CompareFolders, ACancelKeepsTheVerdictsGivenAndCountsTheRest) {
  TempDir dir;
  std::vector<Item> tree;
  // Sixty identical pairs of 70,000 bytes, so the run is still under way when the token is
  // cancelled.
  for (int i = 0; i < 60; ++i) {
    tree.push_back({"f" + std::to_string(100 + i), std::string(70'000, static_cast<char>(i))});
  }
  build(dir / "left", tree, dir.path());
  build(dir / "right", tree, dir.path());
  const hasher::CancelToken token;
  hasher::EngineSettings settings = two_processors();
  // The callback cancels the token while the comparison is running; join waits for it before the
  // summary is read.
  testing::CancelMidRun cancel(settings, 20, [&] { token.cancel(); });
  const Collected got = collect([&](const CompareCallbacks& callbacks) {
    return compare_folders((dir / "left").string(), (dir / "right").string(), HashAlgorithm::blake3,
                           FolderDigests::every_file, token, callbacks, settings);
  });
  cancel.join();
  const CompareSummary& summary = got.compared.summary;
  EXPECT_TRUE(summary.partial);
  EXPECT_LT(summary.counts.same, 60u);
  // Each pair is either decided as same or counted as not compared.
  EXPECT_EQ(summary.counts.same + summary.counts.not_compared, 60u);
  // Pairs left not compared get no row; only the decided ones are streamed.
  EXPECT_EQ(got.rows.size(), summary.counts.same);
}

TEST(CompareFiles, TwoFilesAreIdenticalOrDifferWhereTheyDo) {
  // 9 MiB plus 17 bytes, so the length is not a whole number of MiB.
  const std::string big(9 * 1'048'576 + 17, 'q');  // large enough for the engine's threads

  struct FilesCase {
    const char* name;
    HashAlgorithm algorithm;
    std::string left;
    std::string right;
    FilesVerdict verdict;
    std::uint64_t first_difference;
  };

  // Cases cover matches, changes at the first byte, at the last byte and inside the file, one file
  // that is the start of the other, and files that are empty.
  const FilesCase cases[] = {
      {"identical", HashAlgorithm::sha256, PHOTO, PHOTO, FilesVerdict::identical, 0},
      {"identical and large, read by the tree", HashAlgorithm::blake3, big, big,
       FilesVerdict::identical, 0},
      {"identical and large, pipelined", HashAlgorithm::sha512, big, big, FilesVerdict::identical,
       0},
      {"both empty", HashAlgorithm::blake3, "", "", FilesVerdict::identical, 0},
      {"one byte changed", HashAlgorithm::sha256, PHOTO, changed_at(PHOTO, 99'999),
       FilesVerdict::different, 99'999},
      {"the last byte of a large file", HashAlgorithm::blake3, big, changed_at(big, big.size() - 1),
       FilesVerdict::different, big.size() - 1},
      {"the first byte of a large file", HashAlgorithm::sha512, big, changed_at(big, 0),
       FilesVerdict::different, 0},
      {"the right one is the start of the left", HashAlgorithm::sha256, PHOTO,
       PHOTO.substr(0, 1234), FilesVerdict::different, 1234},
      {"the left one is the start of the right", HashAlgorithm::sha256, PHOTO.substr(0, 5), PHOTO,
       FilesVerdict::different, 5},
      {"empty beside something", HashAlgorithm::sha256, "", "x", FilesVerdict::different, 0},
  };
  for (const FilesCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::write_file(dir / "left", c.left);
    testing::write_file(dir / "right", c.right);
    std::vector<hasher::FilesProgress> progress;
    const FilesCompared got = compare_files(
        (dir / "left").string(), (dir / "right").string(), c.algorithm, hasher::CancelToken(),
        [&](const hasher::FilesProgress& p) { progress.push_back(p); }, two_processors());
    EXPECT_FALSE(got.partial);
    EXPECT_EQ(got.verdict, c.verdict);
    EXPECT_EQ(got.left_size, c.left.size());
    EXPECT_EQ(got.right_size, c.right.size());
    // The progress total counts both files and the bytes of both, even when the comparison stops
    // early.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().files_total, 2u);
    EXPECT_EQ(progress.back().bytes_total, c.left.size() + c.right.size());
    // Identical files give the one digest they share, and both files are read completely.
    if (c.verdict == FilesVerdict::identical) {
      const auto expected =
          hasher::hash_text(c.left, hasher::HashOptions().select(c.algorithm), {});
      EXPECT_EQ(got.digest, std::get<hasher::TextCompleted>(expected).hashes.front().hash);
      EXPECT_EQ(got.bytes, c.left.size() + c.right.size());
    } else {
      // Both files are read at least up to the first difference, so at least twice that offset. A
      // differing pair gets no digest.
      EXPECT_GE(got.bytes, 2 * c.first_difference);
      EXPECT_EQ(got.first_difference, c.first_difference);
      EXPECT_TRUE(got.digest.empty());
    }
  }
}

TEST(CompareFiles, ADifferenceInTheFirstBlockStopsBothReadings) {
  TempDir dir;
  // 64 MiB each, so reading both to the end would take 128 MiB.
  const std::string big(64 * 1'048'576, 'z');
  testing::write_file(dir / "left", big);
  testing::write_file(dir / "right", changed_at(big, 10));
  const FilesCompared got =
      compare_files((dir / "left").string(), (dir / "right").string(), HashAlgorithm::blake3,
                    hasher::CancelToken(), {}, two_processors());
  EXPECT_EQ(got.verdict, FilesVerdict::different);
  EXPECT_EQ(got.first_difference, 10u);
  // A block of each: far from the 128 MiB reading both to their ends would take.
  EXPECT_LT(got.bytes, 8u * 1'048'576);
}

// Missing and unreadable files on either side; the failure names its side, and the reason keeps
// the OS message.
TEST(CompareFiles, AFileThatCannotBeReadIsAFailureOfItsSide) {
  TempDir dir;
  testing::write_file(dir / "file", "content");
  // The link exists and opens, but reading through it fails, so it gives a read error and not an
  // open error.
  fs::create_symlink(UNREADABLE_TARGET, dir / "mem");

  struct FailureCase {
    const char* name;
    fs::path left;
    fs::path right;
    CompareSide side;
    const char* reason;
  };

  const FailureCase cases[] = {
      {"missing on the right", dir / "file", dir / "none", CompareSide::right,
       "Failed to open file: No such file or directory (os error 2)"},
      {"missing on the left", dir / "none", dir / "file", CompareSide::left,
       "Failed to open file: No such file or directory (os error 2)"},
      {"unreadable on the right", dir / "file", dir / "mem", CompareSide::right,
       "Failed to read file: Input/output error (os error 5)"},
      {"unreadable on the left", dir / "mem", dir / "file", CompareSide::left,
       "Failed to read file: Input/output error (os error 5)"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Called without engine settings, so the defaults apply.
    const FilesCompared got = compare_files(c.left.string(), c.right.string(),
                                            HashAlgorithm::sha256, hasher::CancelToken(), {});
    EXPECT_EQ(got.verdict, FilesVerdict::failed);
    EXPECT_EQ(got.side, c.side);
    EXPECT_EQ(got.reason, c.reason);
  }
}

// What each path names decides the mode, whatever order the two paths come in.
TEST(PlanComparison, WhatThePathsNameDecides) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  fs::create_directories(dir / "other");
  testing::write_file(dir / "a", "a");
  testing::write_file(dir / "SHA256SUMS", std::string(64, '0') + "  a\n");

  struct PlanCase {
    fs::path left;
    fs::path right;
    std::optional<CompareMode> mode;  // nullopt: refused
    fs::path planned_left;
  };

  // A file beside a list, or beside a missing path, still gives files mode. A folder beside a list
  // gives list mode, with the folder planned as left even when it is passed second. A folder
  // beside a missing path is refused.
  const PlanCase cases[] = {
      {dir / "a", dir / "SHA256SUMS", CompareMode::files, dir / "a"},
      {dir / "a", dir / "missing", CompareMode::files, dir / "a"},
      {dir / "folder", dir / "other", CompareMode::folders, dir / "folder"},
      {dir / "folder", dir / "SHA256SUMS", CompareMode::list, dir / "folder"},
      {dir / "SHA256SUMS", dir / "folder", CompareMode::list, dir / "folder"},
      {dir / "folder", dir / "missing", std::nullopt, {}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.left.string() + " " + c.right.string());
    const auto plan = plan_comparison(c.left.string(), c.right.string());
    ASSERT_EQ(plan.has_value(), c.mode.has_value());
    if (plan) {
      EXPECT_EQ(plan->mode, *c.mode);
      EXPECT_EQ(plan->left, c.planned_left.string());
    } else {
      // A refusal carries the OS error for the missing path.
      EXPECT_NE(plan.error().find("No such file or directory (os error 2)"), std::string::npos);
    }
  }
}

TEST(CompareWithList, TheListsNamesMeetTheFolderAndTheFilesItDoesNotName) {
  TempDir dir;
  // The folder holds the list itself, and the test expects the list not to get a row.
  build(dir / "folder",
        {{"same.txt", "abc"},
         {"changed.txt", "changed"},
         {"extra.txt", "not in the list"},
         {"renamed.txt", ""}},
        dir.path());
  // SHA-256 of "abc" (FIPS 180-2, appendix B.1) and of nothing.
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  // Lines cover a match, a "./" prefix, a digest whose name is absent from the folder, a name
  // missing from the folder, and a repeated same.txt line.
  testing::write_file(dir / "folder/SHA256SUMS", abc + "  same.txt\n" + abc + "  ./changed.txt\n" +
                                                     empty + "  old-name.txt\n" + abc +
                                                     "  gone.txt\n" + abc + "  same.txt\n");
  const hasher::CancelToken token;
  const Collected got = collect([&](const CompareCallbacks& callbacks) {
    auto compared =
        compare_with_list((dir / "folder").string(), (dir / "folder/SHA256SUMS").string(), token,
                          callbacks, two_processors());
    EXPECT_TRUE(compared.has_value());
    return compared ? std::move(*compared) : FoldersCompared{};
  });
  // changed.txt's bytes do not match its line. extra.txt is in no line, and gone.txt is on no
  // disk. renamed.txt has no bytes, like old-name.txt's line, so the two meet as a move.
  const std::map<std::string, CompareVerdict> expected = {
      {"same.txt", CompareVerdict::same},       {"changed.txt", CompareVerdict::different},
      {"extra.txt", CompareVerdict::only_left}, {"gone.txt", CompareVerdict::only_right},
      {"renamed.txt", CompareVerdict::moved},   {"old-name.txt", CompareVerdict::moved},
  };
  // Six rows, even with the repeated same.txt line, and collect would flag that path if it were
  // decided twice.
  ASSERT_EQ(got.rows.size(), expected.size()) << "the list itself is not among the files";
  for (const auto& [path, verdict] : expected) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(got.rows.contains(path));
    EXPECT_EQ(got.rows.at(path).verdict, verdict);
    // No algorithm is passed to compare_with_list, yet every row reports SHA-256.
    EXPECT_EQ(got.rows.at(path).algorithm, HashAlgorithm::sha256);
  }
  // The right digest of a differing row is the one written in the list.
  EXPECT_EQ(got.rows.at("changed.txt").right_digest, abc);
  EXPECT_EQ(got.rows.at("same.txt").left_digest, abc);
  EXPECT_EQ(
      got.compared.summary.counts,
      (CompareCounts{.same = 1, .different = 1, .only_left = 1, .only_right = 1, .moved = 1}));
}

// The list lives in a different folder, but its names are looked up in the compared folder. A file
// whose content is no list is refused.
TEST(CompareWithList, AListFromElsewhereIsReadFromTheFolderAndAFileThatIsNoListIsRefused) {
  TempDir dir;
  build(dir / "folder", {{"a", "abc"}}, dir.path());
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  fs::create_directories(dir / "downloads");
  testing::write_file(dir / "downloads/SHA256SUMS", abc + "  a\n");
  testing::write_file(dir / "downloads/photo.jpg", PHOTO);
  const hasher::CancelToken token;
  const Collected got = collect([&](const CompareCallbacks& callbacks) {
    auto compared = compare_with_list((dir / "folder").string(),
                                      (dir / "downloads/SHA256SUMS").string(), token, callbacks);
    EXPECT_TRUE(compared.has_value());
    return compared ? std::move(*compared) : FoldersCompared{};
  });
  // "a" exists only in the compared folder, so a verdict of same shows the name was resolved
  // there.
  ASSERT_TRUE(got.rows.contains("a"));
  EXPECT_EQ(got.rows.at("a").verdict, CompareVerdict::same);

  const auto refused = compare_with_list((dir / "folder").string(),
                                         (dir / "downloads/photo.jpg").string(), token, {});
  ASSERT_FALSE(refused.has_value());
  // The refusal comes back as an error, and the comparison does not run.
  EXPECT_NE(refused.error().find("is no checksum list"), std::string::npos);
}

}  // namespace
}  // namespace tarnvell::core
