#pragma once
// The platform texture: a picture from "textures\" of the top search path,
// tried as DDS, TGA and BMP, held on the drawing device.

#include <memory>
#include <string>

#include "engine/platform/gpu_device.h"
#include "engine/render/texture.h"

class PltTexture : public Texture {
 public:
  PltTexture();
  ~PltTexture() override;
  void release() override;
  bool load(const char* name) override;

  const plt::GpuTexture* get_d3d_texture() const { return gpu.get(); }
  // Width and height of level 0 of the loaded picture (0 without one).
  uint32_t image_width() const { return gpu ? gpu->width : 0; }
  uint32_t image_height() const { return gpu ? gpu->height : 0; }
  // Takes a picture made elsewhere (the back buffer, a font).
  void adopt(std::unique_ptr<plt::GpuTexture> texture) { gpu = std::move(texture); }

  // The paths a load of `name` tries, in order, under the prefix `top`
  // (null for none).
  static std::string base_path(const char* top, const char* name);

  // Loads hold level 0 alone, for a picture that is never drawn with a mip
  // filter (a sprite's): the same pixels without the memory of the chain.
  bool base_level_only = false;

 private:
  std::unique_ptr<plt::GpuTexture> gpu;
};

// The device textures are made on: the platform renderer's.
plt::Device* texture_device();
