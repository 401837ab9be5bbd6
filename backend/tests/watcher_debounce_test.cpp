/*
 * Feeds hand-made raw changes to a Debouncer with explicit time points, so the timing rules are
 * checked without sleeping or reading a clock. Changes go in through add, rename halves without a
 * partner are released by expire_unpaired, and take_quiet or take_all hands the reduced events
 * back. The last tests take such events further, to the kind names and the JSON list that the UI
 * receives.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "watcher/debouncer.h"
#include "watcher/watcher.h"

namespace orvo {
namespace {

using namespace std::chrono_literals;
using Kind = RawChange::Kind;

// Raw notifications at given offsets, and what comes out once everything is quiet.
struct ReduceCase {
  // Printed when a case fails and also used as the test's name suffix, so it must be unique and
  // hold only letters, digits and underscores.
  const char* label;
  std::vector<std::pair<int, RawChange>> raw;  // {ms offset, change}
  std::vector<std::pair<ChangeKind, std::vector<std::string>>> expected;

  // GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw
  // bytes of the struct.
  friend void PrintTo(const ReduceCase& c, std::ostream* os) { *os << c.label; }
};

class DebouncerReduce : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(DebouncerReduce, ReducesPerPathAndKeepsOrder) {
  Debouncer d(200ms);
  // An arbitrary fixed start; just the distances from it matter.
  const auto t0 = Debouncer::Clock::time_point{} + 1h;
  for (const auto& [ms, change] : GetParam().raw) {
    d.add(change, t0 + std::chrono::milliseconds(ms));
  }
  // Two calls are needed because a half can still pair after one, as
  // PairsARenameWhoseSecondHalfCameInTheNextRead shows.
  d.expire_unpaired();
  d.expire_unpaired();
  std::vector<std::pair<ChangeKind, std::vector<std::string>>> got;
  // The latest offset in the table is 20 ms, so at 10 s each path has been quiet far longer than
  // the 200 ms timeout.
  for (const ChangeEvent& e : d.take_quiet(t0 + 10s)) got.emplace_back(e.kind, e.paths);
  EXPECT_EQ(got, GetParam().expected);
  EXPECT_EQ(d.pending(), 0u);
}

// A pair takes the place of its first half: with RenameFrom a, Modify z, RenameTo b under cookie
// 3, the rename a to b comes out before z. Cookies 4 and 9 differ, so those halves stay two single
// events. A rename or removal also ends merging for its path, which is why a Modify after it is
// reported again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DebouncerReduce,
    ::testing::Values(
        ReduceCase{"repeated_modifications_once",
                   {{0, {Kind::Modify, "/w/a"}},
                    {10, {Kind::Modify, "/w/a"}},
                    {20, {Kind::Modify, "/w/a"}}},
                   {{ChangeKind::Modify, {"/w/a"}}}},
        ReduceCase{
            "create_then_modify_is_create",
            {{0, {Kind::Create, "/w/a"}}, {1, {Kind::Modify, "/w/a"}}, {2, {Kind::Modify, "/w/a"}}},
            {{ChangeKind::Create, {"/w/a"}}}},
        ReduceCase{"rename_pairs_by_cookie",
                   {{0, {Kind::RenameFrom, "/w/a.c4", 7}}, {0, {Kind::RenameTo, "/w/b.c4", 7}}},
                   {{ChangeKind::ModifyName, {"/w/a.c4", "/w/b.c4"}}}},
        ReduceCase{"rename_halves_split_by_other_events",
                   {{0, {Kind::RenameFrom, "/w/a", 3}},
                    {0, {Kind::Modify, "/w/z"}},
                    {1, {Kind::RenameTo, "/w/b", 3}}},
                   {{ChangeKind::ModifyName, {"/w/a", "/w/b"}}, {ChangeKind::Modify, {"/w/z"}}}},
        ReduceCase{"unpaired_halves_stay_single",
                   {{0, {Kind::RenameFrom, "/w/out", 4}}, {5, {Kind::RenameTo, "/w/in", 9}}},
                   {{ChangeKind::ModifyName, {"/w/out"}}, {ChangeKind::ModifyName, {"/w/in"}}}},
        ReduceCase{"save_by_rename",
                   {{0, {Kind::Create, "/w/a.c4.tmp"}},
                    {1, {Kind::Modify, "/w/a.c4.tmp"}},
                    {2, {Kind::RenameFrom, "/w/a.c4.tmp", 11}},
                    {2, {Kind::RenameTo, "/w/a.c4", 11}}},
                   {{ChangeKind::Create, {"/w/a.c4.tmp"}},
                    {ChangeKind::ModifyName, {"/w/a.c4.tmp", "/w/a.c4"}}}},
        ReduceCase{"remove_then_create_kept_in_order",
                   {{0, {Kind::Modify, "/w/b"}},
                    {1, {Kind::Remove, "/w/a"}},
                    {2, {Kind::Create, "/w/a"}},
                    {3, {Kind::Modify, "/w/a"}}},
                   {{ChangeKind::Modify, {"/w/b"}},
                    {ChangeKind::Remove, {"/w/a"}},
                    {ChangeKind::Create, {"/w/a"}}}},
        ReduceCase{"modify_after_rename_counts_again",
                   {{0, {Kind::Modify, "/w/a"}},
                    {1, {Kind::RenameTo, "/w/a", 0}},
                    {2, {Kind::Modify, "/w/a"}}},
                   {{ChangeKind::Modify, {"/w/a"}},
                    {ChangeKind::ModifyName, {"/w/a"}},
                    {ChangeKind::Modify, {"/w/a"}}}}),
    [](const ::testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.label); });

// The timeout restarts with each change to a path and is counted per path. The calm path, last
// touched at 0 ms, is due at exactly 200 ms, while the busy one, touched again at 150 ms, is due
// at 350 ms. One millisecond earlier, at 199 and 349, nothing may come out.
TEST(Debouncer, HandsOverAPathOnlyAfterItWasQuietForTheTimeout) {
  Debouncer d(200ms);
  const auto t0 = Debouncer::Clock::time_point{} + 1h;
  d.add({Kind::Modify, "/w/busy"}, t0);
  d.add({Kind::Modify, "/w/calm"}, t0);
  d.add({Kind::Modify, "/w/busy"}, t0 + 150ms);
  EXPECT_TRUE(d.take_quiet(t0 + 199ms).empty());
  const auto first = d.take_quiet(t0 + 200ms);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].paths, std::vector<std::string>{"/w/calm"});
  EXPECT_TRUE(d.take_quiet(t0 + 349ms).empty());
  const auto second = d.take_quiet(t0 + 350ms);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].paths, std::vector<std::string>{"/w/busy"});
}

TEST(Debouncer, PairsARenameWhoseSecondHalfCameInTheNextRead) {
  Debouncer d(200ms);
  const auto t0 = Debouncer::Clock::time_point{} + 1h;
  d.add({Kind::RenameFrom, "/w/a", 5}, t0);
  d.expire_unpaired();  // end of the read that held the first half
  d.add({Kind::RenameTo, "/w/b", 5}, t0);
  // Takes no time point, so the pair comes out although no quiet time has passed since t0.
  const auto events = d.take_all();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].paths, (std::vector<std::string>{"/w/a", "/w/b"}));
}

struct KindCase {
  ChangeKind kind;
  const char* ui_kind;  // nullptr: dropped
};

class FsChangeKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FsChangeKind, MapsNotifierKindsForTheUi) {
  const char* got = fs_change_kind(GetParam().kind);
  if (GetParam().ui_kind == nullptr) {
    EXPECT_EQ(got, nullptr);
  } else {
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, GetParam().ui_kind);
  }
}

// The UI gets no separate kind for creation: Create and Modify both become "modify".
INSTANTIATE_TEST_SUITE_P(Kinds, FsChangeKind,
                         ::testing::Values(KindCase{ChangeKind::Create, "modify"},
                                           KindCase{ChangeKind::Modify, "modify"},
                                           KindCase{ChangeKind::ModifyName, "rename"},
                                           KindCase{ChangeKind::Remove, "remove"},
                                           KindCase{ChangeKind::ModifyMetadata, nullptr},
                                           KindCase{ChangeKind::Access, nullptr},
                                           KindCase{ChangeKind::Other, nullptr}));

// A rename gives one item per path, old before new, and the metadata event gives none. The
// backslash in the removed path becomes "/", and the invalid byte FF becomes U+FFFD, written below
// as its bytes EF BF BD. Comparing dumped text also fixes the key order, path before kind.
TEST(FsChangePayload, ListsEveryPathOfKeptEventsInOrder) {
  const std::vector<ChangeEvent> events = {
      {ChangeKind::ModifyMetadata, {"/w/x"}},
      {ChangeKind::ModifyName, {"/w/a.c4", "/w/b.c4"}},
      {ChangeKind::Remove, {"/w/d\\e"}},
      {ChangeKind::Create, {"/w/bad\xFF"}},
  };
  EXPECT_EQ(fs_change_payload(events).dump(),
            R"([{"path":"/w/a.c4","kind":"rename"},{"path":"/w/b.c4","kind":"rename"},)"
            R"({"path":"/w/d/e","kind":"remove"},{"path":"/w/bad)"
            "\xEF\xBF\xBD"
            R"(","kind":"modify"}])");
  // A batch made up of dropped kinds alone gives an empty list.
  EXPECT_TRUE(fs_change_payload({{ChangeKind::Access, {"/w/x"}}}).empty());
}

}  // namespace
}  // namespace orvo
