// Textures of the actors and props and their variants, the particle and
// decal pictures, the scrapbook pages and certificates, the fallback save
// thumbnail, the print pictures and the surface looks for worlds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/pictures_draw.h"

using namespace pic;

namespace {

const Rgb GOLD_TITLE = hex(0xF2C14E);

// Joins folder, a fixed "textures\" and the name into a path below root. The folder must be empty
// or end in a backslash: tex("horse\\", "horse01") gives horse\textures\horse01_0.tga, and tex("",
// "dust") gives textures\dust_0.tga.
std::string tex(const std::string& folder, const std::string& name) {
  return folder + "textures\\" + name + "_0.tga";
}

// Pads the number to two digits, so num("horse", 3) gives horse03. snprintf cuts the result to 31
// characters, so stems must stay short.
std::string num(const char* stem, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02d", stem, n);
  return buf;
}

// Hair: many fine strands along y over a base colour (coats, manes, tails).
void hair(Canvas& c, Rgb base, double strand_len, double contrast, uint32_t seed) {
  // Starts with a paint of the whole canvas, so it has to be the first layer: a call on a finished
  // picture would wipe it. The round line cap set below stays on the context afterwards.
  cairo_t* cr = c.cr();
  set(cr, base);
  cairo_paint(cr);
  // One strand for every 40 pixels keeps the density equal at different sizes: 256 x 256 gives
  // 1638 strands, 128 x 256 gives 819.
  int n = c.width() * c.height() / 40;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < n; ++i) {
    double x = c.width() * noise(i * 0.37, 1.3, seed), y = c.height() * noise(2.1, i * 0.29, seed + 1);
    double t = noise(i * 0.11, 7.7, seed + 2);
    // For noise from 0 to 1 the length runs from 0.6 to 1.4 times strand_len, so a strand_len of
    // 60 gives strands of 36 to 84 pixels.
    double len = strand_len * (0.6 + 0.8 * noise(i * 0.5, 3.3, seed + 3));
    set(cr, shade(base, 1 - contrast + 2 * contrast * t), 0.35);
    cairo_set_line_width(cr, 0.8 + 0.8 * t);
    for (int wrap = -1; wrap <= 1; ++wrap) {  // wrap vertically so it tiles
      // A strand from y 250 to 259 on a 256 high canvas runs off the bottom; its copy at y -6 to 3
      // draws the missing end at the top. One copy on either side is enough as long as strands are
      // shorter than the canvas.
      double yy = y + wrap * c.height();
      cairo_move_to(cr, x, yy);
      cairo_curve_to(cr, x + 2, yy + len * 0.3, x - 2, yy + len * 0.7, x + 1, yy + len);
      cairo_stroke(cr);
    }
  }
}

// The pattern alone decides whether patch is used: coat_picture() never tests patch for 0. An
// entry with a nonzero pattern therefore needs a real second colour, or it is painted with black.
struct Coat {
  unsigned base;
  unsigned patch;  // second colour, 0 for none
  int pattern;     // 0 plain, 1 dapple, 2 pinto, 3 spots, 4 roan, 5 dun stripe
};

// The position is part of the file naming: entry 0 becomes horse01, and the tail loop reads the
// same positions for its coat number. Moving an entry changes the look of the horse and of its
// tails together.
const Coat COATS[12] = {
    {0x7A3E1E, 0, 0},         // 01 bay
    {0xA0522D, 0, 0},         // 02 chestnut
    {0x1C1714, 0, 0},         // 03 black
    {0x9A9A98, 0xDADAD6, 1},  // 04 dapple grey
    {0xD8B067, 0, 0},         // 05 palomino
    {0xC19A5B, 0x2A1A10, 5},  // 06 buckskin
    {0xEEE6D6, 0, 0},         // 07 cream
    {0x3E2214, 0, 0},         // 08 dark bay
    {0x6E3A1C, 0xF4F0E8, 2},  // 09 paint
    {0xF0ECE2, 0x3A2A20, 3},  // 10 spotted
    {0xB8955E, 0x5A4028, 5},  // 11 dun
    {0x8A5A4A, 0xD8D0C8, 4},  // 12 roan
};

// Builds the coat in layers: hair first because it fills the canvas, then the marking chosen by
// pattern, then the sheen over both. Pattern 0 matches no branch and goes straight from hair to
// sheen.
void coat_picture(Canvas& c, const Coat& k, uint32_t seed) {
  Rgb base = hex(k.base);
  hair(c, base, 9, 0.12, seed);
  cairo_t* cr = c.cr();
  int w = c.width(), h = c.height();
  if (k.pattern == 1 || k.pattern == 3) {  // dapples or spots
    int count = k.pattern == 1 ? 60 : 45;
    for (int i = 0; i < count; ++i) {
      double x = w * noise(i * 1.9, 0.1, seed + 9), y = h * noise(0.4, i * 2.3, seed + 10);
      // Dapples get radii of 9 to 15 pixels and spots 5 to 11, for noise from 0 to 1.
      double r = (k.pattern == 1 ? 9 : 5) + 6 * noise(i, 5, seed + 11);
      // The colour is full within a fifth of the radius and fades to clear at the rim, where the
      // arc ends, so the circle shows no hard edge.
      cairo_pattern_t* g = cairo_pattern_create_radial(x, y, r * 0.2, x, y, r);
      Rgb p = hex(k.patch);
      cairo_pattern_add_color_stop_rgba(g, 0, p.r, p.g, p.b, k.pattern == 1 ? 0.7 : 0.95);
      cairo_pattern_add_color_stop_rgba(g, 1, p.r, p.g, p.b, 0);
      cairo_set_source(cr, g);
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      cairo_fill(cr);
      // The context holds its own reference to the pattern after cairo_set_source, so ours has to
      // be dropped here or it leaks once per spot.
      cairo_pattern_destroy(g);
    }
  } else if (k.pattern == 2) {  // large white patches
    for (int i = 0; i < 5; ++i) {
      double cx = w * noise(i * 3.1, 0.7, seed + 12), cy = h * noise(1.7, i * 2.9, seed + 13);
      cairo_move_to(cr, cx + 40, cy);
      for (int a = 1; a <= 24; ++a) {
        // Walks round the centre in 24 steps of 15 degrees with a radius of 30 to 65 pixels for
        // noise from 0 to 1, which makes the outline uneven. The outline begins at a fixed radius
        // of 40, and close_path joins the last point to it.
        double ang = 2 * M_PI * a / 24, rr = 30 + 35 * noise(a * 0.6, i, seed + 14);
        cairo_line_to(cr, cx + rr * std::cos(ang), cy + rr * std::sin(ang));
      }
      cairo_close_path(cr);
      set(cr, hex(k.patch), 0.95);
      cairo_fill(cr);
    }
  } else if (k.pattern == 4) {  // roan: white hairs through the coat
    // This second call fills the canvas anew, so its strands, softer at contrast 0.1, replace
    // those drawn at the top. The seed is the same, so they lie in the same places. The light
    // hairs must follow it.
    hair(c, base, 9, 0.1, seed);
    // One light hair for every 25 pixels, 2621 on a 256 x 256 canvas, each 1 x 5 and half clear so
    // that the coat shows through.
    for (int i = 0; i < w * h / 25; ++i) {
      double x = w * noise(i * 0.53, 4.1, seed + 15), y = h * noise(3.7, i * 0.41, seed + 16);
      set(cr, hex(k.patch), 0.5);
      cairo_rectangle(cr, x, y, 1, 5);
      cairo_fill(cr);
    }
  } else if (k.pattern == 5) {  // dun: a dark dorsal stripe along the top edge
    // The gradient is as tall as the rectangle filled below, about 31 pixels of 256, so the stripe
    // is already clear where the rectangle stops.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h * 0.12);
    Rgb p = hex(k.patch);
    cairo_pattern_add_color_stop_rgba(g, 0, p.r, p.g, p.b, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, p.r, p.g, p.b, 0);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h * 0.12);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
  // A soft sheen so the coat looks glossy.
  cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 0, 0, h);
  // White at 6 percent lightens the top and fades out by the middle; from there black grows to 8
  // percent at the bottom.
  cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.06);
  cairo_pattern_add_color_stop_rgba(sheen, 0.5, 1, 1, 1, 0);
  cairo_pattern_add_color_stop_rgba(sheen, 1, 0, 0, 0, 0.08);
  cairo_set_source(cr, sheen);
  cairo_paint(cr);
  cairo_pattern_destroy(sheen);
}

// Used by position for both manes and tails: entry 0 is mane01 and the tail names that end in 1.
const unsigned MANES[5] = {0x151210, 0xE8D6A4, 0x4A2A16, 0x8E8A86, 0x7A2E14};

// Fills, grains, then draws the optional flowers and a line of stitching 8 pixels inside the edge.
// The stitching follows the canvas size, while the flowers sit at fixed places.
void leather(Canvas& c, Rgb base, bool tooled, uint32_t seed) {
  cairo_t* cr = c.cr();
  set(cr, base);
  cairo_paint(cr);
  c.grain(0.18, 3, seed);
  if (tooled) {
    set(cr, shade(base, 0.6), 0.6);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 8; ++i) {
      // Two rows of four flowers, with centres at x 32, 96, 160, 224 and y 64, 192, laid out for a
      // 256 pixel square. On the 128 wide boots the two right-hand columns fall outside the canvas
      // and are clipped.
      double cx = 32 + 64 * (i % 4), cy = 64 + 128 * (i / 4);
      for (int p = 0; p < 6; ++p) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, p * M_PI / 3);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, 8, -10, 18, -6, 22, 0);
        cairo_curve_to(cr, 18, 6, 8, 10, 0, 0);
        // Cairo stores path points already transformed, so the petal stays turned and in place
        // after the restore, and the next one starts from an unrotated context.
        cairo_restore(cr);
        cairo_stroke(cr);
      }
    }
  }
  const double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  set(cr, shade(base, 1.35), 0.8);
  cairo_set_line_width(cr, 1.5);
  cairo_rectangle(cr, 8, 8, c.width() - 16, c.height() - 16);
  cairo_stroke(cr);
  // The dash is context state and would carry over to later strokes on the same canvas, so it is
  // switched off again.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Paints the base colour, one of six patterns in the second colour, then weave and grain on top so
// that the pattern looks woven in. The seed affects the grain alone.
void cloth(Canvas& c, Rgb base, Rgb second, int pattern, uint32_t seed) {
  cairo_t* cr = c.cr();
  int w = c.width(), h = c.height();
  set(cr, base);
  cairo_paint(cr);
  // The modulo lets callers pass a running number: pads 1, 7 and 13 get stripes, while 6, 12 and
  // 18 come out as 0, which is plain and leaves the second colour unused.
  switch (pattern % 6) {
    case 1:  // stripes
      for (int i = 0; i < 8; ++i) {
        set(cr, second);
        cairo_rectangle(cr, 0, i * h / 8.0 + 4, w, h / 32.0);
        cairo_fill(cr);
      }
      break;
    case 2:  // checks
      // Eight upright and eight level bars at 45 percent. Where they cross, the two layers add up
      // to about 70 percent cover (1 - 0.55 x 0.55), which gives the darker squares of a check.
      for (int i = 0; i < 8; ++i) {
        set(cr, second, 0.45);
        cairo_rectangle(cr, i * w / 8.0, 0, w / 16.0, h);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, i * h / 8.0, w, h / 16.0);
        cairo_fill(cr);
      }
      break;
    case 3:  // stepped diamonds in bands
      for (int band = 0; band < 3; ++band) {
        double y = h * (0.2 + 0.3 * band);
        set(cr, second);
        cairo_rectangle(cr, 0, y - 3, w, 6);
        cairo_fill(cr);
        for (int d = 0; d < 8; ++d) {
          // Diamonds are centred in cells an eighth of the width wide: on 256 pixels at x 16, 48,
          // 80 and so on. Each is 24 wide, so 8 pixels of the band show between neighbours.
          double x = (d + 0.5) * w / 8.0;
          cairo_move_to(cr, x, y - 16);
          cairo_line_to(cr, x + 12, y);
          cairo_line_to(cr, x, y + 16);
          cairo_line_to(cr, x - 12, y);
          cairo_close_path(cr);
          set(cr, d % 2 ? second : shade(second, 0.6));
          cairo_fill(cr);
        }
      }
      break;
    case 4:  // border band
      set(cr, second);
      // A stroke lies half on each side of its path, so this 18 pixel line on a rectangle 16
      // pixels in covers 7 to 25 pixels from the edge.
      cairo_set_line_width(cr, 18);
      cairo_rectangle(cr, 16, 16, w - 32, h - 32);
      cairo_stroke(cr);
      break;
    case 5:  // dots
      for (int i = 0; i < 64; ++i) {
        set(cr, second);
        // Odd rows move half a cell to the right. On 256 pixels, dot 1 in row 0 lies at x 48 and
        // dot 9, below it in row 1, at x 64.
        cairo_arc(cr, (i % 8 + 0.5 + 0.5 * ((i / 8) % 2)) * w / 8.0, (i / 8 + 0.5) * h / 8.0, 5, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      break;
    default: break;
  }
  // Weave.
  for (int y = 0; y < h; y += 2) {
    set(cr, {0, 0, 0}, 0.05);
    cairo_rectangle(cr, 0, y, w, 1);
    cairo_fill(cr);
  }
  c.grain(0.08, 2, seed);
}

void metal(Canvas& c, Rgb base, uint32_t seed) {
  cairo_t* cr = c.cr();
  // Runs corner to corner, dark at both ends. The highlight at 0.45 and the base colour at 0.55
  // lie close together, so the light falls off quickly on one side and looks like a gleam.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, c.width(), c.height());
  Rgb hi = shade(base, 1.5), lo = shade(base, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0, lo.r, lo.g, lo.b);
  cairo_pattern_add_color_stop_rgb(g, 0.45, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(g, 0.55, base.r, base.g, base.b);
  cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  c.grain(0.06, 1.5, seed);
}

// Writes the horse's numbered sets and its tack. Each loop bound must equal the length of the
// table it reads with i - 1, since nothing checks the index.
void horse_textures(const std::string& root) {
  const std::string f = "horse\\";
  for (int i = 1; i <= 12; ++i) {
    Canvas c(256, 256);
    coat_picture(c, COATS[i - 1], uint32_t(100 + i));
    save_tga(root, tex(f, num("horse", i)), c);
  }
  for (int m = 1; m <= 5; ++m) {
    Canvas c(256, 256);
    hair(c, hex(MANES[m - 1]), 60, 0.3, uint32_t(200 + m));
    save_tga(root, tex(f, num("mane", m)), c);
  }
  // Tails "tail<coat><mane>": the mane's colour with a little of the coat.
  for (int v = 1; v <= 59; ++v) {
    // v counts through the pairs with the mane fastest: v = 7 gives coat 2, mane 3 and the name
    // tail23, and v = 59 gives coat 12, mane 5 and tail125. The pair 1, 1 would be v = 0, which
    // the loop leaves out. The mane is a single digit, so no two pairs share a name.
    int coat = v / 5 + 1, mane = v % 5 + 1;
    Canvas c(128, 256);
    hair(c, mixc(hex(MANES[mane - 1]), hex(COATS[coat - 1].base), 0.2), 70, 0.3, uint32_t(300 + v));
    save_tga(root, tex(f, "tail" + std::to_string(coat) + std::to_string(mane)), c);
  }
  {
    Canvas c(128, 256);
    // Takes the first mane colour unmixed, unlike the tails of the loop above.
    hair(c, hex(MANES[0]), 70, 0.3, 360);
    save_tga(root, tex(f, "tail02"), c);
  }
  const unsigned saddles[5] = {0x6B3A1C, 0x3A2012, 0x9A6434, 0x1E1A18, 0x7A2A1E};
  for (int s = 1; s <= 5; ++s) {
    Canvas c(256, 256);
    leather(c, hex(saddles[s - 1]), true, uint32_t(400 + s));
    save_tga(root, tex(f, num("saddle", s)), c);
  }
  const unsigned pads[18][2] = {{0xB03028, 0xF0E0C0}, {0x24468A, 0xE8E0D0}, {0x2E6A3A, 0xE0C870},
                                {0x6A2A6A, 0xF0F0F0}, {0xD8C8A0, 0x7A3A1C}, {0x202020, 0xC03030},
                                {0xE07A20, 0x301810}, {0x4A8AC8, 0xFFFFFF}, {0x8A1A2A, 0xE8C060},
                                {0x3A5A2A, 0xC8A870}, {0xF0F0E8, 0x2A4A8A}, {0x5A3A22, 0xE8D0A0},
                                {0xC83A6A, 0xFFE0F0}, {0x1A3A5A, 0xD8D8D8}, {0x9A8A3A, 0x2A2A1A},
                                {0x7A1A10, 0x1A1A1A}, {0x2A8A8A, 0xF0E8D0}, {0xA06A2A, 0x3A1A0A}};
  // The pad number doubles as the cloth pattern, so its place in the table settles the weave as
  // well as the colours.
  for (int p = 1; p <= 18; ++p) {
    Canvas c(256, 256);
    cloth(c, hex(pads[p - 1][0]), hex(pads[p - 1][1]), p, uint32_t(500 + p));
    save_tga(root, tex(f, num("pad", p)), c);
  }
  {
    Canvas c(64, 256);
    leather(c, hex(0x4A2A16), false, 601);
    save_tga(root, tex(f, "Rein01"), c);
  }
  {
    Canvas c(64, 256);
    leather(c, hex(0x5A3420), false, 602);
    save_tga(root, tex(f, "belt01"), c);
  }
  {
    Canvas c(64, 64);
    metal(c, hex(0xB8B8C0), 603);
    save_tga(root, tex(f, "bit01"), c);
  }
  {
    Canvas c(64, 64);
    metal(c, hex(0xA8A8A8), 604);
    save_tga(root, tex(f, "stirrup01"), c);
  }
}

// Some names, such as stirrup01 and saddle01, are also written for the horse; the separate rider
// folder keeps the files apart.
void rider_textures(const std::string& root) {
  const std::string f = "rider\\";
  const unsigned hats[7] = {0x7A5A3A, 0x1E1A18, 0xE8DCC0, 0x5A3A22, 0x8A8A86, 0xA8884A, 0x6A2A1A};
  for (int i = 1; i <= 7; ++i) {
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    set(cr, hex(hats[i - 1]));
    cairo_paint(cr);
    c.grain(0.1, 2.5, uint32_t(700 + i));
    // The hat band across the middle.
    set(cr, shade(hex(hats[i - 1]), i == 3 ? 0.4 : 0.45));
    cairo_rectangle(cr, 0, 110, 256, 28);
    cairo_fill(cr);
    set(cr, hex(0xD8C080), 0.8);
    for (int s = 0; s < 8; ++s) {
      // Studs sit on the middle line of the band, which spans y 110 to 138. The last at x 240 and
      // the first at 16 are again 32 apart across the edge, so the spacing holds where the picture
      // meets itself round the hat.
      cairo_arc(cr, 16 + 32 * s, 124, 4, 0, 2 * M_PI);
      cairo_fill(cr);
    }
    save_tga(root, tex(f, num("hat", i)), c);
  }
  const unsigned hairs[6] = {0x3A2414, 0xE0C078, 0x151210, 0x9A3A14, 0x6A4A2A, 0xB8A890};
  for (int i = 1; i <= 6; ++i) {
    Canvas c(256, 256);
    hair(c, hex(hairs[i - 1]), 40, 0.3, uint32_t(720 + i));
    save_tga(root, tex(f, num("hair", i)), c);
  }
  {
    Canvas c(256, 256);
    // Pattern 0 is plain, so the second colour given here is not drawn.
    cloth(c, hex(0x3A6AB0), hex(0x2A4A80), 0, 740);
    save_tga(root, tex(f, "shirtBlue"), c);
  }
  const unsigned shirts[20][2] = {
      {0xB02A2A, 0xF0E0D0}, {0x2A5AA0, 0xFFFFFF}, {0xF0F0EA, 0x8AA0C0}, {0x3A7A3A, 0x1A1A1A},
      {0xE0B040, 0x6A3A1A}, {0x8A2A6A, 0xF0D0E0}, {0x202020, 0xB0B0B0}, {0xD86A2A, 0xF8E8D0},
      {0x6AA0D0, 0x1A3A6A}, {0xF0D8D8, 0xC04060}, {0x5A3A2A, 0xD8B890}, {0x2A8A8A, 0xF0F0F0},
      {0xC8C0A0, 0x5A5A3A}, {0x9A1A1A, 0x1A1A1A}, {0x4A4A8A, 0xD0D0F0}, {0x8AB04A, 0x2A3A1A},
      {0xFFFFFF, 0xD02020}, {0x3A3A3A, 0xE8C040}, {0xE890B0, 0xFFFFFF}, {0x1A4A2A, 0xE0E0C0}};
  for (int i = 1; i <= 20; ++i) {
    Canvas c(256, 256);
    // Multiples of 3 get checks and the remaining multiples of 5 get stripes; the test for 3 comes
    // first, so shirt 15 is checked. The others are plain and ignore their second colour.
    cloth(c, hex(shirts[i - 1][0]), hex(shirts[i - 1][1]),
          i % 3 == 0   ? 2
          : i % 5 == 0 ? 1
                       : 0,
          uint32_t(750 + i));
    save_tga(root, tex(f, num("shirt", i)), c);
  }
  const unsigned jeans[12] = {0x2A3A5A, 0x3A5A8A, 0x1A2238, 0x5A7AA0, 0x22222A, 0x6A6A70,
                              0xB89A6A, 0x5A4A3A, 0x8AA0C0, 0x2A2A4A, 0x4A3A2A, 0xD8D0C0};
  for (int i = 1; i <= 12; ++i) {
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    set(cr, hex(jeans[i - 1]));
    cairo_paint(cr);
    // The lines slant at 45 degrees, so they have to start a full width to the left: the one from
    // x -256 ends at the lower left corner, and without these the lower left half would stay bare.
    for (int d = -256; d < 256; d += 3) {  // denim twill
      cairo_move_to(cr, d, 0);
      cairo_line_to(cr, d + 256, 256);
      set(cr, {1, 1, 1}, 0.06);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    c.grain(0.12, 2, uint32_t(780 + i));
    const double dash[] = {5, 3};
    cairo_set_dash(cr, dash, 2, 0);
    set(cr, hex(0xD8A040), 0.8);
    // Both seams go into one path and one stroke, 20 pixels from either side.
    cairo_move_to(cr, 20, 0);
    cairo_line_to(cr, 20, 256);
    cairo_move_to(cr, 236, 0);
    cairo_line_to(cr, 236, 256);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    save_tga(root, tex(f, num("jeans", i)), c);
  }
  const unsigned boots[11] = {0x3A2012, 0x1A1614, 0x7A4A22, 0x5A3A22, 0x9A6A3A, 0x2A1A2A,
                              0x6A1A14, 0xC8A070, 0x3A3A3A, 0x8A5A3A, 0x4A2A1A};
  for (int i = 1; i <= 11; ++i) {
    Canvas c(128, 256);
    // Odd boot numbers get the tooled flowers, even ones stay smooth.
    leather(c, hex(boots[i - 1]), i % 2 == 1, uint32_t(800 + i));
    save_tga(root, tex(f, num("boot", i)), c);
  }
  {
    Canvas c(64, 64);
    metal(c, hex(0xA8A8A8), 820);
    save_tga(root, tex(f, "stirrup01"), c);
  }
  {
    Canvas c(256, 256);
    leather(c, hex(0x6B3A1C), true, 821);
    save_tga(root, tex(f, "saddle01"), c);
  }
  {
    // Nothing is drawn, since a new cairo image surface starts out with zero alpha everywhere.
    Canvas c(32, 32);  // fully clear: the material hides what it covers
    // The spelling goes into the file name as it stands, so changing it changes the path that is
    // written.
    save_tga(root, tex(f, "trnasparent"), c);
  }
}

// The layers go from body to staves, stripes, hoops and grain. Stripes and hoops are opaque and
// hide the stave joints beneath them, so the joints have to be drawn first.
void barrel_textures(const std::string& root) {
  const unsigned colours[10][2] = {{0xC8262B, 0xF0F0F0}, {0x2C5BC4, 0xF0F0F0}, {0xF0C020, 0x202020},
                                   {0x2E8A3A, 0xF0F0F0}, {0x9A6434, 0x3A2A1A}, {0xF0F0F0, 0xC8262B},
                                   {0x8A2A8A, 0xF0E070}, {0xE07020, 0x1A1A1A}, {0x202020, 0xF0C020},
                                   {0x20A0A0, 0xF0F0F0}};
  for (int i = 1; i <= 10; ++i) {
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    Rgb body = hex(colours[i - 1][0]), band = hex(colours[i - 1][1]);
    set(cr, body);
    cairo_paint(cr);
    // Staves.
    for (int s = 0; s < 16; ++s) {
      set(cr, {0, 0, 0}, 0.18);
      cairo_rectangle(cr, s * 16, 0, 1.5, 256);
      cairo_fill(cr);
    }
    // Painted stripes and steel hoops.
    for (double y : {40.0, 200.0}) {
      set(cr, band);
      cairo_rectangle(cr, 0, y, 256, 18);
      cairo_fill(cr);
    }
    // The hoops cover y 6 to 18, 118 to 130 and 238 to 250, clear of the painted stripes at 40 to
    // 58 and 200 to 218. Gradient coordinates are those of the canvas, so each hoop needs a
    // gradient of its own.
    for (double y : {6.0, 118.0, 238.0}) {
      cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + 12);
      cairo_pattern_add_color_stop_rgb(g, 0, 0.3, 0.3, 0.32);
      cairo_pattern_add_color_stop_rgb(g, 0.5, 0.75, 0.75, 0.78);
      cairo_pattern_add_color_stop_rgb(g, 1, 0.25, 0.25, 0.27);
      cairo_set_source(cr, g);
      cairo_rectangle(cr, 0, y, 256, 12);
      cairo_fill(cr);
      cairo_pattern_destroy(g);
    }
    c.grain(0.12, 3, uint32_t(900 + i));
    save_tga(root, tex("barrel\\", num("barrel", i)), c);
  }
}

void arrow_textures(const std::string& root) {
  for (int i = 0; i <= 5; ++i) {
    Canvas c(128, 128);
    cairo_t* cr = c.cr();
    // The reds step evenly from dark to bright: (i - 1) / 4 is 0 for red1, 0.5 for red3 and 1 for
    // red5. Picture 0 needs its own case because the formula would give -0.25.
    Rgb base = i == 0 ? hex(0xF4F4F0) : mixc(hex(0x7A0A0A), hex(0xFF5040), (i - 1) / 4.0);
    set(cr, base);
    cairo_paint(cr);
    for (int k = 0; k < 3; ++k) {  // chevrons along the arrow
      // Chevrons start at x 20, 56 and 92 and point to the right, with the last tip at 114, inside
      // the 128 pixels.
      double x = 20 + 36 * k;
      cairo_move_to(cr, x, 24);
      cairo_line_to(cr, x + 22, 64);
      cairo_line_to(cr, x, 104);
      set(cr, i == 0 ? hex(0xC8C8C0) : shade(base, 1.3), 0.8);
      cairo_set_line_width(cr, 8);
      cairo_stroke(cr);
    }
    save_tga(root, tex("arrow\\", i == 0 ? "white" : "red" + std::to_string(i)), c);
  }
}

// A page of the book: paper with photo corners and an empty frame, or lines.
void page(Canvas& c, bool frame, const char* caption, uint32_t seed) {
  // Covers the canvas first; frame, lines and caption are placed as fractions of its size.
  paper_fill(c, hex(0xEFE3C4), seed);
  cairo_t* cr = c.cr();
  int w = c.width(), h = c.height();
  if (frame) {
    double x = w * 0.14, y = h * 0.12, fw = w * 0.72, fh = h * 0.62;
    set(cr, hex(0xD8C9A4));
    cairo_rectangle(cr, x, y, fw, fh);
    cairo_fill(cr);
    set(cr, hex(0x8A7A5A), 0.6);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, x, y, fw, fh);
    cairo_stroke(cr);
    for (int k = 0; k < 4; ++k) {  // photo corners
      // The low bit of k picks right or left and the high bit bottom or top, while dx and dy point
      // into the frame. For k = 3 the corner is bottom right and both are -1, so the triangle
      // reaches 8 pixels outside the frame and 40 inside.
      double cx = k % 2 ? x + fw : x, cy = k / 2 ? y + fh : y, dx = k % 2 ? -1 : 1, dy = k / 2 ? -1 : 1;
      cairo_move_to(cr, cx - dx * 8, cy - dy * 8);
      cairo_line_to(cr, cx + dx * 40, cy - dy * 8);
      cairo_line_to(cr, cx - dx * 8, cy + dy * 40);
      cairo_close_path(cr);
      set(cr, hex(0x3A2A1A));
      cairo_fill(cr);
    }
  } else {
    for (int l = 0; l < 14; ++l) {
      set(cr, hex(0x9AB0C8), 0.5);
      cairo_rectangle(cr, w * 0.08, h * (0.2 + 0.055 * l), w * 0.84, 1.5);
      cairo_fill(cr);
    }
  }
  // A null caption leaves the page without text, as pic3 and pic4 need.
  if (caption) label(cr, caption, w / 2.0, h * 0.86, h * 0.06, w * 0.8, hex(0x4A3420), Face::serif_italic);
}

// Sizes are fractions of the canvas, so the same layout serves the 512 square scrapbook page and
// the 1400 x 1000 print page. Place must be 0 to 3; 0 leaves the place line out.
void certificate_picture(Canvas& c, int place, uint32_t seed) {
  paper_fill(c, hex(0xF4EAD0), seed);
  cairo_t* cr = c.cr();
  int w = c.width(), h = c.height();
  double m = w * 0.04;
  set(cr, hex(0x7A5A1A));
  cairo_set_line_width(cr, w * 0.012);
  cairo_rectangle(cr, m, m, w - 2 * m, h - 2 * m);
  cairo_stroke(cr);
  cairo_set_line_width(cr, w * 0.003);
  cairo_rectangle(cr, m * 1.6, m * 1.6, w - 3.2 * m, h - 3.2 * m);
  cairo_stroke(cr);
  // Corner flourishes.
  for (int k = 0; k < 4; ++k) {
    double cx = k % 2 ? w - m * 1.6 : m * 1.6, cy = k / 2 ? h - m * 1.6 : m * 1.6;
    cairo_arc(cr, cx, cy, m * 0.9, 0, 2 * M_PI);
    set(cr, hex(0xB08A2A), 0.8);
    cairo_fill(cr);
  }
  label(cr, "Certificate of Achievement", w / 2.0, h * 0.2, h * 0.085, w * 0.8, hex(0x5A3A10),
        Face::serif_bold);
  label(cr, "Barrel Racing", w / 2.0, h * 0.32, h * 0.05, w * 0.6, hex(0x7A5A2A), Face::serif_italic);
  if (place > 0) {
    // Place is used directly as the index here, so the empty first entry is just there to line up
    // the numbers.
    const char* places[] = {"", "First Place", "Second Place", "Third Place"};
    label(cr, places[place], w / 2.0, h * 0.5, h * 0.07, w * 0.6, hex(0x3A2410), Face::serif_italic);
  }
  // Signature lines.
  for (int s = 0; s < 2; ++s) {
    // The captions below are centred under these lines: 0.12 + 0.28 / 2 = 0.26 and 0.6 + 0.14 =
    // 0.74 of the width.
    double x = s ? w * 0.6 : w * 0.12;
    set(cr, hex(0x3A2410), 0.7);
    cairo_rectangle(cr, x, h * 0.84, w * 0.28, 2);
    cairo_fill(cr);
  }
  label(cr, "Judge", w * 0.26, h * 0.88, h * 0.03, 0, hex(0x5A4A30), Face::serif);
  label(cr, "Steward", w * 0.74, h * 0.88, h * 0.03, 0, hex(0x5A4A30), Face::serif);
}

void seal(cairo_t* cr, double cx, double cy, double r, Rgb colour) {
  int points = 32;
  cairo_move_to(cr, cx + r, cy);
  for (int i = 1; i <= points * 2; ++i) {
    // Goes round in 64 steps, with odd points pulled in to nine tenths of the radius, which gives
    // 32 teeth. Step 64 is even, so it lands on the starting point and the edge closes without a
    // notch.
    double a = M_PI * i / points, rr = i % 2 ? r * 0.9 : r;
    cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  set(cr, colour);
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r * 0.7, 0, 2 * M_PI);
  set(cr, shade(colour, 1.25));
  cairo_fill(cr);
}

void scrapbook_textures(const std::string& root) {
  {
    Canvas c(512, 512);
    page(c, true, "Rider and Horse", 1001);
    save_tga(root, tex("scrapbook\\", "pic1"), c);
  }
  {
    Canvas c(512, 512);
    page(c, false, "My Season", 1002);
    save_tga(root, tex("scrapbook\\", "pic2"), c);
  }
  {
    Canvas c(512, 512);
    page(c, true, nullptr, 1003);
    save_tga(root, tex("page\\", "pic3"), c);
  }
  {
    Canvas c(512, 512);
    page(c, false, nullptr, 1004);
    save_tga(root, tex("page\\", "pic4"), c);
  }
  const unsigned ribbon[3] = {0x2C5BC4, 0xC8262B, 0xE8E6E0};
  for (int p = 1; p <= 3; ++p) {
    Canvas c(512, 512);
    certificate_picture(c, p, uint32_t(1010 + p));
    // The seal must come after certificate_picture(), which fills the whole page with paper. It
    // spans y 296 to 384, between the place line at 256 and the signature lines at 430.
    seal(c.cr(), 256, 340, 44, hex(ribbon[p - 1]));
    save_tga(root, tex("scrapbook\\", "cert" + std::to_string(p)), c);
  }
}

void effect_textures(const std::string& root) {
  {  // a soft, irregular puff of dust
    // The particle quads stand upright on the ground they are kicked up
    // from, their pictures turned a quarter (u runs from the quad's top down):
    // the puff fills the quad's upper half, so the ground hides only clear
    // pixels and cuts no straight edge through it.
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    // The blobs are collected in a group so that the fade below can be applied to the finished
    // puff as a whole.
    cairo_push_group(cr);
    for (int b = 0; b < 7; ++b) {
      // For noise from 0 to 1 the centres stay within x 15 to 19 and y 25 to 39, and the radius
      // within 12 to 15. Stretched by 1.6 the blobs reach at most 24 pixels up and down, so they
      // span y 1 to 63 and are not cut by the canvas.
      double x = 17 + 4 * (noise(b * 2.1, 0.3, 7) - 0.5), y = 32 + 14 * (noise(0.9, b * 1.7, 8) - 0.5);
      double r = 12 + 3 * noise(b, 4, 9);
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, 1.0, 1.6);
      cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
      cairo_pattern_add_color_stop_rgba(g, 0, 0.78, 0.68, 0.52, 0.35);
      cairo_pattern_add_color_stop_rgba(g, 1, 0.78, 0.68, 0.52, 0);
      cairo_set_source(cr, g);
      // Painting everything is fine here: beyond the radius the gradient goes on with its last
      // stop, which is fully clear.
      cairo_paint(cr);
      cairo_pattern_destroy(g);
      cairo_restore(cr);
    }
    // The blobs' outer rims reach the middle; faded out before it, so that
    // the ground meets only clear pixels.
    cairo_pop_group_to_source(cr);
    // Used as a mask, so its alpha alone counts and the black is not drawn. Cover rises over the
    // first 3 columns, is full up to 18, half at 22.5 and zero from 27 on, which leaves the
    // columns before the middle at 32 empty.
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 64, 0);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(fade, 3.0 / 64, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(fade, 18.0 / 64, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(fade, 27.0 / 64, 0, 0, 0, 0);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    save_tga(root, tex("", "dust"), c);
  }
  {  // a glowing spark
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    cairo_pattern_t* g = cairo_pattern_create_radial(32, 32, 0, 32, 32, 32);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.9, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.15, 1, 0.95, 0.5, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 0.75, 0.15, 0.35);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.6, 0, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Four flat ellipses turned by 45 degrees each make eight rays, as every ellipse reaches 30
    // pixels both ways. The scale of 0.06 makes them about 3.6 pixels thick.
    for (int r = 0; r < 4; ++r) {
      cairo_save(cr);
      cairo_translate(cr, 32, 32);
      cairo_rotate(cr, r * M_PI / 4);
      cairo_scale(cr, 1, 0.06);
      cairo_arc(cr, 0, 0, 30, 0, 2 * M_PI);
      cairo_restore(cr);
      set(cr, {1, 0.95, 0.7}, 0.5);
      cairo_fill(cr);
    }
    save_tga(root, tex("", "yellowglow"), c);
  }
  {  // a hoof print pressed into the ground
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, 32, 34);
    // Turns the circle into an ellipse 24 pixels wide and 26.4 high on either side of the centre,
    // so it stays inside the canvas from about y 8 to 60.
    cairo_scale(cr, 1, 1.1);
    cairo_arc(cr, 0, 0, 24, 0, 2 * M_PI);
    cairo_restore(cr);
    set(cr, hex(0x3A2A1A), 0.35);
    cairo_fill(cr);
    // With y pointing down, the arc runs from lower left over the top to lower right, so the shoe
    // opens towards the bottom of the picture.
    cairo_arc(cr, 32, 34, 19, M_PI * 0.85, M_PI * 2.15);
    cairo_set_line_width(cr, 7);
    set(cr, hex(0x1A120A), 0.75);
    cairo_stroke(cr);
    for (int n = 0; n < 6; ++n) {
      // The six nails go from 0.95 to 2.05 pi, which keeps them inside the ends of the shoe at
      // 0.85 and 2.15 pi.
      double a = M_PI * (0.95 + 0.22 * n);
      cairo_arc(cr, 32 + 19 * std::cos(a), 34 + 19 * std::sin(a), 1.5, 0, 2 * M_PI);
      set(cr, hex(0x000000), 0.6);
      cairo_fill(cr);
    }
    save_tga(root, tex("", "horseshoe"), c);
  }
}

void horseshoe_emblem(cairo_t* cr, double cx, double cy, double r, Rgb colour) {
  // Needs an empty path on entry, because cairo_arc draws a line from a current point that is left
  // over. Width and nail size follow r, so the emblem keeps its shape at any size; the round cap
  // stays set on the context.
  cairo_arc(cr, cx, cy, r, M_PI * 0.8, M_PI * 2.2);
  cairo_set_line_width(cr, r * 0.35);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  set(cr, colour);
  cairo_stroke(cr);
  for (int n = 0; n < 6; ++n) {
    double a = M_PI * (0.9 + 0.24 * n);
    cairo_arc(cr, cx + r * std::cos(a), cy + r * std::sin(a), r * 0.06, 0, 2 * M_PI);
    set(cr, shade(colour, 0.4));
    cairo_fill(cr);
  }
}

// The thumbnail shown for a save without a readable picture. Not a BMP:
// the clean-up at shutdown removes capture BMPs that no save names.
void default_save(const std::string& root) {
  Canvas c(128, 128);
  cairo_t* cr = c.cr();
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 128);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.45, 0.65, 0.85);
  cairo_pattern_add_color_stop_rgb(g, 0.62, 0.8, 0.88, 0.95);
  // Two stops at the same offset make a sharp horizon at about y 79 instead of a blend. Cairo
  // keeps equal offsets in the order they were added, so the sky stop has to come before the
  // ground stop.
  cairo_pattern_add_color_stop_rgb(g, 0.62, 0.45, 0.62, 0.3);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.3, 0.45, 0.2);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  horseshoe_emblem(cr, 64, 60, 30, hex(0xB0A890));
  label(cr, "No Picture", 64, 112, 16, 120, hex(0xFFFFFF), Face::serif_bold, 3, hex(0x1A1A1A));
  // Written out in full because tex() would put "textures\" after the folder, whereas captures
  // lies below it.
  save_tga(root, "textures\\captures\\defaultSave_0.tga", c);
}

// Print pictures: the certificate page (captions are drawn on it at x 700,
// y 472 and 600) and the three ribbon pages.
void print_pictures(const std::string& root) {
  {
    Canvas c(1400, 1000);
    // Place 0 keeps the middle of the page free for the captions that are drawn on it later; the
    // fixed lines at 400 and 690 stand above and below them.
    certificate_picture(c, 0, 1101);
    cairo_t* cr = c.cr();
    label(cr, "is awarded to", 700, 400, 34, 0, hex(0x5A4A30), Face::serif_italic);
    label(cr, "for an outstanding run in the arena", 700, 690, 30, 0, hex(0x5A4A30), Face::serif_italic);
    horseshoe_emblem(cr, 700, 800, 40, hex(0xB08A2A));
    save_bmp(root, "textures\\Certificate.bmp", c);
  }
  const struct {
    const char* name;
    unsigned colour;
    const char* text;
  } ribbons[] = {{"ribbonBlue", 0x2C5BC4, "First"},
                 {"ribbonRed", 0xC8262B, "Second"},
                 {"ribbonWhite", 0xF2F0EA, "Third"}};
  for (const auto& r : ribbons) {
    Canvas c(800, 1100);
    set(c.cr(), hex(0xFFFFFF));
    cairo_paint(c.cr());
    cairo_t* cr = c.cr();
    Rgb col = hex(r.colour);
    // Two long tails, then the pleated rosette over them.
    for (int t = 0; t < 2; ++t) {
      // The sign mirrors one outline into a left and a right tail. The upper ends cross the middle
      // by 30 pixels and lie at y 420, well under the rosette drawn next.
      double dx = t ? 1 : -1;
      cairo_move_to(cr, 400 + dx * 40, 420);
      cairo_line_to(cr, 400 + dx * 220, 1040);
      cairo_line_to(cr, 400 + dx * 150, 990);
      cairo_line_to(cr, 400 + dx * 90, 1060);
      cairo_line_to(cr, 400 - dx * 30, 420);
      cairo_close_path(cr);
      set(cr, shade(col, 0.9));
      // A plain fill would drop the path; preserving it lets the same outline be stroked in the
      // darker shade.
      cairo_fill_preserve(cr);
      set(cr, shade(col, 0.5));
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
    int pleats = 36;
    for (int ring = 0; ring < 2; ++ring) {
      // The large ring goes first and the smaller, lighter one over it, so that both rows of
      // pleats show. The pleats alternate as in seal(), here in 72 steps of 5 degrees.
      double rr0 = ring ? 230 : 300;
      cairo_move_to(cr, 400 + rr0, 380);
      for (int i = 1; i <= pleats * 2; ++i) {
        double a = M_PI * i / pleats, rr = i % 2 ? rr0 * 0.9 : rr0;
        cairo_line_to(cr, 400 + rr * std::cos(a), 380 + rr * std::sin(a));
      }
      cairo_close_path(cr);
      set(cr, ring ? shade(col, 1.15) : col);
      cairo_fill_preserve(cr);
      set(cr, shade(col, 0.55));
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
    cairo_arc(cr, 400, 380, 150, 0, 2 * M_PI);
    set(cr, hex(0xF5D67A));
    cairo_fill_preserve(cr);
    set(cr, hex(0x8A6A1A));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    label(cr, r.text, 400, 350, 64, 260, hex(0x4A2C17), Face::serif_bold);
    label(cr, "Place", 400, 430, 44, 260, hex(0x4A2C17), Face::serif_italic);
    save_bmp(root, std::string("textures\\") + r.name + ".bmp", c);
  }
}

}  // namespace

void write_surface_texture(const std::string& root, const std::string& folder, const std::string& material,
                           Surface kind, unsigned rgb) {
  // Each case of the switch paints the full 256 pixel square, and a single save at the end writes
  // it. The folder and material name make the file name, so a second call with the same pair
  // writes to the same path.
  Canvas c(256, 256);
  cairo_t* cr = c.cr();
  uint32_t seed = 0;
  // Hashes the name, so each material gets its own pattern and keeps it from run to run: "ab"
  // gives 97 * 131 + 98 = 12805. Overflow wraps, which is defined for unsigned types, and the cast
  // to uint8_t gives the same seed whether char is signed or not.
  for (char ch : material) seed = seed * 131u + uint32_t(uint8_t(ch));
  // An rgb of 0 means the surface's own colour, so pure black cannot be asked for as a tint.
  auto tint = [&](unsigned own) { return hex(rgb ? rgb : own); };
  // Writes the pixels directly and replaces the whole canvas, so it has to run before a case draws
  // any detail.
  auto noisy_fill = [&](Rgb a, Rgb b, double scale, int octaves) {
    cairo_surface_t* s = cairo_get_target(cr);
    // Cairo must finish its pending drawing before the memory is touched, and must be told of the
    // change by mark_dirty afterwards, or later drawing may work with stale content.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Number of whole noise cells across the canvas, passed on as the period: a scale of 32 gives
    // 8.
    int period = int(256 / scale);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // The colour is packed as 0xAARRGGBB with full alpha, so no premultiplying is needed.
        // Components have to lie within 0 to 1, or one channel would spill into the next.
        double t = fbm(x / scale, y / scale, seed, octaves, period);
        Rgb p = mixc(a, b, t);
        *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) =
            0xFF000000u | (uint32_t(p.r * 255) << 16) | (uint32_t(p.g * 255) << 8) | uint32_t(p.b * 255);
      }
    cairo_surface_mark_dirty(s);
  };
  switch (kind) {
    case Surface::grass: {
      Rgb g = tint(0x4E7A2E);
      noisy_fill(shade(g, 0.7), shade(g, 1.2), 32, 4);
      for (int i = 0; i < 2500; ++i) {
        double x = 256 * noise(i * 0.31, 0.7, seed), y = 256 * noise(0.3, i * 0.27, seed + 1);
        // Each blade is 6 pixels tall and leans at most 1.5 pixels to either side, for noise from
        // 0 to 1.
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 3 * (noise(i, 2, seed) - 0.5), y - 6);
        set(cr, shade(g, 0.8 + 0.6 * noise(i, 5, seed + 2)), 0.7);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      }
      break;
    }
    case Surface::dirt: noisy_fill(shade(tint(0x8A6A46), 0.75), shade(tint(0x8A6A46), 1.15), 16, 5); break;
    case Surface::sand: noisy_fill(shade(tint(0xCDB58A), 0.85), shade(tint(0xCDB58A), 1.1), 8, 5); break;
    case Surface::wood:
    case Surface::planks: {
      // Planks are four boards of 64 pixels with shades from 0.85 to 1.15 and a seed of their own;
      // wood is the same drawing with one board. The dark line marks the top edge of each board.
      int n = kind == Surface::planks ? 4 : 1;
      for (int p = 0; p < n; ++p) {
        wood_fill(cr, 0, 256.0 * p / n, 256, 256.0 / n, shade(tint(0x8A5A34), 0.85 + 0.1 * p),
                  seed + uint32_t(p));
        set(cr, {0, 0, 0}, 0.5);
        cairo_rectangle(cr, 0, 256.0 * p / n, 256, 2);
        cairo_fill(cr);
      }
      break;
    }
    case Surface::white_paint:
    case Surface::red_paint: {
      // The wood keeps its own colour whatever rgb is; the tint goes to the paint. At 90 percent
      // cover the paint lets a trace of the wood grain through.
      wood_fill(cr, 0, 0, 256, 256, hex(0x8A5A34), seed);
      set(cr, tint(kind == Surface::white_paint ? 0xF2F0EA : 0xA8322D), 0.9);
      cairo_paint(cr);
      c.grain(0.1, 4, seed);
      break;
    }
    case Surface::bark:
      noisy_fill(shade(tint(0x5A4030), 0.6), shade(tint(0x5A4030), 1.1), 8, 4);
      for (int i = 0; i < 40; ++i) {
        double x = 256 * noise(i * 1.7, 0.1, seed);
        set(cr, {0, 0, 0}, 0.35);
        // The cracks run the full height, so they meet when the picture is repeated upwards.
        cairo_rectangle(cr, x, 0, 2, 256);
        cairo_fill(cr);
      }
      break;
    case Surface::leaves: {
      // A dense crown: shaded foliage everywhere, no see-through gaps.
      Rgb g = tint(0x3E6A28);
      // This fill is opaque and darker than most of the leaves drawn over it, so gaps between them
      // read as shadow.
      noisy_fill(shade(g, 0.45), shade(g, 0.8), 32, 3);
      for (int i = 0; i < 900; ++i) {
        double x = 256 * noise(i * 0.77, 0.5, seed), y = 256 * noise(0.5, i * 0.61, seed + 3);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, 6.28 * noise(i, 9, seed));
        cairo_scale(cr, 1, 0.5);
        cairo_arc(cr, 0, 0, 7, 0, 2 * M_PI);
        cairo_restore(cr);
        set(cr, shade(g, 0.6 + 0.7 * noise(i, 3, seed + 4)), 0.9);
        cairo_fill(cr);
      }
      break;
    }
    case Surface::flowers: {
      Rgb g = tint(0x4E7A2E);
      noisy_fill(shade(g, 0.7), shade(g, 1.1), 32, 3);
      const unsigned petals[] = {0xF2E04A, 0xF0F0F0, 0xD04A7A, 0x8A5AD0, 0xF08A2A};
      for (int i = 0; i < 160; ++i) {
        double x = 256 * noise(i * 1.1, 0.5, seed + 5), y = 256 * noise(0.5, i * 0.9, seed + 6);
        set(cr, hex(petals[i % 5]));
        for (int p = 0; p < 5; ++p) {
          // 1.256 is about a fifth of a full turn, which spreads five petals round the centre. The
          // tint reaches the grass alone; the petals cycle through their five colours.
          cairo_arc(cr, x + 3 * std::cos(p * 1.256), y + 3 * std::sin(p * 1.256), 2.2, 0, 2 * M_PI);
          cairo_fill(cr);
        }
        set(cr, hex(0xE0A020));
        cairo_arc(cr, x, y, 1.5, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      break;
    }
    case Surface::sky: {
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 256);
      cairo_pattern_add_color_stop_rgb(g, 0, 0.32, 0.55, 0.85);
      cairo_pattern_add_color_stop_rgb(g, 1, 0.78, 0.88, 0.97);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
      for (int i = 0; i < 14; ++i) {
        double x = 256 * noise(i * 2.3, 0.2, seed), y = 40 + 120 * noise(0.2, i * 1.9, seed + 1);
        for (int b = 0; b < 5; ++b) {
          // Five overlapping puffs per cloud, filled one by one at 45 percent: two layers already
          // give about 70 percent white, so the cloud is densest in the middle. This case does not
          // use rgb.
          cairo_arc(cr, x + b * 12 - 24, y + 4 * std::sin(b), 12 + 6 * noise(b, i, seed), 0, 2 * M_PI);
          set(cr, {1, 1, 1}, 0.45);
          cairo_fill(cr);
        }
      }
      break;
    }
    case Surface::hills: {
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 256);
      cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.72, 0.9);
      cairo_pattern_add_color_stop_rgb(g, 1, 0.85, 0.92, 0.97);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
      for (int ridge = 0; ridge < 3; ++ridge) {
        cairo_move_to(cr, 0, 256);
        // Later ridges start 40 pixels lower and are drawn over the earlier ones, and their colour
        // goes from haze to the tint at 0, 0.5 and 1. At 64 pixels a cell the width holds 4 cells,
        // which matches the period of 4.
        for (int x = 0; x <= 256; x += 4)
          cairo_line_to(cr, x,
                        120 + 40 * ridge - 50 * fbm(x / 64.0, ridge * 3.0, seed + uint32_t(ridge), 3, 4));
        cairo_line_to(cr, 256, 256);
        cairo_close_path(cr);
        set(cr, mixc(hex(0x8AA0A8), tint(0x4A6A32), ridge / 2.0));
        cairo_fill(cr);
      }
      break;
    }
    case Surface::stone: noisy_fill(shade(tint(0x8A8680), 0.7), shade(tint(0x8A8680), 1.15), 24, 5); break;
    case Surface::metal: metal(c, tint(0xA8A8B0), seed); break;
    case Surface::hay: {
      Rgb g = tint(0xD8B860);
      set(cr, shade(g, 0.8));
      cairo_paint(cr);
      for (int i = 0; i < 1800; ++i) {
        double x = 256 * noise(i * 0.41, 0.3, seed), y = 256 * noise(0.3, i * 0.37, seed + 1);
        double a = 6.28 * noise(i, 4, seed + 2);
        cairo_move_to(cr, x, y);
        // Straws are 14 pixels long and point in any direction, since 6.28 is a full turn.
        cairo_line_to(cr, x + 14 * std::cos(a), y + 14 * std::sin(a));
        set(cr, shade(g, 0.7 + 0.6 * noise(i, 7, seed + 3)), 0.8);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
      }
      break;
    }
    case Surface::leather: leather(c, tint(0x6B3A1C), false, seed); break;
    case Surface::cloth: cloth(c, tint(0x8A2A2A), shade(tint(0x8A2A2A), 1.4), 2, seed); break;
    case Surface::paper: paper_fill(c, tint(0xEFE3C4), seed); break;
    case Surface::glow: {
      // The radius reaches the middle of each side, so edges and corners are clear. The core stays
      // white whatever the tint.
      cairo_pattern_t* g = cairo_pattern_create_radial(128, 128, 0, 128, 128, 128);
      Rgb t = tint(0xFFE08A);
      cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
      cairo_pattern_add_color_stop_rgba(g, 0.3, t.r, t.g, t.b, 0.8);
      cairo_pattern_add_color_stop_rgba(g, 1, t.r, t.g, t.b, 0);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
      break;
    }
    case Surface::plain:
      set(cr, tint(0xC0C0C0));
      cairo_paint(cr);
      c.grain(0.04, 4, seed);
      break;
  }
  save_tga(root, tex(folder, material), c);
}

namespace {

// A running horse in silhouette, facing right, about 2 x 1.4 units from (0, 0).
void horse_silhouette(cairo_t* cr) {
  // Adds the outline to the path and neither sets a colour nor fills. The caller scales the unit
  // shape beforehand and restores before filling; the points lie between x -0.05 and 2 and y -0.08
  // and 1.3.
  cairo_move_to(cr, 0.30, 0.55);
  cairo_curve_to(cr, 0.45, 0.40, 0.95, 0.42, 1.25, 0.45);  // back
  cairo_curve_to(cr, 1.40, 0.30, 1.50, 0.10, 1.62, 0.02);  // neck crest
  cairo_line_to(cr, 1.66, -0.08);                          // ears
  cairo_line_to(cr, 1.72, 0.02);
  cairo_curve_to(cr, 1.85, 0.10, 1.98, 0.22, 2.00, 0.30);  // face
  cairo_line_to(cr, 1.92, 0.36);
  cairo_curve_to(cr, 1.80, 0.30, 1.70, 0.32, 1.62, 0.40);  // jaw
  cairo_curve_to(cr, 1.55, 0.55, 1.48, 0.62, 1.42, 0.72);  // throat
  cairo_line_to(cr, 1.70, 0.95);                           // fore leg reaching
  cairo_line_to(cr, 1.78, 0.92);
  cairo_line_to(cr, 1.80, 0.98);
  cairo_line_to(cr, 1.62, 1.02);
  cairo_line_to(cr, 1.30, 0.85);
  cairo_line_to(cr, 1.18, 1.30);  // other fore leg
  cairo_line_to(cr, 1.10, 1.30);
  cairo_line_to(cr, 1.12, 0.86);
  cairo_curve_to(cr, 0.90, 0.92, 0.70, 0.90, 0.55, 0.85);  // belly
  cairo_line_to(cr, 0.30, 1.25);                           // hind leg
  cairo_line_to(cr, 0.22, 1.22);
  cairo_line_to(cr, 0.38, 0.82);
  cairo_line_to(cr, 0.05, 0.95);  // other hind leg
  cairo_line_to(cr, 0.00, 0.90);
  cairo_line_to(cr, 0.28, 0.70);
  cairo_curve_to(cr, 0.10, 0.75, 0.02, 0.60, -0.05, 0.75);  // tail
  cairo_curve_to(cr, 0.00, 0.55, 0.15, 0.50, 0.30, 0.55);
  cairo_close_path(cr);
}

}  // namespace

void write_logo_texture(const std::string& root, const std::string& folder, const std::string& material,
                        int logo) {
  // The drawings below use fixed coordinates centred on x 512, so a change of the screen picture
  // size means moving them too. A logo other than 1 or 2 gives the title picture.
  Canvas c(SCREEN_PICTURE_WIDTH, SCREEN_PICTURE_HEIGHT);
  cairo_t* cr = c.cr();
  if (logo == 1) {
    // A light card; the game draws its notice lines in black over rows
    // 522 to 586, which stay clear.
    paper_fill(c, hex(0xF8F4EA), 2001);
    horseshoe_emblem(cr, 512, 190, 110, hex(0x8A6A2A));
    label(cr, "Fernwick", 512, 370, 80, 700, hex(0x3A2A1A), Face::serif_bold);
    label(cr, "presents", 512, 445, 40, 500, hex(0x6A5A40), Face::serif_italic);
    set(cr, hex(0xB8A888));
    // The rule ends at y 488, above the rows kept free for the notice.
    cairo_rectangle(cr, 312, 486, 400, 2);
    cairo_fill(cr);
  } else if (logo == 2) {  // the engine's mark on a night-blue field
    cairo_pattern_t* g = cairo_pattern_create_radial(512, 384, 20, 512, 384, 700);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.16, 0.24, 0.4);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.03, 0.05, 0.1);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Shifts everything that follows in this branch and is not undone: the label at y 410 lands at
    // 538.
    cairo_translate(cr, 0, 128);
    for (int i = 0; i < 9; ++i) {  // a fern frond
      // The side fronds shrink from 120 pixels wide at y 130 to 40 at y 306. They and the stem are
      // gathered in one path and drawn by the single stroke below.
      double y = 130 + 22 * i, w = 120 - 10 * i;
      cairo_move_to(cr, 512, y);
      cairo_curve_to(cr, 512 - w * 0.5, y - 20, 512 - w, y - 10, 512 - w, y - 30);
      cairo_move_to(cr, 512, y);
      cairo_curve_to(cr, 512 + w * 0.5, y - 20, 512 + w, y - 10, 512 + w, y - 30);
    }
    cairo_move_to(cr, 512, 330);
    cairo_line_to(cr, 512, 100);
    set(cr, hex(0x7AC070));
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    label(cr, "FERNWICK ENGINE", 512, 410, 54, 800, hex(0xE8F0F8), Face::sans_bold);
  } else {  // the title: a sunset sky over the ground, a horse running
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, SCREEN_PICTURE_HEIGHT);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.62, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 0.7, 0.98, 0.85, 0.55);
    // The repeated offset 0.7 gives a hard line between sky and ground, as in default_save().
    cairo_pattern_add_color_stop_rgb(g, 0.7, 0.55, 0.4, 0.22);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.4, 0.28, 0.15);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_translate(cr, 300, 300);
    // The shape becomes 420 pixels wide, and its lowest hoof at 1.3 lands at y 300 + 234 = 534.
    // The silhouette is stretched a little sideways because the two factors differ.
    cairo_scale(cr, 210, 180);
    horse_silhouette(cr);
    cairo_restore(cr);
    set(cr, hex(0x2A1A0E));
    cairo_fill(cr);
    label(cr, "Hoofbeat", 512, 170, 130, 900, GOLD_TITLE, Face::serif_bold, 8, hex(0x3A1F0C));
  }
  save_tga(root, tex(folder, material), c);
}

void write_backdrop_texture(const std::string& root, const std::string& folder, const std::string& material,
                            bool dusk) {
  // Paints the scene from back to front, each layer covering the feet of the one behind, so the
  // order of the blocks matters. Dusk changes the colours and the seed, which also moves clouds,
  // hills and trees.
  const int w = SCREEN_PICTURE_WIDTH, h = SCREEN_PICTURE_HEIGHT;
  const double horizon = 0.58 * h;
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  const std::uint32_t seed = dusk ? 4401u : 4400u;
  // Sky.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, horizon);
  const Rgb zenith = hex(dusk ? 0x33408a : 0x4f86d0), low = hex(dusk ? 0xf0a868 : 0xcfe3f2);
  cairo_pattern_add_color_stop_rgb(g, 0, zenith.r, zenith.g, zenith.b);
  cairo_pattern_add_color_stop_rgb(g, 1, low.r, low.g, low.b);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  // Clouds.
  for (int k = 0; k < 7; ++k) {
    const double cx = w * noise(k * 1.7, 0.3, seed),
                 cy = horizon * (0.12 + 0.45 * noise(0.6, k * 1.3, seed + 1));
    for (int j = 0; j < 5; ++j) {
      const double r = (j == 0 || j == 4 ? 18 : 26) + 8 * noise(j, k, seed + 2);
      // Without a new sub-path cairo would join each arc to the one before with a line. The puffs
      // and the flat base share one fill, so at 80 percent cover their overlaps do not show,
      // unlike in the sky surface.
      cairo_new_sub_path(cr);
      // The middle puff is raised by 14 pixels, its neighbours by 8 and the outer ones not at all,
      // which gives the cloud its dome.
      cairo_arc(cr, cx + 28 * (j - 2), cy - (j == 2 ? 14 : j % 2 ? 8 : 0), r, 0, 2 * M_PI);
    }
    cairo_new_sub_path(cr);
    rounded(cr, cx - 62, cy - 6, 124, 24, 12);
    set(cr, dusk ? hex(0xf3c6a0) : hex(0xffffff), 0.8);
    cairo_fill(cr);
  }
  // Far hills, two ranges.
  for (int range = 0; range < 2; ++range) {
    const Rgb hill = range == 0 ? hex(dusk ? 0x6a5a78 : 0x8fae9a) : hex(dusk ? 0x4a5a48 : 0x5f8a4a);
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= w; x += 8) {
      // The far range is taller and lifted by another 25 so that it shows behind the near one:
      // with a noise value of 0.5 they stand 60 and 15 pixels above the horizon. Both are filled
      // to the bottom, and the yard covers the rest.
      const double y = horizon -
                       (range == 0 ? 70 : 30) * fbm(x / 180.0 + range * 7, 0.5, seed + 3 + range, 3) -
                       (range == 0 ? 25 : 0);
      cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    set(cr, hill);
    cairo_fill(cr);
  }
  // The yard.
  g = cairo_pattern_create_linear(0, horizon, 0, h);
  const Rgb near_grass = hex(dusk ? 0x3c5a28 : 0x4e7a2e), far_grass = hex(dusk ? 0x56703c : 0x79a04a);
  cairo_pattern_add_color_stop_rgb(g, 0, far_grass.r, far_grass.g, far_grass.b);
  cairo_pattern_add_color_stop_rgb(g, 1, near_grass.r, near_grass.g, near_grass.b);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, horizon, w, h - horizon);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Trees along the horizon.
  for (int k = 0; k < 9; ++k) {
    const double x = 110 * k + 60 * noise(k * 2.1, 0.9, seed + 5), r = 20 + 14 * noise(k, 1.7, seed + 6);
    const double base = horizon + 6;
    set(cr, hex(0x4a3020));
    cairo_rectangle(cr, x - 4, base - r, 8, r);
    cairo_fill(cr);
    // The crown's lower edge lies 0.6 r above the base while the trunk reaches up to r, so the two
    // overlap and leave no gap.
    cairo_arc(cr, x, base - r * 1.6, r, 0, 2 * M_PI);
    set(cr, hex(dusk ? 0x2e4a26 : 0x3d6a2a));
    cairo_fill(cr);
  }
  // A barn on the left and a shed on the right.
  auto barn = [&](double x, double base, double bw, double bh, Rgb wall) {
    cairo_move_to(cr, x, base);
    cairo_line_to(cr, x, base - bh);
    cairo_line_to(cr, x + bw * 0.5, base - bh - bw * 0.35);
    cairo_line_to(cr, x + bw, base - bh);
    cairo_line_to(cr, x + bw, base);
    cairo_close_path(cr);
    set(cr, wall);
    cairo_fill_preserve(cr);
    set(cr, hex(0x3a2014));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    set(cr, hex(0xf0ece0));
    cairo_set_line_width(cr, 5);
    cairo_rectangle(cr, x + bw * 0.32, base - bh * 0.62, bw * 0.36, bh * 0.62);
    cairo_stroke(cr);
    cairo_move_to(cr, x + bw * 0.32, base - bh * 0.62);
    cairo_line_to(cr, x + bw * 0.68, base);
    cairo_move_to(cr, x + bw * 0.68, base - bh * 0.62);
    cairo_line_to(cr, x + bw * 0.32, base);
    cairo_stroke(cr);
  };
  barn(40, horizon + 40, 230, 150, hex(dusk ? 0x7a2a22 : 0x9a2b22));
  barn(820, horizon + 20, 150, 90, hex(dusk ? 0x6a5038 : 0x8a6a48));
  // A white rail fence across the yard.
  const double fence_top = horizon + 95, post_step = 92;
  set(cr, hex(dusk ? 0xd8d0c8 : 0xf4f2ea));
  // Starts left of the canvas and runs past the right side so that the fence seems to go on. Posts
  // reach 12 pixels above the top rail and 20 below the third.
  for (double x = -20; x < w + post_step; x += post_step) {
    cairo_rectangle(cr, x, fence_top - 12, 12, 92);
    cairo_fill(cr);
  }
  for (int rail = 0; rail < 3; ++rail) {
    cairo_rectangle(cr, 0, fence_top + rail * 26, w, 8);
    cairo_fill(cr);
  }
  // A horse in the paddock behind the fence.
  cairo_save(cr);
  // The hooves reach 2 + 1.3 * 38, about 51 pixels below the horizon, while the posts begin at 83.
  // The horse therefore never covers the fence although it is drawn after it.
  cairo_translate(cr, 740, horizon + 2);
  cairo_scale(cr, 44, 38);
  horse_silhouette(cr);
  cairo_restore(cr);
  set(cr, hex(dusk ? 0x2a1a12 : 0x5a3a22));
  cairo_fill(cr);
  c.grain(0.03, 3, seed);
  save_tga(root, tex(folder, material), c);
}

// The steps share nothing but root and write to different paths, so their order does not matter.
// Surfaces, logos and backdrops are left out because their caller has to supply folder and name.
void generate_texture_pictures(const std::string& root) {
  horse_textures(root);
  rider_textures(root);
  barrel_textures(root);
  arrow_textures(root);
  scrapbook_textures(root);
  effect_textures(root);
  default_save(root);
  print_pictures(root);
}
