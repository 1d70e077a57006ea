#pragma once
// The unit cube with corners at +-0.5: solid with coloured corners, or its
// twelve edges.

#include <cstdint>

#include "engine/render/renderobject.h"

// 12 lines, two points each.
extern const Vector4 BOX_EDGES[24];

// 12 triangles as immediate triangle arrays: 36 positions, 36 colours
// (four floats 0..255), 36 texture pairs.
struct BoxTriangles {
  Vector4 positions[36];
  float colours[36][4];
  float uvs[36][2];
};
extern const BoxTriangles BOX_TRIANGLES;

class RenderObjectBox : public RenderObject {
 public:
  RenderObjectBox();
  ~RenderObjectBox() override;
  void reset() override;
  void release() override;
  void render() override;
  void set_wireframe(uint8_t value) { wireframe = value; }

  uint8_t wireframe = 0;
};
