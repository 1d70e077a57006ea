#pragma once
// Ground decals (hoof prints): small textured quads laid on the ground,
// aged, faded and drawn per kind as one triangle strip.

#include <cstdint>
#include <memory>

#include "engine/math/matrix4.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class BlockPool;
class DecalManager;
class Material;
class RenderObject;

constexpr int32_t MAX_DECALS_PER_DESCRIPTOR = 128;
constexpr uint32_t DECAL_FLAG_ATTACHED = 1u;

struct DecalDescriptor;

struct Decal {
  uint32_t flags;
  float age;
  uint32_t colour;
  Vector3 corners[4];
  RenderObject* attached;
  DecalDescriptor* descriptor;
};

struct DecalDescriptor {
  DecalManager* manager = nullptr;
  std::unique_ptr<Material> material;
  RenderObject* attach_object = nullptr;
  BlockPool* pool = nullptr;
  float fade_start = 0;
  float lifetime = 0;
  float size = 0;
  float size_variation = 0;
  uint32_t colour = 0;
  uint8_t random_direction = 0;
  int32_t live_count = 0;
};

// (segment start, segment end, point in/out, normal in/out) -> found.
using DecalGroundTest = bool (*)(const Vector4& start, const Vector4& end, Vector4& point, Vector4& normal);

// Quad corners in a decal's own frame and their texture coordinates.
extern const Vector3 DECAL_CORNERS[4];
extern const float DECAL_UVS[4][2];

class DecalManager {
 public:
  DecalManager();
  ~DecalManager();
  DecalManager(const DecalManager&) = delete;
  DecalManager& operator=(const DecalManager&) = delete;

  void init();
  void create_descriptors();

  // Null normal or direction, skip set, or an index naming no kind: nothing.
  void add_decal(const Vector4& position, const Vector4* normal, const Vector4* direction, bool skip,
                 uint32_t colour, float weight, int32_t kind);
  void try_add_decal(const Vector4& position, const Vector4* normal, const Vector4* direction, bool skip,
                     uint32_t colour, float weight, DecalDescriptor* kind);
  void update(float dt);
  void render();
  void render_attached();
  DecalDescriptor* get_descriptor(int32_t index);
  bool probe_ground(Vector4& normal, Vector4& point);

  Decal* find_oldest_decal(DecalDescriptor* kind);
  // The quad's six strip vertices (24 bytes each) for every live decal of a
  // kind; returns the vertex count.
  uint32_t build_strip(DecalDescriptor* kind, uint8_t* out);

  int32_t descriptor_count = 0;
  DecalDescriptor* descriptors = nullptr;
  BlockPool* block_pool = nullptr;
  int32_t live_total = 0;
  DecalGroundTest ground_test = nullptr;

  static inline uint8_t debug = 0;

 private:
  Decal* allocate_decal(DecalDescriptor* kind);
  void place_decal(Decal* decal, const Vector4& p, const Vector4& n, const Vector4& d, uint32_t colour,
                   float weight, DecalDescriptor* kind);
  void free_decal(Decal* decal, DecalDescriptor* kind);
  void destroy_descriptors();
};
