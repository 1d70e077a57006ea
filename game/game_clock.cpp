/*
 * Turns the timer's running reading into a bounded frame step and a screen time that sums those
 * steps.
 */
#include "game/game_clock.h"

#include <new>

#include "engine/system/clock.h"

GameClock::GameClock() : timer(create_frame_clock()) {}

GameClock::~GameClock() { release(); }

float GameClock::tick() {
  // Without a timer the clock stands still and repeats its step.
  float t = timer ? timer->elapsed() : last;
  if (t > last) step = t - last;
  // A gap of 0.25 counts as 0.1, so total can fall behind the timer.
  if (step > MAX_FRAME_STEP) step = MAX_FRAME_STEP;
  last = t;
  total += step;
  return t;
}

void GameClock::restart() { total = 0.0f; }

void GameClock::reset() {
  if (timer) timer->restart();
  last = 0.0f;
  step = MAX_FRAME_STEP;
  total = 0.0f;
}

void GameClock::release() { timer.reset(); }
