#include "engine/animation/pose_blend.h"

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// The helpers are inlined into the stages' loops.
#define FW_INLINE inline __attribute__((always_inline))

namespace {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using D2 = double __attribute__((vector_size(16)));

constexpr int LANES = 4;
// skeletal_slerp lerps above this dot product.
constexpr float LERP_DOT = 0.9985f;
constexpr double HALF_PI_D = 1.57079632679489655800e+00;

// Four lanes of double precision: one AVX register where the processor has
// it, two SSE2 registers otherwise; the same operations either way.
using D4 = double __attribute__((vector_size(32)));
// D4 values pass only between inlined helpers of this file, never across a
// call, so the calling convention's notice does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// Square roots a pair at a time: the same per lane in either form.
FW_INLINE D4 sqrt_d(D4 x) {
  const D2 lo = __builtin_shufflevector(x, x, 0, 1), hi = __builtin_shufflevector(x, x, 2, 3);
  const D2 rl = reinterpret_cast<D2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(lo)));
  const D2 rh = reinterpret_cast<D2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(hi)));
  return __builtin_shufflevector(rl, rh, 0, 1, 2, 3);
}

// asin(x) = x + x R(x^2) on |x| <= 0.5: the rational form of the classic
// fdlibm arc sine, good to about 2^-58.
FW_INLINE D4 asin_rational(D4 z) {
  const D4 p = z * (1.66666666666666657415e-01 +
                    z * (-3.25565818622400915405e-01 +
                         z * (2.01212532134862925881e-01 +
                              z * (-4.00555345006794114027e-02 +
                                   z * (7.91534994289814532176e-04 + z * 3.47933107596021167570e-05)))));
  const D4 q = 1.0 + z * (-2.40339491173441421878e+00 +
                          z * (2.02094576023350569471e+00 +
                               z * (-6.88283971605453293030e-01 + z * 7.70381505559019352791e-02)));
  return p / q;
}

// acos(x) for x in [0, 1].
FW_INLINE D4 acos_d(D4 x) {
  const auto small = x <= 0.5;
  const D4 z = small ? x * x : (1.0 - x) * 0.5;
  const D4 base = small ? x : sqrt_d(z);
  const D4 s = base + base * asin_rational(z);
  return small ? HALF_PI_D - s : 2.0 * s;
}

// sin(x) for x in [0, pi/2]: the series to x^17, its first omitted term
// below 5e-14 there.
FW_INLINE D4 sin_d(D4 x) {
  const D4 z = x * x;
  const D4 r =
      -1.0 / 6 +
      z * (1.0 / 120 +
           z * (-1.0 / 5040 +
                z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                         z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0 +
                                                                        z * (1.0 / 355687428096000.0)))))));
  return x + x * z * r;
}

FW_INLINE D4 to_double(F4 v) { return __builtin_convertvector(v, D4); }
FW_INLINE F4 to_float(D4 v) { return __builtin_convertvector(v, F4); }

FW_INLINE F4 sqrt4(F4 x) { return reinterpret_cast<F4>(_mm_sqrt_ps(reinterpret_cast<__m128>(x))); }

FW_INLINE F4 select(I4 mask, F4 a, F4 b) {
  return reinterpret_cast<F4>((mask & reinterpret_cast<I4>(a)) | (~mask & reinterpret_cast<I4>(b)));
}

// Nodes in structure-of-arrays form, four to a group.
constexpr int GROUPS = 20;
constexpr int BATCH = GROUPS * LANES;

struct Batch {
  F4 px[GROUPS], py[GROUPS], pz[GROUPS];
  F4 qx[GROUPS], qy[GROUPS], qz[GROUPS], qw[GROUPS];
};

static_assert(sizeof(NodePose) == 7 * sizeof(float));

// Rows of four floats from each of four poses, at the given float offset.
FW_INLINE void load_rows(const NodePose* p, int offset, F4& r0, F4& r1, F4& r2, F4& r3) {
  const auto* f = reinterpret_cast<const float*>(p) + offset;
  __m128 v0 = _mm_loadu_ps(f), v1 = _mm_loadu_ps(f + 7), v2 = _mm_loadu_ps(f + 14), v3 = _mm_loadu_ps(f + 21);
  _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
  r0 = reinterpret_cast<F4>(v0);
  r1 = reinterpret_cast<F4>(v1);
  r2 = reinterpret_cast<F4>(v2);
  r3 = reinterpret_cast<F4>(v3);
}

FW_INLINE void load_group(const NodePose* p, int n, Batch& b, int g) {
  if (n >= LANES) {
    F4 spare;
    load_rows(p, 0, b.px[g], b.py[g], b.pz[g], spare);
    load_rows(p, 3, b.qx[g], b.qy[g], b.qz[g], b.qw[g]);
    return;
  }
  for (int k = 0; k < LANES; ++k) {
    // Lanes past the end hold the identity, at rest.
    const NodePose pose = k < n ? p[k] : NodePose{Vector3(), Quaternion::IDENTITY};
    b.px[g][k] = pose.position.x;
    b.py[g][k] = pose.position.y;
    b.pz[g][k] = pose.position.z;
    b.qx[g][k] = pose.rotation.x;
    b.qy[g][k] = pose.rotation.y;
    b.qz[g][k] = pose.rotation.z;
    b.qw[g][k] = pose.rotation.w;
  }
}

FW_INLINE void store_group(const Batch& b, int g, int n, NodePose* p) {
  if (n >= LANES) {
    // Positions first: each 16-byte row also covers the rotation's x, which
    // the rotation rows then write.
    auto* f = reinterpret_cast<float*>(p);
    __m128 v0 = reinterpret_cast<__m128>(b.px[g]), v1 = reinterpret_cast<__m128>(b.py[g]),
           v2 = reinterpret_cast<__m128>(b.pz[g]), v3 = reinterpret_cast<__m128>(b.qx[g]);
    _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
    _mm_storeu_ps(f, v0);
    _mm_storeu_ps(f + 7, v1);
    _mm_storeu_ps(f + 14, v2);
    _mm_storeu_ps(f + 21, v3);
    v0 = reinterpret_cast<__m128>(b.qx[g]), v1 = reinterpret_cast<__m128>(b.qy[g]);
    v2 = reinterpret_cast<__m128>(b.qz[g]), v3 = reinterpret_cast<__m128>(b.qw[g]);
    _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
    _mm_storeu_ps(f + 3, v0);
    _mm_storeu_ps(f + 10, v1);
    _mm_storeu_ps(f + 17, v2);
    _mm_storeu_ps(f + 24, v3);
    return;
  }
  for (int k = 0; k < n; ++k) {
    p[k].position = Vector3(b.px[g][k], b.py[g][k], b.pz[g][k]);
    p[k].rotation = Quaternion(b.qx[g][k], b.qy[g][k], b.qz[g][k], b.qw[g][k]);
  }
}

// Each stage runs over every group before the next starts, so the long
// dependency chains of the arc cosine and the sines of different groups
// overlap.
FW_INLINE void blend_stages(const Batch& a, Batch& b, const F4* t, int groups) {
  F4 angle[GROUPS];
  I4 lerp[GROUPS];
  for (int g = 0; g < groups; ++g) {
    b.px[g] = a.px[g] + (b.px[g] - a.px[g]) * t[g];
    b.py[g] = a.py[g] + (b.py[g] - a.py[g]) * t[g];
    b.pz[g] = a.pz[g] + (b.pz[g] - a.pz[g]) * t[g];

    // The shorter arc: the target's sign bits flipped where the dot is negative.
    const F4 dot = ((a.qx[g] * b.qx[g] + a.qy[g] * b.qy[g]) + a.qz[g] * b.qz[g]) + a.qw[g] * b.qw[g];
    const I4 flip = (dot < 0.0f) & static_cast<std::int32_t>(0x80000000u);
    const auto neg = [flip](F4 v) { return reinterpret_cast<F4>(reinterpret_cast<I4>(v) ^ flip); };
    b.qx[g] = neg(b.qx[g]);
    b.qy[g] = neg(b.qy[g]);
    b.qz[g] = neg(b.qz[g]);
    b.qw[g] = neg(b.qw[g]);
    const F4 d = neg(dot);
    lerp[g] = d > LERP_DOT;
    // Lerped lanes take a harmless angle.
    angle[g] = select(lerp[g], F4{} + 0.5f, d);
  }
  // Quaternion::slerp (p, q, t) where d lies in [0, LERP_DOT]: the angle and
  // the three sines, each rounded to float.
  D4 wide[3 * GROUPS];
  for (int g = 0; g < groups; ++g) wide[g] = acos_d(to_double(angle[g]));
  for (int g = 0; g < groups; ++g) {
    const F4 rounded = to_float(wide[g]);
    // sin of the rounded angle a + e: sin a cos e + cos a sin e, with
    // sin a = sqrt(1 - d^2), cos a = d, and e below 1e-7, so that cos e = 1
    // and sin e = e within 2e-15.
    const D4 dd = to_double(angle[g]);
    const D4 e = to_double(rounded) - wide[g];
    wide[g] = sqrt_d(1.0 - dd * dd) + dd * e;
    angle[g] = rounded;
    wide[GROUPS + g] = to_double((1.0f - t[g]) * angle[g]);
    wide[2 * GROUPS + g] = to_double(t[g] * angle[g]);
  }
  for (int i = 0; i < groups; ++i) wide[GROUPS + i] = sin_d(wide[GROUPS + i]);
  for (int i = 0; i < groups; ++i) wide[2 * GROUPS + i] = sin_d(wide[2 * GROUPS + i]);
  for (int g = 0; g < groups; ++g) {
    const F4 px = a.qx[g], py = a.qy[g], pz = a.qz[g], pw = a.qw[g];
    const F4 qx = b.qx[g], qy = b.qy[g], qz = b.qz[g], qw = b.qw[g];
    // Each form is worked out only for groups with a lane that takes it.
    const int lerped = _mm_movemask_ps(reinterpret_cast<__m128>(lerp[g]));
    F4 rx{}, ry{}, rz{}, rw{};
    if (lerped != 0xF) {
      const F4 s0 = to_float(wide[g]), s1 = to_float(wide[GROUPS + g]), s2 = to_float(wide[2 * GROUPS + g]);
      const F4 k0 = s1 / s0;
      const F4 k1 = s2 / s0;
      rx = px * k0 + qx * k1;
      ry = py * k0 + qy * k1;
      rz = pz * k0 + qz * k1;
      rw = pw * k0 + qw * k1;
    }
    if (lerped) {
      // Nearly equal rotations: the lerp divided by its length.
      const F4 lx = px + (qx - px) * t[g], ly = py + (qy - py) * t[g], lz = pz + (qz - pz) * t[g],
               lw = pw + (qw - pw) * t[g];
      const F4 len = sqrt4(((lx * lx + ly * ly) + lz * lz) + lw * lw);
      rx = select(lerp[g], lx / len, rx);
      ry = select(lerp[g], ly / len, ry);
      rz = select(lerp[g], lz / len, rz);
      rw = select(lerp[g], lw / len, rw);
    }
    b.qx[g] = rx;
    b.qy[g] = ry;
    b.qz[g] = rz;
    b.qw[g] = rw;
  }
}

void blend_batch_sse2(const Batch& a, Batch& b, const F4* t, int groups) { blend_stages(a, b, t, groups); }

__attribute__((target("avx"))) void blend_batch_avx(const Batch& a, Batch& b, const F4* t, int groups) {
  blend_stages(a, b, t, groups);
}

using BlendBatch = void (*)(const Batch&, Batch&, const F4*, int);
const BlendBatch blend_batch = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") ? blend_batch_avx : blend_batch_sse2;
}();

}  // namespace

void blend_poses(const NodePose* from, NodePose* poses, const float* weights, int count) {
  for (int i = 0; i < count; i += BATCH) {
    const int n = count - i < BATCH ? count - i : BATCH;
    const int groups = (n + LANES - 1) / LANES;
    Batch a, b;
    F4 t[GROUPS];
    for (int g = 0; g < groups; ++g) {
      const int left = n - g * LANES;
      load_group(from + i + g * LANES, left, a, g);
      load_group(poses + i + g * LANES, left, b, g);
      if (left >= LANES) {
        std::memcpy(&t[g], weights + i + g * LANES, sizeof(F4));
      } else {
        t[g] = F4{};
        for (int k = 0; k < left; ++k) t[g][k] = weights[i + g * LANES + k];
      }
    }
    blend_batch(a, b, t, groups);
    for (int g = 0; g < groups; ++g) store_group(b, g, n - g * LANES, poses + i + g * LANES);
  }
}
