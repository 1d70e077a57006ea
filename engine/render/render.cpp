/*
 * The base renderer supplies plain defaults that a platform renderer overrides, and its factories
 * call virtual methods, so a material made here gets the derived renderer's texture. Matrices live
 * in the shared render_matrices store, which the fade timer also writes when no renderer is
 * installed. The same code builds the combined draw transform and holds the global depth range.
 */
#include "engine/render/render.h"

#include <new>

#include "engine/math/math_util.h"
#include "engine/render/material.h"
#include "engine/render/render_factory.h"
#include "engine/render/renderobject.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"

RenderRect RenderRect::instance;

Renderer::Renderer() { Renderer::set_depth_enabled(true); }

Renderer::~Renderer() = default;

void Renderer::set_depth_enabled(bool on) { depth_enabled = on ? 1 : 0; }
bool Renderer::get_depth_enabled() { return depth_enabled != 0; }
const Matrix4& Renderer::get_matrix(int32_t type) { return render_matrices.get(type); }
void Renderer::set_matrix(int32_t type, const Matrix4& m) { render_matrices.set(type, m); }
void Renderer::update_matrices() {}
void Renderer::set_fov(float) {}

// The type is checked before the factory sees it: values from 0 to RENDER_OBJECT_LINE_STRIP pass,
// and others end in a fatal error.
std::unique_ptr<RenderObject> Renderer::create_render_object(int32_t type) {
  if (type < 0 || type > RENDER_OBJECT_LINE_STRIP)
    fatal_error("render/render", 90, "unsupported render object type.");
  return std::unique_ptr<RenderObject>(make_render_object(type, false));
}

// A texture whose load fails is still attached, so the caller gets a material even when the
// picture is missing. Null comes back only when the material itself cannot be allocated.
std::unique_ptr<Material> Renderer::create_material(const char* name) {
  std::unique_ptr<Material> m(new (std::nothrow) Material);
  if (!m) return nullptr;
  m->set_name(name);
  std::unique_ptr<Texture> t = create_texture();
  if (t) t->load(name);
  m->set_texture(t.release());  // the material deletes its texture
  return m;
}

std::unique_ptr<Material> Renderer::create_framebuffer_material() {
  std::unique_ptr<Material> m(new (std::nothrow) Material);
  if (!m) return nullptr;
  m->set_name("framebuffer");
  m->set_texture(get_framebuffer_texture());
  return m;
}

std::unique_ptr<Texture> Renderer::create_texture() {
  return std::unique_ptr<Texture>(new (std::nothrow) Texture);
}

std::unique_ptr<Sprite> Renderer::create_sprite(const char* name, float x, float y) {
  return std::unique_ptr<Sprite>(new (std::nothrow) Sprite(name, x, y));
}

std::unique_ptr<Sprite> Renderer::create_sprite_for_texture(std::unique_ptr<Texture> texture, float x,
                                                            float y) {
  return std::unique_ptr<Sprite>(new (std::nothrow) Sprite(std::move(texture), x, y));
}

void Renderer::reserved_op1(uint32_t) {}
void Renderer::reserved_op2() {}

void Renderer::enable_depth() { set_depth_enabled(true); }
void Renderer::shutdown() {}
void Renderer::apply_reserved(uint32_t arg) {
  if (arg) reserved_op1(arg);
  else reserved_op2();
}

// Built once on the first call and shared by reference afterwards.
const Matrix4& axis_change() {
  static const Matrix4 a = [] {
    Matrix4 m;
    m.from_euler_yzx(HALF_PI, -PI, HALF_PI);
    return m;
  }();
  return a;
}

// Transposing each matrix turns the order round for row vectors: a point goes through world, then
// camera, then the axis change. The translation ends up in the last row, where farthest_corner
// reads it as m[12] to m[14].
Matrix4 draw_transform(const Matrix4& camera, const Matrix4& world) {
  Matrix4 wt = world.transposed();
  wt.m[3][3] = 1.0f;
  return wt * camera.transposed() * axis_change().transposed();
}

void FadeTimer::start(float d, uint32_t p1, uint32_t p2, uint32_t p3, float level, uint32_t p4, uint32_t p5) {
  duration = remaining = d;
  start_level = current_level = level;
  params[0] = p1;
  params[1] = p2;
  params[2] = p3;
  params[3] = p4;
  params[4] = p5;
}

void FadeTimer::update(float dt) {
  if (remaining > 0.0f) {
    remaining -= dt;
    current_level = remaining / duration * start_level;
  } else {
    current_level = 0.0f;
  }
}

// Only a level above zero acts. The rotation by angle 0 leaves the axes alone, so the world matrix
// becomes a plain shift of 1 along z.
void FadeTimer::apply() {
  if (current_level > 0.0f) {
    Matrix4 m;
    m.from_axis_angle(Vector4(1, 0, 0, 0), 0.0f);
    m.set_translation(0, 0, 1);
    if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, m);
    else render_matrices.set(RENDER_MATRIX_WORLD, m);
  }
}

float depth_range[2] = {1.0f, 65535.0f};

void set_depth_range(float near_value, float far_value) {
  depth_range[0] = near_value;
  depth_range[1] = far_value;
}
