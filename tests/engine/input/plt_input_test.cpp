#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/input/pcgl/plt_input.h"
#include "engine/platform/window.h"
#include "engine/system/base/engine.h"

namespace {

constexpr std::uint16_t MODEL0_VENDOR = 0x8631, MODEL0_PRODUCT = 0x1128;
constexpr std::uint16_t MODEL1_VENDOR = 0x2222, MODEL1_PRODUCT = 0x4020;

class PltInputTest : public ::testing::Test {
 protected:
  void SetUp() override { EngineConfig::has_focus = 1; }
  void TearDown() override {
    input.reset();
    EngineConfig::has_focus = 1;
  }

  PltInput& make() {
    input = std::make_unique<PltInput>(nullptr, nullptr, InputSources{&keys, &mouse, &pads});
    return *input;
  }

  plt::FakeKeyboard keys;
  plt::FakeMouse mouse;
  plt::FakePadSource pads;
  std::unique_ptr<PltInput> input;
};

TEST_F(PltInputTest, HeldKeyGivesOnePressAndOneRelease) {
  PltInput& in = make();
  keys.set(plt::VK_UP, true);
  PadBits pressed[3], bits[3];
  for (int i = 0; i < 3; ++i) {
    in.poll();
    pressed[i] = in.pad_pressed(0);
    bits[i] = in.pad_bits(0);
    EXPECT_EQ(in.pad_released(0), 0u);
    EXPECT_EQ(in.key_pressed(plt::VK_UP) != 0, i == 0);
  }
  EXPECT_EQ(pressed[0], PAD_UP);
  EXPECT_EQ(pressed[1], 0u);
  EXPECT_EQ(pressed[2], 0u);
  for (PadBits b : bits) EXPECT_EQ(b, PAD_UP);

  keys.set(plt::VK_UP, false);
  in.poll();
  EXPECT_EQ(in.pad_released(0), PAD_UP);
  EXPECT_EQ(in.pad_bits(0), 0u);
  EXPECT_NE(in.key_released(plt::VK_UP), 0);
  in.poll();
  EXPECT_EQ(in.pad_released(0), 0u);
}

TEST_F(PltInputTest, KeyboardFoldsIntoBothPads) {
  struct Case {
    int vk;
    PadBits pad0;
    PadBits pad1;
  } cases[] = {
      {plt::VK_UP, PAD_UP, 0},         {plt::VK_DOWN, PAD_DOWN, 0},
      {plt::VK_LEFT, PAD_LEFT, 0},     {plt::VK_RIGHT, PAD_RIGHT, 0},
      {plt::VK_RETURN, PAD_SELECT, 0}, {plt::VK_ESCAPE, PAD_BACK, 0},
      {plt::VK_F1, PAD_F1, 0},         {plt::VK_F2, PAD_F2, 0},
      {plt::VK_F3, PAD_F3, 0},         {plt::VK_NUMPAD5, 0, PAD_UP},
      {plt::VK_NUMPAD2, 0, PAD_DOWN},  {plt::VK_NUMPAD1, 0, PAD_LEFT},
      {plt::VK_NUMPAD3, 0, PAD_RIGHT}, {'A', 0, 0},
      {plt::VK_SPACE, 0, 0},
  };
  PltInput& in = make();
  for (const Case& c : cases) {
    keys.clear();
    keys.set(c.vk, true);
    in.poll();
    EXPECT_EQ(in.pad_bits(0), c.pad0) << "vk 0x" << std::hex << c.vk;
    EXPECT_EQ(in.pad_bits(1), c.pad1) << "vk 0x" << std::hex << c.vk;
  }
}

TEST_F(PltInputTest, KeysSetTheAxesAndTheLaterKeyWins) {
  struct Case {
    std::vector<int> down;
    int pad;
    float x;
    float y;
    PadBits bits;
  } cases[] = {
      {{plt::VK_RIGHT}, 0, 1.0f, 0.0f, PAD_RIGHT},
      {{plt::VK_LEFT, plt::VK_RIGHT}, 0, -1.0f, 0.0f, PAD_LEFT | PAD_RIGHT},
      {{plt::VK_UP}, 0, 0.0f, 1.0f, PAD_UP},
      {{plt::VK_UP, plt::VK_DOWN}, 0, 0.0f, -1.0f, PAD_UP | PAD_DOWN},
      {{plt::VK_NUMPAD3}, 1, 1.0f, 0.0f, PAD_RIGHT},
      {{plt::VK_NUMPAD1, plt::VK_NUMPAD3}, 1, -1.0f, 0.0f, PAD_LEFT | PAD_RIGHT},
      {{plt::VK_NUMPAD5, plt::VK_NUMPAD2}, 1, 0.0f, -1.0f, PAD_UP | PAD_DOWN},
  };
  PltInput& in = make();
  for (const Case& c : cases) {
    keys.clear();
    for (int vk : c.down) keys.set(vk, true);
    in.poll();
    auto p = std::uint16_t(c.pad);
    EXPECT_EQ(in.stick1_x(p), c.x);
    EXPECT_EQ(in.stick1_y(p), c.y);
    EXPECT_EQ(in.pad_bits(p), c.bits);
  }
}

TEST_F(PltInputTest, LeftClickSelectsOnlyAloneAndInsideTheWindow) {
  struct Case {
    bool left;
    bool right;
    bool inside;
    bool select;
  } cases[] = {
      {true, false, true, true},  {true, false, false, false}, {true, true, true, false},
      {false, true, true, false}, {false, false, true, false},
  };
  PltInput& in = make();
  for (const Case& c : cases) {
    mouse.next.down[0] = c.left;
    mouse.next.down[1] = c.right;
    mouse.inside = c.inside;
    in.poll();
    EXPECT_EQ((in.pad_bits(0) & PAD_SELECT) != 0, c.select) << c.left << c.right << c.inside;
    EXPECT_EQ(in.pad_bits(1), 0u);
  }
}

TEST_F(PltInputTest, FocusLossClearsPadsAndSilencesTheMouse) {
  PltInput& in = make();
  keys.set(plt::VK_UP, true);
  mouse.next.dx = 5;
  mouse.next.down[1] = true;
  in.poll();
  ASSERT_EQ(in.pad_bits(0), PAD_UP);
  ASSERT_EQ(in.mouse_pressed(), 2u);
  ASSERT_EQ(in.mouse_x(), 5.0f);

  EngineConfig::has_focus = 0;
  in.poll();
  EXPECT_EQ(in.pad_bits(0), 0u);
  EXPECT_EQ(in.pad_pressed(0), 0u);
  EXPECT_EQ(in.pad_released(0), 0u);
  EXPECT_EQ(in.mouse_pressed(), 0u);
  EXPECT_EQ(in.mouse_released(), 0u);
  EXPECT_EQ(in.mouse_x(), 0.0f);
  EXPECT_EQ(in.mouse_y(), 0.0f);
  EXPECT_EQ(in.mouse_x_delta(), 0.0f);
  EXPECT_EQ(in.mouse_y_delta(), 0.0f);

  // A key still held when the focus returns is newly pressed.
  EngineConfig::has_focus = 1;
  in.poll();
  EXPECT_EQ(in.pad_pressed(0), PAD_UP);
}

TEST_F(PltInputTest, MouseMotionButtonsAndReacquire) {
  PltInput& in = make();
  mouse.next.dx = 3;
  mouse.next.dy = -2;
  mouse.next.down[1] = true;
  in.poll();
  EXPECT_EQ(in.mouse_buttons(), 2u);
  EXPECT_EQ(in.mouse_pressed(), 2u);
  EXPECT_EQ(in.mouse_x(), 3.0f);
  EXPECT_EQ(in.mouse_y(), -2.0f);

  mouse.next.dx = 10;
  mouse.next.down[1] = false;
  in.poll();
  EXPECT_EQ(in.mouse_x_delta(), 7.0f);
  EXPECT_EQ(in.mouse_y_delta(), 2.0f);
  EXPECT_EQ(in.mouse_released(), 2u);

  // A mouse lost to another program is acquired again and read at once.
  mouse.acquired = false;
  mouse.next.dx = 4;
  int before = mouse.acquire_calls;
  in.poll();
  EXPECT_EQ(mouse.acquire_calls, before + 1);
  EXPECT_EQ(in.mouse_x(), 4.0f);
}

TEST(KnownPads, ProductGuidsHoldVendorAndProduct) {
  // {11288631-0000-0000-0000-504944564944} and {40202222-...} as bytes.
  const std::uint8_t want[2][16] = {
      {0x31, 0x86, 0x28, 0x11, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'},
      {0x22, 0x22, 0x20, 0x40, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'},
  };
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::memcmp(KNOWN_PADS[i].product_guid, want[i], 16), 0) << i;
    std::uint8_t made[16];
    plt::make_product_guid(i == 0 ? MODEL0_VENDOR : MODEL1_VENDOR, i == 0 ? MODEL0_PRODUCT : MODEL1_PRODUCT,
                           made);
    EXPECT_EQ(std::memcmp(made, want[i], 16), 0) << i;
  }
}

TEST_F(PltInputTest, PadsOfKnownModelsFillTheSlotsInOrder) {
  pads.add(0x1234, 0x5678);  // unknown: ignored
  int a = pads.add(MODEL1_VENDOR, MODEL1_PRODUCT);
  int b = pads.add(MODEL1_VENDOR, MODEL1_PRODUCT);  // same model: second slot
  int c = pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);  // no slot left
  PltInput& in = make();
  ASSERT_TRUE(in.pad_device(0).device);
  ASSERT_TRUE(in.pad_device(1).device);
  EXPECT_EQ(in.pad_device(0).known, &KNOWN_PADS[1]);
  EXPECT_EQ(in.pad_device(1).known, &KNOWN_PADS[1]);
  EXPECT_EQ(pads.pads[0].created, 0);
  EXPECT_EQ(pads.pads[a].created, 1);
  EXPECT_EQ(pads.pads[b].created, 1);
  EXPECT_EQ(pads.pads[c].created, 0);

  // Pads are read into their own slots: model 1's button 0 is PAD_UP.
  pads.pads[b].state.buttons[0] = 0x80;
  in.poll();
  EXPECT_EQ(in.pad_bits(0), 0u);
  EXPECT_EQ(in.pad_bits(1), PAD_UP);
}

TEST_F(PltInputTest, NoPadsWithoutKnownModelsOrJoystickService) {
  pads.add(0x1234, 0x5678);
  {
    PltInput& in = make();
    EXPECT_FALSE(in.pad_device(0).device);
    EXPECT_FALSE(in.pad_device(1).device);
  }
  pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);
  pads.start_works = false;
  PltInput& in = make();
  EXPECT_FALSE(in.pad_device(0).device);
  keys.set(plt::VK_LEFT, true);
  in.poll();
  EXPECT_EQ(in.pad_bits(0), PAD_LEFT);  // the keyboard needs no device
}

TEST_F(PltInputTest, ButtonMasksFollowTheModel) {
  struct Case {
    std::uint16_t vendor, product;
    int button;
    PadBits bits;
  } cases[] = {
      {MODEL0_VENDOR, MODEL0_PRODUCT, 0, 0x10},       {MODEL0_VENDOR, MODEL0_PRODUCT, 4, 0x1},
      {MODEL0_VENDOR, MODEL0_PRODUCT, 9, 0x800},      {MODEL0_VENDOR, MODEL0_PRODUCT, 17, 0x8000},
      {MODEL0_VENDOR, MODEL0_PRODUCT, 18, 0},         {MODEL1_VENDOR, MODEL1_PRODUCT, 3, 0x2000},
      {MODEL1_VENDOR, MODEL1_PRODUCT, 4, PAD_SELECT}, {MODEL1_VENDOR, MODEL1_PRODUCT, 5, PAD_BACK},
      {MODEL1_VENDOR, MODEL1_PRODUCT, 17, 0x400},
  };
  for (const Case& c : cases) {
    pads.pads.clear();
    int i = pads.add(c.vendor, c.product);
    PltInput& in = make();
    pads.pads[i].state.buttons[c.button] = 0x80;
    in.poll();
    EXPECT_EQ(in.pad_bits(0), c.bits)
        << "model " << std::hex << c.vendor << " button " << std::dec << c.button;
  }
}

TEST_F(PltInputTest, HatDirectionsThroughADevice) {
  struct Case {
    std::uint32_t pov;
    PadBits bits;
  } cases[] = {
      {0, PAD_UP},
      {4500, PAD_UP | PAD_RIGHT},
      {9000, PAD_RIGHT},
      {13500, PAD_RIGHT | PAD_DOWN},
      {18000, PAD_DOWN},
      {22500, PAD_DOWN | PAD_LEFT},
      {27000, PAD_LEFT},
      {31500, PAD_LEFT | PAD_UP},
      {plt::POV_CENTRED, 0},
      {4000, 0},
      {36000, 0},
  };
  int i = pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);
  PltInput& in = make();
  for (const Case& c : cases) {
    pads.pads[i].state.pov[0] = c.pov;
    in.poll();
    EXPECT_EQ(in.pad_bits(0), c.bits) << c.pov;
  }
}

TEST_F(PltInputTest, PadThatCannotBeOpenedReleasesEverything) {
  pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);
  int b = pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);
  pads.pads[b].open_fails = true;
  PltInput& in = make();
  EXPECT_FALSE(in.pad_device(0).device);
  EXPECT_FALSE(in.pad_device(1).device);
  EXPECT_FALSE(mouse.acquired);
  mouse.next.dx = 9;
  in.poll();
  EXPECT_EQ(in.mouse_x(), 0.0f);
  keys.set(plt::VK_UP, true);
  in.poll();
  EXPECT_EQ(in.pad_bits(0), PAD_UP);
  EXPECT_EQ(in.key_state(plt::VK_UP), 0);  // no keyboard device either
}

TEST_F(PltInputTest, PadIsAcquiredOnFailedPollAndSkippedWhenThatFails) {
  int i = pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);
  PltInput& in = make();
  pads.pads[i].state.buttons[12] = 0x80;  // PAD_UP
  EXPECT_FALSE(pads.pads[i].acquired);    // not acquired at creation
  in.poll();
  EXPECT_TRUE(pads.pads[i].acquired);
  EXPECT_EQ(in.pad_bits(0), PAD_UP);

  pads.pads[i].poll_fails = true;
  pads.pads[i].acquire_fails = true;
  keys.set(plt::VK_DOWN, true);
  in.poll();
  EXPECT_EQ(in.pad_bits(0), PAD_DOWN);

  pads.pads[i].acquire_fails = false;
  pads.pads[i].read_fails = true;
  in.poll();
  EXPECT_EQ(in.pad_bits(0), PAD_DOWN);
}

TEST_F(PltInputTest, AxesAreNormalisedAndFlipped) {
  // Model 0 reads x, y, rz, z; model 1 x, y, rz, slider 0 and flips axis 2.
  struct Case {
    std::uint16_t vendor, product;
    int source;  // axis long that is moved to 0
    int axis;
    float value;
  } cases[] = {
      {MODEL0_VENDOR, MODEL0_PRODUCT, 0, 0, -1.0f}, {MODEL0_VENDOR, MODEL0_PRODUCT, 1, 1, 1.0f},
      {MODEL0_VENDOR, MODEL0_PRODUCT, 5, 2, -1.0f}, {MODEL0_VENDOR, MODEL0_PRODUCT, 2, 3, 1.0f},
      {MODEL1_VENDOR, MODEL1_PRODUCT, 5, 2, 1.0f},  {MODEL1_VENDOR, MODEL1_PRODUCT, 6, 3, 1.0f},
  };
  for (const Case& c : cases) {
    pads.pads.clear();
    int i = pads.add(c.vendor, c.product);
    PltInput& in = make();
    pads.pads[i].state.axes[c.source] = 0;
    in.poll();
    float axes[4] = {in.stick1_x(0), in.stick1_y(0), in.stick2_x(0), in.stick2_y(0)};
    for (int a = 0; a < 4; ++a)
      EXPECT_EQ(axes[a], a == c.axis ? c.value : 0.0f) << "source " << c.source << " axis " << a;
  }
}

TEST_F(PltInputTest, StickDeltaIsTheChangeBetweenPolls) {
  int i = pads.add(MODEL0_VENDOR, MODEL0_PRODUCT);
  PltInput& in = make();
  pads.pads[i].state.axes[0] = 0x7FFF + 8188 / 2;
  in.poll();
  float first = in.stick1_x(0);
  EXPECT_NEAR(first, 0.5f, 1e-3f);
  EXPECT_EQ(in.stick1_x_delta(0), first);
  pads.pads[i].state.axes[0] = 0x7FFF;
  in.poll();
  EXPECT_EQ(in.stick1_x(0), 0.0f);
  EXPECT_EQ(in.stick1_x_delta(0), -first);
}

TEST_F(PltInputTest, PadNumbersOutsideTheTwoSlotsReadZero) {
  PltInput& in = make();
  keys.set(plt::VK_UP, true);
  in.poll();
  EXPECT_EQ(in.pad_bits(2), 0u);
  EXPECT_EQ(in.pad_pressed(7), 0u);
  EXPECT_EQ(in.stick1_y(2), 0.0f);
  EXPECT_EQ(in.key_state(-1), 0);
  EXPECT_EQ(in.key_pressed(256), 0);
  EXPECT_EQ(in.pad_query(0, 5), 0);
}

struct AxisCase {
  std::uint32_t raw;
  float value;
  std::uint32_t half_range;
  float dead_zone;
};

TEST(NormaliseAxis, CalibrationWidensAndTheDeadZoneNeverShrinks) {
  const std::uint32_t centre = 0x7FFF;
  const AxisCase steps[] = {
      {centre, 0.0f, 8190, 327.67f},                 // fresh: min 24573, max 40955
      {centre + 300, 0.0f, 8190, 327.67f},           // inside the dead zone
      {centre + 328, 328.0f / 8190, 8190, 327.67f},  // just outside: no rescaling
      {0, -1.0f, 8188, 818.8f},                      // min widens to 0
      {centre + 800, 0.0f, 8188, 818.8f},            // inside the new dead zone
      {centre - 819, -819.0f / 8188, 8188, 818.8f},
      {65535, 1.0f, 32767, 3276.7f},  // max widens: the smaller side
  };
  AxisCalibration cal{(centre >> 2) * 3, (centre >> 2) * 5, 8190, 327.67f};
  ASSERT_EQ(cal.min, 24573u);
  ASSERT_EQ(cal.max, 40955u);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const AxisCase& s = steps[i];
    EXPECT_FLOAT_EQ(normalise_axis(s.raw, centre, cal), s.value) << "step " << i;
    EXPECT_EQ(cal.half_range, s.half_range) << "step " << i;
    EXPECT_FLOAT_EQ(cal.dead_zone, s.dead_zone) << "step " << i;
  }
}

}  // namespace

namespace {

TEST_F(PltInputTest, TypedTextLastsOnePollAndIsDroppedWithoutTheFocus) {
  PltInput& in = make();
  Input& seen = in;  // the game reads it through the engine's interface
  keys.type("Em ");
  in.poll();
  EXPECT_EQ(seen.typed_text(), "Em ");
  in.poll();
  EXPECT_EQ(seen.typed_text(), "");

  keys.type("x");
  EngineConfig::has_focus = 0;
  in.poll();
  EXPECT_EQ(seen.typed_text(), "");
  EngineConfig::has_focus = 1;
  in.poll();
  EXPECT_EQ(seen.typed_text(), "") << "text typed away from the window is not kept";
}

TEST_F(PltInputTest, CursorClientSizeAndWarpThroughTheWindow) {
  plt::Window* window = plt::create_headless_window(1024, 768, nullptr);
  input = std::make_unique<PltInput>(nullptr, window, InputSources{&keys, &mouse, &pads});
  Input& in = *input;
  int w = 0, h = 0;
  EXPECT_TRUE(in.client_size(&w, &h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);

  mouse.cursor_x = 300;
  mouse.cursor_y = 200;
  mouse.inside = true;
  int x = 0, y = 0;
  EXPECT_TRUE(in.cursor_point(&x, &y));
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);

  in.warp_cursor(512, 384);
  EXPECT_EQ(mouse.warps, 1);
  mouse.inside = false;
  EXPECT_FALSE(in.cursor_point(&x, &y));
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 384);
  input.reset();
  plt::destroy_window(window);
}

TEST_F(PltInputTest, KeyboardReachesTheGameThroughTheInterface) {
  PltInput& pin = make();
  Input& in = pin;
  keys.set(plt::VK_BACK, true);
  mouse.next.down[0] = true;
  pin.poll();
  EXPECT_NE(in.key_pressed(plt::VK_BACK), 0);
  EXPECT_NE(in.key_state(plt::VK_BACK), 0);
  EXPECT_EQ(in.key_states()[plt::VK_BACK], plt::KEY_DOWN_STATE);
  EXPECT_EQ(in.mouse_pressed(), 1u);
  pin.poll();
  EXPECT_EQ(in.key_pressed(plt::VK_BACK), 0);
  keys.set(plt::VK_BACK, false);
  mouse.next.down[0] = false;
  pin.poll();
  EXPECT_NE(in.key_released(plt::VK_BACK), 0);
  EXPECT_EQ(in.mouse_released(), 1u);
}

}  // namespace

namespace {

// The system keyboard's presses as the event pump notes them, read through
// the input's polls (no key is held at the SDL level here): each press is an
// edge of its own, however close together the presses came.
TEST(SystemKeyboardPresses, EveryPressIsAnEdgeOfItsOwn) {
  constexpr int RETURN_SCANCODE = 40;
  struct Case {
    const char* what;
    std::vector<int> presses_before_poll;  // presses noted before each poll
    std::vector<bool> pressed;             // PAD_SELECT pressed at each poll
  };
  const Case cases[] = {
      {"one tap between two polls", {1, 0, 0}, {true, false, false}},
      {"two taps between two polls", {2, 0, 0, 0}, {true, false, true, false}},
      {"a tap in the poll after a reported press", {1, 1, 0, 0}, {true, false, true, false}},
      {"presses beyond the limit are dropped",
       {9, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {true, false, true, false, true, false, true, false, false, false}},
  };
  EngineConfig::has_focus = 1;
  for (const Case& c : cases) {
    PltInput in(nullptr, nullptr, InputSources{&plt::system_keyboard(), nullptr, nullptr});
    for (int i = 0; i < 8; ++i) in.poll();  // nothing left from the case before
    for (std::size_t i = 0; i < c.pressed.size(); ++i) {
      for (int k = 0; k < c.presses_before_poll[i]; ++k) plt::note_key_down(RETURN_SCANCODE);
      in.poll();
      EXPECT_EQ((in.pad_pressed(0) & PAD_SELECT) != 0, c.pressed[i]) << c.what << ", poll " << i;
    }
  }
}

}  // namespace
