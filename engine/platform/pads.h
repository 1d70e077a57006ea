#pragma once
// Game pads: enumeration by product and a device state laid out as the
// engine reads it (eight axis longs, four hats, 128 button bytes).

#include <cstdint>
#include <memory>
#include <vector>

namespace plt {

// Axis longs, in order: x, y, z, rx, ry, rz, slider 0, slider 1.
inline constexpr int PAD_AXIS_COUNT = 8;
inline constexpr int PAD_BUTTON_COUNT = 128;
inline constexpr std::uint32_t POV_CENTRED = 0xFFFFFFFFu;

struct JoyState {
  std::int32_t axes[PAD_AXIS_COUNT] = {};                                       // 0..65535, centre 32768
  std::uint32_t pov[4] = {POV_CENTRED, POV_CENTRED, POV_CENTRED, POV_CENTRED};  // hundredths of a degree
  std::uint8_t buttons[PAD_BUTTON_COUNT] = {};                                  // 0x80 while down
};

// An attached controller: its product GUID (vendor and product id in the
// first four bytes, then "\0\0\0\0\0\0PIDVID") and an instance id.
struct PadInstance {
  std::uint8_t product_guid[16] = {};
  int instance = -1;
};

void make_product_guid(std::uint16_t vendor, std::uint16_t product, std::uint8_t out[16]);

class Joystick {
 public:
  virtual ~Joystick() = default;
  virtual bool acquire() = 0;
  virtual void unacquire() = 0;
  // Brings the device state up to date; false when the device is not
  // acquired or is gone.
  virtual bool poll() = 0;
  virtual bool read(JoyState& out) = 0;
};

class PadSource {
 public:
  virtual ~PadSource() = default;
  // Starts the joystick service; false when there is none.
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual std::vector<PadInstance> attached() = 0;
  // Null when the controller cannot be opened.
  virtual std::unique_ptr<Joystick> create(const PadInstance& pad) = 0;
};

// SDL's joystick interface.
PadSource& system_pads();

// Scripted pads for tests. The source keeps each pad's state; the devices it
// creates read it.
class FakePadSource final : public PadSource {
 public:
  struct Pad {
    PadInstance id;
    JoyState state;
    bool acquired = false;
    bool poll_fails = false;  // poll fails until acquired again
    bool acquire_fails = false;
    bool read_fails = false;
    bool open_fails = false;
    int created = 0;
  };

  bool start() override { return start_works; }
  void stop() override {}
  std::vector<PadInstance> attached() override;
  std::unique_ptr<Joystick> create(const PadInstance& pad) override;

  // Adds a pad of the given model; returns its index in pads.
  int add(std::uint16_t vendor, std::uint16_t product);

  bool start_works = true;
  std::vector<Pad> pads;
};

}  // namespace plt
