#pragma once
// Four-component float vector. In the three-component operations w marks a
// point (non-zero) or a direction (0); the four-component family
// (add, sub, scale, add_scaled, clamp) treats all four alike.

#include <cfloat>

#include "engine/math/vector3.h"

class Vector4 {
public:
    float x, y, z, w;

    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float ax, float ay, float az) : x(ax), y(ay), z(az), w(0.0f) {}
    Vector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    explicit Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}

    void set(float ax, float ay, float az) {
        x = ax;
        y = ay;
        z = az;
    }
    void set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
    }
    Vector4& clear_w() {
        w = 0.0f;
        return *this;
    }
    float* data() { return &x; }
    const float* data() const { return &x; }

    bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4& v) const { return !(*this == v); }
    // Total order on the raw bit patterns (z, y, x, then w), for keys.
    bool operator<(const Vector4& v) const;
    bool operator<=(const Vector4& v) const;
    bool operator>(const Vector4& v) const;
    bool operator>=(const Vector4& v) const;

    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, point_w(v)); }
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, point_w(v)); }
    Vector4 operator*(float s) const { return Vector4(x * s, y * s, z * s, w); }
    Vector4 operator/(float s) const;  // s == 0 gives FLT_MAX in x, y, z
    Vector4 operator-() const { return Vector4(-x, -y, -z, w); }
    Vector4& operator+=(const Vector4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector4& operator-=(const Vector4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector4& operator/=(float s);

    void add(const Vector4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void add(float ax, float ay, float az) {
        x += ax;
        y += ay;
        z += az;
    }
    void sub(const Vector4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void divide(float s);  // times 1/s, no zero test

    float dot(const Vector4& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector4 cross(const Vector4& v) const {
        return Vector4(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x, 0.0f);
    }
    Vector4 unit_cross(const Vector4& v) const;
    float squared_length() const { return x * x + y * y + z * z; }
    float length() const;
    // w becomes 0; scales x, y, z to unit length when longer than epsilon;
    // returns the old length or 0.
    float normalize(float epsilon = 1e-6f);

    Vector4 project(const Vector4& v) const;
    float angle_between(const Vector4& v) const;
    void to_spherical(float* azimuth, float* polar, float* radius) const;
    void set_spherical(float azimuth, float polar, float radius);

    static void orthonormalize(Vector4& u, Vector4& v, Vector4& w);
    static void generate_orthonormal_basis(Vector4& u, Vector4& v, Vector4& direction, bool unit);

    // All four components; this must not be v0.
    void add(const Vector4& v0, const Vector4& v1);
    void sub(const Vector4& v0, const Vector4& v1);
    void scale(const Vector4& v0, float s);
    void add_scaled(const Vector4& v, float s);
    void clamp(float low, float high);

private:
    float point_w(const Vector4& v) const { return (w != 0.0f || v.w != 0.0f) ? 1.0f : 0.0f; }
};

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }
