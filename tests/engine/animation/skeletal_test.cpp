/*
 * Checks the animation layer by writing small animations as AB3 or AB2 bytes and reading them
 * back, or by taking them from make_animation and sampling them. The file tests follow one path: a
 * header and a node list go through write_ab3 or write_ab2 into a ByteStream, and the reader fills
 * a SkeletalAnimation whose tracks, events and duration are then compared. two_nodes and ab2_nodes
 * return their input by value, so a test can damage its own copy. The refusal tests give the same
 * readers shortened or inconsistent bytes and expect false, in some cases with a given reason.
 */
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/engine/animation/anim_fixtures.h"

using namespace assetkit;
using animtest::ByteStream;
using animtest::expect_near;
using animtest::node;

namespace {

// Root with three position keys, a child with one position and keyed scales.
std::vector<Ab3Node> two_nodes() {
  Ab3Node root = node("root", "", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 3);
  // Each scale is one more than the x position of the same key, so the sampling test can derive
  // both from one expected number.
  root.scales = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  root.depth = 4;
  Ab3Node child = node("hoof", "root", {{0, 0, 5}}, 3, animtest::rot_z(1.0f));
  return {root, child};
}

// The root holds the same position in both keys and the leg does not, so one track can collapse to
// a single position while the other has to stay keyed.
std::vector<Ab2Node> ab2_nodes() {
  Ab2Node root;
  root.name = "root";
  root.keys = {{{1, 2, 3}, {0, 0, 0, 1}}, {{1, 2, 3}, {0, 0, 0.5f, -0.5f}}};
  Ab2Node leg;
  leg.name = "leg";
  leg.parent = "root";
  leg.keys = {{{0, 0, 0}, {0, 0, 0, 1}}, {{0, 0, 1}, {0, 0, 0, 1}}};
  return {root, leg};
}

}  // namespace

TEST(SkeletalFile, Ab3RoundTrip) {
  AnimFileHeader h;
  h.fps = 10;
  ByteStream s(write_ab3(h, two_nodes()));
  SkeletalAnimation a;
  ASSERT_TRUE(read_ab3(s.stream, a));
  ASSERT_EQ(a.get_num_nodes(), 2);
  EXPECT_EQ(a.fps, 10);
  EXPECT_EQ(a.num_frames, 3);
  // Three keys span two intervals, so at 10 fps the duration is 2 / 10 = 0.2 s, not 0.3.
  EXPECT_FLOAT_EQ(a.duration, 0.2f);
  EXPECT_EQ(a.node_parent_indices[0], -1);
  EXPECT_EQ(a.node_parent_indices[1], 0);
  const AnimationTrack& root = a.tracks[0];
  EXPECT_STREQ(root.name, "root");
  EXPECT_EQ(root.depth, 4);
  EXPECT_EQ(root.one_position, 0);
  EXPECT_EQ(root.one_scale, 0);
  expect_near(root.position(2), Vector3(2, 0, 0));
  expect_near(root.scale(1), Vector3(2, 2, 2));
  const AnimationTrack& hoof = a.tracks[1];
  EXPECT_EQ(hoof.one_position, 1);
  EXPECT_EQ(hoof.one_scale, 1);
  // With one_position set, the single stored key answers for every frame, here frame 2.
  expect_near(hoof.position(2), Vector3(0, 0, 5));
  const Quaternion q = hoof.rotation(1);
  // A turn of 1 radian about Z has the half angle 0.5 in its quaternion. The tolerance leaves room
  // for 16-bit packing, whose step is about 3e-5.
  EXPECT_NEAR(q.z, std::sin(0.5f), 1e-4f);
  EXPECT_NEAR(q.w, std::cos(0.5f), 1e-4f);
}

TEST(SkeletalFile, MinimalAb3HasTheDocumentedSize) {
  AnimFileHeader h;
  EXPECT_EQ(write_ab3(h, {node("root", "", {{0, 0, 0}}, 2)}).size(), 164u);
}

TEST(SkeletalFile, Ab2RoundTripPacksRotationsAndKeepsEvents) {
  AnimFileHeader h;
  h.fps = 2;
  // The four events cover a tag and node that are both found, a node name that no node has, a tag
  // that is in the table but not accepted, and a tag that is not in the table.
  std::vector<Ab2Event> events = {
      {1, 7, {1, 2, 3}, "leg", ANIM_EVENT_TAG_NAMES[9]},
      {0, -2, {0, 0, 0}, "tail", ANIM_EVENT_TAG_NAMES[11]},
      {1, 0, {0, 0, 0}, "root", ANIM_EVENT_TAG_NAMES[0]},
      {1, 0, {0, 0, 0}, "root", "not a tag"},
  };
  ByteStream s(write_ab2(h, ab2_nodes(), events));
  SkeletalAnimation a;
  ASSERT_TRUE(read_ab2(s.stream, a));
  // Two keys at 2 fps make one interval of 0.5 s.
  EXPECT_FLOAT_EQ(a.duration, 0.5f);
  // Equal positions collapse to one; differing ones stay keyed.
  EXPECT_EQ(a.tracks[0].one_position, 1);
  EXPECT_EQ(a.tracks[1].one_position, 0);
  // This track has no scale array, so scale() has to answer with one on each axis instead of
  // reading through the null pointer.
  EXPECT_EQ(a.tracks[0].scales, nullptr);
  expect_near(a.tracks[0].scale(1), Vector3(1, 1, 1));
  const PackedRotation& r = a.tracks[0].rotations[1];
  // 0.5 x 32767 is 16383.5. Packing drops the fraction toward zero for both signs, which gives
  // 16383 and -16383.
  EXPECT_EQ(r.z, 16383);
  EXPECT_EQ(r.w, -16383);
  ASSERT_EQ(a.events.count(), 4u);
  auto* e0 = static_cast<AnimationEvent*>(a.events.get(0));
  EXPECT_EQ(e0->tag_index, 9);
  EXPECT_EQ(e0->node_index, 1);
  EXPECT_FLOAT_EQ(e0->time, 0.25f);  // frame 1 / 2 frames x 0.5 s
  EXPECT_FLOAT_EQ(e0->value, 7.0f);
  expect_near(e0->vector, Vector3(1, 2, 3));
  auto* e1 = static_cast<AnimationEvent*>(a.events.get(1));
  EXPECT_EQ(e1->tag_index, 11);
  // No node is called "tail". The event is kept with node index -1, so code that uses node_index
  // has to check it before indexing.
  EXPECT_EQ(e1->node_index, -1);
  EXPECT_EQ(static_cast<AnimationEvent*>(a.events.get(2))->tag_index, ANIM_EVENT_TAG_NONE);
  EXPECT_EQ(static_cast<AnimationEvent*>(a.events.get(3))->tag_index, ANIM_EVENT_TAG_NONE);
}

TEST(SkeletalFile, EventTagLookup) {
  // Of these 14 rows only 9, 10 and 11 are found by their own names. The others give
  // ANIM_EVENT_TAG_NONE although the table lists them.
  for (int row = 0; row < 14; ++row) {
    const int want = (row == 9 || row == 10 || row == 11) ? row : ANIM_EVENT_TAG_NONE;
    EXPECT_EQ(find_anim_event_tag(ANIM_EVENT_TAG_NAMES[row]), want) << row;
  }
  EXPECT_EQ(find_anim_event_tag("---LAST_TAG_NAME---"), ANIM_EVENT_TAG_NONE);
}

TEST(SkeletalFile, FpsZeroIsOneAndOneKeyLastsOneFrame) {
  AnimFileHeader h;
  h.fps = 0;
  ByteStream s(write_ab3(h, {node("root", "", {{4, 0, 0}}, 1)}));
  SkeletalAnimation a;
  ASSERT_TRUE(read_ab3(s.stream, a));
  EXPECT_EQ(a.fps, 1);
  // One key spans no interval, yet it lasts a whole frame: 1 / 1 fps = 1 s. The duration therefore
  // stays above zero for a one-key animation.
  EXPECT_FLOAT_EQ(a.duration, 1.0f);
  NodePose p;
  for (float t : {-1.0f, 0.0f, 0.5f, 9.0f}) {
    a.sample(t, &p, nullptr, -1);
    expect_near(p.position, Vector3(4, 0, 0));
  }
}

TEST(SkeletalSample, KeysFractionsAndClamping) {
  // At 0.15 s and 10 fps the frame is 1.5, halfway between x = 1 and x = 2. Times before the first
  // key or after the last one hold that key and neither wrap nor extrapolate.
  auto a = animtest::make_animation({two_nodes()[0]}, 10);  // keys at 0, 0.1, 0.2 s
  struct Case {
    float t;
    float x;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.05f, 0.5f}, {0.1f, 1.0f}, {0.15f, 1.5f},
                        {0.2f, 2.0f}, {5.0f, 2.0f},  {-3.0f, 0.0f}};
  for (const Case& c : cases) {
    NodePose p;
    Vector3 scale;
    a->sample(c.t, &p, &scale, -1);
    EXPECT_NEAR(p.position.x, c.x, 1e-5f) << "t " << c.t;
    EXPECT_NEAR(scale.x, 1.0f + c.x, 1e-5f) << "t " << c.t;
  }
}

TEST(SkeletalSample, TwoKeysAtThirtyFps) {
  auto a = animtest::make_animation({node("root", "", {{0, 0, 0}, {2, 0, 0}}, 2)}, 30);
  EXPECT_FLOAT_EQ(a->duration, 1.0f / 30.0f);
  NodePose p;
  // 1/60 s is half of the single 1/30 s interval, so x lies halfway between 0 and 2.
  a->sample(1.0f / 60.0f, &p, nullptr, -1);
  EXPECT_NEAR(p.position.x, 1.0f, 1e-5f);
}

TEST(SkeletalSample, LastNodeLimitsTheNodesWritten) {
  auto a = animtest::make_animation(two_nodes(), 10);
  NodePose poses[2];
  // A marker that the first sample must leave alone, because last node 0 ends the writing after
  // poses[0].
  poses[1].position = Vector3(9, 9, 9);
  a->sample(0.0f, poses, nullptr, 0);
  expect_near(poses[1].position, Vector3(9, 9, 9));
  // Node 7 does not exist. The limit has to fall back to the last real node, since poses has room
  // for only two.
  a->sample(0.0f, poses, nullptr, 7);
  expect_near(poses[1].position, Vector3(0, 0, 5));
}

TEST(SkeletalSample, RotationsTakeTheShorterArc) {
  // +10 and -170 degrees about Z written with opposite signs.
  const float a10 = 10.0f * 3.14159265f / 180.0f;
  Ab3Node n = node("root", "", {{0, 0, 0}}, 2);
  n.rotations[0] = animtest::rot_z(a10);
  const auto q = animtest::rot_z(a10 + 3.14159265f / 9.0f);  // 30 degrees
  // Negating all four components keeps the rotation but makes its dot product with the first key
  // negative. Without the flip to the shorter arc the halfway angle would come out as 160 degrees
  // instead of 20. The casts are needed because negating an int16_t yields an int, which braces
  // will not narrow.
  n.rotations[1] = {static_cast<std::int16_t>(-q[0]), static_cast<std::int16_t>(-q[1]),
                    static_cast<std::int16_t>(-q[2]), static_cast<std::int16_t>(-q[3])};
  auto a = animtest::make_animation({n}, 1);
  NodePose p;
  a->sample(0.5f, &p, nullptr, -1);
  // Halfway is 20 degrees about Z (up to sign).
  const float angle = 2.0f * std::atan2(std::fabs(p.rotation.z), std::fabs(p.rotation.w));
  EXPECT_NEAR(angle, 20.0f * 3.14159265f / 180.0f, 1e-3f);
}

TEST(SkeletalSample, SlerpNearlyEqualRotationsIsNormalised) {
  const Quaternion p(0, 0, 0, 1);
  // The midpoint of a plain lerp is (0, 0, 0.005, 0.999975), whose norm is about 0.9999875. That
  // misses 1 by more than the tolerance of 1e-6, so the result has to be normalised to pass.
  const Quaternion q(0, 0, 0.01f, 0.99995f);
  Quaternion out;
  skeletal_slerp(p, q, 0.5f, out);
  EXPECT_NEAR(out.norm(), 1.0f, 1e-6f);
  EXPECT_NEAR(out.z, 0.005f, 1e-4f);
}

TEST(SkeletalNodes, FindNodeReturnsTheFirstOfEqualNames) {
  auto a = animtest::make_animation({node("root", "", {{0, 0, 0}}, 1), node("leg", "root", {{0, 0, 0}}, 1),
                                     node("leg", "root", {{0, 0, 0}}, 1)});
  EXPECT_EQ(a->find_node("leg"), 1);
  // Names are compared with regard to case, and a name that is not found gives -1.
  EXPECT_EQ(a->find_node("Leg"), -1);
}

TEST(SkeletalNodes, TruncateKeysCapsLongTracks) {
  auto a = animtest::make_animation(two_nodes(), 10);
  a->truncate_keys(2);
  EXPECT_EQ(a->tracks[0].num_keys, 2);
  // A cap above the present key count changes nothing: the tracks stay at 2 keys and are not
  // extended to 5.
  a->truncate_keys(5);
  EXPECT_EQ(a->tracks[1].num_keys, 2);
}

TEST(SkeletalNodes, BaseNameAndTextDumps) {
  // The directories go, and the name is cut at its first dot, so "walk.fast.AB3" becomes "walk".
  // The caller owns the returned string and releases it with free.
  char* b = base_name("anims/horse/walk.fast.AB3");
  EXPECT_STREQ(b, "walk");
  std::free(b);
  b = base_name("trot");
  EXPECT_STREQ(b, "trot");
  std::free(b);

  auto a = animtest::make_animation(two_nodes(), 10);
  a->add_sound_cue("hoof", 0.25f);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  a->write_sound_cues(f);
  AnimationEvent e{};
  std::strcpy(e.tag, "CHAR_SOUND");
  e.node_index = 3;
  e.time = 0.5f;
  e.vector = Vector3(1, 2, 3);
  e.write(f);
  // Both writers append to the same stream, so the cue block and the event block are read back as
  // one text in the order of the calls.
  std::rewind(f);
  char text[512] = {};
  const std::size_t n = std::fread(text, 1, sizeof(text) - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n),
            "\n# Here come the sound effects.\n\n1\nhoof\n0.250000\n"
            "# Here is one extra info array.\nCHAR_SOUND\n3\n0.500000\n1.000000 2.000000 3.000000\n");
}

TEST(SkeletalFile, EveryShortenedFileIsRefused) {
  AnimFileHeader h;
  const std::vector<std::uint8_t> ab3 = write_ab3(h, two_nodes());
  // Each proper prefix is tried, from no bytes up to one byte short, so a cut inside any field
  // must be noticed.
  for (std::size_t len = 0; len < ab3.size(); ++len) {
    ByteStream s(ab3, len);
    SkeletalAnimation a;
    EXPECT_FALSE(read_ab3(s.stream, a)) << "AB3 length " << len;
  }
  // One event is included so that its bytes are among those cut off.
  const std::vector<std::uint8_t> ab2 = write_ab2(h, ab2_nodes(), {{1, 0, {0, 0, 0}, "leg", "FX_DUST"}});
  for (std::size_t len = 0; len < ab2.size(); ++len) {
    ByteStream s(ab2, len);
    SkeletalAnimation a;
    EXPECT_FALSE(read_ab2(s.stream, a)) << "AB2 length " << len;
  }
}

TEST(SkeletalFile, BrokenContentIsRefusedSayingWhy) {
  using Damage = std::function<void(AnimFileHeader&, std::vector<Ab3Node>&)>;
  // damage alters the header or the nodes before they are written, and reason is a part of the
  // message the reader must give.
  struct Case {
    const char* what;
    Damage damage;
    const char* reason;
  };
  const char* keys = "key count out of range or other than the first node's";
  const Case cases[] = {
      {"wrong magic", [](AnimFileHeader& h, std::vector<Ab3Node>&) { h.magic = 0x0A0B0C0D; },
       "not an animation file"},
      {"wrong version", [](AnimFileHeader& h, std::vector<Ab3Node>&) { h.version = 2; },
       "not an animation file"},
      {"negative fps", [](AnimFileHeader& h, std::vector<Ab3Node>&) { h.fps = -30; }, "negative frame rate"},
      {"75 nodes", [](AnimFileHeader& h, std::vector<Ab3Node>&) { h.num_nodes = 75; },
       "node count out of range"},
      {"negative node count", [](AnimFileHeader& h, std::vector<Ab3Node>&) { h.num_nodes = -1; },
       "node count out of range"},
      {"no keys", [](AnimFileHeader&, std::vector<Ab3Node>& n) { n[0].key_count = 0; }, keys},
      {"negative keys", [](AnimFileHeader&, std::vector<Ab3Node>& n) { n[0].key_count = -5; }, keys},
      {"huge key count", [](AnimFileHeader&, std::vector<Ab3Node>& n) { n[1].key_count = 0x7FFFFFFF; }, keys},
      {"unequal key counts", [](AnimFileHeader&, std::vector<Ab3Node>& n) { n[1].rotations.resize(2); },
       keys},
      {"own parent", [](AnimFileHeader&, std::vector<Ab3Node>& n) { n[1].parent = "hoof"; },
       "not an earlier node"},
  };
  for (const Case& c : cases) {
    AnimFileHeader h;
    std::vector<Ab3Node> nodes = two_nodes();
    c.damage(h, nodes);
    ByteStream s(write_ab3(h, nodes));
    SkeletalAnimation a;
    std::string why;
    EXPECT_FALSE(read_ab3(s.stream, a, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(SkeletalFile, Ab2EventCountBeyondTheFileIsRefused) {
  AnimFileHeader h;
  // The count is refused by comparing it with the bytes present, before that many events are
  // believed. Multiplied by a record size divisible by four, 0x40000000 would wrap to 0 in 32
  // bits.
  h.num_events = 0x40000000;
  ByteStream s(write_ab2(h, ab2_nodes(), {}));
  SkeletalAnimation a;
  std::string why;
  EXPECT_FALSE(read_ab2(s.stream, a, &why));
  EXPECT_EQ(why, "the event count needs more bytes than the file holds");
}

TEST(SkeletalFile, Ab2OutOfRangeRotationsPackWithoutOverflow) {
  std::vector<Ab2Node> nodes = ab2_nodes();
  // 5 x 32767 does not fit 16 bits, and converting such a float or a NaN directly is undefined.
  // The values must saturate at 32767 and -32768, and NaN must become 0.
  nodes[0].keys[0].rotation = {5.0f, -5.0f, std::nanf(""), 1.0f};
  AnimFileHeader h;
  ByteStream s(write_ab2(h, nodes, {}));
  SkeletalAnimation a;
  ASSERT_TRUE(read_ab2(s.stream, a));
  EXPECT_EQ(a.tracks[0].rotations[0].x, 32767);
  EXPECT_EQ(a.tracks[0].rotations[0].y, -32768);
  EXPECT_EQ(a.tracks[0].rotations[0].z, 0);
}

TEST(SkeletalLoad, ReaderIsChosenByTheLastCharacter) {
  animtest::AssetFolder folder;
  AnimFileHeader h;
  folder.write("walk.AB3", write_ab3(h, two_nodes()));
  folder.write("walk.foo3", write_ab3(h, two_nodes()));
  folder.write("old.AB2", write_ab2(h, ab2_nodes(), {}));
  folder.write("walk.ABB", write_ab3(h, two_nodes()));
  folder.write("bad.AB3", write_ab2(h, ab2_nodes(), {}));
  struct Case {
    const char* name;
    bool loads;
  };
  // "walk.foo3" loads because only the final 3 counts, while "walk.ABB" holds good AB3 data but
  // ends in neither digit. "bad.AB3" holds AB2 data, so the AB3 reader is chosen and refuses it.
  const Case cases[] = {{"walk.AB3", true}, {"walk.foo3", true},    {"old.AB2", true}, {"walk.ABB", false},
                        {"", false},        {"missing.AB3", false}, {"bad.AB3", false}};
  for (const Case& c : cases) {
    SkeletalAnimation* a = load_skeletal_animation(c.name, 1.0f);
    EXPECT_EQ(a != nullptr, c.loads) << c.name;
    delete a;
  }
  // A file the reader refuses is named, with the reason.
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_skeletal_animation("bad.AB3", 1.0f), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Animation not loaded: bad.AB3: "), std::string::npos) << out;
  // The name followed directly by a line end would mean that the reason was left empty.
  EXPECT_EQ(out.find("Animation not loaded: bad.AB3: \n"), std::string::npos) << out;
}
