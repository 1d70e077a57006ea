/*
 * Arithmetic, Euler angle, axis-angle and inverse operations on 3x3 matrices indexed as
 * m[row][column]. Rotations act on column vectors, so in a product the right-hand factor applies
 * first. The Euler builders multiply three single-axis rotations, and each extraction reads its
 * angles back from the entries of the matching product. Most binary operators work on a copy
 * through their compound forms, whereas the matrix product is built in a fresh result.
 */
#include "engine/math/matrix3.h"

#include <cassert>
#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/quaternion.h"

const Matrix3 Matrix3::IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Matrix3 Matrix3::ZERO(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

// The index is guarded only by the assert, so builds with NDEBUG need a valid column from the
// caller.
Vector3 Matrix3::get_column(int col) const {
    assert(0 <= col && col < 3);
    return Vector3(m[0][col], m[1][col], m[2][col]);
}

void Matrix3::get_column(int col, Vector3& out) const { out = get_column(col); }

void Matrix3::get_column(int col, Vector4& out) const { out = Vector4(get_column(col)); }

// Exact comparison without tolerance: rotations that differ by rounding are unequal, and a NaN
// entry makes a matrix unequal even to itself.
bool Matrix3::operator==(const Matrix3& b) const {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != b.m[r][c]) return false;
    return true;
}

Matrix3 Matrix3::operator+(const Matrix3& b) const {
    Matrix3 o = *this;
    o += b;
    return o;
}

Matrix3 Matrix3::operator-(const Matrix3& b) const {
    Matrix3 o = *this;
    o -= b;
    return o;
}

Matrix3 Matrix3::operator-() const { return *this * -1.0f; }

Matrix3 Matrix3::operator*(float s) const {
    Matrix3 o = *this;
    o *= s;
    return o;
}

Matrix3& Matrix3::operator+=(const Matrix3& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] += b.m[r][c];
    return *this;
}

Matrix3& Matrix3::operator-=(const Matrix3& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] -= b.m[r][c];
    return *this;
}

Matrix3& Matrix3::operator*=(float s) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] *= s;
    return *this;
}

// Writes into a separate result because every entry of both factors is read several times.
Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 o;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            o.m[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
    return o;
}

// The product is complete before it is assigned, so multiplying a matrix by itself in place works.
Matrix3& Matrix3::operator*=(const Matrix3& b) {
    *this = *this * b;
    return *this;
}

// Computes transpose(this) * b by walking this matrix's columns, with no transposed copy. For a
// rotation the transpose is the inverse, so the result is b relative to this.
Matrix3 Matrix3::transpose_times(const Matrix3& b) const {
    Matrix3 o;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            o.m[r][c] = m[0][r] * b.m[0][c] + m[1][r] * b.m[1][c] + m[2][r] * b.m[2][c];
    return o;
}

// Computes this * transpose(b) by pairing rows of both matrices.
Matrix3 Matrix3::times_transpose(const Matrix3& b) const {
    Matrix3 o;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            o.m[r][c] = m[r][0] * b.m[c][0] + m[r][1] * b.m[c][1] + m[r][2] * b.m[c][2];
    return o;
}

// Row r is v scaled by u[r]: u = (1, 2, 3) and v = (4, 5, 6) put 2 * 6 = 12 in row 1, column 2.
void Matrix3::tensor_product(const Vector3& u, const Vector3& v, Matrix3& out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.m[r][c] = u[r] * v[c];
}

// Goes through a copy, since swapping in place by plain assignment would overwrite entries still
// to be read.
void Matrix3::transpose() { *this = transposed(); }

Matrix3 Matrix3::transposed() const {
    return Matrix3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

// Touches the diagonal entries alone, so it equals multiplying by a scale matrix only when the
// off-diagonal entries are zero.
void Matrix3::scale_diagonal(float sx, float sy, float sz) {
    m[0][0] *= sx;
    m[1][1] *= sy;
    m[2][2] *= sz;
}

Matrix3 Matrix3::scaled_diagonal(float sx, float sy, float sz) const {
    Matrix3 o = *this;
    o.scale_diagonal(sx, sy, sz);
    return o;
}

// Euler angles ---------------------------------------------------------------

namespace {

// Each takes the cosine first, then the sine, and turns counterclockwise for column vectors:
// rot_x(0, 1) carries +y to +z.
Matrix3 rot_x(float c, float s) { return Matrix3(1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c); }
Matrix3 rot_y(float c, float s) { return Matrix3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c); }
Matrix3 rot_z(float c, float s) { return Matrix3(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f); }

using RotFn = Matrix3 (*)(float, float);

// RA(a) (RB(b) RC(c)), each sine and cosine stored as a float first.
Matrix3 euler(RotFn ra, RotFn rb, RotFn rc, float a, float b, float c) {
    float ca = std::cos(a), sa = std::sin(a);
    float cb = std::cos(b), sb = std::sin(b);
    float cc = std::cos(c), sc = std::sin(c);
    // With column vectors the rotation by c acts first and the one by a last.
    return ra(ca, sa) * (rb(cb, sb) * rc(cc, sc));
}

}  // namespace

// The letters name the factors from left to right, and a, b, c are the angles of those factors in
// the same order, not of x, y and z.
void Matrix3::from_euler_xyz(float a, float b, float c) { *this = euler(rot_x, rot_y, rot_z, a, b, c); }
void Matrix3::from_euler_xzy(float a, float b, float c) { *this = euler(rot_x, rot_z, rot_y, a, b, c); }
void Matrix3::from_euler_yxz(float a, float b, float c) { *this = euler(rot_y, rot_x, rot_z, a, b, c); }
void Matrix3::from_euler_yzx(float a, float b, float c) { *this = euler(rot_y, rot_z, rot_x, a, b, c); }
void Matrix3::from_euler_zxy(float a, float b, float c) { *this = euler(rot_z, rot_x, rot_y, a, b, c); }
void Matrix3::from_euler_zyx(float a, float b, float c) { *this = euler(rot_z, rot_y, rot_x, a, b, c); }

// In each extraction, e < 1 is false for e >= 1 and for NaN alike.

bool Matrix3::to_euler_xyz(float& a, float& b, float& c) const {
    // In the product X(a) Y(b) Z(c) this entry is sin b alone. The other entries read below share
    // the factor cos b, which is positive between the limits and cancels in the quotients.
    float e = m[0][2];
    if (e < 1.0f) {
        if (e > -1.0f) {
            // Because math_atan2 subtracts pi for a negative x, a and c may come out as low as -3
            // pi/2.
            a = math_atan2(-m[1][2], m[2][2]);
            b = std::asin(e);
            c = math_atan2(-m[0][1], m[0][0]);
            return true;
        }
        // At b = -pi/2 the first and last axes line up and only a - c can be recovered; it is all
        // put in a.
        a = -math_atan2(m[1][0], m[1][1]);
        b = -HALF_PI;
    } else {
        // At b = pi/2 only the sum is fixed: angles of 30, 90 and 20 degrees come back as 50, 90
        // and 0.
        a = math_atan2(m[1][0], m[1][1]);
        b = HALF_PI;
    }
    c = 0.0f;
    // False tells the caller that the split between a and c was a choice; the three angles are
    // still written.
    return false;
}

// Here the tested entry is -sin b, so asin takes -e and the limits swap: e = -1 means b = pi/2.
bool Matrix3::to_euler_xzy(float& a, float& b, float& c) const {
    float e = m[0][1];
    if (e < 1.0f) {
        if (e > -1.0f) {
            a = math_atan2(m[2][1], m[1][1]);
            b = std::asin(-e);
            c = math_atan2(m[0][2], m[0][0]);
            return true;
        }
        a = math_atan2(m[2][0], m[2][2]);
        b = HALF_PI;
    } else {
        a = math_atan2(-m[2][0], m[2][2]);
        b = -HALF_PI;
    }
    c = 0.0f;
    return false;
}

// The tested entry is again -sin b. At b = pi/2 the first row holds the cosine and sine of a - c,
// at -pi/2 those of a + c with the sine negated.
bool Matrix3::to_euler_yxz(float& a, float& b, float& c) const {
    float e = m[1][2];
    if (e < 1.0f) {
        if (e > -1.0f) {
            a = math_atan2(m[0][2], m[2][2]);
            b = std::asin(-e);
            c = math_atan2(m[1][0], m[1][1]);
            return true;
        }
        a = math_atan2(m[0][1], m[0][0]);
        b = HALF_PI;
    } else {
        a = math_atan2(-m[0][1], m[0][0]);
        b = -HALF_PI;
    }
    c = 0.0f;
    return false;
}

// The tested entry is +sin b, so the limits keep their signs; in the locked cases the last row
// supplies the combined angle.
bool Matrix3::to_euler_yzx(float& a, float& b, float& c) const {
    float e = m[1][0];
    if (e < 1.0f) {
        if (e > -1.0f) {
            a = math_atan2(-m[2][0], m[0][0]);
            b = std::asin(e);
            c = math_atan2(-m[1][2], m[1][1]);
            return true;
        }
        a = -math_atan2(m[2][1], m[2][2]);
        b = -HALF_PI;
    } else {
        a = math_atan2(m[2][1], m[2][2]);
        b = HALF_PI;
    }
    c = 0.0f;
    return false;
}

// Also a +sin b entry; when locked, a comes from the first row as a + c at pi/2 and a - c at
// -pi/2.
bool Matrix3::to_euler_zxy(float& a, float& b, float& c) const {
    float e = m[2][1];
    if (e < 1.0f) {
        if (e > -1.0f) {
            a = math_atan2(-m[0][1], m[1][1]);
            b = std::asin(e);
            c = math_atan2(-m[2][0], m[2][2]);
            return true;
        }
        a = -math_atan2(m[0][2], m[0][0]);
        b = -HALF_PI;
    } else {
        a = math_atan2(m[0][2], m[0][0]);
        b = HALF_PI;
    }
    c = 0.0f;
    return false;
}

// The tested entry is -sin b. At b = -pi/2 both entries used are negated, since the row holds
// -sin(a + c) and -cos(a + c).
bool Matrix3::to_euler_zyx(float& a, float& b, float& c) const {
    float e = m[2][0];
    if (e < 1.0f) {
        if (e > -1.0f) {
            a = math_atan2(m[1][0], m[0][0]);
            b = std::asin(-e);
            c = math_atan2(m[2][1], m[2][2]);
            return true;
        }
        a = -math_atan2(m[0][1], m[0][2]);
        b = HALF_PI;
    } else {
        a = math_atan2(-m[0][1], -m[0][2]);
        b = -HALF_PI;
    }
    c = 0.0f;
    return false;
}

// Rotations ------------------------------------------------------------------

void Matrix3::from_axis_angle(const Vector3& axis, float angle) {
    // Builds cos * I + (1 - cos) * axis axis^T plus the sine cross terms, which is a rotation only
    // for a unit axis. For (0, 0, 1) and 90 degrees it gives m[0][1] = -1, m[1][0] = 1 and m[2][2]
    // = 1, the same as rot_z.
    float c = std::cos(angle), s = std::sin(angle);
    float k = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    m[0][0] = c + k * x * x;
    m[0][1] = k * x * y - s * z;
    m[0][2] = k * x * z + s * y;
    m[1][0] = k * x * y + s * z;
    m[1][1] = c + k * y * y;
    m[1][2] = k * y * z - s * x;
    m[2][0] = k * x * z - s * y;
    m[2][1] = k * y * z + s * x;
    m[2][2] = c + k * z * z;
}

void Matrix3::from_axis_angle_degrees(float degrees, const Vector3& axis) {
    from_axis_angle(axis, PI * 0.0055555557f * degrees);
}

// Starting from the identity means an axis other than 0, 1 or 2 yields no rotation.
void Matrix3::from_principal_axis_degrees(float degrees, int axis) {
    *this = IDENTITY;
    float angle = PI * 0.0055555557f * degrees;
    float c = std::cos(angle), s = std::sin(angle);
    if (axis == 0) *this = rot_x(c, s);
    else if (axis == 1) *this = rot_y(c, s);
    else if (axis == 2) *this = rot_z(c, s);
}

void Matrix3::to_axis_angle(Vector3& axis, float& angle) const {
    // The trace of a rotation is 1 + 2 cos(angle): a quarter turn has trace 1, so cs = 0 and the
    // angle is pi/2. The limits after it keep rounding from sending acos out of its domain.
    float cs = (m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f;
    if (cs <= -1.0f) angle = PI;
    else if (cs >= 1.0f) angle = 0.0f;
    else angle = std::acos(cs);

    // Written as a negation so that a NaN angle also gets the x axis; with no rotation the axis is
    // arbitrary.
    if (!(angle > 0.0f)) {
        axis = Vector3(1.0f, 0.0f, 0.0f);
    } else if (angle < PI) {
        // These differences are the axis times 2 sin(angle), so normalising leaves the axis with
        // its sign matching a positive angle.
        axis = Vector3(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]);
        axis.normalize(1e-6f);
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        // At a half turn the differences vanish, but the matrix is 2 axis axis^T - I, so this sum
        // is 4 x^2 and m[0][1] is 2 x y. Starting from the largest diagonal entry keeps the
        // divisor away from zero. The root makes that component positive; either sign describes
        // the same half turn.
        axis.x = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f) / 2.0f;
        float h = 0.5f / axis.x;
        axis.y = m[0][1] * h;
        axis.z = m[0][2] * h;
    } else if (m[1][1] > m[0][0] && m[1][1] >= m[2][2]) {
        axis.y = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f) / 2.0f;
        float h = 0.5f / axis.y;
        axis.x = m[0][1] * h;
        axis.z = m[1][2] * h;
    } else {
        axis.z = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f) / 2.0f;
        float h = 0.5f / axis.z;
        axis.x = m[0][2] * h;
        axis.y = m[1][2] * h;
    }
}

Matrix3 Matrix3::slerp(float t, const Matrix3& p, const Matrix3& q) {
    Vector3 axis;
    float angle;
    p.transpose_times(q).to_axis_angle(axis, angle);
    Matrix3 o;
    o.from_axis_angle(axis, t * angle);
    return o;
}

// Inverse and orthonormalisation ---------------------------------------------

bool Matrix3::inverse(Matrix3& out, float tolerance) const {
    // Holds the adjugate, the cofactors already transposed, so only a division by the determinant
    // remains. For diag(2, 4, 5) it is diag(20, 10, 8), the determinant is 2 * 20 = 40 and the
    // inverse is diag(0.5, 0.25, 0.2).
    Matrix3 a;
    a.m[0][0] = m[1][1] * m[2][2] - m[2][1] * m[1][2];
    a.m[0][1] = m[2][1] * m[0][2] - m[2][2] * m[0][1];
    a.m[0][2] = m[1][2] * m[0][1] - m[1][1] * m[0][2];
    a.m[1][0] = m[1][2] * m[2][0] - m[2][2] * m[1][0];
    a.m[1][1] = m[0][0] * m[2][2] - m[2][0] * m[0][2];
    a.m[1][2] = m[1][0] * m[0][2] - m[1][2] * m[0][0];
    a.m[2][0] = m[2][1] * m[1][0] - m[1][1] * m[2][0];
    a.m[2][1] = m[2][0] * m[0][1] - m[2][1] * m[0][0];
    a.m[2][2] = m[1][1] * m[0][0] - m[1][0] * m[0][1];
    float det = m[0][0] * a.m[0][0] + m[0][1] * a.m[1][0] + m[0][2] * a.m[2][0];
    if (std::fabs(det) <= tolerance) {
        // On failure out still receives the undivided adjugate, so callers must go by the return
        // value. Writing out only now, after the last read, also lets it be this same matrix.
        out = a;
        return false;
    }
    out = a * (1.0f / det);
    return true;
}

Matrix3 Matrix3::inverse(float tolerance) const {
    Matrix3 out = ZERO;
    // Returns zero rather than the adjugate that the other overload leaves behind, so a singular
    // matrix can be told from the result.
    if (!inverse(out, tolerance)) return ZERO;
    return out;
}

void Matrix3::orthonormalize() {
    // Gram-Schmidt on the columns: column 0 keeps its direction and the later ones give way. The
    // columns must be linearly independent, or a length below is zero and its reciprocal is not
    // finite. A mirrored matrix stays mirrored.
    Vector3 q0 = get_column(0), q1 = get_column(1), q2 = get_column(2);
    q0 *= 1.0f / q0.length();
    // q0 must already have unit length for this to remove the whole shared part: (1, 1, 0) against
    // (1, 0, 0) leaves (0, 1, 0).
    q1 -= q0 * q0.dot(q1);
    q1 *= 1.0f / q1.length();
    // Both projections are measured before q2 changes, which is sound because q0 and q1 are
    // already perpendicular.
    float d0 = q0.dot(q2);
    float d1 = q1.dot(q2);
    q2 -= q0 * d0;
    q2 -= q1 * d1;
    q2 *= 1.0f / q2.length();
    for (int r = 0; r < 3; ++r) {
        m[r][0] = q0[r];
        m[r][1] = q1[r];
        m[r][2] = q2[r];
    }
}
