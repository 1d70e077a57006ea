/*
 * Keeps a complete software copy of the fixed-function drawing state and turns draw requests into
 * descriptions that a backend carries out. Setters write the live copy, or an entry in a state
 * block while one is being recorded; the block later replays into that copy or refreshes itself
 * from it. Draws from the bound buffers check their ranges first and then pass pointers into those
 * buffers to do_draw, without copying. A recording backend stores what it receives instead of
 * rendering it, and helpers build mip chains and test textures for opacity.
 */
#include "engine/platform/gpu_device.h"

#include "engine/platform/refuse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plt {

// Bytes from one vertex to the next for a format. The RHW position wins if both position bits are
// set; XYZRHW with DIFFUSE and TEX1 gives 16 + 4 + 8 = 28.
uint32_t fvf_stride(uint32_t fvf) {
  uint32_t s = 0;
  if (fvf & FVF_XYZRHW) s += 16;
  else if (fvf & FVF_XYZ) s += 12;
  if (fvf & FVF_NORMAL) s += 12;
  if (fvf & FVF_DIFFUSE) s += 4;
  if (fvf & FVF_TEX1) s += 8;
  return s;
}

uint8_t* GpuBuffer::lock(size_t offset, size_t size) {
  // Written as a subtraction so that a huge size cannot wrap offset + size round to a small
  // number. A zero-size lock at the very end is accepted.
  if (offset > bytes.size() || size > bytes.size() - offset) return nullptr;
  return bytes.data() + offset;
}

Matrix16 identity16() {
  Matrix16 m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

static uint32_t float_bits(float f) {
  uint32_t u;
  // The state table holds 32-bit words, so a float is stored by its bit pattern, not converted to
  // an integer.
  std::memcpy(&u, &f, 4);
  return u;
}

DeviceState default_device_state() {
  DeviceState s;
  auto& r = s.render;
  r[RS_ZENABLE] = 1;
  r[RS_ZWRITEENABLE] = 1;
  r[RS_ZFUNC] = CMP_LESSEQUAL;
  r[RS_DEPTHBIAS] = 0;
  r[RS_ALPHABLENDENABLE] = 0;
  r[RS_SRCBLEND] = BLEND_ONE;
  r[RS_DESTBLEND] = BLEND_ZERO;
  r[RS_BLENDOP] = BLENDOP_ADD;
  r[RS_ALPHATESTENABLE] = 0;
  r[RS_ALPHAREF] = 0;
  r[RS_ALPHAFUNC] = CMP_ALWAYS;
  r[RS_FILLMODE] = FILL_SOLID;
  r[RS_CULLMODE] = CULL_CCW;
  r[RS_STENCILENABLE] = 0;
  r[RS_CLIPPING] = 1;
  r[RS_CLIPPLANEENABLE] = 0;
  r[RS_VERTEXBLEND] = 0;
  r[RS_INDEXEDVERTEXBLENDENABLE] = 0;
  r[RS_POINTSIZE_MAX] = float_bits(64.0f);
  r[RS_FOGENABLE] = 0;
  r[RS_SHADEMODE] = SHADE_GOURAUD;
  r[RS_COLORWRITEENABLE] = 0xF;
  r[RS_AMBIENT] = 0;
  r[RS_LIGHTING] = 1;
  r[RS_COLORVERTEX] = 1;
  r[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
  r[RS_AMBIENTMATERIALSOURCE] = MCS_MATERIAL;
  r[RS_SPECULARENABLE] = 0;
  r[RS_NORMALIZENORMALS] = 0;
  r[RS_DITHERENABLE] = 0;
  for (int i = 0; i < 2; ++i) {
    auto& st = s.stage[i];
    // Stage 0 multiplies the texture by the incoming colour and stage 1 is off, so a fresh device
    // draws with a single texture.
    st[TSS_COLOROP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
    st[TSS_COLORARG1] = TA_TEXTURE;
    st[TSS_COLORARG2] = TA_CURRENT;
    st[TSS_ALPHAOP] = i == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    st[TSS_ALPHAARG1] = TA_TEXTURE;
    st[TSS_ALPHAARG2] = TA_CURRENT;
    st[TSS_TEXCOORDINDEX] = static_cast<uint32_t>(i);
    st[TSS_TEXTURETRANSFORMFLAGS] = 0;
  }
  s.sampler[SAMP_ADDRESSU] = TADDRESS_WRAP;
  s.sampler[SAMP_ADDRESSV] = TADDRESS_WRAP;
  s.sampler[SAMP_MAGFILTER] = TEXF_POINT;
  s.sampler[SAMP_MINFILTER] = TEXF_POINT;
  s.sampler[SAMP_MIPFILTER] = TEXF_NONE;
  for (auto& t : s.transform) t = identity16();
  return s;
}

Device::Device(uint32_t width, uint32_t height)
    : state_(default_device_state()), width_(width), height_(height) {
  for (auto& ch : gamma_)
    for (int i = 0; i < 256; ++i) ch[i] = static_cast<uint16_t>(i * 257);
}

void Device::record(StateBlock::Kind kind, uint8_t stage, uint8_t state, uint32_t value) {
  // A state set twice in one block keeps its first position and takes the last value, so a block
  // holds at most one entry for a given kind, stage and state.
  for (auto& e : recording_->entries) {
    if (e.kind == kind && e.stage == stage && e.state == state) {
      e.value = value;
      return;
    }
  }
  recording_->entries.push_back({kind, stage, state, value});
}

void Device::set_render_state(RenderState s, uint32_t value) {
  if (s >= RS_COUNT) return;
  // While a block is open the live value stays as it was; the range check comes first, so apply
  // can index the state arrays with what was recorded.
  if (recording_) return record(StateBlock::RENDER, 0, s, value);
  state_.render[s] = value;
}

void Device::set_texture_stage_state(uint32_t stage, TextureStageState s, uint32_t value) {
  if (stage > 1 || s >= TSS_COUNT) return;
  if (recording_) return record(StateBlock::STAGE, static_cast<uint8_t>(stage), s, value);
  state_.stage[stage][s] = value;
}

uint32_t Device::get_texture_stage_state(uint32_t stage, TextureStageState s) const {
  return stage > 1 || s >= TSS_COUNT ? 0 : state_.stage[stage][s];
}

void Device::set_sampler_state(uint32_t sampler, SamplerState s, uint32_t value) {
  if (sampler != 0 || s >= SAMP_COUNT) return;
  if (recording_) return record(StateBlock::SAMPLER, 0, s, value);
  state_.sampler[s] = value;
}

void Device::set_texture(uint32_t stage, const GpuTexture* texture) {
  if (stage != 0) return;
  if (recording_) {
    // The pointer does not fit an entry's 32-bit value, so it lives in the block itself and the
    // entry merely marks that a texture was set. The block does not own the texture.
    recording_->texture = texture;
    return record(StateBlock::TEXTURE, 0, 0, 0);
  }
  state_.texture = texture;
}

void Device::set_transform(TransformKind t, const Matrix16& m) {
  if (t < TS_COUNT) state_.transform[t] = m;
}

int Device::set_light(uint32_t index, const Light& light) {
  if (index > 1) return GPU_INVALID_CALL;
  state_.lights[index] = light;
  state_.light_set[index] = true;
  return GPU_OK;
}

int Device::light_enable(uint32_t index, bool on) {
  if (index > 1) return GPU_INVALID_CALL;
  if (recording_) {
    record(StateBlock::LIGHT_ENABLE, static_cast<uint8_t>(index), 0, on ? 1 : 0);
    return GPU_OK;
  }
  // A light set earlier keeps its own values. The default is marked as set, so switching the light
  // off and on again does not rebuild it.
  if (on && !state_.light_set[index]) {
    // The light that is enabled without being set: white, straight ahead.
    Light d;
    d.type = LIGHT_DIRECTIONAL;
    d.diffuse = {1, 1, 1, 0};
    d.direction = {0, 0, 1};
    state_.lights[index] = d;
    state_.light_set[index] = true;
  }
  state_.light_enabled[index] = on;
  return GPU_OK;
}

void Device::set_material(const GpuMaterial& m) {
  if (recording_) {
    // As with textures, the block carries the material and the entry is a marker; a second call
    // while recording replaces the first material.
    recording_->material = m;
    return record(StateBlock::MATERIAL, 0, 0, 0);
  }
  state_.material = m;
}

void Device::set_fvf(uint32_t fvf) { state_.fvf = fvf; }

// Opening a block while another is open discards the earlier one.
void Device::begin_state_block() { recording_ = std::make_unique<StateBlock>(); }

// Moving the pointer out leaves recording_ null, which sends the setters back to the live state.
// Without an open block the result is null.
std::unique_ptr<StateBlock> Device::end_state_block() { return std::move(recording_); }

void StateBlock::apply(Device& d) const {
  for (const auto& e : entries) {
    switch (e.kind) {
      case RENDER: d.state_.render[e.state] = e.value; break;
      case STAGE: d.state_.stage[e.stage][e.state] = e.value; break;
      case SAMPLER: d.state_.sampler[e.state] = e.value; break;
      case MATERIAL: d.state_.material = material; break;
      case TEXTURE: d.state_.texture = texture; break;
      // Goes through light_enable, not straight to the flag, so a light that was never set
      // receives its default when the block is applied.
      case LIGHT_ENABLE: d.light_enable(e.stage, e.value != 0); break;
    }
  }
}

// The list of entries stays fixed: capture replaces values for states the block already names and
// adds no others.
void StateBlock::capture(const Device& d) {
  for (auto& e : entries) {
    switch (e.kind) {
      case RENDER: e.value = d.state_.render[e.state]; break;
      case STAGE: e.value = d.state_.stage[e.stage][e.state]; break;
      case SAMPLER: e.value = d.state_.sampler[e.state]; break;
      case MATERIAL: material = d.state_.material; break;
      case TEXTURE: texture = d.state_.texture; break;
      case LIGHT_ENABLE: e.value = d.state_.light_enabled[e.stage] ? 1 : 0; break;
    }
  }
}

// The buffer's bytes start at zero, and the caller owns it.
std::unique_ptr<GpuBuffer> Device::create_buffer(size_t size) { return std::make_unique<GpuBuffer>(size); }

void Device::set_stream_source(const GpuBuffer* vb, uint32_t offset, uint32_t stride) {
  // The pointer is borrowed, so the buffer must stay alive while it is bound. Offset and stride
  // are checked at the draw, not here.
  stream_ = vb;
  stream_offset_ = offset;
  stream_stride_ = stride;
}

void Device::set_indices(const GpuBuffer* ib) { indices_ = ib; }

// Vertices consumed by n primitives: two triangles need 6 as a list but 4 as a strip, where a
// further triangle adds one vertex.
static uint32_t vertices_for(Primitive type, uint32_t n) {
  switch (type) {
    case PT_LINELIST: return 2 * n;
    case PT_TRIANGLELIST: return 3 * n;
    case PT_TRIANGLESTRIP: return n + 2;
  }
  return 0;
}

int Device::draw_primitive(Primitive type, uint32_t start_vertex, uint32_t primitive_count) {
  if (!stream_ || stream_stride_ == 0 || recording_) return GPU_INVALID_CALL;
  if (primitive_count == 0) return GPU_OK;
  uint64_t count = vertices_for(type, primitive_count);
  // Computed in 64 bits so large vertex numbers cannot wrap. With offset 0, stride 28, start 4 and
  // two listed triangles, begin is 112 and the draw needs 112 + 6 * 28 = 280 bytes.
  uint64_t begin = stream_offset_ + uint64_t{start_vertex} * stream_stride_;
  if (begin + count * stream_stride_ > stream_->size()) return GPU_INVALID_CALL;
  // The pointer already includes the start vertex, which is why the base vertex is passed as 0.
  DrawCall c{type,
             primitive_count,
             static_cast<uint32_t>(count),
             stream_->data() + begin,
             stream_->size() - begin,
             stream_stride_,
             nullptr,
             0,
             0,
             0,
             0};
  do_draw(c);
  return GPU_OK;
}

int Device::draw_indexed_primitive(Primitive type, int32_t base_vertex, uint32_t min_index,
                                   uint32_t num_vertices, uint32_t start_index, uint32_t primitive_count) {
  if (!stream_ || !indices_ || stream_stride_ == 0 || recording_) return GPU_INVALID_CALL;
  if (primitive_count == 0 || num_vertices == 0) return GPU_OK;
  uint64_t count = vertices_for(type, primitive_count);
  // Indices are two bytes wide: six of them from start 6 need a buffer of at least 24 bytes.
  if ((uint64_t{start_index} + count) * 2 > indices_->size()) return GPU_INVALID_CALL;
  const uint16_t* idx = reinterpret_cast<const uint16_t*>(indices_->data()) + start_index;
  // Every index must land inside the stream; otherwise the draw is refused.
  int64_t first = int64_t{stream_offset_} + int64_t{base_vertex} * stream_stride_;
  for (uint64_t i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, idx + i, 2);
    // Signed arithmetic lets a negative base show up as a negative position instead of a huge one.
    // The vertex's whole stride must fit, not just its first byte.
    int64_t at = first + int64_t{v} * stream_stride_;
    if (at < 0 || static_cast<uint64_t>(at) + stream_stride_ > stream_->size()) return GPU_INVALID_CALL;
  }
  // Backends add the base to the vertex pointer as an unsigned count, so a negative base is
  // refused even when its indices land inside the stream.
  if (base_vertex < 0) return GPU_INVALID_CALL;
  DrawCall c{type,
             primitive_count,
             static_cast<uint32_t>(count),
             stream_->data() + stream_offset_,
             stream_->size() - stream_offset_,
             stream_stride_,
             idx,
             base_vertex,
             min_index,
             num_vertices,
             start_index};
  do_draw(c);
  return GPU_OK;
}

int Device::draw_primitive_up(Primitive type, uint32_t primitive_count, const void* vertices,
                              uint32_t stride) {
  // Draws from the caller's memory, leaving the bound stream alone. Its length cannot be checked
  // here: it must hold the vertex count times stride bytes until the call returns.
  if (!vertices || stride == 0 || recording_) return GPU_INVALID_CALL;
  if (primitive_count == 0) return GPU_OK;
  uint32_t count = vertices_for(type, primitive_count);
  DrawCall c{type,
             primitive_count,
             count,
             static_cast<const uint8_t*>(vertices),
             size_t{count} * stride,
             stride,
             nullptr,
             0,
             0,
             0,
             0};
  do_draw(c);
  return GPU_OK;
}

int Device::begin_scene() {
  // Scenes do not nest, and end_scene needs an open one. The flag guards this pairing; the draw
  // methods do not consult it.
  if (in_scene_) return GPU_INVALID_CALL;
  in_scene_ = true;
  return GPU_OK;
}

int Device::end_scene() {
  if (!in_scene_) return GPU_INVALID_CALL;
  in_scene_ = false;
  return GPU_OK;
}

int Device::clear_depth(float z) {
  do_clear_depth(z);
  return GPU_OK;
}

Viewport Device::get_viewport() const {
  Viewport v;
  v.width = width_;
  v.height = height_;
  return v;
}

void Device::set_gamma_ramp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  // A null channel keeps its present ramp; the others supply 256 values of two bytes, hence 512.
  const uint16_t* ch[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    if (ch[c]) std::memcpy(gamma_[c].data(), ch[c], 512);
}

Matrix16 perspective_fov_rh(float fovy, float aspect, float zn, float zf) {
  float ys = 1.0f / std::tan(fovy / 2.0f);
  float xs = ys / aspect;
  Matrix16 m{};
  m[0] = xs;
  m[5] = ys;
  // With zn = 1 and zf = 101 both depth terms are -1.01. At z = -1 they cancel to 0; at z = -101
  // they give 101, which divided by w = 101 is 1. The two planes must differ.
  m[10] = zf / (zn - zf);
  m[11] = -1.0f;
  m[14] = zn * zf / (zn - zf);
  return m;
}

// Recording twin.

RecordingDevice::RecordingDevice(uint32_t width, uint32_t height) : Device(width, height) {
  description_ = "recording";
}

namespace {
class RecordedTexture : public GpuTexture {};
}  // namespace

namespace {

// The four channels of an RGBA8 texel in 16-bit lanes (0, 2 low; 1, 3 high).
uint64_t spread(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  // Bytes 0 and 2 stay put while 1 and 3 move up 24 bits, leaving each channel 8 spare bits. Four
  // texels can then be summed at once without a carry into a neighbour.
  return (v & 0x00FF00FFu) | uint64_t{v & 0xFF00FF00u} << 24;
}

}  // namespace

std::vector<std::vector<uint8_t>> box_mip_chain(uint32_t w, uint32_t h, std::vector<uint8_t> level0) {
  std::vector<std::vector<uint8_t>> levels;
  levels.push_back(std::move(level0));
  while (w > 1 || h > 1) {
    // Odd sides round down, so 5 x 3 is followed by 2 x 1 and then 1 x 1; the last odd column or
    // row is not read.
    const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    // A step of 0 on a side of length 1 makes the sum read the same texel twice, so the divisor
    // stays 4.
    const size_t dx = w > 1 ? 4 : 0, dy = h > 1 ? size_t{w} * 4 : 0;
    const uint8_t* src = levels.back().data();
    std::vector<uint8_t> dst(size_t{nw} * nh * 4);
    for (uint32_t y = 0; y < nh; ++y) {
      const uint8_t* r0 = src + size_t{2 * y} * w * 4;
      uint8_t* out = dst.data() + size_t{y} * nw * 4;
      for (uint32_t x = 0; x < nw; ++x, r0 += 2 * dx, out += 4) {
        // The constant adds 2 in each lane for rounding: 10, 11, 11 and 11 sum to 43, and 45 >> 2
        // is 11.
        uint64_t s =
            spread(r0) + spread(r0 + dx) + spread(r0 + dy) + spread(r0 + dy + dx) + 0x0002000200020002u;
        // The shift pushes the low bits of one lane into the top of the lane below; the mask
        // removes them.
        s = s >> 2 & 0x00FF00FF00FF00FFu;
        const uint32_t v =
            static_cast<uint32_t>(s & 0x00FF00FFu) | static_cast<uint32_t>(s >> 24 & 0xFF00FF00u);
        std::memcpy(out, &v, 4);
      }
    }
    levels.push_back(std::move(dst));
    // The source pointer aims into the last level, so the new level is appended after its loops
    // have finished reading.
    w = nw;
    h = nh;
  }
  return levels;
}

std::unique_ptr<GpuTexture> Device::create_mipmapped_texture(uint32_t width, uint32_t height,
                                                             std::vector<uint8_t> level0) {
  // Builds the whole chain at once; a backend may override this to put the work off.
  return create_texture(width, height, box_mip_chain(width, height, std::move(level0)));
}

bool levels_opaque(const std::vector<std::vector<uint8_t>>& levels) {
  // Texels ANDed together a block at a time: the alpha byte stays 255 only
  // while every alpha read is.
  constexpr size_t BLOCK = 1024;
  for (const std::vector<uint8_t>& level : levels) {
    const size_t texels = level.size() / 4;
    for (size_t at = 0; at < texels; at += BLOCK) {
      const size_t n = std::min(BLOCK, texels - at);
      uint32_t all = 0xFFFFFFFFu;
      for (size_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, level.data() + (at + i) * 4, 4);
        all &= v;
      }
      // Testing once per block keeps the inner loop free of branches and still stops early on a
      // transparent texture. Alpha is the top byte of a little-endian load.
      if ((all >> 24) != 255) return false;
    }
  }
  return true;
}

std::unique_ptr<GpuTexture> RecordingDevice::create_texture(uint32_t width, uint32_t height,
                                                            const std::vector<std::vector<uint8_t>>& levels) {
  if (width == 0 || height == 0 || levels.empty()) return nullptr;
  auto t = std::make_unique<RecordedTexture>();
  t->width = width;
  t->height = height;
  t->levels = static_cast<uint32_t>(levels.size());
  t->opaque = levels_opaque(levels);
  // Counting before assigning makes the first id 1, leaving 0 for a texture without a handle. The
  // pixels themselves are not kept.
  t->id = ++textures_created;
  return t;
}

int RecordingDevice::present() {
  ++presents;
  return GPU_OK;
}

std::vector<uint8_t> RecordingDevice::read_back_buffer(int, int, int width, int height) {
  // Negative sides count as 0 and give an empty result; otherwise the picture is opaque black.
  std::vector<uint8_t> out(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4);
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

void RecordingDevice::do_draw(const DrawCall& c) {
  DrawRecord r;
  // A full copy, so later state changes do not alter earlier records.
  r.state = state_;
  r.type = c.type;
  r.primitive_count = c.primitive_count;
  r.vertex_count = c.vertex_count;
  r.indexed = c.indices != nullptr;
  r.min_index = c.min_index;
  r.num_vertices = c.num_vertices;
  r.start_index = c.start_index;
  r.stride = c.stride;
  // Vertices are copied because the memory may belong to the caller and change after the draw.
  // Indexed draws leave this empty.
  if (!c.indices) r.vertices.assign(c.vertices, c.vertices + size_t{c.vertex_count} * c.stride);
  draws.push_back(std::move(r));
}

void RecordingDevice::do_clear_depth(float) { ++depth_clears; }

bool RecordingDevice::reset(std::string* error) {
  // Refused attempts are counted too.
  ++resets;
  if (refuse_reset) return refuse(error, "The device refused the reset");
  return true;
}

}  // namespace plt
