/*
 * Each read tests Engine::input first, so a screen may poll before input exists; set_state only
 * stores the state, running nothing.
 */
#include "game/screens/screen_input.h"

#include "engine/system/base/engine.h"
#include "game/game_context.h"

PadBits pressed_bits() { return Engine::input ? Engine::input->pad_pressed(0) : 0; }
PadBits held_bits() { return Engine::input ? Engine::input->pad_bits(0) : 0; }
std::uint32_t mouse_pressed() { return Engine::input ? Engine::input->mouse_pressed() : 0; }
void set_state(ScreenState next) { game_context.screen_state = next; }
