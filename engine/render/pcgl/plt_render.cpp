/*
 * Chooses a display mode, creates the device on the main window, and keeps the states, fonts,
 * buffers and matrices that drawing relies on. Setup runs create_common, then makes the device,
 * then initialize_environment and setup_projection, each needing what came before. Objects tied to
 * the device are built in restore_device_objects and dropped in invalidate_device_objects; a reset
 * runs that pair around the device's own reset, and a remake replaces the device altogether. World
 * and camera are combined into the view transform, while the device's world transform stays
 * identity.
 */
#include "engine/render/pcgl/plt_render.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/math/math_util.h"
#include "engine/platform/font_raster.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/message_box.h"
#include "engine/platform/window.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/pcgl/plt_sprite.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/render_factory.h"
#include "engine/render/renderobject.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"

using namespace plt;

const DisplayMode DISPLAY_MODES[5] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

namespace {

// Render states are 32-bit integers, so a float state travels as its bit pattern: 256.0f becomes
// 0x43800000.
uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

Vec3f normalize(float x, float y, float z) {
  float len = std::sqrt(x * x + y * y + z * z);
  if (len == 0.0f) return {0, 0, 0};
  return {x / len, y / len, z / len};
}

int32_t clamp_index(int32_t i) { return i < 0 ? 0 : i > 4 ? 4 : i; }

}  // namespace

// Falls back straight to 640x480 and not to the next smaller mode. On a 1920x1080 desktop index 3
// (1280x1024) fits and is kept, while index 4 (1600x1200) is too tall and gives 0. An unknown
// desktop size accepts the configured mode, and -1 means that even the smallest does not fit.
int32_t choose_fullscreen_mode(int32_t configured, int32_t dw, int32_t dh) {
  configured = clamp_index(configured);
  auto offered = [&](int32_t i) {
    return dw <= 0 || dh <= 0 || (DISPLAY_MODES[i].width <= dw && DISPLAY_MODES[i].height <= dh);
  };
  if (offered(configured)) return configured;
  return offered(0) ? 0 : -1;
}

// Compares widths only. With 1600x1200 configured on a 1280x1024 desktop, the window takes the
// desktop's size and index 3; with 640x480 on 1920x1080, a frame of 3 and a caption of 20, it
// becomes 646x506 at left 637, top 287. At equal widths neither frame nor caption is added. The
// index stays as recorded unless a narrower desktop matches a width in the table.
WindowedMode choose_windowed_mode(int32_t configured, int32_t recorded, int32_t dw, int32_t dh,
                                  int32_t frame_x, int32_t frame_y, int32_t caption) {
  const DisplayMode& m = DISPLAY_MODES[clamp_index(configured)];
  WindowedMode w{m.width, m.height, 0, 0, recorded};
  if (m.width > dw) {
    w.width = dw;
    w.height = dh;
    for (int i = 0; i < 5; ++i)
      if (DISPLAY_MODES[i].width == dw) w.index = i;
  } else if (m.width < dw) {
    w.width += 2 * frame_x;
    w.height += caption + 2 * frame_y;
  }
  w.left = dw / 2 - w.width / 2;
  w.top = dh / 2 - w.height / 2;
  return w;
}

// Sprite drawing.

void SpriteBatch::init(Device& d) {
  d.begin_state_block();
  d.set_render_state(RS_ZENABLE, 0);
  d.set_render_state(RS_ZWRITEENABLE, 0);
  d.set_render_state(RS_ALPHABLENDENABLE, 1);
  d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d.set_render_state(RS_BLENDOP, BLENDOP_ADD);
  d.set_render_state(RS_ALPHATESTENABLE, 1);
  d.set_render_state(RS_ALPHAFUNC, CMP_GREATER);
  d.set_render_state(RS_ALPHAREF, 0);
  d.set_render_state(RS_CULLMODE, CULL_NONE);
  d.set_render_state(RS_FILLMODE, FILL_SOLID);
  d.set_render_state(RS_LIGHTING, 0);
  d.set_render_state(RS_FOGENABLE, 0);
  d.set_render_state(RS_STENCILENABLE, 0);
  d.set_render_state(RS_CLIPPING, 1);
  d.set_render_state(RS_COLORWRITEENABLE, 0xF);
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
  d.set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
  d.set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
  d.set_texture_stage_state(1, TSS_COLOROP, TOP_DISABLE);
  d.set_texture_stage_state(1, TSS_ALPHAOP, TOP_DISABLE);
  d.set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
  d.set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d.set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  // Recorded with the rest so that the saved copy also covers the texture slot, and draw can put
  // back the texture it replaced.
  d.set_texture(0, nullptr);
  block = d.end_state_block();
  // A copy of the block lists the same states, which makes it fit to capture the values that
  // applying the block will overwrite.
  saved = std::make_unique<StateBlock>(*block);
}

void SpriteBatch::draw(Device& d, const GpuTexture* texture, float sx, float sy, float cx, float cy,
                       float rotation, float x, float y, uint32_t colour) {
  if (!block || !texture) return;
  // Capture must come before apply, or the sprite states themselves would be saved and restored.
  saved->capture(d);
  block->apply(d);
  d.set_texture(0, texture);
  d.set_fvf(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  // Size on screen is the texture's size in pixels times the scale, and the pivot (cx, cy) is
  // measured in that scaled size: a 64x32 texture at scale 2 turns about its middle with (64, 32).
  float w = static_cast<float>(texture->width) * sx;
  float h = static_cast<float>(texture->height) * sy;
  float c = std::cos(rotation), s = std::sin(rotation);
  struct Corner {
    float px, py, u, v;
  } corners[4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {0, h, 0, 1}, {w, h, 1, 1}};
  uint8_t bytes[6 * 28];
  const int order[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) {
    Corner k = corners[order[i]];
    float px = k.px, py = k.py;
    if (rotation != 0.0f) {
      float rx = px - cx, ry = py - cy;
      px = cx + rx * c - ry * s;
      py = cy + rx * s + ry * c;
    }
    // The half-pixel shift lines texels up with pixels under the Direct3D 9 rule that pixel
    // centres lie at whole coordinates.
    float f[4] = {px + x - 0.5f, py + y - 0.5f, 0.0f, 1.0f};
    std::memcpy(bytes + i * 28, f, 16);
    std::memcpy(bytes + i * 28 + 16, &colour, 4);
    float uv[2] = {k.u, k.v};
    std::memcpy(bytes + i * 28 + 20, uv, 8);
  }
  d.draw_primitive_up(PT_TRIANGLELIST, 2, bytes, 28);
  saved->apply(d);
}

// The renderer.

PltRenderer::PltRenderer() {
  create();
  Renderer::enable_depth();
}

// Takes a ready device and skips the mode choice and the window; with a null device only the
// settings from create_common are set up.
PltRenderer::PltRenderer(std::unique_ptr<Device> d) : owned_device(std::move(d)) {
  create_common();
  device = owned_device.get();
  if (device) {
    initialize_environment();
    setup_projection();
  }
  Renderer::enable_depth();
}

void PltRenderer::create() {
  create_common();
  // Both searches run, in this order: each may write actual_resolution_index, and the windowed one
  // takes the value left by the first as its recorded index.
  const bool fullscreen_found = find_best_fullscreen_mode();
  const bool windowed_found = find_best_windowed_mode();
  if (!fullscreen_found && !windowed_found) {
    device_error_exit("No compatible display devices were found.");
    return;
  }
  // Fullscreen is used when it was asked for and found, or when no windowed mode exists; asking
  // for fullscreen without a match ends up windowed.
  windowed = !((fullscreen && fullscreen_found) || !windowed_found);
  std::string error;
  if (!make_device(&error)) {
    device_error_exit((DEVICE_CREATION_FAILED + error).c_str());
    return;
  }
  setup_projection();
}

bool PltRenderer::make_device(std::string* error) {
  const DisplayMode& mode = DISPLAY_MODES[clamp_index(EngineConfig::actual_resolution_index)];
  owned_device = create_gl_device(main_window, static_cast<uint32_t>(mode.width),
                                  static_cast<uint32_t>(mode.height), error);
  // A device that cannot blend into its back buffer is refused here, before device is set or any
  // object is built on it.
  if (owned_device && !confirm_device(*owned_device)) {
    owned_device.reset();
    if (error) *error = "The back buffer does not blend";
  }
  if (!owned_device) return false;
  main_window->draw_width = mode.width;  // what the window's pixels map onto
  main_window->draw_height = mode.height;
  device = owned_device.get();
  initialize_environment();
  return true;
}

// Does not return: std::exit ends the process, so the returns after its calls in create are not
// reached.
void PltRenderer::device_error_exit(const char* text) {
  const std::string shown = std::string(text) + DEVICE_ERROR_EXIT_LINE;
  message_box(main_window, shown.c_str(), DEVICE_ERROR_CAPTION, MessageBoxKind::error);
  if (main_window) {
    Message close;
    close.kind = MessageKind::close;
    send_message(main_window, close);
  }
  // Start-up draws through the device before the loop reads the close.
  std::exit(-1);
}

bool PltRenderer::find_best_fullscreen_mode() {
  int dw = 0, dh = 0;
  if (!desktop_size(&dw, &dh)) return false;
  const int32_t chosen = choose_fullscreen_mode(EngineConfig::resolution_index, dw, dh);
  if (chosen < 0) return false;
  EngineConfig::actual_resolution_index = chosen;
  return true;
}

bool PltRenderer::find_best_windowed_mode() {
  int dw = 0, dh = 0;
  if (!desktop_size(&dw, &dh) || dw <= 0 || dh <= 0) return false;
  // Only windowed play sizes the window and records the desktop's mode.
  if (!fullscreen) {
    windowed_mode =
        choose_windowed_mode(EngineConfig::resolution_index, EngineConfig::actual_resolution_index, dw, dh,
                             WINDOW_FRAME_WIDTH, WINDOW_FRAME_HEIGHT, WINDOW_CAPTION_HEIGHT);
    EngineConfig::actual_resolution_index = windowed_mode.index;
  }
  return true;
}

// Must run before initialize_environment, which uses the fonts and the vertex ring made here.
void PltRenderer::create_common() {
  fov = 60.0f;
  near_factor = 0.9f;
  far_plane = 3000.0f;
  for (auto& l : lights) {
    l = Light{};
    l.type = LIGHT_DIRECTIONAL;
    l.diffuse = {0.65f, 0.65f, 0.65f, 0.0f};
    // Becomes about (0.19, 0.19, -0.96), as the length is sqrt(1.08).
    l.direction = normalize(0.2f, 0.2f, -1.0f);
    l.range = 1000.0f;
  }
  lights[0].ambient = {0.25f, 0.25f, 0.25f, 0.0f};
  lights[1].ambient = {0, 0, 0, 0};
  z_enable = get_depth_enabled() ? 1 : 0;
  default_material = GpuMaterial{};
  default_material.ambient = {0.5f, 0.5f, 0.5f, 0.5f};
  default_material.power = 1.0f;
  font = new BitmapFont("webster", 24, 0);
  small_font = new BitmapFont("Arial", 10, 0);
  vertex_ring = new VertexRing;
}

int PltRenderer::initialize_environment() {
  device_caps = device->caps();
  device_description = device->description();
  font_added = add_font_resource(FONT_RESOURCE);
  font->init_device_objects(device);
  small_font->init_device_objects(device);
  restore_device_objects();
  EngineConfig::client_width = static_cast<int32_t>(device->back_buffer_width());
  EngineConfig::client_height = static_cast<int32_t>(device->back_buffer_height());
  return GPU_OK;
}

// The two blocks are the same except for the lighting switch. The value of z_enable is baked in,
// so a later change shows only after the blocks are recorded again.
void PltRenderer::record_states(bool lighting) {
  Device& d = *device;
  d.begin_state_block();
  d.set_render_state(RS_ZENABLE, z_enable);
  d.set_render_state(RS_ZWRITEENABLE, 1);
  d.set_render_state(RS_DEPTHBIAS, 0);
  d.set_render_state(RS_ALPHABLENDENABLE, 1);
  d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_SELECTARG1);
  d.set_render_state(RS_ALPHATESTENABLE, 1);
  d.set_render_state(RS_ALPHAREF, 8);
  // Together with the reference of 8, this drops pixels whose alpha is below 8 out of 255.
  d.set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
  d.set_render_state(RS_FILLMODE, FILL_SOLID);
  d.set_render_state(RS_CULLMODE, CULL_CW);
  d.set_render_state(RS_STENCILENABLE, 0);
  d.set_render_state(RS_CLIPPING, 1);
  d.set_render_state(RS_CLIPPLANEENABLE, 0);
  d.set_render_state(RS_VERTEXBLEND, 0);
  d.set_render_state(RS_INDEXEDVERTEXBLENDENABLE, 0);
  d.set_render_state(RS_POINTSIZE_MAX, float_bits(256.0f));
  d.set_render_state(RS_FOGENABLE, 0);
  d.set_render_state(RS_SHADEMODE, SHADE_GOURAUD);
  d.set_render_state(RS_COLORWRITEENABLE, 0xF);
  d.set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
  d.set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
  // The doubled product lets vertex colours brighten as well as darken: half grey leaves the
  // texture about as it is, and full white doubles it.
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_SELECTARG1);
  d.set_sampler_state(0, SAMP_MIPFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d.set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  d.set_render_state(RS_AMBIENT, 0xff7f7f7f);
  d.set_material(default_material);
  d.set_render_state(RS_LIGHTING, lighting ? 1 : 0);
  (lighting ? lit_states : unlit_states) = d.end_state_block();
}

void PltRenderer::restore_device_objects() {
  record_states(false);
  record_states(true);
  font->restore_device_objects();
  small_font->restore_device_objects();
  vertex_ring->buffer = device->create_buffer(size_t{vertex_ring->capacity} * 144);
  sprite_batch.init(*device);
}

int PltRenderer::reset_environment() {
  if (!device) return GPU_FAIL;
  // Everything tied to the device goes before the reset and is rebuilt after it, even when the
  // reset fails, so the failure shows in the return value.
  invalidate_device_objects();
  std::string error;
  const bool reset = device->reset(&error);
  device_caps = device->caps();
  EngineConfig::client_width = static_cast<int32_t>(device->back_buffer_width());
  EngineConfig::client_height = static_cast<int32_t>(device->back_buffer_height());
  restore_device_objects();
  return reset ? GPU_OK : GPU_FAIL;
}

int PltRenderer::toggle_fullscreen() {
  if (!device || !main_window) return GPU_FAIL;
  const bool to_windowed = !windowed;
  // windowed changes only when both steps succeed. A window that will not switch skips the reset.
  if (plt::set_window_fullscreen(main_window, !to_windowed) && reset_environment() == GPU_OK) {
    windowed = to_windowed;
    return GPU_OK;
  }
  // Back to windowed play.
  plt::set_window_fullscreen(main_window, false);
  windowed = true;
  // GPU_FAIL is returned even if this second reset works, since the requested mode was not
  // reached.
  reset_environment();
  message_box(main_window, DEVICE_RESET_FAILED, DEVICE_ERROR_CAPTION, MessageBoxKind::error);
  return GPU_FAIL;
}

int PltRenderer::force_windowed() { return remake_device(true); }

int PltRenderer::select_new_device() { return remake_device(windowed); }

void PltRenderer::release_device() {
  if (owned_device) {
    invalidate_device_objects();
    if (font) font->texture.reset();
    if (small_font) small_font->texture.reset();
    // Counted once the renderer's own font textures are gone and while the device still exists, so
    // what remains is held elsewhere.
    const uint32_t remaining = gl_live_textures(*owned_device);
    device = nullptr;
    owned_device.reset();
    if (remaining)
      message_box(main_window,
                  "A display object has a non-zero reference count (meaning things were not properly "
                  "cleaned up).",
                  DEVICE_ERROR_CAPTION, MessageBoxKind::error);
  }
  if (font_added) remove_font_resource(FONT_RESOURCE);
  font_added = false;
}

// The old device is gone before the new one is tried, so a failure leaves device null, and methods
// that test it then do nothing or report GPU_FAIL.
int PltRenderer::remake_device(bool to_windowed) {
  release_device();
  if (!main_window || !plt::set_window_fullscreen(main_window, !to_windowed)) return GPU_FAIL;
  windowed = to_windowed;
  std::string error;
  if (!make_device(&error)) {
    message_box(main_window, (DEVICE_CREATION_FAILED + error).c_str(), DEVICE_ERROR_CAPTION,
                MessageBoxKind::error);
    return GPU_FAIL;
  }
  setup_projection();
  return GPU_OK;
}

bool PltRenderer::confirm_device(Device& d) { return gl_back_buffer_blends(d); }

int PltRenderer::set_gl_pixel_format(Window* window) {
  // The plt:: is needed: without it the name would mean this member function.
  switch (plt::set_gl_pixel_format(window)) {
    case PixelFormatResult::ok: return 1;
    case PixelFormatResult::choose_failed:
      message_box(nullptr, "ChoosePixelFormat failed", "Error", MessageBoxKind::error);
      return 0;
    case PixelFormatResult::set_failed:
      message_box(nullptr, "SetPixelFormat failed", "Error", MessageBoxKind::error);
      return 0;
  }
  return 0;
}

// release_device may already have run this when the destructor runs it again, so it has to
// tolerate objects that are gone.
void PltRenderer::invalidate_device_objects() {
  if (font) font->invalidate_device_objects();
  if (small_font) small_font->invalidate_device_objects();
  if (vertex_ring) vertex_ring->buffer.reset();
  unlit_states.reset();
  lit_states.reset();
  sprite_batch.release();
}

PltRenderer::~PltRenderer() {
  // Device objects have to go while the device still exists, which is why owned_device is reset at
  // the end.
  cleanup_environment();
  Renderer::shutdown();
  // Another renderer may have been installed meanwhile, and its pointer is left alone.
  if (Engine::renderer == this) Engine::renderer = nullptr;
  device = nullptr;
  owned_device.reset();
}

void PltRenderer::cleanup_environment() {
  invalidate_device_objects();
  if (font_added) remove_font_resource(FONT_RESOURCE);
  font_added = false;
  delete font;
  delete small_font;
  font = small_font = nullptr;
  delete vertex_ring;
  vertex_ring = nullptr;
}

const Matrix4& PltRenderer::get_matrix(int32_t type) {
  if (render_matrices.is_dirty() == 1) {
    // Cleared before update_matrices because that calls get_matrix itself and would otherwise
    // recurse without end. Cleared again afterwards so that storing the result cannot leave the
    // mark set.
    render_matrices.set_dirty(0);
    update_matrices();
    render_matrices.set_dirty(0);
  }
  return render_matrices.get(type);
}

void PltRenderer::update_matrices() {
  Matrix4 w = get_matrix(RENDER_MATRIX_WORLD).transposed();
  Matrix4 c = get_matrix(RENDER_MATRIX_CAMERA).transposed();
  Matrix4 r;
  r.from_euler_yzx(-HALF_PI, -PI, -HALF_PI);
  w.m[3][3] = 1.0f;
  set_matrix(RENDER_MATRIX_WORLD_VIEW, w * c * r.transposed());
}

void PltRenderer::set_fov(float degrees) {
  if (degrees == fov) return;
  // A field of view that is not positive would put the near plane at infinity.
  if (!(degrees > 0.0f) || !std::isfinite(degrees)) return;
  fov = degrees;
  update_projection();
}

std::unique_ptr<RenderObject> PltRenderer::create_render_object(int32_t type) {
  if (type < 0 || type > RENDER_OBJECT_LINE_STRIP)
    fatal_error("render/pcdx/plt_render", 490, "unsupported render object type.");
  return std::unique_ptr<RenderObject>(make_render_object(type, true));
}

std::unique_ptr<Texture> PltRenderer::create_texture() {
  // A failed allocation gives an empty pointer instead of an exception, so callers have to check.
  return std::unique_ptr<Texture>(new (std::nothrow) PltTexture);
}

std::unique_ptr<Sprite> PltRenderer::create_sprite(const char* name, float x, float y) {
  return std::unique_ptr<Sprite>(new (std::nothrow) PltSprite(name, x, y));
}

std::unique_ptr<Sprite> PltRenderer::create_sprite_for_texture(std::unique_ptr<Texture> texture, float x,
                                                               float y) {
  return std::unique_ptr<Sprite>(new (std::nothrow) PltSprite(std::move(texture), x, y));
}

void PltRenderer::set_light_ambient(uint32_t index, float r, float g, float b) {
  if (index > 1) return;
  // Changes the stored light only; set_directional_light passes the whole light, ambient included,
  // to the device.
  lights[index].ambient = {r, g, b, lights[index].ambient.a};
}

int PltRenderer::set_directional_light(uint32_t index, float r, float g, float b, float dx, float dy,
                                       float dz) {
  if (index > 1) return 0;
  Light& l = lights[index];
  l.type = LIGHT_DIRECTIONAL;
  l.diffuse = {r, g, b, l.diffuse.a};
  l.position = {0, 0, 20};
  l.direction = normalize(dx, dy, dz);
  return device ? device->set_light(index, l) : GPU_FAIL;
}

void PltRenderer::enable_light(uint32_t index) {
  if (index <= 1 && device) device->light_enable(index, true);
}

void PltRenderer::disable_light(uint32_t index) {
  if (index <= 1 && device) device->light_enable(index, false);
}

void PltRenderer::apply_unlit_states() {
  if (unlit_states && device) unlit_states->apply(*device);
}

void PltRenderer::apply_lit_states() {
  if (lit_states && device) lit_states->apply(*device);
}

bool PltRenderer::toggle_wireframe() {
  wireframe = wireframe ? 0 : 1;
  return wireframe != 0;
}

uint32_t PltRenderer::get_refresh_rate() const {
  uint32_t r = device ? device->refresh_rate() : 0;
  // A missing device or one reporting 0 counts as 60, so the rate returned is never zero.
  return r ? r : 60;
}

int PltRenderer::begin_scene() { return device ? device->begin_scene() : GPU_FAIL; }
int PltRenderer::end_scene() { return device ? device->end_scene() : GPU_FAIL; }

void PltRenderer::handle_window_resize(int32_t, int32_t) {}

void PltRenderer::set_projection_for_size(int32_t width, int32_t height) {
  if (!device || width <= 0 || height <= 0) return;
  // Goes straight to the device with a fixed 60-degree view; fov and projection are untouched, so
  // the next update_projection replaces it.
  device->set_transform(
      TS_PROJECTION,
      perspective_fov_rh(60.0f * DEG_TO_RAD, static_cast<float>(width) / height, 0.2001f, 1048560.0f));
}

void PltRenderer::setup_projection() {
  // World stays identity because load_draw_transform puts the world matrix into the view
  // transform.
  if (device) device->set_transform(TS_WORLD, identity16());
  update_projection();
}

void PltRenderer::update_projection() {
  // The client area is the back buffer of the display mode, whatever size
  // the window itself has.
  float cw = device ? static_cast<float>(device->back_buffer_width())
                    : static_cast<float>(EngineConfig::client_width);
  float ch = device ? static_cast<float>(device->back_buffer_height())
                    : static_cast<float>(EngineConfig::client_height);
  // With no usable size a 4:3 shape is assumed, which avoids a division by zero.
  if (ch <= 0.0f || cw <= 0.0f) {
    cw = 4.0f;
    ch = 3.0f;
  }
  // The near plane moves opposite to the field of view: near_factor 0.9 gives 0.9 at 60 degrees,
  // 1.8 at 30 and 0.6 at 90.
  projection = perspective_fov_rh(fov * DEG_TO_RAD, cw / ch, near_factor / fov * 60.0f, far_plane);
  if (device) device->set_transform(TS_PROJECTION, projection);
}

plt::Matrix16 device_matrix(const Matrix4& m) {
  plt::Matrix16 out;
  // Copied row by row without transposing: m[1][2] lands in element 6.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[r][c];
  return out;
}

void PltRenderer::load_draw_transform() { load_draw_transform(get_matrix(RENDER_MATRIX_WORLD)); }

// The world matrix need not be the stored one, while the camera is still the renderer's current
// one.
void PltRenderer::load_draw_transform(const Matrix4& world) {
  if (!device) return;
  device->set_transform(TS_VIEW, device_matrix(draw_transform(get_matrix(RENDER_MATRIX_CAMERA), world)));
}
