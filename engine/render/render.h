#pragma once
// The render core: the abstract face of the renderer and its factories.

#include <cstdint>
#include <memory>

#include "engine/math/matrix4.h"
#include "engine/math/vector3.h"
#include "engine/render/rmatrix.h"

class RenderObject;
class Material;
class Texture;
class Sprite;

enum RenderObjectType : int32_t {
  RENDER_OBJECT_BOX = 0,
  RENDER_OBJECT_WORLD = 1,
  RENDER_OBJECT_HUMANOID = 2,
  RENDER_OBJECT_MORPH = 3,
  RENDER_OBJECT_LINE_STRIP = 4
};

class Renderer {
 public:
  Renderer();
  virtual ~Renderer();

  virtual void set_depth_enabled(bool on);
  virtual bool get_depth_enabled();
  virtual const Matrix4& get_matrix(int32_t type);
  virtual void set_matrix(int32_t type, const Matrix4& m);
  virtual void update_matrices();
  virtual void set_fov(float degrees);
  virtual std::unique_ptr<RenderObject> create_render_object(int32_t type);
  virtual std::unique_ptr<Material> create_material(const char* name);
  virtual std::unique_ptr<Material> create_framebuffer_material();
  virtual Texture* get_framebuffer_texture() = 0;
  virtual std::unique_ptr<Texture> create_texture();
  virtual std::unique_ptr<Sprite> create_sprite(const char* name, float x, float y);
  // The sprite takes the texture over.
  virtual std::unique_ptr<Sprite> create_sprite_for_texture(std::unique_ptr<Texture> texture, float x,
                                                            float y);
  virtual void reserved_op1(uint32_t arg);
  virtual void reserved_op2();

  void enable_depth();
  void shutdown();
  void apply_reserved(uint32_t arg);

 protected:
  uint8_t depth_enabled = 1;
};

// An owner of the object as its own class; null, the object deleted, when
// it is not one.
template <class T, class B>
std::unique_ptr<T> owner_cast(std::unique_ptr<B> p) {
  T* t = dynamic_cast<T*>(p.get());
  if (t) p.release();
  return std::unique_ptr<T>(t);
}

// The draw transform every draw path hands to the device as its view
// transform: (A C W) transposed, with A the axis change from the engine's
// Z-up space and m33 of W transposed forced to 1.
Matrix4 draw_transform(const Matrix4& camera, const Matrix4& world);
// The axis change A = from_euler_yzx(HALF_PI, -PI, HALF_PI).
const Matrix4& axis_change();

// One triangle at the point without a material: corners p, p + (s, -s, s)
// and p + (-s, -s, -s), all in the colour (four floats 0..255).
void draw_marker(const Vector3& point, float size, const float colour[4]);

// The depth-range pair: stored, read by no draw.
void set_depth_range(float near_value, float far_value);
extern float depth_range[2];

class FadeTimer {
 public:
  void start(float duration, uint32_t p1, uint32_t p2, uint32_t p3, float start_level, uint32_t p4,
             uint32_t p5);
  void update(float dt);
  void apply();
  float level() const { return current_level; }

  float duration = 0;
  float remaining = 0;
  float start_level = 0;
  float current_level = 0;
  uint32_t params[5] = {};
};

class RenderRect {
 public:
  void set_first(float a, float b) {
    v[0] = a;
    v[1] = b;
  }
  void set_second(float a, float b) {
    v[2] = a;
    v[3] = b;
  }
  void set_fifth(float a) { v[4] = a; }
  void set_sixth(float a) { v[5] = a; }
  float v[6] = {0, 0, 1, 1, 1, 1};
  static RenderRect instance;
};
