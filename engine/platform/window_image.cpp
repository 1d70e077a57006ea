#include "engine/platform/window_image.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "engine/platform/busy_server.h"


namespace plt {
namespace {

// The error trap: requests on our own connection that fail set a flag
// instead of ending the process; other connections keep their handler.
Display* trapped_display = nullptr;
bool trapped_error = false;
int (*previous_handler)(Display*, XErrorEvent*) = nullptr;

int trap_error(Display* display, XErrorEvent* event) {
  if (display == trapped_display) {
    trapped_error = true;
    return 0;
  }
  return previous_handler ? previous_handler(display, event) : 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) {
    trapped_display = display;
    trapped_error = false;
    previous_handler = XSetErrorHandler(trap_error);
  }
  ~ErrorTrap() {
    XSetErrorHandler(previous_handler);
    trapped_display = nullptr;
  }
  // Waits for every request sent so far; true when one failed.
  bool failed() {
    XSync(trapped_display, False);
    return trapped_error;
  }
};

}  // namespace

struct WindowImage::Impl {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool attached = false;
  int width = 0, height = 0;
  FrameRect drawn;  // where the last frame went: the rest of the image is black

  ~Impl() {
    if (!display) return;
    {
      ErrorTrap trap(display);
      release_image();
      if (gc) XFreeGC(display, gc);
      trap.failed();
    }
    XCloseDisplay(display);
  }

  void release_image() {
    if (attached) {
      XShmDetach(display, &shm);
      XSync(display, False);
      attached = false;
    }
    if (image) {
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
    }
    if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
    shm = XShmSegmentInfo{};
    width = height = 0;
    drawn = FrameRect{};
  }

  // A shared image of w x h attached to the server; called inside a trap.
  bool make_image(int w, int h) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                            static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image || image->bits_per_pixel != 32 || image->bytes_per_line < w * 4) {
      release_image();
      return false;
    }
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      release_image();
      return false;
    }
    shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(shm.shmid, IPC_RMID, nullptr);
      release_image();
      return false;
    }
    image->data = shm.shmaddr;
    shm.readOnly = False;
    attached = XShmAttach(display, &shm) != 0;
    if (attached) XSync(display, False);
    const bool failed = !attached || trapped_error;
    // The segment goes once both sides have let it go.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (failed) {
      attached = false;
      trapped_error = false;
      release_image();
      return false;
    }
    width = w;
    height = h;
    return true;
  }
};

WindowImage::WindowImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowImage::~WindowImage() = default;

std::unique_ptr<WindowImage> WindowImage::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // A connection of our own: its replies and errors never mix with SDL's.
  Display* display = nullptr;
  const char* name = DisplayString(info.info.x11.display);
  if (!connect_while_server_busy([&] { return (display = XOpenDisplay(name)) != nullptr; })) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  impl->window = info.info.x11.window;
  ErrorTrap trap(display);
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) return nullptr;
  if (ImageByteOrder(display) != LSBFirst) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, impl->window, &attributes) || trap.failed()) return nullptr;
  Visual* v = attributes.visual;
  // A direct-colour window maps GL's pixels through its colour map as well.
  if (!v || (v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 ||
      v->green_mask != 0xFF00 || v->blue_mask != 0xFF || (attributes.depth != 24 && attributes.depth != 32))
    return nullptr;
  impl->visual = v;
  impl->depth = attributes.depth;
  impl->gc = XCreateGC(display, impl->window, 0, nullptr);
  if (!impl->gc || trap.failed()) return nullptr;
  // The server must take a shared image from this process.
  if (!impl->make_image(16, 16)) return nullptr;
  return std::unique_ptr<WindowImage>(new WindowImage(std::move(impl)));
}

bool WindowImage::show(const uint8_t* frame, int fw, int fh, int ww, int wh, const FrameRect& picture,
                       const ChannelTables* tables) {
  Impl& m = *impl_;
  if (!m.display || ww <= 0 || wh <= 0 || picture.x < 0 || picture.y < 0 || picture.width <= 0 ||
      picture.height <= 0 || picture.x + picture.width > ww || picture.y + picture.height > wh)
    return false;
  ErrorTrap trap(m.display);
  // The server has read the last image: its memory may be written again.
  if (trap.failed()) return false;
  if (ww != m.width || wh != m.height) {
    m.release_image();
    if (!m.make_image(ww, wh)) return false;
  }
  const size_t pitch = static_cast<size_t>(m.image->bytes_per_line);
  uint8_t* pixels = reinterpret_cast<uint8_t*>(m.image->data);
  // A new image, or a picture moved: the bars are black from here on.
  const FrameRect& d = m.drawn;
  if (d.x != picture.x || d.y != picture.y || d.width != picture.width || d.height != picture.height) {
    std::memset(pixels, 0, pitch * static_cast<size_t>(wh));
    m.drawn = picture;
  }
  scale_frame(frame, fw, fh, pixels + static_cast<size_t>(picture.y) * pitch + static_cast<size_t>(picture.x) * 4,
              picture.width, picture.height, pitch, tables);
  XShmPutImage(m.display, m.window, m.gc, m.image, 0, 0, 0, 0, static_cast<unsigned>(ww),
               static_cast<unsigned>(wh), False);
  XFlush(m.display);
  return !trapped_error;
}

bool WindowImage::read_shown(int ww, int wh, std::vector<uint8_t>* out) {
  Impl& m = *impl_;
  out->clear();
  if (!m.display || ww <= 0 || wh <= 0) return false;
  ErrorTrap trap(m.display);
  XImage* got = XGetImage(m.display, m.window, 0, 0, static_cast<unsigned>(ww), static_cast<unsigned>(wh),
                          AllPlanes, ZPixmap);
  if (trap.failed() || !got) {
    if (got) XDestroyImage(got);
    return false;
  }
  out->resize(static_cast<size_t>(ww) * wh * 4);
  for (int y = 0; y < wh; ++y) {
    uint8_t* p = out->data() + static_cast<size_t>(wh - 1 - y) * ww * 4;
    for (int x = 0; x < ww; ++x, p += 4) {
      unsigned long c = XGetPixel(got, x, y);
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      p[3] = 255;
    }
  }
  XDestroyImage(got);
  return true;
}

}  // namespace plt
