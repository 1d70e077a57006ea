#include "tests/play/driver/ride.h"

namespace play {

bool ride_over_the_start(Player& p, Seconds limit) {
  const Image standing = p.frame();
  // Two presses of Up: a trot, or a walk where the game took both in one
  // frame. Either reaches the line.
  p.tap("Up");
  p.tap("Up");
  return wait_until([&] { return box_change(standing, p.frame(), HUD_TIME) > 0.01; }, limit);
}

void back_over_the_line(Player& p) {
  // Down slows a gait by one and from a stand backs up; more presses keep
  // the horse backing. A press follows each new frame (the time moved on),
  // so that the game takes each as a press of its own, until the time stops.
  for (int i = 0; i < 1000; ++i) {
    const Image before = p.frame();
    p.tap("Down");
    if (!wait_until([&] { return box_change(before, p.frame(), HUD_TIME) > 0.01; }, Seconds(20))) break;
  }
}

}  // namespace play
