#include "engine/collision/kdtree_tri.h"

#include "engine/math/isect_tri.h"
#include "engine/util/mem_stream.h"

#include <cmath>
#include <cstring>

namespace {

void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
std::uint16_t get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void putf(unsigned char* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}
float getf(const unsigned char* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 |
                          static_cast<std::uint32_t>(p[3]) << 24;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

struct NormalTable {
  float v[KDTREE_NORMAL_COUNT][3];
  NormalTable() {
    // The icosahedron with its poles on the y axis.
    static const float ico[12][3] = {
        {0.0f, -0.9999f, 0.0f},          {0.89434f, -0.44717f, 0.0f},
        {0.27637f, -0.44717f, 0.85057f}, {-0.72353f, -0.44717f, 0.52568f},
        {-0.72353f, -0.44717f, -0.52568f}, {0.27637f, -0.44717f, -0.85057f},
        {0.72353f, 0.44717f, 0.52568f},  {-0.27637f, 0.44717f, 0.85057f},
        {-0.89434f, 0.44717f, 0.0f},     {-0.27637f, 0.44717f, -0.85057f},
        {0.72353f, 0.44717f, -0.52568f}, {0.0f, 0.9999f, 0.0f}};
    int n = 0;
    for (const auto& p : ico) {
      v[n][0] = p[0];
      v[n][1] = p[1];
      v[n][2] = p[2];
      ++n;
    }
    auto d2 = [&](int a, int b) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += (ico[a][k] - ico[b][k]) * (ico[a][k] - ico[b][k]);
      return s;
    };
    const float edge2 = d2(0, 1) * 1.05f;
    auto push = [&](const double* p) {
      const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      for (int k = 0; k < 3; ++k) v[n][k] = static_cast<float>(p[k] / len * 0.9999);
      ++n;
    };
    // Four points on each of the 30 edges (frequency 5).
    for (int a = 0; a < 12; ++a)
      for (int b = a + 1; b < 12; ++b) {
        if (d2(a, b) > edge2) continue;
        for (int i = 1; i <= 4; ++i) {
          double p[3];
          for (int k = 0; k < 3; ++k) p[k] = ico[a][k] + (ico[b][k] - ico[a][k]) * i / 5.0;
          push(p);
        }
      }
    // Six points inside each of the 20 faces.
    for (int a = 0; a < 12; ++a)
      for (int b = a + 1; b < 12; ++b)
        for (int c = b + 1; c < 12; ++c) {
          if (d2(a, b) > edge2 || d2(b, c) > edge2 || d2(a, c) > edge2) continue;
          for (int i = 1; i < 5; ++i)
            for (int j = 1; i + j < 5; ++j) {
              const int l = 5 - i - j;
              double p[3];
              for (int k = 0; k < 3; ++k)
                p[k] = (ico[a][k] * i + ico[b][k] * j + ico[c][k] * l) / 5.0;
              push(p);
            }
        }
  }
};

const NormalTable& table() {
  static const NormalTable t;
  return t;
}

const KDTreeFace& as_face(const void* f) { return *static_cast<const KDTreeFace*>(f); }

}  // namespace

const float* kdtree_normal_table() { return &table().v[0][0]; }

std::uint32_t KDTreeFace::write(const void* face, MemStream& stream) {
  const KDTreeFace& f = as_face(face);
  unsigned char b[44];
  const Vector4* v[3] = {&f.v0, &f.e1, &f.e2};
  for (int i = 0; i < 3; ++i) {
    putf(b + 12 * i, v[i]->x);
    putf(b + 12 * i + 4, v[i]->y);
    putf(b + 12 * i + 8, v[i]->z);
  }
  put16(b + 36, f.face_tag);
  put16(b + 38, 0);
  put16(b + 40, f.normal_index);
  put16(b + 42, f.face_tag);
  return stream.write(b, 1, 44) == 1 ? 44 : 0;
}

std::uint32_t KDTreeFace::read(void* face, MemStream& stream) {
  const unsigned char* b = stream.take(44);
  if (b == nullptr) return 0;
  KDTreeFace& f = *static_cast<KDTreeFace*>(face);
  f.v0.set(getf(b), getf(b + 4), getf(b + 8), 0.0f);
  f.e1.set(getf(b + 12), getf(b + 16), getf(b + 20), 0.0f);
  f.e2.set(getf(b + 24), getf(b + 28), getf(b + 32), 0.0f);
  f.normal_index = get16(b + 40);
  f.face_tag = get16(b + 42);
  return 44;
}

void KDTreeFace::to_triangle(const KDTreeFace& face, KDTreeTriangle& out) {
  out.v0 = face.v0;
  out.v1 = face.v0 + face.e1;
  out.v2 = face.v0 + face.e2;
  out.normal = face.e1.unit_cross(face.e2);
}

std::uint16_t KDTreeFace::quantize_normal(const Vector4& normal) {
  Vector4 n = normal;
  n.normalize(1e-6f);
  const float* t = kdtree_normal_table();
  float best = n.x * t[0] + n.y * t[1] + n.z * t[2];
  std::uint16_t index = 0;
  for (std::uint32_t i = 1; i < KDTREE_NORMAL_COUNT; ++i) {
    const float d = n.x * t[3 * i] + n.y * t[3 * i + 1] + n.z * t[3 * i + 2];
    if (d < best) {
      best = d;
      index = static_cast<std::uint16_t>(i);
    }
  }
  return index;
}

float KDTreeFace::bound_on_axis(int axis, const KDTreeFace& face, bool low) {
  const float a = face.v0.data()[axis];
  const float b = a + face.e1.data()[axis];
  const float c = a + face.e2.data()[axis];
  if (low) {
    float m = a < b ? a : b;
    m = m < c ? m : c;
    return m - KDTREE_FACE_MARGIN;
  }
  float m = a > b ? a : b;
  m = m > c ? m : c;
  return m + KDTREE_FACE_MARGIN;
}

int KDTreeFace::classify(int axis, float split, const KDTreeFace& face) {
  if (axis < 0 || axis > 2) return 2;
  const float a = face.v0.data()[axis];
  const float d[3] = {a + split, a + face.e1.data()[axis] + split,
                      a + face.e2.data()[axis] + split};
  if (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) return 0;
  if (d[0] < 0.0f && d[1] < 0.0f && d[2] < 0.0f) return 1;
  return 2;
}

std::int32_t kdtree_tri_ray_nearest(const Vector4& origin, const Vector4& direction,
                                    const void* face, void* nearest) {
  const KDTreeFace& f = as_face(face);
  KDTreeNearestHit& hit = *static_cast<KDTreeNearestHit*>(nearest);
  float t;
  if (!isect_ray_tri_hit(f.v0, f.e1, f.e2, origin, direction, nullptr, &t) || !(t < hit.t))
    return 0;
  hit.t = t;
  hit.face = &f;
  return 1;
}

std::int32_t kdtree_tri_segment_nearest(const Vector4& start, const Vector4& delta,
                                        const void* face, void* nearest) {
  const KDTreeFace& f = as_face(face);
  KDTreeNearestHit& hit = *static_cast<KDTreeNearestHit*>(nearest);
  float t;
  if (!isect_seg_tri_hit(f.v0, f.e1, f.e2, start, delta, nullptr, &t) || !(t < hit.t)) return 0;
  hit.t = t;
  hit.face = &f;
  return 1;
}

std::int32_t kdtree_tri_segment_any(const Vector4& start, const Vector4& delta, const void* face,
                                    void*) {
  const KDTreeFace& f = as_face(face);
  return isect_seg_tri(f.v0, f.e1, f.e2, start, delta) ? 1 : 0;
}

std::int32_t kdtree_tri_aabb_normal(const Vector4& centre, const Vector4& half, const void* face,
                                    void* sum) {
  const KDTreeFace& f = as_face(face);
  if (isect_tri_aabb(centre, half, f.v0, f.e1, f.e2)) {
    Vector4& s = *static_cast<Vector4*>(sum);
    s += f.e1.unit_cross(f.e2);
    s.w = 0.0f;
  }
  return 0;
}

std::int32_t kdtree_tri_obb_normal(const Vector4& centre, const Vector4& half,
                                   const Vector4* axes, const void* face, void* sum) {
  const KDTreeFace& f = as_face(face);
  if (isect_tri_obb(centre, half, axes, f.v0, f.e1, f.e2)) {
    Vector4& s = *static_cast<Vector4*>(sum);
    s += f.e1.unit_cross(f.e2);
    s.w = 0.0f;
  }
  return 0;
}
