// Median time per query of the collision mesh queries on generated meshes,
// with the nodes and faces each query visits, beside Bullet and Embree.

#include "engine/collision/kdtree_tri.h"
#include "engine/math/isect_tri.h"
#include "engine/math/isect_tribvh_v.h"
#include "engine/util/kdtree_code.h"
#include "tools/assetkit/collision_kdtree_builder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef FW_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#endif
#ifdef FW_BENCH_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

using Tris = std::vector<CollisionTriangle>;

Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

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

Tris sphere(int rings, int segments, float r, Vector4 c = P(0, 0, 0)) {
  auto at = [&](int i, int j) {
    const float th = 3.14159265f * i / rings, ph = 6.2831853f * j / segments;
    return P(c.x + r * std::sin(th) * std::cos(ph), c.y + r * std::sin(th) * std::sin(ph),
             c.z + r * std::cos(th));
  };
  Tris t;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      if (i != 0) t.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
      if (i != rings - 1) t.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return t;
}

void box_tris(Tris& t, Vector4 lo, Vector4 hi) {
  const Vector4 c[8] = {P(lo.x, lo.y, lo.z), P(hi.x, lo.y, lo.z), P(hi.x, hi.y, lo.z),
                        P(lo.x, hi.y, lo.z), P(lo.x, lo.y, hi.z), P(hi.x, lo.y, hi.z),
                        P(hi.x, hi.y, hi.z), P(lo.x, hi.y, hi.z)};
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
      t.push_back({p0, p1, q1});
      t.push_back({p0, q1, q0});
      t.push_back({P(c.x, c.y, 1.0f), q0, q1});
    }
  }
  return t;
}

struct Query {
  Vector4 a, b;  // ray origin and direction, segment start and delta, box centre and half, sphere centre and (radius, 0, 0)
};

struct Mesh {
  std::string name;
  Tris tris;
  KDTree tree;
  Vector4 lo, hi;
  std::vector<Query> rays, segments, boxes, spheres;
};

void bounds(Mesh& m) {
  m.lo = P(1e30f, 1e30f, 1e30f);
  m.hi = P(-1e30f, -1e30f, -1e30f);
  for (const auto& t : m.tris)
    for (const Vector4* v : {&t.v0, &t.v1, &t.v2}) {
      m.lo.x = std::min(m.lo.x, v->x); m.lo.y = std::min(m.lo.y, v->y); m.lo.z = std::min(m.lo.z, v->z);
      m.hi.x = std::max(m.hi.x, v->x); m.hi.y = std::max(m.hi.y, v->y); m.hi.z = std::max(m.hi.z, v->z);
    }
}

void make_queries(Mesh& m, unsigned seed) {
  std::mt19937 gen(seed);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); };
  const Vector4 c = P((m.lo.x + m.hi.x) / 2, (m.lo.y + m.hi.y) / 2, (m.lo.z + m.hi.z) / 2);
  const Vector4 e = D((m.hi.x - m.lo.x) / 2 + 1, (m.hi.y - m.lo.y) / 2 + 1, (m.hi.z - m.lo.z) / 2 + 1);
  auto inside = [&]() { return P(c.x + uni(-e.x, e.x), c.y + uni(-e.y, e.y), c.z + uni(-e.z, e.z)); };
  const float reach = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  for (int i = 0; i < 4096; ++i) {
    // Rays from the bounding sphere towards interior points.
    Vector4 dir = D(uni(-1, 1), uni(-1, 1), uni(-1, 1));
    dir.normalize();
    const Vector4 o = c + dir * reach * 1.2f;
    Vector4 to = inside() - o;
    to.normalize();
    m.rays.push_back({o, to});
    // Short probes near the surface and long lines of sight, alternately.
    const auto& t = m.tris[gen() % m.tris.size()];
    const Vector4 on = P((t.v0.x + t.v1.x + t.v2.x) / 3, (t.v0.y + t.v1.y + t.v2.y) / 3,
                         (t.v0.z + t.v1.z + t.v2.z) / 3);
    if (i % 2 == 0) {
      const Vector4 d = D(uni(-1, 1), uni(-1, 1), uni(-1, 1));
      m.segments.push_back({on - d * 0.5f, d});
    } else {
      const Vector4 a = inside(), b = inside();
      m.segments.push_back({a, b - a});
    }
    const float s = (i % 3 == 0) ? 0.1f : (i % 3 == 1 ? 1.0f : 5.0f);
    m.boxes.push_back({on + D(uni(-s, s), uni(-s, s), uni(-s, s)), D(s * uni(0.5f, 1), s * uni(0.5f, 1), s * uni(0.5f, 1))});
    m.spheres.push_back({on + D(uni(-s, s), uni(-s, s), uni(-s, s)), D(s * uni(0.5f, 1), 0, 0)});
  }
}

// Counting wrappers around the library's face callbacks.
struct Count {
  void* inner;
  std::uint64_t faces = 0;
  void see(const void*) { ++faces; }
};
std::int32_t count_ray(const Vector4& a, const Vector4& b, const void* f, void* u) {
  Count& c = *static_cast<Count*>(u);
  c.see(f);
  return kdtree_tri_ray_nearest(a, b, f, c.inner);
}
std::int32_t count_seg(const Vector4& a, const Vector4& b, const void* f, void* u) {
  Count& c = *static_cast<Count*>(u);
  c.see(f);
  return kdtree_tri_segment_nearest(a, b, f, c.inner);
}
std::int32_t count_any(const Vector4& a, const Vector4& b, const void* f, void* u) {
  Count& c = *static_cast<Count*>(u);
  c.see(f);
  return kdtree_tri_segment_any(a, b, f, nullptr);
}
std::int32_t count_box(const Vector4& a, const Vector4& b, const void* f, void* u) {
  Count& c = *static_cast<Count*>(u);
  c.see(f);
  return kdtree_tri_aabb_normal(a, b, f, c.inner);
}

// A sphere query made of the library's parts: the tree walked with the
// sphere's bounds, each candidate face tested by its distance.
struct SphereQuery {
  Vector4 centre;
  float r2;
  bool hit = false;
  Count* count = nullptr;
};
std::int32_t sphere_face(const Vector4&, const Vector4&, const void* face, void* u) {
  SphereQuery& q = *static_cast<SphereQuery*>(u);
  if (q.count) q.count->see(face);
  const KDTreeFace& f = *static_cast<const KDTreeFace*>(face);
  if (dist_point_tri(Vector3(q.centre.x, q.centre.y, q.centre.z), Vector3(f.v0.x, f.v0.y, f.v0.z),
                     Vector3(f.e1.x, f.e1.y, f.e1.z), Vector3(f.e2.x, f.e2.y, f.e2.z)) <= q.r2) {
    q.hit = true;
    return -1;
  }
  return 0;
}
bool sphere_query(KDTree& tree, const Query& q, Count* count) {
  SphereQuery s{q.a, q.b.x * q.b.x, false, count};
  tree.query_aabb(q.a, D(q.b.x, q.b.x, q.b.x), &s, sphere_face);
  return s.hit;
}

// The tree walks again, node by node through the public accessors, to
// count the nodes a query visits (the faces go to the same callbacks).
struct Walk {
  const KDTree& tree;
  KDTreeFaceCallback cb;
  void* user;
  const float* nearest_t;
  Vector4 qa, qb;
  std::uint64_t nodes = 0;

  std::int32_t leaf(const KDTreeNode& n, const Vector4& a, const Vector4& b) {
    const unsigned char* f = tree.faces(n);
    std::int32_t result = 0;
    for (std::uint32_t i = 0; f != nullptr && i < n.child_pos; ++i) {
      const std::int32_t r = cb(a, b, f + std::size_t{i} * KDTREE_FACE_STRIDE, user);
      if (r == -1) return -1;
      if (r != 0) result = 1;
    }
    return result;
  }
  std::int32_t box(const KDTreeNode& n, const Vector4& c, const Vector4& h) {
    ++nodes;
    if (n.is_leaf) return leaf(n, c, h);
    const int k = n.plane_axis;
    const float lo = c.data()[k] - h.data()[k] + n.split, hi = c.data()[k] + h.data()[k] + n.split;
    if ((lo >= 0 || hi >= 0) && tree.child_pos(n)) {
      const std::int32_t r = box(*tree.child_pos(n), c, h);
      if (r != 0) return r;
    }
    if ((lo <= 0 || hi <= 0) && tree.child_neg(n)) return box(*tree.child_neg(n), c, h);
    return 0;
  }
  std::int32_t linear(const KDTreeNode& n, const Vector4& s, const Vector4& e, float ts, float te) {
    ++nodes;
    if (n.is_leaf) return leaf(n, qa, qb);
    const int k = n.plane_axis;
    const float ds = s.data()[k] + n.split, de = e.data()[k] + n.split;
    const KDTreeNode* pos = tree.child_pos(n);
    const KDTreeNode* neg = tree.child_neg(n);
    if (ds > 0 && de > 0) return pos ? linear(*pos, s, e, ts, te) : 0;
    if (ds < 0 && de < 0) return neg ? linear(*neg, s, e, ts, te) : 0;
    const KDTreeNode* near_child = pos;
    const KDTreeNode* far_child = neg;
    Vector4 ne = e, fs = s;
    float nte = te, fts = ts;
    if (!(ds == 0 && de == 0)) {
      const float t = ds / (ds - de);
      ne = fs = s + (e - s) * t;
      nte = fts = ts + (te - ts) * t;
      near_child = ds <= 0 ? neg : pos;
      far_child = ds <= 0 ? pos : neg;
    }
    std::int32_t r = 0;
    if (near_child) {
      r = linear(*near_child, s, ne, ts, nte);
      if (r == -1) return -1;
      if (r != 0 && (nearest_t == nullptr || !(*nearest_t > fts))) return r;
    }
    if (far_child) {
      const std::int32_t rf = linear(*far_child, fs, e, fts, te);
      if (rf != 0) return rf;
    }
    return r;
  }
};

float param_of(const Vector4& p, const Vector4& o, const Vector4& d) {
  const float dd = d.dot(d);
  return dd == 0 ? 0 : (p - o).dot(d) / dd;
}

std::uint64_t walk_linear(const KDTree& tree, bool ray, const Vector4& o, const Vector4& d,
                          KDTreeFaceCallback cb, void* user, const float* nearest_t) {
  Vector4 entry, exit;
  const bool overlap = ray ? clip_ray_aabb(tree.centre(), tree.half_extent(), o, d, &entry, &exit)
                           : clip_seg_aabb(tree.centre(), tree.half_extent(), o, d, &entry, &exit);
  if (!overlap || !tree.has_root()) return 0;
  Walk w{tree, cb, user, nearest_t, o, d};
  w.linear(*tree.get_root(), entry, exit, param_of(entry, o, d), param_of(exit, o, d));
  return w.nodes;
}

std::uint64_t walk_box(const KDTree& tree, const Vector4& c, const Vector4& h,
                       KDTreeFaceCallback cb, void* user) {
  if (!tree.has_root() || !isect_aabb_aabb(c, h, tree.centre(), tree.half_extent())) return 0;
  Walk w{tree, cb, user, nullptr, c, h};
  w.box(*tree.get_root(), c, h);
  return w.nodes;
}

enum Kind { RAY, SEGMENT, SEGMENT_ANY, BOX, SPHERE };
const char* kind_name[] = {"ray", "segment", "segment_any", "box", "sphere"};

const std::vector<Query>& queries_of(Mesh& m, Kind k) {
  switch (k) {
    case RAY: return m.rays;
    case SEGMENT:
    case SEGMENT_ANY: return m.segments;
    case BOX: return m.boxes;
    default: return m.spheres;
  }
}

bool run_fernwick(Mesh& m, Kind k, const Query& q) {
  switch (k) {
    case RAY: return isect_tribvh_ray(m.tree, q.a, q.b, nullptr, nullptr, nullptr);
    case SEGMENT: return isect_tribvh_seg(m.tree, q.a, q.b, nullptr, nullptr, nullptr);
    case SEGMENT_ANY: return m.tree.query_segment(q.a, q.b, nullptr);
    case BOX: return isect_tribvh_aabb(m.tree, q.a, q.b, nullptr);
    default: return sphere_query(m.tree, q, nullptr);
  }
}

void visits(Mesh& m, Kind k, double& nodes, double& faces, double& hits) {
  std::uint64_t n = 0, f = 0, h = 0, mismatches = 0;
  const auto& qs = queries_of(m, k);
  for (const Query& q : qs) {
    KDTreeNearestHit nearest;
    Vector4 sum;
    Count c;
    bool hit = false;
    switch (k) {
      case RAY:
        c.inner = &nearest;
        n += walk_linear(m.tree, true, q.a, q.b, count_ray, &c, &nearest.t);
        hit = nearest.face != nullptr;
        break;
      case SEGMENT:
        c.inner = &nearest;
        n += walk_linear(m.tree, false, q.a, q.b, count_seg, &c, &nearest.t);
        hit = nearest.face != nullptr;
        break;
      case SEGMENT_ANY:
        n += walk_linear(m.tree, false, q.a, q.b, count_any, &c, nullptr);
        hit = run_fernwick(m, k, q);
        break;
      case BOX:
        c.inner = &sum;
        n += walk_box(m.tree, q.a, q.b, count_box, &c);
        hit = sum.squared_length() > 0;
        break;
      default: {
        SphereQuery s{q.a, q.b.x * q.b.x, false, &c};
        n += walk_box(m.tree, q.a, D(q.b.x, q.b.x, q.b.x), sphere_face, &s);
        hit = s.hit;
        break;
      }
    }
    f += c.faces;
    h += hit;
    if (hit != run_fernwick(m, k, q)) ++mismatches;
  }
  if (mismatches != 0)
    std::fprintf(stderr, "%s/%s: the counting walk disagrees on %llu queries\n", m.name.c_str(),
                 kind_name[k], static_cast<unsigned long long>(mismatches));
  nodes = double(n) / qs.size();
  faces = double(f) / qs.size();
  hits = double(h) / qs.size();
}

void bench_fernwick(benchmark::State& state, Mesh* m, Kind k) {
  const auto& qs = queries_of(*m, k);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_fernwick(*m, k, qs[i]));
    i = (i + 1) % qs.size();
  }
  // Counted once per mesh and query kind, outside the timing.
  static std::map<std::pair<const Mesh*, int>, std::array<double, 3>> cache;
  auto found = cache.find({m, k});
  if (found == cache.end()) {
    std::array<double, 3> v{};
    visits(*m, k, v[0], v[1], v[2]);
    found = cache.emplace(std::make_pair(m, static_cast<int>(k)), v).first;
  }
  const auto [nodes, faces, hits] = found->second;
  state.counters["nodes"] = nodes;
  state.counters["faces"] = faces;
  state.counters["hit_rate"] = hits;
}

#ifdef FW_BENCH_BULLET
struct BulletWorld {
  btTriangleMesh mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  std::unique_ptr<btCollisionWorld> world;
  btCollisionObject object;
  explicit BulletWorld(const Tris& tris) {
    for (const auto& t : tris)
      mesh.addTriangle(btVector3(t.v0.x, t.v0.y, t.v0.z), btVector3(t.v1.x, t.v1.y, t.v1.z),
                       btVector3(t.v2.x, t.v2.y, t.v2.z));
    shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
    dispatcher = std::make_unique<btCollisionDispatcher>(&config);
    world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &config);
    object.setCollisionShape(shape.get());
    world->addCollisionObject(&object);
    world->updateAabbs();
  }
};


struct HitContact : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    hit = true;
    return 0;
  }
};

bool run_bullet(BulletWorld& w, Kind k, const Query& q) {
  if (k == RAY || k == SEGMENT || k == SEGMENT_ANY) {
    const float len = k == RAY ? 1e4f : 1.0f;
    const btVector3 from(q.a.x, q.a.y, q.a.z);
    const btVector3 to(q.a.x + q.b.x * len, q.a.y + q.b.y * len, q.a.z + q.b.z * len);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w.world->rayTest(from, to, cb);
    return cb.hasHit();
  }
  std::unique_ptr<btConvexShape> shape;
  if (k == BOX) shape = std::make_unique<btBoxShape>(btVector3(q.b.x, q.b.y, q.b.z));
  else shape = std::make_unique<btSphereShape>(q.b.x);
  btCollisionObject probe;
  probe.setCollisionShape(shape.get());
  btTransform tr;
  tr.setIdentity();
  tr.setOrigin(btVector3(q.a.x, q.a.y, q.a.z));
  probe.setWorldTransform(tr);
  HitContact cb;
  w.world->contactPairTest(&probe, &w.object, cb);
  return cb.hit;
}

void bench_bullet(benchmark::State& state, Mesh* m, BulletWorld* w, Kind k) {
  const auto& qs = queries_of(*m, k);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_bullet(*w, k, qs[i]));
    i = (i + 1) % qs.size();
  }
  // The hit rate over the first 512 queries (box contacts are slow), once.
  static std::map<std::pair<const Mesh*, int>, double> cache;
  auto found = cache.find({m, k});
  if (found == cache.end()) {
    const std::size_t n = std::min<std::size_t>(qs.size(), 512);
    std::uint64_t h = 0;
    for (std::size_t j = 0; j < n; ++j) h += run_bullet(*w, k, qs[j]);
    found = cache.emplace(std::make_pair(m, static_cast<int>(k)), double(h) / n).first;
  }
  state.counters["hit_rate"] = found->second;
}
#endif

#ifdef FW_BENCH_EMBREE
struct EmbreeScene {
  RTCDevice device = rtcNewDevice(nullptr);
  RTCScene scene = rtcNewScene(device);
  explicit EmbreeScene(const Tris& tris) {
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                           3 * sizeof(float), tris.size() * 3));
    unsigned* idx = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), tris.size()));
    for (std::size_t i = 0; i < tris.size(); ++i) {
      const Vector4* p[3] = {&tris[i].v0, &tris[i].v1, &tris[i].v2};
      for (int k = 0; k < 3; ++k) {
        v[9 * i + 3 * k] = p[k]->x;
        v[9 * i + 3 * k + 1] = p[k]->y;
        v[9 * i + 3 * k + 2] = p[k]->z;
        idx[3 * i + k] = static_cast<unsigned>(3 * i + k);
      }
    }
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

bool run_embree(EmbreeScene& s, Kind k, const Query& q) {
  RTCIntersectContext ctx;
  rtcInitIntersectContext(&ctx);
  RTCRayHit rh{};
  rh.ray.org_x = q.a.x; rh.ray.org_y = q.a.y; rh.ray.org_z = q.a.z;
  rh.ray.dir_x = q.b.x; rh.ray.dir_y = q.b.y; rh.ray.dir_z = q.b.z;
  rh.ray.tnear = 0;
  rh.ray.tfar = k == RAY ? 1e30f : 1.0f;
  rh.ray.mask = ~0u;
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  if (k == SEGMENT_ANY) {
    rtcOccluded1(s.scene, &ctx, &rh.ray);
    return rh.ray.tfar < 0;
  }
  rtcIntersect1(s.scene, &ctx, &rh);
  return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

void bench_embree(benchmark::State& state, Mesh* m, EmbreeScene* s, Kind k) {
  const auto& qs = queries_of(*m, k);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_embree(*s, k, qs[i]));
    i = (i + 1) % qs.size();
  }
  std::uint64_t h = 0;
  for (const Query& q : qs) h += run_embree(*s, k, q);
  state.counters["hit_rate"] = double(h) / qs.size();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::unique_ptr<Mesh>> meshes;
  auto add = [&](const char* name, Tris tris) {
    auto m = std::make_unique<Mesh>();
    m->name = name;
    m->tris = std::move(tris);
    if (!build_kdtree(m->tree, m->tris)) {
      std::fprintf(stderr, "kd-tree build failed for %s\n", name);
      std::exit(1);
    }
    bounds(*m);
    make_queries(*m, 1234);
    std::uint32_t nodes = 0, leaves = 0, faces = 0;
    m->tree.count_nodes(m->tree.get_root(), nodes, leaves, faces);
    std::printf("%s: %zu triangles, %u nodes, %u leaves, %u stored faces, %u bytes\n", name,
                m->tris.size(), nodes, leaves, faces, m->tree.buffer_size());
    meshes.push_back(std::move(m));
  };
  add("heightfield", heightfield(256, 64));
  add("closed", sphere(200, 201, 10));
  add("arena", scene());

#ifdef FW_BENCH_BULLET
  std::vector<std::unique_ptr<BulletWorld>> bullet;
#endif
#ifdef FW_BENCH_EMBREE
  std::vector<std::unique_ptr<EmbreeScene>> embree;
#endif
  for (auto& m : meshes) {
#ifdef FW_BENCH_BULLET
    bullet.push_back(std::make_unique<BulletWorld>(m->tris));
#endif
#ifdef FW_BENCH_EMBREE
    embree.push_back(std::make_unique<EmbreeScene>(m->tris));
#endif
    for (int k = RAY; k <= SPHERE; ++k) {
      const Kind kind = static_cast<Kind>(k);
      const std::string base = m->name + "/" + kind_name[k] + "/";
      benchmark::RegisterBenchmark((base + "fernwick").c_str(), bench_fernwick, m.get(), kind)
          ->Repetitions(5)->ReportAggregatesOnly(true);
#ifdef FW_BENCH_BULLET
      benchmark::RegisterBenchmark((base + "bullet").c_str(), bench_bullet, m.get(), bullet.back().get(), kind)
          ->Repetitions(5)->ReportAggregatesOnly(true);
#endif
#ifdef FW_BENCH_EMBREE
      if (kind == RAY || kind == SEGMENT || kind == SEGMENT_ANY)
        benchmark::RegisterBenchmark((base + "embree").c_str(), bench_embree, m.get(), embree.back().get(), kind)
            ->Repetitions(5)->ReportAggregatesOnly(true);
#endif
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
