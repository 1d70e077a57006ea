/*
 * Animation set files are built in memory with the assetkit writer, then read back to check
 * records, transition lookups and refusals. The AnimDefFile tests pass a description through
 * read_set or a ByteStream and need no folder. The AnimDefLoad tests write set and AB3 files into
 * an AssetFolder, which replaces Engine::file_system while it lives, so it must exist before a
 * loader is called. A set that a loader returns belongs to the test, which ends it with
 * destroy_animation_set unless a failed reload has already done so.
 */
#include <cstring>
#include <functional>

#include "engine/animation/animation_set.h"
#include "engine/math/name_id.h"
#include "tests/engine/animation/anim_fixtures.h"

using namespace assetkit;
using animtest::ByteStream;

namespace {

// The name doubles as the file name, without extension. The index is the record's row and column
// in the transition table; row and column 0 hold the ids, so the tests count from 1. Fields not
// set here keep the writer's defaults.
AnimDefFileRecord record(const std::string& name, std::uint32_t index) {
  AnimDefFileRecord r;
  r.name = name;
  r.file_name = name;
  r.index = index;
  return r;
}

// idle (1), walk (2), trot (3); going from idle to walk plays trot.
AnimDefFile three_records() {
  AnimDefFile f;
  f.records = {record("idle", 1), record("walk", 2), record("trot", 3)};
  // The first entry only fills the place of cell (0, 0), so that ids[i] belongs to the record with
  // index i.
  const std::uint32_t ids[4] = {anim_name_id("idle"), anim_name_id("idle"), anim_name_id("walk"),
                                anim_name_id("trot")};
  f.cells.assign(16, 0);
  // Row 0 takes the column ids and every other cell the id of its own row, the animation being
  // gone to. By default a transition therefore leads straight to its target.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) f.cells[r * 4 + c] = r ? ids[r] : ids[c];
  f.cells[0] = 0xDEADBEEF;                    // cell (0, 0) is never used
  f.cells[2 * 4 + 1] = anim_name_id("trot");  // to walk (row 2) from idle (column 1)
  return f;
}

// The stream is gone when this returns, so later lookups work on what the set itself keeps.
bool read_set(const AnimDefFile& f, AnimationSet& set) {
  ByteStream s(write_anim_def(f));
  return set.read(s.stream);
}

}  // namespace

TEST(AnimDefFile, MinimalFileHasTheDocumentedLayout) {
  AnimDefFile f;
  f.records = {record("idle", 1)};
  const std::vector<std::uint8_t> bytes = write_anim_def(f);
  ASSERT_EQ(bytes.size(), 452u);
  // Little-endian words: the magic 0x45504550, version 3, a record count of 1, then the word that
  // follows the count.
  const std::uint8_t start[] = {0x50, 0x45, 0x50, 0x45, 3, 0, 0, 0, 1, 0, 0, 0, 0x15, 0xB5, 0x24, 0xDC};
  EXPECT_EQ(std::memcmp(bytes.data(), start, sizeof(start)), 0);
}

TEST(AnimDefFile, RoundTripAndTransitionLookups) {
  AnimDefFile f = three_records();
  // Values that differ from what an unset record gives, so a field lost on the way through the
  // file shows up.
  f.records[1].rate = 1.5f;
  f.records[1].min_speed_factor = 0.25f;
  f.records[1].reserved0 = 77;
  AnimationSet set(name_hash("horse_anim.anim_def"));
  ASSERT_TRUE(read_set(f, set));
  // Three records plus the row and column of ids.
  EXPECT_EQ(set.table_size, 4u);
  AnimDef_Record* idle = set.find_by_name("idle");
  // Looked up by hash while the others go by text, so both ways are covered.
  AnimDef_Record* walk = set.find(name_hash("walk"));
  AnimDef_Record* trot = set.find_by_name("trot");
  ASSERT_TRUE(idle && walk && trot);
  EXPECT_STREQ(walk->file_name, "walk");
  EXPECT_FLOAT_EQ(walk->rate, 1.5f);
  EXPECT_FLOAT_EQ(walk->min_speed_factor, 0.25f);
  EXPECT_EQ(walk->reserved0, 77u);
  EXPECT_EQ(set.find_by_name("gallop"), nullptr);

  EXPECT_EQ(set.get_transition(idle, walk), trot);  // row 2, column 1
  // Cell (1, 2) still holds its row's id, so the target itself comes back, with no animation in
  // between.
  EXPECT_EQ(set.get_transition(walk, idle), idle);
  EXPECT_EQ(set.get_transition(trot, trot), trot);
  EXPECT_EQ(set.get_transition(walk, trot), trot);
}

TEST(AnimDefFile, ReservedWordByVersion) {
  for (std::uint32_t version : {2u, 3u}) {
    AnimDefFile f = three_records();
    f.version = version;
    for (auto& r : f.records) r.reserved1 = 0.5f;
    AnimationSet set(0u);
    ASSERT_TRUE(read_set(f, set));
    // A version 2 file is accepted, but the field reads as 1 in place of the 0.5 set above;
    // version 3 keeps the 0.5.
    EXPECT_FLOAT_EQ(set.find_by_name("walk")->reserved1, version == 2 ? 1.0f : 0.5f);
  }
}

TEST(AnimDefFile, OtherVersionsPrintTheVersionLine) {
  AnimDefFile f = three_records();
  f.version = 4;
  AnimationSet set(0u);
  // Capturing starts just before the read, so the text compared is the reader's alone, down to its
  // double space and the space before the line end.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_set(f, set));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Animation resource file version does not match. (current:3  file:4) \n");
}

TEST(AnimDefFile, DuplicateIdKeepsTheFirstRecord) {
  AnimDefFile f = three_records();
  f.records.push_back(record("walk", 4));
  f.records.back().rate = 9.0f;
  // The 4 x 4 table has no row for index 4. With no cells given, the file still has to read.
  f.cells.clear();
  AnimationSet set(0u);
  ASSERT_TRUE(read_set(f, set));
  // The second walk is dropped, not merged: its rate of 9 must not replace the first one's 1.
  EXPECT_EQ(set.records.size(), 3u);
  EXPECT_FLOAT_EQ(set.find_by_name("walk")->rate, 1.0f);
}

TEST(AnimDefFile, EveryShortenedFileIsRefused) {
  const std::vector<std::uint8_t> bytes = write_anim_def(three_records());
  // Covers each length from 0 to one byte short of the whole file, so a cut inside the header, a
  // record or the table is refused alike.
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    ByteStream s(bytes, len);
    AnimationSet set(0u);
    EXPECT_FALSE(set.read(s.stream)) << "length " << len;
  }
}

TEST(AnimDefFile, BrokenContentIsRefused) {
  struct Case {
    const char* what;
    std::function<void(AnimDefFile&)> damage;
  };
  // Each entry breaks one thing in a good file. The table's side is the count plus one, so a count
  // of 65536 gives 65537 x 65537 cells, which wraps to 131073 in 32 bits. With three records the
  // valid indexes are 1 to 3, and cell 5 is row 1, column 1.
  const Case cases[] = {
      {"wrong magic", [](AnimDefFile& f) { f.magic = 0x45504551; }},
      {"no records",
       [](AnimDefFile& f) {
         // A 1 x 1 table is the size that fits no records, so the empty list is what gets refused.
         f.records.clear();
         f.cells = {0};
       }},
      {"record count beyond the file", [](AnimDefFile& f) { f.count = 0xFFFFFFFF; }},
      {"table size overflowing 32 bits", [](AnimDefFile& f) { f.count = 65536; }},
      {"index past the table", [](AnimDefFile& f) { f.records[2].index = 4; }},
      {"index used twice", [](AnimDefFile& f) { f.records[2].index = 1; }},
      {"cell naming no record", [](AnimDefFile& f) { f.cells[5] = 12345; }},
  };
  for (const Case& c : cases) {
    // A fresh copy each time keeps one case's damage out of the next.
    AnimDefFile f = three_records();
    c.damage(f);
    AnimationSet set(0u);
    EXPECT_FALSE(read_set(f, set)) << c.what;
  }
}

TEST(AnimDefLoad, LoadsAndFlagsEveryAnimation) {
  animtest::AssetFolder folder;
  AnimDefFile f;
  f.records = {record("gallop", 1), record("st_idle01", 2)};
  // The two records have opposite values in all four switches, so the exact flags expected below
  // show a missing bit as well as a stray one.
  f.records[0].loop = 1;
  f.records[0].interruptible = 0;
  f.records[0].root_motion = 0;
  f.records[0].foot_sync = 1;
  f.records[1].loop = 0;
  f.records[1].interruptible = 1;
  f.records[1].root_motion = 1;
  f.records[1].foot_sync = 0;
  folder.write("horse_anim.anim_def", write_anim_def(f));
  AnimFileHeader h;
  folder.write("gallop.AB3", write_ab3(h, {animtest::node("root", "", {{0, 0, 0}}, 2)}));
  // Three frames against gallop's two, so num_frames tells whether each record got its own file.
  folder.write("st_idle01.AB3", write_ab3(h, {animtest::node("root", "", {{0, 0, 0}}, 3)}));

  AnimationSet* set = load_animation_set("horse_anim.anim_def");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->id, name_hash("horse_anim.anim_def"));
  // Pins the hash itself: the line above compares two results of the same function and would pass
  // if that function changed.
  EXPECT_EQ(set->id, 0x515E6047u);
  ASSERT_NE(set->find_by_name("gallop")->animation, nullptr);
  EXPECT_EQ(set->find_by_name("gallop")->animation->flags, 0x4404);
  EXPECT_EQ(set->find_by_name("st_idle01")->animation->flags, 0x0009);
  EXPECT_EQ(set->find_by_name("st_idle01")->animation->num_frames, 3);
  destroy_animation_set(set);
  // Null must be accepted.
  destroy_animation_set(nullptr);
}

TEST(AnimDefLoad, MissingOrUnsafeAnimationFailsTheSet) {
  animtest::AssetFolder folder;
  AnimFileHeader h;
  folder.write("walk.AB3", write_ab3(h, {animtest::node("root", "", {{0, 0, 0}}, 2)}));
  // The first name has no file. The other two carry a folder part and must not fall back on the
  // walk.AB3 that does exist. The first record is good each time, so one bad record is enough to
  // fail the set.
  for (const char* file : {"trot", "../walk", "sub\\walk"}) {
    AnimDefFile f;
    f.records = {record("walk", 1), record("trot", 2)};
    f.records[1].file_name = file;
    folder.write("set.anim_def", write_anim_def(f));
    EXPECT_EQ(load_animation_set("set.anim_def"), nullptr) << file;
  }
  EXPECT_EQ(load_animation_set("absent.anim_def"), nullptr);
}

TEST(AnimDefLoad, EveryRecordIsTriedAfterAFailure) {
  animtest::AssetFolder folder;
  AnimDefFile f;
  f.records = {record("idle", 1), record("walk", 2), record("trot", 3)};
  folder.write("set.anim_def", write_anim_def(f));
  folder.write("walk.AB3", write_ab3(AnimFileHeader{}, {animtest::node("root", "", {{0, 0, 0}}, 2)}));
  struct CountingFileSystem : PltFileSystem {
    File* open(const char* name, const char* mode) override {
      // Noted before the open is tried, so files that turn out to be missing are counted too.
      opened.push_back(name);
      return PltFileSystem::open(name, mode);
    }
    std::vector<std::string> opened;
  } counting;
  counting.push_path();
  // A new file system starts without the test's folder, so it is given the same top path.
  counting.set_top_path(folder.fs.top_path());
  Engine::file_system = &counting;
  EXPECT_EQ(load_animation_set("set.anim_def"), nullptr);
  // idle is missing and fails first; a loader that stopped there would have opened two files.
  EXPECT_EQ(counting.opened.size(), 4u);  // the set and its three animations
  // counting is destroyed before folder, so the engine is pointed away from it while it still
  // exists.
  Engine::file_system = &folder.fs;
}

TEST(AnimDefLoad, LoadInPushesAndPopsTheFolder) {
  animtest::AssetFolder folder;
  std::filesystem::create_directory(folder.dir + "/horse");
  AnimDefFile f;
  f.records = {record("walk", 1)};
  folder.write("horse/horse_anim.anim_def", write_anim_def(f));
  folder.write("horse/walk.AB3", write_ab3(AnimFileHeader{}, {animtest::node("root", "", {{0, 0, 0}}, 2)}));
  const std::uint32_t depth = folder.fs.path_count();
  // walk.AB3 is in the horse folder, so the load succeeds only if that folder is on the search
  // path while the animations are read. The equal depth afterwards shows that it was taken off
  // again.
  AnimationSet* set = load_animation_set_in((folder.dir + "/horse\\").c_str(), "horse_anim.anim_def");
  EXPECT_NE(set, nullptr);
  EXPECT_EQ(folder.fs.path_count(), depth);
  destroy_animation_set(set);
}

TEST(AnimDefLoad, ReloadKeepsLoadedRecordsAndRefusesAnotherCount) {
  animtest::AssetFolder folder;
  AnimDefFile f = three_records();
  folder.write("set.anim_def", write_anim_def(f));
  for (const char* n : {"idle", "walk", "trot"})
    folder.write(std::string(n) + ".AB3",
                 write_ab3(AnimFileHeader{}, {animtest::node("root", "", {{0, 0, 0}}, 2)}));
  AnimationSet* set = load_animation_set("set.anim_def");
  ASSERT_NE(set, nullptr);
  SkeletalAnimation* walk_anim = set->find_by_name("walk")->animation;

  EXPECT_EQ(reload_animation_set(set, "absent.anim_def"), nullptr);  // set untouched
  ASSERT_EQ(reload_animation_set(set, "set.anim_def"), set);
  // The same pointer shows that a record already loaded keeps its animation, so pointers held
  // elsewhere stay valid over a reload.
  EXPECT_EQ(set->find_by_name("walk")->animation, walk_anim);
  EXPECT_EQ(set->get_transition(set->find_by_name("idle"), set->find_by_name("walk")),
            set->find_by_name("trot"));

  AnimDefFile bigger = three_records();
  bigger.records.push_back(record("gallop", 4));
  bigger.cells.clear();
  folder.write("bigger.anim_def", write_anim_def(bigger));
  // No destroy_animation_set follows, as it would free the set a second time.
  EXPECT_EQ(reload_animation_set(set, "bigger.anim_def"), nullptr);  // the set is destroyed
}
