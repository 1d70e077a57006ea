/*
 * Poses a skeleton in model space and turns sampled poses into the per-node keys of an animation
 * file. A pose starts from rest_pose or forward; set_rotation, set_position and solve_two_bone
 * then adjust it, each going through refresh_below so that the joints beneath follow. to_ab3_nodes
 * rewrites the finished frames relative to each parent. forward and to_ab3_nodes walk the joints
 * in index order, so a parent must be added before its children.
 */
#include "tools/assetgen/geometry_rig.h"

#include <algorithm>
#include <cmath>

namespace geo {

Quat axis_angle(const V3& axis, float angle) {
  const V3 a = geo::normalized(axis);
  const float s = std::sin(angle * 0.5f);
  return {a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f)};
}

Quat normalized(const Quat& q) {
  float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A quaternion of almost no length has no direction to keep, so it becomes the identity instead
  // of dividing by zero.
  if (l < 1e-12f) return {};
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}

// The cross product holds the axis times the sine, and d is the cosine; (cross, 1 + d) normalised
// is the half-angle quaternion. From +x to +y the cross is (0, 0, 1) and d is 0, giving (0, 0,
// 0.707, 0.707), a quarter turn about z.
Quat between(const V3& from, const V3& to) {
  const V3 a = geo::normalized(from), b = geo::normalized(to);
  const float d = dot(a, b);
  if (d > 0.999999f) return {};
  // For opposite directions both the cross product and 1 + d vanish, so a half turn about some
  // perpendicular axis is used; y steps in when a lies along x.
  if (d < -0.999999f) {
    V3 axis = cross(a, V3(1, 0, 0));
    if (length(axis) < 1e-4f) axis = cross(a, V3(0, 1, 0));
    return axis_angle(axis, PI);
  }
  const V3 c = cross(a, b);
  return normalized(Quat(c.x, c.y, c.z, 1.0f + d));
}

int Skeleton::add(const std::string& name, int parent, const V3& rest, const V3& tip) {
  joints_.push_back({name, parent, rest, tip});
  return int(joints_.size()) - 1;
}

int Skeleton::add(const std::string& name, const std::string& parent, const V3& rest, const V3& tip) {
  return add(name, find(parent), rest, tip);
}

int Skeleton::find(const std::string& name) const {
  for (std::size_t i = 0; i < joints_.size(); ++i)
    if (joints_[i].name == name) return int(i);
  return -1;
}

std::vector<std::string> Skeleton::names() const {
  std::vector<std::string> out;
  for (const auto& j : joints_) out.push_back(j.name);
  return out;
}

std::vector<V3> Skeleton::rest_positions() const {
  std::vector<V3> out;
  for (const auto& j : joints_) out.push_back(j.rest);
  return out;
}

std::vector<BoneSegment> Skeleton::segments() const {
  std::vector<BoneSegment> out;
  for (const auto& j : joints_) out.push_back({j.rest, j.tip});
  return out;
}

Pose rest_pose(const Skeleton& s) {
  Pose p;
  p.rot.assign(std::size_t(s.size()), Quat());
  p.pos = s.rest_positions();
  return p;
}

void forward(const Skeleton& s, const std::vector<Quat>& local, Pose& out) {
  out.rot.assign(std::size_t(s.size()), Quat());
  out.pos.assign(std::size_t(s.size()), V3());
  for (int i = 0; i < s.size(); ++i) {
    const int p = s[i].parent;
    if (p < 0) {
      out.rot[std::size_t(i)] = local[std::size_t(i)];
      out.pos[std::size_t(i)] = s[i].rest;
    } else {
      out.rot[std::size_t(i)] = out.rot[std::size_t(p)] * local[std::size_t(i)];
      // Rest rotations are the identity, so the rest offset is a plain difference of model
      // positions, turned by the parent's model rotation.
      out.pos[std::size_t(i)] =
          out.pos[std::size_t(p)] + out.rot[std::size_t(p)].rotate(s[i].rest - s[p].rest);
    }
  }
}

namespace {
bool descends(const Skeleton& s, int d, int j) {
  for (int p = s[d].parent; p >= 0; p = s[p].parent)
    if (p == j) return true;
  return false;
}
}  // namespace

// old_rot and old_pos must be copies from before the change: delta is the turn joint j has made
// since, and descendants swing by it around j's new position. After a pure move delta is the
// identity, leaving a shift.
void refresh_below(const Skeleton& s, Pose& pose, int j, const std::vector<Quat>& old_rot,
                   const std::vector<V3>& old_pos) {
  const Quat delta = pose.rot[std::size_t(j)] * old_rot[std::size_t(j)].conj();
  for (int d = 0; d < s.size(); ++d)
    if (descends(s, d, j)) {
      pose.pos[std::size_t(d)] =
          pose.pos[std::size_t(j)] + delta.rotate(old_pos[std::size_t(d)] - old_pos[std::size_t(j)]);
      pose.rot[std::size_t(d)] = normalized(delta * old_rot[std::size_t(d)]);
    }
}

void set_rotation(const Skeleton& s, Pose& pose, int j, const Quat& rot) {
  const std::vector<Quat> old_rot = pose.rot;
  const std::vector<V3> old_pos = pose.pos;
  pose.rot[std::size_t(j)] = normalized(rot);
  refresh_below(s, pose, j, old_rot, old_pos);
}

void set_position(const Skeleton& s, Pose& pose, int j, const V3& pos) {
  const std::vector<Quat> old_rot = pose.rot;
  const std::vector<V3> old_pos = pose.pos;
  pose.pos[std::size_t(j)] = pos;
  refresh_below(s, pose, j, old_rot, old_pos);
}

void solve_two_bone(const Skeleton& s, Pose& pose, int a, int b, int c, const V3& target, const V3& pole) {
  const float l1 = length(s[b].rest - s[a].rest), l2 = length(s[c].rest - s[b].rest);
  const V3 A = pose.pos[std::size_t(a)];
  V3 to = target - A;
  float d = length(to);
  const float lo = std::fabs(l1 - l2) + 1e-4f, hi = l1 + l2 - 1e-4f;
  // The reach stays just inside what the two bones can span, so the triangle below exists; a
  // target too far away leaves the limb almost straight, pointing at it.
  d = std::clamp(d, lo, hi);
  const V3 along = geo::normalized(to);
  // The law of cosines puts the middle joint x along the line to the target and h off it. With l1
  // = l2 = 5 and d = 6, x is 3 and h is 4.
  const float x = (l1 * l1 - l2 * l2 + d * d) / (2 * d);
  const float h = std::sqrt(std::max(0.0f, l1 * l1 - x * x));
  // Only the part of pole square to the limb's line counts, so the bend keeps both bone lengths.
  V3 side = pole - along * dot(pole, along);
  side = geo::normalized(side);
  const V3 J = A + along * x + side * h;
  const V3 C = A + along * d;
  const V3 ab = pose.pos[std::size_t(b)] - A;
  set_rotation(s, pose, a, between(ab, J - A) * pose.rot[std::size_t(a)]);
  // Turning a has already moved b and c, so this direction has to be read after that call.
  const V3 bc = pose.pos[std::size_t(c)] - pose.pos[std::size_t(b)];
  set_rotation(s, pose, b, between(bc, C - pose.pos[std::size_t(b)]) * pose.rot[std::size_t(b)]);
}

std::vector<assetkit::Ab3Node> to_ab3_nodes(const Skeleton& s, const std::vector<Pose>& frames) {
  std::vector<assetkit::Ab3Node> nodes(std::size_t(s.size()));
  std::vector<int> depth(std::size_t(s.size()), 0);
  for (int i = 0; i < s.size(); ++i) {
    auto& n = nodes[std::size_t(i)];
    n.name = s[i].name;
    const int p = s[i].parent;
    n.parent = p >= 0 ? s[p].name : "";
    depth[std::size_t(i)] = p >= 0 ? depth[std::size_t(p)] + 1 : 0;
    n.depth = depth[std::size_t(i)];
    std::vector<std::array<float, 3>> positions;
    for (const Pose& f : frames) {
      Quat parent_rot = p >= 0 ? f.rot[std::size_t(p)] : Quat();
      V3 parent_pos = p >= 0 ? f.pos[std::size_t(p)] : V3();
      Quat q = normalized(parent_rot.conj() * f.rot[std::size_t(i)]);
      // q and -q are the same rotation; keeping w non-negative gives each rotation one form before
      // packing.
      if (q.w < 0) q = Quat(-q.x, -q.y, -q.z, -q.w);
      V3 d = parent_rot.conj().rotate(f.pos[std::size_t(i)] - parent_pos);
      if (p < 0) d = f.pos[std::size_t(i)];
      // The file adds the position before rotating, so the offset is turned back by q. A quarter
      // turn about z with offset (1, 0, 0) stores (0, -1, 0).
      V3 pos = q.conj().rotate(d);
      positions.push_back({pos.x, pos.y, pos.z});
      n.rotations.push_back(assetkit::pack_rotation(q.x, q.y, q.z, q.w));
    }
    // A position that is exactly equal in all frames is stored as a single key; rotations keep one
    // key per frame.
    bool same = true;
    for (const auto& v : positions)
      if (v != positions.front()) same = false;
    if (same) positions.resize(1);
    n.positions = positions;
    n.scales = {{1.0f, 1.0f, 1.0f}};
  }
  return nodes;
}

}  // namespace geo
