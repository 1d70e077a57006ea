#pragma once
// The platform world object: the indexed ".world" form turned into one index
// buffer and one vertex buffer at load, drawn one indexed call per chunk.
// Consecutive chunks of opaque materials are drawn nearest first (by the
// farthest corner of their bounds), so that depth tests spare the pixels
// that later, farther chunks would have painted over.

#include <array>
#include <memory>
#include <vector>

#include "engine/platform/gpu_device.h"
#include "engine/render/renderobject_world.h"

class PltRenderObjectWorld : public RenderObjectWorld {
 public:
  PltRenderObjectWorld();
  ~PltRenderObjectWorld() override;
  void render() override;
  void load(const char* name) override;
  void unload() override;

  std::unique_ptr<plt::GpuBuffer> vertex_buffer;
  std::unique_ptr<plt::GpuBuffer> index_buffer;
  std::vector<WorldBatch> batches;

 private:
  // The order of this frame's draws, chunk indices.
  const std::vector<uint32_t>& draw_order(const plt::Matrix16& view, bool may_reorder);
  std::vector<std::array<float, 6>> bounds;  // per chunk: low x, y, z, high x, y, z
  std::vector<uint32_t> order;
  std::vector<float> keys;
};
