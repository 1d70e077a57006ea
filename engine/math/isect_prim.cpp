/*
 * Answers overlap questions and computes hit or clip parameters for boxes, spheres, segments and
 * rays. Many public functions only forward to shared helpers, with the world axes serving as the
 * frame of an axis-aligned box. Overlap tests of oriented boxes, segments and rays look for a
 * separating axis and stop at the first one found. Box hit records instead clip a parameter
 * interval against the six faces in the box's frame, then evaluate points on the caller's original
 * line. Sphere hit records solve a quadratic. Nothing is kept between calls.
 */
#include "engine/math/isect_prim.h"

#include "engine/math/isect_tri.h"

#include <cfloat>
#include <cmath>

namespace {

// Slack on the |Ri . Bj| terms of the box separating-axis tests: the cross
// axes of nearly parallel edges are near zero and rounding alone would
// otherwise separate boxes that overlap.
constexpr float SAT_EPSILON = 1e-6f;

// Passing these as a box's axes lets the oriented-box helpers serve axis-aligned boxes too.
const Vector4 WORLD_AXES[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};

Vector3 v3(const Vector4& v) { return Vector3(v.x, v.y, v.z); }
float comp(const Vector4& v, int k) { return v.data()[k]; }

// Accepts null so that the record helpers can report a count on every path without testing the
// pointer.
void put_count(int* count, int n) {
    if (count != nullptr) *count = n;
}

// Rotation of B in A's frame and the 15 axes of two boxes.
struct BoxPair {
    // r[i][j] = Ai . Bj, so column j is B's axis j written in A's frame.
    float r[3][3];
    float abs_r[3][3];
    float ha[3], hb[3];

    // Both axis sets must be unit length and mutually perpendicular; otherwise r is not a rotation
    // and the shortened formulas in axis() do not hold.
    BoxPair(const Vector4& half_a, const Vector4* a, const Vector4& half_b, const Vector4* b) {
        for (int i = 0; i < 3; ++i) {
            ha[i] = comp(half_a, i);
            hb[i] = comp(half_b, i);
            for (int j = 0; j < 3; ++j) {
                r[i][j] = a[i].dot(b[j]);
                // The slack goes only into the absolute values, which feed the radii. Projections
                // use the plain r, so the slack can only make separation harder to claim.
                abs_r[i][j] = std::fabs(r[i][j]) + SAT_EPSILON;
            }
        }
    }

    // Projection of d (given in A's frame as t) on axis n, and the radius sum.
    void axis(int n, const float* t, float& proj, float& radius) const {
        // Axes 0-2 are A's own, 3-5 are B's, and 6-14 are the nine cross products Ai x Bj. The
        // cheap face axes come first, so callers that stop early often avoid the cross products.
        if (n < 3) {
            const int i = n;
            proj = t[i];
            radius = ha[i] + hb[0] * abs_r[i][0] + hb[1] * abs_r[i][1] + hb[2] * abs_r[i][2];
        } else if (n < 6) {
            const int j = n - 3;
            proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
            radius = ha[0] * abs_r[0][j] + ha[1] * abs_r[1][j] + ha[2] * abs_r[2][j] + hb[j];
        } else {
            // For n = 10, i = 1 and j = 1: the axis is A1 x B1, which in A's frame is (r[2][1], 0,
            // -r[0][1]). Hence proj = t[0] * r[2][1] - t[2] * r[0][1]. The axis is not normalized;
            // proj and radius both carry its length, so comparing them stays valid.
            const int i = (n - 6) / 3, j = (n - 6) % 3;
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            proj = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            radius =
                ha[i1] * abs_r[i2][j] + ha[i2] * abs_r[i1][j] + hb[j1] * abs_r[i][j2] + hb[j2] * abs_r[i][j1];
        }
    }
};

void in_frame(const Vector4& d, const Vector4* a, float* t) {
    for (int i = 0; i < 3; ++i) t[i] = d.dot(a[i]);
}

// Convex boxes are disjoint exactly when one of the 15 axes separates them, so surviving the whole
// loop means overlap. The comparison is strict, which makes touching boxes overlap.
bool boxes_overlap(const Vector4& ca, const Vector4& ha, const Vector4* a, const Vector4& cb,
                   const Vector4& hb, const Vector4* b) {
    const BoxPair pair(ha, a, hb, b);
    float t[3];
    in_frame(cb - ca, a, t);
    for (int n = 0; n < 15; ++n) {
        float proj, radius;
        pair.axis(n, t, proj, radius);
        if (std::fabs(proj) > radius) return false;
    }
    return true;
}

bool boxes_swept(float dt, const Vector4& ca, const Vector4& ha, const Vector4* a, const Vector4& va,
                 const Vector4& cb, const Vector4& hb, const Vector4* b, const Vector4& vb) {
    // Only relative motion matters: A is held still and B moves by w * dt.
    const Vector4 w = vb - va;
    const Vector4 d0 = cb - ca;
    const Vector4 d1 = d0 + w * dt;
    const BoxPair pair(ha, a, hb, b);
    float t0[3], t1[3];
    in_frame(d0, a, t0);
    in_frame(d1, a, t1);
    for (int n = 0; n < 15; ++n) {
        float p0, p1, radius;
        pair.axis(n, t0, p0, radius);
        pair.axis(n, t1, p1, radius);
        // A projection changes linearly with time, so being beyond the same side at both ends
        // means being beyond it throughout. Opposite sides do not separate: with radius 2, p0 = -5
        // and p1 = 5, B passes through A's extent on this axis.
        if ((p0 > radius && p1 > radius) || (p0 < -radius && p1 < -radius)) return false;
    }
    const float ww = w.dot(w);
    for (int n = 0; n < 6; ++n) {
        // These axes are perpendicular to the motion, so the centre offset projects to the same
        // value at every time and d0 alone decides. They reject boxes that pass each other
        // sideways, which the 15 static axes can miss.
        const Vector4 l = w.cross(n < 3 ? a[n] : b[n - 3]);
        // Nearly parallel to the motion: no meaningful axis.
        if (l.dot(l) <= 1e-10f * ww) continue;
        float radius = 0.0f;
        for (int k = 0; k < 3; ++k)
            radius += comp(ha, k) * std::fabs(l.dot(a[k])) + comp(hb, k) * std::fabs(l.dot(b[k]));
        if (std::fabs(d0.dot(l)) > radius) return false;
    }
    return true;
}

// Squared distance from q, in box coordinates, to the box; 0 inside or on it. With h = (1, 1, 1)
// and q = (3, 0.5, -2) the excesses are 2, 0 and 1, giving 5.
float box_excess_sq(const float* q, const Vector4& h) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float hk = comp(h, k);
        float e = 0.0f;
        if (q[k] > hk) e = q[k] - hk;
        else if (q[k] < -hk) e = -hk - q[k];
        sum += e * e;
    }
    return sum;
}

bool seg_box_sat(const Vector4& c, const Vector4& h, const Vector4* e, const Vector4& start,
                 const Vector4& delta) {
    // The segment is treated as a midpoint with half-extent vector w, so on each axis it has a
    // radius just as the box does.
    const Vector4 w = delta * 0.5f;
    const Vector4 d = (start + w) - c;
    float aw[3];
    for (int k = 0; k < 3; ++k) {
        aw[k] = std::fabs(w.dot(e[k]));
        if (std::fabs(d.dot(e[k])) > aw[k] + comp(h, k)) return false;
    }
    // By the triple product, cr . e[k] is, up to sign, d projected on the axis w x e[k]. The
    // segment has no extent along such an axis, so only the box's two other half extents add to
    // the radius. aw must be complete before this point. For a zero-length segment these three
    // tests compare 0 with 0 and the face axes act as a point-in-box test.
    const Vector4 cr = w.cross(d);
    if (std::fabs(cr.dot(e[0])) > h.y * aw[2] + h.z * aw[1]) return false;
    if (std::fabs(cr.dot(e[1])) > h.x * aw[2] + h.z * aw[0]) return false;
    if (std::fabs(cr.dot(e[2])) > h.x * aw[1] + h.y * aw[0]) return false;
    return true;
}

bool ray_box_sat(const Vector4& c, const Vector4& h, const Vector4* e, const Vector4& origin,
                 const Vector4& dir) {
    const Vector4 d = origin - c;
    float aw[3];
    for (int k = 0; k < 3; ++k) {
        const float dk = d.dot(e[k]);
        const float wk = dir.dot(e[k]);
        aw[k] = std::fabs(wk);
        // Outside the slab and moving away from it or parallel to it, the ray can never enter.
        // With half extent 1 and dk = 3, wk = 0 or 2 misses, while wk = -1 leaves the decision to
        // the cross axes.
        if (std::fabs(dk) > comp(h, k) && dk * wk >= 0.0f) return false;
    }
    // From here the ray is tested as a whole line; the loop above has dealt with the side it
    // points to. dir need not be unit length, as both sides of each comparison scale with it.
    const Vector4 cr = dir.cross(d);
    if (std::fabs(cr.dot(e[0])) > h.y * aw[2] + h.z * aw[1]) return false;
    if (std::fabs(cr.dot(e[1])) > h.x * aw[2] + h.z * aw[0]) return false;
    if (std::fabs(cr.dot(e[2])) > h.x * aw[1] + h.y * aw[0]) return false;
    return true;
}

// Segment (ray = false) or ray record from the clipped interval.
bool line_box_hit(bool ray, const Vector4& local_o, const Vector4& local_d, const Vector4& h,
                  const Vector4& o, const Vector4& d, int* count, Vector4* points, float* params) {
    // The clipping runs on the box-frame line, but t means the same on the original line, so the
    // points below use o and d directly and need no rotation back.
    float t0 = 0.0f, t1 = ray ? FLT_MAX : 1.0f;
    // A segment wholly inside the box crosses no face, leaves the interval unchanged and so ends
    // here with count 0. points and params are not written on this path.
    if (!clip_line_box(local_o, local_d, h, t0, t1)) {
        put_count(count, 0);
        return false;
    }
    float ts[2];
    int n;
    if (ray) {
        if (t0 > 0.0f) {
            n = 2;
            ts[0] = t0;
            ts[1] = t1;
        } else {
            // The origin is already in the box, so the exit is the only crossing recorded.
            n = 1;
            ts[0] = t1;
        }
    } else if (t0 > 0.0f && t1 < 1.0f) {
        n = 2;
        ts[0] = t0;
        ts[1] = t1;
    } else if (t0 > 0.0f) {
        n = 1;
        ts[0] = t0;
    } else if (t1 < 1.0f) {
        n = 1;
        ts[0] = t1;
    } else {
        n = 0;
    }
    put_count(count, n);
    for (int i = 0; i < n; ++i) {
        if (points != nullptr) points[i] = o + d * ts[i];
        if (params != nullptr) params[i] = ts[i];
    }
    return true;
}

Vector4 to_frame(const Vector4& v, const Vector4* axes) {
    return Vector4(v.dot(axes[0]), v.dot(axes[1]), v.dot(axes[2]));
}

// Solves |d + t dl|^2 = radius^2, that is a t^2 + 2 b t + c = 0. Keeping b as half the linear
// coefficient removes the usual factors 4 and 2. As a is positive for a nonzero dl, t0 is the
// entry and t1 the exit.
bool linear_sphere(bool ray, const Vector4& sc, float radius, const Vector4& o, const Vector4& dl, int* count,
                   Vector4* points, float* params) {
    const Vector4 d = o - sc;
    const float a = dl.dot(dl);
    const float b = d.dot(dl);
    const float c = d.dot(d) - radius * radius;
    const float disc = b * b - a * c;
    float ts[2];
    int n = 0;
    if (disc > 0.0f) {
        const float root = std::sqrt(disc);
        const float t0 = (-b - root) / a;
        const float t1 = (-b + root) / a;
        if (ray) {
            if (t0 >= 0.0f) {
                n = 2;
                ts[0] = t0;
                ts[1] = t1;
            } else if (t1 >= 0.0f) {
                n = 1;
                ts[0] = t1;
            }
        } else if (!(t0 > 1.0f || t1 < 0.0f)) {
            if (t0 >= 0.0f) {
                if (t1 > 1.0f) {
                    n = 1;
                    ts[0] = t0;
                } else {
                    n = 2;
                    ts[0] = t0;
                    ts[1] = t1;
                }
            } else {
                n = 1;
                ts[0] = t1;
            }
        }
    } else if (disc == 0.0f) {
        // Tangent line: one touching point. A zero-length dl also lands here, with t = 0 / 0; the
        // NaN fails the range test, so the count stays 0.
        const float t = -b / a;
        if (ray ? t >= 0.0f : (t >= 0.0f && t <= 1.0f)) {
            n = 1;
            ts[0] = t;
        }
    }
    put_count(count, n);
    for (int i = 0; i < n; ++i) {
        if (points != nullptr) points[i] = o + dl * ts[i];
        if (params != nullptr) params[i] = ts[i];
    }
    return n > 0;
}

}  // namespace

bool isect_point_aabb(const Vector4& c, const Vector4& h, const Vector4& p) {
    return std::fabs(p.x - c.x) <= h.x && std::fabs(p.y - c.y) <= h.y && std::fabs(p.z - c.z) <= h.z;
}

// A box with a zero half extent contains no point under this test, because an absolute value is
// never below 0; the inclusive version accepts points lying in the flat box.
bool isect_point_aabb_strict(const Vector4& c, const Vector4& h, const Vector4& p) {
    return std::fabs(p.x - c.x) < h.x && std::fabs(p.y - c.y) < h.y && std::fabs(p.z - c.z) < h.z;
}

bool isect_aabb_aabb(const Vector4& ca, const Vector4& ha, const Vector4& cb, const Vector4& hb) {
    return std::fabs(ca.x - cb.x) <= ha.x + hb.x && std::fabs(ca.y - cb.y) <= ha.y + hb.y &&
           std::fabs(ca.z - cb.z) <= ha.z + hb.z;
}

bool isect_aabb_aabb_strict(const Vector4& ca, const Vector4& ha, const Vector4& cb, const Vector4& hb) {
    return std::fabs(ca.x - cb.x) < ha.x + hb.x && std::fabs(ca.y - cb.y) < ha.y + hb.y &&
           std::fabs(ca.z - cb.z) < ha.z + hb.z;
}

bool isect_sphere_aabb(const Vector4& c, const Vector4& h, const Vector4& sc, float radius) {
    const float q[3] = {sc.x - c.x, sc.y - c.y, sc.z - c.z};
    return box_excess_sq(q, h) <= radius * radius;
}

// Compares squares, which spares a square root.
bool isect_sphere_sphere(const Vector4& ca, float ra, const Vector4& cb, float rb) {
    const Vector4 d = cb - ca;
    const float r = ra + rb;
    return d.dot(d) <= r * r;
}

Vector4 obb_local_point(const Vector4& c, const Vector4* axes, const Vector4& p) {
    return to_frame(p - c, axes);
}

// Rotating the sphere's centre into the box's frame reduces this to the axis-aligned case; the
// radius is unaffected by rotation.
bool isect_sphere_obb(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& sc,
                      float radius) {
    const Vector4 q = obb_local_point(c, axes, sc);
    return box_excess_sq(q.data(), h) <= radius * radius;
}

bool isect_sphere_seg(const Vector4& sc, float radius, const Vector4& start, const Vector4& delta) {
    // dist_point_seg returns a squared distance, hence the squared radius. The same holds for
    // dist_point_ray below.
    return dist_point_seg(v3(sc), v3(start), v3(delta)) <= radius * radius;
}

bool isect_sphere_ray(const Vector4& sc, float radius, const Vector4& origin, const Vector4& direction) {
    return dist_point_ray(v3(sc), v3(origin), v3(direction)) <= radius * radius;
}

bool isect_seg_aabb(const Vector4& c, const Vector4& h, const Vector4& start, const Vector4& delta) {
    return seg_box_sat(c, h, WORLD_AXES, start, delta);
}

bool isect_ray_aabb(const Vector4& c, const Vector4& h, const Vector4& origin, const Vector4& direction) {
    return ray_box_sat(c, h, WORLD_AXES, origin, direction);
}

bool isect_seg_obb(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& start,
                   const Vector4& delta) {
    return seg_box_sat(c, h, axes, start, delta);
}

bool isect_ray_obb(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& origin,
                   const Vector4& direction) {
    return ray_box_sat(c, h, axes, origin, direction);
}

bool isect_aabb_obb(const Vector4& oc, const Vector4& oh, const Vector4* oaxes, const Vector4& bc,
                    const Vector4& bh, Vector4* obb_normal, Vector4* box_normal) {
    if (!boxes_overlap(oc, oh, oaxes, bc, bh, WORLD_AXES)) return false;
    if (obb_normal != nullptr || box_normal != nullptr) {
        // The normals come from the line between the centres, not from the face touched or the
        // axis of least overlap. On a miss neither output is written.
        Vector4 n = bc - oc;
        n.normalize(1e-6f);
        if (box_normal != nullptr) *box_normal = n;
        if (obb_normal != nullptr) *obb_normal = Vector4(-n.x, -n.y, -n.z, 0.0f);
    }
    return true;
}

bool isect_obb_obb(const Vector4& ca, const Vector4& ha, const Vector4* axes_a, const Vector4& cb,
                   const Vector4& hb, const Vector4* axes_b) {
    return boxes_overlap(ca, ha, axes_a, cb, hb, axes_b);
}

// With both frames equal, the cross axes Ai x Bi are zero vectors: their projection is 0 and their
// radius is not negative, so they cannot separate.
bool isect_aabb_aabb_swept(float dt, const Vector4& ca, const Vector4& ha, const Vector4& va,
                           const Vector4& cb, const Vector4& hb, const Vector4& vb) {
    return boxes_swept(dt, ca, ha, WORLD_AXES, va, cb, hb, WORLD_AXES, vb);
}

bool isect_obb_obb_swept(float dt, const Vector4& ca, const Vector4& ha, const Vector4* axes_a,
                         const Vector4& va, const Vector4& cb, const Vector4& hb, const Vector4* axes_b,
                         const Vector4& vb) {
    return boxes_swept(dt, ca, ha, axes_a, va, cb, hb, axes_b, vb);
}

bool isect_seg_sphere(const Vector4& sc, float radius, const Vector4& start, const Vector4& delta, int* count,
                      Vector4* points, float* params) {
    return linear_sphere(false, sc, radius, start, delta, count, points, params);
}

bool isect_ray_sphere(const Vector4& sc, float radius, const Vector4& origin, const Vector4& direction,
                      int* count, Vector4* points, float* params) {
    return linear_sphere(true, sc, radius, origin, direction, count, points, params);
}

bool isect_seg_aabb_hit(const Vector4& c, const Vector4& h, const Vector4& start, const Vector4& delta,
                        int* count, Vector4* points, float* params) {
    const Vector4 lo = start - c;
    return line_box_hit(false, Vector4(lo.x, lo.y, lo.z), delta, h, start, delta, count, points, params);
}

bool isect_ray_aabb_hit(const Vector4& c, const Vector4& h, const Vector4& origin, const Vector4& direction,
                        int* count, Vector4* points, float* params) {
    const Vector4 lo = origin - c;
    return line_box_hit(true, Vector4(lo.x, lo.y, lo.z), direction, h, origin, direction, count, points,
                        params);
}

bool isect_seg_obb_hit(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& start,
                       const Vector4& delta, int* count, Vector4* points, float* params) {
    // The start needs the centre subtracted before rotation; delta is a direction and is only
    // rotated.
    return line_box_hit(false, obb_local_point(c, axes, start), to_frame(delta, axes), h, start, delta, count,
                        points, params);
}

bool isect_ray_obb_hit(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& origin,
                       const Vector4& direction, int* count, Vector4* points, float* params) {
    return line_box_hit(true, obb_local_point(c, axes, origin), to_frame(direction, axes), h, origin,
                        direction, count, points, params);
}

// Keeps the t with denominator * t >= numerator. A positive denominator means the line is entering
// the half-space and can raise t0; a negative one means it is leaving and can lower t1. With
// numerator 2, denominator 4 and [0, 1], t0 becomes 0.5.
bool clip_slab(float denominator, float numerator, float& t0, float& t1) {
    if (denominator > 0.0f) {
        // Testing the far bound first keeps t0 <= t1. If t1 is FLT_MAX the product may overflow to
        // infinity; the comparison is then simply false, as it should be.
        if (numerator > denominator * t1) return false;
        if (numerator > denominator * t0) t0 = numerator / denominator;
        return true;
    }
    if (denominator < 0.0f) {
        if (numerator > denominator * t0) return false;
        if (numerator > denominator * t1) t1 = numerator / denominator;
        return true;
    }
    // Parallel to the face: no t changes the outcome, so the line is kept only if it already lies
    // on the inner side.
    return numerator <= 0.0f;
}

// For o.x = -3, d.x = 6 and h.x = 1, the low x face gives t0 = 2/6 and the high one t1 = -4/-6, so
// [0, 1] becomes [1/3, 2/3]. The chain stops at the first rejecting face, so after false t0 and t1
// may be partly clipped and should not be used.
bool clip_line_box(const Vector4& o, const Vector4& d, const Vector4& h, float& t0, float& t1) {
    const float s0 = t0, s1 = t1;
    const bool kept = clip_slab(d.x, -o.x - h.x, t0, t1) && clip_slab(-d.x, o.x - h.x, t0, t1) &&
                      clip_slab(d.y, -o.y - h.y, t0, t1) && clip_slab(-d.y, o.y - h.y, t0, t1) &&
                      clip_slab(d.z, -o.z - h.z, t0, t1) && clip_slab(-d.z, o.z - h.z, t0, t1);
    return kept && (t0 != s0 || t1 != s1);
}

// Unlike clip_line_box, this accepts a segment wholly inside the box and returns its own ends as
// entry and exit.
bool clip_seg_aabb(const Vector4& c, const Vector4& h, const Vector4& start, const Vector4& delta,
                   Vector4* entry, Vector4* exit) {
    const Vector4 end = start + delta;
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float lo = comp(c, k) - comp(h, k), hi = comp(c, k) + comp(h, k);
        const float s = comp(start, k), e = comp(end, k);
        // Signed distances of start and end from the high and low planes, positive outside. For
        // the box [-1, 1], s = -3 and e = 3, the low plane gives 2 and -4, so t = 2/6 is the
        // entry.
        const float dist[2][2] = {{s - hi, e - hi}, {lo - s, lo - e}};
        for (const auto& ab : dist) {
            const float a = ab[0], b = ab[1];
            // Parallel to this plane: dividing by a - b is impossible, and a segment outside it is
            // not rejected here but by the midpoint test after the loops.
            if (a == b) continue;
            const float t = a / (a - b);
            if (b > 0.0f && t < t1) t1 = t;
            if (a > 0.0f && t > t0) t0 = t;
            if (t0 > t1) return false;
        }
    }
    if (!isect_point_aabb(c, h, start + delta * ((t0 + t1) * 0.5f))) return false;
    if (entry != nullptr) *entry = start + delta * t0;
    if (exit != nullptr) *exit = start + delta * t1;
    return true;
}

bool clip_ray_aabb(const Vector4& c, const Vector4& h, const Vector4& origin, const Vector4& direction,
                   Vector4* entry, Vector4* exit) {
    const Vector4 lo = origin - c;
    float t0 = 0.0f, t1 = FLT_MAX;
    if (!clip_line_box(Vector4(lo.x, lo.y, lo.z), direction, h, t0, t1)) return false;
    // When the origin is in the box, the entry is the origin itself. A zero direction from inside
    // never gets here, since the interval does not change.
    if (entry != nullptr) *entry = t0 > 0.0f ? origin + direction * t0 : origin;
    if (exit != nullptr) *exit = origin + direction * t1;
    return true;
}
