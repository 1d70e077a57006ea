// Cairo canvas, noise and text for the picture parts.
#include "tools/assetgen/pictures_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/assetgen/assetgen.h"

namespace pic {

// Gives the picture parts their shared drawing tools: colour arithmetic, a canvas that owns a
// cairo surface, repeatable noise, outlined text and two material fills. Drawing goes through the
// canvas's cairo context in premultiplied colour, and Canvas::picture turns the result into
// straight RGBA for save_tga and save_bmp to encode and write. Randomness comes from a hash of
// lattice position and seed, without stored state, so the same arguments give the same picture on
// each run.
Rgb hex(unsigned rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}
Rgb mixc(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Up to 1 the colour is multiplied towards black; above 1 it is mixed with white by the excess,
// reaching pure white at f = 2. A channel of 0.5 becomes 0.35 at f = 0.7 and 0.6 at f = 1.2.
Rgb shade(Rgb c, double f) {
  if (f <= 1) return {c.r * f, c.g * f, c.b * f};
  double t = std::min(1.0, f - 1);
  return mixc(c, {1, 1, 1}, t);
}

// A new image surface starts fully transparent, so whatever is left undrawn keeps alpha 0 in the
// saved picture.
Canvas::Canvas(int width, int height) : w_(width), h_(height) {
  s_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cr_ = cairo_create(s_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

// The canvas owns both handles and frees them once here, which is why copying is deleted in the
// class.
Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(s_);
}

assetkit::Picture Canvas::picture() const {
  // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
  cairo_surface_flush(s_);
  assetkit::Picture p;
  p.width = w_;
  p.height = h_;
  p.rgba.resize(size_t(w_) * size_t(h_) * 4);
  const unsigned char* data = cairo_image_surface_get_data(s_);
  int stride = cairo_image_surface_get_stride(s_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      uint32_t v = *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
      unsigned a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      uint8_t* o = &p.rgba[(size_t(y) * size_t(w_) + size_t(x)) * 4];
      // Undoes the premultiplication, rounding to nearest: a stored red of 64 at alpha 128 gives
      // (64 * 255 + 64) / 128 = 128. Alpha 0 is left alone, since it would divide by zero.
      if (a) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      o[0] = uint8_t(r);
      o[1] = uint8_t(g);
      o[2] = uint8_t(b);
      o[3] = uint8_t(a);
    }
  return p;
}

// Works on the finished pixels, so it must follow the drawing it is meant to roughen. scale is the
// width in pixels of a cell of the coarsest noise, and must not be 0. With amount 0.08 the factor
// f lies between 0.92 and 1.08; alpha stays as it was.
void Canvas::grain(double amount, double scale, uint32_t seed) {
  cairo_surface_flush(s_);
  unsigned char* data = cairo_image_surface_get_data(s_);
  int stride = cairo_image_surface_get_stride(s_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      uint32_t* px = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
      uint32_t v = *px, a = v >> 24;
      double f = 1 + amount * (fbm(x / scale, y / scale, seed, 3) * 2 - 1);
      auto ch = [&](int shift) {
        double c = double((v >> shift) & 255) * f;
        // A premultiplied channel may not exceed its alpha, so brightening stops there and
        // transparent pixels stay empty.
        return uint32_t(std::clamp(c, 0.0, double(a)));
      };
      *px = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  // Tells cairo that the pixels changed behind its back, so later drawing uses the new ones.
  cairo_surface_mark_dirty(s_);
}

void set(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A radius over half the shorter side would make the corner arcs overlap. The function just adds
  // a closed path; the caller fills, strokes or clips it.
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

namespace {
double lattice(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so negative cells and overflow are fine here. The low
  // 24 bits of the hash become a value from 0 to 1 inclusive.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0xFFFFFF);
}
// The remainder of a negative number is negative in C++, hence the second step: -1 with period 4
// gives 3. A period of 0 means no tiling.
int wrap(int v, int period) { return period > 0 ? ((v % period) + period) % period : v; }
}  // namespace

double noise(double x, double y, uint32_t seed, int period) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  double fx = x - xi, fy = y - yi;
  // The smoothstep weights have zero slope at both ends, which hides the cell borders. At whole
  // coordinates the weights are 0 and the result is the lattice value itself.
  double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  int x0 = wrap(xi, period), x1 = wrap(xi + 1, period), y0 = wrap(yi, period), y1 = wrap(yi + 1, period);
  double a = lattice(x0, y0, seed), b = lattice(x1, y0, seed), c = lattice(x0, y1, seed),
         d = lattice(x1, y1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Adds octaves at half the strength and twice the frequency of the one before, then divides by the
// total strength to stay within 0 to 1; three octaves weigh 0.5, 0.25 and 0.125, together 0.875.
// At least one octave is needed, or the division is 0 / 0.
double fbm(double x, double y, uint32_t seed, int octaves, int period) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * noise(x, y, seed + uint32_t(o) * 101u, period);
    norm += amp;
    x *= 2;
    y *= 2;
    // The period doubles along with the coordinates, so that every octave still repeats over the
    // same distance.
    period *= 2;
    amp *= 0.5;
  }
  return sum / norm;
}

namespace {
void select_face(cairo_t* cr, Face face) {
  switch (face) {
    case Face::serif_bold:
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      break;
    case Face::serif:
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      break;
    case Face::serif_italic:
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
      break;
    case Face::sans_bold:
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
      break;
  }
}

void draw_text(cairo_t* cr, const std::string& text, double x, double baseline, Rgb fill, double outline,
               Rgb outline_colour) {
  cairo_move_to(cr, x, baseline);
  cairo_text_path(cr, text.c_str());
  if (outline > 0) {
    set(cr, outline_colour, 0.9);
    cairo_set_line_width(cr, outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The outline goes down first and the fill covers its inner half, so an outline of 3 shows
    // about 1.5 pixels around the letters. Preserving the path lets the fill reuse it.
    cairo_stroke_preserve(cr);
  }
  set(cr, fill);
  cairo_fill(cr);
}
}  // namespace

double label(cairo_t* cr, const std::string& text, double cx, double cy, double size, double max_width,
             Rgb fill, Face face, double outline, Rgb outline_colour) {
  select_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  if (max_width > 0 && e.x_advance > max_width) {
    // One proportional step is enough, as the text's width grows nearly in line with its size. The
    // extents are then measured again, because centring and the returned width rely on them.
    size *= max_width / e.x_advance;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text.c_str(), &e);
  }
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // Placed from the font's ascent and descent and not from the letters at hand, so labels with and
  // without descenders share a line. label_left uses the same formula.
  double baseline = cy + (fe.ascent - fe.descent) / 2 - fe.ascent * 0.08;
  draw_text(cr, text, cx - e.x_advance / 2 - e.x_bearing * 0, baseline, fill, outline, outline_colour);
  return e.x_advance;
}

double label_left(cairo_t* cr, const std::string& text, double x, double cy, double size, Rgb fill, Face face,
                  double outline, Rgb outline_colour) {
  select_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  double baseline = cy + (fe.ascent - fe.descent) / 2 - fe.ascent * 0.08;
  draw_text(cr, text, x, baseline, fill, outline, outline_colour);
  return e.x_advance;
}

void save_tga(const std::string& root, const std::string& name, const Canvas& c) {
  std::vector<uint8_t> bytes = assetkit::encode_tga(c.picture(), 32);
  write_asset(root, name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void save_bmp(const std::string& root, const std::string& name, const Canvas& c) {
  std::vector<uint8_t> bytes = assetkit::encode_bmp(c.picture());
  write_asset(root, name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void wood_fill(cairo_t* cr, double x, double y, double w, double h, Rgb base, uint32_t seed) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  // Grain as thin horizontal streaks of varying tone.
  int lines = std::max(8, int(h / 2));
  for (int i = 0; i < lines; ++i) {
    double yy = y + h * i / lines;
    double t = fbm(i * 0.15, 0.5, seed, 3);
    set(cr, shade(base, 0.75 + 0.45 * t));
    // The extra 0.6 makes neighbouring streaks overlap, so no thin gap shows between them; the
    // clip set above cuts off what passes the rectangle.
    cairo_rectangle(cr, x, yy, w, h / lines + 0.6);
    cairo_fill(cr);
  }
  // Knots and long dark grain lines.
  for (int k = 0; k < int(w / 60) + 1; ++k) {
    double gx = x + w * noise(k * 3.1, 1.7, seed + 7), gy = y + h * noise(k * 1.3, 4.2, seed + 9);
    set(cr, shade(base, 0.55), 0.5);
    cairo_save(cr);
    cairo_translate(cr, gx, gy);
    cairo_scale(cr, 1.0, 0.35);
    cairo_arc(cr, 0, 0, 4 + 5 * noise(k, 2, seed), 0, 2 * M_PI);
    // The path keeps the squashed shape after the restore, so the circle fills as a flat ellipse.
    cairo_restore(cr);
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, 1);
  for (int g = 0; g < int(h / 5); ++g) {
    double yy = y + h * noise(g * 2.7, 0.3, seed + 3);
    set(cr, shade(base, 0.6), 0.35);
    cairo_move_to(cr, x, yy);
    for (double xx = x; xx <= x + w; xx += 12)
      cairo_line_to(cr, xx, yy + 3 * (noise(xx * 0.02, g, seed + 5) - 0.5));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void paper_fill(Canvas& c, Rgb base, uint32_t seed) {
  cairo_t* cr = c.cr();
  set(cr, base);
  cairo_paint(cr);
  cairo_pattern_t* vignette =
      cairo_pattern_create_radial(c.width() / 2.0, c.height() / 2.0, std::min(c.width(), c.height()) * 0.3,
                                  c.width() / 2.0, c.height() / 2.0, std::max(c.width(), c.height()) * 0.75);
  Rgb edge = shade(base, 0.7);
  cairo_pattern_add_color_stop_rgba(vignette, 0, edge.r, edge.g, edge.b, 0);
  cairo_pattern_add_color_stop_rgba(vignette, 1, edge.r, edge.g, edge.b, 0.6);
  cairo_set_source(cr, vignette);
  cairo_paint(cr);
  cairo_pattern_destroy(vignette);
  // Comes last because it alters the pixels already on the canvas, vignette included.
  c.grain(0.08, 6, seed);
}

}  // namespace pic
