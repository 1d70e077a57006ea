/*
 * Builds, evaluates and reverses a cubic held as four power-basis coefficients.
 */
#include "engine/math/cubic_segment.h"

void CubicSegment::set_hermite(float p0, float t0, float p1, float t1, float s) {
    float st0 = s * t0, st1 = s * t1;
    a = 2.0f * p0 - 2.0f * p1 + st0 + st1;
    b = 3.0f * p1 - 3.0f * p0 - 2.0f * st0 - st1;
    c = st0;
    d = p0;
}

float CubicSegment::evaluate(float t) const { return t * t * t * a + t * t * b + t * c + d; }

float CubicSegment::derivative(float t) const { return 3.0f * a * t * t + 2.0f * b * t + c; }

void CubicSegment::reverse() {
    // Expands the cubic at 1 - t. All four results are computed before any is stored, since each
    // later one needs old coefficients.
    float na = -a, nb = b + 3.0f * a, nc = -(c + 2.0f * b + 3.0f * a), nd = a + b + c + d;
    a = na;
    b = nb;
    c = nc;
    d = nd;
}
