/*
 * Pins down the arithmetic, geometry and ordering of Vector3 and Vector4, mostly through tables of
 * inputs and expected results. Much of it concerns the fourth component: the operators treat w as
 * a flag to combine, keep or clear, while the named four-component methods treat it as an ordinary
 * number. Degenerate input such as zero vectors, zero divisors and parallel vectors has defined
 * results that callers can rely on. Exact equality is used where the arithmetic comes out exactly,
 * and tolerances where roots or trigonometry are involved.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/matrix3.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace {

// The tolerance is absolute and applies to each component separately, so the default suits
// components of about unit size.
void expect_near(const Vector3& a, const Vector3& b, float tol = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// For + and -, w is 1 if either operand has a nonzero w, negative included, and 0 otherwise: 5 and
// 5 give 1, not 10 or 0. Scaling and negation carry w over unchanged, and a cross product clears
// it.
TEST(Vector4, PointFlagFollowsTheOperands) {
  struct Case {
    float w1, w2, sum_w;
  } cases[] = {{0, 0, 0}, {5, 0, 1}, {0, 5, 1}, {5, 5, 1}, {-2, 0, 1}};
  for (const Case& c : cases) {
    Vector4 a(1, 2, 3, c.w1), b(1, 1, 1, c.w2);
    Vector4 s = a + b, d = a - b;
    EXPECT_EQ(s, Vector4(2, 3, 4, c.sum_w));
    EXPECT_EQ(d, Vector4(0, 1, 2, c.sum_w));
  }
  Vector4 p(1, 2, 3, 7);
  EXPECT_EQ((p * 2.0f).w, 7.0f);
  EXPECT_EQ((2.0f * p).w, 7.0f);
  EXPECT_EQ((-p), Vector4(-1, -2, -3, 7));
  EXPECT_EQ(p.cross(Vector4(0, 0, 1, 1)).w, 0.0f);
  EXPECT_EQ(Vector4(1, 2, 3).w, 0.0f);
  EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 0));
  p += Vector4(1, 1, 1, 9);
  EXPECT_EQ(p, Vector4(2, 3, 4, 7));  // in place keeps w
  EXPECT_EQ(p.clear_w(), Vector4(2, 3, 4, 0));
}

// A zero divisor sets x, y and z to FLT_MAX instead of infinity and leaves w alone, in both the
// operator and the in-place form.
TEST(Vector, DivisionByZeroGivesFltMax) {
  EXPECT_EQ(Vector4(2, 4, 6, 1) / 0.0f, Vector4(FLT_MAX, FLT_MAX, FLT_MAX, 1));
  EXPECT_EQ(Vector3(2, 4, 6) / 0.0f, Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
  Vector4 v(1, 1, 1, 3);
  v /= 0.0f;
  EXPECT_EQ(v, Vector4(FLT_MAX, FLT_MAX, FLT_MAX, 3));
  EXPECT_EQ(Vector4(2, 4, 6, 1) / 2.0f, Vector4(1, 2, 3, 1));
}

// The length covers x, y and z alone, so (3, 0, 4, 7) returns 5. At or below the threshold the
// return value is 0, not the tiny real length, which lets a caller detect failure; w is cleared
// either way.
TEST(Vector, NormalizeReturnsTheOldLength) {
  struct Case {
    Vector4 in;
    float len;
    Vector4 out;
  } cases[] = {
      {Vector4(0, 0, 0, 0), 0.0f, Vector4(0, 0, 0, 0)},
      {Vector4(3, 0, 4, 7), 5.0f, Vector4(0.6f, 0, 0.8f, 0)},
      {Vector4(1e-7f, 0, 0, 1), 0.0f, Vector4(1e-7f, 0, 0, 0)},  // too short: left, w cleared
  };
  for (const Case& c : cases) {
    Vector4 v = c.in;
    EXPECT_FLOAT_EQ(v.normalize(1e-6f), c.len);
    EXPECT_FLOAT_EQ(v.x, c.out.x);
    EXPECT_FLOAT_EQ(v.y, c.out.y);
    EXPECT_FLOAT_EQ(v.z, c.out.z);
    EXPECT_EQ(v.w, c.out.w);
  }
  Vector3 z(0, 0, 0);
  EXPECT_EQ(z.normalize(), 0.0f);
  EXPECT_EQ(z, Vector3(0, 0, 0));
}

// The argument is projected onto the object: for (2, 0, 0) and (3, 4, 5) the dot product 6 over
// the squared length 4 gives 1.5, and 1.5 times (2, 0, 0) is (3, 0, 0). A zero object yields the
// zero vector rather than a division by zero.
TEST(Vector, ProjectAndAngleBetween) {
  EXPECT_EQ(Vector4(0, 0, 0, 1).project(Vector4(1, 2, 3, 1)), Vector4(0, 0, 0, 0));
  EXPECT_EQ(Vector3(0, 0, 0).project(Vector3(5, 5, 5)), Vector3(0, 0, 0));
  expect_near(Vector3(2, 0, 0).project(Vector3(3, 4, 5)), Vector3(3, 0, 0));
  EXPECT_EQ(Vector4(0, 2, 0, 5).project(Vector4(1, 1, 0, 1)).w, 0.0f);

  struct Case {
    Vector3 a, b;
    float angle;
  } cases[] = {
      {Vector3(0, 0, 0), Vector3(1, 0, 0), 0.0f},
      {Vector3(1, 0, 0), Vector3(-1, 0, 0), PI},
      {Vector3(1, 0, 0), Vector3(0, 3, 0), HALF_PI},
      {Vector3(2, 2, 0), Vector3(1, 1, 0), 0.0f},
  };
  for (const Case& c : cases) {
    // Inputs need not be unit length, and a zero vector gives angle 0. The parallel case is
    // sensitive: a cosine one float step below 1 would already give an angle of about 3.5e-4, far
    // outside the tolerance.
    EXPECT_NEAR(c.a.angle_between(c.b), c.angle, 1e-6f);
    EXPECT_NEAR(Vector4(c.a).angle_between(Vector4(c.b)), c.angle, 1e-6f);
  }
}

// The azimuth is brought into a positive turn, so (1, -1, 0) gives 1.75 pi rather than -pi/4. The
// polar value is measured from the xy plane and is negative towards +z: (0, 0, 2) gives -pi/2. The
// zero vector has its own result, azimuth 0 and polar pi/2.
TEST(Vector, SphericalCoordinates) {
  struct Case {
    Vector3 v;
    float azimuth, polar, radius;
  } cases[] = {
      {Vector3(0, 0, 0), 0.0f, HALF_PI, 0.0f},
      {Vector3(-1, 0, 0), PI, 0.0f, 1.0f},
      {Vector3(0, 1, 0), HALF_PI, 0.0f, 1.0f},
      {Vector3(0, -1, 0), HALF_PI, 0.0f, 1.0f},  // x == 0 always gives +pi/2
      {Vector3(0, 0, 2), 0.0f, -HALF_PI, 2.0f},  // atan2(0, 0) is pi/2 too
      {Vector3(0, 0, -3), HALF_PI, HALF_PI, 3.0f},
      {Vector3(1, -1, 0), 1.75f * PI, 0.0f, std::sqrt(2.0f)},
  };
  for (const Case& c : cases) {
    // None of the expected values is -1, so an output that was never written fails the checks.
    float az = -1, polar = -1, r = -1;
    c.v.to_spherical(&az, &polar, &r);
    // Vectors on the z axis are expected at pi/2 here, whatever azimuth their table row holds. The
    // zero vector is excluded because its azimuth is 0.
    if (c.v.x == 0 && c.v.y == 0 && c.v.z != 0) {
      EXPECT_FLOAT_EQ(az, HALF_PI);
    } else {
      EXPECT_NEAR(az, c.azimuth, 1e-6f) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
    EXPECT_NEAR(polar, c.polar, 1e-6f);
    EXPECT_NEAR(r, c.radius, 1e-6f);
    c.v.to_spherical(nullptr, nullptr, nullptr);  // every output optional
  }

  // set_spherical inverts to_spherical.
  for (Vector3 v :
       {Vector3(1, 2, 3), Vector3(-4, 0.5f, -1), Vector3(0.1f, -0.2f, 0.05f), Vector3(-1, -1, 2)}) {
    // The vectors all have x != 0, since on x == 0 the azimuth loses the sign of y: (0, -1, 0)
    // would come back as (0, 1, 0). The 9 in w shows that set_spherical writes x, y and z alone.
    float az, polar, r;
    v.to_spherical(&az, &polar, &r);
    Vector4 back(0, 0, 0, 9);
    back.set_spherical(az, polar, r);
    expect_near(Vector3(back.x, back.y, back.z), v, 1e-5f);
    EXPECT_EQ(back.w, 9.0f);
  }
}

TEST(Vector3, RotationsAreRightHanded) {
  struct Case {
    void (Vector3::*rotate)(float);
    Vector3 in, out;
  } cases[] = {
      {&Vector3::rotate_z, Vector3(1, 0, 0), Vector3(0, 1, 0)},
      {&Vector3::rotate_x, Vector3(0, 1, 0), Vector3(0, 0, 1)},
      {&Vector3::rotate_y, Vector3(0, 0, 1), Vector3(1, 0, 0)},
  };
  for (const Case& c : cases) {
    Vector3 v = c.in;
    (v.*c.rotate)(HALF_PI);
    expect_near(v, c.out);
  }
  Vector3 v(1, 2, 3);
  Matrix3 m;
  m.from_euler_xyz(0.3f, -0.2f, 1.1f);
  // Computed before the call because transform overwrites v; the two must agree exactly, not just
  // closely.
  Vector3 expected = m * v;
  v.transform(m);
  EXPECT_EQ(v, expected);
}

// Components compare as unsigned bit patterns: 1.0f is 0x3F800000 and -1.0f is 0xBF800000, so -1
// sorts after 1. This gives a consistent sort order, not a numeric one, and +0 and -0 are at once
// equal and ordered.
TEST(Vector, BitPatternOrder) {
  // z decides first, then y, then x (then w); negatives sort above positives.
  EXPECT_LT(Vector3(0, 0, 1), Vector3(0, 0, -1));
  EXPECT_GT(Vector3(0, 0, -1), Vector3(0, 0, 1));
  EXPECT_LT(Vector3(9, 9, 1), Vector3(0, 0, 2));
  EXPECT_LT(Vector3(9, 1, 5), Vector3(0, 2, 5));
  EXPECT_LT(Vector3(1, 5, 5), Vector3(2, 5, 5));
  EXPECT_LE(Vector3(1, 5, 5), Vector3(1, 5, 5));
  EXPECT_GE(Vector3(1, 5, 5), Vector3(1, 5, 5));
  EXPECT_FALSE(Vector3(1, 5, 5) < Vector3(1, 5, 5));
  EXPECT_LT(Vector4(1, 2, 3, 0), Vector4(1, 2, 3, 1));
  EXPECT_LT(Vector4(1, 2, 3, 9), Vector4(0, 0, 4, 0));
  EXPECT_LT(Vector4(0, 0, 0, 1), Vector4(0, 0, 0, -1));
  // +0 and -0 differ in pattern, and equality is numeric.
  EXPECT_LT(Vector3(0, 0, 0.0f), Vector3(0, 0, -0.0f));
  EXPECT_EQ(Vector3(0, 0, 0.0f), Vector3(0, 0, -0.0f));
}

// Earlier vectors take precedence: u keeps its direction, v = (1, 3, 0) loses its part along u and
// becomes (0, 3, 0), and w loses its parts along both, leaving (0, 0, 5). Each is then scaled to
// length 1.
TEST(Vector, OrthonormalBases) {
  Vector3 u(2, 0, 0), v(1, 3, 0), w(1, 1, 5);
  Vector3::orthonormalize(u, v, w);
  expect_near(u, Vector3(1, 0, 0));
  expect_near(v, Vector3(0, 1, 0));
  expect_near(w, Vector3(0, 0, 1));

  for (Vector3 d :
       {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 2, 3), Vector3(-3, 1, 0.5f)}) {
    for (bool unit : {false, true}) {
      Vector3 dir = d, a, b;
      if (unit) dir.normalize();
      // The last argument says whether dir already has unit length. With false, dir itself is
      // normalized in place, which the length check on dir relies on.
      Vector3::generate_orthonormal_basis(a, b, dir, unit);
      EXPECT_NEAR(dir.length(), 1.0f, 1e-6f);
      EXPECT_NEAR(a.length(), 1.0f, 1e-6f);
      EXPECT_NEAR(b.length(), 1.0f, 1e-6f);
      EXPECT_NEAR(a.dot(dir), 0.0f, 1e-6f);
      EXPECT_NEAR(b.dot(dir), 0.0f, 1e-6f);
      EXPECT_NEAR(a.dot(b), 0.0f, 1e-6f);
      // Fixes the handedness as well as the right angles: a, b and dir form a right-handed set in
      // that order.
      expect_near(dir.cross(a), b);
    }
  }
  Vector4 a4, b4, d4(0, 0, 2, 1);
  Vector4::generate_orthonormal_basis(a4, b4, d4, false);
  EXPECT_EQ(a4.w, 0.0f);
  EXPECT_EQ(b4.w, 0.0f);
  EXPECT_NEAR(a4.dot(d4), 0.0f, 1e-6f);
}

// unit_cross normalizes the product: (3, 0, 0) and (0, 0, 2) give (0, -6, 0), hence (0, -1, 0).
// Parallel inputs have a zero product with no direction, so the result stays zero.
TEST(Vector, CrossProducts) {
  Vector3 out;
  cross(out, Vector3(1, 0, 0), Vector3(0, 1, 0));
  EXPECT_EQ(out, Vector3(0, 0, 1));
  EXPECT_EQ(Vector3(1, 2, 3).cross(Vector3(4, 5, 6)), Vector3(-3, 6, -3));
  expect_near(Vector3(3, 0, 0).unit_cross(Vector3(0, 0, 2)), Vector3(0, -1, 0));
  EXPECT_EQ(Vector3(1, 2, 3).unit_cross(Vector3(2, 4, 6)), Vector3(0, 0, 0));  // parallel: left zero
  Vector4 u = Vector4(3, 0, 0, 1).unit_cross(Vector4(0, 0, 2, 1));
  EXPECT_EQ(u.w, 0.0f);
  EXPECT_NEAR(u.y, -1.0f, 1e-6f);
}

TEST(Vector3, LerpAndDistance) {
  Vector3 out;
  lerp(out, Vector3(0, 0, 0), Vector3(2, 4, 6), 0.25f);
  EXPECT_EQ(out, Vector3(0.5f, 1, 1.5f));
  EXPECT_FLOAT_EQ(distance(Vector3(1, 1, 1), Vector3(4, 5, 1)), 5.0f);
}

// Here w is calculated like the other components: 4 and 40 add to 44, where the + operator would
// give 1. add_scaled accumulates into r, so its w goes from 2 to 2 + 40 * 0.1 = 6.
TEST(Vector4, FourComponentFamily) {
  Vector4 a(1, 2, 3, 4), b(10, 20, 30, 40), r;
  r.add(a, b);
  EXPECT_EQ(r, Vector4(11, 22, 33, 44));
  r.sub(b, a);
  EXPECT_EQ(r, Vector4(9, 18, 27, 36));
  r.scale(a, 0.5f);
  EXPECT_EQ(r, Vector4(0.5f, 1, 1.5f, 2));
  r.add_scaled(b, 0.1f);
  EXPECT_FLOAT_EQ(r.w, 6.0f);
  Vector4 c(-1, 0.5f, 2, 1.5f);
  c.clamp(0, 1);
  EXPECT_EQ(c, Vector4(0, 0.5f, 1, 1));
}

TEST(Vector4DeathTest, FourComponentOperationsRefuseAliasing) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out";
#else
  // The destination must not be the first operand. The death message is matched against the
  // assertion's text, so renaming the parameter v0 or rewording the condition breaks these checks.
  Vector4 v(1, 2, 3, 4);
  EXPECT_DEATH(v.add(v, Vector4(1, 1, 1, 1)), "this != &v0");
  EXPECT_DEATH(v.sub(v, Vector4(1, 1, 1, 1)), "this != &v0");
  EXPECT_DEATH(v.scale(v, 2.0f), "this != &v0");
#endif
}
