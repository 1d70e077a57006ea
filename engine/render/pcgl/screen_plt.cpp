/*
 * These free functions give the rest of the engine access to the screen, fonts and lights without
 * handling the platform renderer. Each looks up the current renderer when called and does nothing,
 * or returns null or false, when what it needs is absent. No state is kept here, so a renderer or
 * device that is replaced is picked up at the next call.
 */
#include "engine/render/screen.h"

#include "engine/platform/image_io.h"
#include "engine/render/pcgl/plt_render.h"

namespace {

plt::Device* screen_device() {
  PltRenderer* r = plt_renderer();
  return r ? r->device : nullptr;
}

}  // namespace

void screen_present() {
  if (plt::Device* d = screen_device()) d->present();
}

// On false, `out` is left as the caller had it.
bool screen_read_viewport(ScreenViewport& out) {
  plt::Device* d = screen_device();
  if (!d) return false;
  const plt::Viewport v = d->get_viewport();
  out = {v.x, v.y, v.width, v.height, v.min_z, v.max_z};
  return true;
}

bool screen_capture_bmp(int left, int top, int width, int height, std::vector<std::uint8_t>& bmp) {
  plt::Device* d = screen_device();
  if (!d || width <= 0 || height <= 0) return false;
  const std::vector<std::uint8_t> pixels = d->read_back_buffer(left, top, width, height);
  // The encoder needs four bytes for every pixel, so a short or empty read stops here: 640 x 480
  // must give 1,228,800 bytes. The factors are widened before multiplying to keep the product from
  // overflowing int.
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return false;
  return plt::encode_bmp24(width, height, pixels.data(), 0, bmp);
}

void screen_set_gamma_ramp(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue) {
  if (plt::Device* d = screen_device()) d->set_gamma_ramp(red, green, blue);
}

BitmapFont* screen_font() {
  PltRenderer* r = plt_renderer();
  return r ? r->font : nullptr;
}

BitmapFont* screen_small_font() {
  PltRenderer* r = plt_renderer();
  return r ? r->small_font : nullptr;
}

void screen_set_light_ambient(std::uint32_t index, float r, float g, float b) {
  if (PltRenderer* p = plt_renderer()) p->set_light_ambient(index, r, g, b);
}

void screen_set_directional_light(std::uint32_t index, float r, float g, float b, float dx, float dy,
                                  float dz) {
  if (PltRenderer* p = plt_renderer()) p->set_directional_light(index, r, g, b, dx, dy, dz);
}

void screen_enable_light(std::uint32_t index) {
  if (PltRenderer* p = plt_renderer()) p->enable_light(index);
}

void screen_disable_light(std::uint32_t index) {
  if (PltRenderer* p = plt_renderer()) p->disable_light(index);
}

// False means either that wireframe is now off or that there is no renderer.
bool screen_toggle_wireframe() {
  PltRenderer* p = plt_renderer();
  return p ? p->toggle_wireframe() : false;
}

void clear_depth_buffer() {
  if (plt::Device* d = screen_device()) d->clear_depth(1.0f);
}
