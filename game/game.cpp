#include "game/game.h"

#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/platform/clock.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"

void game_init() {
  random_seed(plt::tick_count());
  game_context.init(nullptr);
  game_context.screen_state = SCREEN_LOGO_1;
  if (game_context.clock) game_context.clock->restart();
}

void update_game_frame() {
  in_game_frame = 1;
  if (game_context.clock) {
    frame_now = game_context.clock->tick();
    frame_step = game_context.clock->step;
  }
  if (Engine::input) Engine::input->poll();
  if (game_context.screen_state <= SCREEN_LAST) {
    // The screen of screen_state runs here.
  }
  in_game_frame = 0;
}

void game_shutdown() {
  // Every other game object is deleted first, in its fixed order.
  game_context.shutdown();
}
