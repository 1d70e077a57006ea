// The frame's fast paths against their plain definitions. Skinning, against
// a double-precision evaluation: skinned vertex = sum over influences, last
// to first, of w R(Q_b) (o * s_b + T_b), with b the node of the influence's
// joint. Sampling, bit for bit against the per-node form.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "tests/engine/animation/anim_fixtures.h"

namespace {

// Serves as both the number of animation nodes and the number of skeleton joints, which share the
// names n0 to n11.
constexpr int JOINTS = 12;
constexpr int VERTICES = 600;

// Double sums keep the reference's own rounding far below the float error being measured.
struct Vec3d {
  double x = 0, y = 0, z = 0;
};

// R(q) of Quaternion::to_matrix3 applied to v, in double.
Vec3d rotate(const Quaternion& q, const Vec3d& v) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // The formula holds for unit quaternions only, which is why build() normalizes the ones it
  // draws.
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The player is given raw pointers to the other two. Being declared last, it is destroyed first.
struct Rig {
  std::unique_ptr<SkeletalAnimation> animation;
  Mesh mesh;
  AnimationPlayer player;
};

// A player over a random mesh whose model poses, scales and joint remap are
// then set at random, out-of-range bones and joints mapped to no node included.
void build(Rig& rig, std::mt19937& rng) {
  std::vector<assetkit::Ab3Node> nodes;
  // The nodes form a single chain, each the child of the one before; n0 has no parent.
  for (int i = 0; i < JOINTS; ++i)
    nodes.push_back(
        animtest::node("n" + std::to_string(i), i ? "n" + std::to_string(i - 1) : "", {{0, 0, 0}}, 1));
  rig.animation = animtest::make_animation(nodes);

  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // Zero is included, so some vertices have no influence at all and must come out as (0, 0, 0, 1).
  std::uniform_int_distribution<int> count(0, MESH_MAX_INFLUENCES);
  // Runs from -2 to 13, which gives two invalid joints on either side of 0 to 11.
  std::uniform_int_distribution<int> bone(-2, JOINTS + 1);
  Mesh& mesh = rig.mesh;
  ASSERT_TRUE(mesh.alloc_vertices(VERTICES));
  for (int j = 0; j < JOINTS; ++j) {
    const std::string name = "n" + std::to_string(j);
    char* copy = new char[name.size() + 1];
    std::copy(name.c_str(), name.c_str() + name.size() + 1, copy);
    mesh.skeleton_node_names.push_back(copy);
  }
  mesh.vertex_remap = new std::int32_t[VERTICES];
  for (int v = 0; v < VERTICES; ++v) {
    SkinInfluences& s = mesh.skin[v];
    s.count = count(rng);
    // All slots are filled, also those past count, so code that read too many influences would
    // give a wrong result instead of adding zeros.
    for (int k = 0; k < MESH_MAX_INFLUENCES; ++k) {
      s.bone[k] = bone(rng);
      s.offset[k] = Vector3(20.0f * unit(rng), 20.0f * unit(rng), 20.0f * unit(rng));
      // Weights lie between 0 and 1 and are not made to sum to 1: the definition under test does
      // not normalize them.
      s.weight[k] = 0.5f + 0.5f * unit(rng);
    }
    // Every seventh vertex points at an earlier one, such as 3 at 1 and 10 at 5. For these v, v /
    // 2 never has remainder 3 itself, so a target is always a vertex with its own result.
    mesh.vertex_remap[v] = (v % 7 == 3) ? v / 2 : v;
  }

  AnimationPlayer& player = rig.player;
  player.set_mesh(&mesh);
  player.play(rig.animation.get(), 0, 0.0f);
  // The update has to come before the random poses below are written, so that skin() sees them as
  // they were set.
  player.update(0.0f, 0.0f, 0, nullptr);
  for (int b = 0; b < player.node_count; ++b) {
    Quaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
    q.normalize();
    player.model_poses[b].rotation = q;
    player.model_poses[b].position = Vector3(50.0f * unit(rng), 50.0f * unit(rng), 50.0f * unit(rng));
    player.node_scales[b] =
        Vector3(1.0f + 0.5f * unit(rng), 1.0f + 0.5f * unit(rng), 1.0f + 0.5f * unit(rng));
  }
  // Both ends, -1 and node_count, are invalid nodes, so some joints map to nothing.
  std::uniform_int_distribution<int> node(-1, player.node_count);
  for (int j = 0; j < JOINTS; ++j) player.node_remap[j] = node(rng);
}

}  // namespace

TEST(PlayerSkin, MatchesThePlainDefinitionWithinFloatRounding) {
  // The fixed seed makes a failure repeatable. The generator lives outside the loop, so each round
  // gets a different rig.
  std::mt19937 rng(1234);
  for (int round = 0; round < 4; ++round) {
    Rig rig;
    build(rig, rng);
    AnimationPlayer& player = rig.player;
    player.skin();
    const Vector4* out = player.get_skinned_vertices();
    ASSERT_NE(out, nullptr);

    std::vector<Vec3d> expected(VERTICES);
    for (int i = 0; i < VERTICES; ++i) {
      const int r = rig.mesh.vertex_remap[i];
      // A remapped vertex copies an earlier result, so it must equal that vertex exactly, with no
      // tolerance.
      if (r >= 0 && r < i) {
        expected[i] = expected[r];
        EXPECT_EQ(out[i], out[r]) << "vertex " << i;
        continue;
      }
      const SkinInfluences& inf = rig.mesh.skin[i];
      Vec3d sum;
      double magnitude = 1.0;  // the size of the terms, for the rounding bound
      for (int k = std::min(inf.count, MESH_MAX_INFLUENCES) - 1; k >= 0; --k) {
        const int joint = inf.bone[k];
        // An influence with a bad joint or node is dropped, and the remaining weights are not
        // raised to make up for it.
        if (joint < 0 || joint >= player.node_count) continue;
        const int b = player.node_remap[joint];
        if (b < 0 || b >= player.node_count) continue;
        const NodePose& pose = player.model_poses[b];
        const Vector3& s = player.node_scales[b];
        const Vector3& o = inf.offset[k];
        // Scale the offset, add the position, then rotate the sum. Rotating before adding the
        // position would give another point.
        const Vec3d v =
            rotate(pose.rotation, {double(o.x) * s.x + pose.position.x, double(o.y) * s.y + pose.position.y,
                                   double(o.z) * s.z + pose.position.z});
        const double w = inf.weight[k];
        sum.x += w * v.x;
        sum.y += w * v.y;
        sum.z += w * v.z;
        // Sums the absolute sizes of the terms, because large terms that cancel leave a small
        // result with a large rounding error.
        magnitude += std::fabs(w) *
                     (std::fabs(o.x * s.x) + std::fabs(o.y * s.y) + std::fabs(o.z * s.z) +
                      std::fabs(pose.position.x) + std::fabs(pose.position.y) + std::fabs(pose.position.z));
      }
      expected[i] = sum;
      // About 16 float epsilons of the summed size. Terms adding up to 99 make the magnitude 100
      // and allow about 0.0002; a vertex without influences still gets 0.000002.
      const double tolerance = 16 * 1.2e-7 * magnitude;
      EXPECT_NEAR(out[i].x, sum.x, tolerance) << "vertex " << i;
      EXPECT_NEAR(out[i].y, sum.y, tolerance) << "vertex " << i;
      EXPECT_NEAR(out[i].z, sum.z, tolerance) << "vertex " << i;
      EXPECT_EQ(out[i].w, 1.0f);
    }
  }
}

// Sampling against the per-node definition, bit for bit: keys k and k + 1
// through the track accessors and skeletal_slerp.
TEST(SkeletalSample, MatchesThePerNodeDefinitionExactly) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  constexpr int NODES = 40, KEYS = 9;
  SkeletalAnimation anim;
  ASSERT_TRUE(anim.make_nodes(NODES));
  for (int i = 0; i < NODES; ++i) {
    AnimationTrack& t = anim.tracks[i];
    t.num_keys = t.key_count = KEYS;
    // The flags vary over the tracks while the arrays are always filled with differing keys, so a
    // sampler that ignored a flag would not match the accessors.
    t.one_position = i % 3 == 0;
    t.one_scale = i % 2 == 0;
    t.positions = new Vector3[KEYS];
    t.scales = new Vector3[KEYS];
    t.rotations = new PackedRotation[KEYS];
    for (int k = 0; k < KEYS; ++k) {
      t.positions[k] = Vector3(unit(rng), unit(rng), unit(rng));
      t.scales[k] = Vector3(1 + unit(rng), 1 + unit(rng), 1 + unit(rng));
      // Near keys (the lerp path), far keys (slerp) and opposite signs.
      Quaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
      // Starts from the previous key as it was stored and nudges x and y by at most 0.01.
      if (i % 4 == 1 && k > 0)
        q = anim.tracks[i].rotation(k - 1) + Quaternion(0.01f * unit(rng), 0.01f * unit(rng), 0, 0);
      q.normalize();
      // Where this meets the near-key rule, in tracks 17 and 37, neighbouring keys are almost the
      // same rotation with opposite signs.
      if (i % 5 == 2) q = -q;
      // Normalizing first keeps each component within 16 bits. The cast drops the fraction: 0.5
      // becomes 16383.
      t.rotations[k] = {static_cast<std::int16_t>(q.x * 32767.0f), static_cast<std::int16_t>(q.y * 32767.0f),
                        static_cast<std::int16_t>(q.z * 32767.0f), static_cast<std::int16_t>(q.w * 32767.0f)};
    }
  }
  anim.fps = 30;
  anim.num_frames = KEYS;
  anim.duration = static_cast<float>(KEYS - 1) / 30.0f;
  // The duration is 8 / 30, about 0.26667. The times take in the start, points inside the first
  // and last intervals, 0.1 at key 3 up to rounding, and two past the end.
  for (float t : {0.0f, 0.013f, 0.1f, 0.26f, 0.2667f, 1.0f}) {
    SCOPED_TRACE(t);
    NodePose poses[NODES];
    Vector3 scales[NODES];
    anim.sample(t, poses, scales, -1);
    const float u = t / anim.duration;
    // At 0.26, u is 0.975 and u * 8 is 7.8, so k is 7 and f about 0.8. At 1.0 the product is 30,
    // and k is clamped to 8, the last key. Results are compared exactly, so the order of these
    // float operations matters.
    const int k = std::min(static_cast<int>(u * (KEYS - 1)), KEYS - 1);
    const float step = 1.0f / static_cast<float>(KEYS - 1);
    const float f = std::min(std::max((u - static_cast<float>(k) * step) / step, 0.0f), 1.0f);
    for (int i = 0; i < NODES; ++i) {
      const AnimationTrack& tr = anim.tracks[i];
      Quaternion q = tr.rotation(k);
      Vector3 p = tr.position(k), s = tr.scale(k);
      // The last key has no successor to read, so it is taken as it stands.
      if (k < KEYS - 1) {
        p = p + (tr.position(k + 1) - p) * f;
        s = s + (tr.scale(k + 1) - s) * f;
        skeletal_slerp(tr.rotation(k), tr.rotation(k + 1), f, q);
      }
      EXPECT_EQ(poses[i].position, p) << i;
      EXPECT_EQ(scales[i], s) << i;
      EXPECT_EQ(poses[i].rotation.x, q.x) << i;
      EXPECT_EQ(poses[i].rotation.y, q.y) << i;
      EXPECT_EQ(poses[i].rotation.z, q.z) << i;
      EXPECT_EQ(poses[i].rotation.w, q.w) << i;
    }
  }
}
