/*
 * Stores and tests the triangles of a collision kd-tree, each held as one vertex and two edge
 * vectors. Faces are written to and read from a stream as 44 bytes, and sorted against split
 * planes by their coordinate on one axis. The nearest-hit callbacks share a KDTreeNearestHit that
 * the caller resets before a query; its t only shrinks, so each hit found makes later faces easier
 * to reject. The leaf forms send four faces at a time through a float filter, and pass on to the
 * single-face callbacks only the lanes it can neither reject nor confirm.
 */
#include "engine/collision/kdtree_tri.h"

#include "engine/math/isect_tri.h"
#include "engine/system/base/check.h"
#include "engine/util/byte_order.h"
#include "engine/util/kdtree_code.h"
#include "engine/util/mem_stream.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace {

// The source the consistency checks name.
constexpr const char* SOURCE = "collision/kdtree_tri";
constexpr const char* FACE_SIZE_CHECK = "(size_0 - size_1) == (ui32)KDTreeFace::get_size_on_disk()";

// Fills v in a fixed order: 12 icosahedron corners, then 30 * 4 = 120 edge points, then 20 * 6 =
// 120 face points, together KDTREE_NORMAL_COUNT = 252. A face stores an index into this order, so
// reordering the loops would change the direction that stored indices mean.
struct NormalTable {
  float v[KDTREE_NORMAL_COUNT][3];
  NormalTable() {
    // The icosahedron with its poles on the y axis.
    static const float ico[12][3] = {
        {0.0f, -0.9999f, 0.0f},           {0.89434f, -0.44717f, 0.0f},       {0.27637f, -0.44717f, 0.85057f},
        {-0.72353f, -0.44717f, 0.52568f}, {-0.72353f, -0.44717f, -0.52568f}, {0.27637f, -0.44717f, -0.85057f},
        {0.72353f, 0.44717f, 0.52568f},   {-0.27637f, 0.44717f, 0.85057f},   {-0.89434f, 0.44717f, 0.0f},
        {-0.27637f, 0.44717f, -0.85057f}, {0.72353f, 0.44717f, -0.52568f},   {0.0f, 0.9999f, 0.0f}};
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
    // Two corners are neighbours when their squared distance is within 5 percent of one known
    // edge's. Here that edge gives about 1.105 and the limit is about 1.161, while the next
    // nearest corners are about 2.89 apart, so rounded coordinates cannot blur the choice.
    const float edge2 = d2(0, 1) * 1.05f;
    // Points on a flat edge or face lie inside the sphere, so each is pushed out to length 0.9999
    // before it is stored.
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
          // Three corners that are all neighbours of one another form a face of the icosahedron.
          // With a < b < c each face comes up once.
          if (d2(a, b) > edge2 || d2(b, c) > edge2 || d2(a, c) > edge2) continue;
          for (int i = 1; i < 5; ++i)
            for (int j = 1; i + j < 5; ++j) {
              // The weights i, j and l are each at least 1 and sum to 5, which keeps points off
              // the edges already filled: (1,1,3), (1,2,2), (1,3,1), (2,1,2), (2,2,1) and (3,1,1).
              const int l = 5 - i - j;
              double p[3];
              for (int k = 0; k < 3; ++k) p[k] = (ico[a][k] * i + ico[b][k] * j + ico[c][k] * l) / 5.0;
              push(p);
            }
        }
  }
};

// Built on the first call; the language makes that initialisation happen once even when several
// threads arrive together.
const NormalTable& table() {
  static const NormalTable t;
  return t;
}

const KDTreeFace& as_face(const void* f) { return *static_cast<const KDTreeFace*>(f); }

}  // namespace

// Direction i starts at element 3 * i. The table lives until the program ends, so callers may keep
// the pointer.
const float* kdtree_normal_table() { return &table().v[0][0]; }

// Lays the face out in little-endian order whatever the host: nine floats in bytes 0 to 35, then
// four 16-bit values. The w components are not stored. The tag goes in at both 36 and 42; read
// uses the one at 42.
std::uint32_t KDTreeFace::write(const void* face, MemStream& stream) {
  const KDTreeFace& f = as_face(face);
  unsigned char b[44];
  const Vector4* v[3] = {&f.v0, &f.e1, &f.e2};
  for (int i = 0; i < 3; ++i) {
    write_le_f32(b + 12 * i, v[i]->x);
    write_le_f32(b + 12 * i + 4, v[i]->y);
    write_le_f32(b + 12 * i + 8, v[i]->z);
  }
  write_le16(b + 36, f.face_tag);
  write_le16(b + 38, 0);
  write_le16(b + 40, f.normal_index);
  write_le16(b + 42, f.face_tag);
  // The byte count comes from how far the stream's remaining space fell, so a write that was cut
  // short shows up as a size mismatch and returns 0.
  const std::uint32_t size_0 = stream.remaining();
  stream.write(b, 1, sizeof b);
  const std::uint32_t size_1 = stream.remaining();
  if (!FW_CHECK(SOURCE, size_0 - size_1 == get_size_on_disk(), FACE_SIZE_CHECK)) return 0;
  return size_0 - size_1;
}

// Must mirror the offsets in write. Bytes 36 to 39 are skipped, and each w is set to 0.
std::uint32_t KDTreeFace::read(void* face, MemStream& stream) {
  const std::uint32_t size_0 = stream.remaining();
  const unsigned char* b = stream.take(get_size_on_disk());
  const std::uint32_t size_1 = stream.remaining();
  // Checked before the face is touched, so a failed read leaves the caller's face as it was.
  if (!FW_CHECK(SOURCE, b != nullptr && size_0 - size_1 == get_size_on_disk(), FACE_SIZE_CHECK)) return 0;
  KDTreeFace& f = *static_cast<KDTreeFace*>(face);
  f.v0.set(read_le_f32(b), read_le_f32(b + 4), read_le_f32(b + 8), 0.0f);
  f.e1.set(read_le_f32(b + 12), read_le_f32(b + 16), read_le_f32(b + 20), 0.0f);
  f.e2.set(read_le_f32(b + 24), read_le_f32(b + 28), read_le_f32(b + 32), 0.0f);
  f.normal_index = read_le16(b + 40);
  f.face_tag = read_le16(b + 42);
  return 44;
}

void KDTreeFace::to_triangle(const KDTreeFace& face, KDTreeTriangle& out) {
  out.v0 = face.v0;
  out.v1 = face.v0 + face.e1;
  out.v2 = face.v0 + face.e2;
  out.normal = face.e1.unit_cross(face.e2);
}

// Scans the whole table. The strict comparison keeps the lowest index when two directions tie,
// which makes the result repeatable.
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

// Rebuilds the three vertex coordinates on the axis and widens the extreme one by the margin. With
// v0 = 1, e1 = 2 and e2 = -1 on the axis, the coordinates are 1, 3 and 0, giving -0.0025 for low
// and 3.0025 for high.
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

// The split is the negated plane coordinate: a plane at 4 is passed as -4, so a vertex at 5 gives
// 1 and counts as positive. A vertex exactly on the plane gives 0, which fails both strict tests
// and makes the face straddle. An axis out of range also returns 2.
int KDTreeFace::classify(int axis, float split, const KDTreeFace& face) {
  if (!FW_CHECK(SOURCE, axis >= 0 && axis <= 2, "axis == Z_AXIS")) return 2;
  const float a = face.v0.data()[axis];
  const float d[3] = {a + split, a + face.e1.data()[axis] + split, a + face.e2.data()[axis] + split};
  if (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f) return 0;
  if (d[0] < 0.0f && d[1] < 0.0f && d[2] < 0.0f) return 1;
  return 2;
}

std::int32_t kdtree_tri_ray_nearest(const Vector4& origin, const Vector4& direction, const void* face,
                                    void* nearest) {
  const KDTreeFace& f = as_face(face);
  KDTreeNearestHit& hit = *static_cast<KDTreeNearestHit*>(nearest);
  float t;
  // Written as !(t < hit.t) so that an equal t, or a NaN, leaves the earlier hit in place. On any
  // rejection the record is unchanged.
  if (!isect_ray_tri_hit(f.v0, f.e1, f.e2, origin, direction, nullptr, &t) || !(t < hit.t)) return 0;
  hit.t = t;
  hit.face = &f;
  return 1;
}

// Same contract as the ray form, with t measured as a fraction of delta.
std::int32_t kdtree_tri_segment_nearest(const Vector4& start, const Vector4& delta, const void* face,
                                        void* nearest) {
  const KDTreeFace& f = as_face(face);
  KDTreeNearestHit& hit = *static_cast<KDTreeNearestHit*>(nearest);
  float t;
  if (!isect_seg_tri_hit(f.v0, f.e1, f.e2, start, delta, nullptr, &t) || !(t < hit.t)) return 0;
  hit.t = t;
  hit.face = &f;
  return 1;
}

// Writes the three minima to b[0..2] and the three maxima to b[3..5]. They are exact, without the
// margin, because kdtree_tri_prepare hands that over separately.
void kdtree_tri_bounds(const void* face, float* b) {
  const KDTreeFace& f = as_face(face);
  for (int k = 0; k < 3; ++k) {
    const float a = f.v0.data()[k], p = a + f.e1.data()[k], q = a + f.e2.data()[k];
    b[k] = std::fmin(a, std::fmin(p, q));
    b[3 + k] = std::fmax(a, std::fmax(p, q));
  }
}

bool kdtree_tri_prepare(KDTree& tree) {
  return tree.prepare_ray_hierarchy(kdtree_tri_bounds, KDTREE_FACE_MARGIN);
}

namespace {

// Relative error bound of the float products below (about 130 units of
// float rounding, several times what they can lose).
constexpr float FLOAT_K = 8e-6f;
// Distance within which a line passing outside an edge touches it, with
// room for rounding.
constexpr float TOUCH_BOUND = 1.01e-3f;

// -0.0f has only its sign bit set, so the and-not clears the sign of each lane.
__m128 abs4(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// Lanes of a group of four faces that may hit: the float crossing of the
// line with the plane, rejected only where it lies so far beyond an edge,
// before the start or past `bound` that the line cannot come within the
// touch distance of the face, each by more than its error bound. A line at a shallow angle to a face, or a
// sliver face, stays a candidate; the double test decides every candidate. `sure` gets the candidates that
// certainly cross their face inside, in front of the start and, for a segment, before its end.
int candidates(const KDTreeFace* const* f, const Vector4& o, const Vector4& d, float o_l1, float d_len,
               float bound, bool ray, int& sure) {
  // Four faces' v0, e1 and e2 (w 0) turned into x, y and z rows.
  __m128 v0x = _mm_loadu_ps(f[0]->v0.data()), v0y = _mm_loadu_ps(f[1]->v0.data());
  __m128 v0z = _mm_loadu_ps(f[2]->v0.data()), v0w = _mm_loadu_ps(f[3]->v0.data());
  // Before this each register holds one face's x, y, z and w; afterwards each holds one coordinate
  // of all four faces, so lane i is face i throughout. The loads are unaligned because faces are
  // 52 bytes apart.
  _MM_TRANSPOSE4_PS(v0x, v0y, v0z, v0w);
  __m128 ax = _mm_loadu_ps(f[0]->e1.data()), ay = _mm_loadu_ps(f[1]->e1.data());
  __m128 az = _mm_loadu_ps(f[2]->e1.data()), aw = _mm_loadu_ps(f[3]->e1.data());
  _MM_TRANSPOSE4_PS(ax, ay, az, aw);
  __m128 bx = _mm_loadu_ps(f[0]->e2.data()), by = _mm_loadu_ps(f[1]->e2.data());
  __m128 bz = _mm_loadu_ps(f[2]->e2.data()), bw = _mm_loadu_ps(f[3]->e2.data());
  _MM_TRANSPOSE4_PS(bx, by, bz, bw);
  const __m128 dx = _mm_set1_ps(d.x), dy = _mm_set1_ps(d.y), dz = _mm_set1_ps(d.z);
  const __m128 wx = _mm_sub_ps(_mm_set1_ps(o.x), v0x);
  const __m128 wy = _mm_sub_ps(_mm_set1_ps(o.y), v0y);
  const __m128 wz = _mm_sub_ps(_mm_set1_ps(o.z), v0z);
  auto mul = [](__m128 x, __m128 y) { return _mm_mul_ps(x, y); };
  auto sub = [](__m128 x, __m128 y) { return _mm_sub_ps(x, y); };
  auto add = [](__m128 x, __m128 y) { return _mm_add_ps(x, y); };
  // P = d x e2, Q = w x e1.
  const __m128 px = sub(mul(dy, bz), mul(dz, by));
  const __m128 py = sub(mul(dz, bx), mul(dx, bz));
  const __m128 pz = sub(mul(dx, by), mul(dy, bx));
  const __m128 qx = sub(mul(wy, az), mul(wz, ay));
  const __m128 qy = sub(mul(wz, ax), mul(wx, az));
  const __m128 qz = sub(mul(wx, ay), mul(wy, ax));
  // Moller-Trumbore: det = e1 . P, and u, v and r are w . P, d . Q and e2 . Q over det. r is the
  // line parameter of the plane crossing.
  const __m128 det = add(add(mul(ax, px), mul(ay, py)), mul(az, pz));
  // Moving det's sign into the numerators leaves a = |det|, so faces seen from either side go
  // through the same comparisons.
  const __m128 sign = _mm_and_ps(det, _mm_set1_ps(-0.0f));
  const __m128 a = _mm_xor_ps(det, sign);
  const __m128 nu = _mm_xor_ps(add(add(mul(wx, px), mul(wy, py)), mul(wz, pz)), sign);
  const __m128 nv = _mm_xor_ps(add(add(mul(dx, qx), mul(dy, qy)), mul(dz, qz)), sign);
  const __m128 nr = _mm_xor_ps(add(add(mul(bx, qx), mul(by, qy)), mul(bz, qz)), sign);
  // Longest edge (squared) and the normal's squared length.
  const __m128 cx = sub(bx, ax), cy = sub(by, ay), cz = sub(bz, az);
  const __m128 l2 = _mm_max_ps(_mm_max_ps(add(add(mul(ax, ax), mul(ay, ay)), mul(az, az)),
                                          add(add(mul(bx, bx), mul(by, by)), mul(bz, bz))),
                               add(add(mul(cx, cx), mul(cy, cy)), mul(cz, cz)));
  const __m128 nx = sub(mul(ay, bz), mul(az, by));
  const __m128 ny = sub(mul(az, bx), mul(ax, bz));
  const __m128 nz = sub(mul(ax, by), mul(ay, bx));
  const __m128 nn = add(add(mul(nx, nx), mul(ny, ny)), mul(nz, nz));
  const __m128 len = _mm_sqrt_ps(l2);
  const __m128 dl = _mm_set1_ps(d_len);
  // Bounds: det within k |d| L^2, the u and v numerators within k W |d| L,
  // r's within k W L^2, W bounding |w| and its rounding.
  const __m128 w = add(_mm_set1_ps(o_l1), add(add(abs4(v0x), abs4(v0y)), abs4(v0z)));
  const __m128 k = _mm_set1_ps(FLOAT_K);
  const __m128 e_det = mul(k, mul(dl, l2));
  const __m128 e_uv = mul(k, mul(w, mul(dl, len)));
  const __m128 e_r = mul(k, mul(w, l2));
  // Only lanes whose det stands well clear of its rounding error may be rejected or confirmed. A
  // zero or NaN det fails this comparison, so such a lane stays a candidate.
  const __m128 good = _mm_cmpgt_ps(a, mul(_mm_set1_ps(1e-4f), mul(dl, l2)));
  // For a good lane a is above 1e-4 |d| L^2 while e_det is 8e-6 |d| L^2, so det is off by less
  // than 8 percent. The true reciprocal is then below 1 / (0.92 a), about 1.09 / a, which 1.25 / a
  // covers.
  const __m128 rcp = _mm_div_ps(_mm_set1_ps(1.25f), a);
  const __m128 u = _mm_div_ps(nu, a), v = _mm_div_ps(nv, a), r = _mm_div_ps(nr, a);
  const __m128 ulp = _mm_set1_ps(1e-6f);
  // Numerator error plus the quotient's share of the det error, then a small term for the rounding
  // of the division itself.
  const __m128 eu = add(mul(add(e_uv, mul(abs4(u), e_det)), rcp), mul(ulp, abs4(u)));
  const __m128 ev = add(mul(add(e_uv, mul(abs4(v), e_det)), rcp), mul(ulp, abs4(v)));
  const __m128 er = add(mul(add(e_r, mul(abs4(r), e_det)), rcp), mul(ulp, abs4(r)));
  // A line within the touch distance of the face crosses its plane within
  // touch / sin(angle to the plane) of an edge's line, which is at most
  // touch L |d| / a in weights, and has its nearest point within
  // touch |n| / a of the crossing in r.
  const __m128 touch = _mm_set1_ps(TOUCH_BOUND);
  const __m128 tol = _mm_div_ps(mul(touch, mul(len, dl)), a);
  const __m128 tol_r = _mm_div_ps(mul(touch, _mm_sqrt_ps(nn)), a);
  const __m128 zero = _mm_setzero_ps();
  // Each rejection adds the touch tolerance to the error bound, so a line that grazes just outside
  // an edge is left to the double test.
  __m128 miss = _mm_cmplt_ps(u, sub(zero, add(tol, eu)));
  miss = _mm_or_ps(miss, _mm_cmplt_ps(v, sub(zero, add(tol, ev))));
  miss = _mm_or_ps(miss, _mm_cmpgt_ps(add(u, v), add(add(_mm_set1_ps(1.0f), tol), add(eu, ev))));
  miss = _mm_or_ps(miss, _mm_cmplt_ps(r, sub(zero, add(er, tol_r))));
  miss = _mm_or_ps(miss, _mm_cmpgt_ps(sub(r, add(er, tol_r)), _mm_set1_ps(bound)));
  // Confirming is stricter than rejecting: the crossing must be inside all three edges and past
  // the start by more than the error, with no touch tolerance to help it.
  __m128 in = _mm_and_ps(good, _mm_cmpgt_ps(u, eu));
  in = _mm_and_ps(in, _mm_cmpgt_ps(v, ev));
  in = _mm_and_ps(in, _mm_cmpgt_ps(sub(_mm_set1_ps(1.0f), add(u, v)), add(eu, ev)));
  in = _mm_and_ps(in, _mm_cmpgt_ps(r, er));
  if (!ray) in = _mm_and_ps(in, _mm_cmplt_ps(add(r, er), _mm_set1_ps(1.0f)));
  sure = _mm_movemask_ps(in);
  // A lane is dropped only if it is both a miss and good. If lanes 1 and 3 are, the mask is 10 and
  // ~10 & 15 = 5 keeps lanes 0 and 2.
  return ~_mm_movemask_ps(_mm_and_ps(miss, good)) & 15;
}

template <bool Ray>
std::int32_t nearest_leaf(const Vector4& o, const Vector4& d, const unsigned char* faces, std::uint32_t count,
                          void* nearest) {
  // Pads the last group so that four pointers can always be loaded. Its det is 0, so the filter
  // never rejects it; the lane mask in the loop is what removes it.
  static const KDTreeFace none{};
  KDTreeNearestHit& hit = *static_cast<KDTreeNearestHit*>(nearest);
  const float o_l1 = std::fabs(o.x) + std::fabs(o.y) + std::fabs(o.z);
  const float d_len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  std::int32_t result = 0;
  for (std::uint32_t first = 0; first < count; first += 4) {
    // With count 6 the second group has n = 2, and the mask (1 << 2) - 1 = 3 keeps lanes 0 and 1.
    const std::uint32_t n = count - first < 4 ? count - first : 4;
    const KDTreeFace* f[4];
    for (std::uint32_t i = 0; i < 4; ++i)
      f[i] = i < n ? reinterpret_cast<const KDTreeFace*>(faces + std::size_t{first + i} * 52) : &none;
    // Read anew for each group so that hits from earlier groups tighten the filter. A segment
    // never needs to look beyond its end at 1.
    const float bound = Ray || hit.t < 1.0f ? hit.t : 1.0f;
    int sure = 0;
    int lanes = candidates(f, o, d, o_l1, d_len, bound, Ray, sure) & ((1 << n) - 1);
    while (lanes != 0) {
      // Takes the lowest lane first, so faces are tried in array order and ties in t go to the
      // earlier face, as with one call per face.
      const int i = __builtin_ctz(static_cast<unsigned>(lanes));
      lanes &= lanes - 1;
      if ((sure >> i & 1) != 0) {
        // A hit whatever the double test's tolerances: only its parameter.
        const float t = isect_line_plane_param(f[i]->v0, f[i]->e1, f[i]->e2, o, d);
        // The bound was taken before this group began, and an earlier lane may have lowered hit.t
        // since.
        if (t < hit.t) {
          hit.t = t;
          hit.face = f[i];
          result = 1;
        }
        continue;
      }
      if ((Ray ? kdtree_tri_ray_nearest(o, d, f[i], nearest)
               : kdtree_tri_segment_nearest(o, d, f[i], nearest)) != 0)
        result = 1;
    }
  }
  return result;
}

}  // namespace

std::int32_t kdtree_tri_ray_nearest_leaf(const Vector4& origin, const Vector4& direction,
                                         const unsigned char* faces, std::uint32_t count, void* nearest) {
  return nearest_leaf<true>(origin, direction, faces, count, nearest);
}

std::int32_t kdtree_tri_segment_nearest_leaf(const Vector4& start, const Vector4& delta,
                                             const unsigned char* faces, std::uint32_t count, void* nearest) {
  return nearest_leaf<false>(start, delta, faces, count, nearest);
}

// Reports only whether the segment hits; no parameter is kept, and the last argument is ignored.
std::int32_t kdtree_tri_segment_any(const Vector4& start, const Vector4& delta, const void* face, void*) {
  const KDTreeFace& f = as_face(face);
  return isect_seg_tri(f.v0, f.e1, f.e2, start, delta) ? 1 : 0;
}

// Adds the face's unit normal to sum when the face meets the box. The return value is 0 either
// way, so the outcome is only in sum, which accumulates over calls and must be initialised by the
// caller. Normals that oppose each other cancel out.
std::int32_t kdtree_tri_aabb_normal(const Vector4& centre, const Vector4& half, const void* face, void* sum) {
  const KDTreeFace& f = as_face(face);
  if (isect_tri_aabb(centre, half, f.v0, f.e1, f.e2)) {
    Vector4& s = *static_cast<Vector4*>(sum);
    s += f.e1.unit_cross(f.e2);
    s.w = 0.0f;
  }
  return 0;
}

// As the axis-aligned form, with the box turned by axes.
std::int32_t kdtree_tri_obb_normal(const Vector4& centre, const Vector4& half, const Vector4* axes,
                                   const void* face, void* sum) {
  const KDTreeFace& f = as_face(face);
  if (isect_tri_obb(centre, half, axes, f.v0, f.e1, f.e2)) {
    Vector4& s = *static_cast<Vector4*>(sum);
    s += f.e1.unit_cross(f.e2);
    s.w = 0.0f;
  }
  return 0;
}
