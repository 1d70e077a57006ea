/*
 * Box queries on a static mesh let the tree's callbacks sum face normals, and finish_normal turns
 * that sum into the result. For a placed mesh the query is taken into local space, so the stored
 * tree is walked unchanged. Box queries then return to world space to test the candidate faces,
 * while segment and ray queries find their hit in local space and convert only the outputs. The
 * conversions to local space divide by the scale, so usable_scale must pass before they run.
 */
#pragma once
// Queries of a triangle mesh held in a kd-tree against axis-aligned boxes,
// oriented boxes, segments and rays. A static mesh is queried as stored; a
// transformed mesh is placed by a position T, unit axes A0..A2 and a per-axis
// scale S: the local point l is at T + S_x l_x A0 + S_y l_y A1 + S_z l_z A2.
// Every output may be null. Kept inline: the queries sit between the tree
// code and the collision faces.

#include "engine/collision/kdtree_tri.h"
#include "engine/math/isect_prim.h"
#include "engine/math/isect_tri.h"
#include "engine/math/vector4.h"
#include "engine/system/base/check.h"
#include "engine/util/kdtree_code.h"

#include <cfloat>
#include <cmath>

// Inverts the placement by projecting on each axis and dividing by its scale, which works only
// because the axes are unit and perpendicular and no scale is zero. With T = (10, 0, 0), world
// axes and S_x = 2, the point x = 14 gives (14 - 10) / 2 = 2.
inline Vector4 tribvh_to_local_point(const Vector4& p, const Vector4& t, const Vector4* axes,
                                     const Vector4& s) {
    const Vector4 d = p - t;
    return Vector4(axes[0].dot(d) / s.x, axes[1].dot(d) / s.y, axes[2].dot(d) / s.z, 0.0f);
}

// A direction takes no translation and is not renormalised, so a parameter along O + r D means the
// same in local and world space.
inline Vector4 tribvh_to_local_dir(const Vector4& v, const Vector4* axes, const Vector4& s) {
    return Vector4(axes[0].dot(v) / s.x, axes[1].dot(v) / s.y, axes[2].dot(v) / s.z, 0.0f);
}

// The scale is applied to the local components before the axes rotate them; w is cleared so that
// the axes' w cannot leak into the result.
inline Vector4 tribvh_to_world_dir(const Vector4& l, const Vector4* axes, const Vector4& s) {
    Vector4 w = axes[0] * (s.x * l.x);
    w += axes[1] * (s.y * l.y);
    w += axes[2] * (s.z * l.z);
    w.w = 0.0f;
    return w;
}

inline Vector4 tribvh_to_world_point(const Vector4& l, const Vector4& t, const Vector4* axes,
                                     const Vector4& s) {
    Vector4 w = tribvh_to_world_dir(l, axes, s);
    w += t;
    w.w = 0.0f;
    return w;
}

namespace tribvh_detail {

// The summed normal doubles as the hit flag: a zero sum, as when no face was touched, returns
// false and leaves the output unwritten.
inline bool finish_normal(const Vector4& sum, Vector4* normal) {
    if (sum.squared_length() == 0.0f) return false;
    if (normal != nullptr) {
        Vector4 n = sum;
        n.normalize(1e-6f);
        *normal = n;
    }
    return true;
}

// Negative scales pass, since they only mirror the mesh; zero is refused because the conversion to
// local space divides by each component.
inline bool usable_scale(const Vector4& s) { return s.x != 0.0f && s.y != 0.0f && s.z != 0.0f; }

// A transformed mesh's faces tested in world space against a world box.
struct WorldBoxQuery {
    // Mesh position and scale, used to place each candidate face in the world.
    Vector4 t, s;
    // Borrowed from the caller, as is box_axes, so both need only outlive the tree walk.
    const Vector4* axes;
    Vector4 centre, half;
    const Vector4* box_axes;  // null: axis-aligned
    float orientation;        // -1 when the scale mirrors, so normals keep their side
    // Gathers the oriented normals of the faces that pass the world test.
    Vector4 sum;
};

// The face's corner is placed as a point and its edges as directions, so the translation enters
// once. Hit and miss both return 0; the outcome is carried by q.sum alone.
inline std::int32_t world_face(const void* face, WorldBoxQuery& q) {
    const KDTreeFace& f = *static_cast<const KDTreeFace*>(face);
    const Vector4 v0 = tribvh_to_world_point(f.v0, q.t, q.axes, q.s);
    const Vector4 e1 = tribvh_to_world_dir(f.e1, q.axes, q.s);
    const Vector4 e2 = tribvh_to_world_dir(f.e2, q.axes, q.s);
    const bool hit = q.box_axes == nullptr ? isect_tri_aabb(q.centre, q.half, v0, e1, e2)
                                           : isect_tri_obb(q.centre, q.half, q.box_axes, v0, e1, e2);
    if (hit) {
        // Mirroring reverses the cross product. With S = (-1, 1, 1), edges along +x and +y become
        // -x and +y, whose cross points to -z; orientation -1 turns it back to +z, the local side.
        q.sum += e1.unit_cross(e2) * q.orientation;
        q.sum.w = 0.0f;
    }
    return 0;
}

// The box arguments are ignored because they are in local space, while the exact test uses the
// world box kept in the query.
inline std::int32_t world_face_aabb_cb(const Vector4&, const Vector4&, const void* face, void* user) {
    return world_face(face, *static_cast<WorldBoxQuery*>(user));
}

inline std::int32_t world_face_obb_cb(const Vector4&, const Vector4&, const Vector4*, const void* face,
                                      void* user) {
    return world_face(face, *static_cast<WorldBoxQuery*>(user));
}

// Runs a world box (box_axes null: axis-aligned) against a transformed mesh.
// With a uniform scale the box is still a box in local space and the tree is
// walked with it; otherwise with the local bounds of its corners. Each
// candidate face is then tested in world space.
inline bool scaled_box_query(KDTree& tree, const Vector4& t, const Vector4& s, const Vector4* axes,
                             const Vector4& centre, const Vector4& half, const Vector4* box_axes,
                             Vector4* normal) {
    // Must precede the conversions below, which divide by the scale; the normal stays unwritten.
    if (!usable_scale(s)) return false;
    static const Vector4 world[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};
    // An axis-aligned box borrows the world axes, so one path below serves both kinds of box.
    const Vector4* b = box_axes != nullptr ? box_axes : world;
    // The product is negative for one or three negative scales, the cases that mirror the mesh;
    // two negatives amount to a rotation and keep the sign at 1.
    WorldBoxQuery q{t, s, axes, centre, half, box_axes, s.x * s.y * s.z < 0.0f ? -1.0f : 1.0f, Vector4()};
    const Vector4 lc = tribvh_to_local_point(centre, t, axes, s);
    const float ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
    // Magnitudes are compared, so S = (-2, 2, 2) also counts as uniform.
    if (ax == ay && ay == az) {
        Vector4 la[3];
        bool aligned = true;
        for (int i = 0; i < 3; ++i) {
            // The conversion divides the unit axis by the scale; multiplying by its magnitude
            // restores unit length, as in 1 / 2 * 2 = 1.
            la[i] = tribvh_to_local_dir(b[i], axes, s) * ax;
            for (int k = 0; k < 3; ++k)
                if (la[i].data()[k] != (i == k ? 1.0f : 0.0f)) aligned = false;
        }
        // Half sizes are measured along the box's own axes, so they shrink by the common scale: a
        // half size of 4 at scale 2 becomes 2.
        const Vector4 lh(half.x / ax, half.y / ax, half.z / ax, 0.0f);
        if (aligned) tree.query_aabb(lc, lh, &q, world_face_aabb_cb);
        else tree.query_obb(lc, lh, la, &q, world_face_obb_cb);
    } else {
        Vector4 lh;
        for (int i = 0; i < 3; ++i) {
            // An uneven scale can shear the box. Summing the absolute parts of its three local
            // half edges bounds every corner: a world-aligned box of half size 1 on an unrotated
            // mesh with S = (2, 1, 1) gets local half sizes (0.5, 1, 1).
            const Vector4 a = tribvh_to_local_dir(b[i], axes, s) * half.data()[i];
            lh.x += std::fabs(a.x);
            lh.y += std::fabs(a.y);
            lh.z += std::fabs(a.z);
        }
        // These bounds may be looser than the box, but extra candidates are dropped by the world
        // test in world_face.
        tree.query_aabb(lc, lh, &q, world_face_aabb_cb);
    }
    return finish_normal(q.sum, normal);
}

// Expects hit.face to be non-null when a triangle is wanted. The point comes from the parameter,
// so o and d must be those the query ran with.
inline void write_linear_hit(const KDTreeNearestHit& hit, const Vector4& o, const Vector4& d,
                             KDTreeTriangle* tri, float* t, Vector4* point) {
    if (tri != nullptr) KDTreeFace::to_triangle(*hit.face, *tri);
    if (t != nullptr) *t = hit.t;
    if (point != nullptr) *point = o + d * hit.t;
}

inline bool linear_query(bool ray, KDTree& tree, const Vector4& o, const Vector4& d, KDTreeTriangle* tri,
                         float* t, Vector4* point) {
    KDTreeNearestHit hit;
    // The leaf function gets the whole hit as user data and the tree gets a pointer to its t, so
    // both work on the same parameter.
    const bool found = ray ? tree.query_ray_leaves(o, d, &hit, kdtree_tri_ray_nearest_leaf, &hit.t)
                           : tree.query_segment_leaves(o, d, &hit, kdtree_tri_segment_nearest_leaf, &hit.t);
    // The face is checked as well because write_linear_hit dereferences it; on a miss no output is
    // written.
    if (!found || hit.face == nullptr) return false;
    write_linear_hit(hit, o, d, tri, t, point);
    return true;
}

// Runs the query wholly in local space and converts the result. Since lengths along the line are
// not renormalised, t carries over: with S_x = 2, a world delta of 10 meeting x = 5 becomes a
// local delta of 5 meeting 2.5, and t is 0.5 in both.
inline bool scaled_linear_query(bool ray, KDTree& tree, const Vector4& tr, const Vector4& s,
                                const Vector4* axes, const Vector4& o, const Vector4& d, KDTreeTriangle* tri,
                                float* t, Vector4* point) {
    if (!usable_scale(s)) return false;
    const Vector4 lo = tribvh_to_local_point(o, tr, axes, s);
    const Vector4 ld = tribvh_to_local_dir(d, axes, s);
    KDTreeTriangle local;
    float lt;
    Vector4 lp;
    if (!linear_query(ray, tree, lo, ld, &local, &lt, &lp)) return false;
    if (tri != nullptr) {
        // Corners are placed one by one, while the normal is rebuilt from them, because an uneven
        // scale does not carry normals over as directions.
        tri->v0 = tribvh_to_world_point(local.v0, tr, axes, s);
        tri->v1 = tribvh_to_world_point(local.v1, tr, axes, s);
        tri->v2 = tribvh_to_world_point(local.v2, tr, axes, s);
        // The normal of the world triangle, on the side the local normal names.
        tri->normal = (tri->v1 - tri->v0).unit_cross(tri->v2 - tri->v0);
        // The same mirror correction as in WorldBoxQuery, applied to this one triangle.
        if (s.x * s.y * s.z < 0.0f) tri->normal = tri->normal * -1.0f;
        tri->normal.w = 0.0f;
    }
    if (t != nullptr) *t = lt;
    if (point != nullptr) *point = tribvh_to_world_point(lp, tr, axes, s);
    return true;
}

}  // namespace tribvh_detail

// Box and mesh share one space here, so the callback sums normals directly without a world test of
// its own.
inline bool isect_tribvh_aabb(KDTree& tree, const Vector4& centre, const Vector4& half, Vector4* normal) {
    Vector4 sum;
    tree.query_aabb(centre, half, &sum, kdtree_tri_aabb_normal);
    return tribvh_detail::finish_normal(sum, normal);
}

inline bool isect_tribvh_obb(KDTree& tree, const Vector4& centre, const Vector4& half,
                             const Vector4* box_axes, Vector4* normal) {
    Vector4 sum;
    tree.query_obb(centre, half, box_axes, &sum, kdtree_tri_obb_normal);
    return tribvh_detail::finish_normal(sum, normal);
}

// Passing null box axes selects the axis-aligned face test; the box is given in world space.
inline bool isect_tribvh_aabb_scaled(KDTree& tree, const Vector4& t, const Vector4& s, const Vector4* axes,
                                     const Vector4& centre, const Vector4& half, Vector4* normal) {
    return tribvh_detail::scaled_box_query(tree, t, s, axes, centre, half, nullptr, normal);
}

inline bool isect_tribvh_obb_scaled(KDTree& tree, const Vector4& t, const Vector4& s, const Vector4* axes,
                                    const Vector4& centre, const Vector4& half, const Vector4* box_axes,
                                    Vector4* normal) {
    return tribvh_detail::scaled_box_query(tree, t, s, axes, centre, half, box_axes, normal);
}

// The result is the nearest hit, with t as a fraction of delta.
inline bool isect_tribvh_seg(KDTree& tree, const Vector4& start, const Vector4& delta, KDTreeTriangle* tri,
                             float* t, Vector4* point) {
    return tribvh_detail::linear_query(false, tree, start, delta, tri, t, point);
}

// Here t counts in multiples of direction, so it is a distance only when direction has unit
// length.
inline bool isect_tribvh_ray(KDTree& tree, const Vector4& origin, const Vector4& direction,
                             KDTreeTriangle* tri, float* t, Vector4* point) {
    return tribvh_detail::linear_query(true, tree, origin, direction, tri, t, point);
}

inline bool isect_tribvh_seg_scaled(KDTree& tree, const Vector4& tr, const Vector4& s, const Vector4* axes,
                                    const Vector4& start, const Vector4& delta, KDTreeTriangle* tri, float* t,
                                    Vector4* point) {
    // A zero scale is stopped at this check, before the shared query makes the same test; the ray
    // version relies on the shared test alone. Either way the result is false and the outputs stay
    // unwritten.
    if (!FW_CHECK("math/isect_tribvh_v", tribvh_detail::usable_scale(s),
                  "(bvh_scale[0]!=0.0f) && (bvh_scale[1]!=0.0f) && (bvh_scale[2]!=0.0f)"))
        return false;
    return tribvh_detail::scaled_linear_query(false, tree, tr, s, axes, start, delta, tri, t, point);
}

inline bool isect_tribvh_ray_scaled(KDTree& tree, const Vector4& tr, const Vector4& s, const Vector4* axes,
                                    const Vector4& origin, const Vector4& direction, KDTreeTriangle* tri,
                                    float* t, Vector4* point) {
    return tribvh_detail::scaled_linear_query(true, tree, tr, s, axes, origin, direction, tri, t, point);
}
