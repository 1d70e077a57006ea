#pragma once
// Rotation quaternion (x, y, z, w), w the scalar part; Hamilton product.
// R(q) acts on column vectors and R(a b) = R(a) R(b).

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class Matrix3;
class Matrix4;

class Quaternion {
public:
    float x, y, z, w;

    static const Quaternion IDENTITY;
    static const Quaternion ZERO;

    Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    void set(float ax, float ay, float az, float aw) {
        x = ax;
        y = ay;
        z = az;
        w = aw;
    }
    void set(const Quaternion& q) { *this = q; }
    void set_identity() { *this = IDENTITY; }
    bool is_valid() const { return true; }

    Quaternion operator+(const Quaternion& q) const { return Quaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
    Quaternion operator-(const Quaternion& q) const { return Quaternion(x - q.x, y - q.y, z - q.z, w - q.w); }
    Quaternion operator-() const { return Quaternion(-x, -y, -z, -w); }
    Quaternion operator*(float s) const { return Quaternion(x * s, y * s, z * s, w * s); }
    Quaternion operator*(const Quaternion& q) const;  // Hamilton product this q
    Quaternion& operator*=(const Quaternion& q) {
        *this = *this * q;
        return *this;
    }

    float dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float norm() const { return x * x + y * y + z * z + w * w; }
    void normalize();  // no test for zero
    Quaternion conjugate() const { return Quaternion(-x, -y, -z, w); }
    // The inverse of a unit quaternion: the conjugate.
    Quaternion unit_inverse() const { return conjugate(); }
    Quaternion inverse() const;  // ZERO when norm <= 0

    // R(q) of a unit quaternion.
    Matrix3 to_matrix3() const;
    void to_matrix3(Matrix3& out) const;
    Matrix4 to_matrix4() const;
    void from_matrix3(const Matrix3& m);  // not normalised
    void from_matrix4(const Matrix4& m);

    Vector4 get_x_axis() const;  // columns of R(q), w = 0
    Vector4 get_y_axis() const;
    void to_axes(Vector4& x_axis, Vector4& y_axis, Vector4& z_axis) const;
    // Columns of R(q) with the factor 2 / norm, so they hold for any length
    // (zero vectors' terms when the norm is 0).
    Vector4 get_x_axis_any_length() const;
    Vector4 get_y_axis_any_length() const;
    // The three axes as the rows of a Matrix3 (R(q) transposed).
    Matrix3 to_axes_transposed() const;
    void from_axes(const Vector4& x_axis, const Vector4& y_axis, const Vector4& z_axis);
    void from_axes(const Vector3& x_axis, const Vector3& y_axis, const Vector3& z_axis);
    void from_two_axes(const Vector4& a, const Vector4& b);

    void from_axis_angle(float ax, float ay, float az, float angle);  // axis normalised
    void from_angle_axis(float angle, const Vector3& axis);           // axis as given
    void to_angle_axis(float& angle, Vector3& axis) const;
    void to_angle_axis(float& angle, Vector4& axis) const;

    // The angle is wrapped into one turn; this = from_axis_angle(axis) this.
    void rotate(float ax, float ay, float az, float angle);
    void rotate_x(float angle) { rotate(1.0f, 0.0f, 0.0f, angle); }
    void rotate_z(float angle) { rotate(0.0f, 0.0f, 1.0f, angle); }
    void set_euler(float ax, float ay, float az);     // qx qy qz
    void rotate_euler(float ax, float ay, float az);  // qx qy qz this
    void rotate_by_matrix3(const Matrix3& m);         // this from_matrix3(m)
    void to_euler_xyz(float* ax, float* ay, float* az) const;

    Vector3 rotate_vector(const Vector3& v) const;
    Vector4 rotate_vector(const Vector4& v) const;

    Quaternion exp() const;
    Quaternion log() const;

    // The animation player's form: no sign flip, so p . q < 0 runs the long arc.
    static void slerp(Quaternion& out, const Quaternion& p, const Quaternion& q, float t);
    static void slerp(Quaternion& out, float t, const Quaternion& p, const Quaternion& q);
    static void slerp_extra_spins(Quaternion& out, float t, const Quaternion& p, const Quaternion& q,
                                  int spins);
    static void squad_control_points(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2,
                                     Quaternion& a, Quaternion& b);
    static void squad(Quaternion& out, float t, const Quaternion& p, const Quaternion& a, const Quaternion& b,
                      const Quaternion& q);
};

inline Quaternion operator*(float s, const Quaternion& q) { return q * s; }
