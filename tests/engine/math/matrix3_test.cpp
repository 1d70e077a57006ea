/*
 * Compares Matrix3 with Eigen on seeded random inputs, and with hand-worked matrices where a
 * special branch is taken. Arithmetic comes first, then the conversions from and to Euler angles,
 * quaternions and axis-angle, then slerp, inverse and orthonormalize. Conversions that can return
 * a different but equal description of a rotation are checked by rebuilding the matrix or by
 * comparing angles modulo a whole turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "tests/engine/math/eigen_support.h"
#include "tests/engine/math/euler_orders.h"

namespace {

// AngleAxisd expects a unit axis, so callers may pass one of any non-zero length.
Matrix3 rotation(const Eigen::Vector3d& axis, double angle) {
  return from_eigen(Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix());
}

// Extracted angles agree up to whole turns (math_atan2 lies in (-3 pi/2, pi/2]).
double turn_diff(float a, float b) { return std::fabs(std::remainder(double(a) - double(b), 2.0 * M_PI)); }

}  // namespace

// The tolerances follow the rounding involved. Elements reach 2 in size, so a product element can
// reach 3 * 2 * 2 = 12 and is allowed 1e-5, while negation and transposition do not round and are
// held to 1e-12.
TEST(Matrix3, ArithmeticMatchesTheReference) {
  TestRandom rnd(11);
  for (int i = 0; i < 40; ++i) {
    Matrix3 a = rnd.matrix3(), b = rnd.matrix3();
    Eigen::Matrix3d ea = to_eigen(a), eb = to_eigen(b);
    EXPECT_LT(max_diff(to_eigen(a * b), ea * eb), 1e-5);
    EXPECT_LT(max_diff(to_eigen(a.transpose_times(b)), ea.transpose() * eb), 1e-5);
    EXPECT_LT(max_diff(to_eigen(a.times_transpose(b)), ea * eb.transpose()), 1e-5);
    EXPECT_LT(max_diff(to_eigen(a + b), ea + eb), 1e-6);
    EXPECT_LT(max_diff(to_eigen(a - b), ea - eb), 1e-6);
    EXPECT_LT(max_diff(to_eigen(-a), -ea), 0.0 + 1e-12);
    EXPECT_LT(max_diff(to_eigen(2.5f * a), 2.5 * ea), 1e-6);
    EXPECT_LT(max_diff(to_eigen(a.transposed()), ea.transpose()), 1e-12);
    EXPECT_NEAR(a.determinant(), ea.determinant(), 1e-4);

    Vector3 v(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1));
    Eigen::Vector3d ev(v.x, v.y, v.z);
    // v * a treats v as a row vector, which is the same as the transpose of a times v.
    Vector3 mv = a * v, vm = v * a;
    Eigen::Vector3d emv = ea * ev, evm = ea.transpose() * ev;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(mv[k], emv[k], 1e-5);
      EXPECT_NEAR(vm[k], evm[k], 1e-5);
    }
    // The 3x3 product takes no part of w: 7 goes in and 0 comes out.
    Vector4 mv4 = a * Vector4(v.x, v.y, v.z, 7.0f);
    EXPECT_EQ(mv4.x, mv.x);
    EXPECT_EQ(mv4.w, 0.0f);
    Vector3 t = v;
    a.transform(t);
    EXPECT_EQ(t, mv);

    Matrix3 tp;
    Matrix3::tensor_product(v, Vector3(1, 2, 3), tp);
    EXPECT_LT(max_diff(to_eigen(tp), ev * Eigen::Vector3d(1, 2, 3).transpose()), 1e-6);

    // Products through a temporary accept the matrix itself.
    Matrix3 sq = a;
    sq *= sq;
    EXPECT_EQ(sq, a * a);

    // The error of an inverse grows as the determinant shrinks, so nearly singular draws are
    // skipped and the bound below scales with the largest element of the true inverse.
    if (std::fabs(ea.determinant()) > 0.05) {
      Matrix3 inv;
      ASSERT_TRUE(a.inverse(inv, 1e-6f));
      EXPECT_LT(max_diff(to_eigen(inv), ea.inverse()), 1e-3 * ea.inverse().cwiseAbs().maxCoeff());
      EXPECT_EQ(a.inverse(1e-6f), inv);
    }
  }
}

TEST(Matrix3, AccessAndInPlaceForms) {
  Matrix3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(m[1][2], 6.0f);
  EXPECT_EQ(m.get_column(1), Vector3(2, 5, 8));
  // The w of 9 must be overwritten with 0 by the Vector4 form.
  Vector4 c(0, 0, 0, 9);
  m.get_column(2, c);
  EXPECT_EQ(c, Vector4(3, 6, 9, 0));
  // Only the diagonal is multiplied: 1 * 2, 5 * 3 and 9 * 4.
  EXPECT_EQ(m.scaled_diagonal(2, 3, 4), Matrix3(2, 2, 3, 4, 15, 6, 7, 8, 36));
  Matrix3 t = m;
  t.transpose();
  EXPECT_EQ(t, Matrix3(1, 4, 7, 2, 5, 8, 3, 6, 9));
  EXPECT_NE(t, m);
  Matrix3 s = m;
  s += m;
  // m + m - 0.5 m = 1.5 m. Small integers and halves are exact in float, so equality can be tested
  // without a tolerance.
  s -= m * 0.5f;
  EXPECT_EQ(s, m * 1.5f);
  s.set_identity();
  EXPECT_EQ(s, Matrix3::IDENTITY);
  EXPECT_EQ(Matrix3::ZERO, Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(Matrix3, EulerOrdersComposeAndExtract) {
  TestRandom rnd(12);
  for (const EulerOrder& o : EULER_ORDERS) {
    SCOPED_TRACE(o.name);
    // Filled with 5 so that an element the setter failed to write would show.
    Matrix3 m(5, 5, 5, 5, 5, 5, 5, 5, 5);
    (m.*o.from3)(0, 0, 0);
    EXPECT_EQ(m, Matrix3::IDENTITY);

    for (int i = 0; i < 25; ++i) {
      // b stays within a quarter turn either way (1.5 < HALF_PI), because beyond that the same
      // matrix also has a triple with b inside the range, and the extraction could not return the
      // angles put in. a and c may cover nearly the whole circle.
      float a = rnd.uniform(-3.1f, 3.1f), b = rnd.uniform(-1.5f, 1.5f), c = rnd.uniform(-3.1f, 3.1f);
      (m.*o.from3)(a, b, c);
      EXPECT_LT(max_diff(to_eigen(m), reference_euler(o, a, b, c)), 2e-6);
      float ra, rb, rc;
      EXPECT_TRUE((m.*o.to3)(ra, rb, rc));
      EXPECT_LT(turn_diff(ra, a), 1e-4) << ra << " vs " << a;
      EXPECT_NEAR(rb, b, 1e-4f);
      EXPECT_LT(turn_diff(rc, c), 1e-4) << rc << " vs " << c;
    }
  }
}

TEST(Matrix3, EulerGimbalBranchesPutTheWholeTurnInTheFirstAngle) {
  for (const EulerOrder& o : EULER_ORDERS) {
    for (float b : {HALF_PI, -HALF_PI}) {
      SCOPED_TRACE(std::string(o.name) + (b > 0 ? " +" : " -"));
      Matrix3 m;
      (m.*o.from3)(0.4f, b, 0.9f);
      float e = m.m[o.row][o.col];
      ASSERT_EQ(std::fabs(e), 1.0f);  // sin(HALF_PI) rounds to exactly 1
      // Starting values that no correct result has, so an output left unwritten is noticed.
      float ra = 9, rb = 9, rc = 9;
      EXPECT_FALSE((m.*o.to3)(ra, rb, rc));
      EXPECT_EQ(rc, 0.0f);
      EXPECT_FLOAT_EQ(rb, b);
      // The angles differ from those put in, so the matrices are compared instead.
      Matrix3 back;
      (back.*o.from3)(ra, rb, 0.0f);
      EXPECT_LT(max_diff(to_eigen(back), to_eigen(m)), 1e-5);
    }
    // A NaN takes the e >= 1 branch.
    Matrix3 nan_m = Matrix3::IDENTITY;
    nan_m.m[o.row][o.col] = std::nanf("");
    float ra, rb, rc = 9;
    EXPECT_FALSE((nan_m.*o.to3)(ra, rb, rc)) << o.name;
    EXPECT_EQ(rc, 0.0f);
  }
  // The worked case: m02 = 1 gives (atan2(m10, m11), HALF_PI, 0).
  Matrix3 m(0, 0, 1, 0.6f, 0.8f, 0, -0.8f, 0.6f, 0);
  float a, b, c;
  EXPECT_FALSE(m.to_euler_xyz(a, b, c));
  // m10 = 0.6 and m11 = 0.8, an angle of about 0.6435.
  EXPECT_FLOAT_EQ(a, math_atan2(0.6f, 0.8f));
  EXPECT_EQ(b, HALF_PI);
  EXPECT_EQ(c, 0.0f);
}

TEST(Matrix3, FromQuaternionDividesOutTheLength) {
  Matrix3 m;
  // The zero quaternion has no length to divide by and must give the identity; w = 2 must give the
  // same matrix as w = 1.
  for (Quaternion q : {Quaternion(0, 0, 0, 1), Quaternion(0, 0, 0, 0), Quaternion(0, 0, 0, 2)}) {
    m.from_quaternion(q);
    EXPECT_EQ(m, Matrix3::IDENTITY);
  }
  TestRandom rnd(13);
  for (int i = 0; i < 20; ++i) {
    // Scaling by 0.2 to 3 changes the length but not the rotation, so the reference is normalized
    // first.
    Quaternion q = rnd.unit_quaternion() * rnd.uniform(0.2f, 3.0f);
    m.from_quaternion(q);
    EXPECT_LT(max_diff(to_eigen(m), to_eigen(q).normalized().toRotationMatrix()), 1e-5);
    // The unit form is the quaternion's own matrix, bit for bit.
    const Quaternion u = rnd.unit_quaternion();
    m.set_unit_rotation(u.x, u.y, u.z, u.w);
    EXPECT_EQ(m, u.to_matrix3());
  }
}

TEST(Matrix3, AxisAngleForms) {
  TestRandom rnd(14);
  for (int i = 0; i < 20; ++i) {
    Eigen::Vector3d axis =
        Eigen::Vector3d(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1)).normalized();
    // Kept away from 0 and PI. The off-diagonal differences that give the axis shrink with
    // sin(angle), so close to either end the recovered axis would be mostly rounding.
    float angle = rnd.uniform(0.05f, 3.0f);
    Matrix3 m;
    m.from_axis_angle(Vector3(float(axis.x()), float(axis.y()), float(axis.z())), angle);
    EXPECT_LT(max_diff(to_eigen(m), Eigen::AngleAxisd(angle, axis).toRotationMatrix()), 1e-6);
    Matrix3 deg;
    deg.from_axis_angle_degrees(angle * RAD_TO_DEG,
                                Vector3(float(axis.x()), float(axis.y()), float(axis.z())));
    EXPECT_LT(max_diff(to_eigen(deg), to_eigen(m)), 1e-5);

    Vector3 out_axis;
    float out_angle;
    m.to_axis_angle(out_axis, out_angle);
    EXPECT_NEAR(out_angle, angle, 1e-3f);
    EXPECT_NEAR(out_axis.x, axis.x(), 2e-3);
    EXPECT_NEAR(out_axis.y, axis.y(), 2e-3);
    EXPECT_NEAR(out_axis.z, axis.z(), 2e-3);
  }

  // At a half turn the matrix is symmetric, so the off-diagonal differences vanish and the axis
  // has to come from R = 2 u u^T - I. For u = (sqrt 0.5, sqrt 0.5, 0) that gives m00 = 0, m01 = 1
  // and m22 = -1, the last case. The identity has no axis of its own and reports x.
  struct Case {
    const char* name;
    Matrix3 m;
    float angle;
    Vector3 axis;
  } cases[] = {
      {"identity", Matrix3::IDENTITY, 0.0f, Vector3(1, 0, 0)},
      {"half turn about x", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), PI, Vector3(1, 0, 0)},
      {"half turn about y", Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), PI, Vector3(0, 1, 0)},
      {"half turn about z", Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), PI, Vector3(0, 0, 1)},
      {"half turn about x + y", Matrix3(0, 1, 0, 1, 0, 0, 0, 0, -1), PI,
       Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 axis;
    float angle;
    c.m.to_axis_angle(axis, angle);
    EXPECT_FLOAT_EQ(angle, c.angle);
    EXPECT_NEAR(axis.x, c.axis.x, 1e-6f);
    EXPECT_NEAR(axis.y, c.axis.y, 1e-6f);
    EXPECT_NEAR(axis.z, c.axis.z, 1e-6f);
  }
}

// Axes 0, 1 and 2 are x, y and z; 90 degrees about z takes x to y. An index outside that range
// must still overwrite the nines, and gives a matrix that leaves the vector as it was.
TEST(Matrix3, PrincipalAxisDegrees) {
  struct Case {
    int axis;
    Vector3 in, out;
  } cases[] = {
      {2, Vector3(1, 0, 0), Vector3(0, 1, 0)},  {0, Vector3(0, 1, 0), Vector3(0, 0, 1)},
      {1, Vector3(0, 0, 1), Vector3(1, 0, 0)},  {3, Vector3(1, 2, 3), Vector3(1, 2, 3)},
      {-1, Vector3(1, 2, 3), Vector3(1, 2, 3)},
  };
  for (const Case& c : cases) {
    Matrix3 m(9, 9, 9, 9, 9, 9, 9, 9, 9);
    m.from_principal_axis_degrees(90.0f, c.axis);
    Vector3 r = m * c.in;
    EXPECT_NEAR(r.x, c.out.x, 1e-6f) << c.axis;
    EXPECT_NEAR(r.y, c.out.y, 1e-6f) << c.axis;
    EXPECT_NEAR(r.z, c.out.z, 1e-6f) << c.axis;
  }
}

// The result does not contain p: t = 0 gives the identity and t = 1 gives transpose(p) * q. A
// caller multiplies by p on the left to get the orientation, and applying the half turn twice
// completes the way to q.
TEST(Matrix3, SlerpIsAFractionOfTheRelativeTurn) {
  Matrix3 p = rotation(Eigen::Vector3d(1, 2, 0), 0.5), q = rotation(Eigen::Vector3d(0, 1, 1), 1.3);
  EXPECT_LT(max_diff(to_eigen(p * Matrix3::slerp(1.0f, p, q)), to_eigen(q)), 1e-5);
  EXPECT_LT(max_diff(to_eigen(Matrix3::slerp(0.0f, p, q)), Eigen::Matrix3d::Identity()), 1e-6);
  Matrix3 half = Matrix3::slerp(0.5f, p, q);
  EXPECT_LT(max_diff(to_eigen(p * half * half), to_eigen(q)), 1e-5);
}

TEST(Matrix3, InverseFailsOnSingularMatrices) {
  // The inverse of a rotation is its transpose, which gives a check that needs no second inverse.
  Matrix3 r = rotation(Eigen::Vector3d(1, -1, 2), 0.8);
  EXPECT_LT(max_diff(to_eigen(r.inverse(1e-6f)), to_eigen(r.transposed())), 1e-6);

  // Two equal rows make the determinant 0. The form that returns a matrix then gives ZERO, while
  // the form with an output reports false.
  Matrix3 equal_rows(1, 2, 3, 1, 2, 3, 0, 1, 5);
  EXPECT_EQ(equal_rows.inverse(1e-6f), Matrix3::ZERO);
  Matrix3 adj;
  EXPECT_FALSE(equal_rows.inverse(adj, 1e-6f));
  // The out form keeps the unscaled adjugate: M adj(M) = det(M) I = 0.
  EXPECT_LT(max_diff(to_eigen(equal_rows * adj), Eigen::Matrix3d::Zero()), 1e-6);
  // Its first element, for example, is 2 * 5 - 3 * 1 = 7, so on failure the output is not cleared
  // and must not be taken for an inverse.
  EXPECT_NE(adj, Matrix3::ZERO);
}

TEST(Matrix3, OrthonormalizeIsGramSchmidtOnTheColumns) {
  TestRandom rnd(15);
  for (int i = 0; i < 20; ++i) {
    Matrix3 m = rnd.matrix3();
    Eigen::Matrix3d em = to_eigen(m);
    // With nearly dependent columns, little is left after the projections are subtracted, and
    // rounding would dominate the result.
    if (std::fabs(em.determinant()) < 0.1) continue;
    // Gram-Schmidt is QR with a positive diagonal in R.
    Eigen::HouseholderQR<Eigen::Matrix3d> qr(em);
    Eigen::Matrix3d q = qr.householderQ();
    Eigen::Matrix3d r = qr.matrixQR().triangularView<Eigen::Upper>();
    // Householder QR leaves the sign of each column open. Making the diagonal of R positive fixes
    // it, and for an invertible matrix the factorization is then unique. A mirrored input keeps
    // its negative determinant.
    for (int c = 0; c < 3; ++c)
      if (r(c, c) < 0) q.col(c) = -q.col(c);
    m.orthonormalize();
    EXPECT_LT(max_diff(to_eigen(m), q), 1e-4);
  }
}
