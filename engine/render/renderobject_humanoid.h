#pragma once
// A skinned figure drawn from an animation player's skinned vertices: the
// base object keeps its triangles in a memory batch drawn through immediate
// drawing; the platform object keeps one vertex and one index buffer, draws
// each material's range lit, and can add a planar drop shadow.

#include <cstdint>
#include <memory>

#include "engine/render/renderobject.h"

class AnimationPlayer;
class Mesh;
namespace plt {
class GpuBuffer;
}

constexpr uint32_t HUMANOID_TRIANGLE_BATCH_SIZE = 168;  // base batch bytes per triangle
constexpr uint32_t HUMANOID_VERTEX_SIZE = 36;           // device vertex
constexpr uint32_t HUMANOID_VERTEX_COLOUR = 0x80808080u;
constexpr uint32_t HUMANOID_SHADOW_COLOUR = 0xE0000000u;

struct HumanoidSubmesh {
  int32_t face_count;
  int32_t material;    // position in the object's material list
  int32_t block_size;  // bytes of the submesh's block in the base batch
  int32_t reserved;
};

struct HumanoidAdjacency {
  int32_t neighbours[3];  // face across edge k (corners k, k + 1), -1 for none
  uint8_t facing;
};

// The planar shadow matrix S for a figure whose world matrix is `world`:
// d = 1 / (0.5 h) (1 when above 1 or below 0), S = diag(d, d, 0, 1) with
// m23 = height - h, h the world matrix's z translation.
Matrix4 humanoid_shadow_matrix(const Matrix4& world, float height);

class RenderObjectHumanoid : public RenderObject {
 public:
  RenderObjectHumanoid();
  ~RenderObjectHumanoid() override;
  void reset() override;
  void release() override;
  void render() override;
  virtual void render_with_shadow(bool shadow);
  // Reads a whole file that nothing interprets; a missing one is fatal.
  virtual void load_object(const char* name);
  virtual int allocate(int32_t triangles, int32_t submesh_count);
  virtual void free_buffers();
  virtual void build(AnimationPlayer& player);

  void free_object();
  // The base object's own shadow draw: every block black, flattened.
  void render_shadow();
  void build_adjacency(AnimationPlayer& player);
  void find_silhouette(AnimationPlayer& player);
  uint32_t silhouette_edge_count() const;

  uint8_t* batch = nullptr;
  uint8_t* object_data = nullptr;
  uint32_t object_size = 0;
  float shadow_lift = 0.03f;
  int32_t num_triangles = 0;
  int32_t num_submeshes = 0;
  HumanoidSubmesh* submeshes = nullptr;
  HumanoidAdjacency* adjacency = nullptr;
  int32_t adjacency_count = 0;
  uint8_t* edges = nullptr;  // 16-byte header (edge count, count x 64), then edges
  uint32_t edge_capacity = 0;
};

class PltRenderObjectHumanoid : public RenderObjectHumanoid {
 public:
  struct IndexRange {
    uint16_t lowest;
    uint16_t count;
  };

  PltRenderObjectHumanoid();
  ~PltRenderObjectHumanoid() override;
  void render() override;
  void render_with_shadow(bool shadow) override;
  int allocate(int32_t triangles, int32_t submesh_count) override;
  void free_buffers() override;
  void build(AnimationPlayer& player) override;

  std::unique_ptr<plt::GpuBuffer> vertex_buffer;
  std::unique_ptr<plt::GpuBuffer> index_buffer;
  IndexRange* index_ranges = nullptr;
  Mesh* mesh = nullptr;

 private:
  void main_pass();
  void shadow_pass();
  int32_t drawn_submeshes() const;
};
