/*
 * Holds a 3x3 float matrix by value and supplies the arithmetic, rotation conversions and
 * factorisations built on it. Products with vectors and the determinant are computed inline, while
 * the larger operations are only declared. Factorisations hand their results back through
 * reference or array parameters, and some come in stages: tridiagonal prepares the input of
 * ql_algorithm, and bidiagonalize that of golub_kahan_step. The stages must run in that order,
 * because the later one takes the reduced form for granted.
 */
#pragma once
// 3x3 float matrix stored row by row; vectors are columns (v' = M v) and
// A B applies B first.

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

// Quaternion appears below only as a reference parameter, so its name is enough here.
class Quaternion;

class Matrix3 {
public:
    float m[3][3];

    static const Matrix3 IDENTITY;
    static const Matrix3 ZERO;

    // A default-constructed matrix is the identity, not zero, so a sum must not be accumulated
    // into one without clearing it first.
    Matrix3() : m{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}} {}
    Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

    void set_identity() { *this = IDENTITY; }
    // Yields a pointer to a row, so a[r][c] reads as on a plain array; neither index is checked
    // and both must lie in 0 to 2.
    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
    Vector3 get_column(int col) const;
    void get_column(int col, Vector3& out) const;
    void get_column(int col, Vector4& out) const;  // w = 0

    bool operator==(const Matrix3& b) const;
    bool operator!=(const Matrix3& b) const { return !(*this == b); }

    Matrix3 operator+(const Matrix3& b) const;
    Matrix3 operator-(const Matrix3& b) const;
    Matrix3 operator-() const;
    Matrix3 operator*(float s) const;
    Matrix3& operator+=(const Matrix3& b);
    Matrix3& operator-=(const Matrix3& b);
    Matrix3& operator*=(float s);
    Matrix3 operator*(const Matrix3& b) const;  // b may be this
    Matrix3& operator*=(const Matrix3& b);
    Matrix3 transpose_times(const Matrix3& b) const;  // this^T b
    Matrix3 times_transpose(const Matrix3& b) const;  // this b^T
    static void tensor_product(const Vector3& u, const Vector3& v, Matrix3& out);
    void transpose();
    Matrix3 transposed() const;
    void scale_diagonal(float sx, float sy, float sz);
    Matrix3 scaled_diagonal(float sx, float sy, float sz) const;
    // Expands along the first row. The middle cofactor has its two products swapped, which absorbs
    // its minus sign, so the three terms are simply added: diag(2, 3, 4) gives 2 * 12 + 0 + 0 =
    // 24.
    float determinant() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) +
               m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }

    Vector3 operator*(const Vector3& v) const {
        return Vector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    Vector4 operator*(const Vector4& v) const { return Vector4(*this * Vector3(v.x, v.y, v.z)); }  // w = 0
    // operator* finishes its result before the assignment, so v is not overwritten while it is
    // still being read.
    void transform(Vector3& v) const { v = *this * v; }

    void from_euler_xyz(float a, float b, float c);
    void from_euler_xzy(float a, float b, float c);
    void from_euler_yxz(float a, float b, float c);
    void from_euler_yzx(float a, float b, float c);
    void from_euler_zxy(float a, float b, float c);
    void from_euler_zyx(float a, float b, float c);
    // True when the angles are unique; otherwise the third angle is 0.
    bool to_euler_xyz(float& a, float& b, float& c) const;
    bool to_euler_xzy(float& a, float& b, float& c) const;
    bool to_euler_yxz(float& a, float& b, float& c) const;
    bool to_euler_yzx(float& a, float& b, float& c) const;
    bool to_euler_zxy(float& a, float& b, float& c) const;
    bool to_euler_zyx(float& a, float& b, float& c) const;

    void from_quaternion(const Quaternion& q);  // any length; zero gives identity
    // R(q) of the unit quaternion (x, y, z, w), as Quaternion::to_matrix3.
    void set_unit_rotation(float x, float y, float z, float w) {
        // The formula holds only for unit length. A quarter turn about z has z = w = 0.7071, which
        // gives m00 = 1 - 2 * 0.5 = 0 and m10 = 2 * 0.5 = 1, so the x axis lands on the y axis.
        const float s = 2.0f;
        *this = Matrix3(1.0f - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y),
                        s * (x * y + w * z), 1.0f - s * (x * x + z * z), s * (y * z - w * x),
                        s * (x * z - w * y), s * (y * z + w * x), 1.0f - s * (x * x + y * y));
    }
    void from_axis_angle(const Vector3& axis, float angle);
    void from_axis_angle_degrees(float degrees, const Vector3& axis);
    void from_principal_axis_degrees(float degrees, int axis);
    void to_axis_angle(Vector3& axis, float& angle) const;
    static Matrix3 slerp(float t, const Matrix3& p, const Matrix3& q);

    bool inverse(Matrix3& out, float tolerance) const;
    Matrix3 inverse(float tolerance) const;
    void orthonormalize();

    // Decompositions.
    void qdu_decomposition(Matrix3& q, Vector3& d, Vector3& u) const;
    void eigen_solve_symmetric(float values[3], Vector3 vectors[3]) const;
    static void tridiagonal(Matrix3& a, float diag[3], float sub[3]);
    static bool ql_algorithm(Matrix3& a, float diag[3], float sub[3]);
    void singular_value_decomposition(Matrix3& l, Vector3& s, Matrix3& r) const;
    static void bidiagonalize(Matrix3& a, Matrix3& l, Matrix3& r);
    static void golub_kahan_step(Matrix3& a, Matrix3& l, Matrix3& r);
    void singular_value_composition(const Matrix3& l, const Vector3& s, const Matrix3& r);
    float spectral_norm() const;
    // The coefficients come lowest power first, for x^3 + c2 x^2 + c1 x + c0 with the leading 1
    // implied.
    static float max_cubic_root(const float coeff[3]);
};

inline Matrix3 operator*(float s, const Matrix3& m) { return m * s; }
// Row vector v^T M.
inline Vector3 operator*(const Vector3& v, const Matrix3& m) {
    // Equal to M^T v, without building the transpose.
    return Vector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}
