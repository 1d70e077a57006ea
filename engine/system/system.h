#pragma once
// The engine's system base: creates the animation event dispatcher.

class System {
 public:
  virtual ~System() = default;
  virtual void init();
  virtual void deinit();
};
