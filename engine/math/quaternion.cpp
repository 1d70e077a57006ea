/*
 * Converts rotations between quaternions, matrices, axis and angle, and Euler angles, and
 * interpolates between them. Matrix results come from one helper, rotation: to_matrix3 gives it
 * the fixed factor 2 and so needs a unit quaternion, while from_quaternion divides by the norm and
 * takes any length. In a product the right operand acts first, so the side on which a new turn is
 * multiplied decides whether it follows or precedes the one held. For smooth curves,
 * squad_control_points uses log and exp to make the inner controls, which squad then blends with
 * three slerps.
 */
#include "engine/math/quaternion.h"

#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"

const Quaternion Quaternion::IDENTITY(0.0f, 0.0f, 0.0f, 1.0f);
const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

namespace {

// R(q) with the factor s in place of 2 / norm.
Matrix3 rotation(const Quaternion& q, float s) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // With s = 2, q = (0, 0, 0.7071, 0.7071) gives m00 = 1 - 2 * 0.5 = 0 and m10 = 2 * 0.5 = 1: x
    // turns onto y, a quarter turn about z.
    return Matrix3(1.0f - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), s * (x * y + w * z),
                   1.0f - s * (x * x + z * z), s * (y * z - w * x), s * (x * z - w * y), s * (y * z + w * x),
                   1.0f - s * (x * x + y * y));
}

// Past a right angle and below this |sin a|, p and q are (nearly) one
// rotation written with opposite signs: the angle from acos is too coarse
// there for the long arc's weights (about 1/sin a each) to mean anything.
constexpr float NEAR_OPPOSITE_SIN = 1e-2f;

bool near_opposite(float a, float sin_a) { return a > HALF_PI && std::fabs(sin_a) < NEAR_OPPOSITE_SIN; }

// Interpolate towards -q instead, along the short arc of at most about a
// degree, and keep the result unit length.
void slerp_opposite(Quaternion& out, float t, const Quaternion& p, const Quaternion& q) {
    // At t = 1 this is -q, the same rotation as q.
    Quaternion r = p * (1.0f - t) - q * t;
    float n = r.norm();
    // norm() is the squared length, hence the root. If the two terms cancel exactly there is no
    // direction to keep, and p is returned.
    out = n > 0.0f ? r * (1.0f / std::sqrt(n)) : p;
}

}  // namespace

void Matrix3::from_quaternion(const Quaternion& q) {
    // A zero quaternion gets the factor 0, which leaves the identity matrix instead of dividing by
    // zero.
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    *this = rotation(q, n > 0.0f ? 2.0f / n : 0.0f);
}

Quaternion Quaternion::operator*(const Quaternion& q) const {
    return Quaternion(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                      w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z);
}

void Quaternion::normalize() {
    float len = std::sqrt(norm());
    x /= len;
    y /= len;
    z /= len;
    w /= len;
}

Quaternion Quaternion::inverse() const {
    float n = norm();
    if (n <= 0.0f) return ZERO;
    // The conjugate over the squared length: (0, 0, 0, 2) has n = 4 and gives w = 0.5, and 2 * 0.5
    // = 1.
    return Quaternion(-x / n, -y / n, -z / n, w / n);
}

Matrix3 Quaternion::to_matrix3() const { return rotation(*this, 2.0f); }

void Quaternion::to_matrix3(Matrix3& out) const { out = to_matrix3(); }

Matrix4 Quaternion::to_matrix4() const { return Matrix4(to_matrix3()); }

// For a rotation matrix, trace + 1 equals 4 w^2, so a positive trace means |w| > 0.5 and dividing
// by s is well conditioned. The identity has trace 3, so s = 2, w = 1 and t = 0.25.
void Quaternion::from_matrix3(const Matrix3& m) {
    float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = 0.5f * s;
        float t = 0.5f / s;
        x = (m.m[2][1] - m.m[1][2]) * t;
        y = (m.m[0][2] - m.m[2][0]) * t;
        z = (m.m[1][0] - m.m[0][1]) * t;
        return;
    }
    static const int next[3] = {1, 2, 0};
    // Here w may be near zero, so the component with the largest diagonal element is solved first
    // to keep s large; j and k follow i cyclically. A half turn about x has the diagonal (1, -1,
    // -1): i = 0, s = 2, x = 1 and w = 0. w can come out negative on this path.
    int i = 0;
    if (m.m[1][1] > m.m[0][0]) i = 1;
    if (m.m[2][2] > m.m[i][i]) i = 2;
    int j = next[i], k = next[j];
    float s = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1.0f);
    float v[3];
    v[i] = 0.5f * s;
    float t = 0.5f / s;
    w = (m.m[k][j] - m.m[j][k]) * t;
    v[j] = (m.m[i][j] + m.m[j][i]) * t;
    v[k] = (m.m[i][k] + m.m[k][i]) * t;
    x = v[0];
    y = v[1];
    z = v[2];
}

void Quaternion::from_matrix4(const Matrix4& m) {
    from_matrix3(Matrix3(m.m[0][0], m.m[0][1], m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2], m.m[2][0],
                         m.m[2][1], m.m[2][2]));
}

Vector4 Quaternion::get_x_axis() const {
    Vector4 v;
    to_matrix3().get_column(0, v);
    return v;
}

Vector4 Quaternion::get_y_axis() const {
    Vector4 v;
    to_matrix3().get_column(1, v);
    return v;
}

void Quaternion::to_axes(Vector4& x_axis, Vector4& y_axis, Vector4& z_axis) const {
    Matrix3 r = to_matrix3();
    r.get_column(0, x_axis);
    r.get_column(1, y_axis);
    r.get_column(2, z_axis);
}

Vector4 Quaternion::get_x_axis_any_length() const {
    Matrix3 r;
    r.from_quaternion(*this);
    Vector4 v;
    r.get_column(0, v);
    return v;
}

Vector4 Quaternion::get_y_axis_any_length() const {
    Matrix3 r;
    r.from_quaternion(*this);
    Vector4 v;
    r.get_column(1, v);
    return v;
}

Matrix3 Quaternion::to_axes_transposed() const { return to_matrix3().transposed(); }

void Quaternion::from_axes(const Vector4& a, const Vector4& b, const Vector4& c) {
    // The axes become the columns of the matrix, so they should be orthonormal and right-handed.
    from_matrix3(Matrix3(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z));
}

void Quaternion::from_axes(const Vector3& a, const Vector3& b, const Vector3& c) {
    from_matrix3(Matrix3(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z));
}

// a becomes the x axis, b x a the y axis, and b less its part along a the z axis. Nothing is
// normalised, so a and b should be perpendicular unit vectors. With a = (1, 0, 0) and b = (0, 0,
// 1), y is (0, 1, 0) and the result is the identity.
void Quaternion::from_two_axes(const Vector4& a, const Vector4& b) {
    Vector4 ba = b.cross(a);
    from_axes(a, ba, a.cross(ba));
}

void Quaternion::from_axis_angle(float ax, float ay, float az, float angle) {
    Vector3 axis(ax, ay, az);
    axis.normalize(1e-6f);
    from_angle_axis(angle, axis);
}

void Quaternion::from_angle_axis(float angle, const Vector3& axis) {
    // A quaternion holds half the angle; the result is unit length only if axis is.
    float half = angle / 2.0f;
    float s = std::sin(half);
    w = std::cos(half);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

void Quaternion::to_angle_axis(float& angle, Vector3& axis) const {
    // s2 is the squared sine of half the angle for a unit quaternion. A negative w gives an angle
    // above PI, as no sign flip is made. With no vector part the axis is undefined, so x stands in
    // with angle 0.
    float s2 = x * x + y * y + z * z;
    if (s2 > 0.0f) {
        angle = 2.0f * safe_acos(w);
        float len = std::sqrt(s2);
        axis = Vector3(x / len, y / len, z / len);
    } else {
        angle = 0.0f;
        axis = Vector3(1.0f, 0.0f, 0.0f);
    }
}

void Quaternion::to_angle_axis(float& angle, Vector4& axis) const {
    Vector3 a;
    to_angle_axis(angle, a);
    axis = Vector4(a);
}

void Quaternion::rotate(float ax, float ay, float az, float angle) {
    // Dropping whole turns changes at most the quaternion's sign, not its rotation.
    wrap_angle(angle);
    Quaternion r;
    r.from_axis_angle(ax, ay, az, angle);
    *this = r * *this;
}

namespace {

Quaternion euler_product(float ax, float ay, float az) {
    wrap_angle(ax);
    wrap_angle(ay);
    wrap_angle(az);
    Quaternion qx, qy, qz;
    qx.from_axis_angle(1.0f, 0.0f, 0.0f, ax);
    qy.from_axis_angle(0.0f, 1.0f, 0.0f, ay);
    qz.from_axis_angle(0.0f, 0.0f, 1.0f, az);
    // Applied to a vector, the z turn comes first, then y, then x.
    return qx * qy * qz;
}

}  // namespace

void Quaternion::set_euler(float ax, float ay, float az) { *this = euler_product(ax, ay, az); }

void Quaternion::rotate_euler(float ax, float ay, float az) { *this = euler_product(ax, ay, az) * *this; }

// The matrix's rotation goes on the right and so acts before the one held, unlike in rotate and
// rotate_euler, where the new turn acts last.
void Quaternion::rotate_by_matrix3(const Matrix3& m) {
    Quaternion r;
    r.from_matrix3(m);
    *this = *this * r;
}

void Quaternion::to_euler_xyz(float* ax, float* ay, float* az) const {
    float a, b, c;
    to_matrix4().to_euler_xyz(a, b, c);
    // A null pointer skips that angle.
    if (ax) *ax = a;
    if (ay) *ay = b;
    if (az) *az = c;
}

Vector3 Quaternion::rotate_vector(const Vector3& v) const { return to_matrix3() * v; }

Vector4 Quaternion::rotate_vector(const Vector4& v) const { return to_matrix4() * v; }

// Treats (x, y, z) as half the angle times the axis; the input w is not read.
Quaternion Quaternion::exp() const {
    float a = std::sqrt(x * x + y * y + z * z);
    float s = std::sin(a);
    Quaternion r(x, y, z, std::cos(a));
    // Near a = 0, sin(a) / a is about 1, so the vector part can stay unscaled, which also avoids 0
    // / 0.
    if (std::fabs(s) >= 0.001f) {
        r.x = x * s / a;
        r.y = y * s / a;
        r.z = z * s / a;
    }
    return r;
}

// Undoes exp for a unit quaternion: the vector part, of length sin(a), is stretched to length a.
// Where the sine is too small to divide by, it is kept as it is.
Quaternion Quaternion::log() const {
    if (std::fabs(w) < 1.0f) {
        float a = safe_acos(w);
        float s = std::sin(a);
        if (std::fabs(s) >= 0.001f) return Quaternion(x * a / s, y * a / s, z * a / s, 0.0f);
    }
    return Quaternion(x, y, z, 0.0f);
}

void Quaternion::slerp(Quaternion& out, const Quaternion& p, const Quaternion& q, float t) {
    float d = p.dot(q);
    // Rounding can push the dot product of unit quaternions just outside [-1, 1], where acos
    // returns NaN.
    if (d < -1.0f) {
        d = -1.0f;
    } else if (d >= 1.0f) {
        out = q;
        return;
    }
    float a = std::acos(d);
    float sa = std::sin(a);
    if (sa == 0.0f) {
        out = q;
        return;
    }
    // Must come before the divisions by sa, which is tiny here.
    if (near_opposite(a, sa)) {
        slerp_opposite(out, t, p, q);
        return;
    }
    // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1. For p . q = 0 and t = 0.5 both are
    // sin(45 degrees) = 0.7071.
    float k0 = std::sin((1.0f - t) * a) / sa;
    float k1 = std::sin(t * a) / sa;
    out = p * k0 + q * k1;
}

void Quaternion::slerp(Quaternion& out, float t, const Quaternion& p, const Quaternion& q) {
    float a = safe_acos(p.dot(q));
    // Nearly equal inputs return p here, where the other overload returns q once the dot product
    // reaches 1.
    if (std::fabs(a) < 0.001f) {
        out = p;
        return;
    }
    float sa = std::sin(a);
    if (near_opposite(a, sa)) {
        slerp_opposite(out, t, p, q);
        return;
    }
    Quaternion r = p * std::sin((1.0f - t) * a) + q * std::sin(t * a);
    out = Quaternion(r.x / sa, r.y / sa, r.z / sa, r.w / sa);
}

void Quaternion::slerp_extra_spins(Quaternion& out, float t, const Quaternion& p, const Quaternion& q,
                                   int spins) {
    float a = safe_acos(p.dot(q));
    if (std::fabs(a) < 0.001f) {
        out = p;
        return;
    }
    float sa = std::sin(a);
    if (near_opposite(a, sa)) {
        slerp_opposite(out, t, p, q);
        return;
    }
    // Each spin adds PI to the arc between quaternions, which is a full turn of the rotation. At t
    // = 1 with spins = 1 the weights are 0 and -1, so the end is -q, still q's rotation.
    float phase = static_cast<float>(spins) * PI * t;
    float k0 = std::sin((1.0f - t) * a - phase) / sa;
    float k1 = std::sin(t * a + phase) / sa;
    out = p * k0 + q * k1;
}

void Quaternion::squad_control_points(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2,
                                      Quaternion& a, Quaternion& b) {
    // The conjugates serve as inverses, so the keys must be unit length. If the step from q0 to q1
    // equals that from q1 to q2, the logs cancel, e is zero and both controls are q1.
    Quaternion e = ((q0.conjugate() * q1).log() - (q1.conjugate() * q2).log()) * 0.25f;
    a = q1 * e.exp();
    b = q1 * (-e).exp();
}

void Quaternion::squad(Quaternion& out, float t, const Quaternion& p, const Quaternion& a,
                       const Quaternion& b, const Quaternion& q) {
    Quaternion pq, ab;
    slerp(pq, t, p, q);
    slerp(ab, t, a, b);
    // The weight is 0 at t = 0 and t = 1 and peaks at 0.5 midway, so the controls bend the curve
    // without moving its ends.
    slerp(out, 2.0f * t * (1.0f - t), pq, ab);
}
