#pragma once
// The game's frame clock over the engine timer: the frame's time stamp, the
// frame step (never above MAX_FRAME_STEP) and the screen time.

#include <memory>

class Clock;

inline constexpr float MAX_FRAME_STEP = 0.1f;

class GameClock {
 public:
  GameClock();
  ~GameClock();
  // Once per frame: advances the clock and returns the timer reading.
  float tick();
  // Screen time back to 0.
  void restart();
  // Restarts the timer too.
  void reset();
  // Deletes the timer.
  void release();

  float last = 0.0f;
  float step = MAX_FRAME_STEP;
  float total = 0.0f;
  std::unique_ptr<Clock> timer;
};
