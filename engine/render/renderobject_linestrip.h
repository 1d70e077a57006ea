#pragma once
// A polyline of points drawn as grey line segments; the owner writes the
// points and the segment count.

#include <cstdint>
#include <memory>

#include "engine/render/renderobject.h"

constexpr int LINE_STRIP_MAX_POINTS = 127;
constexpr int LINE_STRIP_MAX_SEGMENTS = 256;

struct LineStripPoint {
  float x = 0, y = 0, z = 0;
  float extra[3] = {};
};

class RenderObjectLineStrip : public RenderObject {
 public:
  RenderObjectLineStrip();
  ~RenderObjectLineStrip() override;
  void reset() override;
  void release() override;
  void render() override;

  // The segments a draw takes: the count, limited to the stored points and
  // the draw buffer.
  int32_t drawn_segments() const;

  uint16_t counters[2] = {};
  int32_t num_segments = 0;
  LineStripPoint points[LINE_STRIP_MAX_POINTS];
  std::unique_ptr<Material> material;
};
