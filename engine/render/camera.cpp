/*
 * Turns camera state into view matrices and moves it by hand, around a target or after a subject.
 * Points given to look_at and the target methods must be in the same negated space as position, so
 * the subject cameras negate a subject's coordinates first. The update methods aim or move the
 * camera and hand the field of view to the renderer through set_fov; matrices are built from the
 * current angles whenever they are asked for.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/math/math_util.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/system/base/engine.h"

namespace {

constexpr float FULL_TURN = 360.0f;
constexpr float NORMALIZE_TOLERANCE = 0.000001f;

// Adds or removes whole turns: -30 becomes 330 and 725 becomes 5. Infinity has to be turned away
// first, because subtracting 360 from it changes nothing and the loop would not end. fmod keeps
// the sign, so a large negative value still needs the last loop.
void wrap_degrees(float& a) {
  if (!std::isfinite(a)) return;
  if (a >= FULL_TURN || a < 0.0f) {
    // One remainder for large values, then the loops settle the edges.
    if (std::fabs(a) > 4.0f * FULL_TURN) a = std::fmod(a, FULL_TURN);
    while (a >= FULL_TURN) a -= FULL_TURN;
    while (a < 0.0f) a += FULL_TURN;
  }
}

Vector4 unit(Vector4 v) {
  v.normalize(NORMALIZE_TOLERANCE);
  return v;
}

// point + dir x length, x y z; w of `keep`.
Vector4 along(const Vector4& point, const Vector4& dir, float length, float keep_w) {
  return Vector4(point.x + dir.x * length, point.y + dir.y * length, point.z + dir.z * length, keep_w);
}

Matrix3 rotation_of(const RenderObject* o) {
  Matrix3 r;
  r.from_quaternion(o->orientation);
  return r;
}

}  // namespace

Camera::Camera()
    : heading(0),
      pitch(0),
      roll(0),
      has_target(0),
      target(),
      distance(8.0f),
      position(0, 0, 0, 0),
      fov(60.0f) {}

void Camera::add_heading(float d) {
  heading += d;
  wrap_degrees(heading);
}
void Camera::add_pitch(float d) {
  pitch += d;
  wrap_degrees(pitch);
}
void Camera::add_roll(float d) {
  roll += d;
  wrap_degrees(roll);
}

void Camera::translate(const Vector4& v) { position.add(v.x, v.y, v.z); }
void Camera::move(float dx, float dy, float dz) { position.add(dx, dy, dz); }

// Left untransposed so that its columns can serve as direction vectors for get_forward, dolly and
// orbit; the view matrices use the transpose.
Matrix3 Camera::angles_matrix() const {
  Matrix3 r;
  r.from_euler_zyx(heading * DEG_TO_RAD, pitch * DEG_TO_RAD, roll * DEG_TO_RAD);
  return r;
}

void Camera::get_matrix(Matrix4& out) const {
  Matrix4 r;
  r.from_euler_zyx(heading * DEG_TO_RAD, pitch * DEG_TO_RAD, roll * DEG_TO_RAD);
  Matrix4 t;
  t.set_translation(position.x, position.y, position.z);
  // The translation applies first, then the inverse rotation. Because position is already the
  // negated eye, it goes into the translation without a sign change.
  out = r.transposed() * t;
}

void Camera::get_rotation(Matrix3& out) const { out = angles_matrix().transposed(); }

void Camera::get_forward(Vector4& out) const {
  angles_matrix().get_column(1, out);
  out.w = 0.0f;
}

void Camera::set_fov(float degrees) {
  if (degrees != fov) fov = degrees;
  // Told even when the value is unchanged, so an update that calls set_fov(fov) makes the renderer
  // follow this camera after another one was in use.
  if (Engine::renderer) Engine::renderer->set_fov(degrees);
}

// Takes the angles from the vector position to point and leaves roll alone. Both ends are negated,
// so in world terms the vector runs from the point looked at to the eye.
void Camera::look_at(const Vector4& point) {
  Vector4 d(point.x - position.x, point.y - position.y, point.z - position.z, 0.0f);
  float azimuth = 0, polar = 0;
  d.to_spherical(&azimuth, &polar, nullptr);
  heading = RAD_TO_DEG * azimuth;
  pitch = RAD_TO_DEG * polar;
}

void Camera::set_target(const Vector4& point, float dist) {
  has_target = 1;
  target = point;
  distance = dist;
  // Aiming before the move is enough: for a positive distance the camera then slides along the
  // same line through the target, so the angles still hold.
  look_at(point);
  Vector4 dir = unit(Vector4(position.x - point.x, position.y - point.y, position.z - point.z));
  position = along(point, dir, distance, position.w);
}

// Keeps the stored distance, which need not match where the camera is. With distance 8 and the
// camera 20 away, dolly(1) places it 9 from the target.
void Camera::set_target_point(const Vector4& point) {
  has_target = 1;
  target = point;
  look_at(point);
}

void Camera::dolly(float amount) {
  if (has_target) {
    distance += amount;
    Vector4 dir = unit(Vector4(position.x - target.x, position.y - target.y, position.z - target.z));
    position = along(target, dir, distance, position.w);
  } else {
    Vector3 c = angles_matrix().get_column(0);
    position.add(amount * c.x, amount * c.y, amount * c.z);
  }
}

// With a target, swings the camera round it at the stored distance. Without one, the argument is
// used as a length along the second axis of the angles matrix.
void Camera::orbit(float degrees) {
  if (has_target) {
    Vector4 dir = unit(Vector4(position.x - target.x, position.y - target.y, position.z - target.z));
    Matrix3 turn;
    turn.from_euler_zxy(degrees * DEG_TO_RAD, 0.0f, 0.0f);
    dir = turn * dir;
    position = along(target, dir, distance, position.w);
    // The swing changed the line to the target, so the angles must be taken again from the new
    // position.
    look_at(target);
  } else {
    Vector3 c = angles_matrix().get_column(1);
    position.add(degrees * c.x, degrees * c.y, degrees * c.z);
  }
}

void Camera::approach(const Vector4& goal, const Matrix3& orientation, const Vector3& offset,
                      float max_step) {
  Vector3 o = orientation * offset;
  Vector3 step(goal.x + o.x - position.x, goal.y + o.y - position.y, goal.z + o.z - position.z);
  float len = step.length();
  // Shortens the step without turning it: a length of 10 with max_step 2 is scaled by 0.2. A
  // shorter step is taken whole, so the camera lands on the goal and does not overshoot.
  if (len > max_step) step *= max_step / len;
  position.add(step.x, step.y, step.z);
}

FixedCamera::FixedCamera(const Vector4& p, const Vector3& angles) {
  position = p;
  roll = angles.x;
  pitch = angles.y;
  heading = angles.z;
}

void FixedCamera::update(float, RenderObject*) { set_fov(fov); }

ChaseCamera::ChaseCamera(const Vector3& o, float s) : offset(o), speed(s) {}

void ChaseCamera::update(float dt, RenderObject* subject) {
  set_fov(fov);
  if (!subject) return;
  const Vector4& S = subject->position;
  const Matrix3 R = rotation_of(subject);
  // The goal is in negated space, so subtracting look_offset.z raises the eye: a subject at height
  // 2 with the default offset of 1 gives -3, an eye height of 3 before the rotated offset is
  // added.
  approach(Vector4(-S.x, -S.y, -S.z - look_offset.z, S.w), R, offset, dt * speed);
  Vector3 l = R * look_offset;
  look_at(Vector4(-(S.x + l.x), -(S.y + l.y), -(S.z + l.z), S.w));
}

// Jumps to the offset position with no step limit and leaves the angles as they were; the next
// update aims the camera.
void ChaseCamera::snap_to_subject(const RenderObject* subject) {
  if (!subject) return;
  Vector3 o = rotation_of(subject) * offset;
  const Vector4& S = subject->position;
  position = Vector4(o.x - S.x, o.y - S.y, o.z - S.z, 0.0f);
}

LookAtCamera::LookAtCamera(const Vector4& p) { position = p; }

void LookAtCamera::update(float, RenderObject* subject) {
  set_fov(fov);
  if (!subject) return;
  const Vector4& S = subject->position;
  look_at(Vector4(-S.x, -S.y, -S.z - 1.0f, S.w));
}

ZoomLookAtCamera::ZoomLookAtCamera(const Vector4& p, float max_f, float min_f, float scale, float rate,
                                   float offset)
    : min_fov(min_f), max_fov(max_f), fov_scale(scale), fov_offset(offset), fov_rate(rate) {
  position = p;
}

void ZoomLookAtCamera::update(float dt, RenderObject* subject) {
  if (!subject) {
    set_fov(fov);
    return;
  }
  const Vector4& S = subject->position;
  Vector4 aim(-S.x, -S.y, -S.z - look_offset.z, S.w);
  look_at(aim);
  // Both points are negated, which leaves the distance between them the same as in the world.
  float dist = Vector4(position.x - aim.x, position.y - aim.y, position.z - aim.z).length();
  // At the aim point itself the widest view is wanted.
  float wanted = dist > 0.0f ? fov_scale / dist + fov_offset : max_fov;
  if (wanted < min_fov) wanted = min_fov;
  if (wanted > max_fov) wanted = max_fov;
  // Limits the change to fov_rate per unit of dt. At rate 30 and dt 0.1 a view of 60 heading for
  // 40 becomes 57, and the last partial step lands exactly on the wanted value.
  float step = fov_rate * dt;
  float next = fov;
  if (std::fabs(wanted - fov) <= step) next = wanted;
  else next = wanted > fov ? fov + step : fov - step;
  set_fov(next);
}

FovCamera::FovCamera(const Vector4& p, float v, const Vector4& a, const Vector4& b)
    : value(v), first(a), second(b) {
  position = p;
}

void FovCamera::update(float, RenderObject*) { set_fov(fov); }
