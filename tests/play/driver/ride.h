#pragma once
// A competition run ridden by what the HUD shows, whatever the frame rate:
// each key press waits for its effect on the run's time before the next.

#include "tests/play/driver/player.h"

namespace play {

// The run's time on the HUD.
inline const Box HUD_TIME{0.94, 0.82, 0.045, 0.025};

// From a stand in the chute, out at a walk or a trot until the run's time
// starts (the horse is over the start line); false when it never starts.
bool ride_over_the_start(Player& p, Seconds limit = Seconds(240));

// Reined back to a stand and backed over the start line again, one press of
// Down a new frame, until the time stops: the run is over (disqualified,
// before the barrels) and the standings follow.
void back_over_the_line(Player& p);

}  // namespace play
