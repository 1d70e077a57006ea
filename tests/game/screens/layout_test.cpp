// Where the screens draw their lines and pictures, read back from a recording
// device at each display mode: every line lies inside the panel it is drawn
// on (the last picture drawn under its middle, or else the screen), and no
// picture (panel, title or button) lies partly off the screen. Lines are
// measured by the ink of their glyphs, pictures by their opaque pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/bitmap_font.h"
#include "game/interface/menus.h"
#include "game/interface/name_entry.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/screens/hub.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/results.h"
#include "game/screens/scrapbook_screens.h"
#include "game/screens/screens.h"
#include "game/season/rivals.h"
#include "game/season/season_record.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

using screens_test::Game;
using test_support::InputFrame;

// The default rectangle has no area and counts as empty, so it can stand both for "nothing found"
// and as the starting value of a union. The far edges x1 and y1 lie just past the last pixel: a
// single pixel at column 5 runs from 5 to 6.
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool holds(float x, float y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
  // The slack loosens all four sides: with a slack of 1 a rectangle starting at 99.2 still counts
  // as inside one that starts at 100, while one starting at 98.9 does not.
  bool inside(const Rect& o, float slack) const {
    return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
  }
  // The comparisons are strict, so rectangles that only share an edge do not meet. A picture
  // parked exactly beside the screen is therefore not counted as showing on it.
  bool meets(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  // Grows this rectangle to cover the other one too. Empty rectangles are skipped on either side,
  // because the zeros of a default one would otherwise drag the union to the corner of the screen.
  void add(const Rect& o) {
    if (o.empty()) return;
    if (empty()) {
      *this = o;
      return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x0 << ", " << r.y0 << ") - (" << r.x1 << ", " << r.y1 << ")";
}

// The part of a picture whose pixels are at least half opaque, as shares of
// its width and height.
Rect opaque_part(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
  // The bounds start inside out, with the minimum at the far end and the maximum at 0, so the
  // first opaque pixel sets all four. The maximum is kept one past the pixel.
  std::uint32_t x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      if (rgba[(std::size_t{y} * w + x) * 4 + 3] >= 128) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  // No pixel reached the threshold, so the bounds are still inside out. The empty result also
  // avoids dividing by a zero width or height.
  if (x1 <= x0) return {};
  // Shares rather than pixels let the result be applied to a quad of whatever size the picture is
  // drawn at. In a picture 64 wide with opaque columns 8 to 55 the shares are 8/64 = 0.125 and
  // 56/64 = 0.875.
  return {float(x0) / float(w), float(y0) / float(h), float(x1) / float(w), float(y1) / float(h)};
}

// The recording device that also keeps each picture's opaque part.
class LayoutDevice : public plt::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  std::unique_ptr<plt::GpuTexture> create_texture(
      std::uint32_t w, std::uint32_t h, const std::vector<std::vector<std::uint8_t>>& levels) override {
    auto t = RecordingDevice::create_texture(w, h, levels);
    // Only the first level is measured, and only if it holds four bytes for each pixel, since
    // opaque_part indexes without a bounds check. Textures in another layout get no entry, and
    // drawn() then passes over them.
    if (t && levels[0].size() >= std::size_t{w} * h * 4) opaque[t->id] = opaque_part(levels[0], w, h);
    return t;
  }
  std::map<std::uint32_t, Rect> opaque;
};

constexpr std::uint32_t FVF_2D = plt::FVF_XYZRHW | plt::FVF_DIFFUSE | plt::FVF_TEX1;
// Four floats of position (16 bytes), the colour (4 bytes) and one pair of texture coordinates (8
// bytes) make 28. The offsets in vertex() follow from this layout and must change with it.
constexpr std::uint32_t STRIDE_2D = 28;
constexpr std::uint32_t SHADOW_COLOUR = 0xA0000000u;
// A pixel of slack for rounding.
constexpr float SLACK = 1.0f;

struct Vertex {
  float x, y, u, v;
  std::uint32_t colour;
};

// Reads the i-th vertex out of the raw bytes by copying, since the byte buffer promises no
// alignment for floats. The caller has to keep i below the number of vertices, as nothing is
// checked here. Depth and rhw, at bytes 8 to 15, are skipped.
Vertex vertex(const plt::DrawRecord& d, std::size_t i) {
  Vertex out{};
  const std::uint8_t* p = d.vertices.data() + i * STRIDE_2D;
  std::memcpy(&out.x, p, 4);
  std::memcpy(&out.y, p + 4, 4);
  std::memcpy(&out.colour, p + 16, 4);
  std::memcpy(&out.u, p + 20, 4);
  std::memcpy(&out.v, p + 24, 4);
  return out;
}

// A font's glyphs: which character a cell of its texture holds and where
// its ink lies within the cell.
class Glyphs {
 public:
  // Only a reference is kept, so the font has to outlive the use of this object.
  explicit Glyphs(const BitmapFont& f) : font(f) {}

  // The character whose cell starts at (u, v), or '?'.
  char character(float u, float v) const {
    // The texture coordinates are compared exactly, which relies on the vertices carrying the
    // table's own floats unchanged. The table starts at character 32, hence the index c - 32; the
    // space itself is not looked for.
    for (int c = 33; c < 128; ++c)
      if (font.tex_coords[c - 32][0] == u && font.tex_coords[c - 32][1] == v) return static_cast<char>(c);
    return '?';
  }
  // The inked part of the character's cell, as shares of the cell.
  Rect ink(char c) const {
    // Each character's pixels are scanned once and the result kept, even when it is empty, because
    // the same glyphs recur in many lines and frames.
    auto found = inks_.find(c);
    if (found != inks_.end()) return found->second;
    Rect r;
    const float* t = font.tex_coords[static_cast<unsigned char>(c) - 32];
    const auto w = font.tex_width, h = font.tex_height;
    // Adding a half before the cast rounds to the nearest pixel. Otherwise a coordinate such as
    // 63.9999 that stands for 64 would be cut to 63 and take in a column of the neighbouring cell.
    const auto cx0 = static_cast<std::uint32_t>(t[0] * float(w) + 0.5f);
    const auto cy0 = static_cast<std::uint32_t>(t[1] * float(h) + 0.5f);
    const auto cx1 = static_cast<std::uint32_t>(t[2] * float(w) + 0.5f);
    const auto cy1 = static_cast<std::uint32_t>(t[3] * float(h) + 0.5f);
    // '?' also stands for a cell that was not recognised, so it is given no ink: it shows up in a
    // line's text but adds nothing to its rectangle. The other conditions keep the scan from an
    // empty cell and from reading past the alpha data.
    if (c != '?' && cx1 > cx0 && cy1 > cy0 && font.alpha.size() >= std::size_t{w} * h) {
      const float cw = float(cx1 - cx0), ch = float(cy1 - cy0);
      for (std::uint32_t y = cy0; y < cy1; ++y)
        for (std::uint32_t x = cx0; x < cx1; ++x)
          if (font.alpha[std::size_t{y} * w + x] >= 0x40)
            r.add(
                {float(x - cx0) / cw, float(y - cy0) / ch, float(x - cx0 + 1) / cw, float(y - cy0 + 1) / ch});
    }
    inks_[c] = r;
    return r;
  }

  const BitmapFont& font;

 private:
  mutable std::map<char, Rect> inks_;
};

struct Drawn {
  bool line;
  std::string what;  // the line's text, or the picture's size
  Rect rect;         // the ink or the opaque part, in pixels
  float top = 0;     // a line's glyph cells' top
};

// The frame's lines and pictures in the order they were drawn.
std::vector<Drawn> drawn(const LayoutDevice& d, const std::vector<const Glyphs*>& fonts) {
  // Recognises text by its font texture and treats other textured quads as pictures. The order of
  // the result matters, because faults() takes the pictures earlier in the list as lying beneath a
  // line.
  std::vector<Drawn> out;
  for (const plt::DrawRecord& r : d.draws) {
    // Only unindexed, textured 2D draws are read; the byte offsets used below hold for no other
    // vertex layout.
    if (r.state.fvf != FVF_2D || r.stride != STRIDE_2D || r.indexed || !r.state.texture) continue;
    const std::size_t n = r.vertices.size() / STRIDE_2D;
    if (n < 6) continue;
    const Glyphs* font = nullptr;
    for (const Glyphs* g : fonts)
      if (g->font.texture.get() == r.state.texture) font = g;
    if (font) {
      // A shadow is the same text drawn again at an offset. Counting it would double the lines and
      // widen the measured ink, so a batch whose first vertex has the shadow's colour is left out.
      if (vertex(r, 0).colour == SHADOW_COLOUR) continue;
      Drawn line{true, "", {}, vertex(r, 1).y};
      // Six vertices a glyph: left-bottom, left-top, right-bottom, right-top, ...
      for (std::size_t q = 0; q + 6 <= n; q += 6) {
        // The left-bottom vertex gives the left edge and u, the right-top one the top edge and v.
        // Together they name the cell's top left corner, which is what character() looks up.
        const Vertex lb = vertex(r, q), rt = vertex(r, q + 3);
        const char c = font->character(lb.u, rt.v);
        line.what += c;
        const Rect ink = font->ink(c);
        const float w = rt.x - lb.x, h = lb.y - rt.y;
        // The ink's shares are scaled to the drawn size of the glyph, so blank margins in the cell
        // do not count. The half pixel turns vertex positions, where whole numbers are pixel
        // centres, into pixel edges: a quad starting at 99.5 covers pixels from 100 on.
        line.rect.add({lb.x + 0.5f + ink.x0 * w, rt.y + 0.5f + ink.y0 * h, lb.x + 0.5f + ink.x1 * w,
                       rt.y + 0.5f + ink.y1 * h});
      }
      // A batch joins the previous item if both have the same cell top and it begins no further
      // left than that item's ink ends, within the slack. Separate texts drawn one after another
      // from left to right on a row are thus judged as one line too.
      if (!out.empty() && out.back().line && out.back().top == line.top &&
          out.back().rect.x1 <= line.rect.x0 + SLACK) {
        // One line drawn in more than one batch.
        out.back().what += line.what;
        out.back().rect.add(line.rect);
      } else if (!line.rect.empty()) {
        // A batch without any ink, such as one of unrecognised cells, is dropped, since it has no
        // place that could be checked.
        out.push_back(line);
      }
      continue;
    }
    auto found = d.opaque.find(r.state.texture->id);
    // A picture that is transparent throughout, or whose pixels were not measured, can neither
    // serve as a panel nor be at fault.
    if (found == d.opaque.end() || found->second.empty()) continue;
    const Vertex first = vertex(r, 0);
    // Taking the extremes of the first six vertices gives the quad's bounds whatever order its
    // corners come in. Further quads of the same draw are not looked at.
    Rect quad{first.x, first.y, first.x, first.y};
    for (std::size_t i = 1; i < 6; ++i) {
      const Vertex v = vertex(r, i);
      quad = {std::min(quad.x0, v.x), std::min(quad.y0, v.y), std::max(quad.x1, v.x), std::max(quad.y1, v.y)};
    }
    quad = {quad.x0 + 0.5f, quad.y0 + 0.5f, quad.x1 + 0.5f, quad.y1 + 0.5f};
    const Rect& o = found->second;
    const float w = quad.x1 - quad.x0, h = quad.y1 - quad.y0;
    std::ostringstream what;
    what << "picture " << r.state.texture->width << "x" << r.state.texture->height;
    // The opaque shares are laid over the whole quad. With a quad from 100 to 200 and shares 0.125
    // and 0.875, the picture counts as lying from 112.5 to 187.5.
    out.push_back({false,
                   what.str(),
                   {quad.x0 + o.x0 * w, quad.y0 + o.y0 * h, quad.x0 + o.x1 * w, quad.y0 + o.y1 * h}});
  }
  return out;
}

// The frame's faults: a line outside its panel, a picture partly off screen.
std::vector<std::string> faults(const std::vector<Drawn>& items, float width, float height) {
  std::vector<std::string> out;
  const Rect screen{0, 0, width, height};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Drawn& it = items[i];
    std::ostringstream fault;
    if (!it.line) {
      // A picture wholly outside the screen passes, because it does not show at all; only one that
      // crosses an edge by more than the slack is reported.
      if (it.rect.meets(screen) && !it.rect.inside(screen, SLACK))
        fault << it.what << " at " << it.rect << " is partly off the screen";
    } else {
      // The middle decides which panel a line belongs to, so a line that is too long still finds
      // its own. Ink from 80 to 320 on a panel from 100 to 300 has its middle at 200, and is then
      // reported for crossing the panel's edges.
      const float cx = (it.rect.x0 + it.rect.x1) / 2, cy = (it.rect.y0 + it.rect.y1) / 2;
      const Drawn* panel = nullptr;
      // The search runs backwards from the item just before the line, so of several pictures under
      // the middle the last drawn, which lies on top, is chosen. Pictures drawn after the line are
      // not considered.
      for (std::size_t j = i; j-- > 0;)
        if (!items[j].line && items[j].rect.holds(cx, cy)) {
          panel = &items[j];
          break;
        }
      const Rect bounds = panel ? panel->rect : screen;
      if (!it.rect.inside(bounds, SLACK))
        fault << "\"" << it.what << "\" at " << it.rect << " crosses "
              << (panel ? "its panel (" + panel->what + ")" : std::string("the screen's edge")) << " at "
              << bounds;
    }
    if (!fault.str().empty()) out.push_back(fault.str());
  }
  return out;
}

struct Mode {
  int width, height;
};
// GoogleTest finds this by argument type and uses it to show the mode in its messages instead of
// raw bytes.
void PrintTo(const Mode& m, std::ostream* out) { *out << m.width << "x" << m.height; }

// Names as wide as name entry allows (15 letters of the widest), for the
// lines that show them.
constexpr const char* LONG_RIDER = "WWWWWWWWWWWWWWW";
constexpr const char* LONG_HORSE = "MMMMMMMMMMMMMMM";

class Layout : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    // The game takes over the device; the plain pointer kept here is good only as long as game_
    // lives.
    auto device = std::make_unique<LayoutDevice>(GetParam().width, GetParam().height);
    device_ = device.get();
    game_ = std::make_unique<Game>(GetParam().width, GetParam().height, std::move(device));
    reset_save_data();
    save_dirty = 0;
    // A few frames with the button held, then up to 300 idle ones, lead to the main menu. The
    // limit makes a start that never gets there fail at the assertion below instead of hanging.
    for (int i = 0; i < 3; ++i) game_->frame(InputFrame().pad(PAD_AUX1));
    for (int i = 0; i < 300 && game_->state() != SCREEN_MAIN_MENU; ++i) game_->frame();
    ASSERT_EQ(game_->state(), SCREEN_MAIN_MENU);
    // The glyph tables refer to the renderer's own fonts, so they can only be made once the game
    // and its engine exist.
    glyphs_.push_back(std::make_unique<Glyphs>(*game_->engine->renderer->font));
    glyphs_.push_back(std::make_unique<Glyphs>(*game_->engine->renderer->small_font));
  }
  void TearDown() override {
    // The game goes first, while the state it used is still in place. The resets after it matter
    // because these are globals, which would carry one test's notices and season into the next.
    game_.reset();
    reset_save_data();
    save_dirty = 0;
    save_failed = 0;
    load_failed = 0;
    confirm_text[0] = 0;
    print_result = -1;
  }

  // The faults of what was drawn since the last call.
  std::vector<std::string> frame_faults() {
    std::vector<const Glyphs*> fonts;
    for (const auto& g : glyphs_) fonts.push_back(g.get());
    items_ = drawn(*device_, fonts);
    auto out = faults(items_, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    // The count and items_ are left behind for the tests, which use them to tell a frame without
    // faults from a frame without text.
    lines_ = 0;
    for (const Drawn& d : items_) lines_ += d.line;
    // Emptying the record makes the next call start from nothing; otherwise old panels would lie
    // under new lines.
    device_->draws.clear();
    return out;
  }
  // One frame of a screen entered afresh.
  std::vector<std::string> screen(ScreenState state) {
    // Restarting the clock keeps time spent on earlier screens from counting towards a timed one.
    if (game_context.clock) game_context.clock->restart();
    game_context.screen_state = state;
    game_->frame();
    // The first frame only brings the screen in, and its drawing is thrown away. The state is then
    // set again in case that frame moved on, and the second frame is the one measured.
    device_->draws.clear();
    game_context.screen_state = state;
    game_->frame();
    return frame_faults();
  }
  // What the drawing functions alone draw (each text call makes its scene).
  template <typename Draw>
  std::vector<std::string> drawing(Draw draw) {
    device_->draws.clear();
    draw();
    return frame_faults();
  }

  LayoutDevice* device_ = nullptr;
  std::unique_ptr<Game> game_;
  std::vector<std::unique_ptr<Glyphs>> glyphs_;
  std::vector<Drawn> items_;  // of the last frame read
  int lines_ = 0;
};

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += "\n  " + s;
  return out;
}

TEST_P(Layout, MenuScreensKeepTheirLinesInsideTheirPanels) {
  new_game(LONG_RIDER, LONG_HORSE);
  struct Case {
    const char* name;
    ScreenState state;
    void (*set_up)();
    bool has_lines;
  };
  // The cases run in this order within one game, and what a set-up changes stays for those after
  // it. That is why the plain save question clears the text set just before, and the notices set
  // their flag both ways.
  const Case cases[] = {
      {"main menu", SCREEN_MAIN_MENU, [] {}, false},
      {"options", SCREEN_OPTIONS, [] {}, false},
      {"hub", SCREEN_PAUSE_MENU, [] {}, false},
      {"event menu in the stall", SCREEN_CHOOSE_EVENT, [] {}, true},
      {"next event menu", SCREEN_CHOOSE_NEXT_EVENT, [] {}, true},
      {"name entry", SCREEN_CHANGE_NAME,
       [] {
         std::snprintf(name_edit_text, sizeof name_edit_text, "%s", LONG_HORSE);
         // The length is kept apart from the text, so it has to be set along with it.
         name_edit_length = static_cast<std::uint32_t>(std::strlen(name_edit_text));
       },
       true},
      {"save question with its reason", SCREEN_CONFIRM_SAVE,
       [] { std::snprintf(confirm_text, sizeof confirm_text, "%s", "Current Game has not been saved."); },
       true},
      {"save question", SCREEN_CONFIRM_SAVE, [] { confirm_text[0] = 0; }, true},
      {"save list with long names", SCREEN_SAVE_GAME,
       [] {
         save_data.save_name[0] = 0;
         // The bound i + 1 leaves the list's last item as it is and, unlike size() - 1, does not
         // wrap round when the list is empty.
         for (std::size_t i = 0; i + 1 < save_game_menu->items.size(); ++i) {
           MenuSlot& slot = *save_game_menu->items[i];
           std::snprintf(slot.text1, sizeof slot.text1, "%s & %s", LONG_RIDER, LONG_HORSE);
           std::snprintf(slot.text2, sizeof slot.text2, "%s", "12/31/2026   12:59 PM");
         }
       },
       true},
      {"load list", SCREEN_LOAD_GAME, [] {}, true},
      {"delete list", SCREEN_DELETE_GAME, [] {}, true},
      {"delete question", SCREEN_CONFIRM_DELETE, [] {}, false},
      {"overwrite question", SCREEN_CONFIRM_OVERWRITE, [] {}, false},
      {"failed save notice", SCREEN_SAVE_DONE, [] { save_failed = 1; }, true},
      {"save notice", SCREEN_SAVE_DONE, [] { save_failed = 0; }, true},
      {"no free slot notice", SCREEN_NO_FREE_SLOT, [] {}, true},
      {"printing notice", SCREEN_PRINTING, [] { print_result = 0; }, true},
      {"printing failure notice", SCREEN_PRINTING, [] { print_result = 1; }, true},
  };
  for (const Case& c : cases) {
    c.set_up();
    const auto found = screen(c.state);
    EXPECT_TRUE(found.empty()) << c.name << ":" << joined(found);
    // A screen that drew no text would pass the check above without showing anything, so cases
    // expected to have text must yield at least one line.
    if (c.has_lines) {
      EXPECT_GT(lines_, 0) << c.name << " drew no line";
    }
  }
}

TEST_P(Layout, RaceHudStandingsAndSummaryKeepTheirLinesInsideTheirPanels) {
  new_game(LONG_RIDER, LONG_HORSE);
  running_event = NATIONAL_EVENT;
  for (std::uint32_t e = 1; e < NATIONAL_EVENT; ++e) {
    // Gives the events before the national one mixed results: placings run 2, 3, 1, 2 and so on,
    // and the times 101, 102 and up have three digits before the point, which makes them wide.
    save_data.events[e].placing = 1 + e % 3;
    save_data.events[e].best_time = 100.0f + static_cast<float>(e);
  }
  struct Case {
    const char* name;
    void (*draw)();
  };
  const Case cases[] = {
      {"race HUD at 100 seconds and more",
       [] {
         // Cleared so that the ordinary HUD is drawn, with a three-digit time, a penalty and both
         // longest names at once.
         disqualified = 0;
         hud_time = 123.45f;
         barrel_penalty = 15.0f;
         hud_line = std::string(LONG_RIDER) + " and " + LONG_HORSE;
         draw_race_hud_texts();
       }},
      {"race HUD of a disqualified run",
       [] {
         disqualified = 1;
         current_mode = MODE_PRACTICE;
         run_message = "Disqualified: You missed the turn at Barrel 3!";
         draw_race_hud_texts();
         disqualified = 0;
       }},
      {"standings",
       [] {
         // The panel is drawn before the text, as faults() only looks for a line's panel among
         // earlier pictures. Without it the lines would be held against the screen alone.
         leader_large_panel->draw();
         draw_standings(12, 123.45f, EVENT_NAMES[NATIONAL_EVENT], 0);
       }},
      {"top times",
       [] {
         leader_small_panel->draw();
         draw_top_times(EVENT_NAMES[NATIONAL_EVENT]);
       }},
      {"season summary",
       [] {
         // The ribbons have to be built before the results are drawn; they are released after the
         // loop, once the recorded draws have been read.
         build_summary_ribbons(1, NATIONAL_EVENT);
         season_summary_panel->draw();
         draw_results(11, NATIONAL_EVENT, 123.45f, 0);
       }},
      {"saving the photograph", [] { show_saving_scrapbook_image(); }},
  };
  for (const Case& c : cases) {
    const auto found = drawing(c.draw);
    EXPECT_TRUE(found.empty()) << c.name << ":" << joined(found);
    EXPECT_GT(lines_, 0) << c.name << " drew no line";
  }
  // The ribbons outlive the draws that name their pictures until here.
  release_summary_ribbons();
}

// The first logo's four lines lie on the rows they have on the 800x600
// screen, as shares of the height, at every mode: below the logo's title.
TEST_P(Layout, FirstLogoLinesKeepTheirRowsAsSharesOfTheScreen) {
  const auto found = screen(SCREEN_LOGO_1);
  // Makes sure the logo did not give way to the next screen during the two frames, in which case
  // the lines measured would be another screen's.
  ASSERT_EQ(game_context.screen_state, SCREEN_LOGO_1);
  EXPECT_TRUE(found.empty()) << joined(found);
  std::vector<Rect> lines;
  for (const Drawn& d : items_)
    if (d.line) lines.push_back(d.rect);
  ASSERT_EQ(lines.size(), 4u);
  const float h = static_cast<float>(GetParam().height);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Line i must have its middle in a band 16/600 of the height. For the first line at 480 rows
    // that is 522/600 = 0.87 to 538/600, or pixels 417.6 to 430.4.
    const float row = (522.0f + 16.0f * static_cast<float>(i)) / 600.0f;
    const float middle = (lines[i].y0 + lines[i].y1) / 2.0f / h;
    EXPECT_GT(middle, row) << "line " << i << " at " << lines[i];
    EXPECT_LT(middle, row + 16.0f / 600.0f) << "line " << i << " at " << lines[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Layout,
                         testing::Values(Mode{640, 480}, Mode{800, 600}, Mode{1024, 768}, Mode{1280, 1024},
                                         Mode{1600, 1200}),
                         [](const testing::TestParamInfo<Mode>& info) {
                           // Names each run after its mode, as in 640x480; GoogleTest accepts only
                           // letters, digits and underscores here.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
