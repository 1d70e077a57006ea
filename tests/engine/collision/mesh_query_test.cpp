/*
 * Checks tree queries on triangle meshes by putting the same question to the faces one by one and
 * comparing answers. Segments, rays and boxes come from seeded generators, so an added or removed
 * draw shifts the queries after it in that test. Results must match to the bit where both sides
 * use the single-precision face test, and within a bound where the arithmetic differs. Placed
 * queries are held against a second tree over world-space vertices, and far lines against a
 * double-precision search. Further tests cover the save and load round trip and how often a box
 * query visits a face.
 */
#include "engine/math/isect_tribvh_v.h"
#include "engine/math/quaternion.h"
#include "engine/util/kdtree_code.h"

#include "tests/engine/collision/fixtures.h"

#include <gtest/gtest.h>

#include "engine/util/mem_stream.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace {

using fixtures::D;
using fixtures::P;
using fixtures::Rng;

struct Mesh {
  const char* name;
  std::vector<CollisionTriangle> tris;
};

std::vector<Mesh> meshes() {
  return {{"heightfield", fixtures::heightfield(20, 5)},
          {"sphere", fixtures::sphere_mesh(12, 16, 3)},
          {"soup", fixtures::soup(400, 4, 3)}};
}

// With these options a tree stores faces in several leaves, which BoxQueriesMeetEachFaceOnce
// relies on when it asserts more than twice as many stored faces as triangles.
const KDTreeBuildOptions SMALL_LEAVES{2, 40};

// Reference for the box queries: a null axes pointer selects the axis-aligned face test, otherwise
// axes points to three box axes. Stops at the first touching face, and answers false for an empty
// list.
bool brute_box(const std::vector<CollisionTriangle>& tris, const Vector4& c, const Vector4& h,
               const Vector4* axes) {
  for (const CollisionTriangle& t : tris) {
    const KDTreeFace f = fixtures::face_of(t);
    if (axes ? isect_tri_obb(c, h, axes, f.v0, f.e1, f.e2) : isect_tri_aabb(c, h, f.v0, f.e1, f.e2))
      return true;
  }
  return false;
}

// Four draws make a quaternion, and normalizing it before to_axes is what keeps the three axes
// unit length and perpendicular. Each call therefore advances the caller's generator by four
// draws.
void random_axes(Rng& rng, Vector4* axes) {
  Quaternion q(rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1));
  q.normalize();
  q.to_axes(axes[0], axes[1], axes[2]);
}

TEST(MeshQuery, NearestSegmentAndRayHitsMatchAllFaces) {
  for (const Mesh& m : meshes()) {
    KDTree tree;
    ASSERT_TRUE(build_kdtree(tree, m.tris, SMALL_LEAVES));
    Rng rng(17);
    for (int i = 0; i < 600; ++i) {
      // Odd rounds cast a ray with a unit direction, so t is a distance. Even rounds use a segment
      // whose d runs to a second random point, so t is a fraction of d.
      const bool ray = i % 2 == 1;
      const Vector4 o = rng.point(-7, 7);
      const Vector4 d = ray ? rng.unit() : rng.point(-5, 5) - o;
      KDTreeTriangle tri;
      float t = -1;
      Vector4 point;
      const bool hit = ray ? isect_tribvh_ray(tree, o, d, &tri, &t, &point)
                           : isect_tribvh_seg(tree, o, d, &tri, &t, &point);
      // brute_nearest signals a miss with a negative value, so zero counts as a hit at the very
      // start of the line.
      const float brute = fixtures::brute_nearest(m.tris, ray, o, d);
      ASSERT_EQ(hit, brute >= 0) << m.name << " " << i;
      if (!hit) continue;
      // Exact equality is meant here: walking the tree may change which faces are tested, but not
      // the arithmetic of the winning one.
      EXPECT_EQ(t, brute) << m.name << " " << i;
      EXPECT_NEAR(point.x, o.x + d.x * t, 1e-5f);
      // The face normal is handed back at unit length, not as the raw cross product of the edges,
      // whose length grows with the triangle.
      EXPECT_NEAR(tri.normal.length(), 1.0f, 1e-5f);
      // The reported triangle is within hit distance of the point.
      EXPECT_LE(dist_point_tri(Vector3(point.x, point.y, point.z), Vector3(tri.v0.x, tri.v0.y, tri.v0.z),
                               Vector3(tri.v1.x - tri.v0.x, tri.v1.y - tri.v0.y, tri.v1.z - tri.v0.z),
                               Vector3(tri.v2.x - tri.v0.x, tri.v2.y - tri.v0.y, tri.v2.z - tri.v0.z)),
                1e-5f);
    }
  }
}

TEST(MeshQuery, AnyHitSegmentsAndBoxesMatchAllFaces) {
  for (const Mesh& m : meshes()) {
    KDTree tree;
    ASSERT_TRUE(build_kdtree(tree, m.tris, SMALL_LEAVES));
    Rng rng(23);
    for (int i = 0; i < 400; ++i) {
      const Vector4 o = rng.point(-6, 6), d = rng.dir(-4, 4);
      bool brute = false;
      for (const CollisionTriangle& t : m.tris) {
        const KDTreeFace f = fixtures::face_of(t);
        // Any hit will do for this query, so the reference only combines the per-face answers with
        // "or" and keeps no distance.
        brute = brute || isect_seg_tri(f.v0, f.e1, f.e2, o, d);
      }
      EXPECT_EQ(tree.query_segment(o, d, nullptr), brute) << m.name << " " << i;

      const Vector4 c = rng.point(-5, 5), h = rng.dir(0.05f, 1.0f);
      EXPECT_EQ(isect_tribvh_aabb(tree, c, h, nullptr), brute_box(m.tris, c, h, nullptr))
          << m.name << " " << i;
      Vector4 axes[3];
      // The same centre and half extents are asked twice, first along the world axes and then
      // along random ones, so both box queries meet the same range of sizes.
      random_axes(rng, axes);
      EXPECT_EQ(isect_tribvh_obb(tree, c, h, axes, nullptr), brute_box(m.tris, c, h, axes))
          << m.name << " " << i;
    }
  }
}

TEST(MeshQuery, OppositeNormalsCancelAndMissesWriteNothing) {
  // The two triangles share their corners but wind opposite ways, so their edge cross products
  // point along +z and -z.
  const std::vector<CollisionTriangle> tris = {{P(0, 0, 0), P(2, 0, 0), P(0, 2, 0)},
                                               {P(0, 0, 0), P(0, 2, 0), P(2, 0, 0)}};
  KDTree tree;
  ASSERT_TRUE(build_kdtree(tree, tris));
  // The sevens are markers: a query that answers false must leave them in place.
  Vector4 n = P(7, 7, 7);
  // The box around (0.5, 0.5, 0) touches both faces, yet the answer is false, because (0, 0, 1) +
  // (0, 0, -1) leaves no direction to report. With a normal requested, false can thus mean
  // cancelled normals as well as no contact.
  EXPECT_FALSE(isect_tribvh_aabb(tree, P(0.5f, 0.5f, 0), D(0.2f, 0.2f, 0.2f), &n));
  EXPECT_EQ(n.x, 7.0f);
  KDTreeTriangle tri;
  tri.v0 = P(7, 7, 7);
  float t = 7;
  // This segment starts at (20, 20, 20) and leads away from the mesh, so it is a plain miss.
  // Triangle, t and point must all keep their markers.
  EXPECT_FALSE(isect_tribvh_seg(tree, P(20, 20, 20), D(1, 1, 1), &tri, &t, &n));
  EXPECT_EQ(t, 7.0f);
  EXPECT_EQ(tri.v0.x, 7.0f);
  EXPECT_EQ(n.x, 7.0f);
}

// World copies of local triangles under T, axes and S, in double precision.
std::vector<CollisionTriangle> placed(const std::vector<CollisionTriangle>& local, const Vector4& t,
                                      const Vector4* a, const Vector4& s) {
  // Scale acts along the local axes before the rotation, and the translation is added unscaled.
  // With unrotated axes, t = (3, -2, 1) and s = (1, 2, 0.5), the vertex (1, 1, 1) goes to (4, 0,
  // 1.5). Rounding to float happens once, at the end, so the placed copy carries as little error
  // as it can.
  auto map = [&](const Vector4& l) {
    double w[3];
    for (int k = 0; k < 3; ++k)
      w[k] = double(t.data()[k]) + double(s.x) * l.x * a[0].data()[k] + double(s.y) * l.y * a[1].data()[k] +
             double(s.z) * l.z * a[2].data()[k];
    return P(float(w[0]), float(w[1]), float(w[2]));
  };
  std::vector<CollisionTriangle> out;
  for (const CollisionTriangle& tr : local) out.push_back({map(tr.v0), map(tr.v1), map(tr.v2)});
  return out;
}

TEST(MeshQuery, TransformedMeshesMatchAStaticTreeOfPlacedVertices) {
  // Unit, uniform, uneven and mirroring scales. The last has the product -1.5 * 1 * 0.75 = -1.125,
  // and that negative sign is what the side factor below looks for.
  const Vector4 scales[] = {D(1, 1, 1), D(2, 2, 2), D(1, 2, 0.5f), D(-1.5f, 1, 0.75f)};
  for (const Mesh& m : meshes()) {
    KDTree local;
    ASSERT_TRUE(build_kdtree(local, m.tris, SMALL_LEAVES));
    for (const Vector4& s : scales) {
      // Seeding inside the scale loop gives each scale the same axes and the same queries, so a
      // failure under one scale can be compared directly with the others. The draws come before
      // the early exits of the loop to keep it so.
      Rng rng(31);
      Vector4 axes[3];
      random_axes(rng, axes);
      const Vector4 t = P(3, -2, 1);
      const std::vector<CollisionTriangle> world_tris = placed(m.tris, t, axes, s);
      KDTree world;
      ASSERT_TRUE(build_kdtree(world, world_tris, SMALL_LEAVES));
      // These count tolerated differences: grazing when only one tree reports a hit, loose when
      // both do but name another point or face. They are bounded after the loop instead of failing
      // at once.
      int grazing = 0, hits = 0, loose = 0;
      for (int i = 0; i < 600; ++i) {
        const bool ray = i % 2 == 1;
        const Vector4 o = t + rng.dir(-9, 9);
        // The segment's far end is drawn around the placement's origin t, then o is subtracted to
        // get the delta. This keeps the lines near the mesh wherever it is placed.
        const Vector4 d = ray ? rng.unit() : (t + rng.dir(-6, 6)) - o;
        KDTreeTriangle ta, tb;
        float ra = -1, rb = -1;
        Vector4 pa, pb;
        const bool a = ray ? isect_tribvh_ray_scaled(local, t, s, axes, o, d, &ta, &ra, &pa)
                           : isect_tribvh_seg_scaled(local, t, s, axes, o, d, &ta, &ra, &pa);
        const bool b =
            ray ? isect_tribvh_ray(world, o, d, &tb, &rb, &pb) : isect_tribvh_seg(world, o, d, &tb, &rb, &pb);
        if (a != b) {
          ++grazing;  // the hit tolerance is taken in local space
          continue;
        }
        if (!a) continue;
        ++hits;
        EXPECT_NEAR(ta.normal.length(), 1.0f, 1e-4f);
        // The reported world point lies on the reported world triangle,
        // within the hit tolerance as the scale stretches it (the squared
        // distances are expanded in single precision, so about 1e-5 more at
        // this distance from the origin).
        const float stretch = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        // The bound is on a squared distance, hence the squared stretch. For the scale (1, 2, 0.5)
        // it is 4.1e-5 * 4 = 1.64e-4, which is about 0.013 units of distance.
        EXPECT_LE(fixtures::ref_point_triangle(pa, ta.v0, ta.v1, ta.v2), (1e-6 + 4e-5) * stretch * stretch)
            << m.name << " " << i;
        // The parameter is shared between local and world space: since the placement is affine,
        // the t found on the local line gives the world point directly from the world o and d.
        EXPECT_NEAR((pa - (o + d * ra)).length(), 0.0f, 1e-3f);
        // Grazing hits within the hit tolerance may name another point or a
        // neighbouring face; everything else must agree. A mirroring scale
        // turns the placed copy's winding over, while the transformed query
        // keeps the local normal's side.
        const float side = s.x * s.y * s.z < 0 ? -1.0f : 1.0f;
        if ((pa - pb).length() > 1e-3f || side * ta.normal.dot(tb.normal) < 0.999f) ++loose;
      }
      // About two in a hundred hits may be loose, plus one so that a small sample is not held to
      // zero. With 120 hits the integer division allows 120 / 50 + 1 = 3.
      EXPECT_LE(loose, hits / 50 + 1) << m.name << " scale " << s.x;
      EXPECT_LE(grazing, 6) << m.name;

      int touching = 0;
      for (int i = 0; i < 600; ++i) {
        const Vector4 c = t + rng.dir(-6, 6), h = rng.dir(0.05f, 1.0f);
        Vector4 box_axes[3];
        random_axes(rng, box_axes);
        const bool aabb = isect_tribvh_aabb_scaled(local, t, s, axes, c, h, nullptr);
        const bool obb = isect_tribvh_obb_scaled(local, t, s, axes, c, h, box_axes, nullptr);
        // Boxes that barely touch a face can fall either way after rounding. Both comparisons feed
        // one counter, so the limit of 2 covers 1200 answers for each mesh and scale.
        if (aabb != isect_tribvh_aabb(world, c, h, nullptr)) ++touching;
        if (obb != isect_tribvh_obb(world, c, h, box_axes, nullptr)) ++touching;
      }
      EXPECT_LE(touching, 2) << m.name;
    }
  }
}

TEST(MeshQuery, TransformedBoxNormalsAreUnitAndFollowTheSurface) {
  // A flat patch in the local plane z = 0, normal +z, in many faces.
  std::vector<CollisionTriangle> patch;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Sixteen unit squares cover x and y from -2 to 2, two triangles each. Both wind
      // counter-clockwise seen from +z, so their normals add up instead of cancelling as in the
      // opposite-winding test.
      const float x = -2.0f + i, y = -2.0f + j;
      patch.push_back({P(x, y, 0), P(x + 1, y, 0), P(x + 1, y + 1, 0)});
      patch.push_back({P(x, y, 0), P(x + 1, y + 1, 0), P(x, y + 1, 0)});
    }
  KDTree tree;
  ASSERT_TRUE(build_kdtree(tree, patch, SMALL_LEAVES));
  Rng rng(4);
  for (int i = 0; i < 50; ++i) {
    Vector4 axes[3];
    random_axes(rng, axes);
    const Vector4 s = D(rng.uni(0.5f, 3), rng.uni(0.5f, 3), rng.uni(0.5f, 3));
    const Vector4 t = rng.point(-2, 2);
    // The world normal of the plane: its local normal under the inverse
    // transpose, which for z = 0 is the third axis.
    const Vector4 expected = axes[2];
    // This point lies on the placed plane. Its local coordinates are 0.3 / s.x and 0.2 / s.y, at
    // most 0.6 and 0.4 since the scale is at least 0.5, so it stays well inside the patch.
    const Vector4 centre = t + axes[0] * 0.3f + axes[1] * 0.2f;
    Vector4 n;
    // The box touches several faces under an uneven scale, and the reported normal must still have
    // unit length and lie along the plane's normal.
    ASSERT_TRUE(isect_tribvh_aabb_scaled(tree, t, s, axes, centre, D(0.1f, 0.1f, 0.1f), &n)) << i;
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    EXPECT_GT(n.dot(expected), 0.9999f) << i;
    // Cycling the axes keeps them perpendicular but gives the box a different axis order from the
    // mesh, so a mix-up of the two sets would show.
    const Vector4 box_axes[3] = {axes[1], axes[2], axes[0]};
    ASSERT_TRUE(isect_tribvh_obb_scaled(tree, t, s, axes, centre, D(0.1f, 0.2f, 0.1f), box_axes, &n));
    EXPECT_GT(n.dot(expected), 0.9999f) << i;
    KDTreeTriangle tri;
    // The ray starts 2 units above the plane and points straight down at it. Null is accepted for
    // the outputs that are not wanted, here t and the point.
    ASSERT_TRUE(isect_tribvh_ray_scaled(tree, t, s, axes, centre + axes[2] * 2.0f, axes[2] * -1.0f, &tri,
                                        nullptr, nullptr));
    EXPECT_GT(tri.normal.dot(expected), 0.9999f) << i;
  }
}

TEST(MeshQuery, IdentityPlacementAndZeroScale) {
  const std::vector<CollisionTriangle> tris = fixtures::sphere_mesh(8, 10, 2);
  KDTree tree;
  ASSERT_TRUE(build_kdtree(tree, tris));
  // Zero translation, unit scale and these axes leave coordinates unchanged, so the placed queries
  // must agree with the plain ones to the bit.
  const Vector4 ident[3] = {D(1, 0, 0), D(0, 1, 0), D(0, 0, 1)};
  const Vector4 zero = P(0, 0, 0), one = D(1, 1, 1);
  Rng rng(8);
  for (int i = 0; i < 300; ++i) {
    const Vector4 o = rng.point(-4, 4), d = rng.dir(-4, 4);
    float ta = -1, tb = -1;
    const bool a = isect_tribvh_seg(tree, o, d, nullptr, &ta, nullptr);
    ASSERT_EQ(isect_tribvh_seg_scaled(tree, zero, one, ident, o, d, nullptr, &tb, nullptr), a);
    EXPECT_EQ(ta, tb);
    const Vector4 c = rng.point(-3, 3), h = rng.dir(0.1f, 1);
    Vector4 na, nb;
    ASSERT_EQ(isect_tribvh_aabb(tree, c, h, &na),
              isect_tribvh_aabb_scaled(tree, zero, one, ident, c, h, &nb));
    EXPECT_EQ(na, nb);
  }
  // Twice the size: the same t, vertices twice as far from T.
  const Vector4 two = D(2, 2, 2);
  KDTreeTriangle local, scaled;
  float t1, t2;
  ASSERT_TRUE(isect_tribvh_ray(tree, P(0, 0, 0), D(1, 0.1f, 0.05f), &local, &t1, nullptr));
  // Direction and mesh are both doubled. In local space the ray is again (1, 0.1, 0.05), so t
  // stays the same while the hit point and the reported vertices come out twice as far away.
  ASSERT_TRUE(
      isect_tribvh_ray_scaled(tree, zero, two, ident, P(0, 0, 0), D(2, 0.2f, 0.1f), &scaled, &t2, nullptr));
  EXPECT_FLOAT_EQ(t1, t2);
  EXPECT_FLOAT_EQ(scaled.v1.x, 2 * local.v1.x);
  // A zero scale factor answers false; the segment query's consistency
  // check says so.
  const Vector4 flat = D(1, 0, 1);
  // The consistency message goes to standard output, so capture has to begin before the call. The
  // query goes on after printing it and returns false.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(
      isect_tribvh_seg_scaled(tree, zero, flat, ident, P(-5, 0, 0), D(10, 0, 0), nullptr, nullptr, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Assertion failed: (bvh_scale[0]!=0.0f) && (bvh_scale[1]!=0.0f) && (bvh_scale[2]!=0.0f), file "
            "math/isect_tribvh_v\n");
  // The other placed queries must refuse the zero factor too. Capture has ended by now, so only
  // their answers are checked.
  EXPECT_FALSE(
      isect_tribvh_ray_scaled(tree, zero, flat, ident, P(-5, 0, 0), D(1, 0, 0), nullptr, nullptr, nullptr));
  EXPECT_FALSE(isect_tribvh_aabb_scaled(tree, zero, flat, ident, P(2, 0, 0), one, nullptr));
  EXPECT_FALSE(isect_tribvh_obb_scaled(tree, zero, flat, ident, P(2, 0, 0), one, ident, nullptr));
}

}  // namespace

namespace {

// Nearest hit in double precision over every triangle, by brute force: a
// crossing of the plane on the triangle, or else the nearest point of the
// line when the line comes within 1 mm of the triangle (found by
// golden-section search of the distance, which is convex along the line).
bool reference_nearest(const std::vector<CollisionTriangle>& tris, bool ray, const Vector4& o,
                       const Vector4& d, double& best) {
  // Double-precision vector for this reference only; going through Vector4 would round the
  // intermediate values to float.
  struct V {
    double x, y, z;
    V operator-(const V& b) const { return {x - b.x, y - b.y, z - b.z}; }
    V operator+(const V& b) const { return {x + b.x, y + b.y, z + b.z}; }
    V operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const V& b) const { return x * b.x + y * b.y + z * b.z; }
    V cross(const V& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
  };
  auto v = [](const Vector4& p) { return V{p.x, p.y, p.z}; };
  auto v4 = [](const V& p) { return P(float(p.x), float(p.y), float(p.z)); };
  const V O = v(o), Dd = v(d);
  // Used as a divisor below, so d must not be a zero vector.
  const double dd = Dd.dot(Dd);
  // Far enough along a ray that no mesh of these tests lies beyond.
  const double end = ray ? 1e4 / std::sqrt(dd) : 1.0;
  bool found = false;
  for (const CollisionTriangle& t : tris) {
    const V a = v(t.v0), b = v(t.v1), c = v(t.v2);
    const V n = (b - a).cross(c - a);
    const double dn = Dd.dot(n);
    if (dn != 0) {
      // Solves for the line parameter at the face's plane. With the plane z = 0, O at height 5 and
      // d = (0, 0, -10), r = -5 / -10 = 0.5. A line parallel to the plane, or a triangle without
      // area, has dn = 0 and goes to the distance search instead.
      const double r = (a - O).dot(n) / dn;
      const V p = O + Dd * r;
      // The point is inside when it lies on the inner side of all three edges. Zero is accepted,
      // so a crossing exactly on an edge counts.
      if (r >= 0 && r <= end && (b - a).cross(p - a).dot(n) >= 0 && (c - b).cross(p - b).dot(n) >= 0 &&
          (a - c).cross(p - c).dot(n) >= 0) {
        // found guards best, which the caller's value must not influence. On a miss best is left
        // as it was.
        if (!found || r < best) best = r;
        found = true;
        continue;
      }
    }
    // Plainly beyond 1 mm: the line's distance from the triangle's centre
    // less the triangle's reach around it.
    const V m = (a + b + c) * (1.0 / 3);
    // No point of the triangle is farther than reach from m, so the line's distance to m minus
    // reach is a lower bound on its distance to the triangle. With a distance of 3 and a reach of
    // 1 the gap is at least 2, and the costly search can be skipped. The cut at 2e-3 leaves a
    // margin over the 1 mm tolerance.
    const double reach = std::sqrt(std::max({(a - m).dot(a - m), (b - m).dot(b - m), (c - m).dot(c - m)}));
    const double rm = std::clamp((m - O).dot(Dd) / dd, 0.0, end);
    const V w = m - (O + Dd * rm);
    if (std::sqrt(w.dot(w)) - reach > 2e-3) continue;
    auto dist = [&](double r) { return fixtures::ref_point_triangle(v4(O + Dd * r), t.v0, t.v1, t.v2); };
    double lo = 0, hi = end;
    for (int i = 0; i < 200; ++i) {
      // Each pass drops the part of the interval that cannot hold the minimum and keeps 0.618 of
      // its length. After 200 passes the interval is down to the resolution of a double, even from
      // the long ray range.
      const double m1 = lo + (hi - lo) * 0.381966, m2 = lo + (hi - lo) * 0.618034;
      if (dist(m1) < dist(m2)) hi = m2;
      else lo = m1;
    }
    const double r = (lo + hi) / 2;
    // ref_point_triangle gives a squared distance, so 1e-6 stands for 1 mm.
    if (dist(r) > 1e-6) continue;
    if (!found || r < best) best = r;
    found = true;
  }
  return found;
}

// Segments and rays from 50 to 200 units away, aimed at points of the mesh
// or near its surface (grazing it and crossing near edges): the nearest hit
// is the double brute force's, to 0.1 mm along the line.
TEST(MeshQuery, NearestHitsFromFarOriginsMatchADoubleBruteForce) {
  struct Case {
    const char* name;
    std::vector<CollisionTriangle> tris;
    int queries;
  } cases[] = {{"heightfield", fixtures::heightfield(40, 30), 400},
               {"sphere", fixtures::sphere_mesh(24, 30, 12), 400},
               {"large heightfield", fixtures::heightfield(200, 64), 300}};
  for (const Case& m : cases) {
    KDTree tree;
    ASSERT_TRUE(build_kdtree(tree, m.tris));
    Rng rng(41);
    int hits = 0;
    for (int i = 0; i < m.queries; ++i) {
      const bool ray = i % 2 == 0;
      Vector4 target = rng.point(-12, 12);
      // Two rounds in three aim at the mesh itself; the third keeps its random target, so misses
      // are covered as well.
      if (i % 3 != 0) {
        const CollisionTriangle& t = m.tris[static_cast<std::size_t>(rng.uni(0, 1) * (m.tris.size() - 1))];
        // Limiting b to 1 - a keeps the weights inside the triangle: a = 0.25 leaves b at most
        // 0.75. The random offset then moves the target up to 0.01 off the surface.
        const float a = rng.uni(0, 1), b = rng.uni(0, 1 - a);
        target = t.v0 + (t.v1 - t.v0) * a + (t.v2 - t.v0) * b + rng.unit() * rng.uni(0, 0.01f);
      }
      const Vector4 o = target + rng.unit() * rng.uni(50, 200);
      Vector4 d = target - o;
      // A ray passes its target at t equal to the distance, a segment at t = 2/3 because its delta
      // is stretched by 1.5 to carry it through the surface.
      if (ray) d.normalize();
      else d = d * 1.5f;
      float t = -1;
      const bool hit = ray ? isect_tribvh_ray(tree, o, d, nullptr, &t, nullptr)
                           : isect_tribvh_seg(tree, o, d, nullptr, &t, nullptr);
      double ref = 0;
      ASSERT_EQ(hit, reference_nearest(m.tris, ray, o, d, ref)) << m.name << " " << i;
      if (!hit) continue;
      ++hits;
      // Multiplying by the length turns parameters into distances, so rays and segments share one
      // bound. The second term allows for float resolution far out: at 200 units the bound is 1e-4
      // + 4e-5.
      EXPECT_NEAR(t * d.length(), ref * d.length(), 1e-4 + 2e-7 * ref * d.length()) << m.name << " " << i;
    }
    // Guards against a run in which nearly everything misses and the distance check is hardly
    // reached.
    EXPECT_GT(hits, m.queries / 4) << m.name;
  }
}

// Answers of every query kind, for comparing two trees.
struct Answers {
  std::vector<float> values;
  // Pushes two numbers for each answer, hit or miss, so equal positions in two lists belong to the
  // same query. A miss records zero, which keeps leftovers in the caller's variables out of the
  // comparison.
  void add(bool hit, float v = 0) {
    values.push_back(hit ? 1.0f : 0.0f);
    values.push_back(hit ? v : 0.0f);
  }
};

// The draws do not depend on the answers, so two trees given the same seed face identical queries
// and their lists can be compared element by element.
Answers all_answers(KDTree& tree, unsigned seed) {
  Answers a;
  Rng rng(seed);
  for (int i = 0; i < 300; ++i) {
    const Vector4 o = rng.point(-7, 7), d = rng.point(-5, 5) - o;
    float t = 0;
    a.add(isect_tribvh_seg(tree, o, d, nullptr, &t, nullptr), t);
    a.add(isect_tribvh_ray(tree, o, rng.unit(), nullptr, &t, nullptr), t);
    a.add(tree.query_segment(o, d, nullptr));
    const Vector4 c = rng.point(-5, 5), h = rng.dir(0.05f, 2.0f);
    Vector4 n;
    const bool box = isect_tribvh_aabb(tree, c, h, &n);
    a.add(box, n.x);
    a.add(box, n.y);
    a.add(box, n.z);
    Vector4 axes[3];
    random_axes(rng, axes);
    // n still holds the axis-aligned result here, but a miss adds zeros, so that older normal
    // cannot leak into the list.
    const bool obb = isect_tribvh_obb(tree, c, h, axes, &n);
    a.add(obb, n.x);
    a.add(obb, n.z);
  }
  return a;
}

TEST(MeshQuery, NodeByNodeTreesAnswerAsTheirBlocks) {
  for (const Mesh& m : meshes()) {
    KDTree nodes, block;
    ASSERT_TRUE(build_kdtree_nodes(nodes, m.tris, SMALL_LEAVES));
    ASSERT_TRUE(nodes.get_root() != nullptr);
    MemStream bytes;
    const std::uint32_t size = nodes.save(&bytes, KDTreeFace::get_size_on_disk(), KDTreeFace::write);
    ASSERT_NE(size, 0u);
    // Saving leaves the stream at its end, so it must be rewound before load reads it.
    bytes.rewind();
    ASSERT_EQ(
        block.load(bytes, kdtree_tri_ray_nearest, kdtree_tri_segment_any, nullptr, nullptr, KDTreeFace::read),
        size);
    // The loaded tree has no root node to point to. It works from its block, while the tree built
    // node by node has a root.
    EXPECT_EQ(block.get_root(), nullptr);
    std::uint32_t n1 = 0, l1 = 0, f1 = 0, n2 = 0, l2 = 0, f2 = 0;
    nodes.count_nodes(n1, l1, f1);
    block.count_nodes(n2, l2, f2);
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(f1, f2);
    // Both forms must give the same floats, not merely close ones, for hits, distances and
    // normals.
    EXPECT_EQ(all_answers(nodes, 5).values, all_answers(block, 5).values) << m.name;
    MemStream again;
    // Saving the loaded block must reproduce the stream byte for byte, so repeated load and save
    // cycles do not alter a tree.
    ASSERT_EQ(block.save(&again, KDTreeFace::get_size_on_disk(), KDTreeFace::write), size);
    EXPECT_EQ(std::memcmp(again.buffer(), bytes.buffer(), size), 0) << m.name;
    nodes.free();
    nodes.free();  // harmless twice
    EXPECT_FALSE(nodes.has_root());
  }
}

// Passed to the box queries as their user pointer. A face's face_tag indexes seen directly, so
// tags must stay below 1024.
struct TagCount {
  std::vector<int> seen = std::vector<int>(1024, 0);
  Vector4 sum;
};
// Counts the visit before handing the face on, so faces the box turns out not to touch are counted
// too. The normal callback gets sum as its own user pointer, and its return value is passed
// through unchanged.
std::int32_t count_tags(const Vector4& c, const Vector4& h, const void* face, void* user) {
  TagCount& tc = *static_cast<TagCount*>(user);
  ++tc.seen[static_cast<const KDTreeFace*>(face)->face_tag];
  return kdtree_tri_aabb_normal(c, h, face, &tc.sum);
}
// Oriented boxes are checked for repeated visits only, so this callback makes no contact test and
// gathers no normal.
std::int32_t count_tags_obb(const Vector4&, const Vector4&, const Vector4*, const void* face, void* user) {
  TagCount& tc = *static_cast<TagCount*>(user);
  ++tc.seen[static_cast<const KDTreeFace*>(face)->face_tag];
  return 0;
}

TEST(MeshQuery, BoxQueriesMeetEachFaceOnce) {
  // Long slivers across a fine height field lie in many leaves.
  std::vector<CollisionTriangle> tris = fixtures::heightfield(16, 4);
  tris.push_back({P(-4, -4, 1), P(4, 4, 1.5f), P(4, 3.5f, 1)});
  tris.push_back({P(-4, 4, -1), P(4, -4, -1), P(0, 0, 2)});
  for (bool node_form : {false, true}) {
    KDTree tree;
    ASSERT_TRUE(node_form ? build_kdtree_nodes(tree, tris, SMALL_LEAVES)
                          : build_kdtree(tree, tris, SMALL_LEAVES));
    std::uint32_t nodes = 0, leaves = 0, stored = 0;
    tree.count_nodes(nodes, leaves, stored);
    // Without faces stored in several leaves no face could be met twice, and the counts below
    // would prove nothing.
    ASSERT_GT(stored, tris.size() * 2);  // faces in many leaves
    Rng rng(9);
    for (int i = 0; i < 60; ++i) {
      const Vector4 c = rng.point(-3, 3), h = rng.dir(0.3f, 3.0f);
      TagCount tc;
      tree.query_aabb(c, h, &tc, count_tags);
      Vector4 brute;
      for (std::size_t k = 0; k < tris.size(); ++k) {
        // Zero is allowed as well as one, since the walk need not reach a face far from the box.
        EXPECT_LE(tc.seen[k], 1) << node_form << " " << i << " " << k;
        const KDTreeFace f = fixtures::face_of(tris[k]);
        if (isect_tri_aabb(c, h, f.v0, f.e1, f.e2)) brute += f.e1.unit_cross(f.e2);
      }
      // A face dropped or added twice would normally shift the sum by a whole unit vector, far
      // above this bound, which only allows for adding in a different order.
      EXPECT_NEAR((tc.sum - brute).length(), 0.0f, 1e-4f) << node_form << " " << i;
      TagCount to;
      Vector4 axes[3];
      random_axes(rng, axes);
      tree.query_obb(c, h, axes, &to, count_tags_obb);
      for (std::size_t k = 0; k < tris.size(); ++k) EXPECT_LE(to.seen[k], 1);
    }
  }
}

}  // namespace

// Lines aimed at points just inside and just outside the faces' edges and
// corners (within and beyond the touch distance), from near and far: the
// tree's answer is the per-face test's over every face, to the bit.
TEST(MeshQuery, NearestHitsAtEdgesMatchThePerFaceTest) {
  for (const Mesh& m : {Mesh{"heightfield", fixtures::heightfield(24, 6)},
                        Mesh{"sphere", fixtures::sphere_mesh(16, 20, 4)}}) {
    KDTree tree;
    ASSERT_TRUE(build_kdtree(tree, m.tris, SMALL_LEAVES));
    Rng rng(59);
    for (int i = 0; i < 800; ++i) {
      const bool ray = i % 2 == 0;
      const CollisionTriangle& t = m.tris[static_cast<std::size_t>(rng.uni(0, 1) * (m.tris.size() - 1))];
      // A point on an edge or at a corner, pushed out of the face's plane
      // region by 0 to 2 mm.
      const float a = rng.uni(0, 1);
      const Vector4 e0 = t.v0 + (t.v1 - t.v0) * a;
      // Every third round uses the corner v2, the others a point along the edge from v0 to v1.
      const Vector4 corner = i % 3 == 0 ? t.v2 : e0;
      const Vector4 target = corner + rng.unit() * rng.uni(0.0f, 0.002f);
      // Near and far origins alternate in pairs while rays and segments alternate singly, so both
      // kinds are tried at both ranges: i = 0 is a near ray, 1 a near segment, 2 a far ray, 3 a
      // far segment.
      const float reach = i % 4 < 2 ? rng.uni(1, 5) : rng.uni(50, 200);
      const Vector4 o = target + rng.unit() * reach;
      Vector4 d = target - o;
      if (ray) d.normalize();
      else d = d * 1.5f;
      float got = -1;
      const bool hit = ray ? isect_tribvh_ray(tree, o, d, nullptr, &got, nullptr)
                           : isect_tribvh_seg(tree, o, d, nullptr, &got, nullptr);
      const float brute = fixtures::brute_nearest(m.tris, ray, o, d);
      // At the border of the touch distance the slightest difference in rounding would turn a hit
      // into a miss, so this also shows that the tree does not discard a face the per-face test
      // accepts.
      ASSERT_EQ(hit, brute >= 0) << m.name << " " << i;
      if (hit) {
        EXPECT_EQ(got, brute) << m.name << " " << i;
      }
    }
  }
}
