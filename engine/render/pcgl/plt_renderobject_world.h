#pragma once
// The platform world object: the indexed ".world" form turned into one index
// buffer and one vertex buffer at load, drawn one indexed call per chunk.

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
};
