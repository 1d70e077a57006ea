// The horse: skeleton, skinned mesh and the poses of its gaits and idles.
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

// A ring about centre facing along dir, its side axis toward side_hint.
Ring ring_along(const V3& centre, const V3& dir, float side_r, float up_r,
                const V3& side_hint = V3(0, 1, 0)) {
  // The side axis is side_hint with its part along dir taken away, so it stands square to the
  // path, and up completes the frame: dir +x with the default hint +y gives side +y and up +z. The
  // hint must not run parallel to dir, since nothing would be left to normalise.
  Ring g;
  const V3 d = geo::normalized(dir);
  g.centre = centre;
  g.side = geo::normalized(side_hint - d * geo::dot(side_hint, d));
  g.up = geo::cross(d, g.side);
  g.side_radius = side_r;
  g.up_radius = up_r;
  return g;
}

// One cross-section of a tube: its centre, then its half-width along the ring's side axis and its
// half-height along the up axis.
struct Section {
  V3 c;
  float side, up;
};

// A tube through the sections, each ring facing along the path.
void tube(Builder& b, const std::vector<Section>& s, int segments, bool cap0, bool cap1,
          const V3& side_hint = V3(0, 1, 0), float power = 2.0f) {
  // Needs at least two sections, because the first ring reads s[1] for its direction. Neighbouring
  // sections must not share a centre either, or an end ring would have no direction.
  std::vector<Ring> rings;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The end rings face along their one adjoining segment. Inner rings face from the previous
    // centre to the next, which splits the bend between the two segments and keeps the tube from
    // pinching at a joint.
    V3 d = i == 0 ? s[1].c - s[0].c : i + 1 == s.size() ? s[i].c - s[i - 1].c : s[i + 1].c - s[i - 1].c;
    Ring g = ring_along(s[i].c, d, s[i].side, s[i].up, side_hint);
    g.power = power;
    rings.push_back(g);
  }
  b.loft(rings, segments, cap0, cap1, 1.5f);
}

// Eases from 0 at e0 to 1 at e1 with no slope at either end, and holds those values outside. A
// rising step times one minus a later step gives the raise, hold and release windows used in
// horse_pose. The two edges must differ.
float smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
// Rounds down instead of toward zero, so negative phases wrap too: frac(-0.22) is 0.78. hoof_path
// depends on this for hooves that land late in the cycle.
float frac(float x) { return x - std::floor(x); }

// Seat of the saddle at rest, carried by Spine1.
const V3 SEAT_REST(-0.24f, 0.0f, 1.47f);

}  // namespace

// Rest pose in model space, with x toward the head, y to the left, z up and the ground at z = 0.
// Parents are added before the joints that name them. The joint names are looked up as strings by
// the mesh and pose code below, so a rename has to be made there too.
geo::Skeleton horse_skeleton() {
  geo::Skeleton s;
  s.add("Horse", -1, V3(0, 0, 0), V3(0, 0, 0.1f));
  s.add("Pelvis", "Horse", V3(-0.78f, 0, 1.12f), V3(-0.30f, 0, 1.16f));
  s.add("Spine1", "Pelvis", V3(-0.30f, 0, 1.16f), V3(0.18f, 0, 1.20f));
  s.add("Spine2", "Spine1", V3(0.18f, 0, 1.20f), V3(0.46f, 0, 1.34f));
  s.add("Neck1", "Spine2", V3(0.46f, 0, 1.34f), V3(0.60f, 0, 1.56f));
  s.add("Neck2", "Neck1", V3(0.60f, 0, 1.56f), V3(0.74f, 0, 1.78f));
  s.add("Neck3", "Neck2", V3(0.74f, 0, 1.78f), V3(0.84f, 0, 1.92f));
  s.add("Head", "Neck3", V3(0.84f, 0, 1.92f), V3(1.26f, 0, 1.50f));
  s.add("EarL", "Head", V3(0.82f, 0.065f, 2.0f), V3(0.80f, 0.08f, 2.14f));
  s.add("EarR", "Head", V3(0.82f, -0.065f, 2.0f), V3(0.80f, -0.08f, 2.14f));
  s.add("Tail1", "Pelvis", V3(-1.24f, 0, 1.22f), V3(-1.33f, 0, 1.06f));
  s.add("Tail2", "Tail1", V3(-1.33f, 0, 1.06f), V3(-1.38f, 0, 0.84f));
  s.add("Tail3", "Tail2", V3(-1.38f, 0, 0.84f), V3(-1.40f, 0, 0.62f));
  s.add("Tail4", "Tail3", V3(-1.40f, 0, 0.62f), V3(-1.41f, 0, 0.42f));
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string f = side == 0 ? "LtArmF" : "RtArmF";
    // Shoulder to hoof. The second joint, at x 0.18, lies behind both its neighbours at 0.40 and
    // 0.26; this backward bend at rest matches the direction place_leg hands to the leg solver.
    const V3 fp[5] = {V3(0.40f, 0.15f * y, 1.08f), V3(0.18f, 0.15f * y, 0.80f), V3(0.26f, 0.13f * y, 0.46f),
                      V3(0.27f, 0.121f * y, 0.17f), V3(0.29f, 0.121f * y, 0.075f)};
    // Builds the chain by name: LtArmF1 hangs on Spine2, LtArmF2 on LtArmF1 and so on. The fifth
    // bone has no further joint to point at, so it ends on the ground.
    for (int k = 0; k < 5; ++k)
      s.add(f + std::to_string(k + 1), k == 0 ? std::string("Spine2") : f + std::to_string(k), fp[k],
            k < 4 ? fp[k + 1] : V3(0.31f, 0.121f * y, 0.0f));
  }
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    const std::string h = side == 0 ? "LtLegFtH" : "RtLegFtH";
    // The hind chain bends the other way: its second joint, at x -0.58, is ahead of its neighbours
    // at -0.78 and -0.92.
    const V3 hp[5] = {V3(-0.78f, 0.16f * y, 1.08f), V3(-0.58f, 0.17f * y, 0.80f),
                      V3(-0.92f, 0.13f * y, 0.52f), V3(-0.86f, 0.097f * y, 0.17f),
                      V3(-0.82f, 0.097f * y, 0.075f)};
    for (int k = 0; k < 5; ++k)
      s.add(h + std::to_string(k + 1), k == 0 ? std::string("Pelvis") : h + std::to_string(k), hp[k],
            k < 4 ? hp[k + 1] : V3(-0.80f, 0.097f * y, 0.0f));
  }
  return s;
}

// The builder keeps a current material and a current bone group, and the shapes that follow take
// both, so the order of calls decides what a shape looks like and what moves it. A group lists the
// bones offered to skin_weights for its vertices. That keeps nearby but unrelated parts apart,
// such as the left and right legs.
assetkit::MeshFileData horse_mesh(std::vector<std::string>& materials) {
  const geo::Skeleton s = horse_skeleton();
  Builder b;
  auto j = [&](const char* n) { return s.find(n); };
  std::vector<std::vector<int>> groups;
  // Appends a bone list and makes it current, the index being its place in groups. The body's list
  // has to be pushed before the first call here, since BODY is fixed at 0.
  auto group = [&](std::vector<int> bones) {
    groups.push_back(std::move(bones));
    b.group(int(groups.size()) - 1);
  };
  const int BODY = 0;
  groups.push_back({j("Pelvis"), j("Spine1"), j("Spine2"), j("Neck1"), j("Tail1"), j("LtArmF1"), j("RtArmF1"),
                    j("LtLegFtH1"), j("RtLegFtH1")});

  // Coat: body, neck, head, legs.
  b.material("horse01");
  b.group(BODY);
  {
    // Columns are x, z, side radius and up radius, from rump to chest. The last row shrinks to
    // 0.02 by 0.03, so the cap there is a small point instead of a flat disc.
    const float sec[][4] = {
        {-1.32f, 1.17f, 0.06f, 0.07f}, {-1.26f, 1.15f, 0.19f, 0.24f},  {-1.12f, 1.13f, 0.26f, 0.31f},
        {-0.90f, 1.10f, 0.29f, 0.33f}, {-0.60f, 1.07f, 0.295f, 0.33f}, {-0.30f, 1.06f, 0.31f, 0.34f},
        {0.00f, 1.09f, 0.29f, 0.35f},  {0.25f, 1.13f, 0.25f, 0.34f},   {0.45f, 1.13f, 0.19f, 0.27f},
        {0.56f, 1.12f, 0.10f, 0.15f},  {0.60f, 1.12f, 0.02f, 0.03f}};
    std::vector<Section> body;
    for (const auto& r : sec) body.push_back({V3(r[0], 0, r[1]), r[2], r[3]});
    tube(b, body, 22, true, true, V3(0, 1, 0), 2.3f);
  }
  // Spine2 and Head are in the list beside the neck bones so that both ends of the neck blend into
  // what they join. The tube is open at its ends; its lowest ring is sunk inside the body.
  group({j("Spine2"), j("Neck1"), j("Neck2"), j("Neck3"), j("Head")});
  tube(b,
       {{V3(0.34f, 0, 1.22f), 0.16f, 0.27f},
        {V3(0.50f, 0, 1.44f), 0.125f, 0.21f},
        {V3(0.65f, 0, 1.66f), 0.095f, 0.16f},
        {V3(0.77f, 0, 1.84f), 0.08f, 0.125f},
        {V3(0.83f, 0, 1.95f), 0.075f, 0.10f}},
       18, false, false);
  group({j("Neck3"), j("Head")});
  {
    const V3 dir = geo::normalized(V3(0.7f, 0, -0.72f));
    // Points forward and up, out of the forehead. Subtracting a little of it moves a ring's centre
    // toward the throat and deepens the jaw: the second ring goes from (0.89, 1.87) to about
    // (0.868, 1.849) in x and z.
    const V3 face = geo::cross(dir, V3(0, 1, 0));
    tube(b,
         {{V3(0.79f, 0, 1.99f), 0.07f, 0.07f},
          {V3(0.89f, 0, 1.87f) - face * 0.03f, 0.095f, 0.13f},
          {V3(1.03f, 0, 1.71f) - face * 0.01f, 0.075f, 0.095f},
          {V3(1.17f, 0, 1.56f), 0.066f, 0.08f},
          {V3(1.26f, 0, 1.47f), 0.06f, 0.068f},
          {V3(1.30f, 0, 1.43f), 0.035f, 0.04f}},
         16, true, true);
  }
  for (int side = 0; side < 2; ++side) {
    const float y = side == 0 ? 1.0f : -1.0f;
    group({j("Head"), j(side == 0 ? "EarL" : "EarR")});
    tube(b,
         {{V3(0.83f, 0.062f * y, 1.97f), 0.03f, 0.035f},
          {V3(0.81f, 0.072f * y, 2.07f), 0.024f, 0.03f},
          {V3(0.80f, 0.08f * y, 2.15f), 0.004f, 0.004f}},
         8, false, true, V3(0, 1, 0));
    // Legs: front then hind.
    const std::string f = side == 0 ? "LtArmF" : "RtArmF";
    // Spine2 is included so that the top of the leg, which starts inside the body, can follow the
    // trunk. The hind legs below do the same with Pelvis.
    group({j("Spine2"), j((f + "1").c_str()), j((f + "2").c_str()), j((f + "3").c_str()),
           j((f + "4").c_str()), j((f + "5").c_str())});
    tube(b,
         {{V3(0.40f, 0.15f * y, 1.12f), 0.10f, 0.15f},
          {V3(0.22f, 0.15f * y, 0.82f), 0.078f, 0.105f},
          {V3(0.235f, 0.145f * y, 0.63f), 0.065f, 0.08f},
          {V3(0.26f, 0.13f * y, 0.46f), 0.05f, 0.06f},
          {V3(0.265f, 0.125f * y, 0.32f), 0.034f, 0.044f},
          {V3(0.27f, 0.121f * y, 0.17f), 0.044f, 0.054f},
          {V3(0.28f, 0.121f * y, 0.12f), 0.037f, 0.041f},
          {V3(0.29f, 0.121f * y, 0.075f), 0.044f, 0.05f},
          {V3(0.31f, 0.121f * y, 0.0f), 0.058f, 0.062f}},
         12, false, true, V3(0, 1, 0));
    const std::string h = side == 0 ? "LtLegFtH" : "RtLegFtH";
    group({j("Pelvis"), j((h + "1").c_str()), j((h + "2").c_str()), j((h + "3").c_str()),
           j((h + "4").c_str()), j((h + "5").c_str())});
    tube(b,
         {{V3(-0.80f, 0.15f * y, 1.14f), 0.12f, 0.21f},
          {V3(-0.66f, 0.17f * y, 0.84f), 0.095f, 0.15f},
          {V3(-0.78f, 0.15f * y, 0.66f), 0.065f, 0.09f},
          {V3(-0.92f, 0.13f * y, 0.52f), 0.045f, 0.07f},
          {V3(-0.89f, 0.115f * y, 0.34f), 0.034f, 0.045f},
          {V3(-0.86f, 0.097f * y, 0.17f), 0.044f, 0.054f},
          {V3(-0.84f, 0.097f * y, 0.12f), 0.037f, 0.041f},
          {V3(-0.82f, 0.097f * y, 0.075f), 0.044f, 0.05f},
          {V3(-0.80f, 0.097f * y, 0.0f), 0.056f, 0.06f}},
         12, false, true, V3(0, 1, 0));
  }

  // Eyes and nostrils.
  b.material("eye01");
  group({j("Head")});
  for (float y : {1.0f, -1.0f}) {
    b.ellipsoid(V3(0.93f, 0.088f * y, 1.85f), V3(0.026f, 0.018f, 0.022f), 8, 6);
    b.ellipsoid(V3(1.285f, 0.038f * y, 1.445f), V3(0.014f, 0.01f, 0.012f), 6, 4);
  }

  // Mane along the crest and a forelock.
  b.material("mane01");
  group({j("Spine2"), j("Neck1"), j("Neck2"), j("Neck3"), j("Head")});
  tube(b,
       {{V3(0.86f, 0, 2.03f), 0.02f, 0.03f},
        {V3(0.72f, 0, 1.93f), 0.035f, 0.06f},
        {V3(0.58f, 0, 1.74f), 0.04f, 0.075f},
        {V3(0.42f, 0, 1.57f), 0.04f, 0.07f},
        {V3(0.24f, 0, 1.48f), 0.035f, 0.05f},
        {V3(0.10f, 0, 1.45f), 0.01f, 0.015f}},
       10, true, true, V3(0, 1, 0), 2.5f);
  group({j("Head")});
  tube(b,
       {{V3(0.85f, 0, 2.02f), 0.04f, 0.02f},
        {V3(0.93f, 0, 1.95f), 0.045f, 0.02f},
        {V3(0.98f, 0, 1.88f), 0.02f, 0.008f}},
       8, true, true);

  // Tail.
  b.material("tail02");
  group({j("Pelvis"), j("Tail1"), j("Tail2"), j("Tail3"), j("Tail4")});
  tube(b,
       {{V3(-1.24f, 0, 1.23f), 0.045f, 0.05f},
        {V3(-1.31f, 0, 1.12f), 0.07f, 0.07f},
        {V3(-1.36f, 0, 0.96f), 0.09f, 0.08f},
        {V3(-1.39f, 0, 0.78f), 0.105f, 0.085f},
        {V3(-1.41f, 0, 0.60f), 0.10f, 0.08f},
        {V3(-1.42f, 0, 0.46f), 0.06f, 0.05f},
        {V3(-1.42f, 0, 0.40f), 0.01f, 0.01f}},
       12, true, true, V3(0, 1, 0));

  // Saddle pad, saddle, girth, stirrups, bridle, bit and reins.
  b.material("pad01");
  // The pad, the saddle and later the stirrups have Spine1 as their one bone, so they move
  // rigidly. saddle_frame reads the same joint, which keeps the seat it reports in step with the
  // drawn saddle.
  group({j("Spine1")});
  b.ellipsoid(V3(-0.22f, 0, 1.33f), V3(0.34f, 0.335f, 0.09f), 18, 10);
  b.material("saddle01");
  b.ellipsoid(V3(-0.24f, 0, 1.37f), V3(0.25f, 0.30f, 0.11f), 18, 10);
  b.ellipsoid(V3(-0.44f, 0, 1.46f), V3(0.05f, 0.15f, 0.07f), 10, 6);
  b.cylinder(V3(-0.02f, 0, 1.42f), 0.025f, 0.13f, 8, false);
  b.ellipsoid(V3(-0.02f, 0, 1.56f), V3(0.045f, 0.045f, 0.02f), 8, 5);
  for (float y : {1.0f, -1.0f}) b.box(V3(-0.20f, 0.305f * y, 1.15f), V3(0.12f, 0.012f, 0.17f), 2.0f);
  b.material("belt01");
  b.group(BODY);
  // An open hoop around the trunk. It repeats the body's 22 segments and power 2.3 with radii 3
  // percent up, and uses the body's bone group, so that it lies just outside the coat and bends
  // with it. At x = -0.02 its side radius is 0.309, against about 0.291 for the body.
  tube(b,
       {{V3(-0.07f, 0, 1.08f), 0.305f * 1.03f, 0.345f * 1.03f},
        {V3(-0.02f, 0, 1.08f), 0.30f * 1.03f, 0.347f * 1.03f}},
       22, false, false, V3(0, 1, 0), 2.3f);
  group({j("Head")});
  {
    const V3 dir = geo::normalized(V3(0.7f, 0, -0.72f));
    tube(b, {{V3(1.12f, 0, 1.615f), 0.074f, 0.09f}, {V3(1.15f, 0, 1.585f), 0.072f, 0.088f}}, 12, false,
         false);
    tube(b, {{V3(0.82f, 0, 1.975f), 0.085f, 0.085f}, {V3(0.80f, 0, 1.955f) + dir * 0.02f, 0.09f, 0.09f}}, 12,
         false, false);
  }
  b.material("stirrup01");
  group({j("Spine1")});
  for (float y : {1.0f, -1.0f}) {
    // The strap spans z 0.88 to 1.26. Under it the tread and two uprights form the stirrup, which
    // reaches down to about z 0.85.
    b.box(V3(-0.18f, 0.335f * y, 1.07f), V3(0.022f, 0.006f, 0.19f), 2.0f);
    b.box(V3(-0.18f, 0.34f * y, 0.86f), V3(0.06f, 0.035f, 0.012f), 2.0f);
    b.box(V3(-0.235f, 0.34f * y, 0.9f), V3(0.008f, 0.035f, 0.05f), 2.0f);
    b.box(V3(-0.125f, 0.34f * y, 0.9f), V3(0.008f, 0.035f, 0.05f), 2.0f);
  }
  b.material("bit01");
  group({j("Head")});
  // The bit runs along y, the default side hint, so it has to pass another one; ring_along would
  // otherwise have no side axis.
  tube(b, {{V3(1.23f, -0.085f, 1.50f), 0.012f, 0.012f}, {V3(1.23f, 0.085f, 1.50f), 0.012f, 0.012f}}, 8, true,
       true, V3(0, 0, 1));
  b.material("Rein01");
  // The bones run from the head back to Spine2, so the reins stretch and bend with the neck. Both
  // halves end at the same point, (0.06, 0, 1.55), where they join in front of the saddle.
  group({j("Head"), j("Neck3"), j("Neck2"), j("Neck1"), j("Spine2")});
  for (float y : {1.0f, -1.0f})
    tube(b,
         {{V3(1.23f, 0.085f * y, 1.50f), 0.01f, 0.01f},
          {V3(0.98f, 0.12f * y, 1.40f), 0.01f, 0.01f},
          {V3(0.66f, 0.145f * y, 1.40f), 0.01f, 0.01f},
          {V3(0.36f, 0.14f * y, 1.50f), 0.01f, 0.01f},
          {V3(0.12f, 0.08f * y, 1.54f), 0.01f, 0.01f},
          {V3(0.06f, 0.0f, 1.55f), 0.01f, 0.01f}},
         6, true, true, V3(0, 0, 1));

  // The list comes out in the builder's order and goes back to the caller, which has to store it
  // beside this very mesh.
  materials = b.materials();
  auto weights = geo::skin_weights(b.vertices(), s.segments(), groups, 0.04f, 4);
  return b.to_mesh(s.names(), s.rest_positions(), weights);
}

// The motion's value is the row index, with no range check, so the rows must stay in the order of
// Motion and a new motion needs a row at its own place. The table is static, which keeps the
// returned reference valid.
const MotionInfo& motion_info(Motion m) {
  static const MotionInfo table[] = {{"idle", "idle", 4.0f, true},
                                     {"walk", "walk", 1.3f, true},
                                     {"trot", "trot", 0.6f, true},
                                     {"turn_left", "turn_left", 0.6f, true},
                                     {"turn_right", "turn_right", 0.6f, true},
                                     {"gallop", "gallop", 0.5f, true},
                                     {"backup", "backup", 1.0f, true},
                                     {"st_idle01", "st_idle01", 3.0f, false},
                                     {"st_idle02", "st_idle02", 2.5f, false},
                                     {"st_idle03", "st_idle03", 3.0f, false}};
  return table[int(m)];
}

namespace {

// The numbers that make one gait. Footfalls holds the phase at which a hoof lands and the share of
// the cycle it then stays down; the rest shapes the path between landings. A negative stride walks
// the horse backward.
struct GaitShape {
  Footfalls f;
  float stride;  // hoof travel on the ground over a stance
  float lift_front, lift_hind;
  float fold_front, fold_hind;  // cannon fold in the swing, radians
};

// Returns false and leaves g alone for a motion without steps. Landing phases are in the order
// left hind, right hind, left fore, right fore, as in LEG below.
bool gait_shape(Motion m, GaitShape& g) {
  switch (m) {
    case Motion::walk:
      g = {{{0.78f, 0.26f, 0.48f, 0.0f}, 0.62f}, 0.55f, 0.13f, 0.11f, 0.9f, 0.45f};
      return true;
    case Motion::trot:
    case Motion::turn_left:
    case Motion::turn_right:
      // Diagonal pairs land together, at 0.27 and 0.77. With a duty of 0.40 they are down until
      // 0.67 and 0.17, which leaves a tenth of the cycle in the air after either pair.
      g = {{{0.77f, 0.27f, 0.27f, 0.77f}, 0.40f}, 0.60f, 0.20f, 0.15f, 1.3f, 0.6f};
      return true;
    case Motion::gallop:
      // The last hoof down lands at 0.34 and leaves at 0.68, so the rest of the cycle is spent
      // with no hoof on the ground.
      g = {{{0.0f, 0.17f, 0.17f, 0.34f}, 0.34f}, 0.70f, 0.24f, 0.2f, 1.4f, 0.7f};
      return true;
    case Motion::backup:
      g = {{{0.70f, 0.14f, 0.02f, 0.65f}, 0.60f}, -0.40f, 0.08f, 0.07f, 0.6f, 0.35f};
      return true;
    default: return false;
  }
}

// Places one leg's hoof: off is the hoof's x offset from rest, lift its
// height, fold the cannon angle and pastern the pastern angle.
void place_leg(const geo::Skeleton& s, geo::Pose& p, const std::string& prefix, bool front, float off,
               float lift, float fold, float pastern) {
  // Works from the ground up: the hoof target fixes joint 4, that fixes joint 3, and the two upper
  // bones are then solved to reach it. The target is built from the rest position and not from the
  // current pose, so a standing hoof stays put while the body bobs, rolls or pitches above it.
  const int j1 = s.find(prefix + "1"), j2 = s.find(prefix + "2"), j3 = s.find(prefix + "3"),
            j4 = s.find(prefix + "4"), j5 = s.find(prefix + "5");
  const V3 hoof = s[j5].rest + V3(off, 0, lift);
  const Quat w4 = geo::rot_y(pastern), w3 = geo::rot_y(fold);
  const V3 fetlock = hoof - w4.rotate(s[j5].rest - s[j4].rest);
  const V3 hock = fetlock - w3.rotate(s[j4].rest - s[j3].rest);
  // The last argument tells the solver which way the middle joint bends: backward for a foreleg,
  // forward for a hind leg, as at rest. The lower joints are turned after the solve, from the top
  // down, so that they end with the very angles used to find the target.
  geo::solve_two_bone(s, p, j1, j2, j3, hock, front ? V3(-1, 0, 0) : V3(1, 0, 0));
  geo::set_rotation(s, p, j3, w3);
  geo::set_rotation(s, p, j4, w4);
}

// Hoof path of leg `leg` (hoof order) at phase u.
void hoof_path(const GaitShape& g, int leg, float u, float& off, float& lift, float& fold, float& pastern) {
  const bool front = leg >= 2;
  const float d = g.f.duty, S = g.stride;
  const float k = 0.9f;
  // Phase since this hoof landed. In the walk, the left hind lands at 0.78, so at u = 0.1 this is
  // 0.32; that is 0.516 of its stance, and the hoof is about 0.009 behind its rest position.
  const float st = frac(u - g.f.down[leg]);
  // The cannon's angle at landing and at lift-off, by the same formula and limits as in the
  // stance. The swing blends from a_end back to a_start, so the fold meets the stance without a
  // jump at both ends. For the walk they are about -0.25 and 0.25.
  const float a_start = std::clamp(-k * (S / 2), -0.35f, 0.35f),
              a_end = std::clamp(k * (S / 2), -0.35f, 0.35f);
  if (st < d) {
    const float t = st / d;
    // Moves at an even rate from S/2 to -S/2, as a planted hoof does under a body travelling at
    // constant speed.
    off = S / 2 - S * t;
    lift = 0;
    fold = std::clamp(-k * off, -0.35f, 0.35f);
    pastern = 0;
  } else {
    const float t = (st - d) / (1 - d);
    // A cosine ease carries the hoof back to S/2, slow at both ends and fastest in the middle of
    // the swing.
    const float e = 0.5f - 0.5f * std::cos(PI * t);
    off = -S / 2 + S * e;
    // The power below 1 brings the highest point forward, to about t = 0.42, so the hoof is picked
    // up faster than it is set down.
    const float arc = std::sin(PI * std::pow(t, 0.8f));
    lift = (front ? g.lift_front : g.lift_hind) * arc;
    const float fold_amp = front ? g.fold_front : g.fold_hind;
    fold = a_end * (1 - t) + a_start * t + fold_amp * arc;
    pastern = fold * 1.15f;
  }
}

}  // namespace

// Gives out the landing times that the poses use, so that whatever is timed to the hooves agrees
// with them. A motion without steps returns false and leaves out unchanged.
bool footfalls(Motion m, Footfalls& out) {
  GaitShape g;
  if (!gait_shape(m, g)) return false;
  out = g.f;
  return true;
}

// Runs in a fixed order: local rotations are chosen, forward turns them into a pose, the pelvis is
// moved by the bob, and the legs are solved last. The legs have to follow the body's final place,
// or the bob would drag the hooves off the ground. In the repeating motions the waves make whole
// turns as u goes from 0 to 1, so the ends match.
geo::Pose horse_pose(const geo::Skeleton& s, Motion m, float u) {
  std::vector<Quat> local(std::size_t(s.size()));
  auto L = [&](const char* n) -> Quat& { return local[std::size_t(s.find(n))]; };
  const float tw = 2 * PI * u;
  float bob = 0, pitch = 0, roll = 0;
  float neck_pitch = 0, neck_yaw = 0, head_pitch = 0, tail_yaw = 0, tail_lift = 0, ear = 0;
  switch (m) {
    case Motion::idle:
      bob = 0.004f * std::sin(tw);
      neck_pitch = 0.03f * std::sin(tw + 0.5f);
      tail_yaw = 0.12f * std::sin(tw * 2);
      // A single ear flick: up between 0.55 and 0.62, held, and back by 0.78.
      ear = 0.35f * smoothstep(0.55f, 0.62f, u) * (1 - smoothstep(0.7f, 0.78f, u));
      break;
    case Motion::walk:
      bob = -0.012f * std::cos(2 * tw);
      neck_pitch = 0.07f * std::sin(2 * tw);
      tail_yaw = 0.08f * std::sin(tw);
      break;
    case Motion::trot:
    case Motion::turn_left:
    case Motion::turn_right:
      // Two bounces a cycle, lowest at u = 0.47 and 0.97. Those are the middles of the two
      // stances, which begin at 0.27 and 0.77 and last 0.40.
      bob = -0.035f * std::cos(2 * (tw - 2 * PI * 0.47f));
      neck_pitch = 0.04f * std::cos(2 * (tw - 2 * PI * 0.47f));
      tail_lift = 0.15f;
      if (m == Motion::turn_left) {
        roll = -0.07f;
        neck_yaw = 0.12f;
      } else if (m == Motion::turn_right) {
        roll = 0.07f;
        neck_yaw = -0.12f;
      }
      break;
    case Motion::gallop:
      pitch = 0.07f * std::sin(tw - 2 * PI * 0.1f);
      bob = -0.04f * std::cos(tw - 2 * PI * 0.3f);
      neck_pitch = -0.12f * std::sin(tw - 2 * PI * 0.1f);
      tail_lift = 0.45f;
      break;
    case Motion::backup:
      bob = -0.01f * std::cos(2 * tw);
      neck_pitch = -0.12f;
      head_pitch = 0.15f;
      break;
    case Motion::graze: {
      // The neck goes down by 0.35, stays there until 0.7 and is back at 1, so the pose starts and
      // ends with the neck level. The toss and paw windows work the same way.
      const float e = smoothstep(0.0f, 0.35f, u) * (1 - smoothstep(0.7f, 1.0f, u));
      neck_pitch = 1.45f * e;
      head_pitch = 0.25f * e + 0.05f * e * std::sin(tw * 6);
      tail_yaw = 0.12f * std::sin(tw * 2);
      break;
    }
    case Motion::toss: {
      const float e = smoothstep(0.0f, 0.2f, u) * (1 - smoothstep(0.75f, 1.0f, u));
      neck_pitch = -0.25f * e;
      neck_yaw = 0.25f * e * std::sin(tw * 3);
      ear = -0.4f * e;
      tail_yaw = 0.3f * e * std::sin(tw * 2);
      break;
    }
    case Motion::paw: {
      const float e = smoothstep(0.0f, 0.2f, u) * (1 - smoothstep(0.8f, 1.0f, u));
      neck_pitch = 0.25f * e;
      tail_yaw = 0.1f * std::sin(tw * 2);
      break;
    }
  }
  // Roll and pitch go in at the pelvis, which carries the trunk, and Spine2 takes half the pitch
  // back so that the forehand and neck swing less.
  L("Pelvis") = geo::rot_x(roll) * geo::rot_y(pitch);
  L("Spine2") = geo::rot_y(-pitch * 0.5f);
  // The shares add up to 1 for both yaw and pitch, so the three joints together make the full
  // bend, and the head gives back 0.3 of the pitch. Grazing at 1.45 splits into 0.725, 0.435 and
  // 0.29.
  L("Neck1") = geo::rot_z(neck_yaw * 0.4f) * geo::rot_y(neck_pitch * 0.5f);
  L("Neck2") = geo::rot_z(neck_yaw * 0.3f) * geo::rot_y(neck_pitch * 0.3f);
  L("Neck3") = geo::rot_z(neck_yaw * 0.3f) * geo::rot_y(neck_pitch * 0.2f);
  L("Head") = geo::rot_y(head_pitch - neck_pitch * 0.3f);
  L("EarL") = geo::rot_y(-ear);
  L("EarR") = geo::rot_y(-ear * 0.6f);
  // The turns add up down the chain, so the tip swings through twice tail_yaw. The lift must come
  // after this loop, which would overwrite it, and goes on the first joint alone.
  for (const char* t : {"Tail1", "Tail2", "Tail3", "Tail4"}) L(t) = geo::rot_z(tail_yaw * 0.5f);
  L("Tail1") = geo::rot_y(-tail_lift) * L("Tail1");
  geo::Pose p;
  geo::forward(s, local, p);
  const int pelvis = s.find("Pelvis");
  geo::set_position(s, p, pelvis, p.pos[std::size_t(pelvis)] + V3(0, 0, bob));

  static const char* const LEG[4] = {"LtLegFtH", "RtLegFtH", "LtArmF", "RtArmF"};
  GaitShape g;
  // Standing motions place their legs as well, with zero offsets, so that the hooves stay at rest
  // while the body moves.
  if (gait_shape(m, g)) {
    for (int leg = 0; leg < 4; ++leg) {
      float off, lift, fold, pastern;
      hoof_path(g, leg, u, off, lift, fold, pastern);
      place_leg(s, p, LEG[leg], leg >= 2, off, lift, fold, pastern);
    }
  } else {
    for (int leg = 0; leg < 4; ++leg) {
      float off = 0, lift = 0, fold = 0;
      // Leg 3 is the right fore. Its window lies inside the one that lowers the neck, so the neck
      // moves first. At full strength the hoof sweeps 0.10 either way and stays between 0.024 and
      // 0.12 above the ground.
      if (m == Motion::paw && leg == 3) {
        const float e = smoothstep(0.1f, 0.25f, u) * (1 - smoothstep(0.75f, 0.9f, u));
        off = 0.10f * e * std::sin(tw * 3);
        lift = 0.12f * e * (0.6f + 0.4f * std::cos(tw * 3));
        fold = 1.0f * e;
      }
      place_leg(s, p, LEG[leg], leg >= 2, off, lift, fold, fold * 1.1f);
    }
  }
  return p;
}

// Carries the seat as a fixed offset from Spine1, (0.06, 0, 0.31) at rest, turned by the joint's
// rotation. At rest this gives back SEAT_REST, and in motion it follows the bob, roll and pitch
// already in the pose.
void saddle_frame(const geo::Skeleton& s, const geo::Pose& p, V3& pos, Quat& rot) {
  const int sp = s.find("Spine1");
  rot = p.rot[std::size_t(sp)];
  pos = p.pos[std::size_t(sp)] + rot.rotate(SEAT_REST - s[sp].rest);
}

}  // namespace actors
