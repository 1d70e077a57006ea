/*
 * Orders, scales, normalises, projects and turns 3D vectors, converts them to and from spherical
 * coordinates, and builds orthonormal frames. The frame builders and unit_cross rely on normalize,
 * which leaves a vector no longer than its epsilon unchanged and returns 0. The spherical pair
 * shares one convention: polar is measured from the xy plane and is negative towards +z.
 */
#include "engine/math/vector3.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/math/math_util.h"
#include "engine/math/matrix3.h"

namespace {

// -1, 0 or 1 comparing the raw patterns of z, then y, then x.
int compare_bits(const Vector3& a, const Vector3& b) {
    const float av[3] = {a.z, a.y, a.x};
    const float bv[3] = {b.z, b.y, b.x};
    for (int i = 0; i < 3; ++i) {
        // Patterns compare as unsigned integers, so this is a consistent sort order but not a
        // numeric one: -1.0 (0xBF800000) ranks above 1.0 (0x3F800000), and -0.0 differs from 0.0.
        uint32_t ab = std::bit_cast<uint32_t>(av[i]);
        uint32_t bb = std::bit_cast<uint32_t>(bv[i]);
        if (ab != bb) return ab < bb ? -1 : 1;
    }
    return 0;
}

}  // namespace

bool Vector3::operator<(const Vector3& v) const { return compare_bits(*this, v) < 0; }
bool Vector3::operator<=(const Vector3& v) const { return compare_bits(*this, v) <= 0; }
bool Vector3::operator>(const Vector3& v) const { return compare_bits(*this, v) > 0; }
bool Vector3::operator>=(const Vector3& v) const { return compare_bits(*this, v) >= 0; }

Vector3 Vector3::operator/(float s) const {
    // A zero divisor gives a huge finite vector instead of infinities or NaN.
    if (s == 0.0f) return Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    float inv = 1.0f / s;
    return Vector3(x * inv, y * inv, z * inv);
}

Vector3& Vector3::operator/=(float s) {
    *this = *this / s;
    return *this;
}

// Has no zero test, unlike operator/, so s must be nonzero.
void Vector3::divide(float s) {
    float inv = 1.0f / s;
    x *= inv;
    y *= inv;
    z *= inv;
}

Vector3 Vector3::unit_cross(const Vector3& v) const {
    Vector3 c = cross(v);
    c.normalize(1e-6f);
    return c;
}

float Vector3::length() const { return std::sqrt(x * x + y * y + z * z); }

float Vector3::normalize(float epsilon) {
    float len = std::sqrt(x * x + y * y + z * z);
    // The return value is the length before scaling, so a caller can tell 0, meaning not
    // normalised, from success.
    if (len > epsilon) {
        float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        return len;
    }
    return 0.0f;
}

// Projects v onto this, which need not be unit length: for this = (2, 0, 0) and v = (3, 4, 0), d =
// 4, k = 6 / 4 = 1.5 and the result is (3, 0, 0).
Vector3 Vector3::project(const Vector3& v) const {
    float d = dot(*this);
    if (d > -1e-5f && d < 1e-5f) return Vector3(0.0f, 0.0f, 0.0f);
    float k = dot(v) / d;
    return *this * k;
}

float Vector3::angle_between(const Vector3& v) const {
    float g = v.length() * length();
    // A zero vector has no direction; the angle is taken as 0.
    if (g == 0.0f) return 0.0f;
    float c = dot(v) / g;
    return safe_acos(c);
}

void Vector3::to_spherical(float* azimuth, float* polar, float* radius) const {
    float r2 = x * x + y * y + z * z;
    // Below a radius of 0.001 the direction is treated as undefined and fixed angles are returned.
    if (r2 < 1e-6f) {
        if (azimuth) *azimuth = 0.0f;
        if (polar) *polar = HALF_PI;
        if (radius) *radius = 0.0f;
        return;
    }
    float az = math_atan2(y, x);
    // Moves negative angles up one turn: for (0, -1, 0), -PI / 2 becomes 3 PI / 2.
    if (az < 0.0f) az += TWO_PI;
    else if (az > TWO_PI) az -= TWO_PI;
    float r = std::sqrt(r2);
    if (azimuth) *azimuth = az;
    if (polar) *polar = safe_acos(z / r) - HALF_PI;
    if (radius) *radius = r;
}

void Vector3::set_spherical(float azimuth, float polar, float radius) {
    // Undoes the HALF_PI shift of to_spherical, so polar = 0 gives sp = 1 and z = 0.
    float p = HALF_PI + polar;
    float sp = std::sin(p);
    x = radius * sp * std::cos(azimuth);
    y = radius * sp * std::sin(azimuth);
    z = radius * std::cos(p);
}

void Vector3::rotate_x(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // Both results need the old y and z, so neither is stored until both are known. A positive
    // angle turns y towards z.
    float ny = c * y - s * z;
    float nz = c * z + s * y;
    y = ny;
    z = nz;
}

void Vector3::rotate_y(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    float nx = c * x + s * z;
    float nz = c * z - s * x;
    x = nx;
    z = nz;
}

void Vector3::rotate_z(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    float nx = c * x - s * y;
    float ny = c * y + s * x;
    x = nx;
    y = ny;
}

void Vector3::transform(const Matrix3& m) { *this = m * *this; }

// Gram-Schmidt in a fixed order: u keeps its direction, v loses its part along u, and w loses its
// parts along both. u and v must be unit length before they are projected on.
void Vector3::orthonormalize(Vector3& u, Vector3& v, Vector3& w) {
    u.normalize(1e-6f);
    v -= u * u.dot(v);
    v.normalize(1e-6f);
    float uw = u.dot(w);
    float vw = v.dot(w);
    w -= u * uw;
    w -= v * vw;
    w.normalize(1e-6f);
}

void Vector3::generate_orthonormal_basis(Vector3& u, Vector3& v, Vector3& direction, bool unit) {
    if (!unit) direction.normalize(1e-6f);
    // Leaves out the smaller of x and y, so for a unit direction the squares under the root sum to
    // at least 1/2. Direction (0, 0, 1) gives u = (-1, 0, 0) and v = (0, -1, 0).
    if (std::fabs(direction.y) <= std::fabs(direction.x)) {
        float inv = 1.0f / std::sqrt(direction.x * direction.x + direction.z * direction.z);
        u = Vector3(-direction.z * inv, 0.0f, direction.x * inv);
    } else {
        float inv = 1.0f / std::sqrt(direction.y * direction.y + direction.z * direction.z);
        u = Vector3(0.0f, direction.z * inv, -direction.y * inv);
    }
    // Already unit length, being the cross product of two perpendicular unit vectors.
    v = direction.cross(u);
}

void cross(Vector3& out, const Vector3& a, const Vector3& b) { out = a.cross(b); }

// t is not clamped, so values outside 0 to 1 extrapolate.
void lerp(Vector3& out, const Vector3& a, const Vector3& b, float t) { out = a + (b - a) * t; }

float distance(const Vector3& a, const Vector3& b) { return (b - a).length(); }
