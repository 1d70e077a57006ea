/*
 * Scalar helpers that stand on their own and share no state: an angle wrap, thin wrappers over the
 * standard functions, and polynomials evaluated in the square of the argument.
 */
#include "engine/math/math_util.h"

#include <cmath>

// A single correction brings inputs from -2 pi to 4 pi into 0 to 2 pi; 5 pi comes out as 3 pi.
void wrap_angle(float& angle) {
    // Without this snap a tiny negative such as -1e-6 would jump to almost 2 pi.
    if (angle > -1e-5f && angle < 1e-5f) {
        angle = 0.0f;
        return;
    }
    if (angle > TWO_PI) angle -= TWO_PI;
    if (angle < 0.0f) angle += TWO_PI;
}

// Rounding can push a cosine to 1.0000001, where std::acos returns NaN; the ends are pinned
// instead.
float safe_acos(float x) {
    if (x <= -1.0f) return PI;
    if (x >= 1.0f) return 0.0f;
    return std::acos(x);
}

// For x < 0 the result lies between -3 pi/2 and -pi/2: y = 1, x = -1 gives -pi/4 - pi = -5 pi/4,
// one turn below 3 pi/4.
float math_atan2(float y, float x) {
    float q = (x == 0.0f) ? FLT_MAX : y / x;
    float a = std::atan(q);
    if (x < 0.0f) a -= PI;
    return a;
}

float math_acos(float x) { return std::acos(x); }
float math_atan(float x) { return std::atan(x); }
float math_sqrt(float x) { return std::sqrt(x); }
float math_abs(float x) { return std::fabs(x); }
float math_inv_sqrt(float x) { return 1.0f / std::sqrt(x); }

// The upper bound is applied last, so it wins if low exceeds high.
void clamp(float& value, float low, float high) {
    if (value < low) value = low;
    if (value > high) value = high;
}

// Meant for about -pi/2 to pi/2; at pi/2 it gives about 1.
float fast_sin0(float x) {
    float x2 = x * x;
    return x * (1.0f + x2 * (-0.16605f + 0.00761f * x2));
}

float fast_sin1(float x) {
    float x2 = x * x;
    return x *
           (1.0f + x2 * (-0.16666667f +
                         x2 * (0.008333332f + x2 * (-0.000198409f + x2 * (2.7526e-06f - 2.39e-08f * x2)))));
}

float fast_cos0(float x) {
    float x2 = x * x;
    return 1.0f + x2 * (-0.4967f + 0.03705f * x2);
}

float fast_cos1(float x) {
    float x2 = x * x;
    return 1.0f +
           x2 * (-0.5f + x2 * (0.04166664f + x2 * (-0.0013888397f + x2 * (2.47609e-05f - 2.605e-07f * x2))));
}

float fast_tan0(float x) {
    float x2 = x * x;
    return x * (1.0f + x2 * (0.31755f + 0.2033f * x2));
}

float fast_tan1(float x) {
    float x2 = x * x;
    return x *
           (1.0f +
            x2 * (0.3333314f +
                  x2 * (0.1333924f +
                        x2 * (0.05337406f + x2 * (0.02456509f + x2 * (0.002900525f + 0.009516809f * x2))))));
}

// Fits -1 to 1; at 1 it gives about 0.78541, close to pi/4.
float fast_atan0(float x) {
    float x2 = x * x;
    return x * (0.999866f + x2 * (-0.3302995f + x2 * (0.180141f + x2 * (-0.085133f + 0.0208351f * x2))));
}

float fast_atan1(float x) {
    float x2 = x * x;
    return x *
           (1.0f +
            x2 * (-0.33333147f +
                  x2 * (0.19993551f +
                        x2 * (-0.142089f +
                              x2 * (0.10656264f + x2 * (-0.07528964f +
                                                        x2 * (0.042909615f + x2 * (-0.016165737f +
                                                                                   0.0028662258f * x2))))))));
}

// Fits 0 to 1, giving 1.5707288 at 0 and 0 at 1. Above 1 the root is NaN.
static float acos_poly(float x) {
    return std::sqrt(1.0f - x) * (1.5707288f + x * (-0.2121144f + x * (0.074261f - 0.0187293f * x)));
}

float fast_asin(float x) { return HALF_PI - acos_poly(x); }
float fast_acos(float x) { return acos_poly(x); }
