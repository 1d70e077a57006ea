/*
 * Stores one current matrix per type. reset fills both entries of a slot with identity, while set
 * and get use the first.
 */
#include "engine/render/rmatrix.h"

#include "engine/system/base/fatal_error.h"

RMatrix render_matrices;

RMatrix::RMatrix() { reset(); }

void RMatrix::reset() {
  for (auto& slot : slots) slot[0] = slot[1] = Matrix4();  // identity, safe during static start-up
  dirty = 1;
}

void RMatrix::set(int32_t type, const Matrix4& m) {
  // The unsigned cast makes a negative type large, so one test covers both ends.
  if (static_cast<uint32_t>(type) > 10u)
    fatal_error("render/rmatrix", 171, "set::Unknown render matrix type.");
  slots[type][0] = m;
  if (type <= 2) dirty = 1;
}

const Matrix4& RMatrix::get(int32_t type) const {
  if (static_cast<uint32_t>(type) > 10u)
    fatal_error("render/rmatrix", 232, "get::Unknown render matrix type.");
  return slots[type][0];
}
