/*
 * Drives the debug menu stack with scripted pad input and checks which item is current, which
 * callbacks run and what is drawn. Text is caught on two paths: a screen-text hook for menus made
 * without a font, and a recording font and renderer for a menu that has one. A frame feeds the
 * held buttons to the input and then updates the stack, so the tests tell a new press from a held
 * button by the bits of successive frames. Callbacks are plain functions, so they report through
 * file-level counters and through the item's own value. The last tests use a menu alone, to check
 * item text and the order and alignment of many items.
 */
#include "engine/system/debug_menu.h"

#include "engine/input/input.h"
#include "engine/math/matrix4.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"
#include "tests/support/fake_engine.h"
#include "tests/support/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One text draw. Both recorders use this form, so positions from either path are compared as
// floats.
struct Line {
  std::string text;
  float x, y;
  std::uint32_t colour;
};

// A global because the screen-text hook is a plain function with no context argument. SetUp
// empties it, so one test's lines do not reach the next.
std::vector<Line> g_screen;

// The hook receives no colour, so white is stored as a filler and the screen tests do not compare
// it.
void record_screen(const char* text, std::uint32_t x, std::uint32_t y) {
  g_screen.push_back({text, float(x), float(y), 0xFFFFFFFF});
}

// Keeps the whole matrix beside the extracted line, so a test can check scale and depth as well as
// position. Both vectors grow together and share an index.
class RecordingFont : public DebugMenuFont {
 public:
  std::vector<Line> lines;
  std::vector<Matrix4> matrices;
  // The translation sits in the last column: row 0 gives x and row 1 gives y.
  void draw_text(const Matrix4& world, std::uint32_t colour, const char* text, std::uint32_t flags) override {
    EXPECT_EQ(flags, 0u);
    lines.push_back({text, world[0][3], world[1][3], colour});
    matrices.push_back(world);
  }
};

// Replaces set_matrix without calling the base, so each matrix is only noted down, in call order,
// with its type.
class RecordingRenderer : public PltRenderer {
 public:
  RecordingRenderer() : PltRenderer(std::make_unique<plt::RecordingDevice>(64, 64)) {}
  std::vector<std::pair<int32_t, Matrix4>> set;
  void set_matrix(int32_t type, const Matrix4& m) override { set.emplace_back(type, m); }
};

int g_right = 0, g_left = 0, g_select = 0;
void count_right(DebugMenuItem*) { ++g_right; }
void count_left(DebugMenuItem*) { ++g_left; }
void count_select(DebugMenuItem*) { ++g_select; }
void bump(DebugMenuItem* item) { ++item->user_value; }
void drop(DebugMenuItem* item) { --item->user_value; }
void show_value(DebugMenuItem* item) { item->set_text_int(std::int32_t(item->user_value)); }
void show_on(DebugMenuItem* item) { item->set_text_bool(1); }

// The input and the stack are members, so each test starts with an empty stack and no buttons held
// over from another test.
class DebugMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::input = &input;
    set_debug_screen_text(record_screen);
    g_screen.clear();
    g_right = g_left = g_select = 0;
  }
  void TearDown() override {
    // Engine::input is a raw pointer to this fixture's member and must be cleared before that
    // member is destroyed.
    Engine::input = nullptr;
    set_debug_screen_text(nullptr);
  }
  // One frame of the stack with these bits held.
  void frame(PadBits held) {
    // The input has to advance first, because the update acts on the difference between this
    // frame's bits and the last one's.
    input.frame(held);
    stack.update();
  }
  std::vector<std::string> drawn_texts() {
    // Dropping earlier lines makes the result cover this one draw, whatever was recorded before.
    g_screen.clear();
    stack.draw();
    std::vector<std::string> out;
    for (auto& l : g_screen) out.push_back(l.text);
    return out;
  }

  test_support::ScriptedInput input;
  DebugMenuStack stack;
};

}  // namespace

TEST_F(DebugMenuTest, ItemsDrawInTheOrderAddedWithTheCursorOnTheCurrentOne) {
  DebugMenu menu(nullptr);
  std::snprintf(menu.title, sizeof menu.title, "Tuning");
  EXPECT_EQ(menu.get_current(), nullptr);
  DebugMenuItem* a = menu.add_item("A", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  menu.add_item("B", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  menu.add_item("C", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(menu.get_current(), a) << "the first item added is current";
  stack.push(&menu);
  EXPECT_EQ(stack.open, 1);
  stack.draw();
  // Title at (64, 64), items 12 pixels apart, the cursor 12 to the left.
  const std::vector<std::tuple<std::string, int, int>> want = {
      {"Tuning", 64, 64}, {">>", 52, 76}, {"A", 64, 76}, {"B", 64, 88}, {"C", 64, 100}};
  // Stops the test here on a count mismatch, since the loop below indexes g_screen by the expected
  // size. The cursor is a text of its own, so three items and a title give five lines.
  ASSERT_EQ(g_screen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g_screen[i].text, std::get<0>(want[i]));
    EXPECT_EQ(g_screen[i].x, std::get<1>(want[i])) << i;
    EXPECT_EQ(g_screen[i].y, std::get<2>(want[i])) << i;
  }
}

TEST_F(DebugMenuTest, UpAndDownMoveWithinTheItems) {
  DebugMenu menu(nullptr);
  DebugMenuItem* a = menu.add_item("A", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  DebugMenuItem* b = menu.add_item("B", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  DebugMenuItem* c = menu.add_item("C", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  stack.push(&menu);
  // Each row is one frame. A zero row releases the button, so the next row counts as a new press:
  // the first PAD_DOWN goes from a to b, the second in a row stays on b, and only after a release
  // does the third reach c.
  struct Step {
    PadBits held;
    DebugMenuItem* want;
  } steps[] = {
      {PAD_UP, a},                                               // at the first item already
      {0, a},      {PAD_DOWN, b}, {PAD_DOWN, b},                 // held, not pressed again
      {0, b},      {PAD_DOWN, c}, {0, c},        {PAD_DOWN, c},  // at the last item
      {0, c},      {PAD_UP, b},   {0, b},        {PAD_UP, a},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    frame(steps[i].held);
    EXPECT_EQ(menu.get_current(), steps[i].want) << "step " << i;
  }
}

TEST_F(DebugMenuTest, RightRepeatsOnlyWithAux6Held) {
  DebugMenu menu(nullptr);
  menu.add_item("Speed", nullptr, count_left, count_right, nullptr, nullptr, 0);
  stack.push(&menu);
  for (int i = 0; i < 5; ++i) frame(PAD_RIGHT);
  EXPECT_EQ(g_right, 1) << "held alone: once";
  // Releases the button, so that the next run begins with a new press.
  frame(0);
  // Adds one call per frame: 1 from the first run plus 5 here makes 6.
  for (int i = 0; i < 5; ++i) frame(PAD_RIGHT | PAD_AUX6);
  EXPECT_EQ(g_right, 6) << "with AUX6: every frame";
  // The modifier alone must not call anything, so the count stays at 6.
  frame(PAD_AUX6);
  EXPECT_EQ(g_right, 6);
  // Left repeats in the same way, and must leave the right count untouched.
  for (int i = 0; i < 3; ++i) frame(PAD_LEFT | PAD_AUX6);
  EXPECT_EQ(g_left, 3);
  EXPECT_EQ(g_right, 6);
}

TEST_F(DebugMenuTest, EditingAValueShowsInItsText) {
  DebugMenu menu(nullptr);
  std::snprintf(menu.title, sizeof menu.title, "Values");
  // The arguments after the name are the text callback, left, right, select, submenu and starting
  // value. Two right presses and one left take the value 5 to 6, 7 and back to 6, and show_value
  // writes that into the text.
  menu.add_item("Gain", show_value, drop, bump, nullptr, nullptr, 5);
  menu.add_item("Flag", show_on, nullptr, nullptr, nullptr, nullptr, 0);
  stack.push(&menu);
  frame(PAD_RIGHT);
  frame(0);
  frame(PAD_RIGHT);
  frame(0);
  frame(PAD_LEFT);
  EXPECT_EQ(menu.get_current()->user_value, 6u);
  EXPECT_EQ(drawn_texts(), (std::vector<std::string>{"Values", ">>", "Gain: 6", "Flag: ON"}));
}

TEST_F(DebugMenuTest, SubmenuPushAndF3Back) {
  DebugMenu root(nullptr), sub(nullptr);
  std::snprintf(root.title, sizeof root.title, "Root");
  std::snprintf(sub.title, sizeof sub.title, "Sub");
  root.add_item("Plain", nullptr, nullptr, nullptr, count_select, nullptr, 0);
  root.add_item("More", nullptr, nullptr, nullptr, count_select, &sub, 0);
  sub.add_item("Deep", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  stack.push(&root);

  // An item without a submenu still runs its select callback, but the stack stays as it is.
  frame(PAD_SELECT);
  EXPECT_EQ(g_select, 1);
  EXPECT_EQ(stack.top_menu(), &root) << "no submenu";
  // This frame also releases select, so the select in the next frame is a new press.
  frame(PAD_DOWN);
  frame(PAD_SELECT);
  EXPECT_EQ(g_select, 2) << "the select callback runs before the push";
  EXPECT_EQ(stack.top_menu(), &sub);
  EXPECT_EQ(drawn_texts().front(), "Sub");

  frame(PAD_F3);
  EXPECT_EQ(stack.top_menu(), &root);
  EXPECT_EQ(stack.open, 1);
  EXPECT_EQ(root.get_current()->name, std::string("More")) << "the parent keeps its place";
  // Without a released frame the second F3 would be the same held press. As a new press it pops
  // the root and empties the stack.
  frame(0);
  frame(PAD_F3);
  EXPECT_EQ(stack.top_menu(), nullptr);
  EXPECT_EQ(stack.open, 0);
  EXPECT_EQ(stack.top, nullptr);

  // An empty stack ignores input and draws nothing.
  frame(0);
  frame(PAD_SELECT);
  frame(0);
  frame(PAD_F3);
  EXPECT_EQ(g_select, 2);
  EXPECT_TRUE(drawn_texts().empty());

  // The stack can be used again.
  stack.push(&sub);
  // Popping the last menu leaves nothing behind that blocks a later push: open returns to 1.
  EXPECT_EQ(stack.top_menu(), &sub);
  EXPECT_EQ(stack.open, 1);
}

TEST_F(DebugMenuTest, MenuWithoutItemsIgnoresInputButF3StillPops) {
  DebugMenu empty(nullptr);
  std::snprintf(empty.title, sizeof empty.title, "Nothing");
  stack.push(&empty);
  // Each of these buttons acts on the current item, which is null here, so the update must cope
  // with having none. The draw then gives the title without a cursor.
  frame(PAD_UP | PAD_SELECT | PAD_RIGHT);
  EXPECT_EQ(drawn_texts(), std::vector<std::string>{"Nothing"});
  frame(PAD_F3);
  EXPECT_EQ(stack.open, 0);
}

TEST_F(DebugMenuTest, FontPathSetsTheWorldMatrixAndColours) {
  RecordingRenderer renderer;
  // draw takes no renderer argument, so this one has to be in place before the menu is drawn.
  test_support::UseRenderer use(&renderer);
  RecordingFont font;
  DebugMenu menu(&font);
  std::snprintf(menu.title, sizeof menu.title, "T");
  menu.add_item("A", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  menu.add_item("B", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  menu.draw();
  // A menu with a font must not use the screen-text hook as well.
  EXPECT_TRUE(g_screen.empty());
  ASSERT_EQ(font.lines.size(), 4u);
  // Rows go down by 0.075 from the title: 0.2, 0.125, then 0.05. The cursor stands 0.05 left of
  // its item and shares the current item's colour, while the title and the other items have
  // colours of their own.
  struct Want {
    const char* text;
    float x, y;
    std::uint32_t colour;
  } want[] = {{"T", -0.5f, 0.2f, 0xFFFF3FFF},
              {">>", -0.55f, 0.2f - 0.075f, 0xFFFFFF3F},
              {"A", -0.5f, 0.2f - 0.075f, 0xFFFFFF3F},
              {"B", -0.5f, 0.2f - 0.075f - 0.075f, 0xFF3FFFFF}};
  // One world matrix is set for each text, so the same index pairs a matrix with its line.
  ASSERT_EQ(renderer.set.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(font.lines[i].text, want[i].text);
    EXPECT_FLOAT_EQ(font.lines[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(font.lines[i].y, want[i].y) << i;
    EXPECT_EQ(font.lines[i].colour, want[i].colour) << i;
    const Matrix4& world = renderer.set[i].second;
    EXPECT_EQ(renderer.set[i].first, RENDER_MATRIX_WORLD);
    EXPECT_FLOAT_EQ(world[2][3], 1.0f) << "the world matrix sits at z 1";
    EXPECT_FLOAT_EQ(font.matrices[i][2][3], 0.0f) << "the font's at z 0";
    for (int d = 0; d < 3; ++d) {
      EXPECT_FLOAT_EQ(world[d][d], 0.002020202f);
      EXPECT_FLOAT_EQ(font.matrices[i][d][d], 0.002020202f);
    }
    EXPECT_FLOAT_EQ(world[3][3], 1.0f);
    EXPECT_FLOAT_EQ(world[0][1], 0.0f);
  }
}

TEST(DebugMenuItemText, HelpersWriteNameColonValue) {
  DebugMenu menu(nullptr);
  DebugMenuItem* it = menu.add_item("Val", nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  // The lambdas capture nothing, so they convert to plain function pointers. All cases reuse one
  // item, which shows that a helper rebuilds the text from the name and does not append to the
  // previous value. Any nonzero number, such as 7, reads as ON.
  struct Case {
    void (*set)(DebugMenuItem*);
    const char* want;
  } cases[] = {
      {[](DebugMenuItem* i) { i->set_text_bool(1); }, "Val: ON"},
      {[](DebugMenuItem* i) { i->set_text_bool(0); }, "Val: OFF"},
      {[](DebugMenuItem* i) { i->set_text_bool(7); }, "Val: ON"},
      {[](DebugMenuItem* i) { i->set_text_int(-42); }, "Val: -42"},
      {[](DebugMenuItem* i) { i->set_text_float(1.5f); }, "Val: 1.500000"},
      {[](DebugMenuItem* i) { i->set_text_float(-0.25f); }, "Val: -0.250000"},
      {[](DebugMenuItem* i) { i->set_text_string("fast"); }, "Val: fast"},
      {[](DebugMenuItem* i) { i->set_text_hex(0xBEEFu); }, "Val: BEEF"},
  };
  for (const Case& c : cases) {
    c.set(it);
    EXPECT_STREQ(it->text, c.want);
  }
}

TEST(DebugMenuItemText, LongTextsAreCutAt63) {
  DebugMenu menu(nullptr);
  const std::string long_name(100, 'n');
  DebugMenuItem* it = menu.add_item(long_name.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(std::string(it->name), long_name.substr(0, 63));
  EXPECT_EQ(std::string(it->text), long_name.substr(0, 63));
  // The cut name already fills all 63 characters, so there is no room for a value and the length
  // stays the same.
  it->set_text_string(long_name.c_str());
  EXPECT_EQ(std::string(it->text).size(), 63u);
}

TEST(DebugMenuPool, ManyItemsSpanChunksAndStayAligned) {
  DebugMenu menu(nullptr);
  std::vector<DebugMenuItem*> added;
  for (int i = 0; i < 40; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "i%d", i);
    added.push_back(menu.add_item(name, nullptr, nullptr, nullptr, nullptr, nullptr, std::uint32_t(i)));
    ASSERT_NE(added.back(), nullptr);
    // The address must be a multiple of the type's alignment for every item, not just the first
    // one handed out.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(added.back()) % alignof(DebugMenuItem), 0u);
  }
  size_t n = 0;
  for (DebugMenuItem* it = menu.first_item(); it; it = menu.item_after(it), ++n) {
    // Ends the walk if the chain is longer than what was added, before added is indexed out of
    // range.
    ASSERT_LT(n, added.size());
    EXPECT_EQ(it, added[n]);
  }
  // The walk must also not stop early: all 40 items are reached.
  EXPECT_EQ(n, added.size());
}
