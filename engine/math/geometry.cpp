/*
 * Converts boxes and triangles between their compact forms and explicit bounds, corners, edges and
 * normals. Axis-aligned corners go through obb_corners with unit axes, so both box kinds share one
 * corner order.
 */
#include "engine/math/geometry.h"

void aabb_min_max(const Vector4& centre, const Vector4& half_extent, float min[3], float max[3]) {
    min[0] = centre.x - half_extent.x;
    min[1] = centre.y - half_extent.y;
    min[2] = centre.z - half_extent.z;
    max[0] = centre.x + half_extent.x;
    max[1] = centre.y + half_extent.y;
    max[2] = centre.z + half_extent.z;
}

void tri_edges(const Vector4& v0, const Vector4& v1, const Vector4& v2, Vector4& e1, Vector4& e2) {
    // e1 is written before v0 is read again, so it must not be the same object as v0.
    e1 = v1 - v0;
    e2 = v2 - v0;
}

void tri_vertices(const Vector4& v0, const Vector4& e1, const Vector4& e2, Vector4& v1, Vector4& v2) {
    v1 = v0 + e1;
    v2 = v0 + e2;
}

namespace {

// Signs of the x, y and z offsets of each corner.
constexpr float SIGNS[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

}  // namespace

void aabb_corners(const Vector4& centre, const Vector4& half_extent, Vector4 corners[8]) {
    obb_corners(centre, half_extent.x, half_extent.y, half_extent.z, Vector4(1.0f, 0.0f, 0.0f),
                Vector4(0.0f, 1.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f), corners);
}

void obb_corners(const Vector4& centre, float hx, float hy, float hz, const Vector4& axis0,
                 const Vector4& axis1, const Vector4& axis2, Vector4 corners[8]) {
    // The axes are scaled once and then added or subtracted by sign. Corner 5 has signs (+, -, +),
    // so it is centre + ox - oy + oz.
    const Vector4 ox = axis0 * hx, oy = axis1 * hy, oz = axis2 * hz;
    for (int i = 0; i < 8; ++i) {
        Vector4 c = centre;
        c = SIGNS[i][0] > 0 ? c + ox : c - ox;
        c = SIGNS[i][1] > 0 ? c + oy : c - oy;
        c = SIGNS[i][2] > 0 ? c + oz : c - oz;
        corners[i] = c;
    }
}

Vector4 segment_delta(const Vector4& start, const Vector4& end) { return end - start; }

Vector4 triangle_normal(const Vector4& v0, const Vector4& v1, const Vector4& v2) {
    // Both edges are negated compared with v1 - v0 and v2 - v0; the two signs cancel in the cross
    // product, so the direction is unchanged.
    return (v0 - v1).unit_cross(v0 - v2);
}
