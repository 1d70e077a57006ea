#include "engine/math/isect_tri.h"

#include "tests/engine/collision/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using fixtures::Rng;

// Double-precision references, built differently from the code under test.
struct R3 {
  double x, y, z;
};
R3 r3(const Vector3& v) { return {v.x, v.y, v.z}; }
R3 operator+(R3 a, R3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
R3 operator-(R3 a, R3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
R3 operator*(R3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(R3 a, R3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
R3 cross(R3 a, R3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double ref_point_seg(R3 p, R3 o, R3 d) {
  const double dd = dot(d, d);
  const double r = dd == 0 ? 0 : std::clamp(dot(p - o, d) / dd, 0.0, 1.0);
  const R3 w = p - (o + d * r);
  return dot(w, w);
}

// Convex in r0: golden-section search of the point-segment distance.
double ref_seg_seg(R3 o0, R3 d0, R3 o1, R3 d1, double hi = 1.0) {
  double a = 0, b = hi;
  for (int i = 0; i < 200; ++i) {
    const double m1 = a + (b - a) * 0.381966, m2 = a + (b - a) * 0.618034;
    if (ref_point_seg(o0 + d0 * m1, o1, d1) < ref_point_seg(o0 + d0 * m2, o1, d1)) b = m2;
    else a = m1;
  }
  return std::min({ref_point_seg(o0 + d0 * ((a + b) / 2), o1, d1), ref_point_seg(o0, o1, d1),
                   ref_point_seg(o0 + d0 * hi, o1, d1)});
}

double ref_point_tri(R3 p, R3 v0, R3 e0, R3 e1) {
  const R3 n = cross(e0, e1);
  const double nn = dot(n, n);
  if (nn > 0) {
    const R3 q = p - n * (dot(p - v0, n) / nn);
    const R3 w = q - v0;
    const double a = dot(e0, e0), b = dot(e0, e1), c = dot(e1, e1), h = a * c - b * b;
    const double s = (dot(w, e0) * c - dot(w, e1) * b) / h, t = (dot(w, e1) * a - dot(w, e0) * b) / h;
    if (s >= 0 && t >= 0 && s + t <= 1) return dot(p - q, p - q);
  }
  return std::min({ref_point_seg(p, v0, e0), ref_point_seg(p, v0, e1), ref_point_seg(p, v0 + e0, e1 - e0)});
}

double ref_lin_tri(R3 o, R3 d, R3 v0, R3 e0, R3 e1, double hi) {
  double best = std::min({ref_seg_seg(o, d, v0, e0, hi), ref_seg_seg(o, d, v0, e1, hi),
                          ref_seg_seg(o, d, v0 + e0, e1 - e0, hi), ref_point_tri(o, v0, e0, e1),
                          ref_point_tri(o + d * hi, v0, e0, e1)});
  const R3 n = cross(e0, e1);
  const double dn = dot(d, n);
  if (dn != 0) {
    const double r = dot(v0 - o, n) / dn;
    if (r >= 0 && r <= hi && ref_point_tri(o + d * r, v0, e0, e1) < 1e-18) best = 0;
  }
  return best;
}

Vector3 v3(const Vector4& v) { return Vector3(v.x, v.y, v.z); }

float sq(const Vector3& v) { return v.dot(v); }

TEST(Distance, PointToSegmentAndRayTable) {
  struct Case {
    Vector3 p;
    bool ray;
    float dist, r;
  } cases[] = {
      {Vector3(-1, 1, 0), false, 2.0f, 0.0f},  // behind the start
      {Vector3(3, 1, 0), false, 2.0f, 1.0f},   // beyond the end
      {Vector3(1, 2, 0), false, 4.0f, 0.5f},
      {Vector3(50, 3, 0), true, 9.0f, 25.0f},  // far along the ray: perpendicular
      {Vector3(-2, 0, 0), true, 4.0f, 0.0f},
  };
  for (const Case& c : cases) {
    float r = -1;
    const float d = c.ray ? dist_point_ray(c.p, Vector3(0, 0, 0), Vector3(2, 0, 0), &r)
                          : dist_point_seg(c.p, Vector3(0, 0, 0), Vector3(2, 0, 0), &r);
    EXPECT_FLOAT_EQ(d, c.dist);
    EXPECT_FLOAT_EQ(r, c.r);
  }
}

TEST(Distance, SegmentSegmentCrossingAndCollinearGap) {
  float r0, r1;
  EXPECT_NEAR(
      dist_seg_seg(Vector3(-1, 0, 0), Vector3(2, 0, 0), Vector3(0, -1, 0), Vector3(0, 4, 0), &r0, &r1), 0.0f,
      1e-7f);
  EXPECT_FLOAT_EQ(r0, 0.5f);
  EXPECT_FLOAT_EQ(r1, 0.25f);
  // The second follows the first along the same line.
  EXPECT_FLOAT_EQ(
      dist_seg_seg(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 0, 0), Vector3(1, 0, 0), &r0, &r1), 4.0f);
  EXPECT_FLOAT_EQ(r0, 1.0f);
  EXPECT_FLOAT_EQ(r1, 0.0f);
  // Short probes at right angles are not taken as parallel.
  EXPECT_NEAR(dist_seg_seg(Vector3(-0.01f, 0, 0), Vector3(0.02f, 0, 0), Vector3(0, -0.01f, 0),
                           Vector3(0, 0.02f, 0), &r0, &r1),
              0.0f, 1e-10f);
  EXPECT_NEAR(r0, 0.5f, 1e-5f);
  EXPECT_NEAR(r1, 0.5f, 1e-5f);
}

TEST(Distance, PointTriangleRegions) {
  const Vector3 v0(0, 0, 0), e0(2, 0, 0), e1(0, 2, 0);
  float s, t;
  EXPECT_FLOAT_EQ(dist_point_tri(Vector3(0.5f, 0.5f, 3), v0, e0, e1, &s, &t), 9.0f);
  EXPECT_FLOAT_EQ(s, 0.25f);
  EXPECT_FLOAT_EQ(t, 0.25f);
  // Beyond the far edge: the distance to that edge, with s + t = 1.
  EXPECT_NEAR(dist_point_tri(Vector3(2, 2, 0), v0, e0, e1, &s, &t), 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(s + t, 1.0f);
  EXPECT_FLOAT_EQ(s, 0.5f);
}

TEST(Distance, SegmentAndRayTriangleEdgeCases) {
  const Vector3 v0(0, 0, 0), e0(2, 0, 0), e1(0, 2, 0);
  float r, s, t;
  EXPECT_NEAR(dist_seg_tri(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -2), v0, e0, e1, &r, &s, &t), 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(r, 0.5f);
  EXPECT_FLOAT_EQ(s, 0.25f);
  EXPECT_FLOAT_EQ(t, 0.25f);
  // In the plane, outside: the distance to the nearest edge.
  EXPECT_NEAR(dist_seg_tri(Vector3(-1, 0.5f, 0), Vector3(0, 1, 0), v0, e0, e1), 1.0f, 1e-6f);
  // A ray pointing away from above the interior: the origin's height, r = 0.
  EXPECT_NEAR(dist_ray_tri(Vector3(0.5f, 0.5f, 2), Vector3(0, 0, 1), v0, e0, e1, &r), 4.0f, 1e-6f);
  EXPECT_EQ(r, 0.0f);
  // A ray passing beside the triangle: the distance to the nearest edge, and
  // r of the ray point that has that distance.
  const Vector3 o(3, 1, 4), d(0, 0, -1);
  const float q = dist_ray_tri(o, d, v0, e0, e1, &r, &s, &t);
  EXPECT_NEAR(q, 2.0f, 1e-5f);
  const Vector3 on_ray = o + d * r;
  const Vector3 on_tri = v0 + e0 * s + e1 * t;
  EXPECT_NEAR(sq(on_ray - on_tri), q, 1e-5f);
  EXPECT_NEAR(r, 4.0f, 1e-4f);
}

TEST(Distance, HitTests) {
  const Vector4 v0 = fixtures::P(0, 0, 0), e0 = fixtures::D(2, 0, 0), e1 = fixtures::D(0, 2, 0);
  // A segment ending exactly on the interior.
  const Vector4 o = fixtures::P(0.5f, 0.5f, 1), d = fixtures::D(0, 0, -1);
  EXPECT_TRUE(isect_seg_tri(v0, e0, e1, o, d));
  Vector4 point;
  float r = 0;
  ASSERT_TRUE(isect_seg_tri_hit(v0, e0, e1, o, d, &point, &r));
  EXPECT_NEAR(r, 1.0f, 1e-6f);
  EXPECT_NEAR(point.z, 0.0f, 1e-6f);
  EXPECT_EQ(point.w, 1.0f);
  // A miss leaves the outputs alone.
  point = fixtures::P(9, 9, 9);
  r = 7;
  EXPECT_FALSE(isect_seg_tri_hit(v0, e0, e1, fixtures::P(5, 5, 1), d, &point, &r));
  EXPECT_EQ(r, 7.0f);
  EXPECT_EQ(point.x, 9.0f);

  float t = -1;
  EXPECT_FALSE(isect_ray_tri_plane(v0, e0, e1, fixtures::P(-1, 0.5f, 0), fixtures::D(1, 0, 0), nullptr, &t));
  EXPECT_TRUE(isect_ray_tri_plane(v0, e0, e1, fixtures::P(2, 0, 3), fixtures::D(0, 0, -1), nullptr, &t));
  EXPECT_FLOAT_EQ(t, 3.0f);
}

TEST(Distance, RandomCasesMatchTheReferenceAndTheirOwnParameters) {
  Rng rng(7);
  for (int i = 0; i < 3000; ++i) {
    const Vector3 o = v3(rng.point(-2, 2)), d = v3(rng.dir(-2, 2));
    const Vector3 v0 = v3(rng.point(-1, 1)), e0 = v3(rng.dir(-1.5f, 1.5f)), e1 = v3(rng.dir(-1.5f, 1.5f));
    const Vector3 o1 = v3(rng.point(-2, 2)), d1 = v3(rng.dir(-2, 2));
    float r, s, t, r1;

    const float ss = dist_seg_seg(o, d, o1, d1, &r, &r1);
    EXPECT_NEAR(ss, ref_seg_seg(r3(o), r3(d), r3(o1), r3(d1)), 1e-4 * (1 + ss)) << i;
    EXPECT_NEAR(sq((o + d * r) - (o1 + d1 * r1)), ss, 1e-4f * (1 + ss)) << i;
    EXPECT_TRUE(r >= 0 && r <= 1 && r1 >= 0 && r1 <= 1);

    const float rs = dist_ray_seg(o, d, o1, d1, &r, &r1);
    EXPECT_NEAR(rs, ref_seg_seg(r3(o), r3(d), r3(o1), r3(d1), 1e4), 1e-3 * (1 + rs)) << i;
    EXPECT_NEAR(sq((o + d * r) - (o1 + d1 * r1)), rs, 1e-3f * (1 + rs)) << i;

    const float pt = dist_point_tri(o, v0, e0, e1, &s, &t);
    EXPECT_NEAR(pt, ref_point_tri(r3(o), r3(v0), r3(e0), r3(e1)), 1e-4 * (1 + pt)) << i;
    EXPECT_NEAR(sq(o - (v0 + e0 * s + e1 * t)), pt, 1e-4f * (1 + pt)) << i;

    const float st = dist_seg_tri(o, d, v0, e0, e1, &r, &s, &t);
    EXPECT_NEAR(st, ref_lin_tri(r3(o), r3(d), r3(v0), r3(e0), r3(e1), 1.0), 1e-4 * (1 + st)) << i;
    EXPECT_NEAR(sq((o + d * r) - (v0 + e0 * s + e1 * t)), st, 1e-4f * (1 + st)) << i;

    const float rt = dist_ray_tri(o, d, v0, e0, e1, &r, &s, &t);
    EXPECT_NEAR(rt, ref_lin_tri(r3(o), r3(d), r3(v0), r3(e0), r3(e1), 1e4), 1e-3 * (1 + rt)) << i;
    EXPECT_NEAR(sq((o + d * r) - (v0 + e0 * s + e1 * t)), rt, 1e-3f * (1 + rt)) << i;
  }
}

TEST(Distance, InvariantUnderTranslationVertexOrderAndReversal) {
  Rng rng(11);
  for (int i = 0; i < 1000; ++i) {
    const Vector3 o = v3(rng.point(-2, 2)), d = v3(rng.dir(-2, 2));
    const Vector3 a = v3(rng.point(-1, 1)), b = v3(rng.point(-1, 1)), c = v3(rng.point(-1, 1));
    const Vector3 shift = v3(rng.dir(-3, 3));
    const float base = dist_seg_tri(o, d, a, b - a, c - a);
    const float tol = 1e-4f * (1 + base);
    EXPECT_NEAR(dist_seg_tri(o + shift, d, a + shift, b - a, c - a), base, 1e-3f * (1 + base));
    EXPECT_NEAR(dist_seg_tri(o, d, b, c - b, a - b), base, tol);
    EXPECT_NEAR(dist_seg_tri(o, d, c, b - c, a - c), base, tol);
    EXPECT_NEAR(dist_seg_tri(o + d, d * -1.0f, a, b - a, c - a), base, tol);

    const Vector3 o1 = v3(rng.point(-2, 2)), d1 = v3(rng.dir(-2, 2));
    float r0, r1, q0, q1;
    const float ss = dist_seg_seg(o, d, o1, d1, &r0, &r1);
    EXPECT_NEAR(dist_seg_seg(o1, d1, o, d, &q1, &q0), ss, 1e-4f * (1 + ss));
    float rr0, rr1;
    EXPECT_NEAR(dist_seg_seg(o + d, d * -1.0f, o1, d1, &rr0, &rr1), ss, 1e-4f * (1 + ss));
  }
}

TEST(Distance, DegenerateInputBehavesAsItsPointsAndEdges) {
  const Vector3 v0(0, 0, 0), e0(2, 0, 0), e1(0, 2, 0);
  const Vector3 p(0.5f, 0.5f, 2);
  float r = -1, s, t;
  // A zero-length segment or ray is its start point.
  EXPECT_FLOAT_EQ(dist_seg_tri(p, Vector3(), v0, e0, e1, &r), 4.0f);
  EXPECT_EQ(r, 0.0f);
  EXPECT_FLOAT_EQ(dist_ray_tri(p, Vector3(), v0, e0, e1), 4.0f);
  EXPECT_FLOAT_EQ(dist_seg_seg(Vector3(1, 1, 0), Vector3(), Vector3(0, 0, 0), Vector3(2, 0, 0)), 1.0f);
  EXPECT_FLOAT_EQ(dist_ray_seg(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 3, 0), Vector3()), 9.0f);
  // A triangle without area (collinear vertices) is its edges.
  const Vector3 flat0(0, 0, 0), flat1(1, 0, 0), flat2(3, 0, 0);
  const float q = dist_point_tri(Vector3(2, 1, 0), flat0, flat1, flat2, &s, &t);
  EXPECT_FLOAT_EQ(q, 1.0f);
  EXPECT_FALSE(std::isnan(s) || std::isnan(t));
  EXPECT_FLOAT_EQ(dist_seg_tri(Vector3(2, 1, -1), Vector3(0, 0, 2), flat0, flat1, flat2, &r), 1.0f);
  EXPECT_FLOAT_EQ(r, 0.5f);
  // A zero triangle is a point.
  EXPECT_FLOAT_EQ(dist_point_tri(Vector3(0, 0, 3), Vector3(), Vector3(), Vector3()), 9.0f);
  EXPECT_FALSE(isect_seg_tri(fixtures::P(1, 1, 1), fixtures::D(0, 0, 0), fixtures::D(0, 0, 0),
                             fixtures::P(0, 0, 0), fixtures::D(0, 0, 0)));
}

TEST(Distance, ShallowConfigurationsMatchTheDoubleReferenceAtEverySize) {
  // Segments and rays nearly parallel to a triangle, a little above or
  // through it, and nearly parallel segment pairs: the cases where solving
  // the normal equations in float lost the distance.
  for (const float size : {1.0f, 3.0f, 10.0f}) {
    Rng rng(static_cast<unsigned>(size * 10));
    double worst = 0;
    for (int i = 0; i < 1500; ++i) {
      const Vector3 v0 = v3(rng.point(-size, size));
      Vector3 e0 = v3(rng.dir(-size, size)), e1 = v3(rng.dir(-size, size));
      const Vector3 n = e0.cross(e1);
      if (n.dot(n) < 1e-2f * size * size * size * size) continue;
      const float nl = std::sqrt(n.dot(n));
      const Vector3 un = n * (1.0f / nl);
      // A point over the triangle, a height of up to 0.3 size, and a
      // direction within a few degrees of the plane.
      const float a = rng.uni(0, 0.6f), b = rng.uni(0, 0.6f);
      const Vector3 over = v0 + e0 * a + e1 * b + un * (rng.uni(-0.3f, 0.3f) * size);
      Vector3 along = e0 * rng.uni(-1, 1) + e1 * rng.uni(-1, 1);
      along = along * (2.0f * size / std::sqrt(along.dot(along)));
      const Vector3 d = along + un * (std::tan(rng.uni(-0.08f, 0.08f)) * 2.0f * size);
      const Vector3 o = over - d * rng.uni(0, 1);
      struct Got {
        float q;
        double ref;
      } got[] = {
          {dist_seg_tri(o, d, v0, e0, e1), ref_lin_tri(r3(o), r3(d), r3(v0), r3(e0), r3(e1), 1.0)},
          {dist_ray_tri(o, d, v0, e0, e1), ref_lin_tri(r3(o), r3(d), r3(v0), r3(e0), r3(e1), 1e4)},
          {dist_point_tri(over, v0, e0, e1), ref_point_tri(r3(over), r3(v0), r3(e0), r3(e1))},
          {dist_seg_seg(o, d, v0 + un * 0.01f * size, along),
           ref_seg_seg(r3(o), r3(d), r3(v0 + un * 0.01f * size), r3(along))},
      };
      for (const Got& g : got) {
        const double err = std::fabs(std::sqrt(double(g.q)) - std::sqrt(g.ref));
        worst = std::max(worst, err / size);
        EXPECT_LE(err, 1e-5 * size) << size << " " << i;
      }
      // A segment that stays more than 1 mm from the triangle misses it.
      if (got[0].ref > 1e-5) {
        EXPECT_FALSE(isect_seg_tri(fixtures::D(v0.x, v0.y, v0.z), fixtures::D(e0.x, e0.y, e0.z),
                                   fixtures::D(e1.x, e1.y, e1.z), fixtures::P(o.x, o.y, o.z),
                                   fixtures::D(d.x, d.y, d.z)))
            << size << " " << i;
      }
    }
    EXPECT_LT(worst, 1e-5) << size;
  }
}

// Lines passing a gap outside an edge, at every angle to the plane, and
// segments and rays ending a gap above the face: a gap within the touch
// distance (1 mm) hits, one beyond misses, at each triangle size; a hit
// along an edge reports the line's nearest point to it.
TEST(Distance, TouchBandAtEdgesAndEndsAtEverySize) {
  const double gaps_mm[] = {0.0, 0.2, 0.5, 0.7, 0.95, 1.05, 1.3, 2.0};
  for (const float size : {1.0f, 3.0f, 10.0f}) {
    Rng rng(static_cast<unsigned>(size * 7));
    int tested = 0;
    for (int i = 0; tested < 600; ++i) {
      const R3 v0 = r3(v3(rng.point(-2 * size, 2 * size)));
      const R3 corner[3] = {v0, v0 + r3(v3(rng.unit())) * size, v0 + r3(v3(rng.unit())) * size};
      const R3 e0 = corner[1] - v0, e1 = corner[2] - v0, n = cross(e0, e1);
      if (dot(n, n) < 0.1 * size * size * size * size) continue;
      ++tested;
      auto unit = [](R3 v) { return v * (1.0 / std::sqrt(dot(v, v))); };
      const R3 un = unit(n);
      // A point on one edge, the edge's direction and the outward side.
      const int k = i % 3;
      const R3 a = corner[k], b = corner[(k + 1) % 3], opposite = corner[(k + 2) % 3];
      const R3 q = a + (b - a) * rng.uni(0.05f, 0.95f);
      const R3 e = unit(b - a);
      R3 out = cross(un, e);
      if (dot(out, opposite - a) > 0) out = out * -1.0;
      R3 dir = r3(v3(rng.unit()));
      if (dot(cross(dir, e), cross(dir, e)) < 0.01) continue;
      // Across the edge at its nearest point q + side * gap.
      R3 side = unit(cross(dir, e));
      if (dot(side, out) < 0) side = side * -1.0;
      // Over a point of the face, its end at the gap.
      const R3 inner = v0 + e0 * rng.uni(0.1f, 0.4f) + e1 * rng.uni(0.1f, 0.4f);
      R3 away = r3(v3(rng.unit()));
      if (dot(away, un) < 0.2) away = away + un * (0.2 - dot(away, un) + 0.1);
      away = unit(away);
      const float f = rng.uni(0.2f, 0.8f);
      const double length = 2.0 * size;
      auto V4 = [](R3 p, float w) { return Vector4(float(p.x), float(p.y), float(p.z), w); };
      const Vector4 fv0 = V4(v0, 0), fe0 = V4(e0, 0), fe1 = V4(e1, 0);
      for (const double gap_mm : gaps_mm) {
        const double gap = gap_mm * 1e-3;
        const bool touch = gap < 1e-3;
        const R3 near = q + side * gap;
        const Vector4 o = V4(near - dir * (f * length), 1), d = V4(dir * length, 0);
        float r = -1;
        EXPECT_EQ(isect_seg_tri_hit(fv0, fe0, fe1, o, d, nullptr, &r), touch)
            << size << " " << i << " " << gap_mm;
        if (touch) {
          EXPECT_NEAR(r, f, 1e-4) << size << " " << i << " " << gap_mm;
        }
        EXPECT_EQ(isect_ray_tri(fv0, fe0, fe1, o, V4(dir, 0)), touch) << size << " " << i << " " << gap_mm;
        // A segment coming down to the gap above the face, and a ray leaving it.
        const R3 end = inner + un * gap;
        EXPECT_EQ(
            isect_seg_tri_hit(fv0, fe0, fe1, V4(end + away * length, 1), V4(away * -length, 0), nullptr, &r),
            touch)
            << size << " " << i << " " << gap_mm;
        if (touch) {
          EXPECT_NEAR(r, 1.0f, 1e-5) << size << " " << i << " " << gap_mm;
        }
        EXPECT_EQ(isect_ray_tri_hit(fv0, fe0, fe1, V4(end, 1), V4(away, 0), nullptr, &r), touch)
            << size << " " << i << " " << gap_mm;
        if (touch) {
          EXPECT_NEAR(r, 0.0f, 1e-5) << size << " " << i << " " << gap_mm;
        }
      }
    }
  }
}

TEST(TriangleBox, TouchingAndNearMisses) {
  const Vector4 c = fixtures::P(0, 0, 0), h = fixtures::D(1, 1, 1);
  struct Case {
    Vector4 v0, e0, e1;
    bool hit;
  } cases[] = {
      {fixtures::P(-3, -3, 1), fixtures::D(6, 0, 0), fixtures::D(0, 6, 0), true},  // on the top face
      {fixtures::P(-3, -3, 1.001f), fixtures::D(6, 0, 0), fixtures::D(0, 6, 0), false},
      {fixtures::P(-5, -5, 0), fixtures::D(10, 0, 0), fixtures::D(0, 10, 0), true},  // through the centre
      {fixtures::P(0.2f, 0.2f, 0.2f), fixtures::D(0.1f, 0, 0), fixtures::D(0, 0.1f, 0), true},  // inside
      // A diagonal triangle just past the (1, 1, 1) corner, and just touching it.
      {fixtures::P(3.01f, 0, 0), fixtures::D(-3.01f, 3.01f, 0), fixtures::D(-3.01f, 0, 3.01f), false},
      {fixtures::P(3, 0, 0), fixtures::D(-3, 3, 0), fixtures::D(-3, 0, 3), true},
  };
  for (const Case& k : cases) EXPECT_EQ(isect_tri_aabb(c, h, k.v0, k.e0, k.e1), k.hit);
}

TEST(TriangleBox, OrientedBoxAgreesWithTheBoxFrame) {
  Rng rng(5);
  for (int i = 0; i < 2000; ++i) {
    Vector4 a0 = rng.unit(), a1 = rng.unit();
    Vector4 a2 = a0.cross(a1);
    a2.normalize();
    a1 = a2.cross(a0);
    const Vector4 axes[3] = {a0, a1, a2};
    const Vector4 c = rng.point(-1, 1), h = rng.dir(0.2f, 1.5f);
    const Vector4 v0 = rng.point(-2.5f, 2.5f), e0 = rng.dir(-2, 2), e1 = rng.dir(-2, 2);
    auto local = [&](const Vector4& v, bool point) {
      const Vector4 w = point ? v - c : v;
      return fixtures::D(w.dot(a0), w.dot(a1), w.dot(a2));
    };
    const bool world = isect_tri_obb(c, h, axes, v0, e0, e1);
    const bool frame =
        isect_tri_aabb(fixtures::P(0, 0, 0), h, local(v0, true), local(e0, false), local(e1, false));
    if (world != frame) {
      // Only a touching case may round either way.
      EXPECT_NE(isect_tri_obb(c, h * 1.001f, axes, v0, e0, e1),
                isect_tri_obb(c, h * 0.999f, axes, v0, e0, e1))
          << i;
    }
  }
}

}  // namespace
