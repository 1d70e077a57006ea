#pragma once
// The mouse: relative motion and buttons, and the cursor against the window.

#include <cstdint>

namespace plt {

struct Window;

// One read of the mouse: motion since the previous read and the buttons
// (down[0] left, down[1] right, down[2] middle).
struct MouseReading {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  bool down[3] = {};
};

class MouseSource {
 public:
  virtual ~MouseSource() = default;
  // Starts reading: motion is counted from here on.
  virtual bool acquire() = 0;
  virtual void unacquire() = 0;
  // False when the mouse is not acquired (or lost); the caller may acquire
  // and read again.
  virtual bool read(MouseReading& out) = 0;
  // The cursor position in the client's pixels (the display mode's, the
  // frame being fitted into the window), and whether it lies on the client
  // area (the picture, not the bars beside it), edges included.
  virtual bool cursor_in_client(const Window* window, int* x, int* y) = 0;
  // Moves the cursor to a point given in the client's pixels.
  virtual void warp(const Window* window, int x, int y) = 0;
};

// SDL's mouse.
MouseSource& system_mouse();

// A scripted mouse for tests.
class FakeMouse final : public MouseSource {
 public:
  bool acquire() override {
    acquired = acquire_works;
    ++acquire_calls;
    return acquired;
  }
  void unacquire() override { acquired = false; }
  bool read(MouseReading& out) override {
    if (!acquired) return false;
    out = next;
    next.dx = next.dy = 0;
    return true;
  }
  bool cursor_in_client(const Window*, int* x, int* y) override {
    if (x) *x = cursor_x;
    if (y) *y = cursor_y;
    return inside;
  }
  void warp(const Window*, int x, int y) override {
    cursor_x = x;
    cursor_y = y;
    ++warps;
  }

  MouseReading next;  // what the next read returns (motion then resets)
  bool acquired = false;
  bool acquire_works = true;
  int acquire_calls = 0;
  bool inside = true;
  int cursor_x = 0;
  int cursor_y = 0;
  int warps = 0;
};

}  // namespace plt
