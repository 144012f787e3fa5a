/*
 * Checks the algorithm catalogue and the scheduling built on it. It covers each row's key, names,
 * sizes, weights, groups, defaults, ranks and list naming. It then checks how a selection becomes
 * a digest list in catalogue order, how assign_groups splits that list by weight, and how
 * detail::feed_pieces stops on request. Last come the thread counts and file plans the mode
 * helpers pick from size, digest count, weight and processors. Most tests walk a table of cases
 * under SCOPED_TRACE, so a failure names its row.
 */
#include "hasher/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine_common.h"
#include "hasher/digest.h"
#include "mode.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

using enum HashAlgorithm;
using testing::options_of;
using testing::pattern_bytes;

// What holds of every row, so that a row added is checked with no line here.
TEST(Catalogue, EveryRowIsFoundByItsKeyAndTheGroupsStayTogether) {
  // ASSERT rather than EXPECT, because the loop below indexes rows[i - 1] and a wrong count would
  // make the group checks meaningless.
  const auto rows = catalogue();
  ASSERT_EQ(rows.size(), ALGORITHM_COUNT);
  std::set<std::string_view> keys;
  std::set<std::string_view> names;
  // Groups whose run of rows has ended; any later row of such a group means the group was split,
  // e.g. groups a, a, b, a closes a at the b row and fails at the last a.
  std::set<AlgorithmGroup> closed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AlgorithmInfo& info = rows[i];
    SCOPED_TRACE(info.key);
    // insert reports false on a duplicate, so keys and display names must each be unique across
    // the whole catalogue.
    EXPECT_TRUE(keys.insert(info.key).second);
    EXPECT_TRUE(names.insert(info.display_name).second);
    EXPECT_EQ(algorithm_from_key(info.key), info.algorithm);
    // Comparing addresses requires algorithm_info to hand back the very row catalogue() holds, not
    // an equal copy.
    EXPECT_EQ(&algorithm_info(info.algorithm), &info);
    // Two hex digits per byte, e.g. a 32-byte digest prints as 64 digits.
    EXPECT_EQ(info.digest_bytes * 2, info.hex_digits);
    EXPECT_GT(info.weight, 0u);
    // Result order keeps each group's rows together: the pages list them group by group.
    EXPECT_FALSE(closed.contains(info.group));
    // The previous group is closed only after the current row was checked, so the first row of a
    // new group is not flagged against itself.
    if (i > 0 && rows[i - 1].group != info.group) {
      closed.insert(rows[i - 1].group);
    }
    // What the settings offer for lists only is off until chosen.
    if (info.group == AlgorithmGroup::other) {
      EXPECT_FALSE(info.on_by_default);
    }
    // The default options must select exactly the rows marked on_by_default, neither more nor
    // fewer.
    EXPECT_EQ(HashOptions::defaults().is_selected(info.algorithm), info.on_by_default);
  }
  // A near miss of a real key must not resolve; lookup is by exact key.
  EXPECT_FALSE(algorithm_from_key("sha3").has_value());
}

// Spot-checks one or more rows per group against fixed values, including every field the loop
// above only checks for consistency.
TEST(Catalogue, RowsHaveTheirNamesSizesAndWeights) {
  struct Row {
    HashAlgorithm algorithm;
    const char* key;
    const char* name;
    std::size_t hex_digits;
    unsigned weight;
    AlgorithmGroup group;
    bool on_by_default;
  };

  using enum AlgorithmGroup;
  // Every row of group other is off by default, matching the rule checked in the first test.
  const Row expected[] = {
      {sha224, "sha224", "SHA-224", 56, 3, sha2, true},
      {sha3256, "sha3256", "SHA3-256", 64, 4, sha3, false},
      {blake2b512, "blake2b512", "BLAKE2b-512", 128, 1, blake, true},
      {ripemd160, "ripemd160", "RIPEMD-160", 40, 5, legacy, true},
      {crc24, "crc24", "CRC24", 6, 1, crc, false},
      {crc32, "crc32", "CRC32", 8, 1, crc, true},
      {xxh364, "xxh364", "XXH3-64", 16, 1, fast, false},
      {sha512224, "sha512224", "SHA-512/224", 56, 2, other, false},
      {blake2b256, "blake2b256", "BLAKE2b-256", 64, 1, other, false},
      {xxh128, "xxh128", "XXH128", 32, 1, other, false},
      {cksum, "cksum", "CRC (cksum)", 8, 1, other, false},
      {bsd_sum, "bsdsum", "BSD sum", 4, 2, other, false},
  };
  for (const Row& row : expected) {
    const AlgorithmInfo& info = algorithm_info(row.algorithm);
    SCOPED_TRACE(row.key);
    EXPECT_EQ(info.key, row.key);
    EXPECT_EQ(info.display_name, row.name);
    EXPECT_EQ(info.hex_digits, row.hex_digits);
    EXPECT_EQ(info.weight, row.weight);
    EXPECT_EQ(info.group, row.group);
    EXPECT_EQ(info.on_by_default, row.on_by_default);
  }
  // The catalogue's first row is SHA-224, so result order starts with it.
  EXPECT_EQ(catalogue().front().algorithm, sha224);
  std::size_t on = 0;
  for (const AlgorithmInfo& info : catalogue()) {
    on += info.on_by_default ? 1 : 0;
  }
  // Counting over the whole catalogue fixes how many algorithms a default run hashes, so switching
  // one on or off shows up here.
  EXPECT_EQ(on, 12u);
}

TEST(Catalogue, RanksPutTheMostPublishedFirstAndNamesTheirLists) {
  // The span is copied into a vector so that its leading six can be compared as a whole.
  const std::vector<HashAlgorithm> ranked(algorithms_by_rank().begin(), algorithms_by_rank().end());
  ASSERT_EQ(ranked.size(), ALGORITHM_COUNT);
  EXPECT_EQ(std::vector<HashAlgorithm>(ranked.begin(), ranked.begin() + 6),
            (std::vector<HashAlgorithm>{sha256, sha512, sha1, md5, blake3, blake2b512}));
  // A row's rank field must equal its position in algorithms_by_rank, so the two orderings cannot
  // drift apart.
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    EXPECT_EQ(algorithm_info(ranked[rank]).rank, rank);
  }

  struct Case {
    HashAlgorithm algorithm;
    std::string_view list_name;
    std::string_view bsd_tag;
    bool sfv;
    bool escapes;
  };

  // As sha256sum --tag, b2sum, b3sum, xxhsum, shasum, cksum and rhash --bsd/--sfv write them.
  const Case cases[] = {
      {sha256, "SHA256SUMS", "SHA256", false, true},
      {blake2b512, "B2SUMS", "BLAKE2b", false, true},
      {blake2b256, "B2SUMS", "BLAKE2b-256", false, true},
      {blake3, "B3SUMS", "", false, true},
      {ripemd160, "RMD160SUMS", "RMD160", false, true},
      {sha3256, "SHA3-256SUMS", "SHA3-256", false, true},
      {sha512256, "SHA512-256SUMS", "SHA512/256", false, true},
      {crc32, "CRC32SUMS", "CRC32", true, true},
      {crc32c, "CRC32CSUMS", "CRC32C", false, true},
      {xxh364, "XXH364SUMS", "", false, true},
      {xxh64, "XXH64SUMS", "XXH64", false, false},
      {cksum, "CKSUMS", "", false, false},
  };
  // Each case fixes the list file name, the BSD tag, whether SFV lines are written and whether
  // names are escaped.
  for (const Case& c : cases) {
    const ListNaming& lists = algorithm_info(c.algorithm).lists;
    SCOPED_TRACE(c.list_name);
    EXPECT_EQ(lists.list_name, c.list_name);
    EXPECT_EQ(lists.bsd_tag, c.bsd_tag);
    EXPECT_EQ(lists.sfv, c.sfv);
    EXPECT_EQ(lists.escapes, c.escapes);
  }
  // b2sum -l names every length BLAKE2b; the decimal lines of cksum and sum.
  EXPECT_EQ(algorithm_info(blake2b160).lists.family, blake2b512);
  // Only the shorter BLAKE2b lengths point to a family; the full-length row is the family itself
  // and has none.
  EXPECT_EQ(algorithm_info(blake2b512).lists.family, std::nullopt);
  EXPECT_EQ(algorithm_info(cksum).lists.decimal.block, 1u);
  EXPECT_EQ(algorithm_info(bsd_sum).lists.decimal.block, 1024u);
  EXPECT_EQ(algorithm_info(sysv_sum).lists.decimal.block, 512u);
  // An algorithm without a decimal form reports nothing written, as opposed to the block sizes 1,
  // 1024 and 512 above.
  EXPECT_FALSE(algorithm_info(sha256).lists.decimal.written());
}

// Selection order is deliberately scrambled; the list must come back in catalogue order, e.g.
// SHA-224 first because it heads the catalogue.
TEST(BuildDigestList, FollowsResultOrderWhateverTheSelection) {
  const auto list = build_digest_list(options_of({xxh364, crc1, md4, sha224})).value();
  std::vector<HashAlgorithm> order;
  for (const auto& state : list) {
    order.push_back(state.algorithm());
  }
  EXPECT_EQ(order, (std::vector<HashAlgorithm>{sha224, md4, crc1, xxh364}));
  // An empty selection gives an empty list rather than an error, and selecting all gives one state
  // per catalogue row.
  EXPECT_TRUE(build_digest_list(HashOptions{}).value().empty());
  EXPECT_EQ(build_digest_list(HashOptions::all()).value().size(), ALGORITHM_COUNT);
}

// Reduces each group to the list indexes of its digests, so whole groupings compare in one
// EXPECT_EQ.
std::vector<std::vector<std::size_t>> group_indexes(const std::vector<DigestGroup>& groups) {
  std::vector<std::vector<std::size_t>> out;
  for (const auto& group : groups) {
    out.emplace_back();
    for (const auto& digest : group) {
      out.back().push_back(digest.index);
    }
  }
  return out;
}

TEST(AssignGroups, BalancesWeightsHeaviestFirst) {
  // SHA-256, SHA-512, SHA3-256, MD5, CRC32 are indexes 0..4 with weights 3, 2, 4, 2, 1.
  auto list = build_digest_list(options_of({sha256, sha512, sha3256, md5, crc32})).value();
  // The expected split is what heaviest-first placement onto the lighter group gives: 2 (4) to the
  // first group, 0 (3) to the second, 1 (2) to the second (total 5), 3 (2) to the first (6), 4 (1)
  // to the second (6); each group lists indexes in ascending order.
  const auto groups = assign_groups(std::move(list), 2);
  EXPECT_EQ(group_indexes(groups), (std::vector<std::vector<std::size_t>>{{2, 3}, {0, 1, 4}}));
}

TEST(AssignGroups, EqualWeightsKeepIndexOrderAndTiesGoToTheLowestGroup) {
  // Four equal weights over three groups: indexes 0, 1 and 2 fill the groups in turn, then all
  // three tie and 3 goes to the lowest group.
  auto list = build_digest_list(options_of({crc8, crc16, crc24, crc32})).value();
  EXPECT_EQ(group_indexes(assign_groups(std::move(list), 3)),
            (std::vector<std::vector<std::size_t>>{{0, 3}, {1}, {2}}));
  // With one group, every digest lands in it in index order.
  auto one = build_digest_list(options_of({md5, sha1})).value();
  EXPECT_EQ(group_indexes(assign_groups(std::move(one), 1)),
            (std::vector<std::vector<std::size_t>>{{0, 1}}));
}

TEST(FeedPieces, StopsWithinOnePieceOfTheStopRequest) {
  // Five pieces of input, so stopping after the first leaves four unread and the early stop is
  // visible.
  const std::string data = pattern_bytes(5 * UPDATE_PIECE_BYTES);
  auto list = build_digest_list(options_of({sha256, crc32})).value();
  // A single group holds both digests, so the check below covers every digest in it.
  auto groups = assign_groups(std::move(list), 1);
  int checks = 0;
  // The stop request arrives while the first piece is being hashed.
  const bool finished = detail::feed_pieces(reinterpret_cast<const std::uint8_t*>(data.data()),
                                            data.size(), groups[0], [&] { return ++checks > 1; });
  // The first poll answers no and the second yes, so checks ends at 2 and feed_pieces reports that
  // it did not finish.
  EXPECT_FALSE(finished);
  EXPECT_EQ(checks, 2);
  // Exactly one piece reached every digest.
  const std::string first_piece = data.substr(0, UPDATE_PIECE_BYTES);
  for (auto& digest : groups[0]) {
    // A fresh state fed only the first piece is the reference; finishing both consumes them, so
    // each state is finished once.
    auto reference = DigestState::create(digest.state.algorithm()).value();
    reference.update(first_piece);
    EXPECT_EQ(std::move(digest.state).finish(), std::move(reference).finish());
  }
}

// Text hashing starts workers only when the input is large enough for the selection's weight,
// there are at least two processors and at least two digests.
TEST(ModeChoice, TextThreadsStartAboveTheThresholds) {
  struct Case {
    std::uint64_t size;
    std::size_t digests;
    unsigned weight;
    unsigned processors;
    std::size_t workers;
  };

  // 4'194'304 is 4 MiB and 16'777'216 is 16 MiB; below the threshold for the weight, and on any
  // single processor or single digest, the count is 0.
  const Case cases[] = {
      {4'194'303, 2, 5, 2, 0},   // SHA-256 + SHA-1 at the threshold: one thread
      {4'194'304, 2, 5, 2, 2},   // one byte more: two workers
      {4'194'304, 2, 5, 1, 0},   // one processor
      {4'194'304, 5, 12, 2, 2},  // workers capped by processors
      {4'194'304, 2, 5, 8, 2},   // and by digests
      {16'777'215, 2, 2, 2, 0},  // weight 2: the higher threshold
      {16'777'216, 2, 2, 2, 2}, {20'000'000, 1, 1, 2, 0},  // one algorithm: always one thread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // When workers start, their number here is the smaller of processors and digests, e.g. 5
    // digests on 2 processors give 2.
    EXPECT_EQ(detail::text_worker_count(c.size, c.digests, c.weight, c.processors), c.workers);
  }
}

// File hashing needs larger input than text for a lone light digest: CRC32 alone starts at 8 MiB
// (8'388'608) rather than 4 MiB.
TEST(ModeChoice, FilePipelineStartsAboveTheThresholds) {
  struct Case {
    std::uint64_t size;
    std::size_t digests;
    unsigned weight;
    unsigned processors;
    std::size_t workers;
  };

  // A lone digest gets one worker beside the reader; with 19 digests and weight 37 the count stops
  // at 2 on 2 processors, and one processor always gives 0.
  const Case cases[] = {
      {8'388'607, 1, 1, 2, 0},                             // CRC32 alone
      {8'388'608, 1, 1, 2, 1},                             // a reader and one worker
      {8'388'608, 1, 1, 1, 0},                             // one processor
      {4'194'303, 2, 5, 2, 0},                             // SHA-256 + MD5
      {4'194'304, 2, 5, 2, 2},  {16'777'215, 2, 2, 2, 0},  // CRC32 + XXH3-64
      {16'777'216, 2, 2, 2, 2}, {100'000'000, 19, 37, 2, 2}, {100'000'000, 19, 37, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(detail::file_worker_count(c.size, c.digests, c.weight, c.processors), c.workers);
  }
}

// With a single digest, its row's LoneRun decides the mode; with several, the plan follows
// file_worker_count.
TEST(ModeChoice, FilePlanPlacesALoneAlgorithmWhereItsRowSays) {
  using detail::FileMode;
  using detail::LoneRun;

  struct Case {
    std::uint64_t size;
    std::size_t digests;
    unsigned weight;
    unsigned processors;
    LoneRun lone;
    detail::FilePlan plan;
  };

  // A BLAKE3 tree uses every processor but one for workers, e.g. 8 processors give 7, while
  // task_thread stays single-threaded even at 1'000'000'000 bytes.
  const Case cases[] = {
      {8'388'607, 1, 1, 2, LoneRun::blake3_tree, {FileMode::single_thread, 0}},
      {8'388'608, 1, 1, 2, LoneRun::blake3_tree, {FileMode::blake3_tree, 1}},
      {8'388'608, 1, 1, 8, LoneRun::blake3_tree, {FileMode::blake3_tree, 7}},
      {8'388'608, 1, 1, 1, LoneRun::blake3_tree, {FileMode::single_thread, 0}},
      {1'000'000'000, 1, 1, 2, LoneRun::task_thread, {FileMode::single_thread, 0}},
      {8'388'608, 1, 2, 2, LoneRun::pipelined, {FileMode::pipelined, 1}},
      {8'388'607, 1, 2, 2, LoneRun::pipelined, {FileMode::single_thread, 0}},
      // With company, an algorithm's own placement plays no part.
      {16'777'216, 2, 2, 2, LoneRun::task_thread, {FileMode::pipelined, 2}},
      {4'194'304, 2, 5, 2, LoneRun::blake3_tree, {FileMode::pipelined, 2}},
  };
  for (const auto& c : cases) {
    // The trace names size, digest count and processors, since several cases share a size.
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.digests) + " digests, " +
                 std::to_string(c.processors) + " cpus");
    // Comparing whole FilePlan values checks the mode and the worker count together.
    EXPECT_EQ(detail::plan_file(c.size, c.digests, c.weight, c.processors, c.lone), c.plan);
  }
}

}  // namespace
}  // namespace tarnvell::hasher
