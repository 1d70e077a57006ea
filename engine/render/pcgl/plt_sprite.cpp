/*
 * A sprite takes its size from its picture when it is made, and draw places it against the current
 * viewport and hands it to the renderer's shared sprite batch inside a scene of its own. Replacing
 * the picture goes through the engine's renderer, so the new texture is of the kind that renderer
 * creates.
 */
#include "engine/render/pcgl/plt_sprite.h"

#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/system/base/engine.h"

static const PltTexture* as_plt(const Texture* t) { return dynamic_cast<const PltTexture*>(t); }

PltSprite::PltSprite(const char* name, float x, float y) : Sprite(name, x, y) { take_size(); }
PltSprite::PltSprite(std::unique_ptr<Texture> texture, float x, float y) : Sprite(std::move(texture), x, y) {
  take_size();
}

void PltSprite::take_size() {
  const PltTexture* t = as_plt(texture.get());
  texture_size[0] = t ? t->image_width() : 0;
  texture_size[1] = t ? t->image_height() : 0;
}

int PltSprite::draw() {
  if (!visible) return 0;
  PltRenderer* r = plt_renderer();
  const PltTexture* t = as_plt(texture.get());
  // A sprite without a picture draws nothing.
  if (!r || !r->device || !t || !t->get_d3d_texture()) return 0;
  plt::Viewport vp = r->device->get_viewport();
  SpritePlacement p = place_sprite(*this, vp.width, vp.height);
  // A scene that fails to begin is not ended; its error code goes back to the caller. A hidden
  // sprite or one without a picture has already returned 0.
  int hr = r->device->begin_scene();
  if (hr != plt::GPU_OK) return hr;
  r->sprite_batch.draw(*r->device, t->get_d3d_texture(), scale[0], scale[1], pivot[0], pivot[1], rotation,
                       p.x, p.y, sprite_colour(colour));
  return r->device->end_scene();
}

void PltSprite::load_texture(const char* name) {
  std::unique_ptr<Texture> t = Engine::renderer ? Engine::renderer->create_texture() : nullptr;
  if (!t) return;
  t->base_level_only = true;
  t->load(name);
  // The old picture is freed here; the size kept is the first picture's.
  texture = std::move(t);
  // A load that failed still replaces the old picture. Its size then reads as 0 by 0, so neither
  // branch below runs and the scale and kept size stay as they were.
  const PltTexture* pt = as_plt(texture.get());
  uint32_t w2 = pt ? pt->image_width() : 0, h2 = pt ? pt->image_height() : 0;
  if (w2 && h2 && (!texture_size[0] || !texture_size[1])) {
    texture_size[0] = w2;  // the first picture was missing: take this one's size
    texture_size[1] = h2;
  } else if (w2 && h2) {
    scale[0] *= static_cast<float>(texture_size[0]) / static_cast<float>(w2);
    scale[1] *= static_cast<float>(texture_size[1]) / static_cast<float>(h2);
  }
}
