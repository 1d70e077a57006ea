/*
 * Tests the numeric decompositions of Matrix3: symmetric eigenvectors, singular values, spectral
 * norm, largest cubic root and QDU. Apart from the cubic root, each routine runs over one shared
 * list of random and degenerate matrices. Results are compared with Eigen's double-precision
 * solvers or multiplied back into the input, and the frames are checked for orthogonality.
 * Hand-worked cases pin exact values, signs and order that those general checks leave open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/matrix3.h"
#include "tests/engine/math/eigen_support.h"

namespace {

Eigen::Matrix3d rot(double x, double y, double z, double angle) {
  return Eigen::AngleAxisd(angle, Eigen::Vector3d(x, y, z).normalized()).toRotationMatrix();
}

// Takes a copy, so the caller's order is kept. Ascending order matches what SelfAdjointEigenSolver
// returns.
Eigen::Vector3d sorted(Eigen::Vector3d v) {
  std::sort(v.data(), v.data() + 3);
  return v;
}

// Random matrices plus the degenerate shapes that break naive code.
std::vector<Eigen::Matrix3d> general_matrices() {
  // Besides the singular entries, the list has repeated factors (2, 2, 2), a nearly flat stretch
  // with a factor of 1e-4, and a slight shear close to the identity.
  std::vector<Eigen::Matrix3d> out = {
      Eigen::Matrix3d::Zero(),
      Eigen::Matrix3d::Identity(),
      Eigen::Vector3d(1, -2, 3).asDiagonal(),
      (Eigen::Matrix3d() << 1, 2, 0, 0, 3, 0, 0, 0, 4).finished(),
      (Eigen::Matrix3d() << 1, 0, 0, 0, 1, 1, 0, 0, 0).finished(),         // rank 2, zero last row
      (Eigen::Matrix3d() << 1, 2, 3, 4, 5, 6, 7, 8, 9).finished(),         // rank 2
      (Eigen::Matrix3d() << 0, 1, 0, 0, 0, 1, 0, 0, 0).finished(),         // nilpotent
      Eigen::Vector3d(1, 2, 3) * Eigen::Vector3d(-1, 0.5, 2).transpose(),  // rank 1
      Eigen::Vector3d(0, 0, 5).asDiagonal(),
      Eigen::Vector3d(2, 2, 2).asDiagonal(),
      rot(1, 2, 3, 0.7) * 2.0,
      rot(0, 1, 0, 1.0) * Eigen::Vector3d(3, 1e-4, 1).asDiagonal() * rot(1, 0, 1, 0.5),
      (Eigen::Matrix3d() << 1, 0.2, 0.01, 0, 0.98, 0, 0, 0, 1).finished(),
  };
  TestRandom rnd(41);
  for (int i = 0; i < 200; ++i) out.push_back(to_eigen(rnd.matrix3()));
  return out;
}

}  // namespace

TEST(EigenSolveSymmetric, MatchesTheReference) {
  {
    float values[3];
    Vector3 vectors[3];
    // A matrix that is already diagonal must keep its order and give the coordinate axes exactly.
    Matrix3(1, 0, 0, 0, 2, 0, 0, 0, 3).eigen_solve_symmetric(values, vectors);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 3.0f);
    EXPECT_EQ(vectors[0], Vector3(1, 0, 0));
    EXPECT_EQ(vectors[1], Vector3(0, 1, 0));
    EXPECT_EQ(vectors[2], Vector3(0, 0, 1));
  }
  for (const Eigen::Matrix3d& a : general_matrices()) {
    // Adding the transpose makes any input symmetric but not positive: diag(1, -2, 3) becomes
    // diag(2, -4, 6), so negative eigenvalues are covered.
    Eigen::Matrix3d sym = a + a.transpose();
    float values[3];
    Vector3 v[3];
    from_eigen(sym).eigen_solve_symmetric(values, v);
    Eigen::Vector3d ref = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(sym).eigenvalues();
    // The added 1 keeps the tolerance above zero for the zero matrix.
    double scale = 1 + ref.cwiseAbs().maxCoeff();
    EXPECT_LT(max_diff(sorted(Eigen::Vector3d(values[0], values[1], values[2])), ref), 1e-5 * scale);
    Eigen::Matrix3d frame;
    for (int k = 0; k < 3; ++k) frame.col(k) = Eigen::Vector3d(v[k].x, v[k].y, v[k].z);
    EXPECT_LT(max_diff(frame.transpose() * frame, Eigen::Matrix3d::Identity()), 1e-5);
    // The three vectors must form a right-handed frame, so the frame is a rotation.
    EXPECT_GT(frame.determinant(), 0.0);
    // Checks that each vector belongs to its own value; the sorted comparison above would not
    // notice two swapped values.
    for (int k = 0; k < 3; ++k)
      EXPECT_LT(max_diff(sym * frame.col(k), values[k] * frame.col(k)), 1e-5 * scale);
  }
  // Only the upper triangle is read.
  float values[3];
  Vector3 v[3];
  // The 99s fill the part below the diagonal and would change the eigenvalues if they were used.
  Matrix3(1, 0, 0, 99, 2, 0, 99, 99, 3).eigen_solve_symmetric(values, v);
  EXPECT_EQ(values[2], 3.0f);
}

TEST(SingularValueDecomposition, MatchesTheReference) {
  for (const Eigen::Matrix3d& a : general_matrices()) {
    Matrix3 l, r;
    Vector3 s;
    from_eigen(a).singular_value_decomposition(l, s, r);
    Eigen::Vector3d es(s.x, s.y, s.z);
    ASSERT_TRUE(es.allFinite() && to_eigen(l).allFinite() && to_eigen(r).allFinite()) << a;
    // A negative sign in the input has to move into l or r.
    EXPECT_GE(es.minCoeff(), 0.0) << a;
    Eigen::Vector3d ref = sorted(Eigen::JacobiSVD<Eigen::Matrix3d>(a).singularValues());
    double scale = 1 + ref.maxCoeff();
    // The iteration stops once the off-diagonal is 1e-4 of the diagonal.
    EXPECT_LT(max_diff(sorted(es), ref), 5e-4 * scale) << a;
    EXPECT_LT(max_diff(to_eigen(l).transpose() * to_eigen(l), Eigen::Matrix3d::Identity()), 1e-5) << a;
    EXPECT_LT(max_diff(to_eigen(r) * to_eigen(r).transpose(), Eigen::Matrix3d::Identity()), 1e-5) << a;
    Matrix3 back;
    // The product is formed by the engine's own inverse operation, so the two routines must agree
    // on how l, s and r are laid out.
    back.singular_value_composition(l, s, r);
    EXPECT_LT(max_diff(to_eigen(back), a), 5e-4 * scale) << a;
  }
}

TEST(SingularValueDecomposition, FixedCases) {
  Matrix3 l, r;
  Vector3 s;
  // The -2 turns into 2, and the values stay in place instead of being sorted by size.
  Matrix3(1, 0, 0, 0, -2, 0, 0, 0, 3).singular_value_decomposition(l, s, r);
  EXPECT_EQ(s, Vector3(1, 2, 3));

  Matrix3::ZERO.singular_value_decomposition(l, s, r);
  EXPECT_EQ(s, Vector3(0, 0, 0));
  EXPECT_EQ(l, Matrix3::IDENTITY);
  EXPECT_EQ(r, Matrix3::IDENTITY);

  // The upper 2x2 block has element squares summing to 14 and determinant 3, so its squared
  // singular values are 7 ± sqrt(40), giving 0.822 and 3.650.
  Matrix3(1, 2, 0, 0, 3, 0, 0, 0, 4).singular_value_decomposition(l, s, r);
  EXPECT_NEAR(s.x, 0.822f, 5e-4f);
  EXPECT_NEAR(s.y, 3.650f, 5e-4f);
  EXPECT_NEAR(s.z, 4.0f, 5e-4f);

  // Rank-deficient: the closed-form block would divide by the zero a22.
  Matrix3(1, 0, 0, 0, 1, 1, 0, 0, 0).singular_value_decomposition(l, s, r);
  Eigen::Vector3d got = sorted(Eigen::Vector3d(s.x, s.y, s.z));
  EXPECT_NEAR(got[0], 0.0, 1e-6);
  EXPECT_NEAR(got[1], 1.0, 1e-6);
  // The row (1, 1) has length sqrt(2), which is the block's only nonzero singular value.
  EXPECT_NEAR(got[2], std::sqrt(2.0), 1e-6);
}

TEST(SpectralNorm, IsTheLargestSingularValue) {
  EXPECT_FLOAT_EQ(Matrix3(1, 0, 0, 0, 2, 0, 0, 0, 3).spectral_norm(), 3.0f);
  // A rotation does not change lengths, so all three singular values equal the scale 2.
  EXPECT_NEAR(from_eigen(Eigen::Matrix3d(rot(1, 1, 0, 0.8) * 2.0)).spectral_norm(), 2.0f, 1e-5f);
  EXPECT_EQ(Matrix3::ZERO.spectral_norm(), 0.0f);
  for (const Eigen::Matrix3d& a : general_matrices()) {
    // Eigen sorts singular values in descending order, so the first is the largest.
    double ref = Eigen::JacobiSVD<Eigen::Matrix3d>(a).singularValues()[0];
    // A double root slows Newton down: the stopping test leaves about 1e-3.
    EXPECT_NEAR(from_eigen(a).spectral_norm(), ref, 1e-3 * (1 + ref)) << a;
  }
}

TEST(MaxCubicRoot, FindsTheLargestRoot) {
  struct Case {
    // Coefficients of x^3 + c2 x^2 + c1 x + c0, lowest first. Roots 1, 2, 3 have sum 6, pairwise
    // products summing to 11 and product 6, hence -6, 11, -6.
    float c0, c1, c2, root;
  } cases[] = {
      {-1, 3, -3, 1},                // triple root at 1
      {-6, 11, -6, 3},               // roots 1, 2, 3
      {0, 0, -2, 2},                 // roots 0, 0, 2
      {-0.75f, 2.75f, -3, 1.5f},     // roots 0.5, 1, 1.5
      {-1.2f, 3.5f, -3.3f, 1.5f},    // roots 0.8, 1, 1.5: 1 itself is a root
      {-0.66f, 2.47f, -2.8f, 1.2f},  // roots 0.5, 1.1, 1.2: two roots above 1
  };
  for (const Case& c : cases) {
    float coeff[3] = {c.c0, c.c1, c.c2};
    EXPECT_NEAR(Matrix3::max_cubic_root(coeff), c.root, 1e-5f) << c.c0 << " " << c.c1 << " " << c.c2;
  }
}

TEST(QduDecomposition, RebuildsTheMatrix) {
  for (const Eigen::Matrix3d& a : general_matrices()) {
    if (std::fabs(a.determinant()) < 0.05) continue;  // undefined for singular input
    Matrix3 q;
    Vector3 d, u;
    from_eigen(a).qdu_decomposition(q, d, u);
    Eigen::Matrix3d eq = to_eigen(q);
    EXPECT_LT(max_diff(eq.transpose() * eq, Eigen::Matrix3d::Identity()), 1e-4);
    // q must be a proper rotation, so for an input with a negative determinant the sign has to
    // appear in d.
    EXPECT_NEAR(eq.determinant(), 1.0, 1e-4);
    Eigen::Matrix3d eu;
    // u packs the three entries above the unit diagonal row by row: (0,1), (0,2), then (1,2).
    eu << 1, u.x, u.y, 0, 1, u.z, 0, 0, 1;
    EXPECT_LT(max_diff(eq * Eigen::Vector3d(d.x, d.y, d.z).asDiagonal() * eu, a), 1e-4 * (1 + a.norm())) << a;
  }
}
