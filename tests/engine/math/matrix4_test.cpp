/*
 * Compares Matrix4 with Eigen and, where Matrix3 has the same operation, with Matrix3. The affine
 * and rot helpers build inputs with a known linear part and translation, so the tests can tell
 * which elements an operation reads, rewrites or leaves alone. Many inputs carry a nonzero
 * translation or an unusual w just to show how it is treated: points and directions, full and
 * upper 3x3 forms differ in exactly that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/affine.h"
#include "engine/math/math_util.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "tests/engine/math/eigen_support.h"
#include "tests/engine/math/euler_orders.h"

namespace {

// Builds the matrix in double with a bottom row of 0 0 0 1, then rounds to float once.
Matrix4 affine(const Eigen::Matrix3d& linear, const Eigen::Vector3d& t) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = linear;
  m.topRightCorner<3, 1>() = t;
  return from_eigen(m);
}

Eigen::Matrix3d rot(double x, double y, double z, double angle) {
  return Eigen::AngleAxisd(angle, Eigen::Vector3d(x, y, z).normalized()).toRotationMatrix();
}

}  // namespace

TEST(Matrix4, ArithmeticMatchesTheReference) {
  TestRandom rnd(21);
  for (int i = 0; i < 40; ++i) {
    Matrix4 a = rnd.matrix4(), b = rnd.matrix4();
    Eigen::Matrix4d ea = to_eigen(a), eb = to_eigen(b);
    Matrix4 out;
    Matrix4::multiply(a, b, out);
    EXPECT_LT(max_diff(to_eigen(out), ea * eb), 1e-5);
    EXPECT_EQ(a * b, out);
    // Both operands and the destination are one object here, so the product must not overwrite
    // elements it still has to read.
    Matrix4 self = a;
    self *= self;
    EXPECT_EQ(self, a * a);
    EXPECT_LT(max_diff(to_eigen(a.transpose_times(b)), ea.transpose() * eb), 1e-5);
    EXPECT_LT(max_diff(to_eigen(a.times_transpose(b)), ea * eb.transpose()), 1e-5);
    EXPECT_LT(max_diff(to_eigen(a + b), ea + eb), 1e-6);
    EXPECT_LT(max_diff(to_eigen(a - b), ea - eb), 1e-6);
    EXPECT_LT(max_diff(to_eigen(0.5f * a), 0.5 * ea), 1e-7);
    EXPECT_EQ(-a, a * -1.0f);
    EXPECT_NEAR(a.determinant(), ea.determinant(), 1e-4);

    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        Eigen::Matrix3d sub;
        // Copies ea without row r and column c; si and sj count the rows and columns kept. For r =
        // 1, rows 0, 2 and 3 land in 0, 1 and 2. The minor is the plain determinant of what
        // remains, without the alternating cofactor sign.
        for (int i2 = 0, si = 0; i2 < 4; ++i2) {
          if (i2 == r) continue;
          for (int j2 = 0, sj = 0; j2 < 4; ++j2) {
            if (j2 == c) continue;
            sub(si, sj++) = ea(i2, j2);
          }
          ++si;
        }
        EXPECT_NEAR(a.minor(r, c), sub.determinant(), 1e-4);
      }

    Vector4 v(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1));
    Eigen::Vector4d ev(v.x, v.y, v.z, v.w);
    Vector4 mv = a * v, vm = v * a;
    Eigen::Vector4d emv = ea * ev, evm = ea.transpose() * ev;
    // data() gives the components as an array, so that they can be indexed along with Eigen's.
    const float* pm = mv.data();
    const float* pv = vm.data();
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(pm[k], emv[k], 1e-5);
      EXPECT_NEAR(pv[k], evm[k], 1e-5);
    }
    Matrix4 tp;
    Matrix4::tensor_product(v, Vector4(1, 2, 3, 4), tp);
    EXPECT_LT(max_diff(to_eigen(tp), ev * Eigen::Vector4d(1, 2, 3, 4).transpose()), 1e-6);

    // Small determinants are left out because the error of the inverse grows as they approach
    // zero.
    if (std::fabs(ea.determinant()) > 0.1) {
      Matrix4 inv;
      ASSERT_TRUE(a.inverse(inv, 1e-6f));
      EXPECT_LT(max_diff(to_eigen(inv), ea.inverse()), 1e-3 * ea.inverse().cwiseAbs().maxCoeff());
      EXPECT_LT(max_diff(to_eigen(inv * a), Eigen::Matrix4d::Identity()), 1e-4);
    }
  }
}

TEST(Matrix4, InverseAndDeterminantCases) {
  // A rotation with a translation has determinant 1, whatever the translation.
  Matrix4 m = affine(rot(1, 2, 3, 0.7), Eigen::Vector3d(4, -5, 6));
  EXPECT_LT(max_diff(to_eigen(m.inverse(1e-6f) * m), Eigen::Matrix4d::Identity()), 1e-5);
  EXPECT_NEAR(m.determinant(), 1.0f, 1e-6f);
  EXPECT_EQ(Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5).determinant(), 120.0f);

  EXPECT_EQ(Matrix4::ZERO.inverse(1e-6f), Matrix4::ZERO);
  // Starts as the identity to show that the output is written even when the call reports failure.
  Matrix4 out = Matrix4::IDENTITY;
  EXPECT_FALSE(Matrix4::ZERO.inverse(out, 1e-6f));
  EXPECT_EQ(out, Matrix4::ZERO);  // the adjugate of zero

  // The linear part is a rotation times 2, so its inverse is the opposite rotation times 0.5. The
  // translation is not adapted to it, which means the result is not the inverse of the whole
  // matrix.
  Matrix4 s = affine(rot(0, 1, 1, 1.1) * 2.0, Eigen::Vector3d(1, 2, 3));
  s.invert_3x3();
  Eigen::Matrix3d expected = (rot(0, 1, 1, 1.1) * 2.0).inverse();
  EXPECT_LT(max_diff(to_eigen(s).topLeftCorner<3, 3>(), expected), 1e-6);
  EXPECT_EQ(s.m[0][3], 1.0f);  // the rest unchanged
  EXPECT_EQ(s.m[3][3], 1.0f);
}

TEST(Matrix4, EulerOrdersWidenTheMatrix3Forms) {
  TestRandom rnd(22);
  for (const EulerOrder& o : EULER_ORDERS) {
    SCOPED_TRACE(o.name);
    Matrix4 m = Matrix4::ZERO;
    (m.*o.from4)(0, 0, 0);
    EXPECT_EQ(m, Matrix4::IDENTITY);
    for (int i = 0; i < 10; ++i) {
      float a = rnd.uniform(-3, 3), b = rnd.uniform(-1.5f, 1.5f), c = rnd.uniform(-3, 3);
      (m.*o.from4)(a, b, c);
      Matrix3 m3;
      (m3.*o.from3)(a, b, c);
      // Exact equality: the 4x4 setter must give the same floats as the 3x3 one, with 0 0 0 1
      // added as last row and column.
      EXPECT_EQ(m, Matrix4(m3));
      EXPECT_LT(max_diff(to_eigen(m).topLeftCorner<3, 3>(), reference_euler(o, a, b, c)), 2e-6);
      m.set_translation(7, 8, 9);  // extraction reads the upper 3x3 only
      float a4, b4, c4, a3, b3, c3;
      EXPECT_EQ((m.*o.to4)(a4, b4, c4), (m3.*o.to3)(a3, b3, c3));
      EXPECT_EQ(a4, a3);
      EXPECT_EQ(b4, b3);
      EXPECT_EQ(c4, c3);
    }
  }
  // With the first two angles zero, the composition is a single turn about z.
  Matrix4 rz;
  rz.from_euler_xyz(0, 0, 0.6f);
  EXPECT_LT(max_diff(to_eigen(rz).topLeftCorner<3, 3>(), rot(0, 0, 1, 0.6)), 1e-7);
  Matrix4 g(0, 0, 1, 0, 0.6f, 0.8f, 0, 0, -0.8f, 0.6f, 0, 0, 0, 0, 0, 1);
  float a, b, c;
  EXPECT_FALSE(g.to_euler_xyz(a, b, c));
  EXPECT_FLOAT_EQ(a, math_atan2(0.6f, 0.8f));
  EXPECT_EQ(b, HALF_PI);
  EXPECT_EQ(c, 0.0f);
}

// A half turn has w = 0, so the vector part cannot be found by dividing by w and has to come from
// the diagonal. Both q and -q would describe it, and the expected values fix which sign is
// returned. In the x + y case m00 and m11 tie at 0 with m22 = -1. The quarter turn about -x has x
// = -sin(PI / 4) = -h and w = h.
TEST(Matrix4, ToQuaternionBranches) {
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* name;
    Eigen::Matrix3d m;
    Quaternion q;
  } cases[] = {
      {"identity", Eigen::Matrix3d::Identity(), Quaternion(0, 0, 0, 1)},
      {"half turn about z", rot(0, 0, 1, M_PI), Quaternion(0, 0, 1, 0)},
      {"half turn about x + y, m00 == m11", rot(1, 1, 0, M_PI), Quaternion(h, h, 0, 0)},
      {"half turn about y", rot(0, 1, 0, M_PI), Quaternion(0, 1, 0, 0)},
      {"quarter turn about -x", rot(-1, 0, 0, M_PI / 2), Quaternion(-h, 0, 0, h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quaternion q;
    // The translation (1, 2, 3) must have no effect on the quaternion.
    affine(c.m, Eigen::Vector3d(1, 2, 3)).to_quaternion(q);
    EXPECT_NEAR(q.x, c.q.x, 1e-6f);
    EXPECT_NEAR(q.y, c.q.y, 1e-6f);
    EXPECT_NEAR(q.z, c.q.z, 1e-6f);
    EXPECT_NEAR(q.w, c.q.w, 1e-6f);
  }

  TestRandom rnd(23);
  for (int i = 0; i < 50; ++i) {
    Quaternion in = rnd.unit_quaternion(), q;
    Matrix4 m = in.to_matrix4();
    m.to_quaternion(q);
    EXPECT_GE(q.w, 0.0f);
    // norm() is the sum of the squares, not its root; for a unit quaternion both are 1.
    EXPECT_NEAR(q.norm(), 1.0f, 1e-6f);
    float s = in.w < 0 ? -1.0f : 1.0f;  // w < 0 comes back with every sign flipped
    EXPECT_NEAR(q.x, s * in.x, 1e-5f);
    EXPECT_NEAR(q.y, s * in.y, 1e-5f);
    EXPECT_NEAR(q.z, s * in.z, 1e-5f);
    EXPECT_NEAR(q.w, s * in.w, 1e-5f);
  }
}

TEST(Matrix4, TransformsOfPointsAndDirections) {
  Matrix4 m = affine(rot(1, 0, 1, 0.9), Eigen::Vector3d(10, 20, 30));
  Eigen::Matrix4d em = to_eigen(m);
  // p includes the translation and d does not, so they differ by (10, 20, 30). That tells point
  // transforms from direction transforms below.
  Eigen::Vector4d p = em * Eigen::Vector4d(1, 2, 3, 1), d = em * Eigen::Vector4d(1, 2, 3, 0);

  Vector4 v(1, 2, 3, 0);  // transform ignores w
  m.transform(v);
  EXPECT_NEAR(v.x, p.x(), 1e-5);
  EXPECT_NEAR(v.z, p.z(), 1e-5);
  EXPECT_EQ(v.w, 1.0f);
  Vector4 full = m * Vector4(1, 2, 3, 0);  // M v uses it
  EXPECT_NEAR(full.x, d.x(), 1e-5);
  EXPECT_EQ(full.w, 0.0f);

  Vector3 out;
  m.transform_point(out, Vector3(1, 2, 3));
  EXPECT_NEAR(out.y, p.y(), 1e-5);
  // The one-argument form reads and writes the same vector, so it must use the old x, y and z for
  // all three results.
  Vector3 in_place(1, 2, 3);
  m.transform_point(in_place);
  EXPECT_EQ(in_place, out);
  Vector4 p4;
  // The w of 0 is ignored: the input counts as a point, and w = 1 is written.
  m.transform_point(p4, Vector4(1, 2, 3, 0));
  EXPECT_EQ(p4, Vector4(out.x, out.y, out.z, 1));

  m.transform_vector(out, Vector3(1, 2, 3));
  EXPECT_NEAR(out.y, d.y(), 1e-5);
  // The opposite case: w = 1 goes in, yet the translation is left out and w = 0 is written.
  Vector4 d4(1, 2, 3, 1);
  m.transform_vector(d4);
  EXPECT_EQ(d4, Vector4(out.x, out.y, out.z, 0));
  Vector4 r4(1, 2, 3, 1);
  m.rotate_vector(r4);
  EXPECT_EQ(r4, d4);
}

TEST(Matrix4, SettersTransposesAndScaling) {
  Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  EXPECT_EQ(m.get_column(2), Vector4(3, 7, 11, 15));
  Vector4 c;
  m.get_column(3, c);
  EXPECT_EQ(c, Vector4(4, 8, 12, 16));
  EXPECT_EQ(m.transposed(), Matrix4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
  Matrix4 t = m;
  t.transpose();
  EXPECT_EQ(t, m.transposed());
  t = m;
  t.transpose_3x3();
  // In place, the last row and column keep their values; the returning form below sets them to
  // zero, m33 included.
  EXPECT_EQ(t, Matrix4(1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16));
  EXPECT_EQ(m.transposed_3x3(), Matrix4(1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, 0, 0, 0, 0));
  EXPECT_EQ(m.scaled_diagonal(2, 3, 4), Matrix4(2, 2, 3, 4, 5, 18, 7, 8, 9, 10, 44, 12, 13, 14, 15, 16));
  t = m;
  t.scale_3x3(2);
  EXPECT_EQ(t, Matrix4(2, 4, 6, 4, 10, 12, 14, 8, 18, 20, 22, 12, 13, 14, 15, 16));
  t = m;
  // Whole rows are scaled, the translation column included, so 4 becomes 8 in row 0. This equals
  // multiplying by a diagonal matrix on the left.
  t.scale_rows(Vector3(2, 3, 4));
  EXPECT_EQ(t, Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1) * m);

  // The setters write a whole column. The axes put 0 in the bottom row (13 and 15 become 0) and
  // the translation puts 1 there (16 becomes 1), while column 1, not set yet, keeps its 14.
  t = m;
  t.set_x_axis(Vector3(-1, -2, -3));
  t.set_z_axis(Vector3(-7, -8, -9));
  t.set_translation(Vector3(20, 30, 40));
  EXPECT_EQ(t, Matrix4(-1, 2, -7, 20, -2, 6, -8, 30, -3, 10, -9, 40, 0, 14, 0, 1));
  t.set_y_axis(Vector3(0, 1, 0));
  EXPECT_EQ(t.get_column(1), Vector4(0, 1, 0, 0));

  Matrix4 from3(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_EQ(from3, Matrix4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
}

TEST(Matrix4, QuaternionRotationsAndAxisAngle) {
  Quaternion q;
  // The axis has length 3; from_axis_angle normalizes it.
  q.from_axis_angle(1, 2, 2, 0.8f);
  Matrix4 m = affine(rot(0, 0, 1, 0.3), Eigen::Vector3d(1, 2, 3));
  m.m[3][0] = 5;  // set_rotation leaves every other element
  Matrix4 s = m;
  s.set_rotation(q);
  EXPECT_LT(max_diff(to_eigen(s).topLeftCorner<3, 3>(), to_eigen(q).toRotationMatrix()), 1e-6);
  EXPECT_EQ(s.m[0][3], 1.0f);
  EXPECT_EQ(s.m[3][0], 5.0f);

  Matrix4 r = m;
  // rotate multiplies from the left, so the translation column is turned as well, unlike
  // set_rotation, which replaces the upper 3x3 and leaves the translation alone.
  r.rotate(q);
  Eigen::Matrix4d rq = Eigen::Matrix4d::Identity();
  rq.topLeftCorner<3, 3>() = to_eigen(q).toRotationMatrix();
  EXPECT_LT(max_diff(to_eigen(r), rq * to_eigen(m)), 1e-5);

  Matrix4 aa;
  aa.from_axis_angle(Vector4(0, 0.6f, 0.8f, 1), 1.2f);
  EXPECT_LT(max_diff(to_eigen(aa),
                     [] {
                       Eigen::Matrix4d e = Eigen::Matrix4d::Identity();
                       e.topLeftCorner<3, 3>() = rot(0, 0.6, 0.8, 1.2);
                       return e;
                     }()),
            1e-6);
  Vector4 axis(0, 0, 0, 3);
  float angle;
  aa.to_axis_angle(axis, angle);
  EXPECT_NEAR(angle, 1.2f, 1e-5f);
  EXPECT_NEAR(axis.y, 0.6f, 1e-5f);
  EXPECT_NEAR(axis.z, 0.8f, 1e-5f);

  // As with Matrix3, slerp returns the turn relative to p, so p times the result at t = 1 is the
  // target.
  Matrix4 p = affine(rot(1, 0, 0, 0.4), Eigen::Vector3d::Zero());
  Matrix4 target = affine(rot(0, 1, 0, 1.0), Eigen::Vector3d::Zero());
  EXPECT_LT(max_diff(to_eigen(p * Matrix4::slerp(1.0f, p, target)), to_eigen(target)), 1e-5);
}

TEST(Matrix4, OrthonormalizeResetsTheTranslation) {
  Matrix4 m(2, 0.1f, 0, 5, 0, 3, 0.2f, 6, 0.1f, 0, 4, 7, 1, 2, 3, 4);
  m.orthonormalize();
  Eigen::Matrix4d e = to_eigen(m);
  // The transpose times the matrix is the identity exactly when the columns are unit length and
  // perpendicular.
  EXPECT_LT(
      max_diff(e.topLeftCorner<3, 3>().transpose() * e.topLeftCorner<3, 3>(), Eigen::Matrix3d::Identity()),
      1e-6);
  EXPECT_EQ(m.get_column(3), Vector4(0, 0, 0, 1));
  EXPECT_EQ(m.m[3][0], 0.0f);
  // Column 0 is only normalized, the other two are adjusted to it: (2, 0, 0.1) has length about
  // 2.0025, so m00 becomes about 0.9988.
  EXPECT_GT(m.m[0][0], 0.99f);  // column 0 keeps its direction
}

// The cases rule out shortcuts. A transpose inverts the rigid case, and dividing it by the squared
// scale covers the uniform one, but in the stretch case the columns are not perpendicular and
// neither works. The mirrors have a negative determinant, so treating the linear part as rotation
// times positive scale would lose the reflection.
TEST(Matrix4, InvertAffineGivesTheInverse) {
  struct Case {
    const char* name;
    Eigen::Matrix3d linear;
  } cases[] = {
      {"rigid", rot(1, 2, 3, 0.9) * rot(0, 0, 1, 2.0)},
      {"uniform scale", rot(-1, 0, 2, 0.5) * 2.5},
      {"stretch", rot(1, 1, 1, 0.7) * Eigen::Vector3d(1, 2, 3).asDiagonal() * rot(0, 1, 0, 0.4)},
      {"mirror", rot(0, 1, 1, 1.2) * Eigen::Vector3d(1, -1, 1).asDiagonal()},
      {"mirror with stretch", rot(2, 0, 1, 0.3) * Eigen::Vector3d(-2, 1, 0.5).asDiagonal()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix4 m = affine(c.linear, Eigen::Vector3d(3, -4, 5)), inv = m;
    inv.invert_affine();
    // Checked both as a product and element by element against Eigen's general inverse.
    EXPECT_LT(max_diff(to_eigen(inv) * to_eigen(m), Eigen::Matrix4d::Identity()), 1e-4);
    EXPECT_LT(max_diff(to_eigen(inv), to_eigen(m).inverse()), 1e-4);
  }
}
