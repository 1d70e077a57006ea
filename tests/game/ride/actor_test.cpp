// The actors of the default asset tree: loading from their tables, every
// named animation reached through the transition table, drawing with the
// shadow; the request state machine on a set changed in memory.
#include "game/ride/actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/render/renderobject_humanoid.h"
#include "tests/game/ride/world_fixture.h"

namespace {

using ride_world_test::WorldTest;

// One update lasts a thirtieth of a second, so the limit of 300 updates used below is ten seconds.
constexpr float DT = 1.0f / 30.0f;

// The folder and the animation set's file name are joined when loading, while the mesh and the
// materials carry their own full paths.
const ActorAssets HORSE_TABLE = {"horse\\", "horse\\horse.ABM", "horse\\horse.materials",
                                 "horse_anim.anim_def"};
const ActorAssets ACTOR_TABLES[] = {
    HORSE_TABLE,
    {"rider\\", "rider\\rider.ABM", "rider\\rider.materials", "rider_anim.anim_def"},
    {"scrapbook\\", "scrapbook\\scrapbook.ABM", "scrapbook\\scrapbook.materials", "scrap_anim.anim_def"},
    {"page\\", "page\\page.ABM", "page\\page.materials", "page_anim.anim_def"}};

// Frames until the actor's current animation and channel 0 both hold the record.
int frames_to_reach(AnimatedActor& actor, AnimDef_Record* record, int limit) {
  for (int f = 0; f < limit; ++f) {
    // Both conditions are needed: current may already name the record while channel 0 still plays
    // something else, and a queued record means that only the transition has been reached. Checked
    // before updating, so an actor already there gives 0; running out of updates gives -1.
    if (actor.current == record && actor.queued == nullptr &&
        actor.player->channels[0].animation == record->animation)
      return f;
    actor.update(DT);
  }
  return -1;
}

using Actors = WorldTest;

// Each request starts from where the previous one ended, so walking through the records also
// exercises the transitions between neighbours in the map, not just single animations.
TEST_F(Actors, EveryActorPlaysEveryAnimationAndDrawsWithItsShadow) {
  for (const ActorAssets& table : ACTOR_TABLES) {
    SCOPED_TRACE(table.mesh);
    AnimatedActor actor;
    ASSERT_TRUE(actor.load(&table));
    ASSERT_NE(actor.animation_set, nullptr);
    ASSERT_GE(actor.animation_set->records.size(), 2u);
    // An unknown name is refused without touching the state; nothing has been played since the
    // load, so current is still null.
    EXPECT_FALSE(actor.play("no_such_animation", false));
    EXPECT_EQ(actor.current, nullptr);
    for (auto& [id, record] : actor.animation_set->records) {
      SCOPED_TRACE(record->name);
      // Requests by the record's id, the other way in besides the name.
      ASSERT_TRUE(actor.play(id, false));
      EXPECT_GE(frames_to_reach(actor, record, 300), 0);
    }
    // Skinned vertices are finite, and the shadow pass adds draws.
    for (int i = 0; i < actor.skeleton->num_vertices; ++i)
      ASSERT_TRUE(std::isfinite(actor.player->skinned_vertices[i].x));
    // Cleared before each pass, so the size afterwards is that pass's own number of draws.
    device().draws.clear();
    actor.draw(false);
    const std::size_t plain = device().draws.size();
    device().draws.clear();
    actor.draw(true);
    EXPECT_GT(plain, 0u);
    EXPECT_GT(device().draws.size(), plain);
    device().draws.clear();
    actor.draw_shadowed();
    EXPECT_GT(device().draws.size(), plain);
    actor.release();
    EXPECT_FALSE(actor.loaded());
    EXPECT_FALSE(actor.play("idle", false));
  }
}

// Starts every test with the horse settled in idle. Two entries of its loaded set are changed so
// that leaving idle has to wait and has to pass through trot.
class ActorMachine : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(actor.load(&HORSE_TABLE));
    set = actor.animation_set;
    idle = set->find_by_name("idle");
    walk = set->find_by_name("walk");
    trot = set->find_by_name("trot");
    ASSERT_TRUE(idle && walk && trot);
    // idle does not take interruptions, and idle to walk goes through trot.
    idle->interruptible = 0;
    // The row is the animation being entered and the column the one being left. With a table size
    // of 5, walk at index 2 and idle at index 0, the entry is 2 * 5 + 0 = 10.
    set->transitions[std::size_t(walk->index) * set->table_size + idle->index] = trot;
    ASSERT_EQ(set->get_transition(idle, walk), trot);
    actor.play("idle", true);
    actor.update(DT);
  }
  Animation* channel() { return actor.player->channels[0].animation; }
  AnimatedActor actor;
  AnimationSet* set = nullptr;
  AnimDef_Record *idle = nullptr, *walk = nullptr, *trot = nullptr;
};

// While waiting, target holds what plays next (trot) and queued the animation asked for in the end
// (walk). The player's channel has one item lined up behind idle.
TEST_F(ActorMachine, RequestWhileNotInterruptibleQueuesTheTransition) {
  ASSERT_TRUE(actor.play("walk", false));
  EXPECT_EQ(actor.current, idle);
  EXPECT_EQ(actor.target, trot);
  EXPECT_EQ(actor.queued, walk);
  EXPECT_EQ(channel(), idle->animation);
  EXPECT_EQ(actor.player->channels[0].items_in_queue, 1);
  // Idle plays on until it ends; then the transition starts, and as trot
  // takes interruptions walk follows in the same update.
  int f = 0;
  // The count bounds the loop in case idle never ends. It must also pass 1 below, which shows that
  // the request really waited.
  while (channel() == idle->animation && f++ < 300) {
    EXPECT_EQ(actor.current, idle);
    actor.update(DT);
  }
  EXPECT_GT(f, 1);
  EXPECT_EQ(actor.current, walk);
  EXPECT_EQ(channel(), walk->animation);
  EXPECT_EQ(actor.queued, nullptr);
  EXPECT_EQ(actor.target, nullptr);
}

TEST_F(ActorMachine, RequestingTheCurrentAnimationCancelsOrRestarts) {
  ASSERT_TRUE(actor.play("walk", false));
  ASSERT_EQ(actor.queued, walk);
  const float before = actor.player->channels[0].time;
  ASSERT_TRUE(actor.play("idle", false));  // not immediate: cancels, no restart
  EXPECT_EQ(actor.queued, nullptr);
  EXPECT_EQ(actor.target, nullptr);
  EXPECT_EQ(actor.player->channels[0].items_in_queue, 0);
  // An exact comparison is right here: no update runs between the two readings, so only a restart
  // could change the time.
  EXPECT_EQ(actor.player->channels[0].time, before);
  // About 6.7 seconds, to give a request that had survived the cancelling time to show itself.
  for (int i = 0; i < 200; ++i) actor.update(DT);
  EXPECT_EQ(actor.current, idle);
  EXPECT_EQ(channel(), idle->animation);
  // Needed for the restart check: had the time already been 0, the next request would prove
  // nothing.
  ASSERT_GT(actor.player->channels[0].time, 0.0f);
  ASSERT_TRUE(actor.play("idle", true));  // immediate: from the start
  EXPECT_EQ(actor.player->channels[0].time, 0.0f);
}

// Immediate skips the waiting, not the transition: idle is cut short, but trot still comes first
// and walk follows within five updates.
TEST_F(ActorMachine, ImmediateRequestSkipsTheWait) {
  ASSERT_TRUE(actor.play("walk", true));
  EXPECT_EQ(actor.current, trot);  // the transition plays at once
  EXPECT_EQ(channel(), trot->animation);
  EXPECT_EQ(actor.queued, walk);
  EXPECT_GE(frames_to_reach(actor, walk, 5), 0);
}

// The factor passed to advance is raised to the record's minimum, and a minimum of 0 switches the
// scaling off. With a frame step of 0.1 and a factor of 0.25, a minimum of 0.5 moves the time by
// 0.05 times the rate, and a minimum of 0 by the full 0.1 times the rate.
TEST_F(ActorMachine, SpeedFactorScalesOnlyAnimationsWithAMinimum) {
  actor.play("trot", true);
  actor.update(DT);
  const float t0 = actor.player->channels[0].time;
  actor.frame_step = 0.1f;
  trot->min_speed_factor = 0.5f;
  actor.advance(0.25f);  // below the minimum: the minimum counts
  const float t1 = actor.player->channels[0].time;
  EXPECT_NEAR(t1 - t0, 0.1f * trot->rate * 0.5f, 1e-4f);
  trot->min_speed_factor = 0.0f;
  actor.advance(0.25f);
  EXPECT_NEAR(actor.player->channels[0].time - t1, 0.1f * trot->rate, 1e-4f);
}

// Damaged or missing files: the load fails, and the actor stays harmless.
TEST_F(Actors, DamagedTablesFailTheLoad) {
  const std::filesystem::path tmp = std::filesystem::temp_directory_path() / "fw_ride_actor_bad";
  std::filesystem::create_directories(tmp);
  // Overwriting matters because a run stopped by an ASSERT never reaches the removal at the end
  // and leaves its files behind. The source path is relative, so the working directory must be the
  // asset tree.
  std::filesystem::copy_file("horse/horse_anim.anim_def", tmp / "cut.anim_def",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(tmp / "cut.anim_def", 40);
  std::ofstream(tmp / "junk.ABM") << "not a mesh";
  const std::string folder = tmp.string() + "/";
  // The tables keep bare character pointers, so both strings need names and must outlive them; a
  // temporary would leave the pointers dangling.
  const std::string junk_mesh = folder + "junk.ABM";
  const ActorAssets tables[] = {
      {"horse\\", "horse\\missing.ABM", "horse\\horse.materials", "horse_anim.anim_def"},
      {"horse\\", junk_mesh.c_str(), "horse\\horse.materials", "horse_anim.anim_def"},
      {folder.c_str(), "horse\\horse.ABM", "horse\\horse.materials", "cut.anim_def"},
      {"horse\\", "horse\\horse.ABM", "horse\\horse.materials", "missing.anim_def"}};
  // Tells which file the message should name: the mesh for the first two tables, the animation set
  // for the last two.
  const bool mesh_refused[] = {true, true, false, false};
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    const ActorAssets& t = tables[i];
    AnimatedActor actor;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(actor.load(&t)) << t.mesh << " " << t.animation_set;
    // The line names the file and says why.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string said =
        std::string("Unable to load actor: ") + (mesh_refused[i] ? t.mesh : t.animation_set) + ": ";
    const std::size_t at = out.find(said);
    ASSERT_NE(at, std::string::npos) << out;
    // Something must follow the colon on the same line, so a message without a reason fails.
    EXPECT_NE(out[at + said.size()], '\n') << out;
    // An actor whose load failed must still take requests, updates and draws; the request is
    // simply refused.
    EXPECT_FALSE(actor.play("idle", true));
    actor.update(DT);
    actor.draw(true);
  }
  // A missing table, or a table without a mesh name, is refused as well.
  AnimatedActor none;
  EXPECT_FALSE(none.load(nullptr));
  const ActorAssets holes = {"horse\\", nullptr, "horse\\horse.materials", "horse_anim.anim_def"};
  EXPECT_FALSE(none.load(&holes));
  std::filesystem::remove_all(tmp);
}

}  // namespace
