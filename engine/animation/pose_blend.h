#pragma once
// Blending of two poses of a skeleton, four nodes at a time in SIMD lanes.

#include "engine/animation/skeletal.h"

// poses[i] becomes the interpolation from from[i] to poses[i] by weights[i],
// for i < count: the position linearly, the rotation by skeletal_slerp after
// the target is turned onto the shorter arc (negated when its dot product
// with the start is negative). The sines and arc cosines are evaluated in
// double precision and rounded to float where the scalar form rounds them.
void blend_poses(const NodePose* from, NodePose* poses, const float* weights, int count);
