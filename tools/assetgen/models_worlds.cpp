// The world files: arenas with their trees, flowers and fences, the props
// (barrel, arrows, start line, light glows) and the backdrop scenes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/geometry.h"
#include "tools/assetgen/geometry_tree.h"
#include "tools/assetgen/manifest.h"
#include "tools/assetkit/materials_writer.h"

namespace {

using geo::Builder;
using geo::hash01;
using geo::PI;
using geo::V3;

// Builds arenas, props and backdrops as triangle geometry and writes each as a .world file with
// its .materials list beside it. Each scene is assembled in a fresh Builder, whose current
// material, colour and emissive state carries over from one shape to the next, and then goes
// through write_world, which stops the whole run if the format's limits are exceeded. Arenas,
// stalls, the desk and the light glows then ask one shared TextureNeeds for the pictures of their
// materials, while the flat cards write their own. Arena pieces are separate files in the same
// coordinates, so they fit together only while they use the same fence polygon and look. Placement
// comes from hashes of fixed seeds, not from a random generator. write_worlds drives it all.
struct P2 {
  float x, y;
};

// The fence polygons of the arenas (the horse slides along these).
const std::vector<P2> CORRAL_FENCE = {
    {33.318f, -4.937f},  {33.318f, 4.542f},   {4.822f, 4.542f},     {-8.229f, 29.864f},   {-10.09f, 32.041f},
    {-67.072f, 32.041f}, {-70.225f, 28.877f}, {-70.225f, -21.782f}, {-67.057f, -23.606f}, {-6.904f, -23.606f},
    {-3.574f, -22.098f}, {4.857f, -4.937f},   {33.318f, -4.937f}};
// Counter-clockwise, with the start repeated at the end as the segment loops need. The last point
// lies 0.25 beyond the first in x but at the same y, so the closing edge is horizontal, inside()
// skips it, and the last segment already passes over the first point.
const std::vector<P2> PASTURE_FENCE = {
    {33.07f, -61.51f},  {32.7f, -7.0f},    {33.43f, 61.26f},   {5.25f, 61.04f},     {-9.94f, 88.48f},
    {-126.16f, 88.56f}, {-129.4f, 85.39f}, {-129.47f, -77.7f}, {-126.26f, -79.63f}, {-5.85f, -79.73f},
    {-4.05f, -78.05f},  {3.25f, -61.51f},  {33.32f, -61.51f}};

bool inside(const std::vector<P2>& poly, float x, float y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const P2 &a = poly[i], &b = poly[j];
    // The strict comparison on both ends makes a corner shared by two edges count once. It also
    // rejects horizontal edges before the division, so b.y - a.y is not zero there.
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Shortest distance to the outline, the same for points on either side of it. Unlike inside(), it
// does not join the last point to the first, so the polygon must repeat its start; with fewer than
// two points it returns 1e9.
float distance_to_poly(const std::vector<P2>& poly, float x, float y) {
  float best = 1e9f;
  for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
    const V3 a(poly[i].x, poly[i].y, 0), b(poly[i + 1].x, poly[i + 1].y, 0), p(x, y, 0);
    const V3 d = b - a;
    // Projects p on the segment and clamps to its ends. The floor of 1e-6 keeps a zero-length
    // segment from dividing by zero; t is then 0 and the distance is taken to a.
    float t = std::clamp(geo::dot(p - a, d) / std::max(1e-6f, geo::dot(d, d)), 0.0f, 1.0f);
    best = std::min(best, geo::length(p - (a + d * t)));
  }
  return best;
}

// Textures the worlds' materials need, made once per folder.
struct TextureNeeds {
  // Full names, folder included, so the same material in two folders is made twice, once for each.
  std::set<std::string> made;
  // Names the manifest lists as textures; need() leaves these alone.
  std::set<std::string> shipped;
  TextureNeeds() {
    for (const auto& t : manifest::texture_files()) shipped.insert(t);
  }
  // Makes a texture unless it is shipped or already made. The key is the name without kind or rgb,
  // so the first request in a folder decides how the picture looks and later ones with another
  // tint are ignored.
  void need(const std::string& root, const std::string& folder, const std::string& material, Surface kind,
            unsigned rgb = 0) {
    // The backslash and the _0.tga ending must match the manifest's spelling exactly, or the
    // lookup in shipped misses.
    const std::string name = folder + "textures\\" + material + "_0.tga";
    if (shipped.count(name) || made.count(name)) return;
    made.insert(name);
    write_surface_texture(root, folder, material, kind, rgb);
  }
};

// Light settings that write_world hands to encode_world. The defaults serve the daytime arenas;
// night, stalls, desk and ground markings override some of them.
struct Look {
  V3 sun{0.45f, 0.3f, 0.85f};
  float ambient = 0.6f, diffuse = 0.45f;
  bool night = false;
};

// Writes the geometry and then the material list under the same base name. The limit check comes
// first, so an oversized world leaves neither file behind.
void write_world(const std::string& root, const std::string& name, const Builder& b, const Look& look) {
  // The world reader takes at most 21845 triangles (16-bit first indices)
  // over at most 65535 vertices.
  if (b.triangle_count() > 21845 || b.vertex_count() > 65535) {
    std::fprintf(stderr, "assetgen: %s has %zu triangles over %zu vertices\n", name.c_str(),
                 b.triangle_count(), b.vertex_count());
    // Ends the whole tool with a failure code, so worlds later in the run are not written either.
    std::exit(1);
  }
  write_asset(root, name, b.encode_world(look.sun, look.ambient, look.diffuse));
  // Cuts the six characters of ".world", so the name must end in exactly that: barrel\barrel.world
  // keeps its first 13 characters and becomes barrel\barrel.materials.
  std::string list = name.substr(0, name.size() - 6) + ".materials";
  write_asset(root, list, assetkit::encode_materials(b.materials(), true));
}

// Picks the kind of picture by exact, case-sensitive name. Several materials share a kind, such as
// pine and leaves, and are told apart by the tint the caller passes.
Surface surface_of(const std::string& m) {
  static const std::pair<const char*, Surface> table[] = {{"grass", Surface::grass},
                                                          {"hills", Surface::hills},
                                                          {"dirt", Surface::dirt},
                                                          {"sand", Surface::sand},
                                                          {"sky", Surface::sky},
                                                          {"bark", Surface::bark},
                                                          {"leaves", Surface::leaves},
                                                          {"pine", Surface::leaves},
                                                          {"flowers", Surface::flowers},
                                                          {"fenceWhite", Surface::white_paint},
                                                          {"fence01", Surface::white_paint},
                                                          {"wFence", Surface::wood},
                                                          {"wfenceplain", Surface::wood},
                                                          {"pasturefence", Surface::wood},
                                                          {"planks", Surface::planks},
                                                          {"barnred", Surface::red_paint},
                                                          {"roof", Surface::planks},
                                                          {"stone", Surface::stone},
                                                          {"metal", Surface::metal},
                                                          {"hay", Surface::hay},
                                                          {"straw", Surface::hay},
                                                          {"leather", Surface::leather},
                                                          {"cloth", Surface::cloth},
                                                          {"paper", Surface::paper},
                                                          {"lightglow", Surface::glow},
                                                          {"plain", Surface::plain},
                                                          {"white", Surface::white_paint},
                                                          {"wood", Surface::wood},
                                                          {"trim", Surface::white_paint},
                                                          {"banner", Surface::cloth},
                                                          {"gold", Surface::metal},
                                                          {"water", Surface::plain}};
  for (const auto& e : table)
    if (m == e.first) return e.second;
  // A new material name that is not in the table lands here without any message, so add it above
  // if it needs a patterned surface.
  return Surface::plain;
}

// Requests a texture for each material the builder has used, so call it after the geometry is
// complete. The tints apply to four names; the others pass 0, which is also the default of need().
void need_all(const std::string& root, TextureNeeds& tex, const std::string& folder, const Builder& b) {
  for (const auto& m : b.materials()) {
    unsigned rgb = 0;
    if (m == "water") rgb = 0x3a6f8f;
    if (m == "pine") rgb = 0x2f5a2a;
    if (m == "gold") rgb = 0xd4a53a;
    if (m == "barnred") rgb = 0x9a2b22;
    tex.need(root, folder, m, surface_of(m), rgb);
  }
}

// Sky dome with a gradient toward the horizon.
void sky(Builder& b, float radius, unsigned zenith, unsigned horizon) {
  b.material("sky");
  b.emissive(true);
  // Both counts are taken before the loft, so the flip and the recolouring below touch the dome
  // and nothing built earlier.
  const std::size_t first = b.triangle_count();
  const std::size_t v0 = b.vertex_count();
  std::vector<geo::Ring> rings;
  for (int r = 0; r <= 8; ++r) {
    const float t = float(r) / 8.0f;
    // The angle starts a little below the horizon and ends straight up. With radius 420 the lowest
    // ring lies at about z -53.6, well under the ground, so the rim stays out of sight.
    const float a = -0.08f + t * (PI / 2 + 0.08f);
    geo::Ring g;
    g.centre = V3(0, 0, radius * std::sin(a) - 20.0f);
    g.side = V3(1, 0, 0);
    g.up = V3(0, 1, 0);
    // The cosine falls to about zero at the top, so the last ring is held at radius 1 instead of
    // collapsing to a point.
    g.side_radius = g.up_radius = std::max(1.0f, radius * std::cos(a));
    rings.push_back(g);
  }
  b.loft(rings, 24, false, false, 0.004f);
  // The dome is looked at from within, so its triangles are turned to face inward.
  b.flip_from(first);
  auto& vs = b.vertices();
  for (std::size_t i = v0; i < vs.size(); ++i) {
    // Undoes the 20 units by which the rings were lowered, giving 0 at the horizon and 1 at the
    // zenith. The clamp gives the part below the horizon the plain horizon colour.
    const float h = std::clamp((vs[i].p.z + 20.0f) / radius, 0.0f, 1.0f);
    // Blends one colour channel. The square root brings the zenith colour in quickly: at h 0.25
    // the blend is already half way, so a day sky's red goes from 0xcf to 0x8f.
    auto mix = [&](int sh) {
      float a = float((horizon >> sh) & 0xff), c = float((zenith >> sh) & 0xff);
      return std::uint32_t(a + (c - a) * std::sqrt(h));
    };
    vs[i].colour = 0xff000000u | (mix(16) << 16) | (mix(8) << 8) | mix(0);
    vs[i].u = float(i - v0) * 0.0f + vs[i].u * 4.0f;
  }
  // The arena goes on using the same builder, so without this the hills and ground would be
  // emissive too.
  b.emissive(false);
}

// Rolling hills in a ring around the arena.
void hills(Builder& b, float r0, float r1, std::uint32_t seed, unsigned rgb) {
  b.material("hills");
  b.colour(rgb);
  const int na = 48, nr = 8;
  for (int i = 0; i < na; ++i)
    for (int k = 0; k < nr; ++k) {
      // Gives a grid point of the ring. Taking the column modulo na puts column 48 exactly on
      // column 0, position and height alike, so the ring closes without a crack.
      auto pt = [&](int ii, int kk) {
        const float a = 2 * PI * float(ii % na) / na, r = r0 + (r1 - r0) * float(kk) / nr;
        // Height grows with the square of t, so the slope starts flat. At the inner edge it is
        // -0.05, just under the grass at -0.02, which hides the join.
        const float t = float(kk) / nr;
        const float h =
            t * t * (18.0f + 30.0f * geo::value_noise(float(ii % na) * 0.35f, float(kk) * 0.5f, seed));
        return V3(r * std::cos(a), r * std::sin(a), h - 0.05f);
      };
      const V3 a = pt(i, k), c = pt(i + 1, k), d = pt(i + 1, k + 1), e = pt(i, k + 1);
      // Wound as the ground is, facing up toward the arena; the picture's
      // green foot of the ridges repeated around the ring.
      // (Three segments to a picture: the coordinates stay within it.)
      const float u0 = float(i % 3) / 3.0f, u1 = float(i % 3 + 1) / 3.0f;
      // Each of the 8 rows takes 0.01 of the picture's height, from 0.99 at the foot to 0.91 at
      // the outer edge.
      const float v0 = 0.99f - 0.08f * float(k) / nr, v1 = 0.99f - 0.08f * float(k + 1) / nr;
      b.triangle(a, e, d, u0, v0, u0, v1, u1, v1);
      b.triangle(a, d, c, u0, v0, u1, v1, u1, v0);
    }
}

// Flat ground: a grass plane with the arena's floor laid inside its fence.
void ground(Builder& b, const std::vector<P2>& fence, const char* floor, float half, bool floor_inside) {
  // The renderer clamps texture coordinates, so a picture repeats only by
  // the geometry: each cell of the ground and of the floor holds it once.
  b.material("grass");
  b.colour(0xffffff);
  const int cells = 48;
  // A half size of 150 gives cells of 6.25 units, and the pasture's 190 gives about 7.9.
  const float side = 2.0f * half / float(cells);
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const float x = -half + side * float(i), y = -half + side * float(j);
      // The grass lies 0.02 under the floor at height 0, so the two do not flicker where they
      // overlap.
      b.quad(V3(x, y, -0.02f), V3(x + side, y, -0.02f), V3(x + side, y + side, -0.02f),
             V3(x, y + side, -0.02f));
    }
  if (!floor_inside) return;
  b.material(floor);
  // Starts inverted, so the first fence point sets all four bounds.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const P2& p : fence) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  const float cell = 2.0f;
  // The grid reaches 2 units past the bounds so that cells straddling the fence are considered as
  // well.
  for (float x = std::floor(x0) - 2; x < x1 + 2; x += cell)
    for (float y = std::floor(y0) - 2; y < y1 + 2; y += cell) {
      const float cx = x + cell / 2, cy = y + cell / 2;
      // Cells are judged by their centre. One cut by a fence parallel to the grid has its centre
      // at most 1 unit outside, so the limit of 1.2 keeps it and the floor reaches under the
      // rails.
      if (!inside(fence, cx, cy) && distance_to_poly(fence, cx, cy) > 1.2f) continue;
      const float shade = 0.92f + 0.08f * geo::value_noise(cx * 0.2f, cy * 0.2f, 7);
      // Equal red, green and blue darken the picture without tinting it; a noise of 0.5 gives
      // shade 0.96 and c 244.
      const unsigned c = unsigned(255 * shade);
      b.colour((c << 16) | (c << 8) | c);
      b.quad(V3(x, y, 0.0f), V3(x + cell, y, 0.0f), V3(x + cell, y + cell, 0.0f), V3(x, y + cell, 0.0f));
    }
  b.colour(0xffffff);
}

// Posts and rails along a polyline, `rails` rails up to height.
void fence_line(Builder& b, const std::vector<P2>& line, const char* post_mat, const char* rail_mat,
                float height, int rails, float spacing, float outward = 0.0f) {
  // Walks from point to point without closing the line, so a ring must repeat its first point.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const V3 a(line[i].x, line[i].y, 0), c(line[i + 1].x, line[i + 1].y, 0);
    V3 d = c - a;
    const float len = geo::length(d);
    // Too short to have a direction; dividing by its length would blow up.
    if (len < 0.01f) continue;
    d = d * (1.0f / len);
    const V3 n(d.y, -d.x, 0);  // outward for a counter-clockwise polygon
    const V3 off = n * outward;
    const float yaw = std::atan2(d.y, d.x);
    // Rounding up keeps the gaps at or under the spacing. The corral's first side is 9.479 long,
    // which at 2.5 needs 4 posts about 2.37 apart.
    const int posts = std::max(1, int(std::ceil(len / spacing)));
    b.material(post_mat);
    for (int k = 0; k < posts; ++k) {
      // k stops before the end of the segment, because the next segment places its first post
      // there. In a closed ring the last corner is covered by the first segment.
      const V3 p = a + d * (len * float(k) / float(posts)) + off;
      // Box sizes are half extents: the centre and half height are equal, so a post stands on the
      // ground and ends 0.1 above the top rail's centre.
      b.box_yaw(p + V3(0, 0, height / 2 + 0.05f), V3(0.07f, 0.07f, height / 2 + 0.05f), yaw, 2.0f);
    }
    b.material(rail_mat);
    for (int r = 0; r < rails; ++r) {
      // Spreads rails from 35% of the height to the full height: four rails at 1.5 lie at 0.525,
      // 0.85, 1.175 and 1.5. The max keeps a single rail from dividing by zero and puts it at 35%.
      const float z = height * (0.35f + 0.65f * float(r) / std::max(1, rails - 1));
      // One box spans the whole segment, 0.05 longer at each end to close the corners. Shifted
      // 0.08 outward, it bites slightly into the posts, whose half width is 0.07.
      b.box_yaw((a + c) * 0.5f + off + n * 0.08f + V3(0, 0, z), V3(len / 2 + 0.05f, 0.025f, 0.075f), yaw,
                0.5f);
    }
  }
}

// One deciduous or conifer tree.
void tree(Builder& b, const V3& at, float size, std::uint32_t seed, bool conifer) {
  b.material("bark");
  b.colour(0xffffff);
  b.cylinder(at, 0.18f * size, 2.6f * size, 8, false);
  if (conifer) {
    b.material("pine");
    for (int k = 0; k < 3; ++k) {
      const float g = 0.85f + 0.15f * hash01(seed, std::uint32_t(k));
      const unsigned c = unsigned(200 * g);
      b.colour((c / 2 << 16) | (c << 8) | (c / 2));
      // The tiers start 1.5 apart but are 2.6 tall, so they overlap and no trunk shows between
      // them. Radii shrink from 2.0 to 1.0, and the tip ends at 6.8, all times size.
      b.cone(at + V3(0, 0, (1.2f + 1.5f * float(k)) * size), (2.0f - 0.5f * float(k)) * size, 2.6f * size,
             10);
    }
    b.colour(0xffffff);
    return;
  }
  b.material("leaves");
  for (int k = 0; k < 3; ++k) {
    // The offsets 10, 20, 30 and 40 give position, radius and shade their own hash inputs; sharing
    // one would tie, say, large crowns to bright ones.
    const float ox = (hash01(seed, std::uint32_t(10 + k)) - 0.5f) * 1.6f * size;
    const float oy = (hash01(seed, std::uint32_t(20 + k)) - 0.5f) * 1.6f * size;
    const float r = (1.3f + 0.7f * hash01(seed, std::uint32_t(30 + k))) * size;
    const float g = 0.8f + 0.2f * hash01(seed, std::uint32_t(40 + k));
    const unsigned gc = unsigned(235 * g), rc = unsigned(200 * g), bc = unsigned(160 * g);
    b.colour((rc << 16) | (gc << 8) | bc);
    b.ellipsoid(at + V3(ox, oy, (3.2f + 0.6f * float(k)) * size), V3(r, r * 0.95f, r * 0.8f), 10, 7);
  }
  b.colour(0xffffff);
}

// A band of trees outside a fence.
void tree_band(Builder& b, const std::vector<P2>& fence, std::uint32_t seed, int count, float r_min,
               float r_max, float conifer_share) {
  int placed = 0;
  // Rejected spots do not count as placed, so the tries are capped at 40 per wanted tree, 720 for
  // 18. A band with too little room ends up with fewer trees instead of looping forever.
  for (std::uint32_t k = 0; placed < count && k < std::uint32_t(count) * 40; ++k) {
    const float a = 2 * PI * hash01(seed, k * 3);
    const float r = r_min + (r_max - r_min) * hash01(seed, k * 3 + 1);
    // The band is an ellipse around (-18, 4), flattened to 90% in y, so r_min and r_max are
    // measured from there and not from the origin.
    const float x = -18.0f + r * std::cos(a), y = 4.0f + r * std::sin(a) * 0.9f;
    // Keeps trunks 6 units off the fence, which leaves room for the crowns and for the flower beds
    // 2.2 units outside it.
    if (inside(fence, x, y) || distance_to_poly(fence, x, y) < 6.0f) continue;
    // Each attempt gives its tree a different seed, so neighbours differ in shape as well as in
    // size.
    tree(b, V3(x, y, 0), 0.8f + 0.6f * hash01(seed, k * 3 + 2), seed * 977u + k,
         hash01(seed, k * 7) < conifer_share);
    ++placed;
  }
}

// Flower beds along the outside of a fence.
void flower_beds(Builder& b, const std::vector<P2>& fence, std::uint32_t seed, int count) {
  for (int k = 0; k < count; ++k) {
    // With 13 points this picks segment 0 to 11, so seg + 1 stays in range. That relies on hash01
    // staying below 1: exactly 1 would read past the last point.
    const std::size_t seg = std::size_t(hash01(seed, std::uint32_t(k)) * float(fence.size() - 1));
    const P2 a = fence[seg], c = fence[seg + 1];
    // Stays within 15% to 85% of the segment, to keep beds off the corners.
    const float t = 0.15f + 0.7f * hash01(seed, std::uint32_t(k + 100));
    V3 d(c.x - a.x, c.y - a.y, 0);
    const float len = geo::length(d);
    // A bed is 2.6 long and does not fit. The pick is dropped without another try, so count is an
    // upper limit; the corral's 2.86 long corner piece is skipped this way.
    if (len < 3.0f) continue;
    d = d * (1.0f / len);
    const V3 n(d.y, -d.x, 0);
    const V3 p = V3(a.x, a.y, 0) + d * (len * t) + n * 2.2f;
    b.material("wood");
    b.colour(0xffffff);
    b.box_yaw(p + V3(0, 0, 0.12f), V3(1.3f, 0.45f, 0.12f), std::atan2(d.y, d.x), 1.0f);
    b.material("flowers");
    for (int f = 0; f < 7; ++f) {
      // Seven flowers from -1.08 to 1.08, inside the box's half length of 1.3.
      const float ox = (float(f) - 3.0f) * 0.36f;
      const V3 q = p + d * ox + n * ((hash01(seed, std::uint32_t(k * 31 + f)) - 0.5f) * 0.4f);
      static const unsigned palette[] = {0xe8403a, 0xf2d23c, 0xf0f0f0, 0xb84ad8, 0xf08ab8, 0xf29a2e};
      b.colour(palette[std::size_t(hash01(seed, std::uint32_t(k * 17 + f)) * 6) % 6]);
      b.ellipsoid(q + V3(0, 0, 0.32f), V3(0.2f, 0.2f, 0.14f), 6, 4);
    }
  }
  b.colour(0xffffff);
}

// A wooden building: walls, a pitched roof and a door.
void building(Builder& b, const V3& c, float w, float d, float h, float yaw, const char* wall) {
  b.material(wall);
  b.colour(0xffffff);
  b.box_yaw(c + V3(0, 0, h / 2), V3(w / 2, d / 2, h / 2), yaw, 0.5f);
  b.material("roof");
  b.colour(0x8a8a8a);
  const float cs = std::cos(yaw), sn = std::sin(yaw);
  // Turns a point in the building's own frame by yaw and moves it to c, so roof and gables follow
  // the walls that box_yaw turns.
  auto at = [&](float x, float y, float z) { return c + V3(x * cs - y * sn, x * sn + y * cs, z); };
  const float o = 0.4f;
  // The ridge runs along the building's own x axis, 0.45 of the depth above the walls: the barn,
  // 10 deep with walls of 5, peaks at 9.5. The second slope lists its corners from the opposite
  // end so that both face upward.
  b.quad(at(-w / 2 - o, -d / 2 - o, h), at(w / 2 + o, -d / 2 - o, h), at(w / 2 + o, 0, h + d * 0.45f),
         at(-w / 2 - o, 0, h + d * 0.45f), 0, 0, w / 2, d / 2);
  b.quad(at(w / 2 + o, d / 2 + o, h), at(-w / 2 - o, d / 2 + o, h), at(-w / 2 - o, 0, h + d * 0.45f),
         at(w / 2 + o, 0, h + d * 0.45f), 0, 0, w / 2, d / 2);
  b.colour(0xffffff);
  b.material("trim");
  // Closes the triangular gap between wall top and roof at each end.
  b.triangle(at(w / 2, -d / 2, h), at(w / 2, d / 2, h), at(w / 2, 0, h + d * 0.45f), 0, 0, 1, 0, 0.5f, 1);
  b.triangle(at(-w / 2, d / 2, h), at(-w / 2, -d / 2, h), at(-w / 2, 0, h + d * 0.45f), 0, 0, 1, 0, 0.5f, 1);
  // The door is centred on the +x wall's plane, so half its thickness, 0.05, stands proud and the
  // wall does not cover it.
  b.box_yaw(c + V3(w / 2 * cs, w / 2 * sn, 1.2f), V3(0.05f, 1.0f, 1.2f), yaw, 1.0f);
}

// What sets one arena apart. The flags choose geometry, light and file name in the functions
// below, and where they clash pasture wins over competition in the name.
struct Arena {
  // File names are appended directly, so it must end with a backslash.
  std::string folder;
  std::vector<P2> fence;
  bool night = false;
  bool competition = false;
  bool pasture = false;
};

// Shared by the arena's main file and its trees, flowers and fence, so pieces written as separate
// worlds are lit alike.
Look arena_look(const Arena& a) {
  Look l;
  if (a.night) {
    l.ambient = 0.28f;
    l.diffuse = 0.22f;
    l.sun = V3(-0.3f, 0.5f, 0.8f);
  }
  return l;
}

// Builds the scenery that the trees, flowers and fence files stand in. The state set in the
// builder runs from block to block, so each block that tints or glows must put white or
// non-emissive back.
void arena_main(const std::string& root, TextureNeeds& tex, const Arena& a, const std::string& file) {
  Builder b;
  const Look look = arena_look(a);
  if (a.night) sky(b, 420, 0x0a1030, 0x2a3560);
  else sky(b, 420, 0x4f86d0, 0xcfe3f2);
  // The inner radius equals the half size passed to ground(), so the ring begins on or inside the
  // square's edge and leaves no gap. The outer 400 stays within the sky's radius of 420.
  hills(b, a.pasture ? 190.0f : 150.0f, 400.0f, a.pasture ? 11u : 5u, a.night ? 0x4a5a6a : 0xffffff);
  ground(b, a.fence, a.pasture ? "grass" : "sand", a.pasture ? 190.0f : 150.0f, !a.pasture);
  if (a.pasture) {
    // A pond and a dirt track across the field.
    b.material("water");
    b.colour(0xffffff);
    b.emissive(false);
    std::vector<geo::Ring> pond;
    for (int r = 0; r < 2; ++r) {
      geo::Ring g;
      g.centre = V3(-80, 40, 0.01f + 0.001f * float(r));
      g.side = V3(1, 0, 0);
      g.up = V3(0, 1, 0);
      // The second ring shrinks to a thousandth of the first, so the loft between them becomes a
      // flat 24-sided disc that needs no cap.
      g.side_radius = 12.0f * (1 - 0.999f * float(r));
      g.up_radius = 7.0f * (1 - 0.999f * float(r));
      pond.push_back(g);
    }
    b.loft(pond, 24, false, false);
    b.material("dirt");
    for (int k = 0; k < 30; ++k) {
      const float x0 = 10.0f - 4.5f * float(k), x1 = x0 - 4.5f;
      // The far end uses the sine of k + 1, which is the next piece's near end, so the 30 pieces
      // join into one track from x 10 to -125.
      const float y0 = 6.0f * std::sin(float(k) * 0.35f), y1 = 6.0f * std::sin(float(k + 1) * 0.35f);
      b.quad(V3(x0, y0 - 1.5f, 0.005f), V3(x0, y0 + 1.5f, 0.005f), V3(x1, y1 + 1.5f, 0.005f),
             V3(x1, y1 - 1.5f, 0.005f), 0, 0, 1, 1);
    }
  } else {
    // A barn and a tack shed beside the arena.
    building(b, V3(-40, 50, 0), 16, 10, 5, 0.0f, "barnred");
    building(b, V3(30, 22, 0), 8, 6, 3.5f, 0.4f, "planks");
  }
  if (a.competition) {
    // Stands on the north side with a crowd, banners along the fence.
    b.material("planks");
    // Centre and half height are equal, so every step rests on the ground, with tops at 0.8, 1.7
    // and so on by 0.9. The stands end at about y 44.6, just short of the barn's walls at 45;
    // widening them would run into it.
    for (int step = 0; step < 5; ++step)
      b.box(V3(-38, 38.0f + 1.2f * float(step), 0.4f + 0.45f * float(step)),
            V3(20.0f, 0.6f, 0.4f + 0.45f * float(step)), 0.5f);
    b.material("roof");
    b.box(V3(-38, 41, 5.2f), V3(20.5f, 3.6f, 0.1f), 0.5f);
    for (int p = 0; p < 6; ++p)
      b.box(V3(-58.0f + 8.0f * float(p), 44.0f, 2.6f), V3(0.12f, 0.12f, 2.6f), 1.0f);
    b.material("cloth");
    // Four rows of 26 seats on the lower steps; the fifth step stays empty. The row heights follow
    // the steps' rise of 0.9 and depth of 1.2, so change them together.
    for (int row = 0; row < 4; ++row)
      for (int s = 0; s < 26; ++s) {
        // Leaves about three seats in ten empty. The hash depends on the seat alone, so the day
        // and night arenas get the same crowd.
        if (hash01(std::uint32_t(row * 100 + s), 3) < 0.3f) continue;
        static const unsigned shirts[] = {0xd03c3c, 0x3c6fd0, 0xf0f0f0, 0x46a046,
                                          0xe0c040, 0x804090, 0xe08040};
        b.colour(shirts[std::size_t(hash01(std::uint32_t(row * 100 + s), 9) * 7) % 7]);
        const V3 base(-56.0f + 1.4f * float(s), 38.2f + 1.2f * float(row), 0.85f + 0.9f * float(row));
        b.box(base + V3(0, 0, 0.35f), V3(0.22f, 0.16f, 0.35f), 1.0f);
        b.colour(0xe0b090);
        // The head starts at 0.70 above the seat, exactly where the body box ends.
        b.box(base + V3(0, 0, 0.82f), V3(0.11f, 0.11f, 0.12f), 1.0f);
      }
    b.colour(0xffffff);
    b.material("banner");
    static const unsigned banners[] = {0xc8283c, 0x2850c8, 0xe8c020};
    for (int k = 0; k < 9; ++k) {
      b.colour(banners[k % 3]);
      // Hung at y 32.6, just outside the fence side at 32.041, and 4.4 wide at a pitch of 6.5.
      b.box(V3(-62.0f + 6.5f * float(k), 32.6f, 1.0f), V3(2.2f, 0.03f, 0.5f), 1.0f);
    }
    b.colour(0xffffff);
  }
  if (a.night) {
    // Light poles at the arena's corners; their glows are a world of their own.
    b.material("metal");
    // The same five points are listed in write_light_glow and must be changed there too. The comma
    // joins pole and lamp into one loop body; a semicolon would leave the box outside the loop,
    // without p.
    for (const P2& p : {P2{-72, 34}, P2{-72, -26}, P2{8, -26}, P2{8, 34}, P2{36, 8}})
      b.cylinder(V3(p.x, p.y, 0), 0.2f, 12.0f, 8, true),
          b.box(V3(p.x, p.y, 12.2f), V3(1.0f, 0.4f, 0.3f), 1.0f);
  }
  write_world(root, a.folder + file, b, look);
  need_all(root, tex, a.folder, b);
}

// Each call makes one tree file from its own ring and seed. The pasture gets more trees and a
// larger share of conifers.
void arena_trees(const std::string& root, TextureNeeds& tex, const Arena& a, const std::string& file,
                 std::uint32_t seed, float r_min, float r_max) {
  Builder b;
  tree_band(b, a.fence, seed, a.pasture ? 26 : 18, r_min, r_max, a.pasture ? 0.45f : 0.25f);
  write_world(root, a.folder + file, b, arena_look(a));
  need_all(root, tex, a.folder, b);
}

void arena_flowers(const std::string& root, TextureNeeds& tex, const Arena& a, const std::string& file,
                   std::uint32_t seed) {
  Builder b;
  flower_beds(b, a.fence, seed, 8);
  write_world(root, a.folder + file, b, arena_look(a));
  need_all(root, tex, a.folder, b);
}

// The pasture's fence is lower, with 3 rails instead of 4. A positive outward moves posts and
// rails away from the enclosed side.
void arena_fence(const std::string& root, TextureNeeds& tex, const Arena& a, const std::string& file,
                 const char* post, const char* rail, float outward) {
  Builder b;
  fence_line(b, a.fence, post, rail, a.pasture ? 1.3f : 1.5f, a.pasture ? 3 : 4, 2.5f, outward);
  write_world(root, a.folder + file, b, arena_look(a));
  need_all(root, tex, a.folder, b);
}

// Writes the main file, then one world for each tree and flower name; the fence is left to the
// caller, who picks its name and materials.
void write_arena(const std::string& root, TextureNeeds& tex, const Arena& a,
                 const std::vector<std::string>& trees, const std::vector<std::string>& flowers) {
  // Pasture is tested first and night is not tested at all, so the night arena's file is also
  // called corralcomp.world and differs by its folder.
  arena_main(root, tex, a, a.pasture ? "pasture.world" : a.competition ? "corralcomp.world" : "corral.world");
  for (std::size_t i = 0; i < trees.size(); ++i) {
    // Each file gets the next ring, 14 units wide: the corrals start at 60 to 74, then 74 to 88.
    // The pasture starts at 130 because its fence reaches much farther out.
    const float r0 = (a.pasture ? 130.0f : 60.0f) + 14.0f * float(i);
    // Seeds step by 13 and night adds 7, so no night file repeats a day file's seed.
    arena_trees(root, tex, a, trees[i], std::uint32_t(101 + i * 13 + (a.night ? 7 : 0)), r0, r0 + 14.0f);
  }
  // These seeds ignore night, so the day and night competition arenas share the same flower beds.
  for (std::size_t i = 0; i < flowers.size(); ++i)
    arena_flowers(root, tex, a, flowers[i], std::uint32_t(500 + i * 7));
}

// Props -------------------------------------------------------------------

void write_barrel(const std::string& root) {
  Builder b;
  b.material("barrel05");
  const float r = 0.3433815f, h = 1.106253f;
  std::vector<geo::Ring> rings;
  // zs and ks run in parallel, one height and one radius factor per ring; adding a ring means
  // extending both and the loop bound of 11. Pairs of close heights, such as 0.04 and 0.06, make
  // the sharp steps of the rims.
  const float zs[] = {0.0f, 0.04f, 0.06f, 0.3f, 0.32f, 0.553f, 0.79f, 0.81f, 1.05f, 1.07f, h};
  const float ks[] = {0.97f, 0.97f, 1.0f, 1.0f, 1.015f, 1.02f, 1.015f, 1.0f, 1.0f, 0.97f, 0.97f};
  for (int i = 0; i < 11; ++i) {
    geo::Ring g;
    g.centre = V3(0, 0, zs[i]);
    g.side = V3(1, 0, 0);
    g.up = V3(0, 1, 0);
    g.side_radius = g.up_radius = r * ks[i];
    rings.push_back(g);
  }
  const std::size_t v0 = b.vertex_count();
  b.loft(rings, 20, true, true, 1.0f);
  auto& vs = b.vertices();
  for (std::size_t i = v0; i < vs.size(); ++i) {
    const float z = vs[i].p.z;
    // Picks out the rings at both ends and the two hoops by height, so these limits must follow if
    // zs changes.
    const bool rim = z < 0.05f || z > 1.06f || (z > 0.29f && z < 0.33f) || (z > 0.78f && z < 0.82f);
    vs[i].colour = rim ? 0xffa0a0a0u : 0xffffffffu;
    // Replaces the loft's own v, so the picture spans the barrel once from bottom to top.
    vs[i].v = z / h;
  }
  Look look;
  write_world(root, "barrel\\barrel.world", b, look);
}

// A flat arrow on the ground pointing along -x; bend -1 turns it to its
// left (-y), +1 to its right.
void write_arrow(const std::string& root, const std::string& name, int bend) {
  Builder b;
  b.material("white");
  const float z = 0.03f, w = 0.22f;
  // centre and dir run in parallel, n + 1 entries each, since every slice reads entry i + 1.
  std::vector<V3> centre;
  std::vector<V3> dir;
  const int n = 10;
  for (int i = 0; i <= n; ++i) {
    const float t = float(i) / n;
    if (bend == 0) {
      centre.push_back(V3(0.8f - 1.2f * t, 0, z));
      dir.push_back(V3(-1, 0, 0));
    } else {
      // Sweeps about 69 degrees of a circle of radius 0.9. The curved arrow begins at the same
      // point as the straight one, (0.8, 0), heading along -x, and its shaft ends near x -0.04 and
      // y 0.58 to the chosen side.
      const float R = 0.9f, a = t * PI / 2.6f;
      const float s = bend < 0 ? -1.0f : 1.0f;
      centre.push_back(V3(0.8f - R * std::sin(a), s * R * (1 - std::cos(a)), z));
      // The derivative of the centre line, scaled to unit length, so the sides below stay square
      // to the curve.
      dir.push_back(V3(-std::cos(a), s * std::sin(a), 0));
    }
  }
  for (int i = 0; i < n; ++i) {
    // Each end of a slice uses the normal of its own point, so neighbouring slices share an edge
    // and the bend shows no cracks.
    const V3 n0(-dir[std::size_t(i)].y, dir[std::size_t(i)].x, 0),
        n1(-dir[std::size_t(i + 1)].y, dir[std::size_t(i + 1)].x, 0);
    const V3 a = centre[std::size_t(i)] - n0 * w, c = centre[std::size_t(i)] + n0 * w;
    const V3 d = centre[std::size_t(i + 1)] + n1 * w, e = centre[std::size_t(i + 1)] - n1 * w;
    const float v0 = float(i) / n, v1 = float(i + 1) / n;
    b.quad(a, e, d, c, 0, v0, 1, v1);
  }
  // The head continues in the last direction, 0.6 long and 1.0 wide against the shaft's 0.44; the
  // straight arrow's tip lands at x -1.
  const V3 tip_base = centre.back(), f = dir.back(), s(-f.y, f.x, 0);
  b.triangle(tip_base - s * 0.5f, tip_base + f * 0.6f, tip_base + s * 0.5f, 0, 0, 0.5f, 1, 1, 0);
  Look look;
  // Nearly all ambient, so the marking keeps an even brightness like paint.
  look.ambient = 0.95f;
  look.diffuse = 0.05f;
  write_world(root, "arrow\\" + name, b, look);
}

void write_start_line(const std::string& root) {
  Builder b;
  b.material("white");
  // Lies 0.02 above the arena floor at height 0 so that it is not hidden by it.
  b.quad(V3(-0.15f, -4.6f, 0.02f), V3(0.15f, -4.6f, 0.02f), V3(0.15f, 4.6f, 0.02f), V3(-0.15f, 4.6f, 0.02f),
         0, 0, 1, 8);
  for (float y : {-4.9f, 4.9f}) {
    b.box(V3(0, y, 0.9f), V3(0.06f, 0.06f, 0.9f), 1.0f);
    b.colour(0xd02020);
    // The pennant points away from the line on both sides, narrowing from 0.4 at the post to 0.2.
    b.quad(V3(0, y, 1.8f), V3(0, y + (y > 0 ? 0.5f : -0.5f), 1.65f), V3(0, y + (y > 0 ? 0.5f : -0.5f), 1.45f),
           V3(0, y, 1.4f), 0, 0, 1, 1, true);
    // Back to white, or the second post would come out red.
    b.colour(0xffffff);
  }
  Look look;
  look.ambient = 0.9f;
  look.diffuse = 0.1f;
  write_world(root, "arrow\\startLine.world", b, look);
}

void write_light_glow(const std::string& root, TextureNeeds& tex) {
  Builder b;
  b.material("lightglow");
  b.emissive(true);
  b.colour(0xfff2c8);
  for (const P2& p : {P2{-72, 34}, P2{-72, -26}, P2{8, -26}, P2{8, 34}, P2{36, 8}}) {
    // Level with the underside of the lamp boxes, which span 11.9 to 12.5 in arena_main.
    const V3 c(p.x, p.y, 11.9f);
    const float s = 2.2f;
    // Three upright cards at 0, 60 and 120 degrees, with the flat one after the loop, so the glow
    // does not vanish when one card is seen edge on.
    for (int k = 0; k < 3; ++k) {
      const float a = PI * float(k) / 3.0f;
      const V3 d(std::cos(a) * s, std::sin(a) * s, 0);
      b.quad(c - d - V3(0, 0, s), c + d - V3(0, 0, s), c + d + V3(0, 0, s), c - d + V3(0, 0, s), 0, 0, 1, 1,
             true);
    }
    b.quad(c + V3(-s, -s, 0), c + V3(s, -s, 0), c + V3(s, s, 0), c + V3(-s, s, 0), 0, 0, 1, 1, true);
  }
  Look look;
  write_world(root, "nightcorral\\lightglow.world", b, look);
  need_all(root, tex, "nightcorral\\", b);
}

// Backdrops ---------------------------------------------------------------

// A stall: a planked room around the origin, open toward the camera side.
// A flat piece of the sign's face, wound to face `normal`.
void facing_triangle(Builder& b, const V3& p, const V3& q, const V3& r, const V3& normal) {
  // The cross product tells which way p, q, r winds. When it points away from normal, q and r
  // change places together with their texture corners, so callers may list points in any order.
  if (geo::dot(geo::cross(q - p, r - p), normal) >= 0) b.triangle(p, q, r, 0, 0, 1, 0, 1, 1);
  else b.triangle(p, r, q, 0, 0, 1, 1, 1, 0);
}

// The grooming things of the second stall, where the grooming screen's hot
// spots find them as the stall camera sees them turned to heading 55: the
// brush on the straw at the front left, the apple and the carrot on two
// crates behind the horse, and a board with an arrow pointing back.
void groom_props(Builder& b) {
  b.material("wood");
  b.colour(0xb08860);
  // The crates' tops are at 0.72 and 0.96; the apple and the carrot below are placed by these
  // heights.
  b.box(V3(-2.0f, -0.1f, 0.36f), V3(0.3f, 0.28f, 0.36f), 1.0f);
  b.box(V3(-2.05f, 0.62f, 0.48f), V3(0.3f, 0.3f, 0.48f), 1.0f);
  b.box_yaw(V3(1.45f, -2.7f, 0.07f), V3(0.22f, 0.07f, 0.035f), 0.6f, 1.0f);  // brush back
  b.colour(0xffffff);
  b.material("bristle");
  b.box_yaw(V3(1.45f, -2.7f, 0.02f), V3(0.2f, 0.06f, 0.02f), 0.6f, 1.0f);
  b.material("apple");
  b.ellipsoid(V3(-1.98f, -0.11f, 0.82f), V3(0.1f, 0.1f, 0.095f), 14, 9);
  b.material("leafy");
  b.cylinder(V3(-1.98f, -0.11f, 0.91f), 0.01f, 0.05f, 5, false);
  // The carrot lies across the taller crate, thick end toward -y.
  std::vector<geo::Ring> carrot;
  for (int i = 0; i <= 6; ++i) {
    const float t = float(i) / 6.0f;
    geo::Ring g;
    g.centre = V3(-2.05f, 0.45f + 0.36f * t, 1.0f);
    g.side = V3(1, 0, 0);
    g.up = V3(0, 0, 1);
    // Tapers from 0.045 to about 0.007. With the axis at height 1.0, the thick end just touches
    // the crate's top at 0.96.
    g.side_radius = g.up_radius = 0.045f * (1.0f - 0.85f * t);
    carrot.push_back(g);
  }
  b.material("carrot");
  b.loft(carrot, 10, true, true);
  b.material("leafy");
  for (float a : {-0.5f, 0.0f, 0.5f})
    b.box_yaw(V3(-2.05f + 0.05f * a, 0.39f, 1.0f + 0.02f * a), V3(0.01f, 0.06f, 0.008f), a, 1.0f);
  // The board stands on the straw facing the camera.
  const float yaw = 0.488f;
  const V3 centre(-0.66f, 0.95f, 0.14f);
  // right is up crossed with normal, so seen from the front u grows to the viewer's right, and the
  // arrow, with its tip at negative u, points left.
  const V3 normal(std::cos(yaw), std::sin(yaw), 0), right(-std::sin(yaw), std::cos(yaw), 0), up(0, 0, 1);
  b.material("wood");
  b.colour(0x8a6240);
  b.box_yaw(centre, V3(0.02f, 0.22f, 0.11f), yaw, 1.0f);
  b.colour(0xffffff);
  b.material("trim");
  // The board's half thickness is 0.02, so the arrow floats 0.002 in front of it and does not
  // flicker.
  const V3 face = centre + normal * 0.022f;
  auto at = [&](float u, float v) { return face + right * u + up * v; };
  facing_triangle(b, at(-0.17f, 0), at(-0.07f, 0.07f), at(-0.07f, -0.07f), normal);
  facing_triangle(b, at(-0.07f, 0.025f), at(0.16f, 0.025f), at(0.16f, -0.025f), normal);
  facing_triangle(b, at(-0.07f, 0.025f), at(0.16f, -0.025f), at(-0.07f, -0.025f), normal);
}

// Builds a room from half sizes, so fittings placed relative to the walls move with them. The
// grooming things have fixed positions instead and suit the larger stall that asks for them.
void write_stall(const std::string& root, TextureNeeds& tex, const std::string& folder,
                 const std::string& file, float half_x, float half_y, float height, bool with_groom_props) {
  Builder b;
  b.material("straw");
  // The straw stays below the figures' shadows, which lie at height 0.01.
  b.terrain(-half_x, -half_y, half_x, half_y, 8, 8, 1.5f,
            [](float x, float y) { return 0.02f * geo::value_noise(x * 2, y * 2, 3) - 0.02f; });
  b.material("planks");
  // Marks where the room's box begins, so the flip turns its faces inward and leaves the straw,
  // already in the builder, facing up.
  const std::size_t first = b.triangle_count();
  // Reaches from 0.1 below the ground up to height, so the box's own floor stays hidden under the
  // straw.
  b.box(V3(0, 0, height / 2 - 0.05f), V3(half_x, half_y, height / 2 + 0.05f), 0.6f);
  b.flip_from(first);
  b.material("wood");
  for (float x = -half_x + 0.5f; x < half_x; x += 1.6f) {
    b.box(V3(x, -half_y + 0.1f, height / 2), V3(0.1f, 0.1f, height / 2), 1.0f);
    b.box(V3(x, half_y - 0.1f, height / 2), V3(0.1f, 0.1f, height / 2), 1.0f);
  }
  for (float y = -half_y + 0.2f; y < half_y; y += 1.2f)
    b.box(V3(0, y, height - 0.15f), V3(half_x, 0.08f, 0.1f), 1.0f);
  b.box(V3(-half_x + 0.05f, 0, 1.1f), V3(0.05f, half_y, 0.06f), 1.0f);
  b.material("hay");
  b.box(V3(-half_x + 0.7f, -half_y + 0.6f, 0.3f), V3(0.55f, 0.4f, 0.3f), 1.0f);
  b.box(V3(-half_x + 0.7f, -half_y + 1.5f, 0.3f), V3(0.55f, 0.4f, 0.3f), 1.0f);
  // The third bale starts at 0.6, the top of the two below, and is centred between them.
  b.box(V3(-half_x + 0.7f, -half_y + 1.05f, 0.9f), V3(0.55f, 0.4f, 0.3f), 1.0f);
  b.material("metal");
  b.cylinder(V3(half_x - 0.6f, -half_y + 0.5f, 0), 0.22f, 0.4f, 12, true);
  b.material("leather");
  b.box(V3(half_x - 0.1f, 0.5f, 1.3f), V3(0.08f, 0.5f, 0.25f), 1.0f);
  b.material("window");
  b.colour(0xe8f0ff);
  b.emissive(true);
  b.quad(V3(-half_x + 0.02f, 1.2f, 1.4f), V3(-half_x + 0.02f, -0.2f, 1.4f), V3(-half_x + 0.02f, -0.2f, 2.3f),
         V3(-half_x + 0.02f, 1.2f, 2.3f), 0, 0, 1, 1);
  b.emissive(false);
  b.colour(0xffffff);
  if (with_groom_props) groom_props(b);
  Look look;
  look.sun = V3(0.6f, -0.3f, 0.7f);
  look.ambient = 0.55f;
  look.diffuse = 0.4f;
  write_world(root, folder + file, b, look);
  // Materials drawn as a plain tinted picture; surface_of does not list these names.
  static const std::pair<const char*, unsigned> PLAIN_TINTS[] = {{"window", 0xdfe8f4},
                                                                 {"apple", 0xc8302a},
                                                                 {"carrot", 0xe87a20},
                                                                 {"leafy", 0x4a8a2a},
                                                                 {"bristle", 0x3a2a1a}};
  for (const auto& m : b.materials()) {
    // Zero stands for "not in the list", so a pure black tint could not be given this way.
    unsigned tint = 0;
    for (const auto& [name, rgb] : PLAIN_TINTS)
      if (m == name) tint = rgb;
    tex.need(root, folder, m, tint ? Surface::plain : surface_of(m), tint);
  }
}

void write_desk(const std::string& root, TextureNeeds& tex) {
  Builder b;
  b.material("wood");
  // The top surface is exactly at height 0, which is why the things on the desk are placed from z
  // 0 up.
  b.box(V3(0, 0, -0.03f), V3(2.2f, 1.6f, 0.03f), 0.5f);
  b.box(V3(-2.0f, 0, -0.75f), V3(0.06f, 1.5f, 0.72f), 1.0f);
  b.material("planks");
  b.box(V3(-2.6f, 0, 1.5f), V3(0.05f, 4.0f, 3.0f), 0.4f);
  b.material("grass");
  b.terrain(-8, -8, 8, 8, 4, 4, 2.0f, [](float, float) { return -1.5f; });
  b.material("metal");
  b.cylinder(V3(-1.6f, 1.1f, 0), 0.12f, 0.03f, 12, true);
  b.cylinder(V3(-1.6f, 1.1f, 0.03f), 0.015f, 0.55f, 6, false);
  b.cone(V3(-1.5f, 1.1f, 0.5f), 0.16f, 0.2f, 12);
  b.material("paper");
  // A loose sheet beside the book, clear of the captions under it.
  b.quad(V3(-0.25f, 1.07f, 0.002f), V3(0.15f, 1.12f, 0.002f), V3(0.1f, 1.47f, 0.002f),
         V3(-0.3f, 1.42f, 0.002f));
  b.material("leather");
  b.cylinder(V3(-1.2f, -1.1f, 0), 0.07f, 0.16f, 10, true);
  b.material("red");
  b.cylinder(V3(-1.2f, -1.1f, 0.1f), 0.008f, 0.2f, 6, true);
  Look look;
  look.sun = V3(0.3f, 0.2f, 0.9f);
  write_world(root, "desk\\desk.world", b, look);
  // "red" is not in surface_of's table and would turn out plain, so it is mapped here.
  for (const auto& m : b.materials())
    tex.need(root, "desk\\", m, m == "red" ? Surface::red_paint : surface_of(m));
}

// A flat picture filling the menu view: the view shows the x-y plane, x to
// the right and y up, about 4/3 by 1 units around the origin; the card faces
// +z, lit only by itself, a little larger than the view so that no edge
// shows.
void write_screen_card(const std::string& root, const std::string& folder, const std::string& file,
                       const std::string& material) {
  // The view is 1 unit high, so 0.51 leaves 0.01 to spare at top and bottom.
  constexpr float HALF_HEIGHT = 0.51f;
  // Taken from the picture's own proportions so that it is not stretched.
  const float half_width = HALF_HEIGHT * float(SCREEN_PICTURE_WIDTH) / float(SCREEN_PICTURE_HEIGHT);
  Builder b;
  b.material(material);
  b.emissive(true);
  // The lower corners get v 1 and the upper ones v 0, since the picture's first row is its top.
  b.quad(V3(-half_width, -HALF_HEIGHT, 0), V3(half_width, -HALF_HEIGHT, 0), V3(half_width, HALF_HEIGHT, 0),
         V3(-half_width, HALF_HEIGHT, 0), 0, 1, 1, 0);
  write_world(root, folder + file, b, Look());
}

// One name serves as world, material and texture, which is how the card finds its picture; change
// all three together.
void write_logo(const std::string& root, int which) {
  const std::string folder = "interface\\logo" + std::to_string(which) + "\\";
  const std::string name = "logo" + std::to_string(which);
  write_screen_card(root, folder, name + ".world", name);
  write_logo_texture(root, folder, name, which);
}

// The same material string goes to the card and to the texture writer, so they must stay paired.
void write_backdrop(const std::string& root, const std::string& folder, const std::string& file, bool dusk) {
  const std::string material = dusk ? "dusk" : "yard";
  write_screen_card(root, folder, file, material);
  write_backdrop_texture(root, folder, material, dusk);
}

}  // namespace

namespace models {

// Reads the manifest and not the calls in write_worlds, so a new world has to be added in both
// places. The comparison is case-sensitive.
std::vector<std::string> world_files() {
  std::vector<std::string> out;
  // The length test comes first because n.size() - 6 would wrap around for shorter names.
  for (const auto& n : manifest::model_files())
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".world") == 0) out.push_back(n);
  return out;
}

void write_worlds(const std::string& root) {
  // One instance for the whole run, so worlds sharing a folder do not make the same texture twice.
  TextureNeeds tex;
  const Arena corral{"corral\\", CORRAL_FENCE, false, false, false};
  write_arena(root, tex, corral,
              {"trees1.world", "trees2.world", "trees3.world", "trees4.world", "trees5.world"},
              {"flowers1.world", "flowers2.world", "flowers3.world"});
  arena_fence(root, tex, corral, "fence1.world", "fence01", "fenceWhite", 0.0f);
  {
    // The outer paddock fence of the practice corral.
    Builder b;
    std::vector<P2> outer;
    for (const P2& p : CORRAL_FENCE)
      outer.push_back({-18.0f + (p.x + 18.0f) * 1.25f, 4.0f + (p.y - 4.0f) * 1.35f});
    fence_line(b, outer, "wFence", "wFence", 1.2f, 2, 3.0f);
    write_world(root, "corral\\fence2.world", b, Look());
    need_all(root, tex, "corral\\", b);
  }
  for (bool night : {false, true}) {
    // The initialisers follow the field order night, competition, pasture; both rounds are
    // competition arenas.
    const Arena comp{night ? "nightcorral\\" : "corralcomp\\", CORRAL_FENCE, night, true, false};
    write_arena(
        root, tex, comp,
        {"trees.world", "trees2.world", "trees3.world", "trees4.world", "trees5.world", "trees6.world"},
        {"flowers1.world", "flowers2.world"});
    arena_fence(root, tex, comp, "fence.world", "fence01", "fenceWhite", 0.0f);
  }
  const Arena pasture{"pasture\\", PASTURE_FENCE, false, false, true};
  write_arena(root, tex, pasture,
              {"trees1.world", "trees2.world", "trees3.world", "trees4.world", "trees5.world", "trees6.world",
               "trees7.world"},
              {});
  arena_fence(root, tex, pasture, "fence.world", "pasturefence", "pasturefence", 0.0f);

  write_barrel(root);
  write_arrow(root, "arrow.world", 0);
  write_arrow(root, "arrowLeft.world", -1);
  write_arrow(root, "arrowRight.world", 1);
  write_start_line(root);
  // Goes into the night arena's folder as a separate world in the same coordinates, lining up with
  // the poles there.
  write_light_glow(root, tex);

  // Half sizes: this room is 5.2 by 6.8 and the next one 8 by 8.4.
  write_stall(root, tex, "stall\\", "stall.world", 2.6f, 3.4f, 3.0f, false);
  write_stall(root, tex, "stall2\\", "stall2.world", 4.0f, 4.2f, 3.6f, true);
  write_desk(root, tex);
  write_backdrop(root, "menus\\", "main_menu.world", false);
  write_backdrop(root, "loading\\", "load_screen.world", true);
  for (int k = 1; k <= 3; ++k) write_logo(root, k);
}

}  // namespace models
