/*
 * Keeps matrices by type with a dirty flag, which reset and a set of types 0 to 2 raise and
 * callers lower through set_dirty.
 */
#pragma once
// The render matrices: a global table of named 4x4 matrices.

#include <cstdint>

#include "engine/math/matrix4.h"

enum RenderMatrixType : int32_t {
  RENDER_MATRIX_WORLD = 0,
  RENDER_MATRIX_CAMERA = 1,
  RENDER_MATRIX_WORLD_VIEW = 8,
  RENDER_MATRIX_COUNT = 11
};

class RMatrix {
 public:
  RMatrix();
  void reset();
  void set(int32_t type, const Matrix4& m);
  const Matrix4& get(int32_t type) const;
  uint8_t is_dirty() const { return dirty; }
  void set_dirty(uint8_t value) { dirty = value; }

 private:
  Matrix4 slots[RENDER_MATRIX_COUNT][2];
  uint8_t dirty = 1;
};

extern RMatrix render_matrices;
