#pragma once
// Drawing helpers of the picture parts: a cairo canvas, colours, noise,
// labels and the writers of TGA and BMP files into the tree.

#include <cairo.h>

#include <cstdint>
#include <string>

#include "tools/assetkit/picture_writer.h"

namespace pic {

struct Rgb {
  double r, g, b;
};
Rgb hex(unsigned rgb);
Rgb mixc(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double f);  // f < 1 darker, > 1 lighter

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  int width() const { return w_; }
  int height() const { return h_; }
  // Straight (not premultiplied) RGBA rows, top first.
  assetkit::Picture picture() const;
  // Per pixel: rgb scaled by 1 + amount * noise (a grain over what is drawn).
  void grain(double amount, double scale, uint32_t seed);

 private:
  cairo_surface_t* s_;
  cairo_t* cr_;
  int w_, h_;
};

void set(cairo_t* cr, Rgb c, double alpha = 1);
void rounded(cairo_t* cr, double x, double y, double w, double h, double r);

// Smooth value noise in 0..1, tileable with the given period (in cells).
double noise(double x, double y, uint32_t seed, int period = 0);
double fbm(double x, double y, uint32_t seed, int octaves, int period = 0);

enum class Face { serif_bold, serif, serif_italic, sans_bold };
// Text centred on (cx, cy), shrunk to fit max_width; returns the width used.
double label(cairo_t* cr, const std::string& text, double cx, double cy, double size, double max_width,
             Rgb fill, Face face = Face::serif_bold, double outline = 0, Rgb outline_colour = {0, 0, 0});
// Text starting at x (left edge), baseline centred on cy.
double label_left(cairo_t* cr, const std::string& text, double x, double cy, double size, Rgb fill,
                  Face face = Face::serif_bold, double outline = 0, Rgb outline_colour = {0, 0, 0});

// Writers into the tree (names are Windows-style, relative to root).
void save_tga(const std::string& root, const std::string& name, const Canvas& c);
void save_bmp(const std::string& root, const std::string& name, const Canvas& c);

// A plank of weathered wood filling the rectangle.
void wood_fill(cairo_t* cr, double x, double y, double w, double h, Rgb base, uint32_t seed);
// Aged paper filling the rectangle.
void paper_fill(Canvas& c, Rgb base, uint32_t seed);

}  // namespace pic
