/*
 * Implements 4x4 transforms on column vectors, with the linear part in the upper 3x3 block and the
 * translation in the last column. Rotation work is handed to Matrix3: upper copies the block out
 * and set_upper writes one back. Operations that end in set_upper on the matrix itself keep its
 * translation, whereas those that assign a new Matrix4(r) discard it. The general inverse uses
 * cofactors, while the affine one inverts separate parts and multiplies them together again.
 */
#include "engine/math/matrix4.h"

#include <cassert>
#include <cmath>

#include "engine/math/affine.h"
#include "engine/math/quaternion.h"

const Matrix4 Matrix4::IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, 1.0f);
const Matrix4 Matrix4::ZERO(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f);

namespace {

Matrix3 upper(const Matrix4& a) {
    return Matrix3(a.m[0][0], a.m[0][1], a.m[0][2], a.m[1][0], a.m[1][1], a.m[1][2], a.m[2][0], a.m[2][1],
                   a.m[2][2]);
}

void set_upper(Matrix4& a, const Matrix3& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a.m[r][c] = b.m[r][c];
}

}  // namespace

// Only the upper block is written here; the last row and column stay as the default constructor
// leaves them.
Matrix4::Matrix4(const Matrix3& r) : Matrix4() { set_upper(*this, r); }

Vector4 Matrix4::get_column(int col) const {
    assert(0 <= col && col < 4);
    return Vector4(m[0][col], m[1][col], m[2][col], m[3][col]);
}

void Matrix4::get_column(int col, Vector4& out) const { out = get_column(col); }

// Compares exactly, so matrices that differ by rounding are unequal, and one holding a NaN is
// unequal even to itself.
bool Matrix4::operator==(const Matrix4& b) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != b.m[r][c]) return false;
    return true;
}

Matrix4 Matrix4::operator+(const Matrix4& b) const {
    Matrix4 o = *this;
    o += b;
    return o;
}

Matrix4 Matrix4::operator-(const Matrix4& b) const {
    Matrix4 o = *this;
    o -= b;
    return o;
}

Matrix4 Matrix4::operator-() const { return *this * -1.0f; }

Matrix4 Matrix4::operator*(float s) const {
    Matrix4 o = *this;
    o *= s;
    return o;
}

Matrix4& Matrix4::operator+=(const Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] += b.m[r][c];
    return *this;
}

Matrix4& Matrix4::operator-=(const Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] -= b.m[r][c];
    return *this;
}

Matrix4& Matrix4::operator*=(float s) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] *= s;
    return *this;
}

void Matrix4::multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    // Entries of out are written while a and b are still being read, so sharing storage would
    // corrupt later sums. operator* meets this rule with a local result, which is what lets
    // operator*= accept its own matrix.
    assert(&out != &a && &out != &b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] =
                a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
}

Matrix4 Matrix4::operator*(const Matrix4& b) const {
    Matrix4 o;
    multiply(*this, b, o);
    return o;
}

Matrix4& Matrix4::operator*=(const Matrix4& b) {
    *this = *this * b;
    return *this;
}

// Computes this^T b directly by running down the columns of this matrix, which saves a transposed
// copy.
Matrix4 Matrix4::transpose_times(const Matrix4& b) const {
    Matrix4 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            o.m[r][c] = m[0][r] * b.m[0][c] + m[1][r] * b.m[1][c] + m[2][r] * b.m[2][c] + m[3][r] * b.m[3][c];
    return o;
}

Matrix4 Matrix4::times_transpose(const Matrix4& b) const {
    Matrix4 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            o.m[r][c] = m[r][0] * b.m[c][0] + m[r][1] * b.m[c][1] + m[r][2] * b.m[c][2] + m[r][3] * b.m[c][3];
    return o;
}

// Entry (r, c) is u[r] * v[c]; with u = (1, 2, 0, 0) and v = (3, 4, 0, 0), row 1 becomes (6, 8, 0,
// 0).
void Matrix4::tensor_product(const Vector4& u, const Vector4& v, Matrix4& out) {
    const float a[4] = {u.x, u.y, u.z, u.w};
    const float b[4] = {v.x, v.y, v.z, v.w};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = a[r] * b[c];
}

void Matrix4::transpose() { *this = transposed(); }

Matrix4 Matrix4::transposed() const {
    Matrix4 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) o.m[r][c] = m[c][r];
    return o;
}

// The translation and last row stay in place. For a pure rotation block this inverts the rotation
// but not the whole transform.
void Matrix4::transpose_3x3() { set_upper(*this, upper(*this).transposed()); }

Matrix4 Matrix4::transposed_3x3() const {
    // Starting from zero clears the last row and column, corner included, unlike transpose_3x3,
    // which keeps them.
    Matrix4 o = ZERO;
    set_upper(o, upper(*this).transposed());
    return o;
}

// Touches the three diagonal entries alone, so it equals a scaling of the transform only when the
// upper block is diagonal.
void Matrix4::scale_diagonal(float sx, float sy, float sz) {
    m[0][0] *= sx;
    m[1][1] *= sy;
    m[2][2] *= sz;
}

Matrix4 Matrix4::scaled_diagonal(float sx, float sy, float sz) const {
    Matrix4 o = *this;
    o.scale_diagonal(sx, sy, sz);
    return o;
}

void Matrix4::scale_3x3(float s) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] *= s;
}

// Multiplies by a scale from the left, so the translation is scaled too: an x offset of 5 becomes
// 10 for v.x = 2.
void Matrix4::scale_rows(const Vector3& v) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] *= v[r];
}

// Vectors --------------------------------------------------------------------

Vector4 Matrix4::operator*(const Vector4& v) const {
    float o[4];
    for (int r = 0; r < 4; ++r) o[r] = m[r][0] * v.x + m[r][1] * v.y + m[r][2] * v.z + m[r][3] * v.w;
    return Vector4(o[0], o[1], o[2], o[3]);
}

// The incoming w is ignored and taken as 1, so the translation applies; the resulting w comes from
// the last row.
void Matrix4::transform(Vector4& v) const { v = *this * Vector4(v.x, v.y, v.z, 1.0f); }

// The last row is not used, so there is no perspective divide. The result is complete before it is
// assigned, so out and v may be the same object, as the one-argument form requires.
void Matrix4::transform_point(Vector3& out, const Vector3& v) const {
    out = Vector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
                  m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]);
}

void Matrix4::transform_point(Vector3& v) const { transform_point(v, v); }

void Matrix4::transform_point(Vector4& out, const Vector4& v) const {
    Vector3 p;
    transform_point(p, Vector3(v.x, v.y, v.z));
    // w is set to 1 whatever the input held, so the result can be transformed as a point again.
    out = Vector4(p.x, p.y, p.z, 1.0f);
}

void Matrix4::transform_point(Vector4& v) const { transform_point(v, v); }

// Leaves the translation out, as suits directions and offsets; any scale in the upper block still
// applies.
void Matrix4::transform_vector(Vector3& out, const Vector3& v) const { out = upper(*this) * v; }

void Matrix4::transform_vector(Vector3& v) const { transform_vector(v, v); }

void Matrix4::transform_vector(Vector4& out, const Vector4& v) const { out = upper(*this) * v; }

void Matrix4::transform_vector(Vector4& v) const { transform_vector(v, v); }

// The same operation as transform_vector, so scale or shear in the upper block is applied as well
// as the rotation.
void Matrix4::rotate_vector(Vector4& v) const { transform_vector(v, v); }

Vector4 operator*(const Vector4& v, const Matrix4& m) {
    float o[4];
    for (int c = 0; c < 4; ++c) o[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
    return Vector4(o[0], o[1], o[2], o[3]);
}

// Rotations ------------------------------------------------------------------

void Matrix4::from_euler_xyz(float a, float b, float c) {
    // Here and in the sibling conversions the whole matrix is replaced, so a translation set
    // earlier is lost and must be set afterwards.
    Matrix3 r;
    r.from_euler_xyz(a, b, c);
    *this = Matrix4(r);
}
void Matrix4::from_euler_xzy(float a, float b, float c) {
    Matrix3 r;
    r.from_euler_xzy(a, b, c);
    *this = Matrix4(r);
}
void Matrix4::from_euler_yxz(float a, float b, float c) {
    Matrix3 r;
    r.from_euler_yxz(a, b, c);
    *this = Matrix4(r);
}
void Matrix4::from_euler_yzx(float a, float b, float c) {
    Matrix3 r;
    r.from_euler_yzx(a, b, c);
    *this = Matrix4(r);
}
void Matrix4::from_euler_zxy(float a, float b, float c) {
    Matrix3 r;
    r.from_euler_zxy(a, b, c);
    *this = Matrix4(r);
}
void Matrix4::from_euler_zyx(float a, float b, float c) {
    Matrix3 r;
    r.from_euler_zyx(a, b, c);
    *this = Matrix4(r);
}

bool Matrix4::to_euler_xyz(float& a, float& b, float& c) const { return upper(*this).to_euler_xyz(a, b, c); }
bool Matrix4::to_euler_xzy(float& a, float& b, float& c) const { return upper(*this).to_euler_xzy(a, b, c); }
bool Matrix4::to_euler_yxz(float& a, float& b, float& c) const { return upper(*this).to_euler_yxz(a, b, c); }
bool Matrix4::to_euler_yzx(float& a, float& b, float& c) const { return upper(*this).to_euler_yzx(a, b, c); }
bool Matrix4::to_euler_zxy(float& a, float& b, float& c) const { return upper(*this).to_euler_zxy(a, b, c); }
bool Matrix4::to_euler_zyx(float& a, float& b, float& c) const { return upper(*this).to_euler_zyx(a, b, c); }

void Matrix4::from_axis_angle(const Vector4& axis, float angle) {
    Matrix3 r;
    r.from_axis_angle(Vector3(axis.x, axis.y, axis.z), angle);
    *this = Matrix4(r);
}

void Matrix4::to_axis_angle(Vector4& axis, float& angle) const {
    Vector3 a;
    upper(*this).to_axis_angle(a, angle);
    axis.set(a.x, a.y, a.z);
}

Matrix4 Matrix4::slerp(float t, const Matrix4& p, const Matrix4& q) {
    Vector4 axis;
    float angle;
    p.transpose_times(q).to_axis_angle(axis, angle);
    Matrix4 o;
    o.from_axis_angle(axis, t * angle);
    return o;
}

// Replaces only the upper block, so the translation survives, unlike in the from_euler functions.
void Matrix4::set_rotation(const Quaternion& q) {
    Matrix3 r;
    r.from_quaternion(q);
    set_upper(*this, r);
}

void Matrix4::rotate(const Quaternion& q) {
    Matrix4 r;
    // The rotation goes on the left and so acts after the existing transform, turning its
    // translation too: an offset (1, 0, 0) under a quarter turn about z becomes (0, 1, 0).
    r.set_rotation(q);
    *this = r * *this;
}

void Matrix4::to_quaternion(Quaternion& q) const {
    float m00 = m[0][0], m11 = m[1][1], m22 = m[2][2];
    float t = m00 + m11 + m22;
    float x, y, z, w;
    // Comparing the diagonal entries with the trace finds the largest quaternion component, which
    // is at least 0.5 for a rotation, so d is at least 2. A half turn about x, diag(1, -1, -1),
    // takes this branch with x = 1, where dividing by w would mean dividing by zero. The upper
    // block must be a rotation without scale.
    if (m00 >= m11 && m00 >= m22 && m00 >= t) {
        x = std::sqrt(m00 - m11 - m22 + 1.0f) / 2.0f;
        float d = 4.0f * x;
        y = (m[0][1] + m[1][0]) / d;
        z = (m[0][2] + m[2][0]) / d;
        w = (m[2][1] - m[1][2]) / d;
    } else if (m11 >= m22 && m11 >= t) {
        y = std::sqrt(m11 - m00 - m22 + 1.0f) / 2.0f;
        float d = 4.0f * y;
        x = (m[0][1] + m[1][0]) / d;
        z = (m[1][2] + m[2][1]) / d;
        w = (m[0][2] - m[2][0]) / d;
    } else if (m22 >= t) {
        z = std::sqrt(m22 - (m00 + m11) + 1.0f) / 2.0f;
        float d = 4.0f * z;
        x = (m[0][2] + m[2][0]) / d;
        y = (m[1][2] + m[2][1]) / d;
        w = (m[1][0] - m[0][1]) / d;
    } else {
        w = std::sqrt(t + 1.0f) / 2.0f;
        float d = 4.0f * w;
        x = (m[2][1] - m[1][2]) / d;
        y = (m[0][2] - m[2][0]) / d;
        z = (m[1][0] - m[0][1]) / d;
    }
    // q and -q describe the same rotation; choosing w >= 0 gives a consistent sign.
    if (w < 0.0f) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    // Normalising takes out the length error left by a block that is only approximately
    // orthonormal.
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    q.set(x / len, y / len, z / len, w / len);
}

// Determinant and inverses ---------------------------------------------------

float Matrix4::minor(int row, int col) const {
    // The three indices left after deleting each one.
    static constexpr int KEEP[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    // Row and column must lie in 0 to 3. minor(1, 2) uses rows 0, 2, 3 and columns 0, 1, 3; the
    // alternating sign is left to the callers.
    const int* r = KEEP[row];
    const int* c = KEEP[col];
    return Matrix3(m[r[0]][c[0]], m[r[0]][c[1]], m[r[0]][c[2]], m[r[1]][c[0]], m[r[1]][c[1]], m[r[1]][c[2]],
                   m[r[2]][c[0]], m[r[2]][c[1]], m[r[2]][c[2]])
        .determinant();
}

float Matrix4::determinant() const {
    return m[0][0] * minor(0, 0) - m[0][1] * minor(0, 1) + m[0][2] * minor(0, 2) - m[0][3] * minor(0, 3);
}

bool Matrix4::inverse(Matrix4& out, float tolerance) const {
    Matrix4 a;
    // Builds the adjugate: the indices are swapped in the minor, and entries with odd i + j are
    // negated.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a.m[i][j] = ((i + j) & 1) ? -minor(j, i) : minor(j, i);
    // Row 0 times the first adjugate column is the determinant, so no further minors are needed.
    float det = m[0][0] * a.m[0][0] + m[0][1] * a.m[1][0] + m[0][2] * a.m[2][0] + m[0][3] * a.m[3][0];
    // The tolerance is absolute and so depends on scale: diag(0.01, 0.01, 0.01, 1) has a
    // determinant of only 1e-6. On failure out receives the undivided adjugate, not an inverse.
    if (std::fabs(det) <= tolerance) {
        out = a;
        return false;
    }
    out = a * (1.0f / det);
    return true;
}

Matrix4 Matrix4::inverse(float tolerance) const {
    Matrix4 out = ZERO;
    // Failure shows up as the zero matrix here, because the adjugate left in out would look like a
    // result.
    if (!inverse(out, tolerance)) return ZERO;
    return out;
}

// Inverts the linear part in place and leaves the translation alone, so the result is not the
// inverse of a transform that moves points.
void Matrix4::invert_3x3() {
    Matrix3 inv;
    upper(*this).inverse(inv, -1.0f);  // a negative tolerance never fails
    set_upper(*this, inv);
}

void Matrix4::orthonormalize() {
    Matrix3 r = upper(*this);
    // Assigning a fresh matrix means that the old translation and last row are not carried over.
    r.orthonormalize();
    *this = Matrix4(r);
}

void Matrix4::invert_affine() {
    AffineParts parts, inv;
    decompose_affine(parts);
    invert_affine_parts(parts, inv);
    Matrix4 r;
    // Each rotate and scale_rows multiplies from the left, so the steps read in order of
    // application: into the stretch axes, scale along them, back out, then the main rotation.
    r.rotate(inv.u.conjugate());
    r.scale_rows(inv.k);
    r.rotate(inv.u);
    r.rotate(inv.q);
    // A factor of -1 commutes with the rotations and scales, so applying it after them gives the
    // same linear part.
    if (inv.f < 0.0f) r.scale_3x3(-1.0f);  // a mirror: the parts carry its sign in f
    // The translation is added last, since rotate and scale_rows would otherwise turn and scale it
    // too.
    r.m[0][3] += inv.t.x;
    r.m[1][3] += inv.t.y;
    r.m[2][3] += inv.t.z;
    *this = r;
}
