/*
 * Tests CancelRegistry by replaying short sequences of register, cancel, cancel-all and release,
 * then comparing the tokens granted and cancelled with the registry's snapshot. The table holds
 * the rules: a newer id cancels and replaces the active one, and an id not above the highest
 * started is refused. A cancel for an id above the highest started stays pending and refuses that
 * id later, while other unmatched cancels are dropped. Further tests check that release compares
 * identity, that one throw under the lock breaks the registry for good, and that the file and text
 * registries are separate.
 */
#include "core/runtime/cancel_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarnvell::core {
namespace {

using Id = std::uint64_t;
// Used to show that comparisons at the top of the 64-bit range still hold, and that nothing counts
// as newer.
constexpr Id MAX_ID = UINT64_MAX;

// One registry operation: register an id, cancel an id or without id, or release the token that
// the registration of an id answered.
struct Op {
  // kCancelAll ignores id, and kRelease needs an id whose registration was granted.
  enum Kind { kRegister, kCancel, kCancelAll, kRelease } kind;

  Id id = 0;
};

// Short builders so that each case reads as a list of calls.
Op reg(Id id) { return {Op::kRegister, id}; }

Op cancel(Id id) { return {Op::kCancel, id}; }

Op cancel_all() { return {Op::kCancelAll, 0}; }

Op release(Id id) { return {Op::kRelease, id}; }

struct Case {
  const char* name;
  std::vector<Op> ops;
  std::vector<Id> granted;    // ids whose registration answered a token, in order
  std::vector<Id> cancelled;  // of those, the ones whose token is set at the end
  // Empty when no calculation holds the slot at the end.
  std::optional<Id> active;
  // The highest id ever granted. It survives a release and is unchanged by refused ids.
  Id highest;
  // Cancelled ids above the highest started that still wait to refuse their registration.
  std::size_t pending;
};

// One sequence per line reads as a table.
// clang-format off
const Case CASES[] = {
    {"id 0 on a fresh registry is not newer than the initial 0", {reg(0)}, {}, {}, {}, 0, 0},
    {"first registration becomes active", {reg(1)}, {1}, {}, 1, 1, 0},
    {"newer id cancels the older active one", {reg(4), reg(5)}, {4, 5}, {4}, 5, 5, 0},
    {"releasing the overtaken one leaves the newer active",
     {reg(4), reg(5), release(4)}, {4, 5}, {4}, 5, 5, 0},
    {"release of the active token empties the slot", {reg(4), release(4)}, {4}, {}, {}, 4, 0},
    {"cancel before registration refuses it; the running older one keeps going",
     {reg(6), cancel(7), reg(7)}, {6}, {}, 6, 6, 0},
    {"after a refused pending id a newer one runs normally",
     {reg(6), cancel(7), reg(7), reg(8)}, {6, 8}, {6}, 8, 8, 0},
    {"cancel with the active id sets its token and keeps it active",
     {reg(3), cancel(3)}, {3}, {3}, 3, 3, 0},
    {"cancel without id reaches the active calculation", {reg(2), cancel_all()}, {2}, {2}, 2, 2, 0},
    {"cancel without id and nothing running does nothing", {cancel_all()}, {}, {}, {}, 0, 0},
    {"cancel of a finished id changes nothing",
     {reg(1), release(1), cancel(1)}, {1}, {}, {}, 1, 0},
    {"cancel of an overtaken id does not reach the newer one",
     {reg(1), reg(2), cancel(1)}, {1, 2}, {1}, 2, 2, 0},
    {"a lower id after a reload counts as cancelled",
     {reg(5), release(5), reg(1)}, {5}, {}, {}, 5, 0},
    {"the same id twice: the second is refused and the first keeps running",
     {reg(2), reg(2)}, {2}, {}, 2, 2, 0},
    {"registration purges pending ids up to its own",
     {cancel(3), cancel(9), reg(5)}, {5}, {}, 5, 5, 1},
    {"a pending id above the new one still refuses its registration",
     {cancel(3), cancel(9), reg(5), reg(9)}, {5}, {}, 5, 5, 0},
    {"a repeated cancel adds the pending id once", {cancel(3), cancel(3)}, {}, {}, {}, 0, 1},
    {"a cancel that matches neither active nor a future id is dropped",
     {reg(5), cancel(4)}, {5}, {}, 5, 5, 0},
    {"the greatest 64-bit id works", {reg(MAX_ID), cancel(MAX_ID)}, {MAX_ID}, {MAX_ID}, MAX_ID,
     MAX_ID, 0},
    {"nothing is newer than the greatest id", {reg(MAX_ID), cancel(MAX_ID - 1), reg(1)}, {MAX_ID},
     {}, MAX_ID, MAX_ID, 0},
};

// clang-format on

TEST(CancelRegistry, SequencesGiveTheExpectedTokensAndState) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    CancelRegistry registry;
    std::map<Id, hasher::CancelToken> tokens;
    std::vector<Id> granted;
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case Op::kRegister: {
          // The outer layer is an error only when the registry is broken, and the inner value is
          // empty when the id is refused.
          auto answer = registry.register_id(op.id);
          ASSERT_TRUE(answer.has_value());
          if (*answer) {
            granted.push_back(op.id);
            tokens.insert_or_assign(op.id, **answer);
          }
          break;
        }
        case Op::kCancel:
          ASSERT_TRUE(registry.cancel(op.id).has_value());
          break;
        case Op::kCancelAll:
          ASSERT_TRUE(registry.cancel(std::nullopt).has_value());
          break;
        case Op::kRelease:
          // at() throws for an id that was never granted, so a case may only release granted ids.
          registry.release(tokens.at(op.id));
          break;
      }
    }
    EXPECT_EQ(granted, c.granted);
    std::vector<Id> cancelled;
    // Only granted tokens can be checked, because a refused registration hands out nothing.
    for (const Id id : granted) {
      if (tokens.at(id).is_cancelled()) {
        cancelled.push_back(id);
      }
    }
    EXPECT_EQ(cancelled, c.cancelled);
    const auto state = registry.snapshot();
    EXPECT_EQ(state.active_id, c.active);
    EXPECT_EQ(state.highest_started_id, c.highest);
    EXPECT_EQ(state.pending_count, c.pending);
    // No case fails under the lock, so the registry must stay whole.
    EXPECT_FALSE(state.broken);
  }
}

TEST(CancelRegistry, ReleaseComparesIdentityNotValue) {
  CancelRegistry registry;
  auto token = registry.register_id(1);
  ASSERT_TRUE(token && *token);
  // An equal-valued flag that is not the registry's own must not clear the slot.
  registry.release(hasher::CancelToken());
  EXPECT_EQ(registry.snapshot().active_id, 1u);
  // Releasing the very token the registry handed out clears the slot.
  registry.release(**token);
  EXPECT_EQ(registry.snapshot().active_id, std::nullopt);
}

TEST(CancelRegistry, AFailureUnderTheLockBreaksItForGood) {
  bool fail_next = false;
  // A hook the registry runs under its lock. It throws bad_alloc once when fail_next is set and
  // resets the flag, so only one operation sees the throw.
  CancelRegistry registry([&fail_next] {
    if (fail_next) {
      fail_next = false;
      throw std::bad_alloc();
    }
  });
  auto first = registry.register_id(1);
  ASSERT_TRUE(first && *first);

  fail_next = true;
  auto broken = registry.register_id(2);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), "Failed to acquire cancellation lock");
  // The failed registration changed nothing: the first calculation was not cancelled.
  EXPECT_FALSE((*first)->is_cancelled());

  // From now on every operation refuses service; release changes nothing.
  EXPECT_EQ(registry.register_id(3).error(), "Failed to acquire cancellation lock");
  // The hook no longer throws, yet every call still fails, so the broken state itself refuses
  // them.
  EXPECT_EQ(registry.cancel(std::nullopt).error(), "Failed to acquire cancellation lock");
  EXPECT_EQ(registry.cancel(1).error(), "Failed to acquire cancellation lock");
  registry.release(**first);
  const auto state = registry.snapshot();
  EXPECT_TRUE(state.broken);
  // The slot still names id 1 because the release was refused too, and the token was never
  // cancelled.
  EXPECT_EQ(state.active_id, 1u);
  EXPECT_FALSE((*first)->is_cancelled());
}

TEST(CancelRegistry, FileAndTextRegistriesAreIndependent) {
  FileHashCancelState files;
  TextHashCancelState texts;
  // The same id 3 is granted in both, so each registry keeps its own highest id.
  auto file = files.register_id(3);
  auto text = texts.register_id(3);
  ASSERT_TRUE(file && *file && text && *text);
  // A cancel-all on the text registry sets only the text token.
  ASSERT_TRUE(texts.cancel(std::nullopt));
  EXPECT_TRUE((*text)->is_cancelled());
  EXPECT_FALSE((*file)->is_cancelled());
}

}  // namespace
}  // namespace tarnvell::core
