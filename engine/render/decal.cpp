/*
 * Places short-lived textured quads on surfaces, ages them and draws them in one strip per
 * descriptor. add_decal checks spacing, takes a decal from the descriptor's pool, or its oldest
 * one when full, and place_decal fits it to the ground. update then fades and frees decals, and
 * render draws what is left. A descriptor's live_count must stay in step with its pool, and init
 * has to run before decals can be added.
 */
#include "engine/render/decal.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/platform/console.h"
#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/system/base/engine.h"

// A unit square in zigzag order, so the four corners form a triangle strip as they stand.
// DECAL_UVS matches it index by index.
const Vector3 DECAL_CORNERS[4] = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
const float DECAL_UVS[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

namespace {

constexpr float NORMALIZE_TOLERANCE = 0.000001f;

float uniform() { return random_unit(); }
float uniform_range(float a, float b) { return a + (b - a) * uniform(); }

Vector3 xyz(const Vector4& v) { return Vector3(v.x, v.y, v.z); }

// The point used for spacing. A free decal keeps no centre, so its first corner stands in, about
// 0.106 from the centre at size 0.15.
Vector3 reference_point(const Decal* d) {
  if ((d->flags & DECAL_FLAG_ATTACHED) && d->attached) {
    const Matrix4& m = d->attached->world_matrix;
    return Vector3(m.m[0][3], m.m[1][3], m.m[2][3]);
  }
  return d->corners[0];
}

// Packs 24 bytes: position at 0, colour at 12, texture coordinates at 16. build_strip steps by the
// same 24, so the two must change together.
void strip_vertex(uint8_t* out, const Vector3& p, uint32_t colour, const float uv[2]) {
  std::memcpy(out, &p.x, 4);
  std::memcpy(out + 4, &p.y, 4);
  std::memcpy(out + 8, &p.z, 4);
  std::memcpy(out + 12, &colour, 4);
  std::memcpy(out + 16, uv, 8);
}

}  // namespace

DecalManager::DecalManager() = default;

DecalManager::~DecalManager() {
  // Descriptor pools are constructed with block_pool, so they go before it; init keeps the same
  // order.
  destroy_descriptors();
  delete block_pool;
  block_pool = nullptr;
}

// Clears the pointer and count as well, so a second call, or a lookup afterwards, finds nothing.
void DecalManager::destroy_descriptors() {
  for (int32_t i = 0; i < descriptor_count; ++i) {
    descriptors[i].material.reset();
    delete descriptors[i].pool;
  }
  delete[] descriptors;
  descriptors = nullptr;
  descriptor_count = 0;
}

void DecalManager::init() {
  destroy_descriptors();
  delete block_pool;
  block_pool = new (std::nothrow) BlockPool(static_cast<int32_t>(sizeof(Decal)), 16, 16, nullptr);
  live_total = 0;
  create_descriptors();
}

void DecalManager::create_descriptors() {
  descriptors = new (std::nothrow) DecalDescriptor[1];
  if (!descriptors) return;
  // Set only once the array exists, so the loops and get_descriptor see no entries if allocation
  // fails. With one entry, add_decal ignores any kind other than 0.
  descriptor_count = 1;
  DecalDescriptor& k = descriptors[0];
  k.manager = this;
  k.material = Engine::renderer ? Engine::renderer->create_material("horseshoe") : nullptr;
  if (k.material) k.material->set_draw_mode(MATERIAL_DRAW_NO_DEPTH_WRITE);
  k.attach_object = nullptr;
  k.pool = new (std::nothrow) BlockPool(static_cast<int32_t>(sizeof(Decal)), alignof(Decal), 16, block_pool);
  k.fade_start = 10.0f;
  k.lifetime = 15.0f;
  k.size = 0.15f;
  k.size_variation = 0.0f;
  k.colour = 0x7FFFFFFF;
  k.random_direction = 0;
  k.live_count = 0;
}

DecalDescriptor* DecalManager::get_descriptor(int32_t index) {
  if (index < 0 || index >= descriptor_count) return nullptr;
  return &descriptors[index];
}

void DecalManager::add_decal(const Vector4& p, const Vector4* n, const Vector4* d, bool skip, uint32_t colour,
                             float weight, int32_t kind) {
  DecalDescriptor* k = get_descriptor(kind);
  if (!k) return;
  try_add_decal(p, n, d, skip, colour, weight, k);
}

Decal* DecalManager::find_oldest_decal(DecalDescriptor* kind) {
  Decal* oldest = nullptr;
  if (!kind || !kind->pool) return nullptr;
  // Scans the whole pool; on equal ages the first one found stays.
  for (void* b = kind->pool->first(); b; b = kind->pool->next(b)) {
    auto* d = static_cast<Decal*>(b);
    if (!oldest || d->age > oldest->age) oldest = d;
  }
  return oldest;
}

Decal* DecalManager::allocate_decal(DecalDescriptor* kind) {
  Decal* d = nullptr;
  // Below the cap a new block is taken and counted. At the cap the oldest decal is reused and the
  // count stays, since one replaces another. The reused decal keeps its old contents until
  // place_decal overwrites them.
  if (kind->live_count < MAX_DECALS_PER_DESCRIPTOR) {
    void* b = kind->pool->alloc();
    if (!b) return nullptr;
    ++kind->live_count;
    d = new (b) Decal{};
  } else {
    d = find_oldest_decal(kind);
    if (!d) return nullptr;
    if (kind->attach_object) d->attached = nullptr;
  }
  d->descriptor = kind;
  return d;
}

void DecalManager::free_decal(Decal* d, DecalDescriptor* kind) {
  kind->pool->free(d);
  --kind->live_count;
}

void DecalManager::try_add_decal(const Vector4& p, const Vector4* n, const Vector4* dir, bool skip,
                                 uint32_t colour, float weight, DecalDescriptor* kind) {
  if (skip || !n || !dir || !kind || !kind->pool) return;
  // Looks through every descriptor, not just the requested one, and does so before allocating, so
  // a rejected decal never costs an existing one its place.
  for (int32_t i = 0; i < descriptor_count; ++i) {
    DecalDescriptor& k = descriptors[i];
    if (!k.pool) continue;
    for (void* b = k.pool->first(); b; b = k.pool->next(b)) {
      Vector3 r = reference_point(static_cast<Decal*>(b));
      Vector3 dd(p.x - r.x, p.y - r.y, p.z - r.z);
      // Comparing squares avoids a root: size 0.15 rejects anything whose squared distance is
      // under 0.0225. The size is that of the existing decal's descriptor.
      if (dd.squared_length() < k.size * k.size) {
        if (debug) plt::console_write("Decal rejected because it is too close to another Decal\n");
        return;
      }
    }
  }
  Decal* d = allocate_decal(kind);
  if (!d) return;
  Vector4 direction = *dir;
  if (kind->random_direction) {
    float x = uniform_range(-1.0f, 1.0f);
    float y = uniform_range(-1.0f, 1.0f);
    float z = uniform_range(-1.0f, 1.0f);
    direction = Vector4(x, y, z, 0.0f);
    direction.normalize(NORMALIZE_TOLERANCE);
  }
  place_decal(d, p, *n, direction, colour, weight, kind);
}

// Tests a segment reaching one normal length to either side of the point, and accepts everything
// when no ground_test is set. place_decal builds its frame from whatever point and normal hold
// afterwards. Mind the order: normal comes first here, point first in ground_test.
bool DecalManager::probe_ground(Vector4& normal, Vector4& point) {
  if (!ground_test) return true;
  Vector4 a(point.x + normal.x, point.y + normal.y, point.z + normal.z, point.w);
  Vector4 b(point.x - normal.x, point.y - normal.y, point.z - normal.z, point.w);
  return ground_test(a, b, point, normal);
}

void DecalManager::place_decal(Decal* d, const Vector4& p_in, const Vector4& n_in, const Vector4& dir,
                               uint32_t colour, float weight, DecalDescriptor* kind) {
  const float s = kind->size + uniform_range(-kind->size_variation, kind->size_variation);
  Vector4 p = p_in, n = n_in;
  if (!probe_ground(n, p)) {
    // The decal was already taken from the pool, so it has to be given back here or it would be
    // aged and drawn without a proper place.
    free_decal(d, kind);
    if (debug) plt::console_write("Decal rejected because it is too far from any world geometry\n");
    return;
  }
  Vector3 z = xyz(n);
  // Builds the quad's axes from the normal and direction. Normal (0,0,1) with direction (1,0,0)
  // gives y = (0,1,0) and x = (-1,0,0), so x runs against the direction along the surface. The
  // direction must not be parallel to the normal, as both cross products would then be zero.
  Vector3 y = z.cross(xyz(dir));
  y.normalize(NORMALIZE_TOLERANCE);
  Vector3 x = z.cross(z.cross(xyz(dir)));
  x.normalize(NORMALIZE_TOLERANCE);
  x *= s;
  y *= s;
  z *= s;
  Matrix4 frame;
  frame.set_x_axis(x);
  frame.set_y_axis(y);
  frame.set_z_axis(z);
  frame.set_translation(p.x, p.y, p.z);
  d->age = 0.0f;
  uint32_t c = kind->colour;
  if (weight > 0.0f && weight < 1.0f) {
    uint32_t out = kind->colour & 0xFF000000u;
    // Blends blue, green and red one byte at a time and keeps the descriptor's alpha. A channel of
    // 255 mixed with 0 at weight 0.25 gives 191.25, cut to 191.
    for (int shift = 0; shift <= 16; shift += 8) {
      float a = static_cast<float>((kind->colour >> shift) & 0xFF);
      float b = static_cast<float>((colour >> shift) & 0xFF);
      out |= (static_cast<uint32_t>(a * (1.0f - weight) + b * weight) & 0xFF) << shift;
    }
    c = out;
  }
  // An attached decal passes its frame to the object's world matrix and gets no corners or colour
  // of its own; render skips such descriptors, so those are not read.
  if (kind->attach_object) {
    d->flags |= DECAL_FLAG_ATTACHED;
    d->attached = kind->attach_object;
    d->attached->world_matrix = frame;
  } else {
    // A reused decal may still carry the flag from its earlier life.
    d->flags &= ~DECAL_FLAG_ATTACHED;
    d->colour = c;
    for (int i = 0; i < 4; ++i) frame.transform_point(d->corners[i], DECAL_CORNERS[i]);
  }
}

void DecalManager::update(float dt) {
  live_total = 0;
  for (int32_t i = 0; i < descriptor_count; ++i) {
    DecalDescriptor& k = descriptors[i];
    if (!k.pool) continue;
    // Fading starts from the descriptor's alpha, not the decal's current one, so the loss does not
    // compound from one update to the next.
    const uint32_t alpha = k.colour >> 24;
    for (void* b = k.pool->first(); b;) {
      // Fetched before the decal can be freed, since a freed block can no longer be used to find
      // its successor.
      void* next = k.pool->next(b);
      auto* d = static_cast<Decal*>(b);
      d->age += dt;
      // A negative lifetime turns off both expiry and fading.
      if (k.lifetime >= 0.0f && d->age > k.lifetime) {
        free_decal(d, &k);
      } else {
        if (k.lifetime >= 0.0f && d->age > k.fade_start && !(d->flags & DECAL_FLAG_ATTACHED)) {
          // Falls in a straight line from full alpha at fade_start to zero at lifetime. With 10,
          // 15 and alpha 127, age 12.5 gives 63.5, cut to 63. The divisor cannot be zero, because
          // age is above fade_start and not above lifetime.
          float f = (1.0f - (d->age - k.fade_start) / (k.lifetime - k.fade_start)) * alpha;
          uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(f))) & 0xFF;
          d->colour = (d->colour & 0x00FFFFFFu) | a << 24;
        }
        ++live_total;
      }
      b = next;
    }
  }
}

uint32_t DecalManager::build_strip(DecalDescriptor* kind, uint8_t* out) {
  uint32_t n = 0;
  // Doubling the first and last corner joins separate quads in one strip: the triangles between
  // neighbours repeat a vertex and have no area. Six vertices per decal is an even number, so
  // every quad keeps the same winding.
  static const int order[6] = {0, 0, 1, 2, 3, 3};
  for (void* b = kind->pool->first(); b && n < MAX_DECALS_PER_DESCRIPTOR * 6u; b = kind->pool->next(b)) {
    auto* d = static_cast<Decal*>(b);
    for (int k : order) {
      strip_vertex(out + size_t{n} * 24, d->corners[k], d->colour, DECAL_UVS[k]);
      ++n;
    }
  }
  return n;
}

void DecalManager::render() {
  // Changed for the decals only and put back after the loop, so an early return in between would
  // leave it altered for later drawing.
  set_depth_range(1.0f + 0.0025f, 65535.0f - 0.0025f);
  for (int32_t i = 0; i < descriptor_count; ++i) {
    DecalDescriptor& k = descriptors[i];
    if (k.live_count < 0) {
      k.live_count = 0;
      plt::console_write("pDesc->m_numDecalsActive < 0");
      continue;
    }
    if (k.live_count == 0 || k.attach_object || !k.pool) continue;
    // Sized for a full descriptor, the same limit at which build_strip stops.
    uint8_t buffer[MAX_DECALS_PER_DESCRIPTOR * 6 * 24];
    // The count actually written, which is what the strip may read.
    uint32_t n = build_strip(&k, buffer);
    if (n) {
      // place_decal has already put the corners in world space, so one world matrix serves the
      // whole strip.
      if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, Matrix4());
      draw_triangle_strip(buffer, k.material.get(), n);
    }
  }
  set_depth_range(1.0f, 65535.0f);
}

// Draws the decals that render leaves out, by rendering the attached object once for each decal
// that has one.
void DecalManager::render_attached() {
  for (int32_t i = 0; i < descriptor_count; ++i) {
    DecalDescriptor& k = descriptors[i];
    if (!k.attach_object || !k.pool) continue;
    for (void* b = k.pool->first(); b; b = k.pool->next(b)) {
      auto* d = static_cast<Decal*>(b);
      if (d->attached) d->attached->render();
    }
  }
}
