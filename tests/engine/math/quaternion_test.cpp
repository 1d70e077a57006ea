/*
 * Checks Quaternion against Eigen, against the engine's own matrices and against hand-worked
 * turns. Two comparisons are used: expect_quat_near wants the same four components, while
 * expect_same_rotation also accepts the negated quaternion, and choosing between them states
 * whether an operation promises a sign. The later tests cover exp and log, the slerp forms and
 * squad, with attention to inputs that are equal, opposite or nearly so.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "tests/engine/math/eigen_support.h"

namespace {

// The sign counts here: q and -q are far apart although they describe one rotation.
void expect_quat_near(const Quaternion& a, const Quaternion& b, float tol = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

// Same rotation: q or -q.
void expect_same_rotation(const Quaternion& a, const Quaternion& b, float tol = 1e-5f) {
  // A negative dot product means the two lie on opposite sides of the unit sphere, so b is negated
  // before the components are compared.
  float s = a.dot(b) < 0.0f ? -1.0f : 1.0f;
  expect_quat_near(a, b * s, tol);
}

void expect_vec_near(const Vector3& a, const Vector3& b, float tol = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

Quaternion axis_angle(float x, float y, float z, float angle) {
  Quaternion q;
  q.from_axis_angle(x, y, z, angle);
  return q;
}

}  // namespace

// The product applies b first and then a, in the same order as the matrices.
TEST(Quaternion, ProductAndMatrixMatchTheReference) {
  TestRandom rnd(1);
  for (int i = 0; i < 50; ++i) {
    Quaternion a = rnd.unit_quaternion(), b = rnd.unit_quaternion();
    Eigen::Quaterniond e = to_eigen(a) * to_eigen(b);
    Quaternion p = a * b;
    expect_quat_near(p, Quaternion(float(e.x()), float(e.y()), float(e.z()), float(e.w())));
    Quaternion c = a;
    c *= b;
    EXPECT_EQ(c.x, p.x);
    EXPECT_EQ(c.w, p.w);

    EXPECT_LT(max_diff(to_eigen(a.to_matrix3()), to_eigen(a).toRotationMatrix()), 1e-6);
    // R(a b) = R(a) R(b)
    EXPECT_LT(max_diff(to_eigen(p.to_matrix3()), to_eigen(a.to_matrix3() * b.to_matrix3())), 1e-5);
    Matrix4 m4 = a.to_matrix4();
    EXPECT_LT(max_diff(to_eigen(m4).topLeftCorner<3, 3>(), to_eigen(a).toRotationMatrix()), 1e-6);
    EXPECT_EQ(m4.m[3][3], 1.0f);
    EXPECT_EQ(m4.m[0][3], 0.0f);
    EXPECT_EQ(m4.m[3][0], 0.0f);
  }
}

TEST(Quaternion, AxesAreTheColumnsOfTheRotation) {
  TestRandom rnd(2);
  for (int i = 0; i < 20; ++i) {
    Quaternion q = rnd.unit_quaternion();
    Eigen::Matrix3d r = to_eigen(q).toRotationMatrix();
    Vector4 ax, ay, az;
    q.to_axes(ax, ay, az);
    // Lets column c of the reference be matched with its axis in a loop.
    const Vector4* cols[3] = {&ax, &ay, &az};
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(cols[c]->x, r(0, c), 1e-6);
      EXPECT_NEAR(cols[c]->y, r(1, c), 1e-6);
      EXPECT_NEAR(cols[c]->z, r(2, c), 1e-6);
      EXPECT_EQ(cols[c]->w, 0.0f);
    }
    EXPECT_EQ(q.get_x_axis(), ax);
    EXPECT_EQ(q.get_y_axis(), ay);
    // Here the axes are the rows, so the matrix equals the inverse rotation.
    EXPECT_LT(max_diff(to_eigen(q.to_axes_transposed()), r.transpose()), 1e-6);

    // The length-independent pair holds for a scaled quaternion too.
    Quaternion big = q * 3.0f;
    Vector4 bx = big.get_x_axis_any_length(), by = big.get_y_axis_any_length();
    EXPECT_NEAR(bx.x, r(0, 0), 1e-5);
    EXPECT_NEAR(bx.z, r(2, 0), 1e-5);
    EXPECT_NEAR(by.y, r(1, 1), 1e-5);
  }
  // With no length to divide by, the zero quaternion gives the unrotated axes.
  EXPECT_EQ(Quaternion::ZERO.get_x_axis_any_length(), Vector4(1, 0, 0, 0));
  EXPECT_EQ(Quaternion::ZERO.get_y_axis_any_length(), Vector4(0, 1, 0, 0));
}

// In the tie case the trace is -1 and i = 0 gives s = sqrt(0 - 0 + 1 + 1) = sqrt 2. Then x = s / 2
// = sqrt 0.5 and y = (1 + 3) / (2 s) = sqrt 2. The matrix is not a rotation, so the result is not
// of unit length. The half turns have the same trace, and their largest diagonal element selects
// i.
TEST(Quaternion, FromMatrixBranches) {
  struct Case {
    const char* name;
    Matrix3 m;
    Quaternion q;
  } cases[] = {
      {"identity", Matrix3::IDENTITY, Quaternion(0, 0, 0, 1)},
      {"half turn about z (i = 2)", Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternion(0, 0, 1, 0)},
      {"half turn about x (i = 0)", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternion(1, 0, 0, 0)},
      {"half turn about y (i = 1)", Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternion(0, 1, 0, 0)},
      // m00 == m11 > m22 with trace <= 0: the tie keeps i = 0, which the
      // unequal off-diagonal terms make visible (i = 1 would give x = sqrt 2).
      {"tie keeps the lower index", Matrix3(0, 1, 0, 3, 0, 0, 0, 0, -1),
       Quaternion(std::sqrt(0.5f), std::sqrt(2.0f), 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quaternion q(9, 9, 9, 9);
    q.from_matrix3(c.m);
    expect_quat_near(q, c.q);
    Quaternion q4;
    q4.from_matrix4(Matrix4(c.m));
    EXPECT_EQ(q4.x, q.x);
    EXPECT_EQ(q4.w, q.w);
  }

  TestRandom rnd(3);
  for (int i = 0; i < 50; ++i) {
    Quaternion q = rnd.unit_quaternion(), back;
    back.from_matrix3(q.to_matrix3());
    // The matrix is the same for q and -q, so the sign cannot survive the round trip.
    expect_same_rotation(back, q);
  }
}

TEST(Quaternion, AxisAngleConversions) {
  TestRandom rnd(4);
  for (int i = 0; i < 30; ++i) {
    Eigen::Vector3d axis(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1));
    // The quaternion uses half the angle and is compared with its sign, so angles beyond a half
    // turn must not be folded back.
    float angle = rnd.uniform(-6, 6);
    Quaternion q = axis_angle(float(axis.x()), float(axis.y()), float(axis.z()), angle);
    Eigen::Quaterniond e(Eigen::AngleAxisd(angle, axis.normalized()));
    expect_quat_near(q, Quaternion(float(e.x()), float(e.y()), float(e.z()), float(e.w())), 1e-6f);

    float a;
    Vector3 ax;
    q.to_angle_axis(a, ax);
    Quaternion back;
    // The angle and axis must lead back to the same sign, not just to the same rotation.
    back.from_angle_axis(a, ax);
    expect_quat_near(back, q, 2e-6f);
    Vector4 ax4(0, 0, 0, 5);
    q.to_angle_axis(a, ax4);
    EXPECT_EQ(ax4.w, 0.0f);
    EXPECT_EQ(ax4.x, ax.x);
  }
  // A zero axis is left as it is.
  expect_quat_near(axis_angle(0, 0, 0, 1.0f), Quaternion(0, 0, 0, std::cos(0.5f)));
  // from_angle_axis takes the axis as given.
  Quaternion raw;
  // sin(HALF_PI) * 2 = 2, so an axis that is not of unit length gives a quaternion that is not
  // either.
  raw.from_angle_axis(PI, Vector3(2, 0, 0));
  expect_quat_near(raw, Quaternion(2, 0, 0, std::cos(HALF_PI)));

  float a = 5;
  Vector3 ax;
  // No turn means no axis; angle 0 and the x axis are reported.
  Quaternion::IDENTITY.to_angle_axis(a, ax);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(ax, Vector3(1, 0, 0));
}

// -HALF_PI and 3 HALF_PI are one turn, but their half angles are PI apart and would give opposite
// signs: cos(-PI / 4) is about 0.707 and cos(3 PI / 4) about -0.707. The sign-sensitive comparison
// passes because a negative angle is first brought up by a whole turn.
TEST(Quaternion, RotateWrapsTheAngleAndAppliesAfter) {
  Quaternion base = axis_angle(1, 2, 3, 0.7f);
  Quaternion a = base, b = base, c = base;
  a.rotate(0, 0, 1, -HALF_PI);
  b.rotate(0, 0, 1, 3.0f * HALF_PI);
  expect_quat_near(a, b, 1e-6f);
  expect_quat_near(a, axis_angle(0, 0, 1, 3.0f * HALF_PI) * base, 1e-6f);
  // A turn this small is dropped: the components come back unchanged bit for bit.
  c.rotate(0, 1, 0, 1e-6f);
  EXPECT_EQ(c.x, base.x);
  EXPECT_EQ(c.w, base.w);

  Quaternion z = Quaternion::IDENTITY;
  z.rotate_z(HALF_PI);
  expect_vec_near(z.rotate_vector(Vector3(1, 0, 0)), Vector3(0, 1, 0));
  Quaternion x = Quaternion::IDENTITY;
  x.rotate_x(HALF_PI);
  expect_vec_near(x.rotate_vector(Vector3(0, 1, 0)), Vector3(0, 0, 1));
}

TEST(Quaternion, EulerComposition) {
  Quaternion q;
  q.set_euler(0, 0, HALF_PI);
  expect_vec_near(q.rotate_vector(Vector3(1, 0, 0)), Vector3(0, 1, 0));
  // The order shows here: the z turn acts first and the x turn last.
  q.set_euler(HALF_PI, 0, HALF_PI);
  expect_quat_near(q, axis_angle(1, 0, 0, HALF_PI) * axis_angle(0, 0, 1, HALF_PI));

  TestRandom rnd(5);
  for (int i = 0; i < 30; ++i) {
    float ax = rnd.uniform(-3, 3), ay = rnd.uniform(-3, 3), az = rnd.uniform(-3, 3);
    q.set_euler(ax, ay, az);
    Eigen::Matrix3d ref =
        (Eigen::AngleAxisd(ax, Eigen::Vector3d::UnitX()) * Eigen::AngleAxisd(ay, Eigen::Vector3d::UnitY()) *
         Eigen::AngleAxisd(az, Eigen::Vector3d::UnitZ()))
            .toRotationMatrix();
    EXPECT_LT(max_diff(to_eigen(q.to_matrix3()), ref), 1e-5);

    // to_euler_xyz gives angles that rebuild the same rotation.
    float ex, ey, ez;
    // Several angle triples can give one rotation, so the rebuilt quaternion is compared and not
    // the angles.
    q.to_euler_xyz(&ex, &ey, &ez);
    Quaternion back;
    back.set_euler(ex, ey, ez);
    expect_same_rotation(back, q, 1e-4f);
    // Each output is optional, so a null pointer must be skipped.
    q.to_euler_xyz(nullptr, nullptr, nullptr);

    Quaternion pre = rnd.unit_quaternion(), r = pre;
    // The new turn is applied after the existing one, so q stands on the left.
    r.rotate_euler(ax, ay, az);
    expect_quat_near(r, q * pre, 1e-5f);
  }
}

TEST(Quaternion, FromAxesAndRotateByMatrix) {
  // Columns x, (y cross x) = -z, x cross -z = y: a quarter turn about -x.
  Quaternion q;
  q.from_two_axes(Vector4(1, 0, 0), Vector4(0, 1, 0));
  expect_same_rotation(q, axis_angle(1, 0, 0, -HALF_PI));

  TestRandom rnd(6);
  Quaternion r = rnd.unit_quaternion(), from3, from4;
  Matrix3 m = r.to_matrix3();
  from3.from_axes(m.get_column(0), m.get_column(1), m.get_column(2));
  Vector4 c0, c1, c2;
  m.get_column(0, c0);
  m.get_column(1, c1);
  m.get_column(2, c2);
  from4.from_axes(c0, c1, c2);
  expect_same_rotation(from3, r);
  // A tolerance of 0: the Vector3 and Vector4 forms must agree exactly.
  expect_quat_near(from3, from4, 0.0f);

  Quaternion p = rnd.unit_quaternion(), pr = p;
  // The matrix's rotation goes on the right here, unlike rotate and rotate_euler, which put theirs
  // on the left.
  pr.rotate_by_matrix3(m);
  expect_same_rotation(pr, p * from3);

  Vector4 v(1, 2, 3, 1);
  Vector4 rv = r.rotate_vector(v);
  Vector3 r3 = r.rotate_vector(Vector3(1, 2, 3));
  // w is carried through and takes no part in the rotation.
  EXPECT_EQ(rv.w, 1.0f);
  expect_vec_near(Vector3(rv.x, rv.y, rv.z), r3, 1e-6f);
}

TEST(Quaternion, NormInverseAndConjugate) {
  Quaternion q(1, 2, 3, 4);
  // 1 + 4 + 9 + 16 = 30, the squared length, and the number by which inverse has to divide the
  // conjugate.
  EXPECT_EQ(q.norm(), 30.0f);
  EXPECT_EQ(q.dot(Quaternion(1, 1, 1, 1)), 10.0f);
  expect_quat_near(q * q.inverse(), Quaternion::IDENTITY);
  expect_quat_near(q.conjugate(), Quaternion(-1, -2, -3, 4), 0.0f);
  Quaternion u = q;
  u.normalize();
  // unit_inverse agrees with inverse only at unit length, hence the normalize before it.
  expect_quat_near(u * u.unit_inverse(), Quaternion::IDENTITY);
  expect_quat_near(u.unit_inverse(), u.inverse());
  // The zero quaternion has no inverse; zeros come back and not infinities.
  EXPECT_EQ(Quaternion::ZERO.inverse().w, 0.0f);
  EXPECT_EQ(Quaternion::ZERO.inverse().x, 0.0f);
  Quaternion n = q;
  n.normalize();
  EXPECT_NEAR(n.norm(), 1.0f, 1e-6f);
  Quaternion d;
  EXPECT_EQ(d.w, 1.0f);
  d.set(1, 2, 3, 4);
  d.set_identity();
  EXPECT_EQ(d.w, 1.0f);
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_TRUE(d.is_valid());
}

TEST(Quaternion, ExpAndLogAreInverse) {
  TestRandom rnd(7);
  for (int i = 0; i < 30; ++i) {
    Quaternion q = rnd.unit_quaternion();
    // Close to w = 1 or -1 the vector part is tiny, and recovering the angle from it magnifies
    // rounding.
    if (std::fabs(q.w) > 0.99f) continue;
    Quaternion l = q.log();
    EXPECT_EQ(l.w, 0.0f);
    expect_quat_near(l.exp(), q, 1e-5f);
  }
  // Near the identity both leave the vector part as it is.
  Quaternion small(1e-4f, 0, 0, 1);
  EXPECT_EQ(small.log().x, 1e-4f);
  EXPECT_EQ(Quaternion(1e-4f, 0, 0, 0).exp().x, 1e-4f);
}

TEST(QuaternionSlerp, AnimationFormFollowsThePlayersRules) {
  Quaternion p = axis_angle(0, 0, 1, 0.3f), q = axis_angle(1, 1, 0, 1.2f), out;
  Quaternion::slerp(out, p, p, 0.4f);
  EXPECT_EQ(out.x, p.x);
  EXPECT_EQ(out.w, p.w);
  Quaternion::slerp(out, p, q, 0.0f);
  expect_quat_near(out, p, 1e-6f);
  Quaternion::slerp(out, p, q, 1.0f);
  expect_quat_near(out, q, 1e-6f);

  // No sign flip: the long way round.
  Quaternion::slerp(out, Quaternion(0, 0, 0, 1), Quaternion(0, 0, -0.7071068f, -0.7071068f), 0.5f);
  expect_quat_near(out, Quaternion(0, 0, -0.9238795f, 0.3826834f), 1e-6f);

  TestRandom rnd(8);
  for (int i = 0; i < 40; ++i) {
    Quaternion a = rnd.unit_quaternion(), b = rnd.unit_quaternion();
    // Eigen's slerp takes the shorter arc and the engine's does not change signs. Lining b up with
    // a makes both follow the same path.
    if (a.dot(b) < 0) b = -b;
    float t = rnd.uniform(0, 1);
    Eigen::Quaterniond e = to_eigen(a).slerp(t, to_eigen(b));
    Quaternion::slerp(out, a, b, t);
    expect_quat_near(out, Quaternion(float(e.x()), float(e.y()), float(e.z()), float(e.w())), 2e-5f);
    // The overload with t second must give the same result.
    Quaternion::slerp(out, t, a, b);
    expect_quat_near(out, Quaternion(float(e.x()), float(e.y()), float(e.z()), float(e.w())), 2e-5f);
  }
}

// When the inputs are equal or opposite, the sine of the angle between them is zero or nearly so,
// and the usual weights divide by it. All three forms must still return unit quaternions that
// describe p, for the end points and for values of t between them.
TEST(QuaternionSlerp, OppositeAndNearlyEqualInputsStayFinite) {
  Quaternion p = axis_angle(0.2f, 1, -0.5f, 0.9f);
  struct Case {
    const char* name;
    Quaternion q;
  } cases[] = {
      {"opposite", -p},
      {"opposite, one component nudged", Quaternion(-p.x, -p.y, -p.z, -p.w + 3e-8f)},
      {"equal", p},
      {"nearly equal", Quaternion(p.x + 1e-7f, p.y, p.z - 1e-7f, p.w)},
  };
  for (const Case& c : cases) {
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
      SCOPED_TRACE(c.name);
      Quaternion outs[3];
      Quaternion::slerp(outs[0], p, c.q, t);
      Quaternion::slerp(outs[1], t, p, c.q);
      Quaternion::slerp_extra_spins(outs[2], t, p, c.q, 0);
      for (const Quaternion& o : outs) {
        ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && std::isfinite(o.w));
        EXPECT_NEAR(o.norm(), 1.0f, 1e-5f);
        // p and q are one rotation here, so is every result.
        expect_same_rotation(o, p, 1e-5f);
      }
    }
  }
}

TEST(QuaternionSlerp, ExtraSpinsAndSquad) {
  Quaternion p = axis_angle(0, 0, 1, 0.2f), q = axis_angle(0, 0, 1, 1.0f), out, plain;
  // Without extra spins the result must be that of the plain slerp.
  for (float t : {0.0f, 0.3f, 1.0f}) {
    Quaternion::slerp_extra_spins(out, t, p, q, 0);
    Quaternion::slerp(plain, t, p, q);
    expect_quat_near(out, plain, 1e-6f);
  }
  // One extra spin adds a whole turn: the ends are still p and q as rotations.
  Quaternion::slerp_extra_spins(out, 0.0f, p, q, 1);
  expect_same_rotation(out, p);
  Quaternion::slerp_extra_spins(out, 1.0f, p, q, 1);
  expect_same_rotation(out, q);
  Quaternion::slerp_extra_spins(out, 0.5f, p, q, 1);
  EXPECT_NEAR(out.norm(), 1.0f, 1e-5f);

  Quaternion q0 = axis_angle(0, 0, 1, 0.0f), q1 = axis_angle(0, 0, 1, 0.5f), q2 = axis_angle(0, 0, 1, 1.0f);
  Quaternion a, b;
  Quaternion::squad_control_points(q1, q1, q1, a, b);
  expect_quat_near(a, q1);
  expect_quat_near(b, q1);
  // Seen from q1, the neighbours are half a radian ahead and half a radian behind. Their
  // logarithms cancel, so no correction to q1 remains.
  Quaternion::squad_control_points(q0, q1, q2, a, b);
  // Evenly spaced turns about one axis: the control points are q1 itself.
  expect_quat_near(a, q1, 1e-6f);
  expect_quat_near(b, q1, 1e-6f);
  // At both ends the second blend has no weight, so the curve passes through q1 and q2 whatever
  // the control points are.
  Quaternion::squad(out, 0.0f, q1, a, b, q2);
  expect_quat_near(out, q1, 1e-6f);
  Quaternion::squad(out, 1.0f, q1, a, b, q2);
  expect_quat_near(out, q2, 1e-6f);
  // With both control points at q1, the middle blends the halfway turn
  // (0.75) half-way back towards q1 (0.5).
  Quaternion::squad(out, 0.5f, q1, a, b, q2);
  expect_same_rotation(out, axis_angle(0, 0, 1, 0.625f), 1e-5f);
}
