/*
 * Checks the scalar helpers of math_util.h against values worked out in the test or against the
 * C++ library. Exact equality is used where the helper must round as the reference does, and a
 * tolerance where it is an approximation or takes another route. wrap_angle and clamp change their
 * argument in place, so their tests work on a copy of the table entry. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/math/math_util.h"

TEST(AngleConstants, AreTheFloatRoundingsOfTheirDefinitions) {
  // Each is computed here step by step in f32 from the stored earlier ones.
  const float pi = static_cast<float>(4.0 * std::atan2(1.0, 1.0));
  const float two_pi = pi + pi;
  const float inv_two_pi = 1.0f / two_pi;
  // RAD_TO_DEG is the reciprocal of the already rounded DEG_TO_RAD, so computing it directly as
  // 180 / pi could differ in the last bit and fail the exact check.
  const float deg_to_rad = pi * 0.0055555557f;
  EXPECT_EQ(PI, pi);
  EXPECT_EQ(TWO_PI, two_pi);
  EXPECT_EQ(HALF_PI, pi * 0.5f);
  EXPECT_EQ(INV_TWO_PI, inv_two_pi);
  EXPECT_EQ(DEG_TO_RAD, deg_to_rad);
  EXPECT_EQ(RAD_TO_DEG, 1.0f / deg_to_rad);
  EXPECT_FLOAT_EQ(DEG_TO_RAD, 0.017453294f);
  EXPECT_FLOAT_EQ(RAD_TO_DEG, 57.295773f);
}

// At most one turn is added or subtracted: 13 becomes about 6.72, still above TWO_PI, and -7
// becomes about -0.72, still negative. Both limits are strict, so TWO_PI stays as it is and
// 0.00001f is not snapped to zero, while 0.000009f is.
TEST(WrapAngle, TakesOneStepEachWayAndSnapsNearZero) {
  struct Case {
    float in, out;
  } cases[] = {
      {0.000009f, 0.0f},
      {-0.000009f, 0.0f},
      {0.0f, 0.0f},
      {1.0f, 1.0f},
      {7.0f, 7.0f - TWO_PI},
      {13.0f, 13.0f - TWO_PI},
      {-1.0f, -1.0f + TWO_PI},
      {-7.0f, -7.0f + TWO_PI},
      {TWO_PI, TWO_PI},
      {0.00001f, 0.00001f},
      {-0.00001f, -0.00001f + TWO_PI},
      {TWO_PI + 0.5f, (TWO_PI + 0.5f) - TWO_PI},
      {TWO_PI - 0.5f, TWO_PI - 0.5f},
  };
  for (const Case& c : cases) {
    float a = c.in;
    wrap_angle(a);
    EXPECT_EQ(a, c.out) << "wrap_angle(" << c.in << ")";
  }
}

TEST(SafeAcos, ClampsOutsideTheDomain) {
  struct Case {
    float in, out;
  } cases[] = {{1.5f, 0.0f},           {1.0f, 0.0f}, {-1.0f, PI}, {-2.0f, PI}, {0.5f, std::acos(0.5f)},
               {0.0f, std::acos(0.0f)}};
  for (const Case& c : cases) EXPECT_EQ(safe_acos(c.in), c.out) << c.in;
}

// The result lies in (-3pi/2, pi/2] instead of the library's [-pi, pi], and x == 0 gives +pi/2
// whatever the sign of y.
TEST(MathAtan2, AgreesWithTheLibraryUpToATurnExceptOnTheYAxis) {
  struct Case {
    float y, x, out;
  } fixed[] = {{1, 0, HALF_PI}, {-1, 0, HALF_PI},      {0, 0, HALF_PI},
               {0, -1, -PI},    {-1, -1, -0.75f * PI}, {1, 1, 0.25f * PI}};
  for (const Case& c : fixed) EXPECT_FLOAT_EQ(math_atan2(c.y, c.x), c.out) << c.y << ", " << c.x;

  for (float y : {-3.0f, -0.5f, 0.0f, 0.25f, 2.0f})
    for (float x : {-2.0f, -0.1f, 0.3f, 4.0f}) {
      float a = math_atan2(y, x);
      EXPECT_GT(a, -3.0f * HALF_PI);
      EXPECT_LE(a, HALF_PI);
      // remainder removes a whole turn: for y = 0.25, x = -2 the library gives about 3.017 and
      // math_atan2 about -3.266, which are 2 pi apart. The x values leave out 0, where the two
      // really disagree.
      float d = std::remainder(a - std::atan2(y, x), TWO_PI);
      EXPECT_NEAR(d, 0.0f, 1e-6f) << y << ", " << x;
    }
}

TEST(ScalarWrappers, MatchTheLibrary) {
  EXPECT_EQ(math_sqrt(2.0f), std::sqrt(2.0f));
  EXPECT_EQ(math_abs(-3.5f), 3.5f);
  EXPECT_FLOAT_EQ(math_inv_sqrt(4.0f), 0.5f);
  EXPECT_EQ(math_acos(0.3f), std::acos(0.3f));
  EXPECT_EQ(math_atan(0.3f), std::atan(0.3f));
  EXPECT_TRUE(std::isnan(math_acos(1.5f)));  // unclamped
}

// The last row has its bounds crossed to fix the order: 0.5 is raised to 1 and then lowered to 0.
// Testing the high bound first would end at 1.
TEST(ScalarClamp, LowFirstThenHigh) {
  struct Case {
    float v, lo, hi, out;
  } cases[] = {{-1, 0, 1, 0}, {2, 0, 1, 1}, {0.5f, 0, 1, 0.5f}, {0.5f, 1, 0, 0}};
  for (const Case& c : cases) {
    float v = c.v;
    clamp(v, c.lo, c.hi);
    EXPECT_EQ(v, c.out);
  }
}

// Variants ending in 1 are held to tighter tolerances than those ending in 0. The bounds hold just
// inside each row's lo to hi; fast_asin and fast_acos are not sampled below 0.
TEST(FastApproximations, StayCloseToTheLibraryOverTheirRanges) {
  struct Case {
    const char* name;
    float (*fast)(float);
    std::function<double(double)> ref;
    float lo, hi, tolerance;
  } cases[] = {
      {"fast_sin0", fast_sin0, [](double x) { return std::sin(x); }, -HALF_PI, HALF_PI, 2e-3f},
      {"fast_sin1", fast_sin1, [](double x) { return std::sin(x); }, -HALF_PI, HALF_PI, 1e-6f},
      {"fast_cos0", fast_cos0, [](double x) { return std::cos(x); }, -HALF_PI, HALF_PI, 2e-3f},
      {"fast_cos1", fast_cos1, [](double x) { return std::cos(x); }, -HALF_PI, HALF_PI, 1e-6f},
      {"fast_tan0", fast_tan0, [](double x) { return std::tan(x); }, -0.25f * PI, 0.25f * PI, 2e-3f},
      {"fast_tan1", fast_tan1, [](double x) { return std::tan(x); }, -0.25f * PI, 0.25f * PI, 1e-6f},
      {"fast_atan0", fast_atan0, [](double x) { return std::atan(x); }, -1.0f, 1.0f, 1e-4f},
      {"fast_atan1", fast_atan1, [](double x) { return std::atan(x); }, -1.0f, 1.0f, 1e-6f},
      {"fast_asin", fast_asin, [](double x) { return std::asin(x); }, 0.0f, 1.0f, 1e-4f},
      {"fast_acos", fast_acos, [](double x) { return std::acos(x); }, 0.0f, 1.0f, 1e-4f},
  };
  for (const Case& c : cases) {
    double worst = 0.0;
    for (int i = 0; i <= 200; ++i) {
      float x = c.lo + (c.hi - c.lo) * static_cast<float>(i) / 200.0f;
      // The reference returns double, so the difference is taken in double and the library's own
      // float rounding does not add to the error.
      worst = std::max(worst, std::fabs(c.fast(x) - c.ref(x)));
    }
    EXPECT_LT(worst, c.tolerance) << c.name;
  }
}
