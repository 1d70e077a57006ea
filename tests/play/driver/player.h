#pragma once
// A player of the real game: screens recognised by pixel probes, menus
// worked with the keys as a person would, and every step's picture kept so a
// failure can be looked at.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/play/driver/game_run.h"
#include "tests/play/driver/x_session.h"

namespace play {

// A point of the screen as a share of its width and height (the screens are
// laid out the same at every display mode), the colour expected there and how
// far a channel may stray from it.
struct Probe {
  double fx, fy;
  Rgb colour;
  int tolerance = 28;
};

// A screen told by its probes.
struct Look {
  const char* name;
  std::vector<Probe> probes;
};

// A box of the screen, in shares.
struct Box {
  double fx, fy, half_w, half_h;
};

// A menu's items, top to bottom; the selected one is drawn yellow.
struct Menu {
  const char* name;
  std::vector<Box> items;
  // The yellowness from which an item counts as selected.
  int selected_from = 65;
};

bool looks_like(const Image& image, const Look& look);
// How yellow the box is: the mean of red and green over blue.
int yellowness(const Image& image, const Box& box);
// The item drawn as selected, or -1.
int selected_item(const Image& image, const Menu& menu);
// The share of the box's pixels that differ between the images.
double box_change(const Image& a, const Image& b, const Box& box, int threshold = 24);

class Player {
 public:
  // Shots of every step go to `shots` when the test fails (or always with
  // FW_PLAY_SHOTS set).
  Player(std::filesystem::path shots, std::string exe);
  ~Player();

  bool start_display(int width, int height, std::string* error);
  bool launch(const std::filesystem::path& folder);
  XSession& x() { return x_; }
  GameProcess& game() { return game_; }
  int width() const { return x_.width(); }
  int height() const { return x_.height(); }

  Image frame();
  const Image& last() const { return last_; }
  // Keeps the picture as a named step.
  void keep(const std::string& name, const Image& image);
  void keep(const std::string& name) { keep(name, last_); }
  void write_shots();

  // Waits until the screen looks so; the step is kept either way.
  bool wait_for(const Look& look, Seconds limit = Seconds(30));
  // Waits until one of the looks shows; its index, or -1.
  int wait_for_any(const std::vector<const Look*>& looks, Seconds limit = Seconds(30));
  bool wait_for_change(const Box& box, Seconds limit, double share = 0.05);

  // Holds the key until the test holds on a fresh picture (or the time runs
  // out), lets it go and leaves the game a frame to see it up.
  bool press_until(const char* key, const std::function<bool(const Image&)>& done,
                   Seconds limit = Seconds(30));
  // Holds the key about as long as the game takes for a frame or two.
  void tap(const char* key);
  // Moves the menu's selection to the item with Up and Down.
  bool select(const Menu& menu, int item, Seconds limit = Seconds(60));
  // Selects the item and presses Return until the next screen shows.
  bool choose(const Menu& menu, int item, const Look& next, Seconds limit = Seconds(30));
  void type_text(const std::string& text);
  // Clicks the first mouse button at a share of the screen.
  void click(double fx, double fy);

  // The time a frame of the game takes, as seen from here.
  std::chrono::milliseconds beat() const { return beat_; }

 private:
  void settle();

  std::filesystem::path shots_;
  std::string exe_;
  Xvfb xvfb_;
  XSession x_;
  GameProcess game_;
  Image last_;
  std::vector<std::pair<std::string, Image>> steps_;
  std::chrono::milliseconds beat_{150};
};

// A test's own folder for its steps' pictures, `root`/<test>, emptied.
std::filesystem::path fresh_shots_folder(const std::filesystem::path& root, const std::string& test);
// At a test's end: when it failed (or FW_PLAY_SHOTS is set) the steps'
// pictures are written and the end of the game's log printed.
void report_steps(Player& player, const std::filesystem::path& shots, bool failed);

}  // namespace play
