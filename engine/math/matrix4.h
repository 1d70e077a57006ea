#pragma once
// 4x4 float transform stored row by row. Points are columns (p' = M p), the
// translation sits in column 3, the bottom row of an affine matrix is
// (0, 0, 0, 1), and A B applies B first.

#include "engine/math/matrix3.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class Quaternion;
struct AffineParts;

class Matrix4 {
public:
    float m[4][4];

    static const Matrix4 IDENTITY;
    static const Matrix4 ZERO;

    Matrix4()
        : m{{1.0f, 0.0f, 0.0f, 0.0f},
            {0.0f, 1.0f, 0.0f, 0.0f},
            {0.0f, 0.0f, 1.0f, 0.0f},
            {0.0f, 0.0f, 0.0f, 1.0f}} {}
    Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
            float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}
    explicit Matrix4(const Matrix3& r);

    void set_identity() { *this = IDENTITY; }
    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
    Vector4 get_column(int col) const;
    void get_column(int col, Vector4& out) const;
    void set_x_axis(const Vector3& v) { set_column3(0, v); }
    void set_y_axis(const Vector3& v) { set_column3(1, v); }
    void set_z_axis(const Vector3& v) { set_column3(2, v); }
    Vector3 get_translation() const { return Vector3(m[0][3], m[1][3], m[2][3]); }  // column 3
    void set_translation(const Vector3& t) { set_translation(t.x, t.y, t.z); }
    void set_translation(float tx, float ty, float tz) {
        m[0][3] = tx;
        m[1][3] = ty;
        m[2][3] = tz;
        m[3][3] = 1.0f;
    }

    bool operator==(const Matrix4& b) const;
    bool operator!=(const Matrix4& b) const { return !(*this == b); }

    Matrix4 operator+(const Matrix4& b) const;
    Matrix4 operator-(const Matrix4& b) const;
    Matrix4 operator-() const;
    Matrix4 operator*(float s) const;
    Matrix4& operator+=(const Matrix4& b);
    Matrix4& operator-=(const Matrix4& b);
    Matrix4& operator*=(float s);
    Matrix4 operator*(const Matrix4& b) const;  // b may be this
    Matrix4& operator*=(const Matrix4& b);
    // out = a b; out must differ from a and b.
    static void multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
    Matrix4 transpose_times(const Matrix4& b) const;  // this^T b
    Matrix4 times_transpose(const Matrix4& b) const;  // this b^T
    static void tensor_product(const Vector4& u, const Vector4& v, Matrix4& out);

    void transpose();
    Matrix4 transposed() const;
    void transpose_3x3();
    Matrix4 transposed_3x3() const;  // all other elements 0, m33 included
    void scale_diagonal(float sx, float sy, float sz);
    Matrix4 scaled_diagonal(float sx, float sy, float sz) const;
    void scale_3x3(float s);
    void scale_rows(const Vector3& v);  // this = diag(v.x, v.y, v.z, 1) this

    Vector4 operator*(const Vector4& v) const;  // all four components
    void transform(Vector4& v) const;           // M (x, y, z, 1); input w unread
    void transform_point(Vector3& out, const Vector3& v) const;
    void transform_point(Vector3& v) const;
    void transform_point(Vector4& out, const Vector4& v) const;  // w = 1
    void transform_point(Vector4& v) const;
    void transform_vector(Vector3& out, const Vector3& v) const;
    void transform_vector(Vector3& v) const;
    void transform_vector(Vector4& out, const Vector4& v) const;  // w = 0
    void transform_vector(Vector4& v) const;
    void rotate_vector(Vector4& v) const;  // upper 3x3, w = 0

    void from_euler_xyz(float a, float b, float c);
    void from_euler_xzy(float a, float b, float c);
    void from_euler_yxz(float a, float b, float c);
    void from_euler_yzx(float a, float b, float c);
    void from_euler_zxy(float a, float b, float c);
    void from_euler_zyx(float a, float b, float c);
    bool to_euler_xyz(float& a, float& b, float& c) const;
    bool to_euler_xzy(float& a, float& b, float& c) const;
    bool to_euler_yxz(float& a, float& b, float& c) const;
    bool to_euler_yzx(float& a, float& b, float& c) const;
    bool to_euler_zxy(float& a, float& b, float& c) const;
    bool to_euler_zyx(float& a, float& b, float& c) const;

    void from_axis_angle(const Vector4& axis, float angle);
    void to_axis_angle(Vector4& axis, float& angle) const;
    static Matrix4 slerp(float t, const Matrix4& p, const Matrix4& q);
    void set_rotation(const Quaternion& q);   // upper 3x3 only
    void rotate(const Quaternion& q);         // this = R(q) this
    void to_quaternion(Quaternion& q) const;  // unit, w >= 0

    float determinant() const;
    float minor(int row, int col) const;
    bool inverse(Matrix4& out, float tolerance) const;
    Matrix4 inverse(float tolerance) const;
    void invert_3x3();  // no singularity test
    void orthonormalize();
    void invert_affine();
    void decompose_affine(AffineParts& parts) const;
    // this = Q S, Q orthogonal, S symmetric (upper 3x3); returns the
    // determinant of the last iterate, 0 on the rank-deficient path.
    float polar_decompose(Matrix4& q, Matrix4& s) const;

private:
    void set_column3(int col, const Vector3& v) {
        m[0][col] = v.x;
        m[1][col] = v.y;
        m[2][col] = v.z;
        m[3][col] = 0.0f;
    }
};

inline Matrix4 operator*(float s, const Matrix4& m) { return m * s; }
Vector4 operator*(const Vector4& v, const Matrix4& m);  // row vector v^T M
