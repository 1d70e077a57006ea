/*
 * Holds the record the screens share. init starts the heap charge, then makes the clock and the
 * sound manager; shutdown undoes these in reverse order, after which init may run again.
 */
#include "game/game_context.h"

#include <new>

#include "engine/audio/sound_player.h"
#include "engine/memory/mem_heap.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"

GameContext game_context;

const std::int32_t default_effects_level = volume_to_level(0.5f);
const std::int32_t default_music_level = volume_to_level(0.5f);

GameContext::GameContext() = default;
GameContext::~GameContext() = default;

std::unique_ptr<SoundPlayer> GameContext::swap_sound(std::unique_ptr<SoundPlayer> player) {
  sound.swap(player);
  // player now holds the former manager, or null if there was none.
  return player;
}

bool GameContext::init(Camera* camera) {
  if (initialised) return false;
  clock = nullptr;
  initialised = 0;
  replay_mode = 0;
  // From here on every allocation and release is charged to heap_bytes.
  mem_heap.push_category(&heap_bytes);
  // Zeroed before the clock and sound manager are made, so both are counted.
  heap_bytes = 0;
  reserved = 0;
  clock = new (std::nothrow) GameClock;
  sound = create_sound_player();
  if (sound) sound->init(main_window);
  screen_state = SCREEN_LOGO_1;
  saved_camera = camera;
  initialised = 1;
  return true;
}

void GameContext::shutdown() {
  sound.reset();
  if (clock) {
    clock->release();
    delete clock;
  }
  clock = nullptr;
  // Popped only if init pushed it.
  if (initialised) mem_heap.pop_category(&heap_bytes);
  initialised = 0;
  replay_mode = 0;
}
