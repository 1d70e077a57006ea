#pragma once
// A player at an X server: an Xvfb of its own, the screen read back, and key
// and mouse events sent through the XTEST extension.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace play {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The screen as RGB rows, top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  bool empty() const { return rgb.empty(); }
  Rgb at(int x, int y) const;
  // The mean colour of the square of side 2*r+1 around (x, y).
  Rgb mean(int x, int y, int r) const;
  bool write_png(const std::string& path) const;
};

// The share of pixels of the rectangle that differ from the other image's
// by more than `threshold` in any channel.
double changed_share(const Image& a, const Image& b, int x0, int y0, int x1, int y1, int threshold = 24);
double changed_share(const Image& a, const Image& b, int threshold = 24);
// How far apart two colours are: the largest channel difference.
int colour_distance(Rgb a, Rgb b);

// An Xvfb started for the session, on a display number it picks itself.
class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();
  bool start(int width, int height, std::string* error);
  void stop();
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A connection to the X server the game shows on.
class XSession {
 public:
  XSession() = default;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();
  bool open(const std::string& display, std::string* error);
  bool is_open() const { return dpy_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  Image grab();
  // Key by X key symbol name ("Return", "Down", "Escape", "a").
  void key(const char* keysym, bool down);
  void release_all_keys();
  void move(int x, int y);
  void button(int number, bool down);
  // Gives the keyboard to the window of that name, as a window manager would
  // when it is shown; false when there is no such window.
  bool focus_window(const char* name);
  bool window_shown(const char* name);
  // Asks the window of that name to close, as a window manager's close
  // button does; false when there is no such window.
  bool close_window(const char* name);

 private:
  unsigned long find_window(unsigned long under, const char* name);
  Display* dpy_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned> held_;
};

// Polls until the test holds or the time runs out; true when it held.
bool wait_until(const std::function<bool()>& test, Seconds limit,
                std::chrono::milliseconds every = std::chrono::milliseconds(20));

}  // namespace play
