/*
 * Checks how the animation player chooses a start time from the feet, gathers root movement and
 * mixes its channels. Small clips are built in memory and played on a channel, and an update then
 * works out the poses that the tests read. Foot sync compares a new clip with the pose already on
 * screen, so those tests first play and update a standing clip. The other tests mostly switch it
 * off, which keeps their start times fixed.
 */
#include <cmath>

#include "engine/animation/animation_player.h"
#include "tests/engine/animation/anim_fixtures.h"

using namespace assetkit;
using animtest::expect_near;
using animtest::make_animation;
using animtest::node;

namespace {

// One second at 4 fps: the root travels 4 units along x, both feet swing
// from x = 0 to x = 400.
std::unique_ptr<SkeletalAnimation> walk_cycle(std::uint16_t flags, float root_travel = 4.0f) {
  // Five keys span four intervals, and at 4 fps that makes one second. Key k puts the root at k
  // units by default and both feet at 100 * k.
  std::vector<std::array<float, 3>> root, feet;
  for (int k = 0; k < 5; ++k) {
    root.push_back({root_travel * static_cast<float>(k) / 4.0f, 0, 0});
    feet.push_back({100.0f * static_cast<float>(k), 0, 0});
  }
  return make_animation(
      {node("root", "", root, 5), node("LtLegFtH5", "root", feet, 5), node("RtLegFtH5", "root", feet, 5)}, 4,
      flags);
}

// The pose on screen: both feet at x = 300, the walk's pose at 0.75 s.
void stand_with_feet_at_300(AnimationPlayer& player, std::unique_ptr<SkeletalAnimation>& stand) {
  // The clip is handed back through the reference because the player is given a bare pointer: the
  // caller must keep it alive while the player uses it.
  stand = make_animation({node("root", "", {{0, 0, 0}}, 1), node("LtLegFtH5", "root", {{300, 0, 0}}, 1),
                          node("RtLegFtH5", "root", {{300, 0, 0}}, 1)},
                         30, ANIM_FLAG_NO_FOOT_SYNC);
  player.play(stand.get(), 0, 0.0f);
  // A step of zero works out the poses without moving the time. Without it there would be no feet
  // on screen to compare with.
  player.update(0.0f, 0.0f, 0, nullptr);
}

std::unique_ptr<SkeletalAnimation> leg_at(float x, std::uint16_t flags = 0) {
  return make_animation({node("root", "", {{0, 0, 0}}, 2), node("leg", "root", {{x, 0, 0}}, 2)}, 1,
                        flags | ANIM_FLAG_NO_FOOT_SYNC);
}

}  // namespace

TEST(FootSync, StartTimeMatchesTheFeetOnScreen) {
  struct Case {
    const char* what;
    std::uint16_t flags;
    float start;
  };
  // The expected starts are middles of intervals. Over the whole second m is 0.5, so the second
  // half gives (0.5 + 1) / 2 = 0.75. With ANIM_FLAG_NO_INTERRUPT only the first part is searched:
  // 0.2, 0.3 or 0.1 of the second gives 0.1, 0.15 or 0.05.
  const Case cases[] = {
      {"no foot sync", ANIM_FLAG_NO_FOOT_SYNC, 0.0f},
      {"second interval wins by the margin: (m + D) / 2", 0, 0.75f},
      {"no interrupt searches 0.2 of the rest: (a + m) / 2", ANIM_FLAG_NO_INTERRUPT, 0.1f},
      {"search 30", ANIM_FLAG_NO_INTERRUPT | ANIM_FLAG_FOOT_SEARCH_30, 0.15f},
      {"search 10", ANIM_FLAG_NO_INTERRUPT | ANIM_FLAG_FOOT_SEARCH_10, 0.05f},
      {"search 30 wins over 10", ANIM_FLAG_NO_INTERRUPT | ANIM_FLAG_FOOT_SEARCH_30 | ANIM_FLAG_FOOT_SEARCH_10,
       0.15f},
  };
  for (const Case& c : cases) {
    AnimationPlayer player;
    std::unique_ptr<SkeletalAnimation> stand;
    stand_with_feet_at_300(player, stand);
    auto walk = walk_cycle(c.flags);
    player.play(walk.get(), 0, 0.0f);
    EXPECT_NEAR(player.channels[0].time, c.start, 1e-5f) << c.what;
  }
}

TEST(FootSync, NonZeroStartOrMissingFeetKeepTheTime) {
  AnimationPlayer player;
  std::unique_ptr<SkeletalAnimation> stand;
  stand_with_feet_at_300(player, stand);
  auto walk = walk_cycle(0);
  // Only a start of exactly zero asks for foot sync; a caller who names another time gets that
  // time.
  player.play(walk.get(), 0, 0.4f);
  EXPECT_FLOAT_EQ(player.channels[0].time, 0.4f);
  auto footless = make_animation({node("root", "", {{0, 0, 0}, {1, 0, 0}}, 2)}, 1);
  player.play(footless.get(), 0, 0.0f);
  EXPECT_FLOAT_EQ(player.channels[0].time, 0.0f);
}

TEST(RootMotion, AccumulatesAcrossTheLoop) {
  auto walk = walk_cycle(ANIM_FLAG_NO_FOOT_SYNC | ANIM_FLAG_LOOP);
  AnimationPlayer player;
  player.play(walk.get(), 0, 0.0f);
  expect_near(player.channels[0].root_direction, Vector3(1, 0, 0));
  // Seven quarter steps reach 1.75 s, so the clip wraps after the fourth. The sum must go on to 5
  // there and not jump back with the root's key.
  for (int frame = 1; frame <= 7; ++frame) {
    player.update(0.25f, 0.0f, 0, nullptr);
    EXPECT_NEAR(player.root_position.x, static_cast<float>(frame), 1e-5f) << "frame " << frame;
    expect_near(player.channels[0].root_delta_position, Vector3(1, 0, 0));
  }
  // The root moves the player, not the figure.
  Vector3 t;
  Quaternion q;
  player.get_node_transform(t, q, 0);
  // The travel has gone into root_position. If it stayed in the pose too, the figure would move
  // twice.
  expect_near(t, Vector3(0, 0, 0));
}

TEST(RootMotion, OffByFlagAndNoDirectionForShortTravel) {
  auto still = walk_cycle(ANIM_FLAG_NO_FOOT_SYNC | ANIM_FLAG_NO_ROOT_MOTION);
  AnimationPlayer player;
  player.play(still.get(), 0, 0.0f);
  player.update(0.5f, 0.0f, 0, nullptr);
  expect_near(player.root_position, Vector3(0, 0, 0));

  // A total travel of 0.9 is too short to give a direction, yet the movement still counts: half
  // the clip adds 0.45.
  auto shuffle = walk_cycle(ANIM_FLAG_NO_FOOT_SYNC, 0.9f);
  AnimationPlayer other;
  other.play(shuffle.get(), 0, 0.0f);
  expect_near(other.channels[0].root_direction, Vector3(0, 0, 0));
  other.update(0.5f, 0.0f, 0, nullptr);
  EXPECT_NEAR(other.root_position.x, 0.45f, 1e-5f);
}

TEST(ChannelMix, ChannelZeroAloneIsTakenExactly) {
  auto walk = walk_cycle(ANIM_FLAG_NO_FOOT_SYNC);
  AnimationPlayer player;
  // 0.3 s lies between the keys at 0.25 and 0.5, so the poses are interpolated ones. The
  // comparison below is exact, because any blending arithmetic could change the last bits.
  player.play(walk.get(), 0, 0.3f);
  player.update(0.0f, 0.0f, 0, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(player.local_poses[i].position, player.channels[0].poses[i].position);
    EXPECT_EQ(player.local_poses[i].rotation.w, player.channels[0].poses[i].rotation.w);
  }
}

TEST(ChannelMix, WeightsAndOverlays) {
  struct Case {
    const char* what;
    std::uint16_t flags0, flags1;
    float weight1;
    bool channel2;
    float leg_x;
  };
  // A leg at 1, 2 or 3 shows which channel won. With ANIM_FLAG_NO_BLEND on channel 1 alone, that
  // channel is taken even at weight 0. With the flag on both, the weight counts again and channel
  // 0 stays.
  const Case cases[] = {
      {"channel 1 replaces", 0, 0, 1.0f, false, 2.0f},
      {"weight 0 keeps channel 0", 0, 0, 0.0f, false, 1.0f},
      {"channel 2 applied last", 0, 0, 1.0f, true, 3.0f},
      {"one no-blend: override takes channel 1 whatever its weight", 0, ANIM_FLAG_NO_BLEND, 0.0f, false,
       2.0f},
      {"all no-blend: weighted", ANIM_FLAG_NO_BLEND, ANIM_FLAG_NO_BLEND, 0.0f, false, 1.0f},
  };
  for (const Case& c : cases) {
    auto a0 = leg_at(1.0f, c.flags0);
    auto a1 = leg_at(2.0f, c.flags1);
    auto a2 = leg_at(3.0f, c.flags1);
    AnimationPlayer player;
    player.play(a0.get(), 0, 0.0f);
    player.play(a1.get(), 1, 0.0f);
    ChannelMix mix;
    for (float& w : mix.weights) w = c.weight1;
    player.channels[1].set_mix(mix);
    // Channel 2 gets no mix of its own, so this also relies on a default mix that replaces what
    // lies below.
    if (c.channel2) player.play(a2.get(), 2, 0.0f);
    player.update(0.0f, 0.0f, 0, nullptr);
    EXPECT_FLOAT_EQ(player.local_poses[1].position.x, c.leg_x) << c.what;
  }
}

TEST(ChannelMix, ChainBlendsModelSpacePoses) {
  const float quarter = 1.57079632679f;
  auto a0 = make_animation({node("root", "", {{0, 0, 0}}, 1), node("upper", "root", {{1, 0, 0}}, 1),
                            node("lower", "upper", {{1, 0, 0}}, 1)},
                           30, ANIM_FLAG_NO_FOOT_SYNC);
  auto a1 = make_animation({node("root", "", {{0, 0, 0}}, 1), node("upper", "root", {{1, 0, 0}}, 1),
                            node("lower", "upper", {{3, 0, 0}}, 1, animtest::rot_z(quarter))},
                           30, ANIM_FLAG_NO_FOOT_SYNC);
  AnimationPlayer player;
  player.play(a0.get(), 0, 0.0f);
  player.play(a1.get(), 1, 0.0f);
  ChannelMix mix;
  // The chain runs from the lower node up to the root. Only the lower node has a weight, so its
  // ancestors keep channel 0's pose.
  mix.chain_start = 2;
  mix.chain_end = 0;
  mix.weights[0] = 0.0f;
  mix.weights[1] = 0.0f;
  mix.weights[2] = 0.5f;
  player.channels[1].set_mix(mix);
  player.update(0.0f, 0.0f, 0, nullptr);

  // Halfway between the chain poses (2, 0, 0) unturned and (3, -1, 0)
  // turned 90 degrees.
  Vector3 t;
  Quaternion q;
  player.get_node_transform(t, q, 2);
  // Mixing the local poses instead would give about (2.71, -0.71, 0): a local offset of 2 plus the
  // parent's offset turned by 45 degrees.
  expect_near(t, Vector3(2.5f, -0.5f, 0));
  // Half of the 90 degree turn is 45, and a quaternion holds half its angle, hence quarter / 4.
  // The sign is dropped because q and -q are the same turn.
  EXPECT_NEAR(std::fabs(q.z), std::sin(quarter / 4), 1e-4f);
  EXPECT_NEAR(std::fabs(q.w), std::cos(quarter / 4), 1e-4f);
}
