// The rider: skeleton, skinned mesh and its standing and seated poses.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/geometry_actors.h"

namespace actors {

using geo::Builder;
using geo::PI;
using geo::Quat;
using geo::Ring;
using geo::V3;

namespace {

// One cross-section of a tube: its centre and two radii, with side measured along the ring's side
// axis and up along the axis square to both side and the tube's direction.
struct Sec {
  V3 c;
  float side, up;
};

// Builds a closed or open tube through the sections in order. It needs at least two sections,
// because the first direction is read from s[1]. The hint decides which way the side radius
// points: with the default Y hint, an upright tube has side across the body and up front to back.
void tube(Builder& b, const std::vector<Sec>& s, int segments, bool cap0, bool cap1,
          const V3& side_hint = V3(0, 1, 0)) {
  std::vector<Ring> rings;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // End rings take the direction of their single neighbouring span. Inner rings take the line
    // between both neighbours, which tilts the ring evenly at a bend.
    V3 d = i == 0 ? s[1].c - s[0].c : i + 1 == s.size() ? s[i].c - s[i - 1].c : s[i + 1].c - s[i - 1].c;
    d = geo::normalized(d);
    V3 hint = side_hint;
    // A hint within about 18 degrees of the tube's direction would leave almost nothing after the
    // projection below, so X replaces it. A tube running along X must therefore not be given X as
    // its hint.
    if (std::fabs(geo::dot(hint, d)) > 0.95f) hint = V3(1, 0, 0);
    Ring g;
    g.centre = s[i].c;
    g.side = geo::normalized(hint - d * geo::dot(hint, d));
    g.up = geo::cross(d, g.side);
    g.side_radius = s[i].side;
    g.up_radius = s[i].up;
    rings.push_back(g);
  }
  b.loft(rings, segments, cap0, cap1, 2.0f);
}

// Where the rider's feet and hands go on the horse, in the horse's rest pose
// (carried by the saddle's joint).
const V3 STIRRUP_REST(-0.18f, 0.34f, 0.93f);
// Both points are given for the side with positive y; rider_pose flips y for the other side.
const V3 HAND_REST(0.10f, 0.10f, 1.62f);

}  // namespace

// Joints stand upright along Z, facing +X, with Lt on +Y, and parents are added before their
// children. rider_mesh places its sections in these same coordinates, so moving a joint means
// moving the matching rings too: the knee at z 0.50 is also a trouser ring.
geo::Skeleton rider_skeleton() {
  geo::Skeleton s;
  s.add("Rider", -1, V3(0, 0, 0), V3(0, 0, 0.1f));
  s.add("Pelvis", "Rider", V3(0, 0, 0.95f), V3(0, 0, 1.08f));
  s.add("Spine1", "Pelvis", V3(0, 0, 1.08f), V3(0, 0, 1.28f));
  s.add("Spine2", "Spine1", V3(0, 0, 1.28f), V3(0, 0, 1.45f));
  s.add("Neck", "Spine2", V3(0, 0, 1.45f), V3(0, 0, 1.53f));
  s.add("Head", "Neck", V3(0, 0, 1.53f), V3(0.0f, 0, 1.76f));
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string p = side == 0 ? "Lt" : "Rt";
    s.add(p + "Clavicle", "Spine2", V3(0, 0.04f * y, 1.41f), V3(-0.01f, 0.18f * y, 1.41f));
    s.add(p + "UpperArm", p + "Clavicle", V3(-0.01f, 0.18f * y, 1.41f), V3(-0.02f, 0.23f * y, 1.13f));
    s.add(p + "Forearm", p + "UpperArm", V3(-0.02f, 0.23f * y, 1.13f), V3(0.0f, 0.25f * y, 0.88f));
    s.add(p + "Hand", p + "Forearm", V3(0.0f, 0.25f * y, 0.88f), V3(0.01f, 0.25f * y, 0.79f));
    // Thigh and calf are each about 0.42 long, so a stirrup point more than about 0.84 from the
    // hip is out of the leg's reach when mounted.
    s.add(p + "Thigh", "Pelvis", V3(0, 0.09f * y, 0.92f), V3(0.01f, 0.10f * y, 0.50f));
    s.add(p + "Calf", p + "Thigh", V3(0.01f, 0.10f * y, 0.50f), V3(-0.01f, 0.10f * y, 0.08f));
    s.add(p + "Foot", p + "Calf", V3(-0.01f, 0.10f * y, 0.08f), V3(0.13f, 0.10f * y, 0.02f));
  }
  return s;
}

assetkit::MeshFileData rider_mesh(std::vector<std::string>& materials) {
  const geo::Skeleton s = rider_skeleton();
  auto j = [&](const std::string& n) { return s.find(n); };
  Builder b;
  std::vector<std::vector<int>> groups;
  // Starts a new list of bones for skinning. Geometry added afterwards carries its index until the
  // next call, so one leg's vertices are not tied to the other leg's bones.
  auto group = [&](std::vector<int> bones) {
    groups.push_back(std::move(bones));
    b.group(int(groups.size()) - 1);
  };

  b.material("shirtBlue");
  group({j("Pelvis"), j("Spine1"), j("Spine2"), j("Neck"), j("LtClavicle"), j("RtClavicle"), j("LtUpperArm"),
         j("RtUpperArm")});
  // The bottom is left open because it ends at z 0.98, inside the jeans that reach 1.0, with the
  // belt around the join.
  tube(b,
       {{V3(0, 0, 0.98f), 0.15f, 0.095f},
        {V3(0, 0, 1.15f), 0.14f, 0.09f},
        {V3(0.005f, 0, 1.30f), 0.165f, 0.105f},
        {V3(0, 0, 1.40f), 0.18f, 0.09f},
        {V3(0, 0, 1.46f), 0.07f, 0.055f}},
       16, false, true);
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string p = side == 0 ? "Lt" : "Rt";
    group({j("Spine2"), j(p + "Clavicle"), j(p + "UpperArm"), j(p + "Forearm"), j(p + "Hand")});
    tube(b,
         {{V3(-0.01f, 0.14f * y, 1.42f), 0.055f, 0.055f},
          {V3(-0.01f, 0.20f * y, 1.35f), 0.05f, 0.05f},
          {V3(-0.02f, 0.23f * y, 1.13f), 0.042f, 0.042f},
          {V3(0.0f, 0.25f * y, 0.91f), 0.033f, 0.033f}},
         10, true, true, V3(1, 0, 0));
  }

  b.material("jeans01");
  group({j("Pelvis"), j("Spine1"), j("LtThigh"), j("RtThigh")});
  tube(b, {{V3(0, 0, 0.83f), 0.05f, 0.05f}, {V3(0, 0, 0.88f), 0.16f, 0.10f}, {V3(0, 0, 1.0f), 0.15f, 0.097f}},
       16, true, false);
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string p = side == 0 ? "Lt" : "Rt";
    group({j("Pelvis"), j(p + "Thigh"), j(p + "Calf"), j(p + "Foot")});
    // Both ends are open but hidden: the top lies within the hip piece, and the bottom at z 0.30
    // sits inside the boot, which starts at 0.36.
    tube(b,
         {{V3(0, 0.085f * y, 0.97f), 0.08f, 0.085f},
          {V3(0.01f, 0.10f * y, 0.72f), 0.065f, 0.07f},
          {V3(0.01f, 0.10f * y, 0.50f), 0.05f, 0.055f},
          {V3(0.0f, 0.10f * y, 0.30f), 0.045f, 0.05f}},
         10, false, false, V3(1, 0, 0));
  }

  b.material("boot04");
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string p = side == 0 ? "Lt" : "Rt";
    group({j(p + "Calf"), j(p + "Foot")});
    tube(b,
         {{V3(0.0f, 0.10f * y, 0.36f), 0.05f, 0.055f},
          {V3(-0.005f, 0.10f * y, 0.20f), 0.045f, 0.05f},
          {V3(-0.01f, 0.10f * y, 0.08f), 0.045f, 0.055f}},
         10, true, false, V3(1, 0, 0));
    group({j(p + "Foot")});
    // The foot runs along X, so its hint has to be Y, unlike the shaft above.
    tube(b,
         {{V3(-0.06f, 0.10f * y, 0.05f), 0.035f, 0.04f},
          {V3(0.02f, 0.10f * y, 0.045f), 0.045f, 0.045f},
          {V3(0.12f, 0.10f * y, 0.035f), 0.04f, 0.03f},
          {V3(0.16f, 0.10f * y, 0.03f), 0.015f, 0.015f}},
         10, true, true, V3(0, 1, 0));
  }

  b.material("saddle01");  // belt
  group({j("Pelvis"), j("Spine1")});
  tube(b, {{V3(0, 0, 0.975f), 0.157f, 0.1f}, {V3(0, 0, 1.02f), 0.155f, 0.099f}}, 16, false, false);

  b.material("stirrup01");  // spurs and buckle
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    group({j(side == 0 ? "LtFoot" : "RtFoot")});
    b.box(V3(-0.075f, 0.10f * y, 0.06f), V3(0.02f, 0.006f, 0.006f), 4.0f);
  }
  group({j("Pelvis")});
  b.box(V3(0.10f, 0, 0.997f), V3(0.004f, 0.03f, 0.02f), 4.0f);

  b.material("skin01");
  group({j("Neck"), j("Head")});
  tube(b, {{V3(0, 0, 1.42f), 0.05f, 0.05f}, {V3(0.005f, 0, 1.55f), 0.048f, 0.05f}}, 10, false, false);
  group({j("Head")});
  b.ellipsoid(V3(0.012f, 0, 1.625f), V3(0.095f, 0.08f, 0.115f), 16, 12);
  b.ellipsoid(V3(0.10f, 0, 1.605f), V3(0.02f, 0.014f, 0.025f), 6, 4);
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    group({j(side == 0 ? "LtHand" : "RtHand")});
    b.ellipsoid(V3(0.0f, 0.25f * y, 0.85f), V3(0.032f, 0.022f, 0.05f), 8, 6);
  }

  b.material("eye01");
  group({j("Head")});
  for (float y : {1.0f, -1.0f}) b.ellipsoid(V3(0.09f, 0.034f * y, 1.645f), V3(0.01f, 0.012f, 0.008f), 6, 4);

  b.material("hair01");
  // No new group is opened, so the hair keeps the eyes' Head group. Its centre sits 0.024 behind
  // the head's, so the front stops at x 0.085 while the face reaches 0.107 and stays bare.
  b.ellipsoid(V3(-0.012f, 0, 1.648f), V3(0.097f, 0.087f, 0.105f), 16, 12);
  group({j("Head"), j("Neck")});
  tube(b,
       {{V3(-0.09f, 0, 1.63f), 0.035f, 0.035f},
        {V3(-0.12f, 0, 1.52f), 0.03f, 0.03f},
        {V3(-0.13f, 0, 1.42f), 0.012f, 0.012f}},
       8, true, true);

  b.material("hat01");
  group({j("Head")});
  tube(b, {{V3(0, 0, 1.712f), 0.22f, 0.20f}, {V3(0, 0, 1.722f), 0.22f, 0.20f}}, 24, true, true);
  // The crown starts at z 1.715, within the thickness of the brim, so its lower end needs no cap.
  tube(b,
       {{V3(-0.005f, 0, 1.715f), 0.093f, 0.105f},
        {V3(-0.005f, 0, 1.80f), 0.088f, 0.10f},
        {V3(-0.005f, 0, 1.835f), 0.07f, 0.08f}},
       16, false, true);

  b.material("trnasparent");
  group({j("Pelvis")});
  b.triangle(V3(0, -0.01f, 0.95f), V3(0.01f, 0.01f, 0.95f), V3(-0.01f, 0.01f, 0.95f), 0, 0, 1, 0, 0, 1);

  materials = b.materials();
  // Weights are worked out from the finished vertex list, so all geometry and groups must be added
  // before this point.
  auto weights = geo::skin_weights(b.vertices(), s.segments(), groups, 0.04f, 4);
  return b.to_mesh(s.names(), s.rest_positions(), weights);
}

// Poses the rider at phase u, where 0 to 1 is one full cycle and both ends match for the rider's
// own sways. On foot, the motion and the horse's skeleton are ignored. Mounted, the order matters:
// bend the spine, put the pelvis on the saddle, then solve the limbs from where hips and shoulders
// ended up.
geo::Pose rider_pose(const geo::Skeleton& rs, const geo::Skeleton& hs, Motion m, float u, bool mounted) {
  std::vector<Quat> local(std::size_t(rs.size()));
  auto L = [&](const std::string& n) -> Quat& { return local[std::size_t(rs.find(n))]; };
  const float tw = 2 * PI * u;
  if (!mounted) {
    // Standing: breathing, a slow look about and a little sway of the arms.
    L("Spine1") = geo::rot_y(0.015f * std::sin(tw));
    L("Head") = geo::rot_z(0.2f * std::sin(tw)) * geo::rot_y(0.03f * std::sin(tw * 2));
    L("LtUpperArm") = geo::rot_x(-0.08f) * geo::rot_y(0.04f * std::sin(tw));
    L("RtUpperArm") = geo::rot_x(0.08f) * geo::rot_y(-0.04f * std::sin(tw));
    L("LtForearm") = geo::rot_y(-0.12f);
    L("RtForearm") = geo::rot_y(-0.12f);
    geo::Pose p;
    geo::forward(rs, local, p);
    const int pelvis = rs.find("Pelvis");
    geo::set_position(rs, p, pelvis, p.pos[std::size_t(pelvis)] + V3(0, 0, 0.004f * std::sin(tw * 2)));
    return p;
  }

  const geo::Pose hp = horse_pose(hs, m, u);
  V3 seat;
  Quat saddle;
  saddle_frame(hs, hp, seat, saddle);
  const int sp = hs.find("Spine1");
  // Carries a point from the horse's rest pose into its current pose, using the horse's Spine1 and
  // not the rider's joint of that name. If that joint has not moved or turned, the point comes
  // back unchanged.
  auto on_saddle = [&](const V3& rest) {
    return hp.pos[std::size_t(sp)] + hp.rot[std::size_t(sp)].rotate(rest - hs[sp].rest);
  };

  float lean = 0.06f, roll = 0, look = 0, rise = 0;
  switch (m) {
    case Motion::walk: lean = 0.08f + 0.02f * std::sin(2 * tw); break;
    case Motion::trot:
    case Motion::turn_left:
    case Motion::turn_right:
      lean = 0.14f;
      // Two rises per cycle, with the negative half of the sine cut off so the rider sits in
      // between. From u 0.47 the lift grows to 0.025 at 0.595, is back to zero at 0.72 and stays
      // there until 0.97.
      rise = 0.025f * std::max(0.0f, std::sin(2 * (tw - 2 * PI * 0.47f)));
      if (m == Motion::turn_left) {
        roll = -0.12f;
        look = 0.3f;
      }
      if (m == Motion::turn_right) {
        roll = 0.12f;
        look = -0.3f;
      }
      break;
    case Motion::gallop:
      // The lean swings between 0.27 and 0.37 radians and is deepest at u 0.45.
      lean = 0.32f + 0.05f * std::sin(tw - 2 * PI * 0.2f);
      rise = 0.02f;
      break;
    case Motion::backup: lean = -0.04f; break;
    default: lean = 0.04f + 0.01f * std::sin(tw); break;
  }
  L("Spine1") = geo::rot_y(lean * 0.5f);
  L("Spine2") = geo::rot_y(lean * 0.5f);
  // The head turns back by 0.7 of the lean to keep the gaze nearly level: a trot lean of 0.14
  // leaves 0.042 at the head.
  L("Head") = geo::rot_z(look) * geo::rot_y(-lean * 0.7f);
  geo::Pose p;
  geo::forward(rs, local, p);
  const int pelvis = rs.find("Pelvis");
  // Roll is multiplied on the right, so it tips the rider about the saddle's own forward axis,
  // however the horse is turned.
  geo::set_rotation(rs, p, pelvis, saddle * geo::rot_x(roll));
  geo::set_position(rs, p, pelvis, seat + saddle.rotate(V3(0, 0, 0.08f + rise)));

  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string s = side == 0 ? "Lt" : "Rt";
    const V3 foot = on_saddle(V3(STIRRUP_REST.x, STIRRUP_REST.y * y, STIRRUP_REST.z));
    // The last argument points forward and outward, the way the knee should bend, which keeps the
    // legs around the horse's sides. The arms below use back, out and down for the elbows.
    geo::solve_two_bone(rs, p, rs.find(s + "Thigh"), rs.find(s + "Calf"), rs.find(s + "Foot"), foot,
                        V3(0.8f, 0.8f * y, 0));
    // Set after the leg is solved, so the foot follows the saddle with a slight pitch of 0.15
    // radians, whatever angle the calf took.
    geo::set_rotation(rs, p, rs.find(s + "Foot"), saddle * geo::rot_y(0.15f));
    const V3 hand = on_saddle(V3(HAND_REST.x, HAND_REST.y * y, HAND_REST.z));
    geo::solve_two_bone(rs, p, rs.find(s + "UpperArm"), rs.find(s + "Forearm"), rs.find(s + "Hand"), hand,
                        V3(-1.0f, 0.6f * y, -0.6f));
  }
  return p;
}

}  // namespace actors
