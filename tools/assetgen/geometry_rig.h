#pragma once
// Skeletons of the generated actors and the pose maths that turns model-space
// joint rotations into the local keys of skeletal animation files.
//
// Pose convention of the animation files: a node's local pose (p, q) maps x
// to R(q)(x + p) in its parent's frame. The rest pose has every rotation at
// the identity, so a joint's rest offset d from its parent becomes the key
// position conj(q) d.

#include <string>
#include <vector>

#include "tools/assetgen/geometry.h"
#include "tools/assetkit/anim_writer.h"

namespace geo {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  Quat() = default;
  Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  Quat operator*(const Quat& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  Quat conj() const { return {-x, -y, -z, w}; }
  V3 rotate(const V3& v) const {
    const V3 u(x, y, z);
    const V3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
};
Quat axis_angle(const V3& axis, float angle);
// The shortest rotation taking direction a to direction b.
Quat between(const V3& a, const V3& b);
Quat normalized(const Quat& q);
// Rotations about the model axes.
inline Quat rot_x(float a) { return axis_angle(V3(1, 0, 0), a); }
inline Quat rot_y(float a) { return axis_angle(V3(0, 1, 0), a); }
inline Quat rot_z(float a) { return axis_angle(V3(0, 0, 1), a); }

struct Joint {
  std::string name;
  int parent = -1;
  V3 rest;  // model-space position in the rest pose
  V3 tip;   // end of the bone segment, for skin weights
};

class Skeleton {
 public:
  int add(const std::string& name, int parent, const V3& rest, const V3& tip);
  int add(const std::string& name, const std::string& parent, const V3& rest, const V3& tip);
  int find(const std::string& name) const;
  const Joint& operator[](int i) const { return joints_[std::size_t(i)]; }
  int size() const { return int(joints_.size()); }
  std::vector<std::string> names() const;
  std::vector<V3> rest_positions() const;
  std::vector<BoneSegment> segments() const;

 private:
  std::vector<Joint> joints_;
};

// One sampled pose in model space: each joint's rotation and position.
struct Pose {
  std::vector<Quat> rot;
  std::vector<V3> pos;
};

// The rest pose.
Pose rest_pose(const Skeleton& s);
// Forward kinematics from local rotations (relative to the parent, in rest
// frames) and an optional moved position of one joint (its rest offset
// otherwise).
void forward(const Skeleton& s, const std::vector<Quat>& local, Pose& out);
// Re-places joint j and its descendants after pose.rot[j] or pose.pos[j]
// changed, keeping the descendants' local rotations.
void refresh_below(const Skeleton& s, Pose& pose, int j, const std::vector<Quat>& old_rot,
                   const std::vector<V3>& old_pos);

// Two-bone IK: joints a -> b -> c with c reaching `target`, b bending toward
// `pole`. Sets the model rotations of a and b and the positions of b and c;
// descendants of c follow rigidly.
void solve_two_bone(const Skeleton& s, Pose& pose, int a, int b, int c, const V3& target, const V3& pole);
// Sets the model rotation of joint j (its position kept) and carries its
// descendants along.
void set_rotation(const Skeleton& s, Pose& pose, int j, const Quat& rot);
// Sets the model position of joint j (rotation kept) and carries its
// descendants along.
void set_position(const Skeleton& s, Pose& pose, int j, const V3& pos);

// AB3 nodes from poses sampled at fps (the first pose at time 0).
std::vector<assetkit::Ab3Node> to_ab3_nodes(const Skeleton& s, const std::vector<Pose>& frames);

}  // namespace geo
