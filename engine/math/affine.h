#pragma once
// Polar decomposition of affine matrices: the upper 3x3 equals
// f R(q) R(u) diag(k) R(u)^T and t is the translation column.

#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

struct AffineParts {
    Vector3 t;     // translation
    Quaternion q;  // essential rotation, w >= 0
    Quaternion u;  // stretch rotation
    Vector3 k;     // stretch factors along the axes of u
    float f;       // sign of the determinant: +1 or -1
};

// The parts of the inverse matrix.
void invert_affine_parts(const AffineParts& parts, AffineParts& inverse);

// Eigenvalues of the symmetric upper 3x3 of s by Jacobi rotations; u gets the
// eigenvectors as columns.
Vector3 spectral_decompose(const Matrix4& s, Matrix4& u);

// The correction turning the stretch frame q into the equivalent frame
// nearest the identity; k is permuted to match.
Quaternion snuggle(Quaternion q, Vector3& k);

// Helpers of the polar step (upper 3x3 of each matrix).
float polar_dot(const Vector3& a, const Vector3& b);
void polar_cross(const Vector3& a, const Vector3& b, Vector3& out);
void polar_quaternion_multiply(Quaternion& q, const Quaternion& r);  // q = q r
void matrix_adjoint(const Matrix4& m, Matrix4& out);
float matrix_norm(const Matrix4& m, int columns);
float matrix_norm_inf(const Matrix4& m);
float matrix_norm_one(const Matrix4& m);
int find_max_column(const Matrix4& m);
void make_reflector(const Vector3& v, Vector3& u);
void reflect_columns(Matrix4& m, const Vector3& u);
void reflect_rows(Matrix4& m, const Vector3& u);
Matrix4 polar_rank1(Matrix4& m);
Matrix4 polar_rank2(Matrix4& m, const Matrix4& adj);
