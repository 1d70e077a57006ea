// QDU factorisation, symmetric eigen-solver, singular value decomposition and
// spectral norm of a Matrix3.

#include <cmath>

#include "engine/math/matrix3.h"

// Factors M = Q D U, with Q a rotation, D diagonal and U upper triangular with ones on its
// diagonal; u holds U's entries 01, 02 and 12. The first two columns of M must be linearly
// independent, since the diagonal of R divides below.
void Matrix3::qdu_decomposition(Matrix3& q, Vector3& d, Vector3& u) const {
    q = *this;
    q.orthonormalize();
    // Negating a 3x3 matrix flips the sign of its determinant, so q becomes a proper rotation. The
    // mirror moves into d, whose signs all flip, while the quotients in u stay the same.
    if (q.determinant() < 0.0f) q = -q;
    Matrix3 r = q.transpose_times(*this);
    d = Vector3(r.m[0][0], r.m[1][1], r.m[2][2]);
    u = Vector3(r.m[0][1] / r.m[0][0], r.m[0][2] / r.m[0][0], r.m[1][2] / r.m[1][1]);
}

// Eigen-solver ---------------------------------------------------------------

void Matrix3::tridiagonal(Matrix3& a, float diag[3], float sub[3]) {
    // One reflection of the second and third axes turns a symmetric matrix tridiagonal. Only the
    // diagonal and upper triangle are read. On return a holds the reflection, diag the diagonal
    // and sub[0], sub[1] the off-diagonal.
    float a00 = a.m[0][0], a01 = a.m[0][1], a02 = a.m[0][2];
    float a11 = a.m[1][1], a12 = a.m[1][2], a22 = a.m[2][2];
    diag[0] = a00;
    // The matrix has just two off-diagonal entries, but ql_algorithm uses this third slot as
    // scratch when its block reaches the last row.
    sub[2] = 0.0f;
    // A smaller a02 is dropped and the matrix taken as tridiagonal already. The test also keeps
    // len away from zero. With a01 = 3 and a02 = 4, len is 5 and the pair becomes (5, 0).
    if (std::fabs(a02) >= 1e-6f) {
        float len = std::sqrt(a01 * a01 + a02 * a02);
        float inv = 1.0f / len;
        a01 *= inv;
        a02 *= inv;
        float q = 2.0f * a01 * a12 + a02 * (a22 - a11);
        diag[1] = a11 + a02 * q;
        diag[2] = a22 - a02 * q;
        sub[0] = len;
        sub[1] = a12 - a01 * q;
        // This matrix is symmetric and its own inverse, but its determinant is -1;
        // eigen_solve_symmetric puts the handedness right afterwards.
        a = Matrix3(1.0f, 0.0f, 0.0f, 0.0f, a01, a02, 0.0f, a02, -a01);
    } else {
        diag[1] = a11;
        diag[2] = a22;
        sub[0] = a01;
        sub[1] = a12;
        a = IDENTITY;
    }
}

// Implicitly shifted QL iteration. On entry a holds the basis from tridiagonal; on success its
// columns are the eigenvectors and diag the matching eigenvalues, in no sorted order. False means
// that one eigenvalue did not settle within 32 passes.
bool Matrix3::ql_algorithm(Matrix3& a, float diag[3], float sub[3]) {
    for (int i0 = 0; i0 < 3; ++i0) {
        int iter = 0;
        for (; iter < 32; ++iter) {
            // Finds the end of the unreduced block that starts at i0. If it ends at once, diag[i0]
            // is already an eigenvalue.
            int i1 = i0;
            for (; i1 <= 1; ++i1) {
                // The sum is taken in double, so an off-diagonal entry counts as zero only when it
                // vanishes beside its neighbours at double precision; 1e-10 beside 2 still counts.
                double t =
                    static_cast<double>(std::fabs(diag[i1])) + static_cast<double>(std::fabs(diag[i1 + 1]));
                if (static_cast<double>(std::fabs(sub[i1])) + t == t) break;
            }
            if (i1 == i0) break;

            // sub[i0] cannot be zero here, because a zero entry would have ended the search at i1
            // == i0.
            float g = (diag[i0 + 1] - diag[i0]) / (2.0f * sub[i0]);
            float r = std::sqrt(g * g + 1.0f);
            // The sign of r follows g, so the divisor is at least 1 in size and nothing cancels.
            // For diag (2, 2) and sub 1 in a two-row block, g becomes 1 and this single pass ends
            // with eigenvalues 1 and 3.
            g = g < 0.0f ? diag[i1] - diag[i0] + sub[i0] / (g - r) : diag[i1] - diag[i0] + sub[i0] / (g + r);
            float sn = 1.0f, cs = 1.0f, p = 0.0f;
            for (int i2 = i1 - 1; i2 >= i0; --i2) {
                float f = sn * sub[i2];
                float b = cs * sub[i2];
                // Dividing by the larger of f and g keeps the quotient at or below 1, so its
                // square cannot overflow.
                if (std::fabs(f) >= std::fabs(g)) {
                    cs = g / f;
                    r = std::sqrt(cs * cs + 1.0f);
                    sub[i2 + 1] = f * r;
                    sn = 1.0f / r;
                    cs *= sn;
                } else {
                    sn = f / g;
                    r = std::sqrt(sn * sn + 1.0f);
                    sub[i2 + 1] = g * r;
                    cs = 1.0f / r;
                    sn *= cs;
                }
                g = diag[i2 + 1] - p;
                r = (diag[i2] - g) * sn + 2.0f * b * cs;
                p = sn * r;
                diag[i2 + 1] = g + p;
                g = cs * r - b;
                // Turns the basis columns by the same rotation, so that they keep matching the
                // changed tridiagonal matrix.
                for (int row = 0; row < 3; ++row) {
                    float t = a.m[row][i2 + 1];
                    a.m[row][i2 + 1] = sn * a.m[row][i2] + cs * t;
                    a.m[row][i2] = cs * a.m[row][i2] - sn * t;
                }
            }
            diag[i0] -= p;
            sub[i0] = g;
            sub[i1] = 0.0f;
        }
        if (iter == 32) return false;
    }
    return true;
}

void Matrix3::eigen_solve_symmetric(float values[3], Vector3 vectors[3]) const {
    Matrix3 a = *this;
    float diag[3], sub[3];
    tridiagonal(a, diag, sub);
    ql_algorithm(a, diag, sub);
    for (int k = 0; k < 3; ++k) {
        values[k] = diag[k];
        vectors[k] = a.get_column(k);
    }
    // An eigenvector stays one when negated, so flipping the last makes the three right-handed
    // without touching the values.
    if (vectors[0].cross(vectors[1]).dot(vectors[2]) < 0.0f) vectors[2] = -vectors[2];
}

// Singular value decomposition -----------------------------------------------

namespace {

// Zero maps to -1 rather than 0, so x + sign_of(x) * len is never smaller than len in size and can
// serve as a divisor.
float sign_of(float v) { return v > 0.0f ? 1.0f : -1.0f; }

// H = I + w v v^T on the index pair (i, j) (v = (1, vj)) or triple (v = (1, v1, v2)).
Matrix3 reflector3(float v1, float v2) {
    // The scale is -2 / (v . v), which makes H symmetric and its own inverse; the leading 1 in v
    // keeps the divisor at 1 or more.
    float w = -2.0f / (1.0f + v1 * v1 + v2 * v2);
    const float v[3] = {1.0f, v1, v2};
    Matrix3 h;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h.m[r][c] = (r == c ? 1.0f : 0.0f) + w * v[r] * v[c];
    return h;
}

Matrix3 reflector2(int i, float vj) {
    float w = -2.0f / (1.0f + vj * vj);
    int j = i + 1;
    Matrix3 h = Matrix3::IDENTITY;
    h.m[i][i] = 1.0f + w;
    h.m[i][j] = h.m[j][i] = w * vj;
    h.m[j][j] = 1.0f + w * vj * vj;
    return h;
}

// (p, q) -> (cos p - sin q, sin p + cos q) on columns c0, c1 (or rows).
void rotate_columns(Matrix3& m, int c0, int c1, float cs, float sn) {
    // Multiplies by a rotation G on the right, while rotate_rows multiplies by G^T on the left.
    // Using both with the same angle on neighbouring factors therefore leaves their product
    // unchanged.
    for (int r = 0; r < 3; ++r) {
        float p = m.m[r][c0], q = m.m[r][c1];
        m.m[r][c0] = cs * p - sn * q;
        m.m[r][c1] = sn * p + cs * q;
    }
}

void rotate_rows(Matrix3& m, int r0, int r1, float cs, float sn) {
    for (int c = 0; c < 3; ++c) {
        float p = m.m[r0][c], q = m.m[r1][c];
        m.m[r0][c] = cs * p - sn * q;
        m.m[r1][c] = sn * p + cs * q;
    }
}

// Diagonalises the upper triangular block [[a, b], [0, d]] sitting at rows and
// columns (i, i + 1): columns i, i + 1 of l and rows i, i + 1 of r turn, and
// the two diagonal values come back.
void diagonalize_block(float a, float b, float d, int i, Matrix3& l, Matrix3& r, float& s0, float& s1) {
    float cos0, sin0, cos1, sin1;
    // b * d and a are the divisors of the direct formulas, so both must be nonzero.
    if (b * d != 0.0f && a != 0.0f) {
        // tan0 is the positive root of t^2 - u t - 1 = 0, which makes the rows of the turned block
        // orthogonal. For a = 3, b = 4, d = 5, u is 0, tan0 is 1 and tan1 is -1/3, giving 2.236
        // and 6.708, whose product is a * d = 15.
        float u = (a * a - d * d + b * b) / (b * d);
        float tan0 = (u + std::sqrt(u * u + 4.0f)) / 2.0f;
        cos0 = 1.0f / std::sqrt(1.0f + tan0 * tan0);
        sin0 = tan0 * cos0;
        float tan1 = (b - d * tan0) / a;
        cos1 = 1.0f / std::sqrt(1.0f + tan1 * tan1);
        sin1 = -tan1 * cos1;
    } else {
        // A zero in the block: the same two rotations from angles, with no
        // quotient that can blow up.
        float bd = b * d;
        float e = a * a + b * b - d * d;
        float two_theta =
            bd != 0.0f ? std::atan2(2.0f * std::fabs(bd), bd > 0.0f ? e : -e) : std::atan2(0.0f, e);
        cos0 = std::cos(0.5f * two_theta);
        sin0 = std::sin(0.5f * two_theta);
        // Rows of G^T B; the right turn makes them orthogonal to the axes.
        float c00 = cos0 * a, c01 = cos0 * b - sin0 * d;
        float c10 = sin0 * a, c11 = sin0 * b + cos0 * d;
        float n0 = c00 * c00 + c01 * c01, n1 = c10 * c10 + c11 * c11;
        float x, y;
        // Takes the angle from the longer row, cancelling c01 in the first case and c10 in the
        // second, so len is zero only if both rows are.
        if (n0 >= n1) {
            x = c00;
            y = -c01;
        } else {
            x = c11;
            y = c10;
        }
        float len = std::sqrt(x * x + y * y);
        if (len > 0.0f) {
            if (x < 0.0f) {
                x = -x;
                y = -y;
            }
            cos1 = x / len;
            sin1 = y / len;
        } else {
            cos1 = 1.0f;
            sin1 = 0.0f;
        }
    }
    rotate_columns(l, i, i + 1, cos0, sin0);
    rotate_rows(r, i, i + 1, cos1, sin1);
    s0 = cos0 * cos1 * a - sin1 * (cos0 * b - sin0 * d);
    s1 = sin0 * sin1 * a + cos1 * (sin0 * b + cos0 * d);
}

}  // namespace

void Matrix3::bidiagonalize(Matrix3& a, Matrix3& l, Matrix3& r) {
    // Reduces a to upper bidiagonal form so that the input equals l * a * r. Previous contents of
    // l and r are overwritten.
    bool l_set = false;
    float len = std::sqrt(a.m[0][0] * a.m[0][0] + a.m[1][0] * a.m[1][0] + a.m[2][0] * a.m[2][0]);
    if (len > 0.0f) {
        // Adding len with the sign of the entry avoids cancellation. A first column (3, 0, 4) has
        // len 5, t = 8 and v = (1, 0, 0.5), and is reflected to (-5, 0, 0).
        float t = a.m[0][0] + sign_of(a.m[0][0]) * len;
        Matrix3 h = reflector3(a.m[1][0] / t, a.m[2][0] / t);
        a = h * a;
        // The reflection cancels these only up to rounding, so they are set to exact zeros.
        a.m[1][0] = a.m[2][0] = 0.0f;
        l = h;
        l_set = true;
    } else {
        l = IDENTITY;
    }

    len = std::sqrt(a.m[0][1] * a.m[0][1] + a.m[0][2] * a.m[0][2]);
    if (len > 0.0f) {
        float t = a.m[0][1] + sign_of(a.m[0][1]) * len;
        // This reflection mixes columns 1 and 2 only, so the zeros just made in column 0 survive.
        Matrix3 h = reflector2(1, a.m[0][2] / t);
        a = a * h;
        a.m[0][2] = 0.0f;
        r = h;
    } else {
        r = IDENTITY;
    }

    len = std::sqrt(a.m[1][1] * a.m[1][1] + a.m[2][1] * a.m[2][1]);
    if (len > 0.0f) {
        float t = a.m[1][1] + sign_of(a.m[1][1]) * len;
        Matrix3 h = reflector2(1, a.m[2][1] / t);
        a = h * a;
        a.m[2][1] = 0.0f;
        // Left reflections collect on the right of l, because h is its own inverse and l * a = (l
        // * h) * (h * a).
        l = l_set ? l * h : h;
    }
}

namespace {

// One implicit QR step on the upper bidiagonal a. The engine's step starts
// its first rotation from (a00 - mu, a01); the textbook start
// (a00^2 - mu, a00 a01) is kept for inputs on which that never settles.
void bidiagonal_step(Matrix3& a, Matrix3& l, Matrix3& r, bool textbook_shift) {
    // These are the entries of the lower right 2x2 block of a^T a, and mu is its eigenvalue nearer
    // t22. For t11 = 5, t22 = 2, t12 = 2 the roots are 6 and 1, so mu = 1.
    float t11 = a.m[0][1] * a.m[0][1] + a.m[1][1] * a.m[1][1];
    float t22 = a.m[1][2] * a.m[1][2] + a.m[2][2] * a.m[2][2];
    float t12 = a.m[1][1] * a.m[1][2];
    float diff = t11 - t22;
    float disc = std::sqrt(diff * diff + 4.0f * t12 * t12);
    float root1 = (t11 + t22 + disc) / 2.0f;
    float root2 = (t11 + t22 - disc) / 2.0f;
    float mu = std::fabs(root1 - t22) <= std::fabs(root2 - t22) ? root1 : root2;

    // Chooses the rotation that sends (y, z) to (-len, 0), such as (3, 4) to (-5, 0); hence the
    // -len stored after later turns.
    auto turn = [](float y, float z, float& cs, float& sn) {
        float len = std::sqrt(y * y + z * z);
        if (len == 0.0f) {  // nothing to turn: leave the pair
            cs = 1.0f;
            sn = 0.0f;
            return len;
        }
        sn = z / len;
        cs = -y / len;
        return len;
    };
    float cs, sn, len;

    if (textbook_shift) turn(a.m[0][0] * a.m[0][0] - mu, a.m[0][0] * a.m[0][1], cs, sn);
    else turn(a.m[0][0] - mu, a.m[0][1], cs, sn);
    // This turn spoils the form by filling a10. The following turns chase that entry to a02, then
    // a21, then out of the matrix, while l and r take the opposite turns to preserve the product.
    rotate_columns(a, 0, 1, cs, sn);
    rotate_rows(r, 0, 1, cs, sn);

    len = turn(a.m[0][0], a.m[1][0], cs, sn);
    rotate_rows(a, 0, 1, cs, sn);
    rotate_columns(l, 0, 1, cs, sn);
    a.m[0][0] = -len;
    a.m[1][0] = 0.0f;

    len = turn(a.m[0][1], a.m[0][2], cs, sn);
    rotate_columns(a, 1, 2, cs, sn);
    rotate_rows(r, 1, 2, cs, sn);
    a.m[0][1] = -len;
    a.m[0][2] = 0.0f;

    len = turn(a.m[1][1], a.m[2][1], cs, sn);
    rotate_rows(a, 1, 2, cs, sn);
    rotate_columns(l, 1, 2, cs, sn);
    a.m[1][1] = -len;
    a.m[2][1] = 0.0f;
}

}  // namespace

void Matrix3::golub_kahan_step(Matrix3& a, Matrix3& l, Matrix3& r) { bidiagonal_step(a, l, r, false); }

// Gives M = l * diag(s) * r, with the right singular vectors in the rows of r. The values are not
// negative, but they are not sorted.
void Matrix3::singular_value_decomposition(Matrix3& l, Vector3& s, Matrix3& r) const {
    Matrix3 a = *this;
    bidiagonalize(a, l, r);
    s = Vector3(a.m[0][0], a.m[1][1], a.m[2][2]);
    // 32 of the engine's steps; when those leave the matrix unsplit, up to 32
    // textbook steps more, and at worst the diagonal as it stands.
    for (int iter = 0; iter < 64; ++iter) {
        // The comparison includes equality, so a zero matrix passes both tests at once instead of
        // iterating.
        bool test1 = std::fabs(a.m[0][1]) <= 1e-4f * (std::fabs(a.m[0][0]) + std::fabs(a.m[1][1]));
        bool test2 = std::fabs(a.m[1][2]) <= 1e-4f * (std::fabs(a.m[1][1]) + std::fabs(a.m[2][2]));
        if (test1 && test2) {
            s = Vector3(a.m[0][0], a.m[1][1], a.m[2][2]);
            break;
        }
        // With a01 negligible, a00 stands alone and only the lower 2x2 block needs solving
        // directly; the next case is the mirror image.
        if (test1) {
            s.x = a.m[0][0];
            diagonalize_block(a.m[1][1], a.m[1][2], a.m[2][2], 1, l, r, s.y, s.z);
            break;
        }
        if (test2) {
            diagonalize_block(a.m[0][0], a.m[0][1], a.m[1][1], 0, l, r, s.x, s.y);
            s.z = a.m[2][2];
            break;
        }
        bidiagonal_step(a, l, r, iter >= 32);
        s = Vector3(a.m[0][0], a.m[1][1], a.m[2][2]);
    }
    for (int i = 0; i < 3; ++i) {
        // Negating a value together with its row of r leaves the product intact, though it changes
        // the handedness of r.
        if (s[i] < 0.0f) {
            s[i] = -s[i];
            for (int c = 0; c < 3; ++c) r.m[i][c] = -r.m[i][c];
        }
    }
}

void Matrix3::singular_value_composition(const Matrix3& l, const Vector3& s, const Matrix3& r) {
    Matrix3 d(s.x, 0.0f, 0.0f, 0.0f, s.y, 0.0f, 0.0f, 0.0f, s.z);
    *this = l * (d * r);
}

// Spectral norm --------------------------------------------------------------

float Matrix3::spectral_norm() const {
    Matrix3 p = transpose_times(*this);
    // The largest entry of M^T M lies on its diagonal, which holds squared column lengths, so
    // negative entries need no check.
    float pmax = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (p.m[i][j] > pmax) pmax = p.m[i][j];
    if (pmax == 0.0f) return 0.0f;  // the zero matrix
    // Scaling bounds the entries by 1, which suits the absolute tolerances in max_cubic_root. For
    // diag(1, 2, 3), pmax is 9, the largest root is 1 and the norm is sqrt(1 * 9) = 3.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.m[i][j] /= pmax;
    float coeff[3];
    coeff[0] = -p.determinant();
    coeff[1] = p.m[0][0] * p.m[1][1] - p.m[0][1] * p.m[1][0] + p.m[0][0] * p.m[2][2] - p.m[0][2] * p.m[2][0] +
               p.m[1][1] * p.m[2][2] - p.m[1][2] * p.m[2][1];
    coeff[2] = -(p.m[0][0] + p.m[1][1] + p.m[2][2]);
    return std::sqrt(max_cubic_root(coeff) * pmax);
}

float Matrix3::max_cubic_root(const float coeff[3]) {
    float c0 = coeff[0], c1 = coeff[1], c2 = coeff[2];
    // For real roots this is half the sum of their squared differences, so near zero all three
    // coincide at -c2 / 3.
    if (c2 * c2 - 3.0f * c1 <= 1e-6f) return -c2 * 0.33333334f;
    // Newton from above the largest root, where the cubic rises and is
    // convex, runs down to that root. Starting at 1 whenever the cubic is
    // not negative there would settle on whichever root lies nearest 1.
    float x = std::fabs(c0);
    if (1.0f + std::fabs(c1) > x) x = 1.0f + std::fabs(c1);
    if (1.0f + std::fabs(c2) > x) x = 1.0f + std::fabs(c2);
    for (int i = 0; i < 16; ++i) {
        float p = x * (x * (x + c2) + c1) + c0;
        if (std::fabs(p) <= 1e-6f) break;
        x -= p / (x * (3.0f * x + 2.0f * c2) + c1);
    }
    return x;
}
