/*
 * Drives an X server for the tests: starts an Xvfb child process, reads its screen into RGB
 * images, compares them, and sends keys, mouse moves and window requests. Xvfb::start must succeed
 * before its display name can be handed to XSession::open, which makes the connection that the
 * session's other methods use. Keys pressed through the session are remembered until released, so
 * that closing it can let them go. Waiting is done by polling against a steady clock.
 */
#include "tests/play/driver/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UNUSED
#include <stb/stb_image_write.h>

namespace play {

Rgb Image::at(int x, int y) const {
  // Points outside the picture read the nearest edge pixel. The picture must not be empty, as the
  // clamp needs a width and height of at least 1.
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  // Three bytes a pixel with no padding between rows: at width 640 the point (2, 1) starts at byte
  // (640 + 2) * 3 = 1926.
  const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

Rgb Image::mean(int x, int y, int r) const {
  // r must not be negative, or nothing is counted and the division fails. Near an edge the clamped
  // pixels count more than once, and the means are rounded down.
  long sr = 0, sg = 0, sb = 0, n = 0;
  for (int yy = y - r; yy <= y + r; ++yy)
    for (int xx = x - r; xx <= x + r; ++xx) {
      Rgb c = at(xx, yy);
      sr += c.r;
      sg += c.g;
      sb += c.b;
      ++n;
    }
  return {static_cast<int>(sr / n), static_cast<int>(sg / n), static_cast<int>(sb / n)};
}

bool Image::write_png(const std::string& path) const {
  if (empty()) return false;
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

int colour_distance(Rgb a, Rgb b) {
  // For example (10, 20, 30) and (14, 50, 28) differ by 4, 30 and 2, so the distance is 30.
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

double changed_share(const Image& a, const Image& b, int x0, int y0, int x1, int y1, int threshold) {
  // Pictures that can't be compared count as wholly changed, so a failed grab reads as a change to
  // a caller waiting for one.
  if (a.width != b.width || a.height != b.height || a.empty()) return 1.0;
  x0 = std::clamp(x0, 0, a.width);
  x1 = std::clamp(x1, 0, a.width);
  y0 = std::clamp(y0, 0, a.height);
  y1 = std::clamp(y1, 0, a.height);
  long changed = 0, all = 0;
  // Every second pixel of every second row is enough for a share: a 10 by 10 rectangle takes 25
  // samples. A rectangle with no area gives 0.
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2) {
      ++all;
      if (colour_distance(a.at(x, y), b.at(x, y)) > threshold) ++changed;
    }
  return all ? static_cast<double>(changed) / static_cast<double>(all) : 0.0;
}

double changed_share(const Image& a, const Image& b, int threshold) {
  return changed_share(a, b, 0, 0, a.width, a.height, threshold);
}

Xvfb::~Xvfb() { stop(); }

bool Xvfb::start(int width, int height, std::string* error) {
  // The server reports the display number it picked through this pipe.
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "pipe failed";
    return false;
  }
  pid_ = fork();
  if (pid_ < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid_ == 0) {
    close(fds[0]);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    // The write end stays open across the exec, so its number can be passed on the command line.
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", "+extension", "XTEST", static_cast<char*>(nullptr));
    // Reached only when the exec fails. _exit skips the exit handlers and buffered output copied
    // from the parent.
    _exit(127);
  }
  // With the parent's copy closed, the read below sees the end of the pipe if the child dies,
  // instead of waiting out the limit.
  close(fds[1]);
  std::string number;
  auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    // The short poll brings the loop back to check its deadline.
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[32];
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got <= 0) break;
    // The number may come in pieces; the newline marks it complete, so "99" and a newline become
    // ":99".
    number.append(buf, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    *error = "Xvfb did not start";
    stop();
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

void Xvfb::stop() {
  // Also keeps kill from being called with -1, which would signal every process it may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // About two seconds to end by itself (200 waits of 10 ms) before it is killed; either way the
  // child is reaped.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

XSession::~XSession() {
  if (!dpy_) return;
  release_all_keys();
  XCloseDisplay(dpy_);
}

bool XSession::open(const std::string& display, std::string* error) {
  // A busy server can turn a new connection away for a moment.
  wait_until([&] { return (dpy_ = XOpenDisplay(display.c_str())) != nullptr; }, Seconds(5));
  if (!dpy_) {
    *error = "cannot open display " + display;
    return false;
  }
  int event = 0, err = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy_, &event, &err, &major, &minor)) {
    *error = "no XTEST on " + display;
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
    return false;
  }
  // The size is read once here, and each grab uses it.
  Screen* s = DefaultScreenOfDisplay(dpy_);
  width_ = WidthOfScreen(s);
  height_ = HeightOfScreen(s);
  return true;
}

Image XSession::grab() {
  Image out;
  if (!dpy_) return out;
  XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (!image) return out;
  out.width = width_;
  out.height = height_;
  out.rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
  // In this layout a pixel's bytes lie in memory as blue, green, red and a spare one, so they can
  // be copied without a call for each pixel.
  const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                    image->green_mask == 0xFF00 && image->blue_mask == 0xFF && image->byte_order == LSBFirst;
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* dst = &out.rgb[static_cast<std::size_t>(y) * width_ * 3];
    if (fast) {
      const auto* src = reinterpret_cast<const std::uint8_t*>(image->data + static_cast<std::size_t>(y) *
                                                                                image->bytes_per_line);
      for (int x = 0; x < width_; ++x, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else {
      for (int x = 0; x < width_; ++x, dst += 3) {
        // XGetPixel sorts out byte order and pixel size; the shifts expect red at bits 16 to 23
        // and green at 8 to 15.
        unsigned long p = XGetPixel(image, x, y);
        dst[0] = static_cast<std::uint8_t>((p & image->red_mask) >> 16);
        dst[1] = static_cast<std::uint8_t>((p & image->green_mask) >> 8);
        dst[2] = static_cast<std::uint8_t>(p & image->blue_mask);
      }
    }
  }
  XDestroyImage(image);
  return out;
}

void XSession::key(const char* keysym, bool down) {
  if (!dpy_) return;
  KeySym sym = XStringToKeysym(keysym);
  if (sym == NoSymbol) return;
  // Only the key itself is sent, never Shift, so a capital letter needs Shift held by the caller.
  KeyCode code = XKeysymToKeycode(dpy_, sym);
  if (code == 0) return;
  XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime);
  XFlush(dpy_);
  // Each key is listed once, however often it is pressed, so one release clears it.
  auto it = std::find(held_.begin(), held_.end(), code);
  if (down && it == held_.end()) held_.push_back(code);
  if (!down && it != held_.end()) held_.erase(it);
}

void XSession::release_all_keys() {
  if (!dpy_) return;
  for (unsigned code : held_) XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
  held_.clear();
  XFlush(dpy_);
}

void XSession::move(int x, int y) {
  if (!dpy_) return;
  XTestFakeMotionEvent(dpy_, 0, x, y, CurrentTime);
  XFlush(dpy_);
}

void XSession::button(int number, bool down) {
  if (!dpy_) return;
  XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), down ? True : False, CurrentTime);
  XFlush(dpy_);
}

namespace {

// The window's title: its WM_NAME, or else its _NET_WM_NAME (some windows,
// message boxes among them, set only that).
std::string window_title(Display* dpy, unsigned long window) {
  std::string out;
  char* title = nullptr;
  if (XFetchName(dpy, window, &title) && title) {
    out = title;
    XFree(title);
    return out;
  }
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so at most 1024 bytes of the title are read.
  if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 8) out.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return out;
}

}  // namespace

unsigned long XSession::find_window(unsigned long under, const char* name) {
  // Depth first, exact titles only, and the first match ends the search. Callers check the
  // connection beforehand.
  if (window_title(dpy_, under) == name) return under;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy_, under, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = find_window(children[i], name);
  if (children) XFree(children);
  return found;
}

bool XSession::window_shown(const char* name) {
  if (!dpy_) return false;
  unsigned long w = find_window(DefaultRootWindow(dpy_), name);
  if (!w) return false;
  XWindowAttributes a;
  return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

bool XSession::focus_window(const char* name) {
  if (!dpy_) return false;
  unsigned long w = find_window(DefaultRootWindow(dpy_), name);
  if (!w) return false;
  XWindowAttributes a;
  // Focusing a window that isn't viewable is an X error, which by default ends the program.
  if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) return false;
  XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
  XFlush(dpy_);
  return true;
}

bool XSession::close_window(const char* name) {
  if (!dpy_) return false;
  unsigned long w = find_window(DefaultRootWindow(dpy_), name);
  if (!w) return false;
  // The standard request to close, which the window's program may act on or ignore: true means it
  // was sent, not that the window has gone.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  XFlush(dpy_);
  return true;
}

bool wait_until(const std::function<bool()>& test, Seconds limit, std::chrono::milliseconds every) {
  auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  for (;;) {
    // Tested before the clock is checked, so it runs at least once even with no time. With a limit
    // of 50 ms and a quick test every 20, the looks come at about 0, 20, 40 and 60 ms, and the
    // last still counts.
    if (test()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(every);
  }
}

}  // namespace play
