/*
 * Builds meshes out of simple shapes and exports them. Shapes append to shared lists of vertices,
 * triangles and one material index per triangle, and each vertex takes the colour, group and
 * emissive flag set at that moment, so these are set before the shape is added. Ellipsoids,
 * cylinders and cones are all lofts, which end in smooth; quads and boxes keep flat normals. The
 * result leaves either through to_world, with light baked into the colours, or through to_mesh,
 * which needs one weight list per vertex such as skin_weights makes. The noise functions depend on
 * nothing but their arguments.
 */
#include "tools/assetgen/geometry.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

#include "tools/assetkit/materials_writer.h"

namespace geo {

// A known name selects its old index again, so pieces of one material may be added at different
// times. Call this before the first piece: until then the current index is 0, which goes to
// whichever name is registered first.
int Builder::material(const std::string& name) {
  auto it = std::find(materials_.begin(), materials_.end(), name);
  if (it == materials_.end()) {
    materials_.push_back(name);
    current_ = int(materials_.size()) - 1;
  } else {
    current_ = int(it - materials_.begin());
  }
  return current_;
}

// The normal is left at zero here; the calling shape fills it in once its triangles are known.
std::uint32_t Builder::add(const V3& p, float u, float v) {
  Vertex vx;
  vx.p = p;
  vx.u = u;
  vx.v = v;
  vx.colour = colour_;
  vx.group = group_;
  vx.emissive = emissive_;
  verts_.push_back(vx);
  return std::uint32_t(verts_.size() - 1);
}

void Builder::triangle(const V3& a, const V3& b, const V3& c, float u0, float v0, float u1, float v1,
                       float u2, float v2) {
  std::size_t first = verts_.size();
  std::uint32_t i = add(a, u0, v0), j = add(b, u1, v1), k = add(c, u2, v2);
  tris_.push_back({i, j, k});
  tri_material_.push_back(current_);
  // The order a, b, c decides the side the normal points to. A triangle without area gets (0, 0,
  // 1) from normalized.
  V3 n = normalized(cross(b - a, c - a));
  for (std::size_t q = first; q < verts_.size(); ++q) verts_[q].n = n;
}

void Builder::loft(const std::vector<Ring>& rings, int segments, bool cap_start, bool cap_end,
                   float v_scale) {
  if (rings.size() < 2) return;
  const std::size_t first = verts_.size();
  float along = 0;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    // The v coordinate follows the distance between ring centres, so unevenly spaced rings do not
    // stretch the texture.
    if (r > 0) along += length(rings[r].centre - rings[r - 1].centre);
    const Ring& g = rings[r];
    // Each ring has segments + 1 vertices: the last lies on the first but has u = 1 instead of 0.
    // Sharing one vertex would squeeze the whole texture backwards into the last segment.
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * PI * float(s) / float(segments);
      float c = std::cos(a), sn = std::sin(a);
      // Power 2 gives exponent 1, a plain ellipse. Power 4 gives 0.5, which moves the 45 degree
      // point from 0.71 to 0.84 of the radius, towards a square corner. The sign is put back
      // afterwards because pow of a negative base with a fractional exponent is NaN.
      float e = 2.0f / g.power;
      float cx = (c < 0 ? -1.f : 1.f) * std::pow(std::fabs(c), e);
      float sy = (sn < 0 ? -1.f : 1.f) * std::pow(std::fabs(sn), e);
      add(g.centre + g.side * (cx * g.side_radius) + g.up * (sy * g.up_radius), float(s) / float(segments),
          along * v_scale);
    }
  }
  const std::uint32_t row = std::uint32_t(segments + 1);
  for (std::size_t r = 0; r + 1 < rings.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b are neighbours on ring r, c and d the points above them on ring r + 1. With 8
      // segments a row is 9 long, so point 2 of ring 1 is first + 11.
      std::uint32_t a = std::uint32_t(first + r * row + std::size_t(s));
      std::uint32_t b = a + 1, c = a + row, d = c + 1;
      tris_.push_back({a, d, c});
      tri_material_.push_back(current_);
      tris_.push_back({a, b, d});
      tri_material_.push_back(current_);
    }
  // Closes an end with a fan round a new centre vertex, reusing the ring's own vertices. The start
  // cap is flipped because it faces against the direction of the tube.
  auto cap = [&](std::size_t r, bool flip) {
    std::uint32_t centre = add(rings[r].centre, 0.5f, 0.5f);
    std::uint32_t base = std::uint32_t(first + r * row);
    for (int s = 0; s < segments; ++s) {
      std::uint32_t a = base + std::uint32_t(s), b = a + 1;
      if (flip) tris_.push_back({centre, b, a});
      else tris_.push_back({centre, a, b});
      tri_material_.push_back(current_);
    }
  };
  // Winding: the rings run side -> up, so with the tube going along
  // side x up the outside faces outward.
  if (cap_start) cap(0, true);
  if (cap_end) cap(rings.size() - 1, false);
  // Must come after the caps, so that their triangles also count in the normals at the rim.
  smooth(first);
}

void Builder::box(const V3& centre, const V3& half, float uv_scale) { box_yaw(centre, half, 0.0f, uv_scale); }

// Corners 0 to 3 are the bottom and 4 to 7 the top, both counter-clockwise from above. Each face
// is a quad with its own four vertices, which keeps the edges hard. UVs grow with size: a half
// extent of 2 at scale 0.5 repeats the texture twice.
void Builder::box_yaw(const V3& centre, const V3& half, float yaw, float uv_scale) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  auto at = [&](float x, float y, float z) { return centre + V3(x * c - y * s, x * s + y * c, z); };
  const float hx = half.x, hy = half.y, hz = half.z;
  V3 p[8] = {at(-hx, -hy, -hz), at(hx, -hy, -hz), at(hx, hy, -hz), at(-hx, hy, -hz),
             at(-hx, -hy, hz),  at(hx, -hy, hz),  at(hx, hy, hz),  at(-hx, hy, hz)};
  const float ux = 2 * hx * uv_scale, uy = 2 * hy * uv_scale, uz = 2 * hz * uv_scale;
  quad(p[4], p[5], p[6], p[7], 0, 0, ux, uy);  // top
  quad(p[3], p[2], p[1], p[0], 0, 0, ux, uy);  // bottom
  quad(p[0], p[1], p[5], p[4], 0, 0, ux, uz);  // -y
  quad(p[2], p[3], p[7], p[6], 0, 0, ux, uz);  // +y
  quad(p[1], p[2], p[6], p[5], 0, 0, uy, uz);  // +x
  quad(p[3], p[0], p[4], p[7], 0, 0, uy, uz);  // -x
}

void Builder::quad(const V3& a, const V3& b, const V3& c, const V3& d, float u0, float v0, float u1, float v1,
                   bool two_sided) {
  const std::size_t first = verts_.size();
  std::uint32_t i = add(a, u0, v0), j = add(b, u1, v0), k = add(c, u1, v1), l = add(d, u0, v1);
  tris_.push_back({i, j, k});
  tri_material_.push_back(current_);
  tris_.push_back({i, k, l});
  tri_material_.push_back(current_);
  V3 n = normalized(cross(b - a, d - a));
  for (std::size_t q = first; q < verts_.size(); ++q) verts_[q].n = n;
  // The back needs its own vertices since a vertex holds a single normal; its triangles run the
  // other way round.
  if (two_sided) {
    const std::size_t back = verts_.size();
    std::uint32_t i2 = add(a, u0, v0), j2 = add(b, u1, v0), k2 = add(c, u1, v1), l2 = add(d, u0, v1);
    tris_.push_back({i2, k2, j2});
    tri_material_.push_back(current_);
    tris_.push_back({i2, l2, k2});
    tri_material_.push_back(current_);
    for (std::size_t q = back; q < verts_.size(); ++q) verts_[q].n = -n;
  }
}

// Lofts rings along x from the -x pole to the +x pole. Side y and up z give side x up = +x, the
// direction the winding in loft expects.
void Builder::ellipsoid(const V3& centre, const V3& radii, int segments, int rings) {
  std::vector<Ring> rs;
  for (int r = 0; r <= rings; ++r) {
    float t = -PI / 2 + PI * float(r) / float(rings);
    float k = std::cos(t);
    // The pole rings shrink to a thousandth of the radii instead of a cosine that is zero but for
    // rounding, so the ends are left without caps.
    if (r == 0 || r == rings) k = 0.001f;
    Ring g;
    g.centre = centre + V3(std::sin(t) * radii.x, 0, 0);
    g.side = V3(0, 1, 0);
    g.up = V3(0, 0, 1);
    g.side_radius = radii.y * k;
    g.up_radius = radii.z * k;
    rs.push_back(g);
  }
  loft(rs, segments, false, false);
}

void Builder::cylinder(const V3& base, float radius, float height, int segments, bool caps) {
  Ring a, b;
  a.centre = base;
  b.centre = base + V3(0, 0, height);
  a.side = b.side = V3(1, 0, 0);
  a.up = b.up = V3(0, 1, 0);
  a.side_radius = a.up_radius = b.side_radius = b.up_radius = radius;
  loft({a, b}, segments, caps, caps, 1.0f);
}

// The tip is a ring of 2 % of the base radius and stays uncapped; only the base is closed.
void Builder::cone(const V3& base, float radius, float height, int segments) {
  Ring a, b;
  a.centre = base;
  b.centre = base + V3(0, 0, height);
  a.side = b.side = V3(1, 0, 0);
  a.up = b.up = V3(0, 1, 0);
  a.side_radius = a.up_radius = radius;
  b.side_radius = b.up_radius = radius * 0.02f;
  loft({a, b}, segments, true, false, 1.0f);
}

// Here first counts triangles, whereas smooth takes a vertex index. Vertices are shared between
// triangles, so seen makes sure each normal is negated once; a second time would undo it.
void Builder::flip_from(std::size_t first) {
  std::vector<bool> seen(verts_.size(), false);
  for (std::size_t t = first; t < tris_.size(); ++t) {
    std::swap(tris_[t][1], tris_[t][2]);
    for (std::uint32_t i : tris_[t])
      if (!seen[i]) {
        seen[i] = true;
        verts_[i].n = -verts_[i].n;
      }
  }
}

void Builder::smooth(std::size_t first) {
  std::map<std::tuple<long, long, long>, V3> sums;
  // Positions are matched after rounding to 1/10000 of a unit: 1.00004 and 1.0 both give 10000.
  // This joins the doubled vertices along a loft's seam, which would otherwise show as a crease.
  auto key = [](const V3& p) {
    return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
  };
  for (std::size_t t = 0; t < tris_.size(); ++t) {
    const auto& f = tris_[t];
    if (f[0] < first) continue;
    // The cross product is left unnormalised: its length is twice the triangle's area, so large
    // faces weigh more in the sum.
    const V3 n = cross(verts_[f[1]].p - verts_[f[0]].p, verts_[f[2]].p - verts_[f[0]].p);
    for (std::uint32_t i : f) sums[key(verts_[i].p)] += n;
  }
  for (std::size_t i = first; i < verts_.size(); ++i) {
    auto it = sums.find(key(verts_[i].p));
    // Where opposite faces cancel out, the vertex keeps the normal it had.
    if (it != sums.end() && length(it->second) > 1e-12f) verts_[i].n = normalized(it->second);
  }
}

void Builder::to_world(std::vector<assetkit::IndexedChunk>& chunks, std::vector<assetkit::WorldVertex>& out,
                       const V3& sun, float ambient, float diffuse) const {
  const V3 l = normalized(sun);
  out.clear();
  out.reserve(verts_.size());
  for (const Vertex& v : verts_) {
    float lit = ambient + diffuse * std::max(0.0f, dot(v.n, l));
    lit = v.emissive ? 1.0f : std::min(lit, 1.0f);
    // Worlds are drawn texture x colour doubled: half white shows the texture as it is.
    auto ch = [&](int shift) {
      // With the default light a white face towards the sun reaches 0.55 + 0.5, is capped at 1 and
      // becomes 128; one turned away stays at 0.55 and becomes 70. Alpha passes through unlit.
      float c = float((v.colour >> shift) & 0xff) * lit * 0.5f;
      return std::uint32_t(std::min(255.0f, std::max(0.0f, c + 0.5f)));
    };
    std::uint32_t argb = (v.colour & 0xff000000u) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    out.push_back({v.p.x, v.p.y, v.p.z, argb, v.u, v.v});
  }
  // Chunk indices are 16 bits wide, so a world must stay within 65536 vertices.
  chunks.clear();
  for (int m = 0; m < int(materials_.size()); ++m) {
    assetkit::IndexedChunk c;
    c.material = m;
    for (std::size_t t = 0; t < tris_.size(); ++t)
      if (tri_material_[t] == m)
        for (std::uint32_t i : tris_[t]) c.indices.push_back(std::uint16_t(i));
    // A material without triangles yields no chunk. The others keep their index in the material
    // list, so chunk position and material number can differ.
    if (!c.indices.empty()) chunks.push_back(std::move(c));
  }
}

std::vector<std::uint8_t> Builder::encode_world(const V3& sun, float ambient, float diffuse) const {
  std::vector<assetkit::IndexedChunk> chunks;
  std::vector<assetkit::WorldVertex> vertices;
  to_world(chunks, vertices, sun, ambient, diffuse);
  return assetkit::encode_indexed_world(chunks, vertices, true);
}

// weights must have an entry for every vertex, and its bone numbers index both joint_names and
// joint_positions.
assetkit::MeshFileData Builder::to_mesh(const std::vector<std::string>& joint_names,
                                        const std::vector<V3>& joint_positions,
                                        const std::vector<std::vector<Influence>>& weights) const {
  assetkit::MeshFileData m;
  m.flags = assetkit::ABM_FLAG_NORMALS;
  for (const auto& name : materials_) m.materials.push_back({name, "", 0.0f});
  for (const Vertex& v : verts_) {
    m.positions.push_back({v.p.x, v.p.y, v.p.z});
    m.normals.push_back({v.n.x, v.n.y, v.n.z});
    m.uvs.push_back({v.u, v.v});
  }
  // Faces sorted by material, every material used.
  for (int mat = 0; mat < int(materials_.size()); ++mat)
    for (std::size_t t = 0; t < tris_.size(); ++t)
      if (tri_material_[t] == mat) {
        m.faces.push_back(tris_[t]);
        m.face_materials.push_back(std::uint32_t(mat));
      }
  for (const auto& name : joint_names) {
    assetkit::MeshFileBone b;
    b.name = name;
    m.bones.push_back(b);
  }
  for (std::size_t i = 0; i < verts_.size(); ++i) {
    std::vector<assetkit::MeshFileInfluence> list;
    for (const Influence& inf : weights[i]) {
      // Each influence stores the vertex relative to its joint at rest: a vertex at (1, 0, 2) with
      // a joint at (1, 0, 1.5) gives (0, 0, 0.5).
      const V3 o = verts_[i].p - joint_positions[std::size_t(inf.bone)];
      list.push_back({std::uint32_t(inf.bone), o.x, o.y, o.z, inf.weight});
    }
    m.influences.push_back(std::move(list));
  }
  return m;
}

float hash01(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // Only the top 24 bits are used, which a float holds exactly; the largest result thus stays just
  // below 1 and cannot round up to it.
  return float(h >> 8) / float(1u << 24);
}

// Blends the hashes of the four surrounding grid points with smoothed fractions, so there is no
// kink at grid lines. floor keeps this right below zero: x = -0.25 lies in cell -1 at fraction
// 0.75.
float value_noise(float x, float y, std::uint32_t seed) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - float(xi), fy = y - float(yi);
  auto h = [&](int i, int j) {
    return hash01(std::uint32_t(i * 7919 + 13) ^ seed, std::uint32_t(j * 104729 + 7));
  };
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = h(xi, yi) + (h(xi + 1, yi) - h(xi, yi)) * sx;
  float b = h(xi, yi + 1) + (h(xi + 1, yi + 1) - h(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

namespace {
float distance_to_segment(const V3& p, const BoneSegment& s) {
  V3 d = s.b - s.a;
  float dd = dot(d, d);
  // Clamping keeps the nearest point between the two ends; a segment of no length is treated as
  // the point a.
  float t = dd > 1e-12f ? std::clamp(dot(p - s.a, d) / dd, 0.0f, 1.0f) : 0.0f;
  return length(p - (s.a + d * t));
}
}  // namespace

std::vector<std::vector<Influence>> skin_weights(const std::vector<Vertex>& verts,
                                                 const std::vector<BoneSegment>& bones,
                                                 const std::vector<std::vector<int>>& groups, float falloff,
                                                 int max_influences) {
  std::vector<std::vector<Influence>> out(verts.size());
  for (std::size_t i = 0; i < verts.size(); ++i) {
    const Vertex& v = verts[i];
    std::vector<Influence> cand;
    if (v.group >= 0 && std::size_t(v.group) < groups.size()) {
      for (int b : groups[std::size_t(v.group)]) {
        // falloff must be positive, or a vertex lying on a bone would divide by zero. With 0.1,
        // distances of 0.1 and 0.3 give 625 and about 39, so the nearer bone gets 94 % of the
        // weight.
        float d = distance_to_segment(v.p, bones[std::size_t(b)]) + falloff;
        cand.push_back({b, 1.0f / (d * d * d * d)});
      }
    }
    // A vertex with no valid group, or with an empty one, is tied fully to bone 0.
    if (cand.empty()) cand.push_back({0, 1.0f});
    // Strongest first, so the cut below drops the weakest. Equal weights keep their order in the
    // group, which makes the result repeatable.
    std::stable_sort(cand.begin(), cand.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    if (int(cand.size()) > max_influences) cand.resize(std::size_t(max_influences));
    float sum = 0;
    for (auto& c : cand) sum += c.weight;
    for (auto& c : cand) c.weight /= sum;
    // Drop negligible influences and renormalise.
    std::vector<Influence> kept;
    for (auto& c : cand)
      if (c.weight >= 0.02f || kept.empty()) kept.push_back(c);
    // The weights must add up to 1 again after the small ones are gone. The first entry is kept
    // whatever its share, so the sum is not zero.
    sum = 0;
    for (auto& c : kept) sum += c.weight;
    for (auto& c : kept) c.weight /= sum;
    out[i] = kept;
  }
  return out;
}

}  // namespace geo
