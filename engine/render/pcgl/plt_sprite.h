#pragma once
// The platform sprite, drawn by the renderer's sprite batch.

#include "engine/render/sprite.h"

class PltSprite : public Sprite {
 public:
  PltSprite(const char* name, float x, float y);
  PltSprite(std::unique_ptr<Texture> texture, float x, float y);
  int draw() override;
  void load_texture(const char* name) override;

 private:
  void take_size();
};
