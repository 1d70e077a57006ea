#include "engine/math/isect_tri.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

// The distances are worked in double and returned as the squared length of
// the difference of the two chosen closest points, so neither the normal
// equations nor a final quadratic form decide a result by float rounding.

namespace {

struct V {
    double x, y, z;
    V operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const V& o) const { return x * o.x + y * o.y + z * o.z; }
    V cross(const V& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

Vector3 v3(const Vector4& v) { return Vector3(v.x, v.y, v.z); }
V dv(const Vector3& v) { return {v.x, v.y, v.z}; }
V dv(const Vector4& v) { return {v.x, v.y, v.z}; }
double sq(const V& v) { return v.dot(v); }

// Below these (relative to the product of the squared lengths) two lines,
// or a line and a plane, count as parallel, and two edges as collinear.
constexpr double PARALLEL = 1e-12;
constexpr double COLLINEAR = 1e-12;

void put(float* out, double v) {
    if (out != nullptr) *out = static_cast<float>(v);
}

double point_seg(const V& p, const V& o, const V& d, bool ray, double& r) {
    const V w = p - o;
    r = w.dot(d);
    if (r <= 0.0) {
        r = 0.0;
    } else {
        const double dd = d.dot(d);
        r = (!ray && dd <= r) ? 1.0 : r / dd;
    }
    return sq(p - (o + d * r));
}

// Closest parameters of two linear components: the first a segment or a
// ray, the second a segment. A zero-length component is its start point.
double linear_seg(bool ray, const V& o0, const V& d0, const V& o1, const V& d1, double& r0, double& r1) {
    const V diff = o0 - o1;
    const double a00 = d0.dot(d0), a01 = -d0.dot(d1), a11 = d1.dot(d1);
    const double b0 = diff.dot(d0), b1 = -diff.dot(d1);
    r0 = 0.0;
    r1 = 0.0;
    if (a00 == 0.0 || a11 == 0.0) {
        if (a00 != 0.0) point_seg(o1, o0, d0, ray, r0);
        else if (a11 != 0.0) point_seg(o0, o1, d1, false, r1);
        return sq((o0 + d0 * r0) - (o1 + d1 * r1));
    }
    // One-sided clamps: the second component at an end, the first clamped.
    auto clamp0 = [&](double u) {  // u = gradient term of r0 at the chosen r1
        if (u >= 0.0) return 0.0;
        if (!ray && -u >= a00) return 1.0;
        return -u / a00;
    };
    auto clamp1 = [&](double u) {
        if (u >= 0.0) return 0.0;
        if (-u >= a11) return 1.0;
        return -u / a11;
    };
    // The nearest of the candidate parameter pairs offered.
    double best = -1.0;
    auto offer = [&](double c0, double c1) {
        const double q = sq((o0 + d0 * c0) - (o1 + d1 * c1));
        if (best < 0.0 || q < best) {
            best = q;
            r0 = c0;
            r1 = c1;
        }
    };
    const double det = std::fabs(a00 * a11 - a01 * a01);
    if (det > PARALLEL * a00 * a11) {
        const double s = a01 * b1 - a11 * b0;
        const double t = a01 * b0 - a00 * b1;
        const bool s_in = s >= 0.0 && (ray || s <= det);
        if (s_in && t >= 0.0 && t <= det) {
            r0 = s / det;
            r1 = t / det;
        } else {
            // The minimum lies on the boundary of the parameter domain: try each
            // edge of it that the unconstrained solution lies beyond and keep the
            // nearest.
            if (t < 0.0) offer(clamp0(b0), 0.0);
            if (t > det) offer(clamp0(a01 + b0), 1.0);
            if (s < 0.0) offer(0.0, clamp1(b1));
            if (!ray && s > det) offer(1.0, clamp1(a01 + b1));
            return best;
        }
    } else {
        // Parallel: each end of either component against the other.
        double u = 0.0;
        point_seg(o0, o1, d1, false, u);
        offer(0.0, u);
        if (!ray) {
            point_seg(o0 + d0, o1, d1, false, u);
            offer(1.0, u);
        }
        point_seg(o1, o0, d0, ray, u);
        offer(u, 0.0);
        point_seg(o1 + d1, o0, d0, ray, u);
        offer(u, 1.0);
        return best;
    }
    return sq((o0 + d0 * r0) - (o1 + d1 * r1));
}

struct Best {
    double q = -1.0, r = 0.0, s = 0.0, t = 0.0;
    // Smaller wins; the earlier wins a tie.
    void offer(double cq, double cr, double cs, double ct) {
        if (q < 0.0 || cq < q) {
            q = cq;
            r = cr;
            s = cs;
            t = ct;
        }
    }
};

bool collinear(const V& e0, const V& e1) {
    const double a = sq(e0), c = sq(e1), b = e0.dot(e1);
    return std::fabs(a * c - b * b) <= COLLINEAR * a * c;
}

// The closest point of the triangle: inside its projection, or on the
// nearest of the edges whose sides the projection lies beyond.
double point_tri(const V& p, const V& v0, const V& e0, const V& e1, double& s, double& t) {
    Best b;
    const V far0 = v0 + e0, far = e1 - e0;
    auto edge = [&](const V& start, const V& delta, int which) {
        double u = 0.0;
        const double q = point_seg(p, start, delta, false, u);
        if (which == 0) b.offer(q, 0.0, u, 0.0);
        else if (which == 1) b.offer(q, 0.0, 0.0, u);
        else b.offer(q, 0.0, 1.0 - u, u);
    };
    if (!collinear(e0, e1)) {
        const V n = e0.cross(e1);
        const double nn = sq(n);
        const V w = p - v0;
        const double ps = w.cross(e1).dot(n) / nn, pt = e0.cross(w).dot(n) / nn;
        if (ps >= 0.0 && pt >= 0.0 && ps + pt <= 1.0) {
            s = ps;
            t = pt;
            return sq(p - (v0 + e0 * s + e1 * t));
        }
        if (pt < 0.0) edge(v0, e0, 0);
        if (ps < 0.0) edge(v0, e1, 1);
        if (ps + pt > 1.0) edge(far0, far, 2);
    } else {
        edge(v0, e0, 0);
        edge(v0, e1, 1);
        edge(far0, far, 2);
    }
    s = b.s;
    t = b.t;
    return b.q;
}

enum Edge { EDGE_E0, EDGE_E1, EDGE_FAR };

void offer_edge(Best& b, bool ray, const V& o, const V& d, const V& v0, const V& e0, const V& e1, Edge edge) {
    V start = v0, delta = e0;
    if (edge == EDGE_E1) delta = e1;
    if (edge == EDGE_FAR) {
        start = v0 + e0;
        delta = e1 - e0;
    }
    double r = 0.0, u = 0.0;
    const double q = linear_seg(ray, o, d, start, delta, r, u);
    if (edge == EDGE_E0) b.offer(q, r, u, 0.0);
    else if (edge == EDGE_E1) b.offer(q, r, 0.0, u);
    else b.offer(q, r, 1.0 - u, u);
}

void offer_point(Best& b, const V& p, double r, const V& v0, const V& e0, const V& e1) {
    double s, t;
    const double q = point_tri(p, v0, e0, e1, s, t);
    b.offer(q, r, s, t);
}

// Segment or ray against triangle. The line meets the triangle's plane at
// one parameter, solved directly; when that point is not on the segment and
// the triangle, the nearest pair lies on a boundary the crossing violates
// (an end of the segment or an edge of the triangle).
Best linear_tri(bool ray, const V& o, const V& d, const V& v0, const V& e0, const V& e1) {
    Best b;
    const double dd = sq(d);
    const V n = e0.cross(e1);
    const double nn = sq(n);
    const double dn = d.dot(n);
    if (dd == 0.0) {
        offer_point(b, o, 0.0, v0, e0, e1);
    } else if (collinear(e0, e1)) {
        offer_edge(b, ray, o, d, v0, e0, e1, EDGE_E0);
        offer_edge(b, ray, o, d, v0, e0, e1, EDGE_E1);
        offer_edge(b, ray, o, d, v0, e0, e1, EDGE_FAR);
    } else if (dn * dn > PARALLEL * nn * dd) {
        const V w = v0 - o;
        const double r = w.dot(n) / dn;
        const V p = (o - v0) + d * r;  // crossing, relative to v0
        const double s = p.cross(e1).dot(n) / nn, t = e0.cross(p).dot(n) / nn;
        const bool before = r < 0.0, after = !ray && r > 1.0;
        const bool inside = s >= 0.0 && t >= 0.0 && s + t <= 1.0;
        if (!before && !after && inside) {
            b.offer(0.0, r, s, t);
            return b;
        }
        if (!inside) {
            if (t < 0.0) offer_edge(b, ray, o, d, v0, e0, e1, EDGE_E0);
            if (s < 0.0) offer_edge(b, ray, o, d, v0, e0, e1, EDGE_E1);
            if (s + t > 1.0) offer_edge(b, ray, o, d, v0, e0, e1, EDGE_FAR);
        }
        if (before) offer_point(b, o, 0.0, v0, e0, e1);
        if (after) offer_point(b, o + d, 1.0, v0, e0, e1);
    } else {
        offer_edge(b, ray, o, d, v0, e0, e1, EDGE_E0);
        offer_edge(b, ray, o, d, v0, e0, e1, EDGE_E1);
        offer_edge(b, ray, o, d, v0, e0, e1, EDGE_FAR);
        offer_point(b, o, 0.0, v0, e0, e1);
        if (!ray) offer_point(b, o + d, 1.0, v0, e0, e1);
    }
    return b;
}

float dist_linear_tri(bool ray, const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                      const Vector3& e1, float* pr, float* ps, float* pt) {
    const Best b = linear_tri(ray, dv(o), dv(d), dv(v0), dv(e0), dv(e1));
    put(pr, b.r);
    put(ps, b.s);
    put(pt, b.t);
    return static_cast<float>(b.q);
}

// Relative room left to the rounding of the distance bounds below, far less
// than the bounds' own slack over the distance.
constexpr double TOUCH_BOUND_SLACK = 1.0 + 1e-9;

double crossing(const V& w, const V& d, const V& n) { return -w.dot(n) / d.dot(n); }

// Direct segment or ray test. A line crossing the plane inside the
// triangle, within the segment or in front of the ray, hits at its crossing,
// decided exactly in double. Otherwise it hits when its distance to the
// triangle is within sqrt(TRI_HIT_EPSILON): lines that a lower bound of that distance puts
// plainly beyond it miss at once, the rest are decided by the distance
// itself, as is a line (nearly) in the plane.
bool linear_hit(bool ray, const Vector4& v0f, const Vector4& e0f, const Vector4& e1f, const Vector4& of,
                const Vector4& df, double& r) {
    const V e0 = dv(e0f), e1 = dv(e1f), d = dv(df);
    const V w = dv(of) - dv(v0f);
    const V n = e0.cross(e1);
    const double dn = d.dot(n);
    const double nn = sq(n), dd = sq(d), l0 = sq(e0), l1 = sq(e1);
    // nn = l0 l1 - (e0 . e1)^2: small against l0 l1 when the edges are collinear.
    const bool steep = dn * dn > PARALLEL * nn * dd && nn > COLLINEAR * l0 * l1;
    if (steep) {
        const double rc = crossing(w, d, n);
        const V p = w + d * rc;
        // Barycentric weights times nn.
        const double s = p.cross(e1).dot(n);
        const double t = e0.cross(p).dot(n);
        const double u = nn - s - t;
        const bool before = rc < 0.0, after = !ray && rc > 1.0;
        if (!before && !after && s >= 0.0 && t >= 0.0 && u >= 0.0) {
            r = rc;
            return true;
        }
        // Lower bounds of the distance. Beyond an edge's line by a distance
        // h in the plane, the line stays at least h sin(angle to the plane)
        // from the triangle: -s / (|n| |E1|) is that distance for the E1
        // edge, and so on. A crossing beyond the segment's end or behind the
        // ray's origin leaves that end at least its height above the plane.
        auto outside = [](double weight, double edge_sq) {
            return weight < 0.0 ? weight * weight / edge_sq : 0.0;
        };
        const double out = std::max({outside(s, l1), outside(t, l0), outside(u, sq(e1 - e0))});
        const double beyond = before ? -rc : (after ? rc - 1.0 : 0.0);
        const double bound = std::max(out / nn * (dn * dn) / (nn * dd), beyond * beyond * (dn * dn) / nn);
        if (bound > TRI_HIT_EPSILON * TOUCH_BOUND_SLACK) return false;
    }
    const Best b = linear_tri(ray, dv(of), d, dv(v0f), e0, e1);
    if (!(b.q <= TRI_HIT_EPSILON)) return false;
    r = b.r;
    return true;
}
}  // namespace

float dist_point_seg(const Vector3& p, const Vector3& o, const Vector3& d, float* pr) {
    double r;
    const double q = point_seg(dv(p), dv(o), dv(d), false, r);
    put(pr, r);
    return static_cast<float>(q);
}

float dist_point_ray(const Vector3& p, const Vector3& o, const Vector3& d, float* pr) {
    double r;
    const double q = point_seg(dv(p), dv(o), dv(d), true, r);
    put(pr, r);
    return static_cast<float>(q);
}

float dist_seg_seg(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1, float* pr0,
                   float* pr1) {
    double r0, r1;
    const double q = linear_seg(false, dv(o0), dv(d0), dv(o1), dv(d1), r0, r1);
    put(pr0, r0);
    put(pr1, r1);
    return static_cast<float>(q);
}

float dist_ray_seg(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1, float* pr0,
                   float* pr1) {
    double r0, r1;
    const double q = linear_seg(true, dv(o0), dv(d0), dv(o1), dv(d1), r0, r1);
    put(pr0, r0);
    put(pr1, r1);
    return static_cast<float>(q);
}

float dist_point_tri(const Vector3& p, const Vector3& v0, const Vector3& e0, const Vector3& e1, float* ps,
                     float* pt) {
    double s, t;
    const double q = point_tri(dv(p), dv(v0), dv(e0), dv(e1), s, t);
    put(ps, s);
    put(pt, t);
    return static_cast<float>(q);
}

float dist_seg_tri(const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                   const Vector3& e1, float* r, float* s, float* t) {
    return dist_linear_tri(false, o, d, v0, e0, e1, r, s, t);
}

float dist_ray_tri(const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                   const Vector3& e1, float* r, float* s, float* t) {
    return dist_linear_tri(true, o, d, v0, e0, e1, r, s, t);
}

float isect_line_plane_param(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                             const Vector4& d) {
    return static_cast<float>(crossing(dv(o) - dv(v0), dv(d), dv(e0).cross(dv(e1))));
}

bool isect_seg_tri(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                   const Vector4& d) {
    double r;
    return linear_hit(false, v0, e0, e1, o, d, r);
}

bool isect_ray_tri(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                   const Vector4& d) {
    double r;
    return linear_hit(true, v0, e0, e1, o, d, r);
}

bool isect_seg_tri_hit(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                       const Vector4& d, Vector4* point, float* pr) {
    double r;
    if (!linear_hit(false, v0, e0, e1, o, d, r)) return false;
    if (point != nullptr) *point = o + d * static_cast<float>(r);
    put(pr, r);
    return true;
}

bool isect_ray_tri_hit(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                       const Vector4& d, Vector4* point, float* pr) {
    double r;
    if (!linear_hit(true, v0, e0, e1, o, d, r)) return false;
    if (point != nullptr) *point = o + d * static_cast<float>(r);
    put(pr, r);
    return true;
}

bool isect_ray_tri_plane(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                         const Vector4& d, Vector4*, float* pt) {
    const Vector3 n = v3(e0).cross(v3(e1));
    const float a = v3(d).dot(n);
    if (a == 0.0f) return false;
    const float t = -(v3(o) - v3(v0)).dot(n) / a;
    if (t + 1e-6f < 0.0f) return false;
    const Vector3 w = v3(o) + v3(d) * t - v3(v0);
    const float e = v3(e0).dot(v3(e0)), f = v3(e1).dot(v3(e1)), g = v3(e0).dot(v3(e1));
    const float h = e * f - g * g;
    if (h == 0.0f) return false;
    const float we0 = w.dot(v3(e0)), we1 = w.dot(v3(e1));
    const float u = (we0 * f - we1 * g) / h;
    const float v = (we1 * e - we0 * g) / h;
    if (u + 1e-6f < 0.0f || v + 1e-6f < 0.0f || u + v - 1e-6f > 1.0f) return false;
    put(pt, t);
    return true;
}

bool isect_tri_obb(const Vector4& centre, const Vector4& half, const Vector4* axes, const Vector4& v0,
                   const Vector4& e0, const Vector4& e1) {
    const Vector3 a[3] = {v3(axes[0]), v3(axes[1]), v3(axes[2])};
    const Vector3 p0 = v3(v0) - v3(centre);
    const Vector3 p1 = p0 + v3(e0), p2 = p0 + v3(e1);
    auto separates = [&](const Vector3& l) {
        const float r = half.x * std::fabs(l.dot(a[0])) + half.y * std::fabs(l.dot(a[1])) +
                        half.z * std::fabs(l.dot(a[2]));
        const float q0 = l.dot(p0), q1 = l.dot(p1), q2 = l.dot(p2);
        return (q0 > r && q1 > r && q2 > r) || (q0 < -r && q1 < -r && q2 < -r);
    };
    if (separates(v3(e0).cross(v3(e1)))) return false;
    for (const Vector3& ak : a)
        if (separates(ak)) return false;
    const Vector3 edges[3] = {v3(e0), v3(e1), v3(e1) - v3(e0)};
    for (const Vector3& ak : a)
        for (const Vector3& e : edges)
            if (separates(ak.cross(e))) return false;
    return true;
}

bool isect_tri_aabb(const Vector4& centre, const Vector4& half, const Vector4& v0, const Vector4& e0,
                    const Vector4& e1) {
    // The box's own axes first: the same axes as the oriented test, so the
    // same answer, but most faces of a walk are separated on one of them.
    const float* c = centre.data();
    const float* h = half.data();
    for (int k = 0; k < 3; ++k) {
        const float p0 = v0.data()[k] - c[k];
        const float p1 = p0 + e0.data()[k], p2 = p0 + e1.data()[k];
        if ((p0 > h[k] && p1 > h[k] && p2 > h[k]) || (p0 < -h[k] && p1 < -h[k] && p2 < -h[k])) return false;
    }
    static const Vector4 world[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};
    return isect_tri_obb(centre, half, world, v0, e0, e1);
}
