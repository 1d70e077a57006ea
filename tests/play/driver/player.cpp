/*
 * Plays the game from outside, as a person would: it grabs pictures of a virtual display, measures
 * colours in them, and sends keys and clicks. Positions are fractions of the picture, so the same
 * looks and menus serve any display size. start_display() must come before launch(), which needs
 * the display's name. After that the wait and menu methods grab frames until a look or a selection
 * appears, and keep named pictures in memory that report_steps() can have written out. `beat_`,
 * measured in press_until(), sets the pace of the later key presses and clicks.
 */
#include "tests/play/driver/player.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace play {
namespace {

// Turns a fraction into a pixel index inside the picture: 0.5 of 640 is 320, 1.0 is 639 and not
// 640, and a negative fraction is 0. The size must be at least 1, or the clamp limits would cross.
int px(double f, int size) { return std::clamp(static_cast<int>(f * size), 0, size - 1); }

}  // namespace

// Every probe has to match, so a look without probes matches any picture that is not empty.
bool looks_like(const Image& image, const Look& look) {
  if (image.empty()) return false;
  for (const Probe& p : look.probes) {
    Rgb c = image.mean(px(p.fx, image.width), px(p.fy, image.height), 2);
    if (colour_distance(c, p.colour) > p.tolerance) return false;
  }
  return true;
}

// Average of (red + green) / 2 - blue over the box, edges included. A pixel of 200, 180, 40 counts
// 150, a grey one 0 and a blue one less than 0.
int yellowness(const Image& image, const Box& box) {
  if (image.empty()) return 0;
  const int x0 = px(box.fx - box.half_w, image.width), x1 = px(box.fx + box.half_w, image.width);
  const int y0 = px(box.fy - box.half_h, image.height), y1 = px(box.fy + box.half_h, image.height);
  long sum = 0, n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      Rgb c = image.at(x, y);
      sum += (c.r + c.g) / 2 - c.b;
      ++n;
    }
  return n ? static_cast<int>(sum / n) : 0;
}

// The yellowest item wins, but only if it reaches the menu's threshold. Values of 20, 90 and 35
// with a threshold of 60 give item 1; with a threshold of 100 they give -1. Items at 0 or below
// cannot win, and on a tie the earlier one stays.
int selected_item(const Image& image, const Menu& menu) {
  int best = -1, best_value = 0;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    int v = yellowness(image, menu.items[i]);
    if (v > best_value) {
      best_value = v;
      best = static_cast<int>(i);
    }
  }
  return best_value >= menu.selected_from ? best : -1;
}

double box_change(const Image& a, const Image& b, const Box& box, int threshold) {
  // With no first picture to compare, the whole box counts as changed.
  if (a.empty()) return 1.0;
  return changed_share(a, b, px(box.fx - box.half_w, a.width), px(box.fy - box.half_h, a.height),
                       px(box.fx + box.half_w, a.width) + 1, px(box.fy + box.half_h, a.height) + 1,
                       threshold);
}

Player::Player(std::filesystem::path shots, std::string exe)
    : shots_(std::move(shots)), exe_(std::move(exe)) {}

// The keys are released here in the body, while the display connection still exists; members are
// destroyed only afterwards.
Player::~Player() {
  x_.release_all_keys();
  game_.kill_now();
}

bool Player::start_display(int width, int height, std::string* error) {
  if (!xvfb_.start(width, height, error)) return false;
  if (!x_.open(xvfb_.display(), error)) return false;
  // The pointer rests in a corner, over no menu item.
  x_.move(width - 1, height - 1);
  return true;
}

bool Player::launch(const std::filesystem::path& folder) {
  return game_.start(exe_, folder, xvfb_.display());
}

Image Player::frame() {
  last_ = x_.grab();
  return last_;
}

// Pictures stay in memory, so a run that nobody asks to see writes no files.
void Player::keep(const std::string& name, const Image& image) { steps_.emplace_back(name, image); }

void Player::write_shots() {
  std::error_code ec;
  std::filesystem::create_directories(shots_, ec);
  int n = 0;
  for (const auto& [name, image] : steps_) {
    char file[64];
    // The number puts the files in the order of play when sorted by name: 00_, 01_ and so on.
    std::snprintf(file, sizeof file, "%02d_", n++);
    image.write_png((shots_ / (file + name + ".png")).string());
  }
  frame().write_png((shots_ / "last.png").string());
  steps_.clear();
}

bool Player::wait_for(const Look& look, Seconds limit) {
  bool seen = wait_until(
      [&] {
        frame();
        return looks_like(last_, look);
      },
      limit);
  keep(std::string(look.name) + (seen ? "" : "_not_seen"));
  return seen;
}

// Returns the index of the look found, or -1 when time runs out. If two looks match the same
// frame, the one earlier in the list wins.
int Player::wait_for_any(const std::vector<const Look*>& looks, Seconds limit) {
  int found = -1;
  wait_until(
      [&] {
        frame();
        for (std::size_t i = 0; i < looks.size() && found < 0; ++i)
          if (looks_like(last_, *looks[i])) found = static_cast<int>(i);
        return found >= 0;
      },
      limit);
  keep(found >= 0 ? looks[static_cast<std::size_t>(found)]->name : "none_of_the_looks");
  return found;
}

bool Player::wait_for_change(const Box& box, Seconds limit, double share) {
  // Every later frame is compared with this first one, so slow changes add up, but a change that
  // came before the call goes unnoticed.
  Image before = frame();
  return wait_until([&] { return box_change(before, frame(), box) >= share; }, limit);
}

void Player::settle() {
  // Up long enough for the game to poll the key released.
  std::this_thread::sleep_for(beat_);
}

// Holds the key down until the picture shows its effect, so a slow game cannot miss a press that
// is too short.
bool Player::press_until(const char* key, const std::function<bool(const Image&)>& done, Seconds limit) {
  auto pressed = Clock::now();
  x_.key(key, true);
  bool ok = wait_until([&] { return done(frame()); }, limit);
  x_.key(key, false);
  if (ok) {
    // The change took a poll and a frame or two: that long again lets the
    // game see the key up.
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    // A reaction of 250 ms is used as it is, 30 ms becomes 80 and 2 s becomes 600. After a timeout
    // the old beat stays, as nothing was measured.
    beat_ = std::clamp(took, std::chrono::milliseconds(80), std::chrono::milliseconds(600));
  }
  settle();
  return ok;
}

void Player::tap(const char* key) {
  x_.key(key, true);
  std::this_thread::sleep_for(beat_);
  x_.key(key, false);
  settle();
}

// Looks at the screen again after each press instead of counting presses, so a skipped or repeated
// step corrects itself. Going from item 3 to item 1 means Up until 3 is no longer selected, then a
// fresh look.
bool Player::select(const Menu& menu, int item, Seconds limit) {
  auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  while (Clock::now() < end) {
    int now = selected_item(frame(), menu);
    if (now == item) return true;
    const char* key = now < 0 || now > item ? "Up" : "Down";
    if (now < 0) {
      // Nothing drawn selected yet: the menu may still be on its way.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Losing the selection altogether also ends the press, since -1 differs from `now`. A press
    // may take its full 5 seconds, so the method can run past `limit`.
    press_until(
        key, [&](const Image& image) { return selected_item(image, menu) != now; }, Seconds(5));
  }
  keep(std::string(menu.name) + "_item_not_selected");
  return false;
}

// `limit` covers only the wait for the next look after Return; select() runs on its own default
// limit.
bool Player::choose(const Menu& menu, int item, const Look& next, Seconds limit) {
  if (!select(menu, item)) return false;
  keep(std::string(menu.name) + "_selected");
  bool ok = press_until(
      "Return", [&](const Image& image) { return looks_like(image, next); }, limit);
  keep(std::string(next.name) + (ok ? "" : "_not_seen"));
  return ok;
}

void Player::type_text(const std::string& text) {
  for (char c : text) {
    // The casts matter because the ctype functions are undefined for negative char values. "A b"
    // is sent as Shift_L with a, then space, then b.
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    char sym[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(c))), 0};
    const char* name = c == ' ' ? "space" : sym;
    if (upper) x_.key("Shift_L", true);
    x_.key(name, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    x_.key(name, false);
    if (upper) x_.key("Shift_L", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

void Player::click(double fx, double fy) {
  x_.move(px(fx, width()), px(fy, height()));
  // Gives the game time to see the pointer in its new place before the button goes down.
  std::this_thread::sleep_for(beat_);
  x_.button(1, true);
  std::this_thread::sleep_for(beat_);
  x_.button(1, false);
  settle();
}

// Removes the shots of an earlier run but does not create the folder; write_shots() does that.
// `test` must not be empty, or the root itself would be cleared.
std::filesystem::path fresh_shots_folder(const std::filesystem::path& root, const std::string& test) {
  const std::filesystem::path shots = root / test;
  std::error_code ec;
  std::filesystem::remove_all(shots, ec);
  return shots;
}

void report_steps(Player& player, const std::filesystem::path& shots, bool failed) {
  // A passing run reports only if the variable is set, and even an empty value counts.
  if (!failed && !std::getenv("FW_PLAY_SHOTS")) return;
  player.write_shots();
  constexpr std::size_t LOG_TAIL = 4000;
  std::string log = player.game().log_text();
  // Keeps the end of the log: of 10000 characters, those from 6000 on.
  if (log.size() > LOG_TAIL) log = log.substr(log.size() - LOG_TAIL);
  std::printf("shots in %s\ngame log (end):\n%s\n", shots.c_str(), log.c_str());
}

}  // namespace play
