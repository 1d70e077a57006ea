/*
 * Checks the animation player from composed node poses and skinned vertices to easing, clip
 * endings, queues, callbacks and sound cues. Clips and meshes are tiny and built in memory, and
 * stay owned by the test while the player and its channels hold bare pointers. A mesh is set
 * before the clip is played, update then works out the poses, and skinning comes last because it
 * reads them. The channel tests mostly call advance alone, which moves time and fires callbacks
 * without needing a pose.
 */
#include <cmath>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "tests/engine/animation/anim_fixtures.h"
#include "tools/assetkit/mesh_writer.h"

using namespace assetkit;
using animtest::ByteStream;
using animtest::expect_near;
using animtest::make_animation;
using animtest::node;

namespace {

constexpr float HALF_PI_F = 1.57079632679f;

// root -> arm (at (1, 0, 0), turned 90 degrees about Z) -> hand (at (1, 0, 0)).
std::unique_ptr<SkeletalAnimation> arm_chain(std::array<float, 3> hand_scale = {1, 1, 1}) {
  // Built apart from the other nodes so that it can be given a scale key.
  Ab3Node hand = node("hand", "arm", {{1, 0, 0}}, 1);
  hand.scales = {hand_scale};
  return make_animation({node("root", "", {{0, 0, 0}}, 1),
                         node("arm", "root", {{1, 0, 0}}, 1, animtest::rot_z(HALF_PI_F)), hand});
}

// A mesh on the joints "arm" and "hand" (in that order) with the given
// influences, vertex i at (i, 0, 0).
std::unique_ptr<Mesh> mesh_on(std::vector<std::vector<MeshFileInfluence>> influences, bool remap = false) {
  MeshFileData m;
  m.flags = ABM_FLAG_NORMALS | (remap ? ABM_FLAG_REMAP : 0u);
  m.materials = {{"skin", "", 0}};
  for (std::size_t i = 0; i < influences.size(); ++i) m.positions.push_back({static_cast<float>(i), 0, 0});
  // In the clip "arm" and "hand" are nodes 1 and 2, here they are joints 0 and 1. Skinning comes
  // out right only if the joints are matched by name.
  m.bones = {{"arm", {}}, {"hand", {}}};
  m.influences = std::move(influences);
  for (std::size_t i = 0; i < m.positions.size(); ++i) m.remap.push_back(static_cast<std::uint32_t>(i));
  // Vertex 2 is made to share vertex 0. The remap is filled in either way, but only the flag makes
  // it part of the mesh.
  if (remap && m.remap.size() > 2) m.remap[2] = 0;
  ByteStream s(write_mesh_file(m));
  auto mesh = std::make_unique<Mesh>();
  // EXPECT rather than ASSERT, because a fatal check can be used only in a function that returns
  // void.
  EXPECT_TRUE(read_mesh(s.stream, *mesh));
  return mesh;
}

// A two-node animation whose child sits at x for every key.
std::unique_ptr<SkeletalAnimation> child_at(float x, int keys = 2, int fps = 1, std::uint16_t flags = 0) {
  // The pose never changes, so the number of keys only sets the length: (keys - 1) / fps seconds.
  return make_animation({node("root", "", {{0, 0, 0}}, keys), node("leg", "root", {{x, 0, 0}}, keys)}, fps,
                        flags | ANIM_FLAG_NO_FOOT_SYNC);
}

// The callback is a plain function, so the log comes in through its argument and has to outlive
// the channel's use of it. The reasons are kept in the order of the calls, which also shows a
// missing or repeated one.
struct EndLog {
  std::vector<int> reasons;
  static void record(AnimationPlayer*, void* arg, int reason) {
    static_cast<EndLog*>(arg)->reasons.push_back(reason);
  }
};

}  // namespace

TEST(PlayerPose, ChildPosesComposeDownTheChain) {
  auto anim = arm_chain();
  AnimationPlayer player;
  player.play(anim.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);

  Vector3 t;
  Quaternion q;
  player.get_node_transform(t, q, 2);
  expect_near(t, Vector3(2, 0, 0));  // (1, 0, 0) + R(conj q_hand) (1, 0, 0)
  EXPECT_NEAR(q.z, std::sin(HALF_PI_F / 2), 1e-4f);

  Vector3 origin;
  player.get_node_position(origin, "arm");
  // A node's position is its translation turned by its own rotation: R(90) (1, 0, 0) = (0, 1, 0).
  // For the hand (2, 0, 0) becomes (0, 2, 0). The translation from get_node_transform is therefore
  // not a position by itself.
  expect_near(origin, Vector3(0, 1, 0));
  player.get_node_position(origin, 2);
  expect_near(origin, Vector3(0, 2, 0));
  player.get_node_position(origin, 0);
  expect_near(origin, Vector3(0, 0, 0));

  const Matrix4* m = player.get_node_matrices();
  // The matrix holds the turned position in its last column, and its entry of -1 is -sin 90.
  EXPECT_NEAR(m[2].m[1][3], 2.0f, 1e-3f);
  EXPECT_NEAR(m[2].m[0][1], -1.0f, 1e-4f);
}

TEST(PlayerPose, RootKeepsItsTranslationOnlyWhenFlagged) {
  for (bool keep : {false, true}) {
    auto anim = make_animation({node("root", "", {{3, 0, 0}}, 1), node("leg", "root", {{1, 0, 0}}, 1)}, 30,
                               keep ? ANIM_FLAG_KEEP_ROOT_TRANSLATION : 0);
    AnimationPlayer player;
    player.play(anim.get(), 0, 0.0f);
    player.update(0.0f, 0.0f, 0, nullptr);
    Vector3 leg;
    player.get_node_position(leg, 1);
    // The leg sits one unit from the root, so it is at 3 + 1 when the root's translation is kept
    // and at 1 when it is dropped.
    expect_near(leg, Vector3(keep ? 4.0f : 1.0f, 0, 0));
  }
}

TEST(PlayerPose, NodeQueriesOutsideTheRange) {
  auto anim = arm_chain();
  AnimationPlayer player;
  // Values that no query would give by chance, to show that a node number out of range leaves both
  // outputs untouched.
  Vector3 t(7, 7, 7);
  Quaternion q(1, 2, 3, 4);
  player.get_node_transform(t, q, -1);
  player.get_node_transform(t, q, MAX_ANIMATION_NODES);
  expect_near(t, Vector3(7, 7, 7));
  EXPECT_FLOAT_EQ(q.w, 4.0f);
  // Unlike the transform query above, this one does write its output, giving the origin when there
  // is no clip or no node of that name.
  player.get_node_position(t, 1);  // channel 0 empty
  expect_near(t, Vector3(0, 0, 0));
  EXPECT_EQ(player.find_node("arm"), -1);
  player.play(anim.get(), 0, 0.0f);
  EXPECT_EQ(player.find_node("hand"), 2);
  player.get_node_position(t, "nothing");
  expect_near(t, Vector3(0, 0, 0));
}

TEST(PlayerSkin, InfluencesAreCarriedThroughTheirNodes) {
  auto anim = arm_chain({2, 2, 2});
  auto mesh = mesh_on({
      {{1, 0.5f, 0, 0, 1}},                      // on hand, offset (0.5, 0, 0), scaled by 2
      {{0, 0, 0, 0, 0.5f}, {1, 0, 0, 0, 0.5f}},  // half arm, half hand
      {{0, 0, 0, 1, 1}},                         // on arm, offset (0, 0, 1)
  });
  AnimationPlayer player;
  player.set_mesh(mesh.get());
  player.play(anim.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);
  player.skin();
  const Vector4* v = player.get_skinned_vertices();
  // Null would crash the reads below, so this check ends the test.
  ASSERT_NE(v, nullptr);
  expect_near(Vector3(v[0].x, v[0].y, v[0].z), Vector3(0, 3, 0));     // R(q)(1 + 2, 0, 0)
  expect_near(Vector3(v[1].x, v[1].y, v[1].z), Vector3(0, 1.5f, 0));  // (0, 1) and (0, 2) halved
  expect_near(Vector3(v[2].x, v[2].y, v[2].z), Vector3(0, 1, 1));
  EXPECT_FLOAT_EQ(v[2].w, 1.0f);
  // This goes from the clip's node to the mesh's joint: node 2 is the hand, joint 1. The root has
  // no joint in this mesh and gives -1.
  EXPECT_EQ(player.find_mesh_joint(2), 1);
  EXPECT_EQ(player.find_mesh_joint(0), -1);
}

TEST(PlayerSkin, RemappedVertexCopiesTheEarlierResult) {
  auto anim = arm_chain();
  // The third influence would put vertex 2 at (-5, 7, 5): the hand's (2, 0, 0) plus the offset,
  // turned by 90 degrees. Because its remap entry names vertex 0, it must land on (0, 1, 0)
  // instead. The comparison below is exact, since this is a copy and not a second calculation.
  auto mesh = mesh_on({{{0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 1}}, {{1, 5, 5, 5, 1}}}, true);
  AnimationPlayer player;
  player.set_mesh(mesh.get());
  player.play(anim.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);
  player.skin();
  const Vector4* v = player.get_skinned_vertices();
  EXPECT_EQ(v[2].x, v[0].x);
  EXPECT_EQ(v[2].y, v[0].y);
  EXPECT_EQ(v[2].z, v[0].z);
}

TEST(PlayerSkin, JointsMissingFromTheAnimationFollowNodeZero) {
  auto anim = make_animation({node("root", "", {{0, 0, 0}}, 1), node("hand", "root", {{1, 0, 0}}, 1)});
  auto mesh = mesh_on({{{0, 0, 0, 1, 1}}, {{1, 0, 0, 0, 1}}});
  AnimationPlayer player;
  player.set_mesh(mesh.get());
  player.play(anim.get(), 0, 0.0f);
  // The map is ready as soon as the clip plays, before any update. A joint that is not found falls
  // back to 0, so the entry is always a usable index, but 0 does not prove that the joint was
  // found.
  EXPECT_EQ(player.node_remap[0], 0);  // "arm" is not in the animation
  EXPECT_EQ(player.node_remap[1], 1);
  // A joint without a node of its own does not make the check fail.
  EXPECT_TRUE(check_mesh_node_map(*mesh, *anim));
  player.update(0.0f, 0.0f, 0, nullptr);
  player.skin();
  expect_near(Vector3(player.skinned_vertices[1].x, 0, 0), Vector3(1, 0, 0));
}

TEST(PlayerSkin, BonelessMeshIsLeftAlone) {
  MeshFileData m;
  m.materials = {{"x", "", 0}};
  m.positions = {{1, 2, 3}};
  ByteStream s(write_mesh_file(m));
  Mesh mesh;
  ASSERT_TRUE(read_mesh(s.stream, mesh));
  auto anim = arm_chain();
  AnimationPlayer player;
  player.set_mesh(&mesh);
  player.play(anim.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);
  // There are no influences to read here, so skinning has to leave the vertices alone.
  player.skin();
  EXPECT_FLOAT_EQ(player.skinned_vertices[0].w, 1.0f);
}

TEST(PlayerEase, NewAnimationEasesInOverTheTransition) {
  auto from = child_at(0.0f);
  auto to = child_at(1.0f);
  AnimationPlayer player;
  player.play(from.get(), 0, 0.0f);
  // Puts the first clip's pose on screen, which gives the next clip something to ease from.
  player.update(0.01f, 0.0f, 0, nullptr);
  EXPECT_FLOAT_EQ(player.local_poses[1].position.x, 0.0f);
  player.play(to.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);  // the transition starts here
  EXPECT_FLOAT_EQ(player.local_poses[1].position.x, 0.0f);
  player.update(0.075f, 0.0f, 0, nullptr);
  // A little over half way after 0.075 s. The next step brings the total to 0.175 s, by which time
  // the transition is over and the node's blending mark is cleared.
  EXPECT_NEAR(player.local_poses[1].position.x, 0.525f, 1e-5f);
  player.update(0.1f, 0.0f, 0, nullptr);
  EXPECT_FLOAT_EQ(player.local_poses[1].position.x, 1.0f);
  EXPECT_EQ(player.blending[1], 0);
}

TEST(PlayerEase, FirstUpdateDoesNotEase) {
  auto to = child_at(1.0f);
  AnimationPlayer player;
  player.play(to.get(), 0, 0.0f);
  // Nothing has been shown yet, so the clip appears in full at once. The second step makes sure
  // that no transition starts late either.
  player.update(0.05f, 0.0f, 0, nullptr);
  EXPECT_FLOAT_EQ(player.local_poses[1].position.x, 1.0f);
  player.update(0.05f, 0.0f, 0, nullptr);
  EXPECT_FLOAT_EQ(player.local_poses[1].position.x, 1.0f);
}

TEST(PlayerChannel, EndOfAnimation) {
  // Steps longer than the clip's one second show what happens at the end. Looping carries the
  // excess over, so 1.3 s leaves 0.3, while holding stops at 1.0. Channel 0 loops even without the
  // flag, and ANIM_FLAG_CLEAR_AT_END wins over ANIM_FLAG_LOOP. A frozen clip does not move, so it
  // never gets to its end.
  struct Case {
    const char* what;
    std::uint16_t flags;
    int channel;
    float step;
    bool playing_after;
    float time_after;
    std::vector<int> reasons;
  };
  // Two keys at 1 fps: one second long.
  const Case cases[] = {
      {"hold end", ANIM_FLAG_HOLD_END, 0, 1.5f, true, 1.0f, {ANIM_END_FINISHED}},
      {"loop flag", ANIM_FLAG_LOOP, 1, 1.3f, true, 0.3f, {ANIM_END_FINISHED}},
      {"channel 0 loops anyway", 0, 0, 1.3f, true, 0.3f, {ANIM_END_FINISHED}},
      {"other channels end", 0, 2, 1.3f, false, 0.0f, {ANIM_END_FINISHED}},
      {"clear at end", ANIM_FLAG_CLEAR_AT_END | ANIM_FLAG_LOOP, 0, 1.3f, false, 0.0f, {ANIM_END_FINISHED}},
      {"frozen", ANIM_FLAG_FROZEN, 0, 5.0f, true, 0.0f, {}},
      {"not yet at the end", 0, 0, 0.9f, true, 0.9f, {}},
  };
  for (const Case& c : cases) {
    auto anim = child_at(0.0f, 2, 1, c.flags);
    AnimationPlayer player;
    EndLog log;
    AnimationChannel& ch = player.channels[c.channel];
    ch.play(anim.get(), 0.0f);
    // Set after play, because starting a clip calls and drops the callback of the one it replaces.
    ch.set_end_callback(EndLog::record, &log);
    player.advance(c.step, 0, nullptr);
    // A second step of zero: a clip held at its end must not report that end again.
    player.advance(0.0f, 0, nullptr);
    EXPECT_EQ(ch.is_playing(), c.playing_after) << c.what;
    EXPECT_NEAR(ch.time, c.time_after, 1e-5f) << c.what;
    EXPECT_EQ(log.reasons, c.reasons) << c.what;
  }
}

TEST(PlayerChannel, QueuedAnimationStartsWhenTheFirstEnds) {
  auto first = child_at(0.0f, 2, 1, ANIM_FLAG_HOLD_END);   // 1 s
  auto second = child_at(1.0f, 3, 1, ANIM_FLAG_HOLD_END);  // 2 s
  AnimationPlayer player;
  player.play(first.get(), 0, 0.0f);
  player.queue(second.get(), 0);
  // The clip that is already waiting is not queued a second time, so the count stays at 1.
  player.queue(second.get(), 0);
  EXPECT_EQ(player.channels[0].items_in_queue, 1);
  player.update(0.5f, 0.0f, 0, nullptr);
  EXPECT_EQ(player.channels[0].animation, first.get());
  player.update(0.75f, 0.0f, 0, nullptr);
  EXPECT_EQ(player.channels[0].animation, second.get());
  // 0.5 + 0.75 = 1.25 s, and the first clip lasts 1 s: the remaining 0.25 goes to the second one,
  // so no time is lost at the join. A waiting clip also takes precedence over holding the end.
  EXPECT_NEAR(player.channels[0].time, 0.25f, 1e-5f);
  EXPECT_EQ(player.channels[0].items_in_queue, 0);
}

TEST(PlayerChannel, QueueOnAnEmptyChannelPlaysAndAFullQueueTakesNoMore) {
  std::vector<std::unique_ptr<SkeletalAnimation>> anims;
  for (int i = 0; i < 10; ++i) anims.push_back(child_at(static_cast<float>(i)));
  AnimationChannel ch;
  // Goes straight to playing and takes no slot, so slot i below holds clip i + 1.
  ch.queue(anims[0].get());
  EXPECT_EQ(ch.animation, anims[0].get());
  EXPECT_EQ(ch.items_in_queue, 0);
  for (int i = 1; i < 10; ++i) ch.queue(anims[i].get());
  EXPECT_EQ(ch.items_in_queue, MAX_ANIMATION_QUEUE_LENGTH);
  // The last slot holds clip 8, so the queue has eight places. Clip 9 found it full and was
  // dropped, without pushing out an earlier one.
  EXPECT_EQ(ch.queue_slots[MAX_ANIMATION_QUEUE_LENGTH - 1], anims[8].get());
}

TEST(PlayerChannel, ReplaceAndStopCallTheEndCallback) {
  auto a = child_at(0.0f);
  auto b = child_at(1.0f);
  AnimationPlayer player;
  EndLog log;
  player.play(a.get(), 0, 0.0f);
  player.channels[0].set_end_callback(EndLog::record, &log);
  player.play(b.get(), 0, 0.0f);
  player.play(a.get(), 0, 0.0f);  // no callback pending any more
  player.channels[0].set_end_callback(EndLog::record, &log);
  player.stop_all();
  // Three clips were started but only two calls came: a callback is dropped once it has been
  // called.
  EXPECT_EQ(log.reasons, (std::vector<int>{ANIM_END_REPLACED, ANIM_END_STOPPED}));
  EXPECT_EQ(player.channels[0].animation, nullptr);
  EXPECT_EQ(player.channels[0].end_callback, nullptr);
}

TEST(PlayerChannel, CallbackMayPlayOnItsOwnChannel) {
  // Static, so that the lambda can use it without a capture. A lambda with a capture would not
  // convert to the plain function pointer that the callback needs.
  static std::unique_ptr<SkeletalAnimation> next;
  next = child_at(5.0f, 3, 1, ANIM_FLAG_HOLD_END);
  auto first = child_at(0.0f, 2, 1, ANIM_FLAG_HOLD_END);
  AnimationPlayer player;
  player.play(first.get(), 0, 0.0f);
  player.queue(first.get(), 0);  // ignored by the step that the callback takes over
  player.channels[0].set_end_callback(
      [](AnimationPlayer* owner, void*, int) { owner->channels[0].play(next.get(), 0.5f); }, nullptr);
  player.advance(1.2f, 0, nullptr);
  EXPECT_EQ(player.channels[0].animation, next.get());
  // Exactly the start that the callback asked for. The 0.2 s left over from the first clip is not
  // added, and the queued clip does not replace the new one.
  EXPECT_NEAR(player.channels[0].time, 0.5f, 1e-6f);
  next.reset();
}

TEST(PlayerChannel, FractionCallbackFiresOnce) {
  auto a = child_at(0.0f, 3, 1);  // 2 s
  AnimationPlayer player;
  int calls = 0;
  player.play(a.get(), 0, 0.0f);
  // The 1.0 is a time in seconds and not a share of the length: on this clip of 2 s it fires
  // between 0.9 and 1.1, whereas a full share would wait for the end.
  player.channels[0].set_fraction_callback([](AnimationPlayer*, void* n) { ++*static_cast<int*>(n); }, 1.0f,
                                           &calls);
  player.advance(0.9f, 0, nullptr);
  EXPECT_EQ(calls, 0);
  player.advance(0.2f, 0, nullptr);
  player.advance(0.2f, 0, nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(PlayerChannel, ProgressFractionAndTryPlay) {
  // A single key still lasts one frame, 1 / 200 s.
  auto short_one = make_animation({node("root", "", {{0, 0, 0}}, 1)}, 200);  // 5 ms
  auto long_one = child_at(0.0f, 5, 1, ANIM_FLAG_NO_INTERRUPT);              // 4 s
  AnimationPlayer player;
  EXPECT_FLOAT_EQ(player.channels[0].get_progress(0.01f), 0.0f);
  player.play(short_one.get(), 0, 0.0f);
  // At time zero this is already complete, because 5 ms is less than the 0.01 s passed in. The
  // empty channel above gives 0 instead.
  EXPECT_FLOAT_EQ(player.channels[0].get_progress(0.01f), 1.0f);
  EXPECT_TRUE(player.try_play(long_one.get(), 0));
  // The long clip has only just begun and may not be interrupted, so it is not restarted and gives
  // way to no other clip either.
  EXPECT_FALSE(player.try_play(long_one.get(), 0));
  EXPECT_FALSE(player.try_play(short_one.get(), 0));  // no interrupt
  // Returns the clip it moved, and a fraction of 1 puts the time at the full 4 s.
  EXPECT_EQ(player.channels[0].set_fraction(1.0f), long_one.get());
  EXPECT_FLOAT_EQ(player.channels[0].time, 4.0f);
  player.set_fraction_all(0.25f);
  EXPECT_FLOAT_EQ(player.channels[0].get_progress(0.01f), 0.25f);
  player.channels[0].set_fraction(3.0f);  // out of range: held at the end
  EXPECT_FLOAT_EQ(player.channels[0].time, 4.0f);
}

TEST(PlayerChannel, SoundCuesInTheWindowAreCollected) {
  auto a = child_at(0.0f, 3, 1);
  a->add_sound_cue("step", 0.5f);
  a->add_sound_cue("snort", 1.5f);
  AnimationPlayer player;
  player.play(a.get(), 0, 0.0f);
  LinkedList cues;
  // Each advance sets the window that the collection below reads. It includes its start and leaves
  // out its end, so a cue on the border between two steps is found once, by the later step.
  player.advance(0.5f, 0, nullptr);
  player.channels[0].collect_sound_cues(cues);
  EXPECT_EQ(cues.count(), 0u);  // [0, 0.5) excludes the cue at 0.5
  // The window is now [0.5, 1.5): "step" at its start is in, "snort" at its end is not.
  player.advance(1.0f, 0, nullptr);
  player.channels[0].collect_sound_cues(cues);
  ASSERT_EQ(cues.count(), 1u);
  EXPECT_STREQ(static_cast<AnimationSoundCue*>(cues.front())->name, "step");
  cues.clear(nullptr);
}

TEST(PlayerHelpers, ChainInverseRotationAndMatrixHelpers) {
  auto anim = arm_chain();
  AnimationPlayer player;
  player.play(anim.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);
  Matrix4 inv;
  // Covers the nodes from the hand up to the root, with each turn undone.
  player.get_chain_inverse_rotation(2, 0, inv);
  // hand has no turn, arm turns +90 degrees: the product turns -90.
  EXPECT_NEAR(inv.m[0][1], 1.0f, 1e-4f);
  EXPECT_NEAR(inv.m[1][0], -1.0f, 1e-4f);

  // 1 + 0.25 * (0 - 1) = 0.75: the factor is the share of the second matrix.
  const Matrix4& l = lerp_matrix(Matrix4::IDENTITY, Matrix4::ZERO, 0.25f);
  EXPECT_FLOAT_EQ(l.m[0][0], 0.75f);
  Vector3 vs[1] = {Vector3(1, 0, 0)};
  // Turns the vectors in place by -90 degrees about Z, which takes +X to -Y.
  rotate_vectors_about_z(vs, 1);
  expect_near(vs[0], Vector3(0, -1, 0));
  // A null array is accepted even with a count above zero.
  rotate_vectors_about_z(nullptr, 3);
}
