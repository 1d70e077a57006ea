#include "engine/math/isect_tri.h"

#include <cfloat>
#include <cmath>

namespace {

Vector3 v3(const Vector4& v) { return Vector3(v.x, v.y, v.z); }

// Below this det two linear components count as parallel. The fixed 1e-6
// holds for components of unit size and more; shorter ones scale it with
// their lengths so that short crossing probes are not taken as parallel.
float parallel_limit(float a00, float a11) {
  const float p = a00 * a11;
  return 1e-6f * (p < 1.0f ? p : 1.0f);
}

struct Clamp {
  float a00, a01, a11, b0, b1, c;
  // r1 = 0, clamp r0
  float r1_0(float& r0, float& r1) const {
    r1 = 0.0f;
    if (b0 >= 0.0f) { r0 = 0.0f; return c; }
    if (-b0 >= a00) { r0 = 1.0f; return a00 + 2.0f * b0 + c; }
    r0 = -b0 / a00;
    return b0 * r0 + c;
  }
  // r1 = 1, clamp r0
  float r1_1(float& r0, float& r1) const {
    r1 = 1.0f;
    const float u = a01 + b0;
    if (u >= 0.0f) { r0 = 0.0f; return a11 + 2.0f * b1 + c; }
    if (-u >= a00) { r0 = 1.0f; return a00 + a11 + c + 2.0f * (b1 + u); }
    r0 = -u / a00;
    return u * r0 + a11 + 2.0f * b1 + c;
  }
  // r0 = 0, clamp r1
  float r0_0(float& r0, float& r1) const {
    r0 = 0.0f;
    if (b1 >= 0.0f) { r1 = 0.0f; return c; }
    if (-b1 >= a11) { r1 = 1.0f; return a11 + 2.0f * b1 + c; }
    r1 = -b1 / a11;
    return b1 * r1 + c;
  }
  // r0 = 1, clamp r1
  float r0_1(float& r0, float& r1) const {
    r0 = 1.0f;
    const float u = a01 + b1;
    if (u >= 0.0f) { r1 = 0.0f; return a00 + 2.0f * b0 + c; }
    if (-u >= a11) { r1 = 1.0f; return a00 + a11 + c + 2.0f * (b0 + u); }
    r1 = -u / a11;
    return u * r1 + a00 + 2.0f * b0 + c;
  }
  float q(float r0, float r1) const {
    return r0 * (a00 * r0 + a01 * r1 + 2.0f * b0) + r1 * (a01 * r0 + a11 * r1 + 2.0f * b1) + c;
  }
};

Clamp make_clamp(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1) {
  const Vector3 diff = o0 - o1;
  return Clamp{d0.dot(d0), -d0.dot(d1), d1.dot(d1), diff.dot(d0), -diff.dot(d1), diff.dot(diff)};
}

void put(float* out, float v) {
  if (out != nullptr) *out = v;
}

struct Candidate {
  float q = FLT_MAX;
  float r = 0.0f, s = 0.0f, t = 0.0f;
  bool set = false;
  // Smaller wins; the earlier wins a tie.
  void offer(float cq, float cr, float cs, float ct) {
    if (!set || cq < q) {
      q = cq; r = cr; s = cs; t = ct; set = true;
    }
  }
};

enum Edge { EDGE_E0, EDGE_E1, EDGE_FAR };

// Distance from a segment (ray) to one triangle edge, mapped to (s, t).
void offer_edge(Candidate& c, bool ray, const Vector3& o, const Vector3& d, const Vector3& v0,
                const Vector3& e0, const Vector3& e1, Edge edge) {
  Vector3 start = v0, delta = e0;
  if (edge == EDGE_E1) delta = e1;
  if (edge == EDGE_FAR) { start = v0 + e0; delta = e1 - e0; }
  float r = 0.0f, u = 0.0f;
  const float q = ray ? dist_ray_seg(o, d, start, delta, &r, &u)
                      : dist_seg_seg(o, d, start, delta, &r, &u);
  if (edge == EDGE_E0) c.offer(q, r, u, 0.0f);
  else if (edge == EDGE_E1) c.offer(q, r, 0.0f, u);
  else c.offer(q, r, 1.0f - u, u);
}

void offer_point(Candidate& c, const Vector3& p, float r, const Vector3& v0, const Vector3& e0,
                 const Vector3& e1) {
  float s = 0.0f, t = 0.0f;
  const float q = dist_point_tri(p, v0, e0, e1, &s, &t);
  c.offer(q, r, s, t);
}

bool degenerate_triangle(const Vector3& e0, const Vector3& e1) {
  const float a = e0.dot(e0), b = e0.dot(e1), c = e1.dot(e1);
  return std::fabs(a * c - b * b) <= FLT_EPSILON * a * c;
}

float dist_linear_tri(bool ray, const Vector3& o, const Vector3& d, const Vector3& v0,
                      const Vector3& e0, const Vector3& e1, float* pr, float* ps, float* pt) {
  Candidate c;
  const float a00 = d.dot(d);
  if (a00 == 0.0f) {
    // A zero-length segment or ray is its start point.
    offer_point(c, o, 0.0f, v0, e0, e1);
  } else if (degenerate_triangle(e0, e1)) {
    // A triangle without area is the union of its edges.
    offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E0);
    offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E1);
    offer_edge(c, ray, o, d, v0, e0, e1, EDGE_FAR);
  } else {
    const Vector3 diff = v0 - o;
    const float a01 = -d.dot(e0), a02 = -d.dot(e1);
    const float a11 = e0.dot(e0), a12 = e0.dot(e1), a22 = e1.dot(e1);
    const float b0 = -diff.dot(d), b1 = diff.dot(e0), b2 = diff.dot(e1);
    const Vector3 n = e0.cross(e1);
    const float dn = d.dot(n);
    if (n.dot(n) * 1e-6f * a00 <= dn * dn) {
      const float c00 = a11 * a22 - a12 * a12;
      const float c01 = a02 * a12 - a01 * a22;
      const float c02 = a01 * a12 - a02 * a11;
      const float c11 = a00 * a22 - a02 * a02;
      const float c12 = a01 * a02 - a00 * a12;
      const float c22 = a00 * a11 - a01 * a01;
      const float inv = 1.0f / (a00 * c00 + a01 * c01 + a02 * c02);
      const float r = (c00 * -b0 + c01 * -b1 + c02 * -b2) * inv;
      const float s = (c01 * -b0 + c11 * -b1 + c12 * -b2) * inv;
      const float t = (c02 * -b0 + c12 * -b1 + c22 * -b2) * inv;
      bool inside = false;
      auto edges = [&]() {
        if (s + t > 1.0f) {
          if (s >= 0.0f && t >= 0.0f) {
            offer_edge(c, ray, o, d, v0, e0, e1, EDGE_FAR);
          } else if (s >= 0.0f) {
            offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E0);
            offer_edge(c, ray, o, d, v0, e0, e1, EDGE_FAR);
          } else {
            offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E1);
            offer_edge(c, ray, o, d, v0, e0, e1, EDGE_FAR);
          }
        } else if (s >= 0.0f && t < 0.0f) {
          offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E0);
        } else if (s < 0.0f && t >= 0.0f) {
          offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E1);
        } else if (s < 0.0f && t < 0.0f) {
          offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E1);
          offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E0);
        } else {
          inside = true;
        }
      };
      if (!ray) {
        if (r < 0.0f) {
          edges();
          offer_point(c, o, 0.0f, v0, e0, e1);
        } else if (r <= 1.0f) {
          edges();
          if (inside) c.offer(0.0f, r, s, t);
        } else {
          edges();
          offer_point(c, o + d, 1.0f, v0, e0, e1);
        }
      } else if (r > 0.0f) {
        // Edge candidates report their own ray parameter, the one of the
        // point whose distance is reported.
        edges();
        if (inside) c.offer(0.0f, r, s, t);
      } else {
        edges();
        offer_point(c, o, 0.0f, v0, e0, e1);
      }
    } else {
      offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E0);
      offer_edge(c, ray, o, d, v0, e0, e1, EDGE_E1);
      offer_edge(c, ray, o, d, v0, e0, e1, EDGE_FAR);
      offer_point(c, o, 0.0f, v0, e0, e1);
      if (!ray) offer_point(c, o + d, 1.0f, v0, e0, e1);
    }
  }
  put(pr, c.r);
  put(ps, c.s);
  put(pt, c.t);
  return c.q;
}

}  // namespace

float dist_point_seg(const Vector3& p, const Vector3& o, const Vector3& d, float* pr) {
  Vector3 w = p - o;
  float r = w.dot(d);
  if (r <= 0.0f) {
    r = 0.0f;
  } else {
    const float dd = d.dot(d);
    if (dd <= r) {
      r = 1.0f;
      w -= d;
    } else {
      r = r / dd;
      w -= d * r;
    }
  }
  put(pr, r);
  return w.dot(w);
}

float dist_point_ray(const Vector3& p, const Vector3& o, const Vector3& d, float* pr) {
  Vector3 w = p - o;
  float r = w.dot(d);
  if (r <= 0.0f) {
    r = 0.0f;
  } else {
    r = r / d.dot(d);
    w -= d * r;
  }
  put(pr, r);
  return w.dot(w);
}

float dist_seg_seg(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1,
                   float* pr0, float* pr1) {
  const Clamp k = make_clamp(o0, d0, o1, d1);
  float r0 = 0.0f, r1 = 0.0f, q;
  if (k.a00 == 0.0f || k.a11 == 0.0f) {
    // A zero-length segment is its start point.
    if (k.a00 == 0.0f && k.a11 == 0.0f) q = k.c;
    else if (k.a00 == 0.0f) q = dist_point_seg(o0, o1, d1, &r1);
    else q = dist_point_seg(o1, o0, d0, &r0);
    put(pr0, r0);
    put(pr1, r1);
    return q;
  }
  const float det = std::fabs(k.a00 * k.a11 - k.a01 * k.a01);
  if (det >= parallel_limit(k.a00, k.a11)) {
    const float s = k.a01 * k.b1 - k.a11 * k.b0;
    const float t = k.a01 * k.b0 - k.a00 * k.b1;
    if (s >= 0.0f && s <= det) {
      if (t >= 0.0f && t <= det) {
        r0 = s / det;
        r1 = t / det;
        q = k.q(r0, r1);
      } else if (t > det) {
        q = k.r1_1(r0, r1);
      } else {
        q = k.r1_0(r0, r1);
      }
    } else if (s > det) {
      if (t >= 0.0f && t <= det) {
        q = k.r0_1(r0, r1);
      } else if (t > det) {
        const float u = k.a01 + k.b0;
        if (-u <= k.a00) {
          r1 = 1.0f;
          if (u >= 0.0f) { r0 = 0.0f; q = k.a11 + 2.0f * k.b1 + k.c; }
          else { r0 = -u / k.a00; q = u * r0 + k.a11 + 2.0f * k.b1 + k.c; }
        } else {
          q = k.r0_1(r0, r1);
        }
      } else {
        if (-k.b0 < k.a00) {
          r1 = 0.0f;
          if (k.b0 >= 0.0f) { r0 = 0.0f; q = k.c; }
          else { r0 = -k.b0 / k.a00; q = k.b0 * r0 + k.c; }
        } else {
          q = k.r0_1(r0, r1);
        }
      }
    } else {
      if (t >= 0.0f && t <= det) {
        q = k.r0_0(r0, r1);
      } else if (t > det) {
        const float u = k.a01 + k.b0;
        if (u < 0.0f) {
          r1 = 1.0f;
          if (-u >= k.a00) { r0 = 1.0f; q = k.a00 + k.a11 + k.c + 2.0f * (k.b1 + u); }
          else { r0 = -u / k.a00; q = u * r0 + k.a11 + 2.0f * k.b1 + k.c; }
        } else {
          q = k.r0_0(r0, r1);
        }
      } else {
        if (k.b0 < 0.0f) {
          r1 = 0.0f;
          if (-k.b0 >= k.a00) { r0 = 1.0f; q = k.a00 + 2.0f * k.b0 + k.c; }
          else { r0 = -k.b0 / k.a00; q = k.b0 * r0 + k.c; }
        } else {
          q = k.r0_0(r0, r1);
        }
      }
    }
  } else if (k.a01 > 0.0f) {
    if (k.b0 >= 0.0f) {
      r0 = 0.0f; r1 = 0.0f; q = k.c;
    } else if (-k.b0 <= k.a00) {
      r0 = -k.b0 / k.a00; r1 = 0.0f; q = k.b0 * r0 + k.c;
    } else {
      r0 = 1.0f;
      const float u = k.a00 + k.b0;
      if (-u >= k.a01) {
        r1 = 1.0f;
        q = k.a00 + k.a11 + k.c + 2.0f * (k.a01 + k.b0 + k.b1);
      } else {
        r1 = -u / k.a01;
        q = k.a00 + 2.0f * k.b0 + k.c + r1 * (k.a11 * r1 + 2.0f * (k.a01 + k.b1));
      }
    }
  } else {
    if (-k.b0 >= k.a00) {
      r0 = 1.0f; r1 = 0.0f; q = k.a00 + 2.0f * k.b0 + k.c;
    } else if (k.b0 <= 0.0f) {
      r0 = -k.b0 / k.a00; r1 = 0.0f; q = k.b0 * r0 + k.c;
    } else {
      r0 = 0.0f;
      if (k.b0 >= -k.a01) {
        r1 = 1.0f; q = k.a11 + 2.0f * k.b1 + k.c;
      } else {
        r1 = -k.b0 / k.a01; q = k.c + r1 * (2.0f * k.b1 + k.a11 * r1);
      }
    }
  }
  put(pr0, r0);
  put(pr1, r1);
  return std::fabs(q);
}

float dist_ray_seg(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1,
                   float* pr0, float* pr1) {
  const Clamp k = make_clamp(o0, d0, o1, d1);
  float r0 = 0.0f, r1 = 0.0f, q;
  if (k.a00 == 0.0f || k.a11 == 0.0f) {
    if (k.a00 == 0.0f && k.a11 == 0.0f) q = k.c;
    else if (k.a00 == 0.0f) q = dist_point_seg(o0, o1, d1, &r1);
    else q = dist_point_ray(o1, o0, d0, &r0);
    put(pr0, r0);
    put(pr1, r1);
    return q;
  }
  const float det = std::fabs(k.a00 * k.a11 - k.a01 * k.a01);
  if (det >= parallel_limit(k.a00, k.a11)) {
    const float s = k.a01 * k.b1 - k.a11 * k.b0;
    const float t = k.a01 * k.b0 - k.a00 * k.b1;
    if (s >= 0.0f) {
      if (t >= 0.0f && t <= det) {
        r0 = s / det;
        r1 = t / det;
        q = k.q(r0, r1);
      } else if (t > det) {
        r1 = 1.0f;
        if (k.b0 >= -k.a01) {
          r0 = 0.0f; q = k.a11 + 2.0f * k.b1 + k.c;
        } else {
          const float u = k.a01 + k.b0;
          r0 = -u / k.a00; q = u * r0 + k.a11 + 2.0f * k.b1 + k.c;
        }
      } else {
        r1 = 0.0f;
        if (k.b0 >= 0.0f) { r0 = 0.0f; q = k.c; }
        else { r0 = -k.b0 / k.a00; q = k.b0 * r0 + k.c; }
      }
    } else {
      if (t <= 0.0f) {
        if (k.b0 < 0.0f) { r0 = -k.b0 / k.a00; r1 = 0.0f; q = k.b0 * r0 + k.c; }
        else q = k.r0_0(r0, r1);
      } else if (t <= det) {
        q = k.r0_0(r0, r1);
      } else {
        const float u = k.a01 + k.b0;
        if (u < 0.0f) { r0 = -u / k.a00; r1 = 1.0f; q = u * r0 + k.a11 + 2.0f * k.b1 + k.c; }
        else q = k.r0_0(r0, r1);
      }
    }
  } else if (k.a01 > 0.0f) {
    r1 = 0.0f;
    if (k.b0 >= 0.0f) { r0 = 0.0f; q = k.c; }
    else { r0 = -k.b0 / k.a00; q = k.b0 * r0 + k.c; }
  } else {
    r1 = 1.0f;
    const float u = k.a01 + k.b0;
    if (u >= 0.0f) { r0 = 0.0f; q = k.a11 + 2.0f * k.b1 + k.c; }
    else { r0 = -u / k.a00; q = u * r0 + k.a11 + 2.0f * k.b1 + k.c; }
  }
  put(pr0, r0);
  put(pr1, r1);
  return std::fabs(q);
}

float dist_point_tri(const Vector3& p, const Vector3& v0, const Vector3& e0, const Vector3& e1,
                     float* ps, float* pt) {
  const Vector3 diff = v0 - p;
  const float a00 = e0.dot(e0), a01 = e0.dot(e1), a11 = e1.dot(e1);
  const float b0 = diff.dot(e0), b1 = diff.dot(e1), c = diff.dot(diff);
  const float det = std::fabs(a00 * a11 - a01 * a01);
  float s, t, q;
  if (det <= FLT_EPSILON * a00 * a11) {
    // No area: the nearest of the three edges.
    Candidate best;
    float u = 0.0f;
    q = dist_point_seg(p, v0, e0, &u);
    best.offer(q, 0.0f, u, 0.0f);
    q = dist_point_seg(p, v0, e1, &u);
    best.offer(q, 0.0f, 0.0f, u);
    q = dist_point_seg(p, v0 + e0, e1 - e0, &u);
    best.offer(q, 0.0f, 1.0f - u, u);
    put(ps, best.s);
    put(pt, best.t);
    return best.q;
  }
  s = a01 * b1 - a11 * b0;
  t = a01 * b0 - a00 * b1;
  auto quad = [&](float ss, float tt) {
    return ss * (a00 * ss + a01 * tt + 2.0f * b0) + tt * (a01 * ss + a11 * tt + 2.0f * b1) + c;
  };
  const float den = a00 - 2.0f * a01 + a11;
  if (s + t <= det) {
    if (s < 0.0f && t < 0.0f && b0 < 0.0f) {
      t = 0.0f;
      if (a00 <= -b0) { s = 1.0f; q = a00 + 2.0f * b0 + c; }
      else { s = -b0 / a00; q = c - b0 * b0 / a00; }
    } else if (s < 0.0f) {
      s = 0.0f;
      if (b1 >= 0.0f) { t = 0.0f; q = c; }
      else if (a11 <= -b1) { t = 1.0f; q = a11 + 2.0f * b1 + c; }
      else { t = -b1 / a11; q = c - b1 * b1 / a11; }
    } else if (t < 0.0f) {
      t = 0.0f;
      if (b0 >= 0.0f) { s = 0.0f; q = c; }
      else if (a00 <= -b0) { s = 1.0f; q = a00 + 2.0f * b0 + c; }
      else { s = -b0 / a00; q = c - b0 * b0 / a00; }
    } else {
      s /= det;
      t /= det;
      q = quad(s, t);
    }
  } else if (s < 0.0f) {
    const float g0 = a01 + b0, g1 = a11 + b1;
    if (g1 > g0) {
      const float n = g1 - g0;
      if (n >= den) { s = 1.0f; t = 0.0f; q = a00 + 2.0f * b0 + c; }
      else { s = n / den; t = 1.0f - s; q = quad(s, t); }
    } else {
      s = 0.0f;
      if (g1 <= 0.0f) { t = 1.0f; q = a11 + 2.0f * b1 + c; }
      else if (b1 >= 0.0f) { t = 0.0f; q = c; }
      else { t = -b1 / a11; q = c - b1 * b1 / a11; }
    }
  } else if (t < 0.0f) {
    const float g0 = a01 + b1, g1 = a00 + b0;
    if (g1 > g0) {
      const float n = g1 - g0;
      if (n >= den) { s = 0.0f; t = 1.0f; q = a11 + 2.0f * b1 + c; }
      else { t = n / den; s = 1.0f - t; q = quad(s, t); }
    } else {
      t = 0.0f;
      if (g1 <= 0.0f) { s = 1.0f; q = a00 + 2.0f * b0 + c; }
      else if (b0 >= 0.0f) { s = 0.0f; q = c; }
      else { s = -b0 / a00; q = c - b0 * b0 / a00; }
    }
  } else {
    const float n = a11 + b1 - a01 - b0;
    if (n <= 0.0f) { s = 0.0f; t = 1.0f; q = a11 + 2.0f * b1 + c; }
    else if (n >= den) { s = 1.0f; t = 0.0f; q = a00 + 2.0f * b0 + c; }
    else { s = n / den; t = 1.0f - s; q = quad(s, t); }
  }
  put(ps, s);
  put(pt, t);
  return std::fabs(q);
}

float dist_seg_tri(const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                   const Vector3& e1, float* r, float* s, float* t) {
  return dist_linear_tri(false, o, d, v0, e0, e1, r, s, t);
}

float dist_ray_tri(const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                   const Vector3& e1, float* r, float* s, float* t) {
  return dist_linear_tri(true, o, d, v0, e0, e1, r, s, t);
}

bool isect_seg_tri(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                   const Vector4& d) {
  return dist_seg_tri(v3(o), v3(d), v3(v0), v3(e0), v3(e1)) <= TRI_HIT_EPSILON;
}

bool isect_ray_tri(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                   const Vector4& d) {
  return dist_ray_tri(v3(o), v3(d), v3(v0), v3(e0), v3(e1)) <= TRI_HIT_EPSILON;
}

bool isect_seg_tri_hit(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                       const Vector4& d, Vector4* point, float* pr) {
  float r = 0.0f;
  if (dist_seg_tri(v3(o), v3(d), v3(v0), v3(e0), v3(e1), &r) > TRI_HIT_EPSILON) return false;
  if (point != nullptr) *point = o + d * r;
  put(pr, r);
  return true;
}

bool isect_ray_tri_hit(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                       const Vector4& d, Vector4* point, float* pr) {
  float r = 0.0f;
  if (dist_ray_tri(v3(o), v3(d), v3(v0), v3(e0), v3(e1), &r) > TRI_HIT_EPSILON) return false;
  if (point != nullptr) *point = o + d * r;
  put(pr, r);
  return true;
}

bool isect_ray_tri_plane(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                         const Vector4& d, Vector4*, float* pt) {
  const Vector3 n = v3(e0).cross(v3(e1));
  const float a = v3(d).dot(n);
  if (a == 0.0f) return false;
  const float t = -(v3(o) - v3(v0)).dot(n) / a;
  if (t + 1e-6f < 0.0f) return false;
  const Vector3 w = v3(o) + v3(d) * t - v3(v0);
  const float e = v3(e0).dot(v3(e0)), f = v3(e1).dot(v3(e1)), g = v3(e0).dot(v3(e1));
  const float h = e * f - g * g;
  if (h == 0.0f) return false;
  const float we0 = w.dot(v3(e0)), we1 = w.dot(v3(e1));
  const float u = (we0 * f - we1 * g) / h;
  const float v = (we1 * e - we0 * g) / h;
  if (u + 1e-6f < 0.0f || v + 1e-6f < 0.0f || u + v - 1e-6f > 1.0f) return false;
  put(pt, t);
  return true;
}

bool isect_tri_obb(const Vector4& centre, const Vector4& half, const Vector4* axes,
                   const Vector4& v0, const Vector4& e0, const Vector4& e1) {
  const Vector3 a[3] = {v3(axes[0]), v3(axes[1]), v3(axes[2])};
  const Vector3 p0 = v3(v0) - v3(centre);
  const Vector3 p1 = p0 + v3(e0), p2 = p0 + v3(e1);
  auto separates = [&](const Vector3& l) {
    const float r = half.x * std::fabs(l.dot(a[0])) + half.y * std::fabs(l.dot(a[1])) +
                    half.z * std::fabs(l.dot(a[2]));
    const float q0 = l.dot(p0), q1 = l.dot(p1), q2 = l.dot(p2);
    return (q0 > r && q1 > r && q2 > r) || (q0 < -r && q1 < -r && q2 < -r);
  };
  if (separates(v3(e0).cross(v3(e1)))) return false;
  for (const Vector3& ak : a)
    if (separates(ak)) return false;
  const Vector3 edges[3] = {v3(e0), v3(e1), v3(e1) - v3(e0)};
  for (const Vector3& ak : a)
    for (const Vector3& e : edges)
      if (separates(ak.cross(e))) return false;
  return true;
}

bool isect_tri_aabb(const Vector4& centre, const Vector4& half, const Vector4& v0,
                    const Vector4& e0, const Vector4& e1) {
  static const Vector4 world[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};
  return isect_tri_obb(centre, half, world, v0, e0, e1);
}
