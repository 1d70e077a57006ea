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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plt {
namespace {

// One output pixel's two source texels (the first and the next) and the
// weight of the second, in 256ths.
struct Tap {
  int first;
  int weight;
};

// Output pixel d of n samples the source of m texels at (d + 0.5) m / n - 0.5,
// clamped to the edge texels; the weight is truncated to 8 bits, as
// filtering 8-bit texels does. The second texel always exists when m > 1.
void make_taps(int m, int n, std::vector<Tap>* taps) {
  taps->resize(static_cast<size_t>(n));
  const int64_t den = 2 * static_cast<int64_t>(n);
  for (int d = 0; d < n; ++d) {
    int64_t num = (2 * static_cast<int64_t>(d) + 1) * m - n;  // position times den
    Tap t{0, 0};
    if (num > 0) {
      t.first = static_cast<int>(num / den);
      t.weight = static_cast<int>((num % den) * 256 / den);
      if (t.first >= m - 1) t = {std::max(m - 2, 0), m > 1 ? 256 : 0};
    }
    (*taps)[static_cast<size_t>(d)] = t;
  }
}

// Scales one RGBA row across: every tap reads its texel and the next.
void scale_row(const uint8_t* row, const Tap* taps, int count, uint32_t* out) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(128);
  auto one = [&](const Tap& t) {
    // Two neighbours' channels interleaved, weighed and summed in one step.
    __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + t.first * 4));
    p = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_si128(p, 4)), zero);
    __m128i wt = _mm_set1_epi32(t.weight << 16 | (256 - t.weight));
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(p, wt), half), 8);
  };
  for (; x + 4 <= count; x += 4) {
    __m128i lo = _mm_packs_epi32(one(taps[x]), one(taps[x + 1]));
    __m128i hi = _mm_packs_epi32(one(taps[x + 2]), one(taps[x + 3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < count; ++x) {
    const uint8_t* a = row + taps[x].first * 4;
    uint32_t w = static_cast<uint32_t>(taps[x].weight), v = 0;
    for (int k = 0; k < 4; ++k) v |= ((a[k] * (256 - w) + a[k + 4] * w + 128) >> 8) << (k * 8);
    out[x] = v;
  }
}

// Blends two scaled rows (RGBA) into one of opaque 0x00RRGGBB words.
void blend_rows(const uint32_t* a, const uint32_t* b, int w, int count, uint32_t* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - w));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(w));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  auto lerp = [&](__m128i x, __m128i y) {
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb));
    s = _mm_srli_epi16(_mm_add_epi16(s, half), 8);
    // RGBA lanes to BGRA.
    s = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2));
    return _mm_shufflehi_epi16(s, _MM_SHUFFLE(3, 0, 1, 2));
  };
  for (; i + 4 <= count; i += 4) {
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i lo = lerp(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
    __m128i hi = lerp(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
#endif
  for (; i < count; ++i) {
    uint32_t c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = (((a[i] >> (k * 8)) & 0xFF) * static_cast<uint32_t>(256 - w) +
              ((b[i] >> (k * 8)) & 0xFF) * static_cast<uint32_t>(w) + 128) >>
             8;
    out[i] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
  }
}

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

void scale_frame(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, size_t pitch,
                 const ChannelTables* tables) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  std::vector<Tap> across, down;
  make_taps(sw, dw, &across);
  make_taps(sh, dh, &down);
  // Source rows scaled across, the last two kept: neighbouring window rows
  // mostly blend the same pair.
  std::vector<uint32_t> scaled[2] = {std::vector<uint32_t>(static_cast<size_t>(dw)),
                                     std::vector<uint32_t>(static_cast<size_t>(dw))};
  int held[2] = {-1, -1};
  // The tables as words already in place: red with the opaque byte.
  uint32_t words[3][256];
  if (tables)
    for (int i = 0; i < 256; ++i) {
      words[0][i] = 0xFF000000u | uint32_t{(*tables)[0][i]} << 16;
      words[1][i] = uint32_t{(*tables)[1][i]} << 8;
      words[2][i] = (*tables)[2][i];
    }
  uint8_t single[8];  // a one-texel row and its repeat
  const size_t stride = static_cast<size_t>(sw) * 4;
  auto row = [&](int r, int keep) -> const uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (held[i] == r) return scaled[i].data();
    const int slot = held[0] == keep ? 1 : 0;
    const uint8_t* line = src + static_cast<size_t>(r) * stride;
    if (sw == 1) {
      std::memcpy(single, line, 4);
      std::memcpy(single + 4, line, 4);
      line = single;
    }
    scale_row(line, across.data(), dw, scaled[slot].data());
    held[slot] = r;
    return scaled[slot].data();
  };
  for (int y = 0; y < dh; ++y) {
    // GL's rows run bottom to top.
    const Tap& t = down[static_cast<size_t>(dh - 1 - y)];
    const int second = std::min(t.first + 1, sh - 1);
    const uint32_t* a = row(t.first, second);
    const uint32_t* b = row(second, t.first);
    uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * pitch);
    blend_rows(a, b, t.weight, dw, out);
    if (tables) {
      for (int x = 0; x < dw; ++x) {
        const uint32_t c = out[x];
        out[x] = words[0][(c >> 16) & 0xFF] | words[1][(c >> 8) & 0xFF] | words[2][c & 0xFF];
      }
    }
  }
}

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
  Display* display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (!display) return nullptr;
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

bool WindowImage::show(const uint8_t* frame, int fw, int fh, int ww, int wh, const ChannelTables* tables) {
  Impl& m = *impl_;
  if (!m.display || ww <= 0 || wh <= 0) return false;
  ErrorTrap trap(m.display);
  // The server has read the last image: its memory may be written again.
  if (trap.failed()) return false;
  if (ww != m.width || wh != m.height) {
    m.release_image();
    if (!m.make_image(ww, wh)) return false;
  }
  scale_frame(frame, fw, fh, reinterpret_cast<uint8_t*>(m.image->data), ww, wh,
              static_cast<size_t>(m.image->bytes_per_line), tables);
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
