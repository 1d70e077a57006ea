/*
 * Carries out the heavier four-component operations, mostly by copying x, y and z into a Vector3,
 * running its operation and copying the result back. The w component is treated apart: division
 * and set_spherical keep it, normalize clears it, and results built from a Vector3 get 0.
 */
#include "engine/math/vector4.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

Vector3 xyz(const Vector4& v) { return Vector3(v.x, v.y, v.z); }

// -1, 0 or 1 comparing the raw patterns of z, y, x, then w.
int compare_bits(const Vector4& a, const Vector4& b) {
    const float av[4] = {a.z, a.y, a.x, a.w};
    const float bv[4] = {b.z, b.y, b.x, b.w};
    for (int i = 0; i < 4; ++i) {
        // The patterns compare as unsigned integers, so negative floats sort above positive ones:
        // -1.0f is 0xBF800000 and 1.0f is 0x3F800000.
        uint32_t ab = std::bit_cast<uint32_t>(av[i]);
        uint32_t bb = std::bit_cast<uint32_t>(bv[i]);
        if (ab != bb) return ab < bb ? -1 : 1;
    }
    return 0;
}

}  // namespace

bool Vector4::operator<(const Vector4& v) const { return compare_bits(*this, v) < 0; }
bool Vector4::operator<=(const Vector4& v) const { return compare_bits(*this, v) <= 0; }
bool Vector4::operator>(const Vector4& v) const { return compare_bits(*this, v) > 0; }
bool Vector4::operator>=(const Vector4& v) const { return compare_bits(*this, v) >= 0; }

Vector4 Vector4::operator/(float s) const {
    // The test also matches -0.0f. The signs of x, y and z play no part in this result, and w is
    // kept.
    if (s == 0.0f) return Vector4(FLT_MAX, FLT_MAX, FLT_MAX, w);
    float inv = 1.0f / s;
    return Vector4(x * inv, y * inv, z * inv, w);
}

Vector4& Vector4::operator/=(float s) {
    *this = *this / s;
    return *this;
}

void Vector4::divide(float s) {
    // With s equal to 0, inv is infinite: non-zero components become infinite and zero ones NaN.
    float inv = 1.0f / s;
    x *= inv;
    y *= inv;
    z *= inv;
}

Vector4 Vector4::unit_cross(const Vector4& v) const { return Vector4(xyz(*this).unit_cross(xyz(v))); }

float Vector4::length() const { return xyz(*this).length(); }

float Vector4::normalize(float epsilon) {
    // Cleared before the length test, so w ends as 0 even when the vector is too short to be
    // scaled.
    w = 0.0f;
    Vector3 v = xyz(*this);
    float len = v.normalize(epsilon);
    set(v.x, v.y, v.z);
    return len;
}

Vector4 Vector4::project(const Vector4& v) const { return Vector4(xyz(*this).project(xyz(v))); }

float Vector4::angle_between(const Vector4& v) const { return xyz(*this).angle_between(xyz(v)); }

void Vector4::to_spherical(float* azimuth, float* polar, float* radius) const {
    xyz(*this).to_spherical(azimuth, polar, radius);
}

void Vector4::set_spherical(float azimuth, float polar, float radius) {
    Vector3 v;
    v.set_spherical(azimuth, polar, radius);
    set(v.x, v.y, v.z);
}

void Vector4::orthonormalize(Vector4& u, Vector4& v, Vector4& w) {
    Vector3 a = xyz(u), b = xyz(v), c = xyz(w);
    Vector3::orthonormalize(a, b, c);
    u = Vector4(a);
    v = Vector4(b);
    w = Vector4(c);
}

void Vector4::generate_orthonormal_basis(Vector4& u, Vector4& v, Vector4& direction, bool unit) {
    Vector3 a, b, d = xyz(direction);
    Vector3::generate_orthonormal_basis(a, b, d, unit);
    // With unit set, direction is left untouched. Otherwise its x, y and z are replaced by those
    // of d and its w stays.
    if (!unit) direction.set(d.x, d.y, d.z);
    u = Vector4(a);
    v = Vector4(b);
}
