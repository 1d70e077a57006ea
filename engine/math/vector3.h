/*
 * Small arithmetic is inline, while division, length, angle and basis operations are only
 * declared. Operators such as + and * return a new vector; the compound operators and the named
 * add, sub and scale change the object in place. Equality compares float values but ordering works
 * on bit patterns, so the two can disagree, for instance on 0.0f and -0.0f.
 */
#pragma once
// Three-component float vector: positions, directions, velocities, colours.

#include <cfloat>

class Matrix3;

class Vector3 {
public:
    // data() hands out &x as the start of three consecutive floats, so these members must stay
    // adjacent and in this order.
    float x, y, z;

    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    void set(float ax, float ay, float az) {
        x = ax;
        y = ay;
        z = az;
    }
    float* data() { return &x; }
    const float* data() const { return &x; }
    // There is no range check: 0 gives x, 1 gives y, and any other index gives z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    // Exact comparison without tolerance: 0.0f equals -0.0f, and a vector holding a NaN is unequal
    // even to itself.
    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }
    // Total order on the raw bit patterns (z, then y, then x), for keys.
    bool operator<(const Vector3& v) const;
    bool operator<=(const Vector3& v) const;
    bool operator>(const Vector3& v) const;
    bool operator>=(const Vector3& v) const;

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    Vector3 operator/(float s) const;  // s == 0 gives FLT_MAX components
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    // Each component reads only its own counterpart, so v may be this same object: a += a doubles
    // a.
    Vector3& operator+=(const Vector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s);

    void add(const Vector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void add(float ax, float ay, float az) {
        x += ax;
        y += ay;
        z += az;
    }
    void sub(const Vector3& v) {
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

    float dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed product: (1,0,0) cross (0,1,0) gives (0,0,1). The result is a new object, so a
    // = a.cross(b) reads the old a throughout.
    Vector3 cross(const Vector3& v) const {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    Vector3 unit_cross(const Vector3& v) const;
    // Avoids the square root, which is enough when lengths are only compared with each other.
    float squared_length() const { return x * x + y * y + z * z; }
    float length() const;
    // Scales to unit length when longer than epsilon; returns the old length
    // or 0 (vector unchanged).
    float normalize(float epsilon = 1e-6f);

    Vector3 project(const Vector3& v) const;
    float angle_between(const Vector3& v) const;
    void to_spherical(float* azimuth, float* polar, float* radius) const;
    void set_spherical(float azimuth, float polar, float radius);
    void rotate_x(float angle);
    void rotate_y(float angle);
    void rotate_z(float angle);
    void transform(const Matrix3& m);  // this = M this

    static void orthonormalize(Vector3& u, Vector3& v, Vector3& w);
    static void generate_orthonormal_basis(Vector3& u, Vector3& v, Vector3& direction, bool unit);
};

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

void cross(Vector3& out, const Vector3& a, const Vector3& b);
void lerp(Vector3& out, const Vector3& a, const Vector3& b, float t);
float distance(const Vector3& a, const Vector3& b);
