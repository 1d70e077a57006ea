#pragma once
// A small fixed-function drawing device. It keeps its own copy of every
// render, texture-stage and sampler state, the lights, the material and the
// transforms; states persist from draw to draw, and state blocks record,
// capture and apply them. Implementations push the whole copy at each draw.
//
// Matrices are 16 floats, row by row, for row vectors (v' = v M).
// Colours are ARGB in one 32-bit word. Vertex data is little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plt {

struct Window;

// Results, as the drawing code reports them.
constexpr int GPU_OK = 0;
constexpr int GPU_INVALID_CALL = static_cast<int>(0x8876086Cu);
constexpr int GPU_FAIL = static_cast<int>(0x80004005u);

enum RenderState : uint8_t {
  RS_ZENABLE,
  RS_ZWRITEENABLE,
  RS_ZFUNC,
  RS_DEPTHBIAS,
  RS_ALPHABLENDENABLE,
  RS_SRCBLEND,
  RS_DESTBLEND,
  RS_BLENDOP,
  RS_ALPHATESTENABLE,
  RS_ALPHAREF,
  RS_ALPHAFUNC,
  RS_FILLMODE,
  RS_CULLMODE,
  RS_STENCILENABLE,
  RS_CLIPPING,
  RS_CLIPPLANEENABLE,
  RS_VERTEXBLEND,
  RS_INDEXEDVERTEXBLENDENABLE,
  RS_POINTSIZE_MAX,  // float bits
  RS_FOGENABLE,
  RS_SHADEMODE,
  RS_COLORWRITEENABLE,
  RS_AMBIENT,
  RS_LIGHTING,
  RS_COLORVERTEX,
  RS_DIFFUSEMATERIALSOURCE,
  RS_AMBIENTMATERIALSOURCE,
  RS_SPECULARENABLE,
  RS_NORMALIZENORMALS,
  RS_DITHERENABLE,
  RS_COUNT
};

enum TextureStageState : uint8_t {
  TSS_COLOROP,
  TSS_COLORARG1,
  TSS_COLORARG2,
  TSS_ALPHAOP,
  TSS_ALPHAARG1,
  TSS_ALPHAARG2,
  TSS_TEXCOORDINDEX,
  TSS_TEXTURETRANSFORMFLAGS,
  TSS_COUNT
};

enum SamplerState : uint8_t {
  SAMP_ADDRESSU,
  SAMP_ADDRESSV,
  SAMP_MAGFILTER,
  SAMP_MINFILTER,
  SAMP_MIPFILTER,
  SAMP_COUNT
};

enum Cmp : uint32_t {
  CMP_NEVER = 1,
  CMP_LESS,
  CMP_EQUAL,
  CMP_LESSEQUAL,
  CMP_GREATER,
  CMP_NOTEQUAL,
  CMP_GREATEREQUAL,
  CMP_ALWAYS
};
enum Blend : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE,
  BLEND_SRCCOLOR,
  BLEND_INVSRCCOLOR,
  BLEND_SRCALPHA,
  BLEND_INVSRCALPHA,
  BLEND_DESTALPHA,
  BLEND_INVDESTALPHA,
  BLEND_DESTCOLOR,
  BLEND_INVDESTCOLOR
};
enum BlendOp : uint32_t { BLENDOP_ADD = 1, BLENDOP_SUBTRACT, BLENDOP_REVSUBTRACT, BLENDOP_MIN, BLENDOP_MAX };
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW, CULL_CCW };
enum Fill : uint32_t { FILL_POINT = 1, FILL_WIREFRAME, FILL_SOLID };
enum Shade : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD };
enum MaterialSource : uint32_t { MCS_MATERIAL = 0, MCS_COLOR1, MCS_COLOR2 };
enum TextureOp : uint32_t {
  TOP_DISABLE = 1,
  TOP_SELECTARG1,
  TOP_SELECTARG2,
  TOP_MODULATE,
  TOP_MODULATE2X,
  TOP_MODULATE4X,
  TOP_ADD
};
enum TextureArg : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2 };
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR, TADDRESS_CLAMP };
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT, TEXF_LINEAR };

enum TransformKind : uint8_t { TS_WORLD, TS_VIEW, TS_PROJECTION, TS_COUNT };

enum Primitive : uint8_t { PT_LINELIST = 2, PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5 };

// Vertex format bits. Components are laid out in this order:
// position (3 floats, or 4 with RHW), normal (3 floats), diffuse (ARGB u32),
// one texture coordinate pair (2 floats).
enum Fvf : uint32_t {
  FVF_XYZ = 0x002,
  FVF_XYZRHW = 0x004,
  FVF_NORMAL = 0x010,
  FVF_DIFFUSE = 0x040,
  FVF_TEX1 = 0x100
};
uint32_t fvf_stride(uint32_t fvf);

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};
struct Vec3f {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3f&) const = default;
};

enum LightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT, LIGHT_DIRECTIONAL };

struct Light {
  uint32_t type = LIGHT_DIRECTIONAL;
  ColorValue diffuse;
  ColorValue specular;
  ColorValue ambient;
  Vec3f position;
  Vec3f direction;
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
  bool operator==(const Light&) const = default;
};

struct GpuMaterial {
  ColorValue diffuse;
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  float power = 0;
  bool operator==(const GpuMaterial&) const = default;
};

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0, max_z = 1;
};

struct Caps {
  uint32_t max_texture_width = 2048;
  uint32_t max_texture_height = 2048;
  bool alpha_cmp_greater_equal = true;
};

// A texture owned by the device that made it. Pixels are RGBA8, rows top to
// bottom; v = 0 is the first row.
class GpuTexture {
 public:
  virtual ~GpuTexture() = default;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
  uint32_t id = 0;      // implementation's handle
  bool opaque = false;  // every texel of every level has alpha 255
};
// Whether every texel of the RGBA8 levels has alpha 255.
bool levels_opaque(const std::vector<std::vector<uint8_t>>& levels);
// Level 0 and every level below it down to 1 x 1, each texel's channels the
// rounded mean (a + b + c + d + 2) / 4 of the 2 x 2 texels above it; a side
// of 1 pairs a texel with itself.
std::vector<std::vector<uint8_t>> box_mip_chain(uint32_t width, uint32_t height, std::vector<uint8_t> level0);

// Vertex and index memory. Locks hand out the memory itself.
class GpuBuffer {
 public:
  explicit GpuBuffer(size_t size) : bytes(size) {}
  uint8_t* lock(size_t offset, size_t size);  // null when out of range
  void unlock() {}
  size_t size() const { return bytes.size(); }
  const uint8_t* data() const { return bytes.data(); }
  std::vector<uint8_t> bytes;
};

using Matrix16 = std::array<float, 16>;
Matrix16 identity16();

// The full state the device draws with.
struct DeviceState {
  std::array<uint32_t, RS_COUNT> render{};
  std::array<std::array<uint32_t, TSS_COUNT>, 2> stage{};
  std::array<uint32_t, SAMP_COUNT> sampler{};
  std::array<Matrix16, TS_COUNT> transform{};
  std::array<Light, 2> lights{};
  std::array<bool, 2> light_set{};  // a light never set is the default light
  std::array<bool, 2> light_enabled{};
  GpuMaterial material;
  const GpuTexture* texture = nullptr;  // stage 0
  uint32_t fvf = 0;
};
DeviceState default_device_state();

// The state in force at one draw, kept by the recording device.
struct DrawRecord {
  DeviceState state;
  Primitive type = PT_TRIANGLELIST;
  uint32_t primitive_count = 0;
  uint32_t vertex_count = 0;
  bool indexed = false;
  uint32_t min_index = 0, num_vertices = 0, start_index = 0;
  std::vector<uint8_t> vertices;  // the vertices the draw read, as given
  uint32_t stride = 0;
};

class Device;

// Recorded states, replayed in the order they were set.
class StateBlock {
 public:
  void apply(Device& device) const;
  void capture(const Device& device);  // refresh every recorded value

  enum Kind : uint8_t { RENDER, STAGE, SAMPLER, MATERIAL, TEXTURE, LIGHT_ENABLE };
  struct Entry {
    Kind kind;
    uint8_t stage;  // stage or light index
    uint8_t state;
    uint32_t value;
  };
  std::vector<Entry> entries;
  GpuMaterial material;
  const GpuTexture* texture = nullptr;
};

class Device {
 public:
  Device(uint32_t width, uint32_t height);
  virtual ~Device() = default;

  // States.
  void set_render_state(RenderState s, uint32_t value);
  uint32_t get_render_state(RenderState s) const { return state_.render[s]; }
  void set_texture_stage_state(uint32_t stage, TextureStageState s, uint32_t value);
  uint32_t get_texture_stage_state(uint32_t stage, TextureStageState s) const;
  void set_sampler_state(uint32_t sampler, SamplerState s, uint32_t value);
  uint32_t get_sampler_state(SamplerState s) const { return state_.sampler[s]; }
  void set_texture(uint32_t stage, const GpuTexture* texture);
  const GpuTexture* get_texture() const { return state_.texture; }
  void set_transform(TransformKind t, const Matrix16& m);
  const Matrix16& get_transform(TransformKind t) const { return state_.transform[t]; }
  int set_light(uint32_t index, const Light& light);
  int light_enable(uint32_t index, bool on);
  void set_material(const GpuMaterial& m);
  void set_fvf(uint32_t fvf);
  const DeviceState& state() const { return state_; }

  // State blocks: every setter between begin and end is recorded (and not
  // applied, as on the original device).
  void begin_state_block();
  std::unique_ptr<StateBlock> end_state_block();
  bool recording() const { return recording_ != nullptr; }

  // Buffers and draws.
  std::unique_ptr<GpuBuffer> create_buffer(size_t size);
  void set_stream_source(const GpuBuffer* vb, uint32_t offset, uint32_t stride);
  void set_indices(const GpuBuffer* ib);  // 16-bit indices
  int draw_primitive(Primitive type, uint32_t start_vertex, uint32_t primitive_count);
  int draw_indexed_primitive(Primitive type, int32_t base_vertex, uint32_t min_index, uint32_t num_vertices,
                             uint32_t start_index, uint32_t primitive_count);
  int draw_primitive_up(Primitive type, uint32_t primitive_count, const void* vertices, uint32_t stride);

  int begin_scene();
  int end_scene();
  bool in_scene() const { return in_scene_; }

  // Textures: RGBA8 levels, each rows top to bottom; level i is
  // max(1, width >> i) by max(1, height >> i).
  virtual std::unique_ptr<GpuTexture> create_texture(uint32_t width, uint32_t height,
                                                     const std::vector<std::vector<uint8_t>>& levels) = 0;
  // A texture of level 0 and the box-filtered chain below it. A device may
  // make the lower levels when the texture is first drawn with a mip filter.
  virtual std::unique_ptr<GpuTexture> create_mipmapped_texture(uint32_t width, uint32_t height,
                                                               std::vector<uint8_t> level0);

  // The back buffer and its presentation.
  int clear_depth(float z);  // depth writes forced on for the clear
  virtual int present() = 0;
  Viewport get_viewport() const;
  uint32_t back_buffer_width() const { return width_; }
  uint32_t back_buffer_height() const { return height_; }
  // A rectangle of the back buffer as RGBA8, rows top to bottom. Parts that
  // lie outside the buffer read as opaque black.
  virtual std::vector<uint8_t> read_back_buffer(int left, int top, int width, int height) = 0;
  // Makes the back buffer again after the window changed; the device's
  // other objects stay. False, with the reason, when the device refuses.
  virtual bool reset(std::string* error) {
    (void)error;
    return true;
  }
  void set_gamma_ramp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);
  const std::array<std::array<uint16_t, 256>, 3>& gamma_ramp() const { return gamma_; }

  const Caps& caps() const { return caps_; }
  const std::string& description() const { return description_; }
  uint32_t refresh_rate() const { return refresh_rate_; }

 protected:
  struct DrawCall {
    Primitive type;
    uint32_t primitive_count;
    uint32_t vertex_count;
    const uint8_t* vertices;  // first vertex the draw may read
    size_t vertex_bytes;      // bytes available from `vertices`
    uint32_t stride;
    const uint16_t* indices;  // null for a non-indexed draw
    int32_t base_vertex;
    uint32_t min_index, num_vertices, start_index;
  };
  virtual void do_draw(const DrawCall& call) = 0;
  virtual void do_clear_depth(float z) = 0;

  DeviceState state_;
  Caps caps_;
  std::string description_;
  uint32_t refresh_rate_ = 60;
  uint32_t width_, height_;
  std::array<std::array<uint16_t, 256>, 3> gamma_{};

 private:
  friend class StateBlock;
  void record(StateBlock::Kind kind, uint8_t stage, uint8_t state, uint32_t value);
  std::unique_ptr<StateBlock> recording_;
  const GpuBuffer* stream_ = nullptr;
  uint32_t stream_offset_ = 0, stream_stride_ = 0;
  const GpuBuffer* indices_ = nullptr;
  bool in_scene_ = false;
};

// A device that draws nothing and keeps the state of every draw.
class RecordingDevice : public Device {
 public:
  RecordingDevice(uint32_t width = 800, uint32_t height = 600);
  std::unique_ptr<GpuTexture> create_texture(uint32_t width, uint32_t height,
                                             const std::vector<std::vector<uint8_t>>& levels) override;
  int present() override;
  std::vector<uint8_t> read_back_buffer(int left, int top, int width, int height) override;
  void set_max_texture_width(uint32_t w) { caps_.max_texture_width = w; }
  bool reset(std::string* error) override;

  // Set: every reset is refused.
  bool refuse_reset = false;
  uint32_t resets = 0;

  std::vector<DrawRecord> draws;
  uint32_t depth_clears = 0;
  uint32_t presents = 0;
  uint32_t textures_created = 0;

 protected:
  void do_draw(const DrawCall& call) override;
  void do_clear_depth(float z) override;
};

// Row-major perspective for a right-handed view, depth 0 at the near plane
// and 1 at the far plane.
Matrix16 perspective_fov_rh(float fovy, float aspect, float zn, float zf);

}  // namespace plt
