// Collision mesh queries on generated meshes beside Bullet and Embree. Every
// query's answer is first checked against both references (hit or miss, and
// the hit distance within 1e-4 relative); then each side runs the same batch
// of queries per iteration. Box and sphere queries meet Bullet's mesh tree
// walked with the same triangle test as ours.

#include "engine/collision/kdtree_tri.h"
#include "engine/math/isect_tri.h"
#include "engine/math/isect_tribvh_v.h"
#include "engine/util/kdtree_code.h"
#include "tools/assetkit/collision_kdtree_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef FW_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#endif
#ifdef FW_BENCH_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

using Tris = std::vector<CollisionTriangle>;

// Points are built with w = 1 by P and directions or extents with w = 0 by D.
Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

// Covers the square from -s to s with n by n cells of two triangles, split along the a to c
// diagonal. With n = 256 and s = 64 that is 131072 triangles, and the step is exactly 0.5, so
// neighbouring cells compute identical corners.
Tris heightfield(int n, float s) {
  auto h = [](float x, float y) { return 1.5f * std::sin(x * 0.21f) * std::cos(y * 0.13f); };
  Tris t;
  const float step = 2 * s / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float x0 = -s + i * step, x1 = x0 + step, y0 = -s + j * step, y1 = y0 + step;
      const Vector4 a = P(x0, y0, h(x0, y0)), b = P(x1, y0, h(x1, y0)), c = P(x1, y1, h(x1, y1)),
                    d = P(x0, y1, h(x0, y1));
      t.push_back({a, b, c});
      t.push_back({a, c, d});
    }
  return t;
}

// Ring i runs from pole to pole and segment j around the axis. With 200 rings and 201 segments
// this gives 2 * 201 * 199 = 79998 triangles.
Tris sphere(int rings, int segments, float r, Vector4 c = P(0, 0, 0)) {
  auto at = [&](int i, int j) {
    const float th = 3.14159265f * i / rings, ph = 6.2831853f * j / segments;
    return P(c.x + r * std::sin(th) * std::cos(ph), c.y + r * std::sin(th) * std::sin(ph),
             c.z + r * std::cos(th));
  };
  Tris t;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // In the first and last ring one edge of the quad shrinks to the pole, so the triangle on
      // that edge would have no area; the two conditions leave it out.
      if (i != 0) t.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
      if (i != rings - 1) t.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return t;
}

void box_tris(Tris& t, Vector4 lo, Vector4 hi) {
  const Vector4 c[8] = {P(lo.x, lo.y, lo.z), P(hi.x, lo.y, lo.z), P(hi.x, hi.y, lo.z), P(lo.x, hi.y, lo.z),
                        P(lo.x, lo.y, hi.z), P(hi.x, lo.y, hi.z), P(hi.x, hi.y, hi.z), P(lo.x, hi.y, hi.z)};
  // Corners 0 to 3 are the bottom and 4 to 7 the top. Each face is wound so that its normal points
  // out of the box, which matters because box queries add up face normals.
  const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  for (const auto& f : q) {
    t.push_back({c[f[0]], c[f[1]], c[f[2]]});
    t.push_back({c[f[0]], c[f[2]], c[f[3]]});
  }
}

// An arena: floor, four walls, fence rails and a ring of barrels.
Tris scene() {
  Tris t;
  box_tris(t, P(-40, -25, -1), P(40, 25, 0));
  box_tris(t, P(-40, -25, 0), P(-39, 25, 3));
  box_tris(t, P(39, -25, 0), P(40, 25, 3));
  box_tris(t, P(-40, -25, 0), P(40, -24, 3));
  box_tris(t, P(-40, 24, 0), P(40, 25, 3));
  // Two rows of 40 posts, 1.9 apart, thin enough that one small query box can touch opposite sides
  // of a post.
  for (int i = 0; i < 40; ++i) {
    const float x = -38 + i * 1.9f;
    box_tris(t, P(x, -20, 0), P(x + 0.15f, -19.85f, 1.4f));
    box_tris(t, P(x, 19.85f, 0), P(x + 0.15f, 20, 1.4f));
  }
  for (int i = 0; i < 24; ++i) {
    const float a = 6.2831853f * i / 24;
    const Vector4 c = P(18 * std::cos(a), 12 * std::sin(a), 0);
    const int seg = 24;
    for (int k = 0; k < seg; ++k) {
      const float a0 = 6.2831853f * k / seg, a1 = 6.2831853f * (k + 1) / seg;
      const Vector4 p0 = P(c.x + 0.4f * std::cos(a0), c.y + 0.4f * std::sin(a0), 0);
      const Vector4 p1 = P(c.x + 0.4f * std::cos(a1), c.y + 0.4f * std::sin(a1), 0);
      const Vector4 q0 = P(p0.x, p0.y, 1.0f), q1 = P(p1.x, p1.y, 1.0f);
      // Two triangles for the side and one for the lid, wound outwards and upwards. The barrels
      // have no bottom, so the whole arena comes to 85 * 12 + 24 * 24 * 3 = 2748 triangles.
      t.push_back({p0, p1, q1});
      t.push_back({p0, q1, q0});
      t.push_back({P(c.x, c.y, 1.0f), q0, q1});
    }
  }
  return t;
}

struct Query {
  Vector4 a, b;  // ray origin and direction, segment start and delta, box centre and half, sphere centre and
                 // (radius, 0, 0)
};

// One test mesh with its tree and its query batches. The registered benchmarks keep a pointer to
// it, so it must stay at one address until they have run.
struct Mesh {
  std::string name;
  Tris tris;
  KDTree tree;
  Vector4 lo, hi;
  std::vector<Query> rays, segments, boxes, spheres;
};

void bounds(Mesh& m) {
  // The box starts inside out so that the first vertex replaces both corners.
  m.lo = P(1e30f, 1e30f, 1e30f);
  m.hi = P(-1e30f, -1e30f, -1e30f);
  for (const auto& t : m.tris)
    for (const Vector4* v : {&t.v0, &t.v1, &t.v2}) {
      m.lo.x = std::min(m.lo.x, v->x);
      m.lo.y = std::min(m.lo.y, v->y);
      m.lo.z = std::min(m.lo.z, v->z);
      m.hi.x = std::max(m.hi.x, v->x);
      m.hi.y = std::max(m.hi.y, v->y);
      m.hi.z = std::max(m.hi.z, v->z);
    }
}

// Fills the four batches from one seeded generator, so the checks and the timings see the same
// queries. The lambdas share that generator: adding or moving a draw changes the queries that
// follow. The mesh must have at least one triangle, since one is picked by remainder.
void make_queries(Mesh& m, unsigned seed) {
  std::mt19937 gen(seed);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); };
  const Vector4 c = P((m.lo.x + m.hi.x) / 2, (m.lo.y + m.hi.y) / 2, (m.lo.z + m.hi.z) / 2);
  // Half extents widened by 1 on each side, so some points fall just outside the mesh and the
  // batch holds misses too.
  const Vector4 e = D((m.hi.x - m.lo.x) / 2 + 1, (m.hi.y - m.lo.y) / 2 + 1, (m.hi.z - m.lo.z) / 2 + 1);
  auto inside = [&]() { return P(c.x + uni(-e.x, e.x), c.y + uni(-e.y, e.y), c.z + uni(-e.z, e.z)); };
  const float reach = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  for (int i = 0; i < 4096; ++i) {
    // Rays from the bounding sphere towards interior points.
    Vector4 dir = D(uni(-1, 1), uni(-1, 1), uni(-1, 1));
    dir.normalize();
    // reach is the half diagonal of the widened box, so 1.2 times it puts the origin outside that
    // box in whichever direction.
    const Vector4 o = c + dir * reach * 1.2f;
    Vector4 to = inside() - o;
    to.normalize();
    // The direction has unit length, which makes a ray's hit parameter a distance. Segments store
    // their full delta instead, so theirs is a fraction from 0 to 1.
    m.rays.push_back({o, to});
    // Short probes near the surface and long lines of sight, alternately.
    const auto& t = m.tris[gen() % m.tris.size()];
    const Vector4 on =
        P((t.v0.x + t.v1.x + t.v2.x) / 3, (t.v0.y + t.v1.y + t.v2.y) / 3, (t.v0.z + t.v1.z + t.v2.z) / 3);
    if (i % 2 == 0) {
      const Vector4 d = D(uni(-1, 1), uni(-1, 1), uni(-1, 1));
      // The probe is centred on the triangle's centroid, so it passes through that triangle
      // halfway, at parameter 0.5, unless something nearer is hit first.
      m.segments.push_back({on - d * 0.5f, d});
    } else {
      const Vector4 a = inside(), b = inside();
      m.segments.push_back({a, b - a});
    }
    // Three sizes in turn. The centre moves up to s from the surface on each axis while the
    // extents are 0.5 s to s, so some queries touch the picked triangle and others miss it.
    const float s = (i % 3 == 0) ? 0.1f : (i % 3 == 1 ? 1.0f : 5.0f);
    m.boxes.push_back({on + D(uni(-s, s), uni(-s, s), uni(-s, s)),
                       D(s * uni(0.5f, 1), s * uni(0.5f, 1), s * uni(0.5f, 1))});
    m.spheres.push_back({on + D(uni(-s, s), uni(-s, s), uni(-s, s)), D(s * uni(0.5f, 1), 0, 0)});
  }
}

// The values index kind_name, and main loops from RAY to SPHERE, so a new kind needs a name at the
// same place and must lie between those two.
enum Kind { RAY, SEGMENT, SEGMENT_ANY, BOX, SPHERE };
const char* kind_name[] = {"ray", "segment", "segment_any", "box", "sphere"};

const std::vector<Query>& queries_of(const Mesh& m, Kind k) {
  switch (k) {
    case RAY: return m.rays;
    // Both kinds run the same segments, so the cost of finding the nearest hit can be set against
    // that of finding one at all.
    case SEGMENT:
    case SEGMENT_ANY: return m.segments;
    case BOX: return m.boxes;
    default: return m.spheres;
  }
}

// One query's answer: a hit, and its parameter (linear queries) or contact
// normal (boxes).
struct Answer {
  bool hit = false;
  // Filled for rays and nearest-hit segments; our answers to the other kinds leave it at zero, and
  // compare does not use it for them.
  float t = 0.0f;
  Vector4 normal;
  Vector4 sum;  // boxes, when checked: the normals' sum before normalising
};

Vector3 v3(const Vector4& v) { return Vector3(v.x, v.y, v.z); }

// The sphere test both sides use: a face within the radius.
bool sphere_touches(const Vector4& c, float r, const Vector4& v0, const Vector4& e1, const Vector4& e2) {
  // The comparison is with the squared radius, so no square root is needed here; a distance equal
  // to the radius counts as a touch.
  return dist_point_tri(v3(c), v3(v0), v3(e1), v3(e2)) <= r * r;
}

struct SphereQuery {
  Vector4 centre;
  float radius;
  bool hit = false;
};
// Gives 0 for a face out of reach and -1 after a touch, since a single touch settles the answer.
std::int32_t sphere_face(const Vector4&, const Vector4&, const void* face, void* u) {
  SphereQuery& q = *static_cast<SphereQuery*>(u);
  const KDTreeFace& f = *static_cast<const KDTreeFace*>(face);
  if (!sphere_touches(q.centre, q.radius, f.v0, f.e1, f.e2)) return 0;
  q.hit = true;
  return -1;
}

Answer run_fernwick(Mesh& m, Kind k, const Query& q) {
  Answer a;
  switch (k) {
    case RAY: a.hit = isect_tribvh_ray(m.tree, q.a, q.b, nullptr, &a.t, nullptr); break;
    case SEGMENT: a.hit = isect_tribvh_seg(m.tree, q.a, q.b, nullptr, &a.t, nullptr); break;
    case SEGMENT_ANY: a.hit = m.tree.query_segment(q.a, q.b, nullptr); break;
    case BOX: a.hit = isect_tribvh_aabb(m.tree, q.a, q.b, &a.normal); break;
    default: {
      SphereQuery s{q.a, q.b.x};
      // The tree is searched with the cube around the sphere, which also takes in faces near the
      // cube's corners; sphere_face then decides by true distance.
      m.tree.query_aabb(q.a, D(q.b.x, q.b.x, q.b.x), &s, sphere_face);
      a.hit = s.hit;
      break;
    }
  }
  return a;
}

// Faces handed to the callbacks per query, counted by a wrapper.
struct Counted {
  KDTreeFaceCallback inner;
  void* user;
  std::uint64_t faces = 0;
};
std::int32_t counted(const Vector4& a, const Vector4& b, const void* f, void* u) {
  Counted& c = *static_cast<Counted*>(u);
  ++c.faces;
  // The inner callback's result is passed on unchanged, so the walk takes the same course as it
  // would without the counter.
  return c.inner(a, b, f, c.user);
}
// Averages the faces tested over the batch, apart from the timed runs so that counting costs them
// nothing. Each query starts with fresh hit, sum and sphere state, because a result left from the
// last one would alter the walk.
double faces_per_query(Mesh& m, Kind k) {
  const auto& qs = queries_of(m, k);
  std::uint64_t total = 0;
  for (const Query& q : qs) {
    KDTreeNearestHit hit;
    Vector4 sum;
    SphereQuery sq{q.a, q.b.x};
    Counted c{nullptr, &hit};
    switch (k) {
      case RAY:
        c.inner = kdtree_tri_ray_nearest;
        // The callback's user data and the walk's last argument share one hit.t, so both work with
        // the same nearest distance.
        m.tree.query_ray(q.a, q.b, &c, counted, &hit.t);
        break;
      case SEGMENT:
        c.inner = kdtree_tri_segment_nearest;
        m.tree.query_segment(q.a, q.b, &c, counted, &hit.t);
        break;
      case SEGMENT_ANY:
        c.inner = kdtree_tri_segment_any;
        m.tree.query_segment(q.a, q.b, &c, counted);
        break;
      case BOX:
        c.inner = kdtree_tri_aabb_normal;
        c.user = &sum;
        m.tree.query_aabb(q.a, q.b, &c, counted);
        break;
      default:
        c.inner = sphere_face;
        c.user = &sq;
        m.tree.query_aabb(q.a, D(q.b.x, q.b.x, q.b.x), &c, counted);
        break;
    }
    total += c.faces;
  }
  return double(total) / qs.size();
}

// Queries per second over the whole batch, the same batch on every side.
template <class Run>
void time_batch(benchmark::State& state, std::size_t n, Run run) {
  std::uint64_t hits = 0;
  for (auto _ : state) {
    // Adding up the answers keeps each query's result in use, so the compiler cannot drop the
    // work. One benchmark iteration is the whole batch of n queries.
    for (std::size_t i = 0; i < n; ++i) hits += run(i);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void bench_fernwick(benchmark::State& state, Mesh* m, Kind k) {
  const auto& qs = queries_of(*m, k);
  time_batch(state, qs.size(), [&](std::size_t i) { return run_fernwick(*m, k, qs[i]).hit; });
}

#ifdef FW_BENCH_BULLET
// Bullet's shape keeps a pointer to the triangle mesh instead of a copy. The mesh is therefore
// declared first, which builds it before the shape and destroys it after.
struct BulletMesh {
  btTriangleMesh mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  explicit BulletMesh(const Tris& tris) {
    for (const auto& t : tris)
      mesh.addTriangle(btVector3(t.v0.x, t.v0.y, t.v0.z), btVector3(t.v1.x, t.v1.y, t.v1.z),
                       btVector3(t.v2.x, t.v2.y, t.v2.z));
    shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
  }
};

// Nearest hit: each report shortens the ray to it.
struct NearestRay : btTriangleRaycastCallback {
  bool hit = false;
  btScalar fraction = 1;
  NearestRay(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  btScalar reportHit(const btVector3&, btScalar f, int, int) override {
    hit = true;
    fraction = f;
    // Bullet takes the returned fraction as the new limit and skips triangles beyond it. Each
    // later report is thus nearer, and overwriting the stored fraction without a comparison leaves
    // the nearest.
    return f;
  }
};

struct BoxFaces : btTriangleCallback {
  Vector4 c, h, sum;
  void processTriangle(btVector3* t, int, int) override {
    const Vector4 v0 = D(t[0].x(), t[0].y(), t[0].z());
    const Vector4 e1 = D(t[1].x(), t[1].y(), t[1].z()) - v0;
    const Vector4 e2 = D(t[2].x(), t[2].y(), t[2].z()) - v0;
    // Bullet passes on triangles whose bounds overlap the query, so each still needs the exact box
    // test.
    if (isect_tri_aabb(c, h, v0, e1, e2)) {
      sum += e1.unit_cross(e2);
      sum.w = 0;
    }
  }
};

struct SphereFaces : btTriangleCallback {
  Vector4 c;
  float r = 0;
  bool hit = false;
  void processTriangle(btVector3* t, int, int) override {
    // The callback returns nothing and so cannot end Bullet's walk; after the first touch the
    // remaining triangles are only skipped.
    if (hit) return;
    const Vector4 v0 = D(t[0].x(), t[0].y(), t[0].z());
    hit =
        sphere_touches(c, r, v0, D(t[1].x(), t[1].y(), t[1].z()) - v0, D(t[2].x(), t[2].y(), t[2].z()) - v0);
  }
};

// Rays are cut at a length past any mesh here.
constexpr float BULLET_RAY_LENGTH = 1e4f;

Answer run_bullet(BulletMesh& w, Kind k, const Query& q) {
  Answer a;
  if (k == RAY || k == SEGMENT || k == SEGMENT_ANY) {
    // Bullet wants an end point. A segment's delta already leads there, while a ray's unit
    // direction is stretched to the cut-off length.
    const float len = k == RAY ? BULLET_RAY_LENGTH : 1.0f;
    const btVector3 from(q.a.x, q.a.y, q.a.z);
    const btVector3 to(q.a.x + q.b.x * len, q.a.y + q.b.y * len, q.a.z + q.b.z * len);
    NearestRay cb(from, to);
    w.shape->performRaycast(&cb, from, to);
    a.hit = cb.hit;
    // Turns the fraction back into the query's own parameter: 0.0015 of a ray of length 10000 is a
    // distance of 15, and a segment's fraction stays as it is.
    a.t = cb.fraction * len;
    return a;
  }
  const float r = q.b.x;
  const Vector4 h = k == BOX ? q.b : D(r, r, r);
  const btVector3 lo(q.a.x - h.x, q.a.y - h.y, q.a.z - h.z), hi(q.a.x + h.x, q.a.y + h.y, q.a.z + h.z);
  if (k == BOX) {
    BoxFaces cb;
    cb.c = q.a;
    cb.h = q.b;
    w.shape->processAllTriangles(&cb, lo, hi);
    // A contact is a normal sum other than zero, so two opposite faces that cancel count as no hit
    // even though both were touched.
    a.hit = cb.sum.squared_length() > 0;
    a.sum = cb.sum;
    a.normal = cb.sum;
    a.normal.normalize(1e-6f);
    return a;
  }
  SphereFaces cb;
  cb.c = q.a;
  cb.r = r;
  w.shape->processAllTriangles(&cb, lo, hi);
  a.hit = cb.hit;
  return a;
}

void bench_bullet(benchmark::State& state, Mesh* m, BulletMesh* w, Kind k) {
  const auto& qs = queries_of(*m, k);
  time_batch(state, qs.size(), [&](std::size_t i) { return run_bullet(*w, k, qs[i]).hit; });
}
#endif

#ifdef FW_BENCH_EMBREE
// Owns two raw Embree handles. The scene is made from the device, so the device must stay declared
// first, and the destructor releases them in the reverse order.
struct EmbreeScene {
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene scene = rtcNewScene(device);
  explicit EmbreeScene(const Tris& tris) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                           3 * sizeof(float), tris.size() * 3));
    unsigned* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris.size()));
    for (std::size_t i = 0; i < tris.size(); ++i) {
      const Vector4* p[3] = {&tris[i].v0, &tris[i].v1, &tris[i].v2};
      for (int k = 0; k < 3; ++k) {
        v[9 * i + 3 * k] = p[k]->x;
        v[9 * i + 3 * k + 1] = p[k]->y;
        v[9 * i + 3 * k + 2] = p[k]->z;
        // Every triangle gets three vertices of its own, so the index simply counts up: triangle 2
        // uses vertices 6, 7 and 8, stored in floats 18 to 26.
        idx[3 * i + k] = static_cast<unsigned>(3 * i + k);
      }
    }
    // The buffers must be filled before the geometry is committed, and the geometry committed
    // before the scene. The scene holds its own reference once attached, so the local one can be
    // released.
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene);
  }
  ~EmbreeScene() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
};

Answer run_embree(EmbreeScene& s, Kind k, const Query& q) {
  RTCIntersectContext ctx;
  rtcInitIntersectContext(&ctx);
  RTCRayHit rh{};
  rh.ray.org_x = q.a.x;
  rh.ray.org_y = q.a.y;
  rh.ray.org_z = q.a.z;
  rh.ray.dir_x = q.b.x;
  rh.ray.dir_y = q.b.y;
  rh.ray.dir_z = q.b.z;
  rh.ray.tnear = 0;
  // A segment's direction is its whole delta, so its end lies at parameter 1.
  rh.ray.tfar = k == RAY ? 1e30f : 1.0f;
  rh.ray.mask = ~0u;
  // Embree leaves this field alone on a miss, so the invalid value set here is what tells a miss
  // from a hit.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  Answer a;
  if (k == SEGMENT_ANY) {
    rtcOccluded1(s.scene, &ctx, &rh.ray);
    // An occlusion query reports a hit only by setting tfar to minus infinity; it gives no
    // distance.
    a.hit = rh.ray.tfar < 0;
    return a;
  }
  rtcIntersect1(s.scene, &ctx, &rh);
  a.hit = rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
  a.t = rh.ray.tfar;
  return a;
}

void bench_embree(benchmark::State& state, Mesh* m, EmbreeScene* s, Kind k) {
  const auto& qs = queries_of(*m, k);
  time_batch(state, qs.size(), [&](std::size_t i) { return run_embree(*s, k, qs[i]).hit; });
}
#endif

// Exact nearest hit over every triangle, in double, with no tolerance.
bool exact_nearest(const Tris& tris, bool ray, const Vector4& o, const Vector4& d, double& best) {
  bool found = false;
  for (const CollisionTriangle& t : tris) {
    const double ax = t.v0.x, ay = t.v0.y, az = t.v0.z;
    const double e1[3] = {t.v1.x - ax, t.v1.y - ay, t.v1.z - az};
    const double e2[3] = {t.v2.x - ax, t.v2.y - ay, t.v2.z - az};
    const double dd[3] = {d.x, d.y, d.z};
    const double p[3] = {dd[1] * e2[2] - dd[2] * e2[1], dd[2] * e2[0] - dd[0] * e2[2],
                         dd[0] * e2[1] - dd[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // A zero determinant means the line is parallel to the triangle or the triangle has no area;
    // skipping it also avoids dividing by zero.
    if (det == 0) continue;
    const double s[3] = {o.x - ax, o.y - ay, o.z - az};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    // u and v are barycentric coordinates. The limits include the edges, and dividing by the
    // signed determinant accepts triangles facing either way.
    if (u < 0 || u > 1) continue;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                         s[0] * e1[1] - s[1] * e1[0]};
    const double v = (dd[0] * q[0] + dd[1] * q[1] + dd[2] * q[2]) / det;
    if (v < 0 || u + v > 1) continue;
    const double r = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    if (r < 0 || (!ray && r > 1)) continue;
    if (!found || r < best) best = r;
    found = true;
  }
  return found;
}

// The same over every face with the library's own test (its touch
// tolerance at edges included).
bool tolerant_nearest(const Tris& tris, bool ray, const Vector4& o, const Vector4& d, float& best) {
  bool found = false;
  for (const CollisionTriangle& t : tris) {
    const Vector4 v0 = D(t.v0.x, t.v0.y, t.v0.z);
    const Vector4 e1 = D(t.v1.x, t.v1.y, t.v1.z) - v0, e2 = D(t.v2.x, t.v2.y, t.v2.z) - v0;
    float r;
    const bool hit = ray ? isect_ray_tri_hit(v0, e1, e2, o, d, nullptr, &r)
                         : isect_seg_tri_hit(v0, e1, e2, o, d, nullptr, &r);
    // r holds a value only after a hit, so hit is tested first, and found is updated afterwards so
    // that the first hit is taken without a comparison.
    if (hit && (!found || r < best)) best = r;
    found = found || hit;
  }
  return found;
}

bool same_t(double a, double b) {
  // Relative to the larger value, with a floor that keeps the margin from vanishing near zero. 10
  // and 10.0009 match, as the margin there is about 0.001, and below 0.001 it stays at 1e-7.
  return std::fabs(a - b) <= 1e-4 * std::max({1e-3, std::fabs(a), std::fabs(b)});
}

// Compares our answers with a reference's. A difference is explained when
// the reference is off the exact answer where we are on it (its rounding),
// or when we report a touch within the tolerance of an edge that the exact
// test misses; any other is unexplained.
struct Agreement {
  std::size_t queries = 0, hits = 0, differ = 0, rounding = 0, touch = 0;
  double worst = 0;
  void compare(const Mesh& m, const Query& q, const Answer& ours, const Answer& theirs, Kind k) {
    ++queries;
    hits += ours.hit;
    // Box contacts by their normals' sum: a sum cancelled to rounding is no
    // contact on one side and a tiny one on the other.
    bool agree = ours.hit == theirs.hit || k == BOX;
    if (agree && (ours.hit || theirs.hit)) {
      double gap = 0;
      if (k == RAY || k == SEGMENT) {
        gap = std::fabs(double(ours.t) - theirs.t) / std::max({1e-3, double(ours.t), double(theirs.t)});
      } else if (k == BOX) {
        // The added 1 keeps the division defined when our sum is zero and makes the limit absolute
        // for small sums.
        gap = (ours.sum - theirs.sum).length() / (1.0 + ours.sum.length());
      }
      agree = gap <= 1e-4;
      // Only agreeing answers feed the worst gap, so it shows how close to the limit the accepted
      // ones come. Sphere and any-hit queries add zero.
      if (agree) worst = std::max(worst, gap);
    }
    if (agree) return;
    ++differ;
    if (std::getenv("FW_BENCH_SHOW"))
      std::printf("  differ: ours %d %.7g (%g %g %g) theirs %d %.7g (%g %g %g) at (%g %g %g) (%g %g %g)\n",
                  ours.hit, ours.t, ours.sum.x, ours.sum.y, ours.sum.z, theirs.hit, theirs.t, theirs.sum.x,
                  theirs.sum.y, theirs.sum.z, q.a.x, q.a.y, q.a.z, q.b.x, q.b.y, q.b.z);
    // The two brute-force tests handle only lines, so a differing box or sphere answer stays
    // unexplained.
    if (k != RAY && k != SEGMENT && k != SEGMENT_ANY) return;
    const bool ray = k == RAY;
    double exact = 0;
    const bool exact_hit = exact_nearest(m.tris, ray, q.a, q.b, exact);
    float tolerant = 0;
    const bool tolerant_hit = tolerant_nearest(m.tris, ray, q.a, q.b, tolerant);
    // An any-hit query has no parameter to compare, so only hit or miss counts for it. For the
    // others the distance must match too, unless both sides miss.
    const bool ours_exact = k == SEGMENT_ANY ? ours.hit == exact_hit
                                             : ours.hit == exact_hit && (!exact_hit || same_t(ours.t, exact));
    const bool theirs_exact = k == SEGMENT_ANY
                                  ? theirs.hit == exact_hit
                                  : theirs.hit == exact_hit && (!exact_hit || same_t(theirs.t, exact));
    const bool ours_tolerant =
        ours.hit == tolerant_hit && (k == SEGMENT_ANY || !ours.hit || same_t(ours.t, tolerant));
    // If the exact test misses while the tolerant one hits where we did, it is a touch. If we
    // match the exact answer and the reference does not, it is rounding.
    if (!ours_exact && ours_tolerant) ++touch;
    else if (ours_exact && !theirs_exact) ++rounding;
  }
  // A query adds to at most one of rounding and touch, and only after adding to differ, so the
  // subtraction cannot go below zero.
  std::size_t unexplained() const { return differ - rounding - touch; }
};

void report(const Mesh& m, Kind k, const char* other, const Agreement& a) {
  std::printf(
      "check %s/%s vs %s: %zu queries, %zu hits, %zu differ (%zu touches within 1 mm of an edge, "
      "%zu the reference's rounding, %zu unexplained), worst agreeing gap %.2g\n",
      m.name.c_str(), kind_name[k], other, a.queries, a.hits, a.differ, a.touch, a.rounding, a.unexplained(),
      a.worst);
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks registered below receive raw pointers to these meshes. Holding them by
  // unique_ptr keeps the addresses fixed while the vector grows, and main keeps them alive until
  // the run ends.
  std::vector<std::unique_ptr<Mesh>> meshes;
  auto add = [&](const char* name, Tris tris) {
    auto m = std::make_unique<Mesh>();
    m->name = name;
    m->tris = std::move(tris);
    if (!build_kdtree(m->tree, m->tris)) {
      std::fprintf(stderr, "kd-tree build failed for %s\n", name);
      // Without a tree there is nothing to check or time, so a failed build ends the program.
      std::exit(1);
    }
    bounds(*m);
    make_queries(*m, 1234);
    std::uint32_t nodes = 0, leaves = 0, faces = 0;
    m->tree.count_nodes(nodes, leaves, faces);
    std::printf("%s: %zu triangles, %u nodes, %u leaves, %u stored faces, %u distinct\n", name,
                m->tris.size(), nodes, leaves, faces, m->tree.distinct_faces());
    meshes.push_back(std::move(m));
  };
  add("heightfield", heightfield(256, 64));
  add("closed", sphere(200, 201, 10));
  add("arena", scene());

#ifdef FW_BENCH_BULLET
  // Filled in step with meshes, so within the loop below back() belongs to the current mesh.
  std::vector<std::unique_ptr<BulletMesh>> bullet;
#endif
#ifdef FW_BENCH_EMBREE
  std::vector<std::unique_ptr<EmbreeScene>> embree;
#endif
  for (auto& m : meshes) {
#ifdef FW_BENCH_BULLET
    bullet.push_back(std::make_unique<BulletMesh>(m->tris));
#endif
#ifdef FW_BENCH_EMBREE
    embree.push_back(std::make_unique<EmbreeScene>(m->tris));
#endif
    for (int k = RAY; k <= SPHERE; ++k) {
      const Kind kind = static_cast<Kind>(k);
      const auto& qs = queries_of(*m, kind);
      std::vector<Answer> ours;
      for (const Query& q : qs) {
        ours.push_back(run_fernwick(*m, kind, q));
        // run_fernwick yields only the final normal for a box, so a second walk collects the raw
        // sum that compare sets against Bullet's.
        if (kind == BOX) m->tree.query_aabb(q.a, q.b, &ours.back().sum, kdtree_tri_aabb_normal);
      }
#ifdef FW_BENCH_BULLET
      {
        Agreement a;
        for (std::size_t i = 0; i < qs.size(); ++i)
          a.compare(*m, qs[i], ours[i], run_bullet(*bullet.back(), kind, qs[i]), kind);
        report(*m, kind, "bullet", a);
      }
#endif
#ifdef FW_BENCH_EMBREE
      // Embree takes part only in the line queries; run_embree has no box or sphere case.
      if (kind == RAY || kind == SEGMENT || kind == SEGMENT_ANY) {
        Agreement a;
        for (std::size_t i = 0; i < qs.size(); ++i)
          a.compare(*m, qs[i], ours[i], run_embree(*embree.back(), kind, qs[i]), kind);
        report(*m, kind, "embree", a);
      }
#endif
      std::printf("faces %s/%s: %.1f per query\n", m->name.c_str(), kind_name[k], faces_per_query(*m, kind));
      const std::string base = m->name + "/" + kind_name[k] + "/";
      // Names read like arena/ray/fernwick, which lets a benchmark filter pick a mesh, a query
      // kind or a library. Three repetitions are run and only their aggregates printed.
      benchmark::RegisterBenchmark((base + "fernwick").c_str(), bench_fernwick, m.get(), kind)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
#ifdef FW_BENCH_BULLET
      benchmark::RegisterBenchmark((base + "bullet").c_str(), bench_bullet, m.get(), bullet.back().get(),
                                   kind)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
#endif
#ifdef FW_BENCH_EMBREE
      if (kind == RAY || kind == SEGMENT || kind == SEGMENT_ANY)
        benchmark::RegisterBenchmark((base + "embree").c_str(), bench_embree, m.get(), embree.back().get(),
                                     kind)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
#endif
    }
  }
  std::fflush(stdout);
  // The benchmark flags are read only now, after the checks, so a filter narrows the timings but
  // never the checks.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
