#pragma once
// The platform renderer: the drawing device, the shared state blocks, two
// directional lights, the projection, the sprite batch, the two fonts and
// the particle vertex ring.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/gpu_device.h"
#include "engine/render/render.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"

class BitmapFont;

// The renderer's shared dynamic vertex buffer of screen-facing quads.
struct VertexRing {
  uint32_t position = 512;
  uint32_t batch = 128;
  uint32_t capacity = 512;
  uint32_t kept[2] = {0, 2048};
  std::unique_ptr<plt::GpuBuffer> buffer;  // capacity x 144 bytes
};

// The sprite drawer: a pixel-space quad of the picture's size times the
// scale, rotated about the centre and moved by the translation, modulated by
// the colour. It saves and restores the states it sets.
class SpriteBatch {
 public:
  void init(plt::Device& device);
  void release() {
    block.reset();
    saved.reset();
  }
  void draw(plt::Device& device, const plt::GpuTexture* texture, float scale_x, float scale_y, float centre_x,
            float centre_y, float rotation, float x, float y, uint32_t colour);

 private:
  std::unique_ptr<plt::StateBlock> block;
  std::unique_ptr<plt::StateBlock> saved;
};

// The five display modes.
struct DisplayMode {
  int32_t width, height;
};
extern const DisplayMode DISPLAY_MODES[5];

// The full-screen choice: the configured mode when the desktop offers it,
// else 640 x 480. Returns the index of the chosen mode, -1 when the desktop
// offers neither.
int32_t choose_fullscreen_mode(int32_t configured_index, int32_t desktop_width, int32_t desktop_height);

// The windowed choice: the window's outer size and the recorded index
// (unchanged when the desktop width is not one of the five).
struct WindowedMode {
  int32_t width, height, left, top, index;
};
WindowedMode choose_windowed_mode(int32_t configured_index, int32_t recorded_index, int32_t desktop_width,
                                  int32_t desktop_height, int32_t frame_x, int32_t frame_y, int32_t caption);

class PltRenderer : public Renderer {
 public:
  // The device on the main window at the configured display mode; failure
  // to make one is fatal.
  PltRenderer();
  // Over a device made by the caller (tests, tools).
  explicit PltRenderer(std::unique_ptr<plt::Device> device);
  ~PltRenderer() override;

  const Matrix4& get_matrix(int32_t type) override;
  void update_matrices() override;
  void set_fov(float degrees) override;
  std::unique_ptr<RenderObject> create_render_object(int32_t type) override;
  Texture* get_framebuffer_texture() override { return nullptr; }
  std::unique_ptr<Texture> create_texture() override;
  std::unique_ptr<Sprite> create_sprite(const char* name, float x, float y) override;
  std::unique_ptr<Sprite> create_sprite_for_texture(std::unique_ptr<Texture> texture, float x,
                                                    float y) override;

  void set_light_ambient(uint32_t index, float r, float g, float b);
  int set_directional_light(uint32_t index, float r, float g, float b, float dx, float dy, float dz);
  void enable_light(uint32_t index);
  void disable_light(uint32_t index);
  void apply_unlit_states();
  void apply_lit_states();
  bool toggle_wireframe();
  bool is_wireframe() const { return wireframe != 0; }
  uint32_t get_refresh_rate() const;
  int begin_scene();
  int end_scene();
  void handle_window_resize(int32_t width, int32_t height);
  void set_projection_for_size(int32_t width, int32_t height);
  void setup_projection();
  void update_projection();
  // The device objects released, the back buffer made again, the objects
  // restored: GPU_OK, or GPU_FAIL when the device refused the reset.
  int reset_environment();

  // Switches between the desktop full-screen window and a window of the
  // display mode's size: the back buffer and the device objects are made
  // again. GPU_OK, or GPU_FAIL after going back to windowed play with the
  // reset error shown.
  int toggle_fullscreen();
  // Windowed play on a device made again.
  int force_windowed();
  // There is one GL device: it is made again through the same path, in the
  // current window mode, without a choice to offer.
  int select_new_device();
  // Releases the device and removes the font resource; a message box says
  // so when objects made on the device remain.
  void release_device();
  // Whether a device can draw the engine's frames: a back buffer that blends.
  static bool confirm_device(plt::Device& device);
  // Asks for a double-buffered window of 32 colour bits and 16 depth bits.
  // 0, after the message box "ChoosePixelFormat failed" or "SetPixelFormat
  // failed", when the context cannot get them; 1 otherwise.
  static int set_gl_pixel_format(plt::Window* window);
  // The draw transform of the current camera and world matrices, given to
  // the device as its view transform.
  void load_draw_transform();
  void load_draw_transform(const Matrix4& world);

  plt::Device* device = nullptr;
  plt::Caps device_caps;
  std::string device_description;
  float near_factor = 0.9f;
  float far_plane = 3000.0f;
  BitmapFont* small_font = nullptr;
  BitmapFont* font = nullptr;
  plt::GpuMaterial default_material;
  SpriteBatch sprite_batch;
  plt::Light lights[2];
  VertexRing* vertex_ring = nullptr;
  float fov = 60.0f;
  uint8_t wireframe = 0;
  plt::Matrix16 projection{};
  std::unique_ptr<plt::StateBlock> unlit_states;
  std::unique_ptr<plt::StateBlock> lit_states;
  uint32_t z_enable = 1;
  // Windowed play rather than the desktop full-screen window.
  bool windowed = false;
  // The window's outer rectangle for windowed play, from the mode search.
  WindowedMode windowed_mode{};

 private:
  void create();
  void create_common();
  bool find_best_fullscreen_mode();
  bool find_best_windowed_mode();
  int initialize_environment();
  void cleanup_environment();
  void restore_device_objects();
  void invalidate_device_objects();
  void record_states(bool lighting);
  int remake_device(bool to_windowed);
  // A confirmed device on the main window at the recorded display mode.
  bool make_device(std::string* error);
  // The device error box with the exit line; the program ends.
  [[noreturn]] void device_error_exit(const char* text);
  std::unique_ptr<plt::Device> owned_device;
  bool font_added = false;
};

// The engine's renderer as the platform renderer: the only kind the engine
// installs (null while there is none).
inline PltRenderer* plt_renderer() { return static_cast<PltRenderer*>(Engine::renderer); }
// The platform renderer when it has a device to draw on, else null.
inline PltRenderer* drawing_renderer() {
  PltRenderer* r = plt_renderer();
  return r && r->device ? r : nullptr;
}

// A matrix in the device's layout (16 floats, row by row).
plt::Matrix16 device_matrix(const Matrix4& m);

constexpr const char* FONT_RESOURCE = "fonts\\WEBSTER_.ttf";
// The caption of the device's error boxes, their texts, and the line added
// when the program cannot go on.
constexpr const char* DEVICE_ERROR_CAPTION = "D3D9 Application";
constexpr const char* DEVICE_CREATION_FAILED = "The display device could not be made: ";
constexpr const char* DEVICE_RESET_FAILED = "Could not reset the display device.";
constexpr const char* DEVICE_ERROR_EXIT_LINE = "\n\nThis sample will now exit.";
// The window frame a windowed mode adds: side frame width, frame height and
// caption height, in pixels.
constexpr int32_t WINDOW_FRAME_WIDTH = 4;
constexpr int32_t WINDOW_FRAME_HEIGHT = 4;
constexpr int32_t WINDOW_CAPTION_HEIGHT = 19;
