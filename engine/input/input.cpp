/*
 * Gives the answers of an input without keyboard, mouse or cursor: zero, empty or false, so that
 * an implementation overrides only what it has.
 */
#include "engine/input/input.h"

std::int16_t Input::key_pressed(int) { return 0; }
std::int16_t Input::key_state(int) { return 0; }
std::int16_t Input::key_released(int) { return 0; }

const std::int16_t* Input::key_states() {
  // Being static, the array outlives the call, and callers can index all 256 keys without a null
  // test.
  static const std::int16_t none[256] = {};
  return none;
}

std::uint32_t Input::mouse_buttons() { return 0; }
std::uint32_t Input::mouse_pressed() { return 0; }
std::uint32_t Input::mouse_released() { return 0; }
float Input::mouse_x() { return 0.0f; }
float Input::mouse_y() { return 0.0f; }
float Input::mouse_x_delta() { return 0.0f; }
float Input::mouse_y_delta() { return 0.0f; }
std::string_view Input::typed_text() { return {}; }

bool Input::cursor_point(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
  return false;
}

bool Input::client_size(int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  return false;
}

void Input::warp_cursor(int, int) {}
