/*
 * Implements the drawing device on OpenGL's fixed-function pipeline. Draws go to an offscreen
 * framebuffer of the mode's size: the whole software state is translated to GL before a draw, and
 * some work is dropped where it provably changes no pixel. Presenting scales that frame into the
 * window, through a gamma lookup when the ramp is not the identity, either by a GL blit or, on
 * software renderers, on the CPU. GL objects belong to one context, so entry points make it
 * current first, and textures share a small record telling them whether it still exists. Free
 * functions reach GL-specific features through a plain Device.
 */
#include "engine/platform/gpu_gl.h"

// Must come before the GL header, which otherwise leaves out the prototypes of later functions
// such as glGenFramebuffers.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/platform/frame_fit.h"
#include "engine/platform/window.h"
#include "engine/platform/window_image.h"

namespace plt {
namespace {

// What a device's textures share with it: whether its context still exists
// (a texture outliving it has no name to delete) and how many remain.
struct GlShared {
  // Cleared by the device's destructor before the context goes, so a texture destroyed later skips
  // its GL call.
  bool alive = true;
  // Kept by the texture's constructor and destructor, so textures that outlive the device are
  // still counted.
  uint32_t textures = 0;
};

// Holds the GL name in id, and facts about the texels that let draws skip work. The shared record
// is held by shared pointer because either side may be destroyed first.
class GlTexture : public GpuTexture {
 public:
  explicit GlTexture(std::shared_ptr<GlShared> s) : shared(std::move(s)) { ++shared->textures; }
  ~GlTexture() override {
    GLuint t = id;
    if (t && shared->alive) glDeleteTextures(1, &t);
    --shared->textures;
  }
  std::shared_ptr<GlShared> shared;
  // The texels of level 0 with alpha above 0 lie in columns box[0]..box[2]
  // and rows box[1]..box[3] (empty when box[2] < box[0]).
  int box[4] = {0, 0, -1, -1};
  // Level 0 alone is held yet; the box-filtered levels below it are made at
  // the first draw with a mip filter.
  mutable bool mips_pending = false;
};

void find_alpha_box(uint32_t width, uint32_t height, const std::vector<uint8_t>& level0, bool opaque,
                    int box[4]) {
  // The box starts out empty and stays so when no texel has alpha. Bounds are inclusive: a single
  // visible texel at column 3, row 5 gives 3, 5, 3, 5.
  box[0] = box[1] = 0;
  box[2] = box[3] = -1;
  if (opaque) {
    box[2] = static_cast<int>(width) - 1;
    box[3] = static_cast<int>(height) - 1;
    return;
  }
  // Each row read from both ends to its outermost texels with alpha.
  int x0 = static_cast<int>(width), y0 = static_cast<int>(height), x1 = -1, y1 = -1;
  for (uint32_t y = 0; y < height; ++y) {
    // Points at the alpha byte of the row's first texel, so steps of 4 visit alpha alone.
    const uint8_t* row = level0.data() + size_t{y} * width * 4 + 3;
    int first = 0;
    while (first < static_cast<int>(width) && !row[size_t(first) * 4]) ++first;
    if (first == static_cast<int>(width)) continue;
    // Needs no lower bound: the scan from the left has found a texel with alpha, and this one
    // stops there at the latest.
    int last = static_cast<int>(width) - 1;
    while (!row[size_t(last) * 4]) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, static_cast<int>(y));
    // Rows are visited in rising order, so the latest row with alpha is the maximum.
    y1 = static_cast<int>(y);
  }
  if (x1 >= 0) box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
}

// Whether an alpha test, as set up for GL below, lets a fragment of alpha 1
// through.
bool alpha_test_passes_one(uint32_t func, uint32_t ref) {
  // The same 8-bit mask that push_states applies, so both judge one reference value. Here an
  // answer of true lets the test be switched off.
  ref &= 0xFF;
  switch (func) {
    case CMP_ALWAYS:
    case CMP_GREATEREQUAL: return true;
    case CMP_GREATER:
    case CMP_NOTEQUAL: return ref < 255;
    case CMP_LESSEQUAL:
    case CMP_EQUAL: return ref == 255;
    default: return false;
  }
}

// Whether blending a source of alpha 1 leaves the source as it is.
bool blend_keeps_opaque_source(uint32_t src, uint32_t dst, uint32_t op) {
  // At alpha 1 the source factor is 1 and the destination factor is 0, so adding or subtracting
  // gives the source. Operation 0 counts as add, as it does in gl_blend_op.
  return (src == BLEND_SRCALPHA || src == BLEND_ONE) && (dst == BLEND_INVSRCALPHA || dst == BLEND_ZERO) &&
         (op == BLENDOP_ADD || op == BLENDOP_SUBTRACT || op == 0);
}

void color4(uint32_t argb, float out[4]) {
  // Splits an ARGB word into GL's red, green, blue, alpha order: 0xFF8040C0 becomes about 0.50,
  // 0.25, 0.75 and 1.
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

void color4(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

GLenum gl_cmp(uint32_t c) {
  switch (c) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    // Values outside the enumeration compare as always passing.
    default: return GL_ALWAYS;
  }
}

GLenum gl_blend(uint32_t b) {
  switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

GLenum gl_blend_op(uint32_t op) {
  switch (op) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum gl_arg(uint32_t a, bool alpha) {
  (void)alpha;
  // The low four bits choose the source. Current and diffuse both become the primary colour
  // because no stage comes before stage 0.
  return (a & 0xF) == TA_TEXTURE ? GL_TEXTURE : GL_PRIMARY_COLOR;
}

GLenum gl_address(uint32_t a) {
  switch (a) {
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// One combiner (colour or alpha) of texture unit 0 from a stage operation.
void set_combiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, bool colour_disabled) {
  // Works on whichever texture unit is active, so push_states selects unit 0 first. Colour and
  // alpha have separate GL names for the same settings, chosen here once.
  GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB;
  GLenum src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
  GLenum op0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
  GLenum op1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
  GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  GLint operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
  glTexEnvi(GL_TEXTURE_ENV, op0, operand);
  glTexEnvi(GL_TEXTURE_ENV, op1, operand);
  // Written on every path at the end; otherwise a doubling from an earlier draw would remain in
  // the texture environment.
  float s = 1.0f;
  if (colour_disabled || op == TOP_DISABLE) {
    // A disabled stage passes the diffuse colour (and, for the alpha of an
    // enabled colour stage, the diffuse alpha).
    glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, src0, GL_PRIMARY_COLOR);
  } else {
    switch (op) {
      case TOP_SELECTARG1:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, src0, gl_arg(arg1, alpha));
        break;
      case TOP_SELECTARG2:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, src0, gl_arg(arg2, alpha));
        break;
      case TOP_ADD:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD);
        glTexEnvi(GL_TEXTURE_ENV, src0, gl_arg(arg1, alpha));
        glTexEnvi(GL_TEXTURE_ENV, src1, gl_arg(arg2, alpha));
        break;
      // Modulate, its scaled forms and operations not listed above multiply the two arguments. The
      // 2x and 4x forms differ by the final scale alone.
      default:
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, src0, gl_arg(arg1, alpha));
        glTexEnvi(GL_TEXTURE_ENV, src1, gl_arg(arg2, alpha));
        if (op == TOP_MODULATE2X) s = 2.0f;
        if (op == TOP_MODULATE4X) s = 4.0f;
        break;
    }
  }
  glTexEnvf(GL_TEXTURE_ENV, scale, s);
}

// Vertices arrive in clip space and bypass the matrices, so those left by the last draw do not
// matter.
const char* PRESENT_VS =
    "#version 120\n"
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = gl_Vertex; }\n";
// Turns a channel back into its 8-bit number and aims at that texel's centre: 1.0 gives 255, then
// 255.5 / 256. Rows 1/6, 1/2 and 5/6 are the centres of the ramp's three rows.
const char* PRESENT_FS =
    "#version 120\n"
    "uniform sampler2D frame;\n"
    "uniform sampler2D ramp;\n"
    "float lut(float c, float row) {\n"
    "  return texture2D(ramp, vec2((floor(c * 255.0 + 0.5) + 0.5) / 256.0, row)).r;\n"
    "}\n"
    "void main() {\n"
    "  vec4 c = texture2D(frame, gl_TexCoord[0].st);\n"
    "  gl_FragColor = vec4(lut(c.r, 1.0 / 6.0), lut(c.g, 0.5), lut(c.b, 5.0 / 6.0), 1.0);\n"
    "}\n";

// Outside its own methods the device expects its framebuffer bound, the viewport covering it and
// texture unit 0 active. Code that changes these puts them back, because a draw sets the
// framebuffer again but not the viewport.
class GlDevice : public Device {
 public:
  GlDevice(SDL_Window* window, bool own_window, uint32_t w, uint32_t h)
      : Device(w, h), window_(window), own_window_(own_window) {}

  // Order matters: the window image goes while the window exists, textures are told before the
  // context disappears, GL names are deleted with the context current, and the window goes last.
  // Null and zero tests let this also clean up after a failed init.
  ~GlDevice() override {
    window_image_.reset();
    shared_->alive = false;
    if (context_) {
      SDL_GL_MakeCurrent(window_, context_);
      if (fbo_) glDeleteFramebuffers(1, &fbo_);
      if (colour_) glDeleteTextures(1, &colour_);
      if (depth_) glDeleteRenderbuffers(1, &depth_);
      release_ramp_target();
      if (null_texture_) glDeleteTextures(1, &null_texture_);
      if (ramp_texture_) glDeleteTextures(1, &ramp_texture_);
      if (program_) glDeleteProgram(program_);
      SDL_GL_DeleteContext(context_);
    }
    if (own_window_ && window_) SDL_DestroyWindow(window_);
  }

  // Must succeed before the device is used. On failure it leaves what was made for the destructor
  // to release.
  bool init(std::string* error) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      if (error) *error = SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // A window the device owns is presented without waiting for the display; a borrowed one waits
    // for the vertical refresh.
    SDL_GL_SetSwapInterval(own_window_ ? 0 : 1);

    GLint max_size = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    caps_.max_texture_width = caps_.max_texture_height = static_cast<uint32_t>(max_size);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description_ = renderer ? renderer : "OpenGL";
    // These names mark renderers that run on the CPU, for which present tries its own scaling path
    // first.
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
      if (description_.find(name) != std::string::npos) software_ = true;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    // If the display cannot be asked or reports no rate, the default of 60 stays.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
      refresh_rate_ = static_cast<uint32_t>(mode.refresh_rate);

    if (!make_back_buffer(error)) return false;

    // Stands in when no texture is set. White leaves the other factor of a multiplication
    // unchanged, and source_alpha_one relies on its alpha being 1.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &null_texture_);
    glBindTexture(GL_TEXTURE_2D, null_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    // Nearest filtering, since a lookup table must not blend neighbouring entries.
    ramp_texture_ = make_clamped_texture(GL_NEAREST);
    upload_ramp();

    glDisable(GL_DITHER);
    glFrontFace(GL_CCW);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    // Rows are packed without padding, matching the buffers here, which hold width * 4 bytes a
    // row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
  }

  // The offscreen back buffer at the display mode's size, cleared; made
  // again by reset, which keeps every other object of the device.
  bool make_back_buffer(std::string* error) {
    // Old objects are freed first and their names zeroed, so a failure further on leaves nothing
    // pointing at deleted names.
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = colour_ = depth_ = 0;
    // The ramp target has the frame's size and goes with it; draw_through_ramp makes it again when
    // needed.
    release_ramp_target();
    colour_ = make_frame_texture();
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(width_),
                          static_cast<GLsizei>(height_));
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = "The back buffer could not be created";
      return false;
    }
    glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    // Both the scissor and the depth mask restrict glClear, so leftovers from the last draw would
    // leave part of the new buffer uncleared.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Back to what the state copy asks for, as the clear had forced depth writes on.
    glDepthMask(state_.render[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    return true;
  }

  // A one-level texture, bound, filtered as asked and clamped at its edges
  // (the window's edge pixels filter against the frame's edge, not the
  // opposite side).
  static GLuint make_clamped_texture(GLint filter) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With a single level declared, the texture is complete whatever its filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return t;
  }

  // A colour texture of the mode's size that present scales from.
  GLuint make_frame_texture() {
    const GLuint t = make_clamped_texture(GL_LINEAR);
    // A null pointer reserves storage without filling it; the contents are undefined until
    // something is drawn or cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return t;
  }

  // The size is unchanged, but the old frame and its depths are lost and the new ones start
  // cleared.
  bool reset(std::string* error) override {
    SDL_GL_MakeCurrent(window_, context_);
    return make_back_buffer(error);
  }

  // The back buffer is complete, eight bits a channel with alpha: blending
  // with the frame's alpha works on it.
  bool back_buffer_blends() {
    SDL_GL_MakeCurrent(window_, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // The bit counts describe the bound framebuffer, so the offscreen one has to be bound before
    // they are read.
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    return r >= 8 && g >= 8 && b >= 8 && a >= 8;
  }

  uint32_t live_textures() const { return shared_->textures; }

  std::unique_ptr<GpuTexture> create_texture(uint32_t width, uint32_t height,
                                             const std::vector<std::vector<uint8_t>>& levels) override {
    if (width == 0 || height == 0 || levels.empty() || width > caps_.max_texture_width ||
        height > caps_.max_texture_height)
      return nullptr;
    for (size_t i = 0; i < levels.size(); ++i) {
      // GL reads the full size of a level from the pointer it gets, so a short level is refused
      // first. For 5 x 3 the levels need 60, 8 and 4 bytes. Longer ones are accepted.
      size_t w = std::max<size_t>(1, width >> i), h = std::max<size_t>(1, height >> i);
      if (levels[i].size() < w * h * 4) return nullptr;
    }
    SDL_GL_MakeCurrent(window_, context_);
    auto t = std::make_unique<GlTexture>(shared_);
    GLuint id = 0;
    glGenTextures(1, &id);
    t->id = id;
    t->width = width;
    t->height = height;
    t->levels = static_cast<uint32_t>(levels.size());
    // Must come before the alpha box, which for an opaque texture is the whole picture and needs
    // no scan.
    t->opaque = levels_opaque(levels);
    find_alpha_box(width, height, levels[0], t->opaque, t->box);
    glBindTexture(GL_TEXTURE_2D, id);
    upload_levels(width, height, levels, 0);
    return t;
  }

  std::unique_ptr<GpuTexture> create_mipmapped_texture(uint32_t width, uint32_t height,
                                                       std::vector<uint8_t> level0) override {
    // Uploads level 0 alone but reports the full count. The filtering is paid for at the first
    // draw that uses a mip filter, and never if none does.
    const uint32_t full = chain_length(width, height);
    std::vector<std::vector<uint8_t>> levels;
    levels.push_back(std::move(level0));
    auto t = create_texture(width, height, levels);
    // A 1 x 1 texture has nothing below level 0, so it is not marked as pending.
    if (!t || full == 1) return t;
    // The box filter keeps an opaque level 0 opaque all the way down.
    static_cast<GlTexture*>(t.get())->mips_pending = true;
    t->levels = full;
    return t;
  }

  static uint32_t chain_length(uint32_t width, uint32_t height) {
    // Counts halvings until both sides reach 0: 5 x 3 gives 2 x 1, 1 x 0, then 0 x 0, hence 3
    // levels, the same number box_mip_chain makes.
    uint32_t n = 1;
    while ((width >> n) || (height >> n)) ++n;
    return n;
  }

  // Levels first.. of the bound texture; the levels it draws from end there.
  static void upload_levels(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& levels,
                            size_t first) {
    // GL treats a texture as incomplete under a mip filter if a level up to this limit is absent,
    // so the limit follows the levels supplied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
    for (size_t i = first; i < levels.size(); ++i) {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8,
                   static_cast<GLsizei>(std::max<uint32_t>(1, width >> i)),
                   static_cast<GLsizei>(std::max<uint32_t>(1, height >> i)), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   levels[i].data());
    }
  }

  // The lower levels of the bound texture, filtered from its level 0 read back.
  static void make_pending_mips(const GlTexture& t) {
    // The flag is mutable because draws hold their texture as const. The texture must already be
    // bound, since the calls below act on the binding.
    t.mips_pending = false;
    std::vector<uint8_t> level0(size_t{t.width} * t.height * 4);
    // The pixels were not kept in memory after creation, so they come back from GL.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    // Starts at level 1: level 0 is already in place and serves just as the source.
    upload_levels(t.width, t.height, box_mip_chain(t.width, t.height, std::move(level0)), 1);
  }

  int present() override {
    SDL_GL_MakeCurrent(window_, context_);
    // The ramp is set through the base class, which cannot notify this one, so a change is found
    // by comparing with the ramp last uploaded.
    if (ramp_dirty_ || ramp_seen_ != gamma_) upload_ramp();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    last_on_cpu_ = present_on_cpu(ww, wh);
    // The picture is already in the window here, so there is nothing to swap.
    if (last_on_cpu_) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      return GPU_OK;
    }
    // The size is asked for at each present, so a resized window gets a newly fitted picture
    // without a reset.
    FrameRect picture = fit_frame(ww, wh, static_cast<int>(width_), static_cast<int>(height_));
    // GL's window rows run bottom to top.
    picture.y = wh - picture.y - picture.height;
    clear_bars(ww, wh, picture);
    // Without a target for the ramp the frame shows as it is.
    const bool ramped = !ramp_identity_ && draw_through_ramp();
    blit_to_window(ramped ? ramp_fbo_ : fbo_, picture);
    if (keep_presented_) {
      // Read before the swap, because afterwards the contents of the back buffer are undefined.
      glFinish();
      presented_w_ = ww;
      presented_h_ = wh;
      presented_.assign(static_cast<size_t>(ww) * wh * 4, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, ww, wh, GL_RGBA, GL_UNSIGNED_BYTE, presented_.data());
    }
    SDL_GL_SwapWindow(window_);
    // Draws rely on this viewport and do not set it themselves.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    return GPU_OK;
  }

  // A software rasteriser writes each window pixel through its generic
  // fragment path: the frame is read back (a copy), scaled and looked up on
  // the CPU and put in the window from shared memory. False when that cannot
  // be done here (not X11, no shared images, a hidden window): GL presents.
  bool present_on_cpu(int ww, int wh) {
    // Cheap tests come first, and a window that is not shown goes to GL without counting as a
    // failure, so the CPU path can start once it appears.
    const uint32_t flags = SDL_GetWindowFlags(window_);
    if (!software_ || !cpu_allowed_ || cpu_failed_ || ww <= 0 || wh <= 0 || !(flags & SDL_WINDOW_SHOWN) ||
        (flags & SDL_WINDOW_HIDDEN))
      return false;
    if (!window_image_) {
      window_image_ = WindowImage::open(window_);
      if (!window_image_) {
        // Remembered for the life of the device, so a window that cannot be served is not tried
        // again at each frame.
        cpu_failed_ = true;
        return false;
      }
    }
    // Kept between frames, so its storage is reused while the size stays the same.
    frame_.resize(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                 frame_.data());
    const FrameRect picture = fit_frame(ww, wh, static_cast<int>(width_), static_cast<int>(height_));
    // Null tables mean no lookup is needed; otherwise the tables that upload_ramp filled are
    // passed.
    if (!window_image_->show(frame_.data(), static_cast<int>(width_), static_cast<int>(height_), ww, wh,
                             picture, ramp_identity_ ? nullptr : &tables_)) {
      window_image_.reset();
      cpu_failed_ = true;
      return false;
    }
    if (keep_presented_) {
      presented_w_ = ww;
      presented_h_ = wh;
      // A failed read leaves a size of 0 x 0, so gl_presented does not report an older picture's
      // size.
      if (!window_image_->read_shown(ww, wh, &presented_)) presented_w_ = presented_h_ = 0;
    }
    return true;
  }

  // The frame (or its copy through the ramp) scaled into the picture's
  // place by a filtered blit; the identity ramp changes no 8-bit value and
  // takes no per-pixel table.
  void blit_to_window(GLuint from, const FrameRect& r) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit obeys the scissor of the framebuffer it writes to, so one left on would cut the
    // picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Source and target rectangles are given by their corners, hence the sums. The frame is
    // upright in GL's bottom-up rows, so no flip is needed.
    glBlitFramebuffer(0, 0, static_cast<GLint>(width_), static_cast<GLint>(height_), r.x, r.y, r.x + r.width,
                      r.y + r.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }

  // The window outside the picture is black; nothing is cleared when the
  // picture fills it.
  void clear_bars(int ww, int wh, const FrameRect& r) {
    // Skipping the clear saves a full pass over the window in the common case of a picture that
    // fills it.
    if (r.x == 0 && r.y == 0 && r.width == ww && r.height == wh) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    // Left and right bars take the full height, and the other two just the picture's width, so
    // none overlap. A picture 800 wide centred in a 1000 x 600 window gives bars at x = 0 and x =
    // 900, both 100 wide.
    const int bars[4][4] = {{0, 0, r.x, wh},
                            {r.x + r.width, 0, ww - r.x - r.width, wh},
                            {r.x, 0, r.width, r.y},
                            {r.x, r.y + r.height, r.width, wh - r.y - r.height}};
    for (const auto& b : bars) {
      // A bar without area is skipped, as is one of negative size, which glScissor would reject
      // with an error.
      if (b[2] <= 0 || b[3] <= 0) continue;
      glScissor(b[0], b[1], b[2], b[3]);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  // The frame looked up in the ramp, texel for texel, into a target of the
  // mode's size (as a display applies its ramp before any scaler); false
  // when the shader or the target cannot be made.
  bool draw_through_ramp() {
    // Built when a ramp is first shown here: a present on the CPU needs none.
    if (!program_ && !(program_ = build_program())) return false;
    // Made on demand, and again after make_back_buffer has released it.
    if (!ramp_fbo_ && !make_ramp_target()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, ramp_fbo_);
    glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    // The last draw's settings would affect this pass too, so they are switched off. They need no
    // restoring: do_draw sets them again from the state copy.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    // Frame and target have equal sizes, so nearest sampling takes exactly one texel per pixel and
    // colours are looked up unmixed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Four corners of clip space, covering the target; texture row 0 goes to the bottom, so the
    // copy keeps the frame's orientation.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glEnd();
    // Program 0 gives later draws the fixed-function pipeline back; unit 1 is emptied and unit 0
    // made active, as they expect.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    return true;
  }

  bool make_ramp_target() {
    ramp_colour_ = make_frame_texture();
    glGenFramebuffers(1, &ramp_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, ramp_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ramp_colour_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    // Zeroing the names after a failure means the next present tries again.
    release_ramp_target();
    return false;
  }

  void release_ramp_target() {
    if (ramp_fbo_) glDeleteFramebuffers(1, &ramp_fbo_);
    if (ramp_colour_) glDeleteTextures(1, &ramp_colour_);
    ramp_fbo_ = ramp_colour_ = 0;
  }

  std::vector<uint8_t> read_back_buffer(int left, int top, int w, int h) override {
    if (w <= 0 || h <= 0) return {};
    // Filled with opaque black first; the part that overlaps the buffer is then copied over it.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    // Clips the request to the buffer. With left = -10 and w = 30, columns 0 to 20 are read and
    // land 10 pixels into the result.
    int x0 = std::max(left, 0), y0 = std::max(top, 0);
    int x1 = std::min<int>(left + w, static_cast<int>(width_));
    int y1 = std::min<int>(top + h, static_cast<int>(height_));
    if (x0 >= x1 || y0 >= y1) return out;
    SDL_GL_MakeCurrent(window_, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFinish();
    int cw = x1 - x0, ch = y1 - y0;
    // The clipped part is read into its own buffer because its rows are shorter than those of the
    // result and arrive in the opposite order.
    std::vector<uint8_t> rows(static_cast<size_t>(cw) * ch * 4);
    // GL's rows run bottom to top.
    glReadPixels(x0, static_cast<GLint>(height_) - y1, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < ch; ++y) {
      // The last row GL returned is the topmost, so it is copied first.
      const uint8_t* src = rows.data() + static_cast<size_t>(ch - 1 - y) * cw * 4;
      uint8_t* dst = out.data() + (static_cast<size_t>(y0 - top + y) * w + (x0 - left)) * 4;
      std::memcpy(dst, src, static_cast<size_t>(cw) * 4);
    }
    return out;
  }

  void window_size(int* w, int* h) const { SDL_GetWindowSize(window_, w, h); }
  // Off by default, as keeping a copy means reading the window back at each present.
  bool keep_presented_ = false;
  bool cpu_allowed_ = true;
  // Set by present alone, and tells which path produced the latest picture.
  bool last_on_cpu_ = false;
  std::vector<uint8_t> presented_;
  int presented_w_ = 0, presented_h_ = 0;

 protected:
  void do_clear_depth(float z) override {
    SDL_GL_MakeCurrent(window_, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glDisable(GL_SCISSOR_TEST);  // the whole buffer, whatever the last draw kept to
    // GL skips the depth clear when depth writes are off, so they are switched on for it and put
    // back afterwards.
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(state_.render[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  }

  // States come first because push_states turns the scissor and alpha test to their defaults; the
  // scissor for visible texels may then be added. The arrays point straight into the caller's or
  // buffer's memory, which GL reads during the draw call.
  void do_draw(const DrawCall& c) override {
    SDL_GL_MakeCurrent(window_, context_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    push_states(source_alpha_one(c));
    const uint32_t fvf = state_.fvf;
    const bool pretransformed = (fvf & FVF_XYZRHW) != 0;
    push_transforms(pretransformed);
    const bool scissored = scissor_to_visible_texels(c);

    // Non-indexed draws have a base of 0 here, their start being part of the pointer already.
    const uint8_t* base = c.vertices + size_t(c.base_vertex) * c.stride;
    // Walks through the vertex in the order the format bits lay it out, so these blocks must keep
    // that order.
    size_t at = 0;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(c.stride), base);
    // The position array reads three floats either way; for pretransformed vertices the fourth is
    // stepped over.
    at += pretransformed ? 16 : 12;
    if (fvf & FVF_NORMAL) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, static_cast<GLsizei>(c.stride), base + at);
      at += 12;
    } else {
      glDisableClientState(GL_NORMAL_ARRAY);
      // With the array off GL uses its current normal, which persists between draws, so it is
      // given a fixed value.
      glNormal3f(0, 0, 0);
    }
    if (fvf & FVF_DIFFUSE) {
      glEnableClientState(GL_COLOR_ARRAY);
      // An ARGB word in little-endian memory is blue, green, red, alpha, which GL_BGRA describes
      // without conversion.
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(c.stride), base + at);
      at += 4;
    } else {
      glDisableClientState(GL_COLOR_ARRAY);
      // White is neutral in a multiplication. It has to be set each time, since the current colour
      // is undefined after a draw with a colour array.
      glColor4f(1, 1, 1, 1);
    }
    if (fvf & FVF_TEX1) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(c.stride), base + at);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoord2f(0, 0);
    }
    // Lighting needs normals and does not apply to pretransformed vertices.
    if (pretransformed) glDisable(GL_LIGHTING);
    // Vertex colours replace the material's diffuse just when the state allows it, the vertices
    // have them and the source names them. source_alpha_one repeats this test and must agree.
    bool colour_material = state_.render[RS_COLORVERTEX] && (fvf & FVF_DIFFUSE) &&
                           state_.render[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1;
    if (colour_material) {
      // The tracked property is chosen before enabling; in the other order GL's default would
      // first overwrite the ambient colour as well.
      glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_COLOR_MATERIAL);
    }
    push_material(colour_material);

    GLenum mode = c.type == PT_LINELIST        ? GL_LINES
                  : c.type == PT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP
                                               : GL_TRIANGLES;
    // The index pointer is an address in client memory, valid because no element buffer is bound.
    if (c.indices) glDrawElements(mode, static_cast<GLsizei>(c.vertex_count), GL_UNSIGNED_SHORT, c.indices);
    else glDrawArrays(mode, 0, static_cast<GLsizei>(c.vertex_count));
    // The scissor belongs to this draw alone (clears and presents cover all).
    if (scissored) glDisable(GL_SCISSOR_TEST);
  }

 private:
  void upload_ramp() {
    // Three rows of 256 texels: red, green, blue.
    std::vector<uint8_t> texels(256 * 3 * 4, 255);
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < 256; ++i) {
        // Rounds 16 bits to 8, undoing the factor 257: 32896 gives (32896 + 128) / 257 = 128, and
        // 65535 gives 255.
        uint8_t v = static_cast<uint8_t>((gamma_[ch][i] + 128u) / 257u);
        // The same value serves both paths: this table for the CPU and the texture for the shader.
        tables_[static_cast<size_t>(ch)][static_cast<size_t>(i)] = v;
        uint8_t* t = &texels[(ch * 256 + i) * 4];
        t[0] = t[1] = t[2] = v;
      }
    glBindTexture(GL_TEXTURE_2D, ramp_texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    ramp_seen_ = gamma_;
    ramp_dirty_ = false;
    // Judged after rounding, so a ramp that differs from the identity by less than an 8-bit step
    // still takes the faster path.
    ramp_identity_ = true;
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < 256; ++i)
        if ((gamma_[ch][i] + 128u) / 257u != static_cast<unsigned>(i)) ramp_identity_ = false;
  }

  GLuint build_program() {
    // Gives 0 for a shader that does not compile, a name GL does not hand out.
    auto compile = [](GLenum kind, const char* text) {
      GLuint s = glCreateShader(kind);
      glShaderSource(s, 1, &text, nullptr);
      glCompileShader(s);
      GLint ok = 0;
      glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
      if (!ok) {
        glDeleteShader(s);
        return 0u;
      }
      return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, PRESENT_VS);
    GLuint fs = compile(GL_FRAGMENT_SHADER, PRESENT_FS);
    if (!vs || !fs) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader attached to a program is just marked for deletion and goes with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(p);
      return 0;
    }
    // Uniforms are set on the program in use. Units 0 and 1 match the bindings in
    // draw_through_ramp.
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "frame"), 0);
    glUniform1i(glGetUniformLocation(p, "ramp"), 1);
    glUseProgram(0);
    return p;
  }

  // Whether every vertex the draw reads has diffuse alpha 255.
  static bool vertex_alphas_one(const DrawCall& c, size_t colour_at) {
    // The extra 3 reaches the alpha byte of the little-endian colour.
    const uint8_t* base = c.vertices + size_t(c.base_vertex) * c.stride + colour_at + 3;
    if (c.indices) {
      for (uint32_t i = 0; i < c.vertex_count; ++i) {
        uint16_t v;
        std::memcpy(&v, c.indices + i, 2);
        // Stops at the first vertex that is not opaque, so the full scan is paid just when it can
        // save blending or testing.
        if (base[size_t{v} * c.stride] != 255) return false;
      }
      return true;
    }
    for (uint32_t i = 0; i < c.vertex_count; ++i)
      if (base[size_t{i} * c.stride] != 255) return false;
    return true;
  }

  // Whether the draw's every fragment leaves stage 0 with alpha exactly 1:
  // then blending that keeps an opaque source and an alpha test that passes
  // alpha 1 change no pixel, and are left off.
  bool source_alpha_one(const DrawCall& c) const {
    // Follows the choices made in set_combiner and do_draw; a change to either must be made here
    // too, or blending would be dropped where it shows.
    const uint32_t fvf = state_.fvf;
    const bool pretransformed = (fvf & FVF_XYZRHW) != 0;
    const auto diffuse_one = [&] {
      const bool colour_material = state_.render[RS_COLORVERTEX] && (fvf & FVF_DIFFUSE) &&
                                   state_.render[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1;
      // With lighting on and no vertex colours, GL takes the lit alpha from the material's diffuse
      // alpha.
      if (state_.render[RS_LIGHTING] && !pretransformed && !colour_material)
        return state_.material.diffuse.a >= 1.0f;
      // Vertices without a colour are drawn with white, whose alpha is 1.
      if (!(fvf & FVF_DIFFUSE)) return true;
      return vertex_alphas_one(c, (pretransformed ? 16 : 12) + ((fvf & FVF_NORMAL) ? 12 : 0));
    };
    // An unset texture is drawn as opaque white. Filtering between texels of alpha 1 gives 1
    // again.
    const bool texture_one = !state_.texture || state_.texture->opaque;
    const auto arg_one = [&](uint32_t a) { return (a & 0xF) == TA_TEXTURE ? texture_one : diffuse_one(); };
    const auto& st = state_.stage[0];
    // A disabled colour stage passes the diffuse alpha whatever the alpha operation says, as in
    // set_combiner.
    if (st[TSS_COLOROP] == TOP_DISABLE) return diffuse_one();
    switch (st[TSS_ALPHAOP]) {
      case TOP_DISABLE: return diffuse_one();
      case TOP_SELECTARG1: return arg_one(st[TSS_ALPHAARG1]);
      case TOP_SELECTARG2: return arg_one(st[TSS_ALPHAARG2]);
      // Sums are clamped to 1, so one argument at 1 is enough; for a product both must be.
      case TOP_ADD: return arg_one(st[TSS_ALPHAARG1]) || arg_one(st[TSS_ALPHAARG2]);
      default: return arg_one(st[TSS_ALPHAARG1]) && arg_one(st[TSS_ALPHAARG2]);
    }
  }

  // A screen-space picture drawn with one mapping from the screen to its
  // texels, whose fragments of texel alpha 0 the alpha test discards, leaves
  // every pixel untouched whose filtered texels all have alpha 0: the
  // scissor keeps the rasteriser to the rectangle round the others.
  bool scissor_to_visible_texels(const DrawCall& c) {
    // Returns whether it enabled the scissor, so that do_draw knows to turn it off. Each early
    // false leaves the draw unrestricted, which costs time but changes no pixel.
    const auto& r = state_.render;
    const auto& st = state_.stage[0];
    const auto& s = state_.sampler;
    const uint32_t fvf = state_.fvf;
    const auto* t = dynamic_cast<const GlTexture*>(state_.texture);
    // A fully transparent texture has no box to keep to and is drawn unrestricted.
    if (!t || !(fvf & FVF_XYZRHW) || !(fvf & FVF_TEX1) || c.indices || c.type != PT_TRIANGLELIST ||
        c.vertex_count < 3 || !r[RS_ALPHATESTENABLE] || t->box[2] < t->box[0])
      return false;
    // Greater-or-equal with a reference of 0 would let alpha 0 pass, so it needs at least 1.
    const bool rejects_zero = r[RS_ALPHAFUNC] == CMP_GREATER ||
                              (r[RS_ALPHAFUNC] == CMP_GREATEREQUAL && (r[RS_ALPHAREF] & 0xFF) >= 1);
    // Texel alpha 0 gives fragment alpha 0.
    const bool zero_from_texture =
        st[TSS_COLOROP] != TOP_DISABLE &&
        (((st[TSS_ALPHAOP] == TOP_MODULATE || st[TSS_ALPHAOP] == TOP_MODULATE2X ||
           st[TSS_ALPHAOP] == TOP_MODULATE4X) &&
          ((st[TSS_ALPHAARG1] & 0xF) == TA_TEXTURE || (st[TSS_ALPHAARG2] & 0xF) == TA_TEXTURE)) ||
         (st[TSS_ALPHAOP] == TOP_SELECTARG1 && (st[TSS_ALPHAARG1] & 0xF) == TA_TEXTURE) ||
         (st[TSS_ALPHAOP] == TOP_SELECTARG2 && (st[TSS_ALPHAARG2] & 0xF) == TA_TEXTURE));
    // Lower mip levels would spread alpha further than the one-texel margin used below, and
    // wrapping would bring in texels from the opposite edge.
    if (!rejects_zero || !zero_from_texture || s[SAMP_MIPFILTER] != TEXF_NONE ||
        s[SAMP_ADDRESSU] != TADDRESS_CLAMP || s[SAMP_ADDRESSV] != TADDRESS_CLAMP)
      return false;
    // Follows the layout do_draw uses: with a diffuse colour and no normal the coordinates start
    // at byte 20.
    const size_t uv_at = 16 + ((fvf & FVF_NORMAL) ? 12 : 0) + ((fvf & FVF_DIFFUSE) ? 4 : 0);
    struct V {
      float x, y, u, v;
    };
    const auto vertex = [&](uint32_t i) {
      const uint8_t* p = c.vertices + size_t{i} * c.stride;
      V out;
      std::memcpy(&out.x, p, 4);
      std::memcpy(&out.y, p + 4, 4);
      std::memcpy(&out.u, p + uv_at, 4);
      std::memcpy(&out.v, p + uv_at + 4, 4);
      return out;
    };
    // The affine map (x, y) -> (u, v) of the first triangle.
    const V a = vertex(0), b = vertex(1), d = vertex(2);
    // Two edges of the triangle from a; the map is found by solving for the change of u and v
    // along them.
    const double e1x = b.x - a.x, e1y = b.y - a.y, e2x = d.x - a.x, e2y = d.y - a.y;
    const double det = e1x * e2y - e2x * e1y;
    // A triangle without area defines no map. The negated form also rejects NaN, which fails any
    // comparison.
    if (!(std::abs(det) > 1e-6)) return false;
    // Cramer's rule. For a at the origin, b = (100, 0) with u = 1 and d = (0, 50) with v = 1, det
    // is 5000, ux is 50 / 5000 = 0.01 and vy is 100 / 5000 = 0.02.
    const double ux = ((b.u - a.u) * e2y - (d.u - a.u) * e1y) / det;
    const double uy = ((d.u - a.u) * e1x - (b.u - a.u) * e2x) / det;
    const double vx = ((b.v - a.v) * e2y - (d.v - a.v) * e1y) / det;
    const double vy = ((d.v - a.v) * e1x - (b.v - a.v) * e2x) / det;
    // Must not be zero, or the screen position could not be recovered from the texture
    // coordinates.
    const double udet = ux * vy - uy * vx;
    if (!(std::abs(udet) > 1e-12)) return false;
    double lo_u = a.u, hi_u = a.u, lo_v = a.v, hi_v = a.v;
    for (uint32_t i = 0; i < c.vertex_count; ++i) {
      const V w = vertex(i);
      if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.u) || !std::isfinite(w.v))
        return false;
      // Predicts a vertex's coordinates from the first triangle. Several quads in one draw usually
      // disagree, and then a single rectangle would be wrong.
      const double pu = a.u + ux * (w.x - a.x) + uy * (w.y - a.y);
      const double pv = a.v + vx * (w.x - a.x) + vy * (w.y - a.y);
      if (std::abs(pu - w.u) > 1e-4 || std::abs(pv - w.v) > 1e-4) return false;  // not one picture
      lo_u = std::min<double>(lo_u, w.u), hi_u = std::max<double>(hi_u, w.u);
      lo_v = std::min<double>(lo_v, w.v), hi_v = std::max<double>(hi_v, w.v);
    }
    // The texel box with a texel of filtering round it, in texture
    // coordinates; an edge of the picture reaches on (the address clamps).
    const double tw = t->width, th = t->height;
    // With a width of 64 and visible columns 10 to 20 the range is 9/64 to 22/64: column 20 ends
    // at 21/64, and one texel is added on either side.
    const double bu0 = t->box[0] == 0 ? lo_u : std::max(lo_u, (t->box[0] - 1) / tw);
    const double bu1 =
        t->box[2] + 1 == static_cast<int>(t->width) ? hi_u : std::min(hi_u, (t->box[2] + 2) / tw);
    const double bv0 = t->box[1] == 0 ? lo_v : std::max(lo_v, (t->box[1] - 1) / th);
    const double bv1 =
        t->box[3] + 1 == static_cast<int>(t->height) ? hi_v : std::min(hi_v, (t->box[3] + 2) / th);
    if (bu0 > bu1 || bv0 > bv1) return false;
    // Back to the screen through the inverse map.
    double sx0 = 1e30, sy0 = 1e30, sx1 = -1e30, sy1 = -1e30;
    for (int k = 0; k < 4; ++k) {
      // The two bits of k choose the four corners of the box. All four are needed because the map
      // may mirror or rotate the picture.
      const double du = ((k & 1) ? bu1 : bu0) - a.u, dv = ((k & 2) ? bv1 : bv0) - a.v;
      // Applies the inverse of the 2 x 2 map. In the example above udet is 0.0002, and du = 0.5
      // with dv = 0 gives x = 0.02 * 0.5 / 0.0002 = 50.
      const double x = a.x + (vy * du - uy * dv) / udet, y = a.y + (ux * dv - vx * du) / udet;
      sx0 = std::min(sx0, x), sx1 = std::max(sx1, x), sy0 = std::min(sy0, y), sy1 = std::max(sy1, y);
    }
    // Pixel centres lie at whole coordinates; a pixel more on each side.
    const double W = width_, H = height_;
    // The limits let the first pixel reach W and the last reach -1, so a picture wholly off the
    // screen yields an empty range and not a strip along its edge.
    const int cx0 = static_cast<int>(std::clamp(std::floor(sx0) - 1.0, 0.0, W));
    const int cx1 = static_cast<int>(std::clamp(std::ceil(sx1) + 1.0, -1.0, W - 1.0));
    const int cy0 = static_cast<int>(std::clamp(std::floor(sy0) - 1.0, 0.0, H));
    const int cy1 = static_cast<int>(std::clamp(std::ceil(sy1) + 1.0, -1.0, H - 1.0));
    glEnable(GL_SCISSOR_TEST);
    // An empty scissor rejects all fragments. Otherwise rows are flipped: in a buffer 600 high, a
    // last row of 99 puts the lower edge at 600 - 1 - 99 = 500.
    if (cx1 < cx0 || cy1 < cy0) glScissor(0, 0, 0, 0);
    else glScissor(cx0, static_cast<GLint>(height_) - 1 - cy1, cx1 - cx0 + 1, cy1 - cy0 + 1);
    return true;
  }

  // Sends the whole state each time instead of tracking changes, so other passes may alter GL
  // freely between draws.
  void push_states(bool source_opaque) {
    const auto& r = state_.render;
    if (r[RS_ZENABLE]) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(r[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(gl_cmp(r[RS_ZFUNC]));
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Skipping a blend that keeps the source spares reading the destination for each pixel.
    if (r[RS_ALPHABLENDENABLE] &&
        !(source_opaque && blend_keeps_opaque_source(r[RS_SRCBLEND], r[RS_DESTBLEND], r[RS_BLENDOP])))
      glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFunc(gl_blend(r[RS_SRCBLEND]), gl_blend(r[RS_DESTBLEND]));
    glBlendEquation(gl_blend_op(r[RS_BLENDOP]));
    if (r[RS_ALPHATESTENABLE] && !(source_opaque && alpha_test_passes_one(r[RS_ALPHAFUNC], r[RS_ALPHAREF]))) {
      glEnable(GL_ALPHA_TEST);
      // The comparison is of 8-bit values: place the reference between steps.
      float ref = static_cast<float>(r[RS_ALPHAREF] & 0xFF);
      // A reference of 128 with greater-or-equal becomes 127.5 / 255, so 128 passes and 127 fails
      // even if GL's alpha is off by a rounding error.
      switch (r[RS_ALPHAFUNC]) {
        case CMP_GREATEREQUAL: glAlphaFunc(GL_GEQUAL, (ref - 0.5f) / 255.0f); break;
        case CMP_GREATER: glAlphaFunc(GL_GEQUAL, (ref + 0.5f) / 255.0f); break;
        case CMP_LESS: glAlphaFunc(GL_LESS, (ref - 0.5f) / 255.0f); break;
        case CMP_LESSEQUAL: glAlphaFunc(GL_LESS, (ref + 0.5f) / 255.0f); break;
        default: glAlphaFunc(gl_cmp(r[RS_ALPHAFUNC]), ref / 255.0f); break;
      }
    } else {
      glDisable(GL_ALPHA_TEST);
    }
    glPolygonMode(GL_FRONT_AND_BACK, r[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                     : r[RS_FILLMODE] == FILL_POINT   ? GL_POINT
                                                                      : GL_FILL);
    // The front face stays counter-clockwise: clockwise culling removes what
    // appears clockwise on screen.
    if (r[RS_CULLMODE] == CULL_CW) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    } else if (r[RS_CULLMODE] == CULL_CCW) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
    } else {
      glDisable(GL_CULL_FACE);
    }
    glDisable(GL_STENCIL_TEST);
    // Off unless scissor_to_visible_texels, which runs later in do_draw, turns it on.
    glDisable(GL_SCISSOR_TEST);
    for (int i = 0; i < 6; ++i) {
      if (r[RS_CLIPPLANEENABLE] & (1u << i)) glEnable(GL_CLIP_PLANE0 + i);
      else glDisable(GL_CLIP_PLANE0 + i);
    }
    glDisable(GL_FOG);
    glShadeModel(r[RS_SHADEMODE] == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    // Flat shading takes a triangle's colour from its first vertex; GL's own default is the last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Bits 1, 2, 4 and 8 allow red, green, blue and alpha, so the default 0xF writes them all.
    uint32_t cw = r[RS_COLORWRITEENABLE];
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
    if (r[RS_DITHERENABLE]) glEnable(GL_DITHER);
    else glDisable(GL_DITHER);
    if (r[RS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE);
    else glDisable(GL_NORMALIZE);
    float ambient[4];
    color4(r[RS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    if (r[RS_LIGHTING]) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);

    // Texture unit 0 and its combiners; unit 1 stays off.
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, state_.texture ? state_.texture->id : null_texture_);
    const auto& s = state_.sampler;
    bool mip = s[SAMP_MIPFILTER] != TEXF_NONE;
    // Comes after the bind, because the lower levels are built on the bound texture, and before a
    // mip filter is chosen that would sample them.
    if (mip && state_.texture) {
      const auto* t = dynamic_cast<const GlTexture*>(state_.texture);
      if (t && t->mips_pending) make_pending_mips(*t);
    }
    bool lin_min = s[SAMP_MINFILTER] == TEXF_LINEAR;
    // GL packs both choices into one value: the first word is the filter within a level, the
    // second the one between levels. Without mips just the first applies.
    GLint min = !mip ? (lin_min ? GL_LINEAR : GL_NEAREST)
                : s[SAMP_MIPFILTER] == TEXF_LINEAR
                    ? (lin_min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                    : (lin_min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    // Filters and wrapping belong to the texture object in GL but to the sampler in the device
    // state, so they are written at each draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    s[SAMP_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gl_address(s[SAMP_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gl_address(s[SAMP_ADDRESSV]));
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    const auto& st = state_.stage[0];
    // Handed to the alpha combiner because switching the colour operation off disables the whole
    // stage.
    bool colour_off = st[TSS_COLOROP] == TOP_DISABLE;
    set_combiner(false, st[TSS_COLOROP], st[TSS_COLORARG1], st[TSS_COLORARG2], false);
    set_combiner(true, st[TSS_ALPHAOP], st[TSS_ALPHAARG1], st[TSS_ALPHAARG2], colour_off);
  }

  void push_transforms(bool pretransformed) {
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
      // The planes 0 and -1 map depth z to 2z - 1, so 0 becomes -1 and 1 becomes 1. In x, -0.5
      // maps to the left edge, which puts pixel 0's centre at 0.
      glLoadIdentity();
      // Pixel centres at whole coordinates, y down, z is the depth.
      glOrtho(-0.5, width_ - 0.5, height_ - 0.5, -0.5, 0.0, -1.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // Lights are not sent, as do_draw switches lighting off for these vertices.
      return;
    }
    // Depth from 0..1 to GL's -1..1: z' = 2z - w.
    Matrix16 p = state_.transform[TS_PROJECTION];
    // Column 2 produces z and column 3 produces w, for row vectors. A point with z = 0.5 and w = 1
    // comes out at 0, the middle of GL's range.
    for (int row = 0; row < 4; ++row) p[row * 4 + 2] = 2.0f * p[row * 4 + 2] - p[row * 4 + 3];
    // Row-by-row matrices for row vectors have the same memory order as GL's column-by-column ones
    // for column vectors, so no transpose is needed.
    glLoadMatrixf(p.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(state_.transform[TS_VIEW].data());
    // Lights live in world space: they are sent under the view alone.
    for (int i = 0; i < 2; ++i) {
      GLenum l = GL_LIGHT0 + i;
      if (!state_.light_enabled[i]) {
        glDisable(l);
        continue;
      }
      const Light& li = state_.lights[i];
      float v[4];
      color4(li.diffuse, v);
      glLightfv(l, GL_DIFFUSE, v);
      color4(li.ambient, v);
      glLightfv(l, GL_AMBIENT, v);
      // The switch has no direct counterpart in GL's lighting, so black is sent when specular is
      // off; push_material does the same.
      if (state_.render[RS_SPECULARENABLE]) color4(li.specular, v);
      else v[0] = v[1] = v[2] = v[3] = 0;
      glLightfv(l, GL_SPECULAR, v);
      if (li.type == LIGHT_DIRECTIONAL) {
        // GL wants the direction towards the light, with w = 0 for one infinitely far away, so the
        // direction of travel is negated: (0, 0, 1) is sent as (0, 0, -1).
        float pos[4] = {-li.direction.x, -li.direction.y, -li.direction.z, 0};
        glLightfv(l, GL_POSITION, pos);
        // Reset because this GL light may have been a positional one with falloff in an earlier
        // draw.
        glLightf(l, GL_CONSTANT_ATTENUATION, 1);
        glLightf(l, GL_LINEAR_ATTENUATION, 0);
        glLightf(l, GL_QUADRATIC_ATTENUATION, 0);
      } else {
        float pos[4] = {li.position.x, li.position.y, li.position.z, 1};
        glLightfv(l, GL_POSITION, pos);
        // If all three terms were 0 the factor would be 1 / 0, so a constant term that is not
        // above 0 is sent as 1.
        glLightf(l, GL_CONSTANT_ATTENUATION, li.attenuation0 > 0 ? li.attenuation0 : 1);
        glLightf(l, GL_LINEAR_ATTENUATION, li.attenuation1);
        glLightf(l, GL_QUADRATIC_ATTENUATION, li.attenuation2);
      }
      // GL's value for a light without a cone.
      glLightf(l, GL_SPOT_CUTOFF, 180);
      glEnable(l);
    }
    // Multiplied on after the lights are placed. GL applies the last matrix first, so vertices go
    // through the world and then the view.
    glMultMatrixf(state_.transform[TS_WORLD].data());
  }

  void push_material(bool colour_material) {
    const GpuMaterial& m = state_.material;
    float v[4];
    // Skipped while vertex colours drive the diffuse colour, since GL then takes it from them.
    if (!colour_material) {
      color4(m.diffuse, v);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
    }
    color4(m.ambient, v);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
    if (state_.render[RS_SPECULARENABLE]) color4(m.specular, v);
    else v[0] = v[1] = v[2] = v[3] = 0;
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
    color4(m.emissive, v);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, v);
    // GL accepts exponents from 0 to 128; a value outside raises an error and leaves the previous
    // one in force.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
  }

  SDL_Window* window_;
  // True when the destructor must destroy the window; a borrowed one stays with its owner.
  bool own_window_;
  SDL_GLContext context_ = nullptr;
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0, null_texture_ = 0, ramp_texture_ = 0;
  GLuint ramp_fbo_ = 0, ramp_colour_ = 0;  // the frame through the ramp, made when a ramp is first set
  GLuint program_ = 0;
  // Forces the first upload, as the texture has no contents before it.
  bool ramp_dirty_ = true;
  bool ramp_identity_ = true;
  // Textures hold this record too, so it lasts until the device and the last of them are gone.
  std::shared_ptr<GlShared> shared_ = std::make_shared<GlShared>();
  std::array<std::array<uint16_t, 256>, 3> ramp_seen_{};
  // The ramp rounded to 8 bits, for presenting on the CPU.
  ChannelTables tables_{};
  bool software_ = false;
  bool cpu_failed_ = false;
  std::unique_ptr<WindowImage> window_image_;
  std::vector<uint8_t> frame_;
};

}  // namespace

// Draws in a window that the caller keeps, which must outlive the device.
std::unique_ptr<Device> create_gl_device(Window* window, uint32_t width, uint32_t height,
                                         std::string* error) {
  if (!window || !window->sdl || width == 0 || height == 0) {
    if (error) *error = "No window to draw in";
    return nullptr;
  }
  auto d = std::make_unique<GlDevice>(window->sdl, false, width, height);
  // Dropping the device here runs its destructor, which releases whatever init had made; the error
  // text is already filled in.
  if (!d->init(error)) return nullptr;
  return d;
}

// Makes its own window, not shown, so the device works offscreen; its contents are reached by
// read-back.
std::unique_ptr<Device> create_hidden_gl_device(uint32_t width, uint32_t height, std::string* error) {
  if (!start_sdl_video()) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // Attributes affect windows and contexts made afterwards, so this comes before both.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* w = SDL_CreateWindow("gpu", 0, 0, static_cast<int>(width), static_cast<int>(height),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // From here the device owns the window, so a failed init destroys it as well.
  auto d = std::make_unique<GlDevice>(w, true, width, height);
  if (!d->init(error)) return nullptr;
  return d;
}

void gl_keep_presented(Device& device, bool on) {
  // The functions from here on accept any device and do nothing, or give a neutral answer, when it
  // is not a GL one.
  if (auto* g = dynamic_cast<GlDevice*>(&device)) g->keep_presented_ = on;
}

void gl_allow_cpu_present(Device& device, bool allowed) {
  // Read at the next present; disallowing does not close a window image that is already open.
  if (auto* g = dynamic_cast<GlDevice*>(&device)) g->cpu_allowed_ = allowed;
}

bool gl_last_present_on_cpu(const Device& device) {
  auto* g = dynamic_cast<const GlDevice*>(&device);
  return g && g->last_on_cpu_;
}

// The picture kept by the latest present, top row first. It is empty unless gl_keep_presented was
// switched on before that present.
std::vector<uint8_t> gl_presented(const Device& device, int* width, int* height) {
  *width = *height = 0;
  auto* g = dynamic_cast<const GlDevice*>(&device);
  if (!g) return {};
  *width = g->presented_w_;
  *height = g->presented_h_;
  // GL's rows run bottom to top.
  std::vector<uint8_t> out(g->presented_.size());
  size_t row = static_cast<size_t>(*width) * 4;
  for (int y = 0; y < *height; ++y)
    std::copy_n(g->presented_.data() + (*height - 1 - y) * row, row, out.data() + y * row);
  return out;
}

bool gl_reset(Device& device, std::string* error) {
  auto* g = dynamic_cast<GlDevice*>(&device);
  // Another kind of device counts as reset without its own reset being called.
  return !g || g->reset(error);
}

bool gl_back_buffer_blends(Device& device) {
  auto* g = dynamic_cast<GlDevice*>(&device);
  // A device that is not GL answers true, so callers see a failure just where a real framebuffer
  // was tested.
  return !g || g->back_buffer_blends();
}

uint32_t gl_live_textures(const Device& device) {
  auto* g = dynamic_cast<const GlDevice*>(&device);
  return g ? g->live_textures() : 0;
}

// Sets the wishes for later contexts and, given a window, checks with a trial context what it can
// deliver. The results tell wishes that could not be stated from ones the window did not meet.
PixelFormatResult set_gl_pixel_format(Window* window) {
  // What contexts made from now on ask for.
  const std::pair<SDL_GLattr, int> wanted[] = {
      {SDL_GL_DOUBLEBUFFER, 1}, {SDL_GL_RED_SIZE, 8},     {SDL_GL_GREEN_SIZE, 8},
      {SDL_GL_BLUE_SIZE, 8},    {SDL_GL_BUFFER_SIZE, 32}, {SDL_GL_DEPTH_SIZE, 16},
  };
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return PixelFormatResult::choose_failed;
  for (const auto& [attribute, value] : wanted)
    if (SDL_GL_SetAttribute(attribute, value) != 0) return PixelFormatResult::choose_failed;
  if (!window || !window->sdl) return PixelFormatResult::ok;
  // A context on the window shows what its pixels really have.
  SDL_Window* old_window = SDL_GL_GetCurrentWindow();
  // Creating a context makes it current, so the one in use is noted first and restored after the
  // trial.
  SDL_GLContext old_context = SDL_GL_GetCurrentContext();
  SDL_GLContext probe = SDL_GL_CreateContext(window->sdl);
  if (!probe) return PixelFormatResult::set_failed;
  int doubled = 0, r = 0, g = 0, b = 0, depth = 0;
  // The attributes are read from the current context, so this has to happen before the trial one
  // is deleted.
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubled);
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_DeleteContext(probe);
  if (old_context) SDL_GL_MakeCurrent(old_window, old_context);
  // Sizes are minimums: a 24-bit depth buffer satisfies the request for 16. Double buffering must
  // match.
  const bool got = doubled == 1 && r >= 8 && g >= 8 && b >= 8 && depth >= 16;
  return got ? PixelFormatResult::ok : PixelFormatResult::set_failed;
}

void gl_window_size(const Device& device, int* width, int* height) {
  *width = *height = 0;
  if (auto* g = dynamic_cast<const GlDevice*>(&device)) g->window_size(width, height);
}

}  // namespace plt

namespace plt {
// Size of the first display's desktop. Both outputs are 0 whenever the result is false, and
// neither pointer may be null.
bool desktop_size(int* width, int* height) {
  *width = *height = 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}
}  // namespace plt
