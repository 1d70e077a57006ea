/*
 * Presents SDL joysticks, and scripted ones for tests, through one pair of interfaces. A source
 * must be started before the SDL pads can be listed or opened; the listing gives each pad an
 * instance number, and create uses that number to open it. A device is then acquired, polled to
 * refresh its state and read. The scripted devices hold no state of their own and work directly on
 * the entries of their source.
 */
#include "engine/platform/pads.h"

#include <SDL.h>

#include <cstring>

namespace plt {

void make_product_guid(std::uint16_t vendor, std::uint16_t product, std::uint8_t out[16]) {
  static const std::uint8_t tail[8] = {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
  // The vendor takes the low half and the bytes go out lowest first: vendor 0x1234 with product
  // 0x5678 gives 34 12 78 56.
  std::uint32_t d1 = (std::uint32_t(product) << 16) | vendor;
  out[0] = std::uint8_t(d1);
  out[1] = std::uint8_t(d1 >> 8);
  out[2] = std::uint8_t(d1 >> 16);
  out[3] = std::uint8_t(d1 >> 24);
  std::memset(out + 4, 0, 4);
  std::memcpy(out + 8, tail, 8);
}

namespace {

std::uint32_t hat_to_pov(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return POV_CENTRED;
  }
}

// SDL numbers a device's axes in the order the kernel reports them
// (x, y, z, rx, ry, rz, throttle, ...), skipping absent ones. A four-axis
// pad usually has x, y, z, rz, so the axes are placed in that order first.
constexpr int AXIS_SLOT[PAD_AXIS_COUNT] = {0, 1, 2, 5, 6, 3, 4, 7};

// Owns the opened SDL handle and closes it when destroyed.
class SdlJoystick final : public Joystick {
 public:
  explicit SdlJoystick(SDL_Joystick* joy) : joy_(joy) {}
  ~SdlJoystick() override {
    if (joy_) SDL_JoystickClose(joy_);
  }
  bool acquire() override {
    acquired_ = joy_ && SDL_JoystickGetAttached(joy_);
    return acquired_;
  }
  void unacquire() override { acquired_ = false; }
  bool poll() override {
    // A pad that was unplugged also loses its acquired state, so reads fail until acquire succeeds
    // again.
    if (!acquired_ || !SDL_JoystickGetAttached(joy_)) {
      acquired_ = false;
      return false;
    }
    SDL_JoystickUpdate();
    return true;
  }
  bool read(JoyState& out) override {
    if (!acquired_) return false;
    out = JoyState{};
    // Axes the device lacks must read as centred; the zero of a fresh JoyState would mean pushed
    // fully to one end.
    for (int i = 0; i < PAD_AXIS_COUNT; ++i) out.axes[i] = 32768;
    int axes = SDL_JoystickNumAxes(joy_);
    // SDL's -32768..32767 is shifted to 0..65535. On a four-axis pad the last axis, number 3,
    // lands in slot 5, which is rz. Axes, hats and buttons beyond the size of JoyState are
    // dropped.
    for (int a = 0; a < axes && a < PAD_AXIS_COUNT; ++a)
      out.axes[AXIS_SLOT[a]] = std::int32_t(SDL_JoystickGetAxis(joy_, a)) + 32768;
    int hats = SDL_JoystickNumHats(joy_);
    for (int h = 0; h < hats && h < 4; ++h) out.pov[h] = hat_to_pov(SDL_JoystickGetHat(joy_, h));
    int buttons = SDL_JoystickNumButtons(joy_);
    for (int b = 0; b < buttons && b < PAD_BUTTON_COUNT; ++b)
      out.buttons[b] = SDL_JoystickGetButton(joy_, b) ? 0x80 : 0;
    return true;
  }

 private:
  SDL_Joystick* joy_;
  bool acquired_ = false;
};

class SdlPads final : public PadSource {
 public:
  bool start() override {
    if (started_) return true;
    started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return started_;
  }
  void stop() override {
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    started_ = false;
  }
  std::vector<PadInstance> attached() override {
    std::vector<PadInstance> out;
    if (!started_) return out;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      PadInstance p;
      make_product_guid(SDL_JoystickGetDeviceVendor(i), SDL_JoystickGetDeviceProduct(i), p.product_guid);
      // This is SDL's device index, which create hands to SDL_JoystickOpen. SDL may renumber
      // devices when one is plugged in or removed, so list them again before opening.
      p.instance = i;
      out.push_back(p);
    }
    return out;
  }
  std::unique_ptr<Joystick> create(const PadInstance& pad) override {
    if (!started_) return nullptr;
    SDL_Joystick* joy = SDL_JoystickOpen(pad.instance);
    if (!joy) return nullptr;
    return std::make_unique<SdlJoystick>(joy);
  }

 private:
  bool started_ = false;
};

// Looks its pad up by index on every call because adding a pad may move the vector's elements. The
// source must outlive the device.
class FakeJoystick final : public Joystick {
 public:
  FakeJoystick(FakePadSource& src, int index) : src_(src), index_(index) {}
  bool acquire() override {
    auto& p = src_.pads[index_];
    if (p.acquire_fails) return false;
    p.acquired = true;
    // Acquiring again ends a scripted poll failure, the way a lost device comes back.
    p.poll_fails = false;
    return true;
  }
  void unacquire() override { src_.pads[index_].acquired = false; }
  bool poll() override {
    auto& p = src_.pads[index_];
    return p.acquired && !p.poll_fails;
  }
  bool read(JoyState& out) override {
    auto& p = src_.pads[index_];
    if (!p.acquired || p.read_fails) return false;
    out = p.state;
    return true;
  }

 private:
  FakePadSource& src_;
  int index_;
};

}  // namespace

std::vector<PadInstance> FakePadSource::attached() {
  std::vector<PadInstance> out;
  for (const Pad& p : pads) out.push_back(p.id);
  return out;
}

std::unique_ptr<Joystick> FakePadSource::create(const PadInstance& pad) {
  // In this source the instance is the position in pads, as add assigns it, so the range check
  // guards the lookup below.
  if (pad.instance < 0 || pad.instance >= int(pads.size())) return nullptr;
  Pad& p = pads[pad.instance];
  if (p.open_fails) return nullptr;
  ++p.created;
  return std::make_unique<FakeJoystick>(*this, pad.instance);
}

int FakePadSource::add(std::uint16_t vendor, std::uint16_t product) {
  Pad p;
  make_product_guid(vendor, product, p.id.product_guid);
  p.id.instance = int(pads.size());
  for (int i = 0; i < PAD_AXIS_COUNT; ++i) p.state.axes[i] = 0x7FFF;
  pads.push_back(p);
  return p.id.instance;
}

PadSource& system_pads() {
  static SdlPads pads;
  return pads;
}

}  // namespace plt
