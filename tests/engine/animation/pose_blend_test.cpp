// blend_poses against the per-node form: position lerp, the target negated
// onto the shorter arc, then skeletal_slerp. The lanes evaluate the sines and
// arc cosines in double precision, so rotations agree to a few float ulps;
// positions agree bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/animation/pose_blend.h"

namespace {

NodePose reference(const NodePose& from, const NodePose& to, float e) {
  NodePose out;
  out.position = from.position + (to.position - from.position) * e;
  Quaternion target = to.rotation;
  if (from.rotation.dot(target) < 0.0f) target = -target;
  skeletal_slerp(from.rotation, target, e, out.rotation);
  return out;
}

Quaternion random_rotation(std::mt19937& rng) {
  std::normal_distribution<float> g;
  Quaternion q(g(rng), g(rng), g(rng), g(rng));
  q.normalize();
  return q;
}

// A rotation near q: a small turn of about the given angle after it.
Quaternion near(const Quaternion& q, float angle, std::mt19937& rng) {
  std::normal_distribution<float> g;
  Vector3 axis(g(rng), g(rng), g(rng));
  axis.normalize(1e-6f);
  const Quaternion turn(axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2),
                        axis.z * std::sin(angle / 2), std::cos(angle / 2));
  return q * turn;
}

TEST(BlendPoses, MatchesThePerNodeForm) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  // Counts that fill the lanes, leave one to three over, and none at all;
  // the angles change node by node, or every four nodes so that whole lane
  // groups take only the lerp or only the slerp.
  for (int run : {1, 4})
    for (int count : {0, 1, 3, 4, 7, 73}) {
      std::vector<NodePose> from(count), to(count);
      std::vector<float> weights(count);
      for (int i = 0; i < count; ++i) {
        from[i].position = Vector3(coord(rng), coord(rng), coord(rng));
        to[i].position = Vector3(coord(rng), coord(rng), coord(rng));
        from[i].rotation = random_rotation(rng);
        // Far apart, either side of the lerp threshold (0.10955 rad), close,
        // equal, and written with the opposite sign.
        const float angles[] = {2.5f, 0.3f, 0.1093f, 0.1098f, 0.02f, 0.0f};
        to[i].rotation = near(from[i].rotation, angles[(i / run) % 6], rng);
        if (i % 4 == 1) to[i].rotation = -to[i].rotation;
        const float ends[] = {0.0f, 1.0f};
        weights[i] = i % 9 < 2 ? ends[i % 9] : unit(rng);
      }
      std::vector<NodePose> out = to;
      blend_poses(from.data(), out.data(), weights.data(), count);
      for (int i = 0; i < count; ++i) {
        const NodePose want = reference(from[i], to[i], weights[i]);
        EXPECT_EQ(out[i].position.x, want.position.x) << run << " " << count << " " << i;
        EXPECT_EQ(out[i].position.y, want.position.y) << run << " " << count << " " << i;
        EXPECT_EQ(out[i].position.z, want.position.z) << run << " " << count << " " << i;
        EXPECT_NEAR(out[i].rotation.x, want.rotation.x, 4e-7f) << run << " " << count << " " << i;
        EXPECT_NEAR(out[i].rotation.y, want.rotation.y, 4e-7f) << run << " " << count << " " << i;
        EXPECT_NEAR(out[i].rotation.z, want.rotation.z, 4e-7f) << run << " " << count << " " << i;
        EXPECT_NEAR(out[i].rotation.w, want.rotation.w, 4e-7f) << run << " " << count << " " << i;
      }
    }
}

}  // namespace
