/*
 * Tests the splitting of an affine Matrix4 into translation, sign, rotation and stretch, the
 * polar, spectral and reflector helpers around it, and a cubic curve segment. Most tests build a
 * matrix in double precision with Eigen, round it to the engine's float Matrix4, run the engine
 * routine and multiply the resulting factors back together in Eigen. Products are compared more
 * often than single factors because the factors are not unique: equal stretch factors, for
 * instance, leave the stretch axes free to turn. Random inputs come from generators built with
 * constant seeds, one for each test that needs them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/affine.h"
#include "engine/math/cubic_segment.h"
#include "tests/engine/math/eigen_support.h"

namespace {

// The translation goes in the last column, so matrices here act on column vectors and the bottom
// row stays 0 0 0 1. from_eigen rounds to float, which is why strict comparisons read the matrix
// back with upper() instead of using the double-precision input.
Matrix4 affine(const Eigen::Matrix3d& linear, const Eigen::Vector3d& t = Eigen::Vector3d(0, 0, 0)) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = linear;
  m.topRightCorner<3, 1>() = t;
  return from_eigen(m);
}

// The axis may have any nonzero length; it is normalized because AngleAxisd expects a unit axis.
// The angle is in radians.
Eigen::Matrix3d rot(double x, double y, double z, double angle) {
  return Eigen::AngleAxisd(angle, Eigen::Vector3d(x, y, z).normalized()).toRotationMatrix();
}

// Eigen's conversion assumes a unit quaternion, so float drift in the length would otherwise show
// up as a scale error. The tests check the length of q and u separately.
Eigen::Matrix3d rq(const Quaternion& q) { return to_eigen(q).normalized().toRotationMatrix(); }

// f R(q) R(u) diag(k) R(u)^T
Eigen::Matrix3d rebuild(const AffineParts& p) {
  // Negating a 3x3 matrix flips the sign of its determinant, so f can carry a mirroring and q can
  // stay a pure rotation. For example diag(1, -1, 1) is -1 times diag(-1, 1, -1), a half turn
  // about y, with stretch factors of 1. The translation is not part of the result.
  return p.f * rq(p.q) * rq(p.u) * Eigen::Vector3d(p.k.x, p.k.y, p.k.z).asDiagonal() * rq(p.u).transpose();
}

Eigen::Matrix3d upper(const Matrix4& m) { return to_eigen(m).topLeftCorner<3, 3>(); }

// A linear part with the value expected in AffineParts::f, which is the sign of the determinant.
struct AffineCase {
  const char* name;
  Eigen::Matrix3d linear;
  float f;
};

// The half turn puts q.w at about zero, where q and -q are hardest to tell apart. Repeated factors
// leave the stretch axes undetermined within a plane, and the shear has stretch axes that have to
// be found since they are not written into the input.
const AffineCase AFFINE_CASES[] = {
    {"identity", Eigen::Matrix3d::Identity(), 1},
    {"rigid", rot(1, 2, 3, 0.9), 1},
    {"half turn", rot(0, 0, 1, M_PI), 1},
    {"uniform scale", rot(1, -1, 0, 0.6) * 2.0, 1},
    {"stretch", rot(1, 1, 1, 0.7) * Eigen::Vector3d(1, 2, 3).asDiagonal() * rot(0, 1, 0, 0.4), 1},
    {"two equal factors", rot(0, 1, 2, 0.3) * Eigen::Vector3d(2, 2, 5).asDiagonal(), 1},
    {"first two equal after turn",
     rot(3, 1, 0, 1.3) * Eigen::Vector3d(4, 1, 1).asDiagonal() * rot(1, 0, 0, 0.5), 1},
    {"sheared", (Eigen::Matrix3d() << 1, 0.5, 0, 0, 1, 0.3, 0, 0, 1).finished(), 1},
    {"mirror", rot(0, 1, 1, 1.2) * Eigen::Vector3d(1, -1, 1).asDiagonal(), -1},
    {"mirrored stretch", rot(2, 0, 1, 0.3) * Eigen::Vector3d(-2, 1, 0.5).asDiagonal(), -1},
    {"point reflection", -Eigen::Matrix3d::Identity(), -1},
};

// The 24 rotations that map the coordinate axes onto themselves.
std::vector<Eigen::Matrix3d> cube_rotations() {
  // Six permutations times eight sign patterns give 48 signed permutation matrices; half of them
  // are reflections and are dropped, which leaves 24.
  std::vector<Eigen::Matrix3d> out;
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& p : perms)
    for (int signs = 0; signs < 8; ++signs) {
      Eigen::Matrix3d g = Eigen::Matrix3d::Zero();
      // Row r gets its one nonzero entry in column p[r], and bit r of signs negates it: signs = 5
      // negates rows 0 and 2.
      for (int r = 0; r < 3; ++r) g(r, p[r]) = (signs >> r) & 1 ? -1 : 1;
      if (g.determinant() > 0) out.push_back(g);
    }
  return out;
}

}  // namespace

TEST(AffineDecomposition, RebuildsTheMatrix) {
  for (const AffineCase& c : AFFINE_CASES) {
    SCOPED_TRACE(c.name);
    // Small whole numbers are exact in float, so the translation can be compared for equality
    // below.
    Matrix4 m = affine(c.linear, Eigen::Vector3d(1, -2, 3));
    AffineParts p;
    m.decompose_affine(p);
    EXPECT_EQ(p.f, c.f);
    EXPECT_EQ(p.t, Vector3(1, -2, 3));
    // q and -q are the same rotation; the decomposition has to return the one with w not negative.
    EXPECT_GE(p.q.w, 0.0f);
    EXPECT_NEAR(p.q.norm(), 1.0f, 1e-5f);
    EXPECT_NEAR(p.u.norm(), 1.0f, 1e-5f);
    // The tolerance grows with the largest element, since float rounding error does too.
    EXPECT_LT(max_diff(rebuild(p), upper(m)), 1e-4 * c.linear.cwiseAbs().maxCoeff());
  }
  TestRandom rnd(31);
  for (int i = 0; i < 40; ++i) {
    Matrix4 m = rnd.matrix4();
    // Clearing the bottom row turns a random 4x4 matrix into an affine one.
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
    m.m[3][3] = 1;
    // Near a zero determinant rounding can decide the sign, so the expected f would be unreliable.
    // Singular input has its own test below.
    if (std::fabs(upper(m).determinant()) < 0.05) continue;
    AffineParts p;
    m.decompose_affine(p);
    EXPECT_EQ(p.f, upper(m).determinant() < 0 ? -1.0f : 1.0f);
    EXPECT_LT(max_diff(rebuild(p), upper(m)), 2e-4) << i;
  }
}

TEST(AffineDecomposition, RigidAndUniformCases) {
  Eigen::Matrix3d r = rot(1, 2, 3, 0.9);
  AffineParts p;
  affine(r).decompose_affine(p);
  Eigen::Quaterniond e(r);
  // Eigen may return either sign of the quaternion, so it is brought to w >= 0 before the
  // components are compared one by one.
  if (e.w() < 0) e.coeffs() = -e.coeffs();
  EXPECT_NEAR(p.q.x, e.x(), 1e-5);
  EXPECT_NEAR(p.q.y, e.y(), 1e-5);
  EXPECT_NEAR(p.q.z, e.z(), 1e-5);
  EXPECT_NEAR(p.q.w, e.w(), 1e-5);
  EXPECT_NEAR(p.k.x, 1.0f, 1e-5f);
  EXPECT_NEAR(p.k.y, 1.0f, 1e-5f);
  EXPECT_NEAR(p.k.z, 1.0f, 1e-5f);

  // Exactly equal factors: snuggle hands back the conjugate frame, u = 1.
  for (float s : {1.0f, 2.0f}) {
    Matrix4 m = Matrix4::IDENTITY;
    m.scale_3x3(s);
    m.decompose_affine(p);
    EXPECT_EQ(p.k, Vector3(s, s, s));
    EXPECT_EQ(p.u.x, 0.0f);
    EXPECT_EQ(p.u.y, 0.0f);
    EXPECT_EQ(p.u.z, 0.0f);
    EXPECT_EQ(p.u.w, 1.0f);
    EXPECT_EQ(p.f, 1.0f);
  }
}

TEST(PolarDecomposition, FactorsEveryRank) {
  struct Case {
    // In the "rank 2" case the third row is the sum of the first two, so the determinant is zero
    // in whole numbers with no rounding involved.
    const char* name;
    Eigen::Matrix3d m;
    // Expected return value: exactly 0 for a singular matrix, otherwise about 1. It is not the
    // determinant of the input: diag(1, 2, 1e-6) has determinant 2e-6 and still expects 1.
    float det;
  } cases[] = {
      {"diag(2, 3, 0)", Eigen::Vector3d(2, 3, 0).asDiagonal(), 0},
      {"zero", Eigen::Matrix3d::Zero(), 0},
      {"rank 2", (Eigen::Matrix3d() << 1, 2, 3, 4, 5, 6, 5, 7, 9).finished(), 0},
      {"rank 1", Eigen::Vector3d(1, -2, 3) * Eigen::Vector3d(0.5, 1, -1).transpose(), 0},
      {"rank 1 on an axis", Eigen::Vector3d(2, 0, 0).asDiagonal(), 0},
      {"squashed flat", rot(0, 1, 1, 0.4) * Eigen::Vector3d(1, 2, 1e-6).asDiagonal(), 1},
      {"squashed to a line", rot(2, 1, 0, 1.1) * Eigen::Vector3d(1e-7, 3, 1e-7).asDiagonal(), 1},
      // The iterate converges on the orthogonal factor, so its determinant is 1.
      {"rotated stretch", rot(1, 0, 1, 0.8) * Eigen::Vector3d(1, 2, 4).asDiagonal(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix4 q, s;
    float det = affine(c.m).polar_decompose(q, s);
    if (c.det == 0) {
      EXPECT_EQ(det, 0.0f);
    } else {
      EXPECT_NEAR(det, c.det, 1e-4f);
    }
    Eigen::Matrix3d eq = upper(q), es = upper(s);
    // A fatal failure leaves the whole test function, so the remaining cases do not run after it.
    ASSERT_TRUE(eq.allFinite() && es.allFinite());
    // The first factor must be orthogonal even for singular input; any loss of rank has to end up
    // in the symmetric factor s.
    EXPECT_LT(max_diff(eq.transpose() * eq, Eigen::Matrix3d::Identity()), 1e-5);
    EXPECT_LT(max_diff(es, es.transpose()), 1e-6);
    EXPECT_LT(max_diff(eq * es, c.m), 1e-4);
    EXPECT_EQ(to_eigen(q).row(3), Eigen::RowVector4d(0, 0, 0, 1));
  }
  // The two fixed cases.
  Matrix4 q, s;
  // The loop above would also accept diag(1, 1, -1) as the orthogonal factor of diag(2, 3, 0),
  // because the zero hides the sign of the third axis. This check pins the identity.
  EXPECT_EQ(affine(Eigen::Vector3d(2, 3, 0).asDiagonal()).polar_decompose(q, s), 0.0f);
  EXPECT_LT(max_diff(upper(q), Eigen::Matrix3d::Identity()), 1e-6);
  EXPECT_LT(max_diff(upper(s), Eigen::Matrix3d(Eigen::Vector3d(2, 3, 0).asDiagonal())), 1e-6);
  // Every orthogonal matrix times zero gives zero, so the choice of the identity has to be checked
  // explicitly.
  EXPECT_EQ(affine(Eigen::Matrix3d::Zero()).polar_decompose(q, s), 0.0f);
  EXPECT_EQ(upper(q), Eigen::Matrix3d::Identity());
  EXPECT_EQ(upper(s), Eigen::Matrix3d::Zero());
}

// The parts of a rank-deficient matrix, rounded to float, rebuild it, and its
// stretch factors are its singular values (a double-precision SVD).
static void expect_rank_deficient_rebuild(const Eigen::Matrix3d& linear) {
  const Matrix4 m = affine(linear, Eigen::Vector3d(4, 5, 6));
  // Reading the rounded matrix back keeps the input's own rounding out of the tight comparison
  // below.
  const Eigen::Matrix3d given = upper(m);
  AffineParts p;
  m.decompose_affine(p);
  // A determinant of zero has no sign, and rounding may push it either way, so both values are
  // accepted.
  EXPECT_TRUE(p.f == 1.0f || p.f == -1.0f);
  EXPECT_EQ(p.t, Vector3(4, 5, 6));
  EXPECT_NEAR(p.q.norm(), 1.0f, 1e-5f);
  EXPECT_NEAR(p.u.norm(), 1.0f, 1e-5f);
  const Eigen::Matrix3d back = rebuild(p);
  // A fatal failure here returns only from this helper, so the caller goes on with its next case.
  ASSERT_TRUE(back.allFinite());
  // The floor keeps the tolerance above zero: with an all-zero matrix the strict "less than" would
  // otherwise compare 0 with 0 and fail.
  const double scale = std::max(given.cwiseAbs().maxCoeff(), 1e-30);
  EXPECT_LT(max_diff(back, given), 1e-5 * scale);

  // Singular values are never negative while a stretch factor may be, so magnitudes are compared.
  Eigen::Vector3d k = Eigen::Vector3d(p.k.x, p.k.y, p.k.z).cwiseAbs();
  Eigen::Vector3d sv = Eigen::JacobiSVD<Eigen::Matrix3d>(given).singularValues();
  // Eigen returns singular values in descending order and the factors may come in another order,
  // so both are sorted.
  std::sort(k.data(), k.data() + 3);
  std::sort(sv.data(), sv.data() + 3);
  EXPECT_LT(max_diff(k, sv), 1e-5 * scale);
}

// Rank 1 and rank 2, exactly singular (integers) or singular only before
// rounding to float.
TEST(AffineDecomposition, RankDeficientMatricesRebuild) {
  const Eigen::Matrix3d r1 = rot(1, 2, 3, 0.9), r2 = rot(-2, 1, 0.5, 2.3);
  struct Case {
    const char* name;
    Eigen::Matrix3d m;
  } cases[] = {
      {"rank 2", (Eigen::Matrix3d() << 1, 2, 3, 4, 5, 6, 5, 7, 9).finished()},
      {"rank 2 diagonal", Eigen::Vector3d(2, 3, 0).asDiagonal()},
      {"rank 2 mirrored plane", (Eigen::Matrix3d() << 0, 1, 0, 1, 0, 0, 0, 0, 0).finished()},
      {"rank 2 turned plane", (Eigen::Matrix3d() << 0, -1, 0, 1, 0, 0, 0, 0, 0).finished()},
      {"rank 2 zero middle", Eigen::Vector3d(1, 0, -1).asDiagonal()},
      {"rank 2 negative", Eigen::Vector3d(-2, -3, 0).asDiagonal()},
      {"rank 1", Eigen::Vector3d(1, -2, 3) * Eigen::Vector3d(2, 1, -1).transpose()},
      {"rank 1 on an axis", Eigen::Vector3d(2, 0, 0).asDiagonal()},
      {"rank 1 negative axis", Eigen::Vector3d(-2, 0, 0).asDiagonal()},
      {"rank 1 off diagonal", Eigen::Vector3d(0, 0, -2) * Eigen::Vector3d(0, 1, 0).transpose()},
      {"rank 1 z only", Eigen::Vector3d(0, 0, 1).asDiagonal()},
      {"rounded rank 2", r1 * Eigen::Vector3d(1, 2, 0).asDiagonal() * r2},
      {"rounded mirrored rank 2", r1 * Eigen::Vector3d(-1, 2, 0).asDiagonal() * r2},
      {"rounded rank 1", r1 * Eigen::Vector3d(0, 3, 0).asDiagonal() * r2},
      {"rounded outer product", Eigen::Vector3d(0.1, 0.2, 0.3) * Eigen::Vector3d(0.7, -0.4, 0.2).transpose()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rank_deficient_rebuild(c.m);
  }
  // Random frames about rank-1 and rank-2 stretches, rounded to float.
  TestRandom rnd(41);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const Eigen::Matrix3d a = rq(rnd.unit_quaternion()), b = rq(rnd.unit_quaternion());
    // An odd i zeroes the second factor too and gives rank 1, an even i gives rank 2. The factors
    // have random signs, so mirrored planes occur as well.
    const Eigen::Vector3d k(rnd.uniform(-3, 3), i % 2 ? 0.0 : rnd.uniform(-3, 3), 0.0);
    expect_rank_deficient_rebuild(a * k.asDiagonal() * b);
  }
}

TEST(PolarDecomposition, NonFiniteInputEndsTheIterationAndHugeInputRebuilds) {
  // Not a number and infinity end the iteration at once: the translation
  // is kept and the damage shows in the rotation instead of a made-up one.
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    SCOPED_TRACE(bad);
    Matrix4 m = affine(rot(1, 2, 0, 0.5), Eigen::Vector3d(7, 8, 9));
    // The bad value sits in the linear part, leaving the translation column intact.
    m.m[1][2] = bad;
    AffineParts p;
    m.decompose_affine(p);
    EXPECT_EQ(p.t, Vector3(7, 8, 9));
    EXPECT_TRUE(p.f == 1.0f || p.f == -1.0f);
    // At least one component of q must be non-finite, so that a caller can detect the failure.
    EXPECT_FALSE(std::isfinite(p.q.x) && std::isfinite(p.q.y) && std::isfinite(p.q.z) &&
                 std::isfinite(p.q.w));
  }
  // Finite elements whose products overflow, or underflow, a float.
  for (float big : {1e20f, 1e30f, 3e38f, 1e-25f}) {
    // Float ends near 3.4e38, so 1e20 squared overflows, while 1e-25 squared is 1e-50 and becomes
    // zero.
    SCOPED_TRACE(big);
    Matrix4 m = affine(rot(1, 2, 0, 0.5) * Eigen::Vector3d(1, 2, 3).asDiagonal());
    // The tiny value shrinks the whole linear part so that its products underflow; a huge one
    // replaces a single element and leaves its neighbours at ordinary size.
    if (big < 1.0f) m.scale_3x3(big);
    else m.m[1][2] = big;
    AffineParts p;
    m.decompose_affine(p);
    const Eigen::Matrix3d back = rebuild(p);
    ASSERT_TRUE(back.allFinite());
    // The bound has to be relative: at 1e-25 a fixed one such as 1e-5 would accept a result of all
    // zeros.
    EXPECT_LT(max_diff(back, upper(m)), 1e-5 * upper(m).cwiseAbs().maxCoeff());
  }
}

TEST(SpectralDecomposition, MatchesTheReferenceEigenvalues) {
  TestRandom rnd(32);
  for (int i = 0; i < 30; ++i) {
    Eigen::Matrix3d a = to_eigen(rnd.matrix3());
    // A matrix times its transpose is symmetric with no negative eigenvalues.
    Eigen::Matrix3d sym = a * a.transpose();
    // Every fifth input is already diagonal, with its eigenvalues out of order.
    if (i % 5 == 0) sym = Eigen::Vector3d(3, 1, 2).asDiagonal();
    Matrix4 u;
    Vector3 k = spectral_decompose(affine(sym), u);
    Eigen::Vector3d ref = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(sym).eigenvalues();
    Eigen::Vector3d got(k.x, k.y, k.z);
    // The reference solver returns ascending eigenvalues. The rebuild below uses the unsorted k,
    // because each factor belongs to the column of u with the same index.
    std::sort(got.data(), got.data() + 3);
    EXPECT_LT(max_diff(got, ref), 1e-4 * (1 + ref.cwiseAbs().maxCoeff()));
    Eigen::Matrix3d eu = upper(u);
    EXPECT_LT(max_diff(eu * Eigen::Vector3d(k.x, k.y, k.z).asDiagonal() * eu.transpose(), sym),
              1e-4 * (1 + ref.cwiseAbs().maxCoeff()));
    // Only a proper rotation, not a reflection, can be turned into a quaternion.
    EXPECT_NEAR(eu.determinant(), 1.0, 1e-5);
  }
}

TEST(Snuggle, KeepsTheStretchWhilePermutingTheFrame) {
  struct Case {
    const char* name;
    Vector3 k;
  } cases[] = {
      {"all different", Vector3(1, 2, 3)}, {"k1 == k2", Vector3(1, 2, 2)},  {"k0 == k2", Vector3(2, 1, 2)},
      {"k0 == k1", Vector3(2, 2, 3)},      {"all equal", Vector3(2, 2, 2)},
  };
  TestRandom rnd(33);
  for (const Case& c : cases) {
    for (int i = 0; i < 25; ++i) {
      SCOPED_TRACE(c.name);
      Quaternion u0 = rnd.unit_quaternion();
      // snuggle reorders k in place, so it works on a copy and c.k stays as the reference.
      Vector3 k = c.k;
      Quaternion p = snuggle(u0, k);
      // The returned turn multiplies from the right: it changes the frame's own axes, in step with
      // the reordered factors.
      Quaternion u = u0 * p;
      EXPECT_NEAR(u.norm(), 1.0f, 1e-5f);
      // The same symmetric stretch, expressed in the new frame.
      Eigen::Matrix3d before =
          rq(u0) * Eigen::Vector3d(c.k.x, c.k.y, c.k.z).asDiagonal() * rq(u0).transpose();
      Eigen::Matrix3d after = rq(u) * Eigen::Vector3d(k.x, k.y, k.z).asDiagonal() * rq(u).transpose();
      EXPECT_LT(max_diff(before, after), 1e-5);
      // k is a permutation of the input factors.
      float sorted_in[3] = {c.k.x, c.k.y, c.k.z}, sorted_out[3] = {k.x, k.y, k.z};
      std::sort(sorted_in, sorted_in + 3);
      std::sort(sorted_out, sorted_out + 3);
      // The factors are only moved, never recomputed, so they must match exactly.
      for (int j = 0; j < 3; ++j) EXPECT_EQ(sorted_in[j], sorted_out[j]);
      // No turn of the cube's symmetry group brings the frame nearer
      // the identity (with all factors distinct, one of them is u).
      double best = 0;
      for (const Eigen::Matrix3d& g : cube_rotations()) {
        Eigen::Quaterniond cand = to_eigen(u0) * Eigen::Quaterniond(g);
        // |w| is the cosine of half the rotation angle, so a larger value means a frame nearer the
        // identity. The absolute value makes the sign of the candidate irrelevant.
        best = std::max(best, std::fabs(cand.w()));
      }
      // Equal factors allow turns other than these 24, so u may beat the best of them; with all
      // three equal it can reach the identity itself.
      EXPECT_GE(std::fabs(u.w), best - 1e-5);
      if (c.k.x != c.k.y && c.k.y != c.k.z && c.k.x != c.k.z) {
        EXPECT_NEAR(std::fabs(u.w), best, 1e-5);
      }
    }
  }
  Vector3 k(2, 2, 2);
  // The squared length is 0.95, so the exact matches below also show that the conjugate comes back
  // without being normalized.
  Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
  Quaternion p = snuggle(q, k);
  EXPECT_EQ(p.x, -q.x);
  EXPECT_EQ(p.w, q.w);
}

TEST(AffineInverse, PartsRebuildTheInverseMatrix) {
  for (const AffineCase& c : AFFINE_CASES) {
    SCOPED_TRACE(c.name);
    Eigen::Vector3d t(2, -3, 4);
    Matrix4 m = affine(c.linear, t);
    AffineParts p, inv;
    m.decompose_affine(p);
    invert_affine_parts(p, inv);
    // The sign is its own inverse. With R = R(q) and U = R(u), the inverse f U diag(1/k) U^T R^T
    // equals f R^T (RU) diag(1/k) (RU)^T, the same layout as before, so rebuild works on inv too.
    EXPECT_EQ(inv.f, p.f);
    Eigen::Matrix4d expected = to_eigen(m).inverse();
    EXPECT_LT(max_diff(rebuild(inv), expected.topLeftCorner<3, 3>()), 1e-4);
    EXPECT_NEAR(inv.t.x, expected(0, 3), 1e-4);
    EXPECT_NEAR(inv.t.y, expected(1, 3), 1e-4);
    EXPECT_NEAR(inv.t.z, expected(2, 3), 1e-4);
  }
  // A zero factor stays zero.
  AffineParts flat, inv;
  affine(Eigen::Vector3d(1, 2, 0).asDiagonal()).decompose_affine(flat);
  invert_affine_parts(flat, inv);
  EXPECT_TRUE(std::isfinite(inv.k.x) && std::isfinite(inv.k.y) && std::isfinite(inv.k.z));
  // The zero may sit in any slot, since the decomposition can reorder the factors.
  EXPECT_TRUE(inv.k.x == 0.0f || inv.k.y == 0.0f || inv.k.z == 0.0f);
}

TEST(PolarHelpers, MatchTheirDefinitions) {
  TestRandom rnd(34);
  Matrix4 m = rnd.matrix4();
  Eigen::Matrix3d em = upper(m);
  Matrix4 adj;
  matrix_adjoint(m, adj);
  // The result is the cofactor matrix, determinant times inverse transpose, and not its transpose,
  // the classical adjugate.
  EXPECT_LT(max_diff(upper(adj), em.determinant() * em.inverse().transpose()), 1e-4);
  EXPECT_NEAR(matrix_norm_one(m), em.cwiseAbs().colwise().sum().maxCoeff(), 1e-5);
  EXPECT_NEAR(matrix_norm_inf(m), em.cwiseAbs().rowwise().sum().maxCoeff(), 1e-5);
  EXPECT_EQ(matrix_norm(Matrix4::ZERO, 1), 0.0f);

  struct MaxCase {
    Matrix3 m;
    // Column of the element with the largest magnitude, or -1 if all are zero. In the tie the
    // fives sit at row 0, column 1 and row 2, column 0; expecting 1 means the rows are scanned in
    // order.
    int col;
  } max_cases[] = {
      {Matrix3::ZERO, -1},
      {Matrix3(0, 0, 0, 0, 0, 0, 0, 0, -3), 2},
      {Matrix3(0, 5, 0, 0, 0, 0, 5, 0, 0), 1},  // ties keep the first
      {Matrix3(1, 0, 0, 0, -2, 0, 0, 0, 1.5f), 1},
  };
  for (const MaxCase& c : max_cases) EXPECT_EQ(find_max_column(Matrix4(c.m)), c.col);

  // The vectors cover both signs of z, one already on the z axis and one perpendicular to it.
  for (Vector3 v : {Vector3(1, 2, 3), Vector3(1, 2, -3), Vector3(0, 0, 0.5f), Vector3(3, 0, 0)}) {
    Vector3 u;
    make_reflector(v, u);
    Eigen::Vector3d eu(u.x, u.y, u.z), ev(v.x, v.y, v.z);
    // There is no factor 2 here, so for a true reflection u must have squared length 2 instead of
    // 1.
    Eigen::Matrix3d h = Eigen::Matrix3d::Identity() - eu * eu.transpose();
    EXPECT_LT(max_diff(h * h.transpose(), Eigen::Matrix3d::Identity()), 1e-5);
    Eigen::Vector3d hv = h * ev;
    EXPECT_NEAR(hv.x(), 0, 1e-5);
    EXPECT_NEAR(hv.y(), 0, 1e-5);
    // The reflected vector may land on either half of the z axis; only its length is fixed.
    EXPECT_NEAR(std::fabs(hv.z()), ev.norm(), 1e-5);

    Matrix4 cols = m, rows = m;
    reflect_columns(cols, u);
    reflect_rows(rows, u);
    // Reflecting the columns multiplies by h from the left, reflecting the rows from the right.
    EXPECT_LT(max_diff(upper(cols), h * em), 1e-5);
    EXPECT_LT(max_diff(upper(rows), em * h), 1e-5);
  }
  Vector3 a(1, 2, 3), b(-2, 0.5f, 4), c;
  polar_cross(a, b, c);
  EXPECT_EQ(c, a.cross(b));
  EXPECT_EQ(polar_dot(a, b), a.dot(b));
  Quaternion q1 = rnd.unit_quaternion(), q2 = rnd.unit_quaternion(), r = q1;
  // The product overwrites the left operand, so r starts as a copy and q1 survives for the
  // reference.
  polar_quaternion_multiply(r, q2);
  Quaternion h = q1 * q2;
  EXPECT_NEAR(r.x, h.x, 1e-6f);
  EXPECT_NEAR(r.y, h.y, 1e-6f);
  EXPECT_NEAR(r.z, h.z, 1e-6f);
  EXPECT_NEAR(r.w, h.w, 1e-6f);
}

TEST(CubicSegment, HermiteEvaluateAndReverse) {
  CubicSegment s;
  // The arguments are start value, start tangent, end value, end tangent and a tangent scale. Here
  // a = 2*1 - 2*3 + 1 + 2 = -1 and b = -3*1 + 3*3 - 2*1 - 2 = 2, using the scaled tangents 1 and
  // 2.
  s.set_hermite(1, 2, 3, 4, 0.5f);
  EXPECT_EQ(s.a, -1.0f);
  EXPECT_EQ(s.b, 2.0f);
  EXPECT_EQ(s.c, 1.0f);
  EXPECT_EQ(s.d, 1.0f);
  EXPECT_EQ(s.evaluate(1), 3.0f);
  EXPECT_EQ(s.evaluate(0), 1.0f);
  EXPECT_EQ(s.derivative(0), 1.0f);  // s t0
  EXPECT_EQ(s.derivative(1), 2.0f);  // s t1
  // Reversal substitutes 1 - t for t, so the new constant term is the old end value 3.
  s.reverse();
  EXPECT_EQ(s.a, 1.0f);
  EXPECT_EQ(s.b, -1.0f);
  EXPECT_EQ(s.c, -2.0f);
  EXPECT_EQ(s.d, 3.0f);
  EXPECT_EQ(s.evaluate(0), 3.0f);

  TestRandom rnd(35);
  for (int i = 0; i < 20; ++i) {
    CubicSegment c;
    c.set(rnd.uniform(-2, 2), rnd.uniform(-2, 2), rnd.uniform(-2, 2), rnd.uniform(-2, 2));
    CubicSegment r = c;
    r.reverse();
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
      EXPECT_NEAR(r.evaluate(t), c.evaluate(1 - t), 1e-5f);
      // The chain rule for 1 - t brings in the minus sign.
      EXPECT_NEAR(r.derivative(t), -c.derivative(1 - t), 1e-5f);
      // A much smaller step would magnify float rounding in the difference. At t = 0 and t = 1 the
      // samples fall just outside the unit interval, so evaluate must extrapolate there and not
      // clamp.
      double h = 1e-3;
      double numeric = (double(c.evaluate(float(t + h))) - double(c.evaluate(float(t - h)))) / (2 * h);
      EXPECT_NEAR(c.derivative(t), numeric, 2e-2);
    }
  }
}
