/*
 * Turns the engine's float matrices and quaternions into Eigen doubles, so that a test can work
 * out the expected value at higher precision and compare the two with max_diff. from_eigen goes
 * the other way and rounds to float, for inputs built from Eigen rotations. TestRandom draws its
 * values from one generator whose state advances with each draw, so adding or moving a call in a
 * test changes the values that come after it.
 */
#pragma once
// Conversions to Eigen, the reference for the matrix and quaternion tests,
// and a fixed-seed source of test inputs.

#include <Eigen/Dense>
#include <random>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"

inline Eigen::Matrix3d to_eigen(const Matrix3& m) {
  Eigen::Matrix3d e;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) e(r, c) = m.m[r][c];
  return e;
}

inline Eigen::Matrix4d to_eigen(const Matrix4& m) {
  Eigen::Matrix4d e;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) e(r, c) = m.m[r][c];
  return e;
}

// Eigen's four-scalar constructor takes w first, while the engine's constructor takes it last.
inline Eigen::Quaterniond to_eigen(const Quaternion& q) { return Eigen::Quaterniond(q.w, q.x, q.y, q.z); }

inline Matrix3 from_eigen(const Eigen::Matrix3d& e) {
  Matrix3 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = static_cast<float>(e(r, c));
  return m;
}

inline Matrix4 from_eigen(const Eigen::Matrix4d& e) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(e(r, c));
  return m;
}

// Largest absolute element difference.
template <typename A, typename B>
double max_diff(const A& a, const B& b) {
  // The arguments may be unevaluated Eigen expressions such as ea * eb, hence the template
  // parameters; both must have the same dimensions.
  return (a - b).cwiseAbs().maxCoeff();
}

// Inputs drawn from a fixed seed, so every run sees the same cases.
class TestRandom {
 public:
  explicit TestRandom(unsigned seed = 12345) : gen_(seed) {}
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen_); }
  Matrix3 matrix3(float range = 2.0f) {
    Matrix3 m;
    for (auto& row : m.m)
      for (float& v : row) v = uniform(-range, range);
    return m;
  }
  Matrix4 matrix4(float range = 2.0f) {
    Matrix4 m;
    for (auto& row : m.m)
      for (float& v : row) v = uniform(-range, range);
    return m;
  }
  Quaternion unit_quaternion() {
    Eigen::Vector4d v;
    // Draws again until the point lies inside the unit ball, as the corners of the cube would
    // otherwise be favoured. Very short vectors are rejected too, because normalizing them would
    // magnify their rounding.
    do {
      v = Eigen::Vector4d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    } while (v.norm() < 1e-2 || v.norm() > 1.0);
    v.normalize();
    return Quaternion(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                      static_cast<float>(v[3]));
  }

 private:
  std::mt19937 gen_;
};
