/*
 * Polls keyboard, mouse and up to two recognised pads, and keeps the current and the previous
 * reading of each, from which the getters derive edges and deltas. create_devices matches the
 * attached pads against KNOWN_PADS and sets up their calibration. Each poll shifts current to
 * previous, reads the devices, and then lays keyboard keys over both pad slots, so a slot works
 * without a pad. Getters only look at the stored state, apart from the cursor and window calls and
 * the focus tests, so poll must run once per frame for edges to mean anything.
 */
#include "engine/input/pcgl/plt_input.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/window.h"
#include "engine/system/base/engine.h"

// The interface header repeats these codes as its own constants; this stops the build if they
// drift from the platform's.
static_assert(KEY_BACK == plt::VK_BACK && KEY_RETURN == plt::VK_RETURN && KEY_ESCAPE == plt::VK_ESCAPE);

namespace {

// Byte i of a product GUID: product and vendor in the first four, low byte first, then six zeros
// and "PIDVID". Vendor 0x8631 with product 0x1128 begins 31 86 28 11.
constexpr std::uint8_t guid_of(std::uint16_t vendor, std::uint16_t product, int i) {
  constexpr std::uint8_t tail[8] = {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
  std::uint32_t d1 = (std::uint32_t(product) << 16) | vendor;
  return i < 4 ? std::uint8_t(d1 >> (8 * i)) : i < 8 ? 0 : tail[i - 8];
}

#define PAD_GUID(v, p)                                                                                 \
  {                                                                                                    \
    guid_of(v, p, 0), guid_of(v, p, 1), guid_of(v, p, 2), guid_of(v, p, 3), guid_of(v, p, 4),          \
        guid_of(v, p, 5), guid_of(v, p, 6), guid_of(v, p, 7), guid_of(v, p, 8), guid_of(v, p, 9),      \
        guid_of(v, p, 10), guid_of(v, p, 11), guid_of(v, p, 12), guid_of(v, p, 13), guid_of(v, p, 14), \
        guid_of(v, p, 15)                                                                              \
  }

// Positions in the axes array of a pad state, used by the table below.
constexpr std::uint32_t AXIS_X = 0;
constexpr std::uint32_t AXIS_Y = 1;
constexpr std::uint32_t AXIS_Z = 2;
constexpr std::uint32_t AXIS_RZ = 5;
constexpr std::uint32_t AXIS_SLIDER0 = 6;

// Without a keyboard source every key reads as up.
bool on(plt::KeyboardSource* keys, int vk) { return keys && keys->key_state(vk) != 0; }

}  // namespace

// Each row holds the GUID, the masks of buttons 0 to 17, the starting dead zone, the axis centre,
// and the axes that feed stick 1 x and y, then stick 2 x and y. The order of the rows matters,
// since read_pad treats the second one specially.
const KnownPad KNOWN_PADS[NUM_KNOWN_PADS] = {
    {PAD_GUID(0x8631, 0x1128),
     {0x10, 0x20, 0x40, 0x80, 0x1, 0x2, 0x4, 0x8, 0x100, 0x800, 0x200, 0x400, 0x1000, 0x2000, 0x4000, 0x8000,
      0x8000, 0x8000},
     327.67f,
     0x7FFF,
     {AXIS_X, AXIS_Y, AXIS_RZ, AXIS_Z}},
    {PAD_GUID(0x2222, 0x4020),
     {0x1000, 0x4000, 0x8000, 0x2000, 0x40, 0x20, 0x80, 0x10, 0x100, 0x100, 0x800, 0x8, 0x2, 0x4, 0x1, 0x200,
      0x400, 0x400},
     544.0f,
     0x7FFF,
     {AXIS_X, AXIS_Y, AXIS_RZ, AXIS_SLIDER0}},
};

// Maps a raw reading to -1..1 and widens the calibration as the stick travels further than seen
// before. With centre 32767 and extremes 0 and 65535 the half range is 32767 and the dead zone
// 3276.7, so 49151 gives 16384 / 32767, about 0.5.
float normalise_axis(std::uint32_t raw, std::uint32_t centre, AxisCalibration& cal) {
  bool moved = false;
  if (raw < cal.min) {
    cal.min = raw;
    moved = true;
  } else if (raw > cal.max) {
    cal.max = raw;
    moved = true;
  }
  if (moved) {
    // The shorter side sets the range so that both directions can reach full deflection; the clamp
    // cuts the longer one.
    cal.half_range = std::min(centre - cal.min, cal.max - centre);
    // The dead zone is a tenth of the range but never shrinks below its earlier value.
    cal.dead_zone = std::max(0.1f * float(cal.half_range), cal.dead_zone);
  }
  // Widened to signed 64 bits, because the unsigned difference would wrap for readings below the
  // centre.
  std::int64_t v = std::int64_t(raw) - std::int64_t(centre);
  float fv = float(v);
  if (-cal.dead_zone <= fv && fv <= cal.dead_zone) return 0.0f;
  // Avoids a division by zero while one side has no travel yet.
  if (cal.half_range == 0) return fv < 0 ? -1.0f : 1.0f;
  return std::clamp(fv / float(cal.half_range), -1.0f, 1.0f);
}

// The hat angle is in hundredths of a degree clockwise from up, so 4500 is up and right together.
// Any other value, a centred hat included, sets no bits.
PadBits pov_bits(std::uint32_t pov) {
  switch (pov) {
    case 0: return PAD_UP;
    case 4500: return PAD_UP | PAD_RIGHT;
    case 9000: return PAD_RIGHT;
    case 13500: return PAD_RIGHT | PAD_DOWN;
    case 18000: return PAD_DOWN;
    case 22500: return PAD_DOWN | PAD_LEFT;
    case 27000: return PAD_LEFT;
    case 31500: return PAD_LEFT | PAD_UP;
    default: return 0;
  }
}

PltInput::PltInput(void* app_instance, plt::Window* window)
    : PltInput(app_instance, window,
               InputSources{&plt::system_keyboard(), &plt::system_mouse(), &plt::system_pads()}) {}

// The source pointers must stay valid until this object is gone, since the destructor still calls
// through them.
PltInput::PltInput(void* app_instance, plt::Window* window, const InputSources& sources)
    : app_instance_(app_instance), window_(window), sources_(sources) {
  // Inside a constructor this virtual call runs PltInput's own version, even when a derived class
  // overrides it.
  create_devices();
}

PltInput::~PltInput() { release_devices(); }

void PltInput::create_devices() {
  // The joystick service stands for the device enumeration; without it there
  // are no pads, but keyboard and mouse still work.
  plt::PadInstance found[2];
  // The first two recognised pads win, in the order listed, and their place here becomes the pad
  // number.
  const KnownPad* found_known[2] = {nullptr, nullptr};
  int found_count = 0;
  if (sources_.pads && sources_.pads->start()) {
    // Records that the service started, so that release_devices stops it only in that case.
    direct_input_ = true;
    for (const plt::PadInstance& pad : sources_.pads->attached()) {
      for (const KnownPad& known : KNOWN_PADS) {
        if (std::memcmp(pad.product_guid, known.product_guid, 16) == 0) {
          if (found_count < 2) {
            found[found_count] = pad;
            found_known[found_count] = &known;
            ++found_count;
          }
          break;
        }
      }
    }
  }

  keyboard_device_ = true;
  // With both sets zero, a key already held down counts as pressed on the first poll.
  std::memset(current_keys_, 0, sizeof current_keys_);
  std::memset(previous_keys_, 0, sizeof previous_keys_);

  if (sources_.mouse) {
    mouse_device_ = true;
    sources_.mouse->acquire();
  }

  for (int i = 0; i < found_count; ++i) {
    PadDevice& pad = pads_[i];
    pad.device = sources_.pads->create(found[i]);
    // One pad that cannot be created undoes the whole set-up, keyboard and mouse flags included.
    // map_keyboard still works then, as it asks the key source directly.
    if (!pad.device) {
      release_devices();
      return;
    }
    pad.known = found_known[i];
    std::uint32_t centre = pad.known->centre;
    for (AxisCalibration& cal : pad.calibration) {
      // Starts with a narrow range that real travel widens: a centre of 32767 gives 24573 to 40955
      // and a half range of 8188, the smaller of 8194 and 8188.
      cal.min = (centre >> 2) * 3;
      cal.max = (centre >> 2) * 5;
      cal.half_range = std::min(centre - cal.min, cal.max - centre);
      cal.dead_zone = pad.known->dead_zone;
    }
  }
}

// Each step is guarded by a flag or pointer that is then cleared, so a second call, such as the
// destructor's after a failed create_devices, does nothing. Pads are let go before the service
// that created them stops.
void PltInput::release_devices() {
  keyboard_device_ = false;
  if (mouse_device_ && sources_.mouse) sources_.mouse->unacquire();
  mouse_device_ = false;
  for (PadDevice& pad : pads_) {
    if (pad.device) {
      pad.device->unacquire();
      pad.device.reset();
    }
  }
  if (direct_input_ && sources_.pads) sources_.pads->stop();
  direct_input_ = false;
}

void PltInput::poll() {
  typed_.clear();
  // Without focus the typed text is taken and dropped, so it does not turn up later. Clearing both
  // sets of pad bits keeps the loss of focus from looking like a release.
  if (!EngineConfig::has_focus) {
    if (sources_.keys) {
      sources_.keys->take_text();
      sources_.keys->end_reading();
    }
    for (PadDevice& pad : pads_) {
      pad.previous_bits = 0;
      pad.current_bits = 0;
    }
    return;
  }

  if (keyboard_device_) {
    // The copy must come before the clear, or the edges would be lost.
    std::memcpy(previous_keys_, current_keys_, sizeof current_keys_);
    std::memset(current_keys_, 0, sizeof current_keys_);
    if (sources_.keys)
      for (int vk = 0; vk < 256; ++vk) current_keys_[vk] = sources_.keys->key_state(vk);
    if (sources_.keys) typed_ = sources_.keys->take_text();
  }

  if (mouse_device_) {
    previous_buttons_ = current_buttons_;
    previous_motion_x_ = current_motion_x_;
    previous_motion_y_ = current_motion_y_;
    current_buttons_ = 0;
    current_motion_x_ = 0.0f;
    current_motion_y_ = 0.0f;
    plt::MouseReading m;
    bool ok = sources_.mouse->read(m);
    // A failed read gets one new acquire and one retry. If that fails too, buttons and motion stay
    // zero for this poll, and a held button counts as released.
    if (!ok && sources_.mouse->acquire()) ok = sources_.mouse->read(m);
    if (ok) {
      current_motion_x_ = float(m.dx);
      current_motion_y_ = float(m.dy);
      if (m.down[0]) current_buttons_ |= 1;
      if (m.down[1]) current_buttons_ |= 2;
    }
  }

  for (int p = 0; p < 2; ++p) {
    PadDevice& pad = pads_[p];
    // Runs for slots without a device as well, because the keyboard feeds both. Current values are
    // zeroed first, since the steps below only add bits.
    pad.previous_bits = pad.current_bits;
    std::memcpy(pad.previous_axes, pad.current_axes, sizeof pad.current_axes);
    pad.current_bits = 0;
    std::memset(pad.current_axes, 0, sizeof pad.current_axes);
    if (pad.device) read_pad(pad);
    map_keyboard(p, pad);
  }
  // Comes last because map_keyboard still queries the key source.
  if (sources_.keys) sources_.keys->end_reading();
}

void PltInput::read_pad(PadDevice& pad) {
  // A successful acquire is enough to go on to the read; when both fail the pad keeps the zeros
  // poll gave it.
  if (!pad.device->poll() && !pad.device->acquire()) return;
  plt::JoyState state;
  if (!pad.device->read(state)) return;
  // Several buttons may share a mask: in the first table row buttons 15, 16 and 17 all set 0x8000.
  for (int b = 0; b < 18; ++b)
    if (state.buttons[b]) pad.current_bits |= pad.known->button_masks[b];
  pad.current_bits |= pov_bits(state.pov[0]);
  for (int a = 0; a < 4; ++a) {
    std::uint32_t index = pad.known->axis_index[a];
    // An index beyond the axis array reads as the centre, which normalises to 0.
    std::uint32_t raw = index < plt::PAD_AXIS_COUNT ? std::uint32_t(state.axes[index]) : pad.known->centre;
    pad.current_axes[a] = normalise_axis(raw, pad.known->centre, pad.calibration[a]);
  }
  // Flips the y axes so that up is positive, as map_keyboard has it for the up key.
  pad.current_axes[1] = -pad.current_axes[1];
  pad.current_axes[3] = -pad.current_axes[3];
  // Comparing addresses works because known points into the table itself.
  if (pad.known == &KNOWN_PADS[1]) pad.current_axes[2] = -pad.current_axes[2];
}

bool PltInput::left_click_inside() {
  // Only the left button alone counts: with the right one also down the value is 3. poll reads the
  // mouse before the pads, so this is the current click.
  if (current_buttons_ != 1 || !EngineConfig::has_focus || !sources_.mouse) return false;
  return sources_.mouse->cursor_in_client(window_, nullptr, nullptr);
}

void PltInput::map_keyboard(int pad_number, PadDevice& pad) {
  plt::KeyboardSource* k = sources_.keys;
  if (pad_number == 0) {
    if (on(k, plt::VK_UP)) pad.current_bits |= PAD_UP;
    if (on(k, plt::VK_DOWN)) pad.current_bits |= PAD_DOWN;
    if (on(k, plt::VK_LEFT)) pad.current_bits |= PAD_LEFT;
    if (on(k, plt::VK_RIGHT)) pad.current_bits |= PAD_RIGHT;
    if (on(k, plt::VK_RETURN) || left_click_inside()) pad.current_bits |= PAD_SELECT;
    if (on(k, plt::VK_ESCAPE)) pad.current_bits |= PAD_BACK;
    if (on(k, plt::VK_F2)) pad.current_bits |= PAD_F2;
    if (on(k, plt::VK_F1)) pad.current_bits |= PAD_F1;
    if (on(k, plt::VK_F3)) pad.current_bits |= PAD_F3;
    // Keys overwrite the stick value, and the later line wins: left and right held together give
    // -1, as do up and down.
    if (on(k, plt::VK_RIGHT)) pad.current_axes[0] = 1.0f;
    if (on(k, plt::VK_LEFT)) pad.current_axes[0] = -1.0f;
    if (on(k, plt::VK_UP)) pad.current_axes[1] = 1.0f;
    if (on(k, plt::VK_DOWN)) pad.current_axes[1] = -1.0f;
  } else {
    // The second pad uses the numeric keypad, with 5 above 1, 2 and 3 as the arrow cross.
    if (on(k, plt::VK_NUMPAD5)) pad.current_bits |= PAD_UP;
    if (on(k, plt::VK_NUMPAD2)) pad.current_bits |= PAD_DOWN;
    if (on(k, plt::VK_NUMPAD1)) pad.current_bits |= PAD_LEFT;
    if (on(k, plt::VK_NUMPAD3)) pad.current_bits |= PAD_RIGHT;
    if (on(k, plt::VK_NUMPAD3)) pad.current_axes[0] = 1.0f;
    if (on(k, plt::VK_NUMPAD1)) pad.current_axes[0] = -1.0f;
    if (on(k, plt::VK_NUMPAD5)) pad.current_axes[1] = 1.0f;
    if (on(k, plt::VK_NUMPAD2)) pad.current_axes[1] = -1.0f;
  }
}

PadBits PltInput::pad_bits(std::uint16_t pad) { return pad < 2 ? pads_[pad].current_bits : 0; }

// Bits set now but not one poll earlier: going from 0x1040 to 0x1020 gives pressed 0x20 and
// released 0x40.
PadBits PltInput::pad_pressed(std::uint16_t pad) {
  return pad < 2 ? pads_[pad].current_bits & ~pads_[pad].previous_bits : 0;
}

PadBits PltInput::pad_released(std::uint16_t pad) {
  return pad < 2 ? pads_[pad].previous_bits & ~pads_[pad].current_bits : 0;
}

std::int32_t PltInput::pad_query(std::uint16_t, std::int32_t) { return 0; }

float PltInput::axis(std::uint16_t pad, int a) const { return pad < 2 ? pads_[pad].current_axes[a] : 0.0f; }

float PltInput::axis_delta(std::uint16_t pad, int a) const {
  // The change since the previous poll, so it runs from -2 to 2.
  return pad < 2 ? pads_[pad].current_axes[a] - pads_[pad].previous_axes[a] : 0.0f;
}

float PltInput::stick1_x_delta(std::uint16_t pad) { return axis_delta(pad, 0); }
float PltInput::stick1_y_delta(std::uint16_t pad) { return axis_delta(pad, 1); }
float PltInput::stick2_x_delta(std::uint16_t pad) { return axis_delta(pad, 2); }
float PltInput::stick2_y_delta(std::uint16_t pad) { return axis_delta(pad, 3); }
float PltInput::stick1_x(std::uint16_t pad) { return axis(pad, 0); }
float PltInput::stick1_y(std::uint16_t pad) { return axis(pad, 1); }
float PltInput::stick2_x(std::uint16_t pad) { return axis(pad, 2); }
float PltInput::stick2_y(std::uint16_t pad) { return axis(pad, 3); }

std::int16_t PltInput::key_pressed(int vk) {
  if (vk < 0 || vk >= 256) return 0;
  return std::int16_t(current_keys_[vk] & ~previous_keys_[vk]);
}

std::int16_t PltInput::key_state(int vk) { return vk >= 0 && vk < 256 ? current_keys_[vk] : 0; }

std::int16_t PltInput::key_released(int vk) {
  if (vk < 0 || vk >= 256) return 0;
  return std::int16_t(previous_keys_[vk] & ~current_keys_[vk]);
}

const std::int16_t* PltInput::key_states() { return current_keys_; }

std::uint32_t PltInput::mouse_buttons() { return current_buttons_; }

std::uint32_t PltInput::mouse_pressed() {
  // Without focus poll leaves the button sets as they were, so the last edge would be reported
  // again and again but for this test.
  return EngineConfig::has_focus ? current_buttons_ & ~previous_buttons_ : 0;
}

std::uint32_t PltInput::mouse_released() {
  return EngineConfig::has_focus ? previous_buttons_ & ~current_buttons_ : 0;
}

float PltInput::mouse_x() { return EngineConfig::has_focus ? current_motion_x_ : 0.0f; }
float PltInput::mouse_y() { return EngineConfig::has_focus ? current_motion_y_ : 0.0f; }
float PltInput::mouse_x_delta() {
  // The motion is already relative, so this is the change in motion between two polls, not a
  // distance.
  return EngineConfig::has_focus ? current_motion_x_ - previous_motion_x_ : 0.0f;
}
float PltInput::mouse_y_delta() {
  return EngineConfig::has_focus ? current_motion_y_ - previous_motion_y_ : 0.0f;
}

std::string_view PltInput::typed_text() { return typed_; }

bool PltInput::cursor_point(int* x, int* y) {
  int cx = 0;
  int cy = 0;
  // Without a mouse source the call is skipped and the point stays 0, 0.
  bool inside = sources_.mouse && sources_.mouse->cursor_in_client(window_, &cx, &cy);
  if (x) *x = cx;
  if (y) *y = cy;
  return inside;
}

bool PltInput::client_size(int* width, int* height) {
  int w = window_ ? window_->draw_width : 0;
  int h = window_ ? window_->draw_height : 0;
  if (width) *width = w;
  if (height) *height = h;
  return w > 0 && h > 0;
}

void PltInput::warp_cursor(int x, int y) {
  if (sources_.mouse) sources_.mouse->warp(window_, x, y);
}
