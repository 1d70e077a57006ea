#pragma once
// Procedural mesh building for the generated models: lofted tubes, boxes,
// ellipsoids and flat pieces gathered per material, with per-vertex bone
// candidates for skinning, written out as world chunks or skinned meshes.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetkit/mesh_writer.h"
#include "tools/assetkit/world_writer.h"

namespace geo {

struct V3 {
  float x = 0, y = 0, z = 0;
  V3() = default;
  V3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(float s) const { return {x * s, y * s, z * s}; }
  V3 operator-() const { return {-x, -y, -z}; }
  V3& operator+=(const V3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
};
inline float dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const V3& a) { return std::sqrt(dot(a, a)); }
inline V3 normalized(const V3& a) {
  float l = length(a);
  return l > 1e-9f ? a * (1.0f / l) : V3(0, 0, 1);
}
inline V3 lerp(const V3& a, const V3& b, float t) { return a + (b - a) * t; }

constexpr float PI = 3.14159265358979f;

// A cross-section of a loft: an ellipse (superellipse with power) about
// centre in the plane of the unit axes side and up.
struct Ring {
  V3 centre;
  float side_radius = 0.1f, up_radius = 0.1f;
  V3 side{0, 1, 0}, up{0, 0, 1};
  float power = 2.0f;  // 2 ellipse, larger: squarer
};

struct Vertex {
  V3 p, n;
  float u = 0, v = 0;
  std::uint32_t colour = 0xffffffff;  // ARGB tint
  int group = -1;                     // skin candidate group
  bool emissive = false;
};

struct Influence {
  int bone;
  float weight;
};

class Builder {
 public:
  // Material of the pieces added next; returns its index.
  int material(const std::string& name);
  const std::vector<std::string>& materials() const { return materials_; }
  // Colour (0xRRGGBB) of the pieces added next.
  void colour(std::uint32_t rgb) { colour_ = 0xff000000u | rgb; }
  // Skin candidate group of the pieces added next (-1: none).
  void group(int g) { group_ = g; }
  // Pieces added next keep their colour unlit (sky, glows).
  void emissive(bool on) { emissive_ = on; }
  // Turns the triangles from `first` inside out.
  void flip_from(std::size_t first);

  // A tube through the rings; caps close its ends.
  void loft(const std::vector<Ring>& rings, int segments, bool cap_start, bool cap_end, float v_scale = 1.0f);
  void box(const V3& centre, const V3& half, float uv_scale = 1.0f);
  // A box turned by yaw (radians) about z.
  void box_yaw(const V3& centre, const V3& half, float yaw, float uv_scale = 1.0f);
  void ellipsoid(const V3& centre, const V3& radii, int segments, int rings);
  // Cylinder along z from base, radius and height.
  void cylinder(const V3& base, float radius, float height, int segments, bool caps);
  // Cone along z.
  void cone(const V3& base, float radius, float height, int segments);
  // A flat quad a b c d (counter-clockwise seen from its front).
  void quad(const V3& a, const V3& b, const V3& c, const V3& d, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1, bool two_sided = false);
  // Horizontal grid over [x0, x1] x [y0, y1] with heights from fn, UVs per
  // uv_tile units.
  template <class F>
  void terrain(float x0, float y0, float x1, float y1, int nx, int ny, float uv_tile, F height);
  void triangle(const V3& a, const V3& b, const V3& c, float u0, float v0, float u1, float v1, float u2,
                float v2);

  // Recomputes smooth normals over the vertices added since `first`.
  void smooth(std::size_t first);
  std::size_t vertex_count() const { return verts_.size(); }
  std::size_t triangle_count() const { return tris_.size(); }
  std::vector<Vertex>& vertices() { return verts_; }

  // World chunks, one per material, with light baked into the colours.
  void to_world(std::vector<assetkit::IndexedChunk>& chunks, std::vector<assetkit::WorldVertex>& out,
                const V3& sun, float ambient, float diffuse) const;
  std::vector<std::uint8_t> encode_world(const V3& sun = V3(0.4f, 0.3f, 0.85f), float ambient = 0.55f,
                                         float diffuse = 0.5f) const;

  // A skinned mesh: faces sorted by material, joints with their rest
  // positions, influences from `weights` (one list per vertex).
  assetkit::MeshFileData to_mesh(const std::vector<std::string>& joint_names,
                                 const std::vector<V3>& joint_positions,
                                 const std::vector<std::vector<Influence>>& weights) const;

 private:
  std::uint32_t add(const V3& p, float u, float v);
  std::vector<std::string> materials_;
  std::vector<Vertex> verts_;
  std::vector<std::array<std::uint32_t, 3>> tris_;
  std::vector<int> tri_material_;
  int current_ = 0;
  std::uint32_t colour_ = 0xffffffff;
  int group_ = -1;
  bool emissive_ = false;
};

template <class F>
void Builder::terrain(float x0, float y0, float x1, float y1, int nx, int ny, float uv_tile, F height) {
  const std::size_t first = verts_.size();
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      float x = x0 + (x1 - x0) * float(i) / float(nx);
      float y = y0 + (y1 - y0) * float(j) / float(ny);
      add(V3(x, y, height(x, y)), x / uv_tile, y / uv_tile);
    }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      std::uint32_t a = std::uint32_t(first + std::size_t(j * (nx + 1) + i));
      std::uint32_t b = a + 1, c = a + std::uint32_t(nx + 1), d = c + 1;
      tris_.push_back({a, b, d});
      tri_material_.push_back(current_);
      tris_.push_back({a, d, c});
      tri_material_.push_back(current_);
    }
  smooth(first);
}

// Deterministic hash noise in [0, 1).
float hash01(std::uint32_t a, std::uint32_t b = 0);
// Smooth value noise in [0, 1).
float value_noise(float x, float y, std::uint32_t seed);

// Weights for each vertex from its distance to the bone segments allowed for
// its group: w = 1 / (d + falloff)^4 over the closest `max_influences`.
struct BoneSegment {
  V3 a, b;  // from the joint to its child joint (a == b: a point)
};
std::vector<std::vector<Influence>> skin_weights(const std::vector<Vertex>& verts,
                                                 const std::vector<BoneSegment>& bones,
                                                 const std::vector<std::vector<int>>& groups, float falloff,
                                                 int max_influences);

}  // namespace geo
