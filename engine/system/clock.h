#pragma once
// The engine's frame timer.

#include <memory>

class Clock {
 public:
  virtual ~Clock() = default;
  // previous = current; returns current. The base never advances by itself.
  virtual float elapsed();
  // Returns the current reading and sets both readings to 0.
  virtual float restart();

  float previous = 0.0f;
  float current = 0.0f;
};

// The platform's frame timer, started; null when it cannot be made.
std::unique_ptr<Clock> create_frame_clock();
