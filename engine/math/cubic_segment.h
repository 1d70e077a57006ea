#pragma once
// A cubic a t^3 + b t^2 + c t + d, used for animation blend curves.

struct CubicSegment {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    void set(float na, float nb, float nc, float nd) {
        a = na;
        b = nb;
        c = nc;
        d = nd;
    }
    // From p0 to p1 over [0, 1] with end tangents t0 and t1 scaled by s.
    void set_hermite(float p0, float t0, float p1, float t1, float s);
    float evaluate(float t) const;
    float derivative(float t) const;
    void reverse();  // t becomes 1 - t
};
