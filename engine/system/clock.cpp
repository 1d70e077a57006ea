/*
 * Hands out a stored reading; after either call previous and current are equal.
 */
#include "engine/system/clock.h"

float Clock::elapsed() {
  previous = current;
  return current;
}

float Clock::restart() {
  float r = current;
  previous = 0.0f;
  current = 0.0f;
  return r;
}
