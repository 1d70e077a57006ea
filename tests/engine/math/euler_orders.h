/*
 * Lets one loop run the same checks over the six from/to pairs of Matrix3 and Matrix4. A row holds
 * member function pointers, called as (m.*o.from3)(a, b, c), together with the axis indices that
 * reference_euler uses to build the expected matrix.
 */
#pragma once
// The six Euler orders of both matrix types, as a table for the tests.

#include <Eigen/Dense>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"

struct EulerOrder {
  const char* name;
  void (Matrix3::*from3)(float, float, float);
  bool (Matrix3::*to3)(float&, float&, float&) const;
  void (Matrix4::*from4)(float, float, float);
  bool (Matrix4::*to4)(float&, float&, float&) const;
  int axes[3];   // 0 x, 1 y, 2 z, first-named first
  // In RA(a) RB(b) RC(c) the element at row A, column C is sin b or -sin b, so row and col equal
  // axes[0] and axes[2]. For xyz, m02 = sin b; for xzy, m01 = -sin b.
  int row, col;  // the element tested against +-1
};

inline const EulerOrder EULER_ORDERS[] = {
    {"xyz",
     &Matrix3::from_euler_xyz,
     &Matrix3::to_euler_xyz,
     &Matrix4::from_euler_xyz,
     &Matrix4::to_euler_xyz,
     {0, 1, 2},
     0,
     2},
    {"xzy",
     &Matrix3::from_euler_xzy,
     &Matrix3::to_euler_xzy,
     &Matrix4::from_euler_xzy,
     &Matrix4::to_euler_xzy,
     {0, 2, 1},
     0,
     1},
    {"yxz",
     &Matrix3::from_euler_yxz,
     &Matrix3::to_euler_yxz,
     &Matrix4::from_euler_yxz,
     &Matrix4::to_euler_yxz,
     {1, 0, 2},
     1,
     2},
    {"yzx",
     &Matrix3::from_euler_yzx,
     &Matrix3::to_euler_yzx,
     &Matrix4::from_euler_yzx,
     &Matrix4::to_euler_yzx,
     {1, 2, 0},
     1,
     0},
    {"zxy",
     &Matrix3::from_euler_zxy,
     &Matrix3::to_euler_zxy,
     &Matrix4::from_euler_zxy,
     &Matrix4::to_euler_zxy,
     {2, 0, 1},
     2,
     1},
    {"zyx",
     &Matrix3::from_euler_zyx,
     &Matrix3::to_euler_zyx,
     &Matrix4::from_euler_zyx,
     &Matrix4::to_euler_zyx,
     {2, 1, 0},
     2,
     0},
};

// RA(a) RB(b) RC(c) from Eigen's own rotations.
inline Eigen::Matrix3d reference_euler(const EulerOrder& o, double a, double b, double c) {
  auto axis = [](int i) { return Eigen::Vector3d::Unit(i); };
  // Multiplying two AngleAxisd values gives a quaternion, so the matrix is formed once, at the
  // end. Applied to a column vector, the rightmost turn, c, acts first.
  return (Eigen::AngleAxisd(a, axis(o.axes[0])) * Eigen::AngleAxisd(b, axis(o.axes[1])) *
          Eigen::AngleAxisd(c, axis(o.axes[2])))
      .toRotationMatrix();
}
