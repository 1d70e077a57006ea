#pragma once
// Angle constants, the one-turn angle wrap, guarded trigonometry and the
// polynomial approximations shared by the whole engine.

#include <cfloat>

// Each constant is the f32 rounding of its definition, computed from the
// stored f32 values of the earlier ones.
inline constexpr float PI = 3.14159265358979323846f;  // 4 atan2(1, 1)
inline constexpr float TWO_PI = PI + PI;
inline constexpr float HALF_PI = PI * 0.5f;
inline constexpr float INV_TWO_PI = 1.0f / TWO_PI;
inline constexpr float DEG_TO_RAD = PI * 0.0055555557f;
inline constexpr float RAD_TO_DEG = 1.0f / DEG_TO_RAD;

// Near 0 becomes 0; otherwise one 2 pi down when above 2 pi, then one 2 pi
// up when below 0. No loop.
void wrap_angle(float& angle);

float safe_acos(float x);
// atan(y / x), minus pi when x < 0; x == 0 gives +pi/2 whatever y is.
float math_atan2(float y, float x);
float math_acos(float x);
float math_atan(float x);
float math_sqrt(float x);
float math_abs(float x);
float math_inv_sqrt(float x);
void clamp(float& value, float low, float high);

// Polynomial approximations; no range reduction.
float fast_sin0(float x);
float fast_sin1(float x);
float fast_cos0(float x);
float fast_cos1(float x);
float fast_tan0(float x);
float fast_tan1(float x);
float fast_atan0(float x);
float fast_atan1(float x);
float fast_asin(float x);
float fast_acos(float x);
