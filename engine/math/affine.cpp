/*
 * Splits an affine matrix into translation, sign, rotation and stretch, and derives the parts of
 * its inverse from them. decompose_affine drives the path: polar_decompose yields an orthogonal Q
 * and a symmetric S, spectral_decompose turns S into stretch factors and a frame, and snuggle
 * finds the turn that brings that frame close to the identity. The reflector and rank helpers
 * serve the polar step when the matrix is singular and Newton's iteration has no inverse to use.
 * Work is confined to the upper 3x3, so results start from IDENTITY where the fourth row and
 * column matter.
 */
#include "engine/math/affine.h"

#include <cfloat>
#include <cmath>

namespace {

Vector3 row3(const Matrix4& m, int r) { return Vector3(m.m[r][0], m.m[r][1], m.m[r][2]); }
Vector3 col3(const Matrix4& m, int c) { return Vector3(m.m[0][c], m.m[1][c], m.m[2][c]); }

void set_row3(Matrix4& m, int r, const Vector3& v) {
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
}

// The polar iteration converges quadratically; this only bounds inputs that
// never settle.
constexpr int POLAR_MAX_ITERATIONS = 100;

// std::fmax drops a NaN operand, so NaN elements do not show in the result, while an infinite
// element does.
float largest_element(const Matrix4& m) {
    float max = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) max = std::fmax(max, std::fabs(m.m[i][j]));
    return max;
}

}  // namespace

float polar_dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void polar_cross(const Vector3& a, const Vector3& b, Vector3& out) {
    out = Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The order matters: w is computed first into a local, and q.w is overwritten last because the x,
// y and z lines still need its old value.
void polar_quaternion_multiply(Quaternion& q, const Quaternion& r) {
    Vector3 v1(q.x, q.y, q.z), v2(r.x, r.y, r.z);
    Vector3 c;
    polar_cross(v1, v2, c);
    float w = q.w * r.w - polar_dot(v1, v2);
    q.x = c.x + q.w * r.x + r.w * q.x;
    q.y = c.y + q.w * r.y + r.w * q.y;
    q.z = c.z + q.w * r.z + r.w * q.z;
    q.w = w;
}

// Rows of out are cross products of the other two rows, which makes it the cofactor matrix:
// determinant times inverse transpose. Row 0 of m dotted with row 0 of out is therefore the
// determinant. The rows are copied first, so out may be m itself.
void matrix_adjoint(const Matrix4& m, Matrix4& out) {
    Vector3 r0 = row3(m, 0), r1 = row3(m, 1), r2 = row3(m, 2), v;
    polar_cross(r1, r2, v);
    set_row3(out, 0, v);
    polar_cross(r2, r0, v);
    set_row3(out, 1, v);
    polar_cross(r0, r1, v);
    set_row3(out, 2, v);
}

// Largest absolute column sum when columns is nonzero, otherwise largest absolute row sum.
float matrix_norm(const Matrix4& m, int columns) {
    float max = 0.0f;
    for (int i = 0; i < 3; ++i) {
        float sum = columns ? std::fabs(m.m[0][i]) + std::fabs(m.m[1][i]) + std::fabs(m.m[2][i])
                            : std::fabs(m.m[i][0]) + std::fabs(m.m[i][1]) + std::fabs(m.m[i][2]);
        if (max < sum) max = sum;
    }
    return max;
}

float matrix_norm_inf(const Matrix4& m) { return matrix_norm(m, 0); }
float matrix_norm_one(const Matrix4& m) { return matrix_norm(m, 1); }

// Returns -1 when no element exceeds zero in magnitude, which the rank helpers take as a zero
// matrix. On ties the first element in row order wins.
int find_max_column(const Matrix4& m) {
    float max = 0.0f;
    int col = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float a = std::fabs(m.m[i][j]);
            if (a > max) {
                max = a;
                col = j;
            }
        }
    return col;
}

// Builds u with squared length 2, so that I - u u^T mirrors v onto the z axis. For v = (3, 0, 4)
// the length is 5, r = (3, 0, 9), and the mirrored vector is (0, 0, -5). Callers pass the same
// vector as v and u, which works because r is a copy.
void make_reflector(const Vector3& v, Vector3& u) {
    Vector3 r = v;
    float s = std::sqrt(polar_dot(v, v));
    // Adding the length with the sign of v.z keeps the two terms from cancelling, which would lose
    // precision for vectors near the z axis.
    r.z += v.z < 0.0f ? -s : s;
    const float rr = polar_dot(r, r);
    // A zero vector has no reflector: u = 0 leaves what it reflects alone.
    if (!(rr > 0.0f)) {
        u = Vector3();
        return;
    }
    s = std::sqrt(2.0f / rr);
    u = Vector3(r.x * s, r.y * s, r.z * s);
}

// Multiplies by the reflector from the left, m = (I - u u^T) m, one column at a time. A zero u
// changes nothing.
void reflect_columns(Matrix4& m, const Vector3& u) {
    for (int i = 0; i < 3; ++i) {
        float s = u.x * m.m[0][i] + u.y * m.m[1][i] + u.z * m.m[2][i];
        for (int j = 0; j < 3; ++j) m.m[j][i] -= u[j] * s;
    }
}

// The same reflection from the right, m = m (I - u u^T), one row at a time.
void reflect_rows(Matrix4& m, const Vector3& u) {
    for (int i = 0; i < 3; ++i) {
        float s = polar_dot(u, row3(m, i));
        for (int j = 0; j < 3; ++j) m.m[i][j] -= u[j] * s;
    }
}

// Orthogonal factor of a matrix of rank 1, destroying m. The first reflection moves the largest
// column onto z, leaving only row 2; the second moves that row onto z, leaving only m[2][2]. Its
// sign goes into q, and applying both reflections to q carries the result back to the original
// axes.
Matrix4 polar_rank1(Matrix4& m) {
    Matrix4 q = Matrix4::IDENTITY;
    int col = find_max_column(m);
    if (col < 0) return q;
    Vector3 h1 = col3(m, col);
    make_reflector(h1, h1);
    reflect_columns(m, h1);
    Vector3 h2 = row3(m, 2);
    make_reflector(h2, h2);
    reflect_rows(m, h2);
    if (m.m[2][2] < 0.0f) q.m[2][2] = -1.0f;
    reflect_columns(q, h1);
    reflect_rows(q, h2);
    return q;
}

// Orthogonal factor of a matrix of rank 2, destroying m. A nonzero column of adj is perpendicular
// to all columns of m, so reflecting it onto z clears row 2. The cross product of the two
// remaining rows does the same for column 2. An adj of zeros means the rank is below 2.
Matrix4 polar_rank2(Matrix4& m, const Matrix4& adj) {
    int col = find_max_column(adj);
    if (col < 0) return polar_rank1(m);
    Vector3 h1 = col3(adj, col);
    make_reflector(h1, h1);
    reflect_columns(m, h1);
    Vector3 h2;
    polar_cross(row3(m, 0), row3(m, 1), h2);
    make_reflector(h2, h2);
    reflect_rows(m, h2);

    // What is left is a 2x2 problem in w, x, y, z. A positive determinant takes a rotation,
    // otherwise a reflection. With w = z = 0, x = -2, y = 2 the determinant is 4, c = 0 and s = 4
    // normalises to 1, giving the quarter turn (0, -1; 1, 0).
    float w = m.m[0][0], x = m.m[0][1], y = m.m[1][0], z = m.m[1][1];
    Matrix4 q = Matrix4::IDENTITY;
    // c = 1, s = 0 where both are 0 (no turn to take).
    auto normalise = [](float& c, float& s) {
        const float d = std::sqrt(c * c + s * s);
        if (d > 0.0f) {
            c /= d;
            s /= d;
        } else {
            c = 1.0f;
            s = 0.0f;
        }
    };
    if (w * z > x * y) {
        float c = z + w, s = y - x;
        normalise(c, s);
        q.m[0][0] = q.m[1][1] = c;
        q.m[0][1] = -s;
        q.m[1][0] = s;
    } else {
        float c = z - w, s = y + x;
        normalise(c, s);
        q.m[0][0] = -c;
        q.m[1][1] = c;
        q.m[0][1] = q.m[1][0] = s;
    }
    q.m[0][2] = q.m[2][0] = q.m[1][2] = q.m[2][1] = 0.0f;
    q.m[2][2] = 1.0f;
    reflect_columns(q, h1);
    reflect_rows(q, h2);
    return q;
}

namespace {

// Q = the transpose of the iterate mk, S = mk M symmetrised.
void polar_factors(const Matrix4& mk, const Matrix4& m, Matrix4& q, Matrix4& s) {
    q = Matrix4::IDENTITY;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q.m[i][j] = mk.m[j][i];
    Matrix4::multiply(mk, m, s);
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) s.m[i][j] = s.m[j][i] = (s.m[i][j] + s.m[j][i]) / 2.0f;
}

// Largest element of Q S - M (upper 3x3); infinity when not finite.
float polar_residual(const Matrix4& q, const Matrix4& s, const Matrix4& m) {
    float max = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float e =
                std::fabs(q.m[i][0] * s.m[0][j] + q.m[i][1] * s.m[1][j] + q.m[i][2] * s.m[2][j] - m.m[i][j]);
            // The negated test also catches NaN, which compares false with everything. Once max is
            // infinity it stays there.
            if (!(e <= max)) max = std::isnan(e) ? INFINITY : e;
        }
    return max;
}

// The iteration's result is kept while Q S rebuilds M within this many float
// epsilons of M's largest element.
constexpr float POLAR_REBUILD_TOLERANCE = 32.0f * FLT_EPSILON;

// Matrices whose largest element lies outside [1 / limit, limit] are scaled.
constexpr float POLAR_SCALE_LIMIT = 0x1p40f;

}  // namespace

// Returns the determinant of the last iterate examined, which tends to +1 or -1, or 0 for a matrix
// treated as singular. Only its sign and the zero case carry meaning, not its size.
float Matrix4::polar_decompose(Matrix4& q, Matrix4& s) const {
    // Products of elements overflow (or vanish) for very large (or small)
    // matrices: those are factored scaled by a power of two, which is exact;
    // Q is unchanged by it and S is scaled back.
    const float largest = largest_element(*this);
    if (std::isfinite(largest) && largest > 0.0f &&
        (largest > POLAR_SCALE_LIMIT || largest < 1.0f / POLAR_SCALE_LIMIT)) {
        // Dividing by 2^exponent puts the largest element in [1, 2), so the nested call cannot
        // scale again.
        const int exponent = std::ilogb(largest);
        Matrix4 scaled = *this;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) scaled.m[i][j] = std::ldexp(m[i][j], -exponent);
        const float det = scaled.polar_decompose(q, s);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s.m[i][j] = std::ldexp(s.m[i][j], exponent);
        return det;
    }
    // Newton's iteration runs on the transpose, which is why polar_factors transposes the result
    // back to get Q.
    Matrix4 mk = IDENTITY;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mk.m[i][j] = m[j][i];
    float m_one = matrix_norm_one(mk), m_inf = matrix_norm_inf(mk);
    float det;
    Matrix4 adj = IDENTITY, e;
    for (int iter = 0;; ++iter) {
        matrix_adjoint(mk, adj);
        det = polar_dot(row3(mk, 0), row3(adj, 0));
        // The next step divides by det, so an exact zero must leave the loop here.
        if (det == 0.0f) {
            Matrix4 r = polar_rank2(mk, adj);
            mk = r;
            break;
        }
        float gamma = std::sqrt(std::sqrt((matrix_norm_one(adj) * matrix_norm_inf(adj)) / (m_one * m_inf)) /
                                std::fabs(det));
        float g1 = gamma * 0.5f;
        float g2 = 0.5f / (gamma * det);
        e = mk;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mk.m[i][j] = g1 * mk.m[i][j] + g2 * adj.m[i][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) e.m[i][j] -= mk.m[i][j];
        m_one = matrix_norm_one(mk);
        m_inf = matrix_norm_inf(mk);
        // Stops once the step is about a millionth of the iterate. Negating the comparison makes a
        // NaN end the loop as well.
        if (!(matrix_norm_one(e) > m_one * 1e-6f) || iter + 1 >= POLAR_MAX_ITERATIONS) break;
    }
    polar_factors(mk, *this, q, s);

    // A matrix singular only up to rounding can lead the iteration or the
    // rank-2 step astray (its minors are rounding noise): the rank-2 and
    // rank-1 factors of the matrix itself are then tried, and the one that
    // rebuilds it best is kept.
    float best = polar_residual(q, s, *this);
    if (!(best > POLAR_REBUILD_TOLERANCE * largest_element(*this))) return det;
    Matrix4 mt = IDENTITY, mt_adj = IDENTITY;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mt.m[i][j] = m[j][i];
    matrix_adjoint(mt, mt_adj);
    for (int rank = 2; rank >= 1; --rank) {
        // Each attempt gets its own copy because the rank helpers overwrite their input.
        Matrix4 work = mt;
        const Matrix4 r = rank == 2 ? polar_rank2(work, mt_adj) : polar_rank1(work);
        Matrix4 q2, s2;
        polar_factors(r, *this, q2, s2);
        const float residual = polar_residual(q2, s2, *this);
        if (residual < best) {
            best = residual;
            q = q2;
            s = s2;
            // Reporting zero makes decompose_affine take the sign from the Q kept here instead of
            // from the abandoned iteration.
            det = 0.0f;
        }
    }
    return det;
}

// off[i] holds the element whose row and column are the two indices other than i, so only the
// upper triangle of s is read. Each rotation zeroes one such element, and the sweeps end when all
// three are exactly zero. The eigenvalues come back unsorted, in the order of the columns of u.
Vector3 spectral_decompose(const Matrix4& s, Matrix4& u) {
    static const int next[3] = {1, 2, 0};
    u = Matrix4::IDENTITY;
    float diag[3] = {s.m[0][0], s.m[1][1], s.m[2][2]};
    float off[3] = {s.m[1][2], s.m[0][2], s.m[0][1]};
    for (int sweep = 0; sweep < 20; ++sweep) {
        float sum = std::fabs(off[0]) + std::fabs(off[1]) + std::fabs(off[2]);
        if (sum == 0.0f) break;
        for (int i = 2; i >= 0; --i) {
            int p = next[i], q = next[p];
            float abs_off = std::fabs(off[i]);
            if (!(abs_off > 0.0f)) continue;
            float g = 100.0f * abs_off;
            float h = diag[q] - diag[p];
            float abs_h = std::fabs(h);
            float t;
            // When the off-diagonal element is negligible beside h, the tangent is simply their
            // ratio, which avoids squaring a huge theta.
            if (static_cast<double>(abs_h) + static_cast<double>(g) == static_cast<double>(abs_h)) {
                t = off[i] / h;
            } else {
                float theta = 0.5f * h / off[i];
                // This is the smaller root for the tangent, at most 45 degrees. Equal diagonals of
                // 2 with an off-diagonal 1 give theta = 0 and t = 1, hence eigenvalues 1 and 3.
                t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                if (theta < 0.0f) t = -t;
            }
            float c = 1.0f / std::sqrt(t * t + 1.0f);
            float sn = t * c;
            float tau = sn / (c + 1.0f);
            float ta = t * off[i];
            off[i] = 0.0f;
            diag[p] -= ta;
            diag[q] += ta;
            // The old off[q] is saved because the update of off[p] still needs it.
            float o = off[q];
            off[q] -= sn * (off[p] + tau * off[q]);
            off[p] += sn * (o - tau * off[p]);
            for (int j = 2; j >= 0; --j) {
                float a = u.m[j][p], b = u.m[j][q];
                u.m[j][p] = a - sn * (b + tau * a);
                u.m[j][q] = b + sn * (a - tau * b);
            }
        }
    }
    return Vector3(diag[0], diag[1], diag[2]);
}

namespace {

Quaternion mul(Quaternion a, const Quaternion& b) {
    polar_quaternion_multiply(a, b);
    return a;
}

float& comp(Quaternion& q, int i) { return i == 0 ? q.x : (i == 1 ? q.y : (i == 2 ? q.z : q.w)); }

}  // namespace

Quaternion snuggle(Quaternion q, Vector3& k) {
    constexpr float R = 0.70710677f;
    float ka[3] = {k.x, k.y, k.z};
    // turn names the axis whose factor differs from the two equal ones. Equality is exact, so
    // nearly equal factors take the general branch.
    int turn = -1;  // 0 x, 1 y, 2 z, 3 all equal
    if (ka[0] == ka[1]) {
        turn = ka[0] == ka[2] ? 3 : 2;
    } else if (ka[0] == ka[2]) {
        turn = 1;
    } else if (ka[1] == ka[2]) {
        turn = 0;
    }

    Quaternion p;
    if (turn >= 0) {
        // With three equal factors every frame is equivalent, so the inverse of q takes it
        // straight to the identity.
        if (turn == 3) return q.conjugate();
        Quaternion qtoz(0.0f, 0.0f, 0.0f, 1.0f);
        // Turns the odd axis onto z and swaps its factor along: k = (5, 2, 2) becomes (2, 2, 5).
        // Spin about z is then free.
        if (turn == 0) {
            qtoz = Quaternion(0.0f, R, 0.0f, R);
            q = mul(q, qtoz);
            float t = ka[0];
            ka[0] = ka[2];
            ka[2] = t;
        } else if (turn == 1) {
            qtoz = Quaternion(R, 0.0f, 0.0f, R);
            q = mul(q, qtoz);
            float t = ka[1];
            ka[1] = ka[2];
            ka[2] = t;
        }
        q = q.conjugate();
        float mag[3] = {q.z * q.z + q.w * q.w - 0.5f, q.x * q.z - q.y * q.w, q.y * q.z + q.x * q.w};
        bool neg[3];
        for (int i = 0; i < 3; ++i) {
            neg[i] = mag[i] < 0.0f;
            if (neg[i]) mag[i] = -mag[i];
        }
        int win;
        if (mag[0] > mag[1]) win = mag[0] > mag[2] ? 0 : 2;
        else win = mag[1] > mag[2] ? 1 : 2;
        float k0 = ka[0], k1 = ka[1], k2 = ka[2];
        if (win == 0) {
            p = neg[0] ? Quaternion(1.0f, 0.0f, 0.0f, 0.0f) : Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        } else if (win == 1) {
            p = neg[1] ? Quaternion(0.5f, 0.5f, -0.5f, -0.5f) : Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            ka[0] = k2;
            ka[1] = k0;
            ka[2] = k1;
        } else {
            p = neg[2] ? Quaternion(-0.5f, 0.5f, -0.5f, -0.5f) : Quaternion(0.5f, 0.5f, 0.5f, -0.5f);
            ka[0] = k1;
            ka[1] = k2;
            ka[2] = k0;
        }
        Quaternion qp = mul(q, p);
        // The free spin about z is used to cancel the z component of qp. mag[win] is not negative,
        // so s is at least about 0.707 and the divisions hold.
        float s = std::sqrt(mag[win] + 0.5f);
        p = mul(p, Quaternion(0.0f, 0.0f, -qp.z / s, qp.w / s));
        p = mul(qtoz, p.conjugate());
    } else {
        float qa[4] = {q.x, q.y, q.z, q.w};
        bool neg[4];
        bool par = false;
        Quaternion pa(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 4; ++i) {
            neg[i] = qa[i] < 0.0f;
            if (neg[i]) qa[i] = -qa[i];
            par ^= neg[i];
        }
        // Finds the largest component as hi and the second largest as lo, comparing pair winners
        // first; index ^ 1 is the partner within a pair.
        int lo = qa[0] > qa[1] ? 0 : 1;
        int hi = qa[2] > qa[3] ? 2 : 3;
        if (qa[lo] > qa[hi]) {
            if (qa[lo ^ 1] > qa[hi]) {
                hi = lo;
                lo ^= 1;
            } else {
                int t = hi;
                hi = lo;
                lo = t;
            }
        } else if (qa[hi ^ 1] > qa[lo]) {
            lo = hi ^ 1;
        }
        // Each value is the cosine-like match with the best candidate of one kind: a 120 degree
        // turn, a two-component turn, or a single component. The largest wins. For q = (0, 0, 0.6,
        // 0.8) they are 0.7, 0.99 and 0.8, so a quarter turn about z is removed and k.x and k.y
        // swap.
        float all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5f;
        float two = (qa[hi] + qa[lo]) * R;
        float big = qa[hi];
        if (all > two) {
            if (all > big) {
                for (int i = 0; i < 4; ++i) comp(pa, i) = neg[i] ? -0.5f : 0.5f;
                float k0 = ka[0], k1 = ka[1], k2 = ka[2];
                if (!par) {
                    ka[0] = k2;
                    ka[1] = k0;
                    ka[2] = k1;
                } else {
                    ka[0] = k1;
                    ka[1] = k2;
                    ka[2] = k0;
                }
            } else {
                // A single component only flips axis directions, so k keeps its order.
                comp(pa, hi) = neg[hi] ? -1.0f : 1.0f;
            }
        } else if (two > big) {
            comp(pa, hi) = neg[hi] ? -R : R;
            comp(pa, lo) = neg[lo] ? -R : R;
            if (lo > hi) {
                int t = hi;
                hi = lo;
                lo = t;
            }
            // Index 3 is w, not an axis: the turn is then about axis lo, and the other two axes
            // trade factors.
            if (hi == 3) {
                static const int nxt[3] = {1, 2, 0};
                hi = nxt[lo];
                lo = 3 - hi - lo;
            }
            float t = ka[hi];
            ka[hi] = ka[lo];
            ka[lo] = t;
        } else {
            comp(pa, hi) = neg[hi] ? -1.0f : 1.0f;
        }
        p = Quaternion(-pa.x, -pa.y, -pa.z, pa.w);
    }
    k = Vector3(ka[0], ka[1], ka[2]);
    return p;
}

void Matrix4::decompose_affine(AffineParts& parts) const {
    parts.t = Vector3(m[0][3], m[1][3], m[2][3]);
    Matrix4 q, s, u;
    float det = polar_decompose(q, s);
    // A singular matrix reports 0: the sign is then the polar factor's own.
    if (det == 0.0f) det = q.determinant();
    if (det < 0.0f) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q.m[i][j] = -q.m[i][j];
        parts.f = -1.0f;
    } else {
        parts.f = 1.0f;
    }
    q.to_quaternion(parts.q);
    parts.k = spectral_decompose(s, u);
    Quaternion u0;
    u.to_quaternion(u0);
    Quaternion p = snuggle(u0, parts.k);
    parts.u = u0 * p;
    float len = std::sqrt(parts.u.norm());
    parts.u = Quaternion(parts.u.x / len, parts.u.y / len, parts.u.z / len, parts.u.w / len);
}

// Since the 3x3 part is f Q U K U^T, its inverse is f Q^T (Q U) K^-1 (Q U)^T, which has the same
// form. The result is built in a local, so inverse may be the same object as parts.
void invert_affine_parts(const AffineParts& parts, AffineParts& inverse) {
    AffineParts inv;
    inv.f = parts.f;
    inv.q = parts.q.conjugate();
    inv.u = parts.q * parts.u;
    // A zero factor has no reciprocal and stays zero: k = (2, 4, 0) gives (0.5, 0.25, 0).
    inv.k = Vector3(parts.k.x == 0.0f ? 0.0f : 1.0f / parts.k.x, parts.k.y == 0.0f ? 0.0f : 1.0f / parts.k.y,
                    parts.k.z == 0.0f ? 0.0f : 1.0f / parts.k.z);
    // The new translation is the inverse 3x3 applied to -t: rotate into the stretch frame, scale,
    // rotate back, then apply the sign.
    Quaternion v(-parts.t.x, -parts.t.y, -parts.t.z, 0.0f);
    v = inv.u.conjugate() * (v * inv.u);
    v = Quaternion(inv.k.x * v.x, inv.k.y * v.y, inv.k.z * v.z, 0.0f);
    Quaternion p = inv.q * inv.u;
    v = p * (v * p.conjugate());
    inv.t = parts.f < 0.0f ? Vector3(-v.x, -v.y, -v.z) : Vector3(v.x, v.y, v.z);
    inverse = inv;
}
