// The name editor over scripted keys and typed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/keys.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/name_entry.h"
#include "interface_fixture.h"
#include "tests/support/scripted_input.h"

using test_support::InputFrame;

namespace {

// One frame: keys held, text typed, the ok button; then the result and the
// edit text (or, once ended, the name).
struct Frame {
  InputFrame in;
  bool accept;
  // True whenever the edit ends, both when the text is accepted and when Escape gives it up.
  bool done;
  const char* text;
};

// Supplies scripted input alone, with no renderer or sound. The editor keeps its text, length and
// active flag in globals that outlast a call, so the flag is cleared before and after each test; a
// new edit then starts from the name passed in.
class NameEntry : public testing::Test {
 protected:
  void SetUp() override {
    Engine::input = &input;
    name_edit_active = false;
  }
  void TearDown() override {
    // The pointer leads to a member of this fixture and must not outlive it.
    Engine::input = nullptr;
    name_edit_active = false;
  }
  // Calls the editor once per frame with the same name buffer, so successive tapes can go on with
  // one edit.
  void run(char* name, const std::vector<Frame>& tape, const char* what) {
    for (std::size_t i = 0; i < tape.size(); ++i) {
      input.frame(tape[i].in);
      bool done = edit_name(name, tape[i].accept);
      EXPECT_EQ(done, tape[i].done) << what << " frame " << i;
      // While editing, the text is in the globals and is taken by its length; the caller's name is
      // compared only once the edit has ended.
      std::string got = done ? std::string(name) : std::string(name_edit_text, name_edit_length);
      EXPECT_EQ(got, tape[i].text) << what << " frame " << i;
    }
  }
  test_support::ScriptedInput input;
};

// Text and held keys are separate inputs: this one types without a key down, the next holds a key
// without typing.
InputFrame typed(const char* text) { return InputFrame().type(text); }
InputFrame key(int vk) { return InputFrame().hold({vk}); }

TEST_F(NameEntry, TypingBackspaceAndTheCharacterRule) {
  char name[NAME_BUFFER_SIZE] = "";
  // From "l1-9 ,.la" only l, the space, l and a remain, so "E" becomes "El la". The two bytes of
  // the accented letter are each refused. Its literal is split because the e after it would
  // otherwise be read as part of the hex escape.
  run(name,
      {{typed("E"), false, false, "E"},
       {typed("m"), false, false, "Em"},
       {key(plt::VK_BACK), false, false, "E"},
       {key(plt::VK_BACK), false, false, "E"},  // held: one deletion
       {InputFrame(), false, false, "E"},
       {typed("l1-9 ,.la"), false, false, "El la"},  // digits and punctuation are left out
       {typed("\xC3\xA9"
              "e"),
        false, false, "El lae"},  // so is a letter outside A to Z
       {key(plt::VK_RETURN), false, true, "El lae"}},
      "typing");
}

TEST_F(NameEntry, BackspaceTakesNoLetterInTheSameFrame) {
  char name[NAME_BUFFER_SIZE] = "Ab";
  // The first frame deletes b and drops the x typed with it. Backspace on an empty text changes
  // nothing and the edit goes on.
  run(name,
      {{InputFrame().hold({plt::VK_BACK}).type("x"), false, false, "A"},
       {key(plt::VK_BACK), false, false, "A"},
       {InputFrame(), false, false, "A"},
       {key(plt::VK_BACK), false, false, ""},
       {InputFrame(), false, false, ""},
       {key(plt::VK_BACK), false, false, ""}},  // on an empty text
      "backspace");
}

TEST_F(NameEntry, ThirteenCharactersAtMostBackspaceStillWorks) {
  char name[NAME_BUFFER_SIZE] = "";
  // Twelve letters leave room for one more, so of "mnop" only the m is taken.
  run(name,
      {{typed("Abcdefghijkl"), false, false, "Abcdefghijkl"},
       {typed("mnop"), false, false, "Abcdefghijklm"},
       {typed(" "), false, false, "Abcdefghijklm"},
       {key(plt::VK_BACK), false, false, "Abcdefghijkl"},
       {typed("Z"), false, false, "AbcdefghijklZ"},
       {InputFrame(), true, true, "AbcdefghijklZ"}},  // the ok button accepts
      "limit");
  EXPECT_LE(std::strlen(name), 15u);
}

TEST_F(NameEntry, EscapeKeepsTheNameAndTheNextEditStartsFromIt) {
  char name[NAME_BUFFER_SIZE] = "Star";
  // Escape ends the edit with the name untouched, and the next call starts again from "Star", not
  // from "Starry".
  run(name,
      {{typed("ry"), false, false, "Starry"},
       {key(plt::VK_ESCAPE), false, true, "Star"},
       {InputFrame(), false, false, "Star"},
       {typed(" Bo"), false, false, "Star Bo"}},
      "escape");
}

TEST_F(NameEntry, EnterWithALetterAcceptsWithoutIt) {
  char name[NAME_BUFFER_SIZE] = "Em";
  // Enter is acted on before the typed x, which is lost.
  run(name, {{InputFrame().hold({plt::VK_RETURN}).type("x"), false, true, "Em"}}, "enter");
  EXPECT_FALSE(name_edit_active);
}

TEST_F(NameEntry, AnAbandonedEditContinuesAndALongNameIsCut) {
  char name[NAME_BUFFER_SIZE] = "Em";
  run(name, {{typed("ma"), false, false, "Emma"}}, "first");
  char other[NAME_BUFFER_SIZE] = "Bo";
  // The active flag is still set, so the name passed in is ignored and the old text "Emma" goes
  // on.
  run(other, {{InputFrame(), false, false, "Emma"}}, "continued");  // the screen left without ending it

  name_edit_active = false;
  char unterminated[NAME_BUFFER_SIZE];
  // Fills the whole array and leaves no terminator, so the editor must stop by count. The 15
  // characters it keeps are more than the 13 that typing allows: that limit does not shorten a
  // starting name.
  std::memset(unterminated, 'a', sizeof unterminated);
  run(unterminated,
      {{InputFrame(), false, false, "aaaaaaaaaaaaaaa"}, {InputFrame(), true, true, "aaaaaaaaaaaaaaa"}},
      "cut to 15");
}

TEST(NameCharacters, LettersAndSpacesOnly) {
  for (char c : std::string("azAZ mQ")) EXPECT_TRUE(name_character_allowed(c)) << c;
  // The characters @, [, ` and { stand directly beside the letter ranges in ASCII and catch a
  // bound that is off by one.
  for (char c : std::string("09_-.'@[`{\t\n")) EXPECT_FALSE(name_character_allowed(c)) << int(c);
  EXPECT_FALSE(name_character_allowed(static_cast<char>(0xC3)));
}

}  // namespace

namespace {

// The text in blue, with the cursor "_" for the odd half seconds.
TEST(NameEntryDrawing, TheCursorBlinksEveryHalfSecond) {
  // The editor draws its text, so this test needs the full set-up with a renderer and a font.
  interface_test::Interface ui(800, 600);
  ASSERT_NE(plt_renderer()->font, nullptr);
  GameClock clock;
  GameClock* kept = game_context.clock;
  game_context.clock = &clock;
  name_edit_active = false;
  char name[NAME_BUFFER_SIZE] = "Em";
  auto* dev = ui.recording();
  struct Case {
    float time;
    std::size_t quads;
  } cases[] = {{0.25f, 2}, {0.75f, 3}, {1.2f, 2}, {1.6f, 3}};
  // Twice the time, cut to a whole number, gives 0, 1, 2 and 3. Odd values add the cursor's quad
  // to the two letters, making three.
  for (const Case& c : cases) {
    clock.last = c.time;
    // Marks where this frame's draws begin, so quads of earlier cases are not counted.
    std::size_t from = dev->draws.size();
    ui.input.frame(InputFrame());
    ASSERT_FALSE(edit_name(name, false));
    auto colours = interface_test::text_quad_colours(*dev, from);
    EXPECT_EQ(colours.size(), c.quads) << c.time;
    // An empty list would pass here; the count above rules that out.
    EXPECT_TRUE(
        std::all_of(colours.begin(), colours.end(), [](std::uint32_t k) { return k == 0xFF0000FFu; }));
  }
  // The clock is a local of this test, so the context gets its old one back before it goes.
  game_context.clock = kept;
  name_edit_active = false;
}

}  // namespace
