#pragma once
// Up to six display lists from ".world" files; the one whose weight is
// largest is drawn, with the materials of the first.

#include <cstdint>
#include <memory>

#include "engine/render/renderobject.h"

constexpr int MAX_MORPH_TARGETS = 6;

class RenderObjectMorph : public RenderObject {
 public:
  RenderObjectMorph();
  ~RenderObjectMorph() override;
  void reset() override;
  void release() override;
  void render() override;
  // A target that cannot be opened or read is fatal. Indices outside
  // 0..5 load nothing.
  virtual void load_target(const char* name, int index);
  virtual void show_first_target();

  // The index of the target a draw picks: the largest weight among the
  // loaded targets, ties to the lower index; -1 with none loaded.
  int chosen_target() const;

  float weights[MAX_MORPH_TARGETS] = {};
  const uint8_t* current = nullptr;
  uint8_t num_targets = 0;
  const uint8_t* targets[MAX_MORPH_TARGETS] = {};
  uint32_t target_sizes[MAX_MORPH_TARGETS] = {};

 private:
  void free_targets();
  std::unique_ptr<uint8_t[]> buffers[MAX_MORPH_TARGETS];
};
