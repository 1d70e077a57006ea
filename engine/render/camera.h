/*
 * Declares a base camera holding the angles, position, target and field of view, and subclasses
 * that differ in what update does with a subject. Fields are public and matrices are computed on
 * request, so a direct write shows in the next get_matrix. A changed fov reaches the renderer only
 * through set_fov, which the updates call.
 */
#pragma once
// Cameras: heading, pitch and roll in degrees, a position kept negated (the
// eye is at minus `position`), an optional target and a field of view.

#include <cstdint>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class RenderObject;

class Camera {
 public:
  Camera();
  virtual ~Camera() = default;
  virtual void update(float dt, RenderObject* subject) = 0;
  // Does nothing here, so callers can set a speed through the base class; ChaseCamera overrides
  // it.
  virtual void set_speed(float) {}

  // Stores the angle as given; only the add_ methods wrap it.
  void set_heading(float degrees) { heading = degrees; }
  void set_pitch(float degrees) { pitch = degrees; }
  void set_roll(float degrees) { roll = degrees; }
  void add_heading(float degrees);
  void add_pitch(float degrees);
  void add_roll(float degrees);
  void set_position(const Vector4& p) { position = p; }
  void set_position_xyz(float x, float y, float z) { position = Vector4(x, y, z, 0.0f); }
  void translate(const Vector4& v);
  void move(float dx, float dy, float dz);

  // transpose(R) x T(position), R = from_euler_zyx of the angles.
  void get_matrix(Matrix4& out) const;
  void get_rotation(Matrix3& out) const;
  void get_forward(Vector4& out) const;
  // The stored distance for dolly and orbit, not one measured from position.
  float get_distance() const { return distance; }
  // Leaves target and distance in place; dolly and orbit go back to moving along the camera's own
  // axes.
  void clear_target() { has_target = 0; }
  void set_fov(float degrees);

  void look_at(const Vector4& point);
  void set_target(const Vector4& point, float dist);
  void set_target_point(const Vector4& point);
  void dolly(float amount);
  void orbit(float degrees);
  void approach(const Vector4& goal, const Matrix3& orientation, const Vector3& offset, float max_step);

  float heading;
  float pitch;
  float roll;
  uint8_t has_target;
  // In the same negated space as position, and meaningful only while has_target is set.
  Vector4 target;
  float distance;
  Vector4 position;
  float fov;

 protected:
  Matrix3 angles_matrix() const;
};

class FixedCamera : public Camera {
 public:
  // angles: x roll, y pitch, z heading.
  FixedCamera(const Vector4& position, const Vector3& angles);
  void update(float dt, RenderObject* subject) override;
};

class ChaseCamera : public Camera {
 public:
  ChaseCamera(const Vector3& offset, float speed);
  void update(float dt, RenderObject* subject) override;
  void set_speed(float s) override { speed = s; }
  void snap_to_subject(const RenderObject* subject);

  // Turned by the subject's orientation and added in negated space, so the eye sits on the
  // opposite side of the subject from this vector.
  Vector3 offset;
  // Distance covered per unit of dt, used as the step limit for approach.
  float speed;
  Vector3 look_offset{0, 0, 1};
};

class LookAtCamera : public Camera {
 public:
  explicit LookAtCamera(const Vector4& position);
  void update(float dt, RenderObject* subject) override;
};

class ZoomLookAtCamera : public Camera {
 public:
  ZoomLookAtCamera(const Vector4& position, float max_fov, float min_fov, float fov_scale, float fov_rate,
                   float fov_offset);
  void update(float dt, RenderObject* subject) override;

  float min_fov;
  float max_fov;
  // Divided by the distance, then fov_offset is added: 600 at distance 20 with offset 10 asks for
  // 40 degrees, before clamping to min_fov and max_fov.
  float fov_scale;
  float fov_offset;
  float fov_rate;
  // Only z is read here, as a height above the subject.
  Vector3 look_offset{0, 0, 1};
};

class FovCamera : public Camera {
 public:
  FovCamera(const Vector4& position, float value, const Vector4& a, const Vector4& b);
  void update(float dt, RenderObject* subject) override;

  float value;
  Vector4 first;
  Vector4 second;
};
