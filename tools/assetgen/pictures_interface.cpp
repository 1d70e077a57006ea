// Interface pictures: every menu's background with the items in their normal
// look, the selected ("On") and disabled ("Dis") looks, slider knobs, the
// arrows, the image panels, the race HUD and the grooming props. Drawn for a
// 1280 x 1024 screen: a picture's pixels are screen pixels at that size.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/image_io.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/pictures_draw.h"

using namespace pic;

namespace {

// Lays out the interface in screen coordinates and paints it into separate TGA files whose names
// tell which menu, item and look they belong to. The ordinary menus are data: button_menus returns
// the table, button_menu walks it, item_box turns an item into a pixel box and plate draws the
// button there. Screens with special parts have functions of their own that reuse the same boards
// and plates. A canvas covers one region of the screen, and drawing code subtracts that region's
// corner (ox, oy) from screen positions. The menu preview reads the written files back, so
// generation has to come first.
constexpr double SW = 1280, SH = 1024;

const Rgb CREAM = hex(0xF6E7C1), GOLD = hex(0xF2C14E), BROWN = hex(0x4A2C17), DARK = hex(0x22140A),
          LEATHER = hex(0x6B3E22), WOOD = hex(0x8A5A34), GREY = hex(0x8E8A84), RED = hex(0xA8322D);

// Fractions of the screen, height for top and bottom and width for left and right. In centred
// menus item_box takes just the size from it; in left-aligned ones the left and right edges are
// offsets from the item's x, and left may be negative.
struct Rect {
  double top, left, bottom, right;
};
// R_WIDE, for example, comes out as floor(0.1953 * 1280) = 249 by floor(0.0898 * 1024) = 91
// pixels.
const Rect R_WIDE{0.0176, 0.0, 0.1074, 0.1953}, R_BIG{0.0146, 0.0055, 0.1104, 0.193},
    R_YES{0.0088, 0.0188, 0.0557, 0.0805}, R_STALL_BACK{0.0098, 0.0125, 0.0557, 0.0883},
    R_SLOT_BACK{0.0078, 0.0469, 0.0605, 0.15}, R_OKAY{0.0, 0.0141, 0.0537, 0.0875},
    R_PAUSE_A{0.0234, 0.0094, 0.1035, 0.1867}, R_PAUSE_B{0.0273, 0.0094, 0.1094, 0.1867},
    R_NO{0.0088, 0.0047, 0.0547, 0.0477}, R_EVENT{-0.0605, -0.1156, 0.0635, 0.2344},
    R_EVENT_MID{-0.0605, 0.0, 0.0635, 0.35}, R_EVENT_BACK{0.0, 0.0437, 0.0566, 0.1484},
    R_BACK{0.0107, 0.0156, 0.0547, 0.0859}, R_PAGE_ARROW{0.0264, 0.0188, 0.1006, 0.0797};

struct Box {
  double x, y, w, h;  // screen pixels
};

enum class Align { centre, left };
enum class Look { normal, on, dis };
enum class Glyph { none, arrow_left, arrow_right };

struct Item {
  // Becomes part of the file name: newGame gives newGameOn_0.tga.
  const char* name;
  const char* text;
  // The item's point as fractions of the screen: the middle of the plate in centred menus, the
  // left edge of its picture in left-aligned ones. y is the vertical middle in both.
  double x, y;
  Rect rect;
  // Asks for a picture in the disabled look as well; the background still shows the item in its
  // normal look.
  bool dis = false;
  Glyph glyph = Glyph::none;
};

struct Menu {
  const char* folder;
  // The middle of the background picture, as fractions of the screen.
  double ax, ay;
  int bg_w, bg_h;  // 0: no background picture
  Align align;
  // May be null, in which case title_y is not used.
  const char* title;
  Box panel;       // screen pixels
  double title_y;  // screen pixels
  std::vector<Item> items;
  // Asks for the ArrowLeft and ArrowRight pictures in this menu's folder.
  bool arrows = false;
};

// Smallest power of two that is at least v, starting from 16: 265 gives 512, and 256 stays 256.
int pow2(double v) {
  int p = 16;
  while (p < v) p *= 2;
  return p;
}

// Where the item's plate lies on the screen (the visible part of its hit area).
Box item_box(const Item& it, Align align) {
  double w = std::floor((it.rect.right - it.rect.left) * SW),
         h = std::floor((it.rect.bottom - it.rect.top) * SH);
  double cy = it.y * SH;
  if (align == Align::left) {
    // The plate is cut at the item's own x, because its sprite picture begins there and could not
    // show anything further left. Practice has x 0.74 and a left edge of -0.1156: the plate runs
    // from 947.2, not 799.2, to about 1247.2.
    double sx = it.x * SW, x0 = std::max(sx, sx + it.rect.left * SW), x1 = sx + it.rect.right * SW;
    return {x0, cy - h / 2, x1 - x0, h};
  }
  return {it.x * SW - w / 2, cy - h / 2, w, h};
}

// Adds a triangle to the path and leaves filling and stroking to the caller. The tip lies 0.55 of
// the size from the centre and the base 0.35 on the other side.
void arrow_shape(cairo_t* cr, double cx, double cy, double size, bool left) {
  double d = left ? -1 : 1;
  cairo_move_to(cr, cx + d * size * 0.55, cy);
  cairo_line_to(cr, cx - d * size * 0.35, cy - size * 0.5);
  cairo_line_to(cr, cx - d * size * 0.35, cy + size * 0.5);
  cairo_close_path(cr);
}

// One button plate with its label, inside the box (canvas coordinates).
// The inside of a plate, within its rim.
Box plate_inside(Box b) {
  // The margin is 8 percent of the shorter side, at most 6 pixels: a box of 249 x 91 leaves an
  // inside of 237 x 79. It gives the glow and the shadow some room within the box.
  double m = std::min(6.0, std::min(b.w, b.h) * 0.08);
  return {b.x + m, b.y + m, b.w - 2 * m, b.h - 2 * m};
}

// The label size a plate's own height gives, made smaller where the text
// would not fit its width.
double plate_text_size(Box b, const char* text) {
  Box p = plate_inside(b);
  // Half the inner height, at most 34; the 79 pixels inside a wide button would give 39.5 and are
  // capped.
  double size = std::min(p.h * 0.5, 34.0);
  if (!text || !*text) return size;
  // A scratch canvas that is never saved: cairo needs a context to measure text. The face must be
  // the one plate passes to label, or the measured widths would not apply.
  Canvas c(16, 16);
  cairo_t* cr = c.cr();
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  // The same 12 pixels that plate takes off the label's greatest width, so a size found here is
  // not shrunk a second time beyond rounding.
  const double room = p.w - 12;
  return e.x_advance > room && e.x_advance > 0 ? size * room / e.x_advance : size;
}

// A text size of 0 takes the plate's own (plate_text_size).
void plate(cairo_t* cr, Box b, const char* text, Look look, Glyph glyph, uint32_t seed,
           double text_size = 0) {
  Box p = plate_inside(b);
  double r = std::min(p.h * 0.35, 18.0);
  if (look == Look::on) {  // a warm glow behind
    // Six nested shapes from the outside in, 1.5 pixels apart and 6 percent opaque. Where they all
    // overlap they add up to about 31 percent, so the glow fades outwards. The largest reaches 9
    // pixels beyond the plate's inside, which can pass the box by a few pixels.
    for (int i = 6; i >= 1; --i) {
      rounded(cr, p.x - i * 1.5, p.y - i * 1.5, p.w + i * 3, p.h + i * 3, r + i * 1.5);
      set(cr, GOLD, 0.06);
      cairo_fill(cr);
    }
  }
  // Shadow.
  rounded(cr, p.x + 2, p.y + 3, p.w, p.h, r);
  set(cr, DARK, 0.5);
  cairo_fill(cr);
  Rgb top = look == Look::on ? hex(0xFFE08A) : look == Look::dis ? hex(0x7A746C) : hex(0x8B5530);
  Rgb bottom = look == Look::on ? hex(0xC98A1E) : look == Look::dis ? hex(0x58534D) : hex(0x5A331A);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, p.y, 0, p.y + p.h);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  rounded(cr, p.x, p.y, p.w, p.h, r);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  // Leather grain, stitching and rim.
  cairo_save(cr);
  cairo_clip_preserve(cr);
  for (int i = 0; i < int(p.w * p.h / 90); ++i) {
    double x = p.x + p.w * noise(i * 1.7, 0.3, seed), y = p.y + p.h * noise(0.7, i * 1.3, seed + 1);
    set(cr, {0, 0, 0}, 0.05);
    cairo_arc(cr, x, y, 1.2, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  Rgb rim = look == Look::on ? hex(0x7A4A10) : look == Look::dis ? hex(0x3E3A36) : hex(0x2E1A0C);
  set(cr, rim);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  // Small plates go without stitching, which would crowd the label. The stitch line runs inside
  // the edge with a radius reduced by the same inset, so the two curves stay parallel.
  if (p.h > 30 && p.w > 40) {
    double s = std::min(5.0, p.h * 0.1);
    rounded(cr, p.x + s, p.y + s, p.w - 2 * s, p.h - 2 * s, std::max(2.0, r - s));
    const double dash[] = {5, 4};
    cairo_set_dash(cr, dash, 2, 0);
    set(cr, look == Look::on ? hex(0xFFF4CC) : look == Look::dis ? hex(0x9A948C) : hex(0xD9B27A), 0.8);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // The dash pattern belongs to the context and would otherwise break up the strokes drawn after
    // this one, such as the label's outline.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  Rgb ink = look == Look::on ? BROWN : look == Look::dis ? hex(0xB8B2A8) : CREAM;
  Rgb edge = look == Look::on ? hex(0xFFF1C0) : DARK;
  if (glyph != Glyph::none) {
    // Items with a glyph have an empty text in the menu tables; both would be drawn on top of each
    // other if both were given.
    arrow_shape(cr, p.x + p.w / 2, p.y + p.h / 2, std::min(p.w, p.h) * 0.6, glyph == Glyph::arrow_left);
    set(cr, edge, 0.9);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    set(cr, ink);
    cairo_fill(cr);
  }
  if (text && *text) {
    // Callers that draw several plates of one menu pass a common size. label still shrinks text
    // that is too wide, so a size that is too large cannot push it past the plate.
    double size = text_size > 0 ? text_size : plate_text_size(b, text);
    label(cr, text, p.x + p.w / 2, p.y + p.h / 2, size, p.w - 12, ink, Face::serif_bold, 3, edge);
  }
}

// A wooden board with brass corner studs (canvas coordinates).
void board(cairo_t* cr, Box b, uint32_t seed, double alpha = 0.94) {
  rounded(cr, b.x + 6, b.y + 8, b.w, b.h, 22);
  set(cr, {0, 0, 0}, 0.35);
  cairo_fill(cr);
  // The planks are painted into a group so that alpha is applied once to the finished wood.
  // Applied to the streaks one by one, it would show wherever they overlap. The clip is set inside
  // the group and ends with it.
  cairo_push_group(cr);
  rounded(cr, b.x, b.y, b.w, b.h, 22);
  cairo_clip(cr);
  // Planks are about 90 pixels high and share the height evenly: a board of 820 gets 9 of roughly
  // 91. A board lower than 90 is a single plank.
  int planks = std::max(1, int(b.h / 90));
  for (int i = 0; i < planks; ++i) {
    double y = b.y + b.h * i / planks, h = b.h / planks;
    // Tone and seed change with the plank's number, so neighbouring planks do not repeat the same
    // grain.
    wood_fill(cr, b.x, y, b.w, h, shade(WOOD, 0.8 + 0.2 * noise(i, 0, seed)), seed + uint32_t(i) * 17);
    set(cr, DARK, 0.55);
    cairo_rectangle(cr, b.x, y, b.w, 2);
    cairo_fill(cr);
  }
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
  rounded(cr, b.x, b.y, b.w, b.h, 22);
  set(cr, DARK);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  rounded(cr, b.x + 9, b.y + 9, b.w - 18, b.h - 18, 15);
  set(cr, hex(0xC89B5A), 0.6);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  for (int c = 0; c < 4; ++c) {
    // Bit 0 of c picks left or right, bit 1 top or bottom. The gradient's bright end sits 2 pixels
    // up and left of the middle, which makes the stud look raised.
    double x = c % 2 ? b.x + b.w - 20 : b.x + 20, y = c / 2 ? b.y + b.h - 20 : b.y + 20;
    cairo_pattern_t* g = cairo_pattern_create_radial(x - 2, y - 2, 1, x, y, 7);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.7);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.4, 0.15);
    cairo_arc(cr, x, y, 6, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
}

void title_text(cairo_t* cr, const char* text, double cx, double cy, double size, double max_w) {
  label(cr, text, cx, cy, size, max_w, GOLD, Face::serif_bold, 5, DARK);
}

// Builds the path relative to the tree with Windows separators, such as
// interface\MainMenu\textures\MainMenu_0.tga. A menu's background takes the folder's name as its
// picture name.
std::string pic_name(const char* folder, const std::string& picture) {
  return std::string("interface\\") + folder + "\\textures\\" + picture + "_0.tga";
}

// The selected or disabled look of one item, as a sprite picture placed like
// the menu places it.
void item_picture(const std::string& root, const Menu& m, const Item& it, Look look, double text_size = 0) {
  // The box is found in screen pixels first and then moved into the picture, so the sprite lands
  // exactly on the plate painted in the background.
  Box b = item_box(it, m.align);
  double sx = it.x * SW, sy = it.y * SH;
  int w, h;
  double ox, oy;  // screen position of the picture's top-left corner
  if (m.align == Align::left) {
    // The picture starts at the item's x and must reach the plate's right end plus 8 pixels.
    // Practice needs about 308 and gets 512.
    w = pow2(b.x + b.w - sx + 8);
    h = pow2(b.h + 8);
    ox = sx;
    oy = sy - h / 2.0;
  } else {
    // Adds 8 pixels on each side for the glow before rounding up. New Game, 249 x 91, needs 265 x
    // 107 and gets 512 x 128; its plate then starts at 131.5, 18.5 in the picture.
    w = pow2(b.w + 16);
    h = pow2(b.h + 16);
    ox = sx - w / 2.0;
    oy = sy - h / 2.0;
  }
  Canvas c(w, h);
  plate(c.cr(), {b.x - ox, b.y - oy, b.w, b.h}, it.text, look, it.glyph, uint32_t(sx * 7 + sy), text_size);
  // Any look other than on is saved under the Dis name, so the normal look must not be passed
  // here.
  save_tga(root, pic_name(m.folder, std::string(it.name) + (look == Look::on ? "On" : "Dis")), c);
}

void arrow_pictures(const std::string& root, const char* folder) {
  // k = 0 draws the left arrow, k = 1 the right one.
  for (int k = 0; k < 2; ++k) {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    double cx = 32, cy = 32;
    cairo_arc(cr, cx + 1, cy + 2, 27, 0, 2 * M_PI);
    set(cr, DARK, 0.5);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - 8, cy - 8, 2, cx, cy, 28);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.9, 0.55);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.75, 0.5, 0.12);
    cairo_arc(cr, cx, cy, 26, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set(cr, BROWN);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The shift of 2 towards the tip balances the triangle on the disc: its centroid ends up half
    // a pixel from the centre, where it would otherwise be 1.5 off.
    arrow_shape(cr, cx + (k ? 2 : -2), cy, 30, k == 0);
    set(cr, BROWN);
    cairo_fill(cr);
    save_tga(root, pic_name(folder, k ? "ArrowRight" : "ArrowLeft"), c);
  }
}

// One label size for a menu's items: the largest at which every label fits.
double menu_text_size(const Menu& m) {
  // 0 stands for no label seen yet. It is also the result for a menu without labels, and plate
  // takes it as a request for its own size.
  double size = 0;
  for (const Item& it : m.items) {
    // Arrow items have empty texts and would otherwise bring a size of their own into the minimum.
    if (!it.text || !*it.text) continue;
    double s = plate_text_size(item_box(it, m.align), it.text);
    size = size > 0 ? std::min(size, s) : s;
  }
  return size;
}

void button_menu(const std::string& root, const Menu& m) {
  // Found once and used for the background and for both looks, so a label keeps its size when the
  // selected picture covers the normal one.
  const double text_size = menu_text_size(m);
  if (m.bg_w) {
    Canvas c(m.bg_w, m.bg_h);
    cairo_t* cr = c.cr();
    // Top-left corner of the background on the screen. For MainMenu that is 384, 0, so the board
    // at x 400 is drawn at 16 on the canvas.
    double ox = m.ax * SW - m.bg_w / 2.0, oy = m.ay * SH - m.bg_h / 2.0;
    // Renaming the folder so that its first letter changes, or adding an item, gives the board a
    // different grain.
    uint32_t seed = uint32_t(m.folder[0]) * 31u + uint32_t(m.items.size());
    board(cr, {m.panel.x - ox, m.panel.y - oy, m.panel.w, m.panel.h}, seed);
    if (m.title) title_text(cr, m.title, m.panel.x + m.panel.w / 2 - ox, m.title_y - oy, 40, m.panel.w - 60);
    // The background holds every item in its normal look, including those that also have a
    // disabled picture.
    for (const Item& it : m.items) {
      Box b = item_box(it, m.align);
      plate(cr, {b.x - ox, b.y - oy, b.w, b.h}, it.text, Look::normal, it.glyph, uint32_t(b.x + b.y),
            text_size);
    }
    save_tga(root, pic_name(m.folder, m.folder), c);
  }
  // Runs for menus without a background too; these looks are then the menu's pictures.
  for (const Item& it : m.items) {
    item_picture(root, m, it, Look::on, text_size);
    if (it.dis) item_picture(root, m, it, Look::dis, text_size);
  }
  if (m.arrows) arrow_pictures(root, m.folder);
}

// The one table behind both generation and preview, built anew at each call. The order of items
// matters in one place: preview_menu_screens shows the first one as selected.
std::vector<Menu> button_menus() {
  std::vector<Menu> out;
  // Values follow the order of Menu's fields: folder, centre, picture size, alignment, title,
  // panel, title height, items. Panel and title height are screen pixels while item positions are
  // fractions, so moving a button may mean changing the panel as well: New Game at 0.2205 lies at
  // about 226 pixels.
  out.push_back({"MainMenu",
                 0.5,
                 0.5,
                 512,
                 1024,
                 Align::centre,
                 "Hoofbeat",
                 {400, 40, 480, 820},
                 110,
                 {{"newGame", "New Game", 0.5, 0.2205, R_WIDE},
                  {"loadGame", "Load Game", 0.501, 0.329, R_WIDE},
                  {"scrapbook", "Scrapbook", 0.5, 0.427, R_WIDE},
                  {"options", "Options", 0.5, 0.53, R_WIDE},
                  {"replay", "Replay", 0.501, 0.633, R_WIDE, true},
                  {"quit", "Quit", 0.501, 0.7375, R_WIDE}}});
  // Without a title the buttons may start near the top of the panel. The two pause rects differ
  // slightly in height, 82 and 84 pixels.
  out.push_back({"PauseMenu",
                 0.5,
                 0.5,
                 512,
                 1024,
                 Align::centre,
                 nullptr,
                 {405, 62, 470, 880},
                 0,
                 {{"hoofbeat", "Ride", 0.5, 0.1135, R_PAUSE_A},
                  {"stables", "Stables", 0.5008, 0.2, R_PAUSE_A},
                  {"replay", "Replay", 0.5015, 0.2958, R_PAUSE_A, true},
                  {"options", "Options", 0.4985, 0.3875, R_PAUSE_B},
                  {"save", "Save Game", 0.5009, 0.4785, R_PAUSE_B},
                  {"load", "Load Game", 0.4992, 0.5731, R_PAUSE_B},
                  {"delete", "Delete Game", 0.5008, 0.667, R_PAUSE_B},
                  {"scrapbook", "Scrapbook", 0.5009, 0.7608, R_PAUSE_B},
                  {"main", "Main Menu", 0.5009, 0.8565, R_PAUSE_A}}});
  // Three buttons fit a picture half as high: it covers y 256 to 768 of the screen and the panel
  // takes 262 to 672.
  out.push_back({"NewGame",
                 0.5,
                 0.5,
                 512,
                 512,
                 Align::centre,
                 "New Game",
                 {400, 262, 480, 410},
                 300,
                 {{"quickPlay", "Quick Play", 0.503, 0.373, R_BIG},
                  {"chooseRider", "Choose Rider", 0.503, 0.505, R_BIG},
                  {"back", "Back", 0.501, 0.616, R_BACK}}});
  Menu rider{"ChooseRider",
             0.2,
             0.5,
             512,
             1024,
             Align::centre,
             nullptr,
             {30, 52, 452, 940},
             0,
             {{"hat", "Hat", 0.2, 0.1115, R_WIDE},
              {"hair", "Hair", 0.2, 0.212, R_WIDE},
              {"shirt", "Shirt", 0.2, 0.3165, R_WIDE},
              {"pants", "Pants", 0.2008, 0.419, R_WIDE},
              {"boots", "Boots", 0.2, 0.5215, R_WIDE},
              {"name", "Name", 0.2, 0.624, R_WIDE, true},
              {"stable", "Stable", 0.2, 0.7316, R_WIDE},
              {"hoofbeat", "Ride", 0.2009, 0.8321, R_WIDE},
              {"back", "Back", 0.1953, 0.9345, R_STALL_BACK}}};
  // Has to be set before the push_back, which stores a copy.
  rider.arrows = true;
  out.push_back(rider);
  // Stands on the right as ChooseRider does on the left: centre 0.8 puts the picture at x 768 to
  // 1280, so the panel at 798 begins 30 pixels into it.
  Menu horse{"ChooseHorse",
             0.8,
             0.5,
             512,
             1024,
             Align::centre,
             nullptr,
             {798, 88, 452, 870},
             0,
             {{"coat", "Coat", 0.8008, 0.1495, R_WIDE},
              {"mane", "Mane", 0.8, 0.255, R_WIDE},
              {"saddle", "Saddle", 0.8008, 0.3575, R_WIDE},
              {"pad", "Pad", 0.8, 0.459, R_WIDE},
              {"name", "Name", 0.8001, 0.5625, R_WIDE, true},
              {"groom", "Groom", 0.8, 0.665, R_WIDE},
              {"hoofbeat", "Ride", 0.8, 0.7725, R_WIDE},
              {"back", "Back", 0.7953, 0.8975, R_STALL_BACK}}};
  horse.arrows = true;
  out.push_back(horse);
  // The menu with left alignment, where x is the left edge of the item's picture. The rects reach
  // left of that point for two of the buttons, and item_box cuts them there.
  out.push_back({"ChooseEvent",
                 0.8,
                 0.5,
                 512,
                 1024,
                 Align::left,
                 "Choose an Event",
                 {772, 250, 500, 565},
                 292,
                 {{"practice", "Practice", 0.74, 0.3885, R_EVENT},
                  {"competition", "Competition", 0.6, 0.5244, R_EVENT_MID, true},
                  {"pasture", "Pasture", 0.7414, 0.662, R_EVENT},
                  {"back", "Back", 0.703, 0.758, R_EVENT_BACK}}});
  // The panel is 520 pixels wide and would not fit a 512 picture, hence the wide format; the rest
  // of the canvas stays transparent.
  out.push_back({"Confirm",
                 0.5,
                 0.5,
                 1024,
                 512,
                 Align::centre,
                 "Delete this saved game?",
                 {380, 410, 520, 180},
                 465,
                 {{"yes", "Yes", 0.44, 0.531, R_YES}, {"no", "No", 0.564, 0.531, R_NO}}});
  out.push_back({"Overwrite",
                 0.5,
                 0.5,
                 1024,
                 512,
                 Align::centre,
                 "Overwrite this saved game?",
                 {370, 410, 540, 180},
                 465,
                 {{"yes", "Yes", 0.44, 0.531, R_YES}, {"no", "No", 0.564, 0.531, R_NO}}});
  out.push_back({"ConfirmSave",
                 0.5,
                 0.5,
                 1024,
                 512,
                 Align::centre,
                 "Save your game first?",
                 // Wide and tall enough for the game's lines between the
                 // title and the buttons (y 0.375 to 0.5 of the screen).
                 {240, 300, 800, 420},
                 340,
                 {{"yes", "Yes", 0.424, 0.534, R_YES},
                  {"no", "No", 0.577, 0.537, R_NO},
                  {"back", "Back", 0.499, 0.6415, R_NO}}});
  // The picture reaches from about y 589 to 1101 and so passes the lower edge of the screen at
  // 1024. The panel ends at 1018 and stays visible.
  out.push_back({"Scrapbook",
                 0.5,
                 0.825,
                 1024,
                 512,
                 Align::centre,
                 nullptr,
                 {360, 858, 560, 160},
                 0,
                 {{"arrowRight", "", 0.668, 0.896, R_PAGE_ARROW, true, Glyph::arrow_right},
                  {"arrowLeft", "", 0.333, 0.892, R_PAGE_ARROW, true, Glyph::arrow_left},
                  {"print", "Print", 0.5015, 0.8885, R_BIG, true},
                  {"back", "Back", 0.504, 0.9665, R_BACK}}});
  // Menus with no background: their buttons double as race overlays.
  out.push_back({"Groom",
                 0.065,
                 0.865,
                 0,
                 0,
                 Align::centre,
                 nullptr,
                 {},
                 0,
                 {{"back", "Back", 0.065, 0.865, {0.035, 0, 0.115, 0.085}}}});
  // With a picture width of 0 the panel and title go unused, no background is saved and the
  // preview leaves the menu out.
  out.push_back({"Hud",
                 0.065,
                 0.865,
                 0,
                 0,
                 Align::centre,
                 nullptr,
                 {},
                 0,
                 {{"next", "Next", 0.065, 0.865, {0.035, 0, 0.115, 0.085}},
                  {"nextEvent", "Next Event", 0.105, 0.805, {0, 0, 0.07, 0.195}}}});
  return out;
}

// The name entry panel: a field where the typed name is drawn, and "OK". The
// game draws the name from 0.325 of the width, in a line 0.085 of the height
// tall from 0.3333 down; the field holds that line.
void change_name(const std::string& root) {
  // Built here and not in button_menus because the name field has to be painted between the board
  // and the button.
  Menu m{"ChangeName",
         0.5,
         0.38,
         1024,
         512,
         Align::centre,
         "Enter a Name",
         {310, 215, 660, 385},
         262,
         {{"ok", "OK", 0.5, 0.523, R_OKAY}}};
  Canvas c(m.bg_w, m.bg_h);
  cairo_t* cr = c.cr();
  // The picture's corner on the screen, 128 and about 133.
  double ox = 640 - 512, oy = 0.38 * SH - 256;
  board(cr, {m.panel.x - ox, m.panel.y - oy, m.panel.w, m.panel.h}, 5);
  title_text(cr, m.title, 640 - ox, m.title_y - oy, 38, 500);
  rounded(cr, 370 - ox, 0.3333 * SH + 2 - oy, 540, 0.085 * SH + 12, 10);
  set(cr, hex(0xFBF3DC));
  cairo_fill_preserve(cr);
  set(cr, DARK);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  Box b = item_box(m.items[0], m.align);
  // No text size is passed here or to item_picture below, so both work out the same one from the
  // same box and the label does not jump when selected.
  plate(cr, {b.x - ox, b.y - oy, b.w, b.h}, "OK", Look::normal, Glyph::none, 9);
  save_tga(root, pic_name(m.folder, m.folder), c);
  item_picture(root, m, m.items[0], Look::on);
}

// The loading and notice panel behind the white notice lines (cells from
// y 0.333 and 0.4 of the screen, 0.0425 tall).
void blank(const std::string& root) {
  Canvas c(1024, 256);
  // Leaves 112 pixels free on the left and right and enough below for the shadow, which ends at
  // 252 of 256.
  board(c.cr(), {112, 16, 800, 228}, 77, 0.9);
  save_tga(root, pic_name("Blank", "Blank"), c);
}

// Options: three labelled sliders with tracks, knobs, and "Back".
void options(const std::string& root) {
  const char* folder = "OptionsMenu";
  struct Slider {
    // The start of two picture names, one ending in On for the lit label and one in Ctrl for the
    // knob.
    const char* name;
    const char* text;
    // x and y are the middle of the lit label's picture, knob_y the height of the track, as
    // fractions of the screen.
    double x, y, knob_y;
  } sliders[] = {{"music", "Music Volume", 0.35, 0.397, 0.406},
                 {"fx", "Effects Volume", 0.364, 0.482, 0.492},
                 {"gamma", "Brightness", 0.286, 0.566, 0.576}};
  // In pixels about 290.7 for the labels' left edge and 678.4 to 977.9 for the track between its
  // first and last tick.
  const double left_edge = 0.224 * SW + 4, min_x = 0.53 * SW, max_x = 0.764 * SW;
  double ox = 640 - 512, oy = 512 - 256;
  Canvas c(1024, 512);
  cairo_t* cr = c.cr();
  board(cr, {240 - ox, 282 - oy, 800, 482}, 21);
  title_text(cr, "Options", 640 - ox, 335 - oy, 42, 400);
  for (const Slider& s : sliders) {
    double cy = s.y * SH, ky = s.knob_y * SH;
    // Size 30 and the left edge are repeated for the lit label below; change them together, or the
    // lit text will not cover this one.
    label_left(cr, s.text, left_edge - ox, cy - oy, 30, CREAM, Face::serif_bold, 3, DARK);
    // Track: a groove with end caps and ticks.
    rounded(cr, min_x - 14 - ox, ky - 7 - oy, max_x - min_x + 28, 14, 7);
    set(cr, DARK);
    cairo_fill(cr);
    rounded(cr, min_x - 11 - ox, ky - 4 - oy, max_x - min_x + 22, 8, 4);
    set(cr, hex(0x9C6B3C));
    cairo_fill(cr);
    // Eleven ticks about 30 pixels apart. The first, the middle and the last are 10 pixels long,
    // the others 6.
    for (int t = 0; t <= 10; ++t) {
      double x = min_x + (max_x - min_x) * t / 10 - ox;
      set(cr, CREAM, 0.7);
      cairo_rectangle(cr, x - 1, ky + 10 - oy, 2, t % 5 ? 6 : 10);
      cairo_fill(cr);
    }
  }
  Item back{"back", "Back", 0.504, 0.712, R_OKAY};
  Box bb = item_box(back, Align::centre);
  plate(cr, {bb.x - ox, bb.y - oy, bb.w, bb.h}, "Back", Look::normal, Glyph::none, 3);
  save_tga(root, pic_name(folder, folder), c);

  for (const Slider& s : sliders) {
    // The label lit up, placed where the background has it.
    double sx = s.x * SW, cy = s.y * SH;
    Canvas on(512, 64);
    // The picture is 512 wide and centred on the slider's x, so its left edge is at sx - 256. For
    // the music label sx is 448, the picture starts at 192 and the text at about 98.7 inside it.
    double px = left_edge - (sx - 256);
    cairo_t* o = on.cr();
    for (int i = 4; i >= 1; --i) {
      // The glow assumes that the label reaches as far right of sx as left of it: twice that
      // distance plus 10 pixels at both ends, which centres the glow at 256.
      rounded(o, px - 10 - i * 2, 32 - 24 - i * 2, 2 * (sx - left_edge) + 20 + i * 4, 48 + i * 4, 14);
      set(o, GOLD, 0.07);
      cairo_fill(o);
    }
    label_left(o, s.text, px, 32 + (cy - cy), 30, hex(0xFFE27A), Face::serif_bold, 3, BROWN);
    save_tga(root, pic_name(folder, std::string(s.name) + "On"), on);
    // The knob: a brass slider handle.
    Canvas k(32, 64);
    cairo_t* kc = k.cr();
    rounded(kc, 5, 8, 22, 48, 6);
    set(kc, DARK, 0.6);
    cairo_fill(kc);
    // Light in the middle and darker at the sides, so the handle looks round.
    cairo_pattern_t* g = cairo_pattern_create_linear(4, 0, 28, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.8, 0.4);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 1.0, 0.93, 0.65);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.6, 0.42, 0.12);
    rounded(kc, 4, 6, 22, 48, 6);
    cairo_set_source(kc, g);
    cairo_fill_preserve(kc);
    cairo_pattern_destroy(g);
    set(kc, BROWN);
    cairo_set_line_width(kc, 2);
    cairo_stroke(kc);
    for (int l = 0; l < 3; ++l) {
      set(kc, BROWN, 0.7);
      cairo_rectangle(kc, 9, 22 + l * 8, 12, 2);
      cairo_fill(kc);
    }
    save_tga(root, pic_name(folder, std::string(s.name) + "Ctrl"), k);
  }
  // Exists just to call item_picture, which reads the folder and the alignment; the other values
  // do not matter here.
  Menu m{folder, 0.5, 0.5, 0, 0, Align::centre, nullptr, {}, 0, {back}};
  item_picture(root, m, back, Look::on);
}

// Save, load and delete: six slot rows with a thumbnail frame, and "Back".
void slot_menu(const std::string& root, const char* folder, const char* title) {
  // Middles of the six rows as fractions of the height. They are not evenly spaced; the closest
  // are 0.125, or 128 pixels, apart.
  const double ys[] = {0.225, 0.357, 0.487, 0.612, 0.737, 0.87};
  // The row's left edge at about 176.6 pixels, its width of 812 and its height of 108.
  const double sx = 0.138 * SW, w = std::floor(0.6344 * SW), h = std::floor(0.1055 * SH);
  // The game draws each caption in a line 0.085 of the height tall from
  // (76 i + 120) / 600 of the height down, which passes the first rows'
  // hit areas at the bottom: every row reaches that much lower.
  const double below = std::ceil(((120.0 / 600 + 0.085 + 0.006) - (ys[0] + 0.1055 / 2)) * SH);
  // The picture is as high as the screen, so just x needs an offset.
  double ox = 640 - 512, oy = 0;
  Canvas c(1024, 1024);
  cairo_t* cr = c.cr();
  board(cr, {150 - ox, 92 - oy, 980, 928}, 31);
  title_text(cr, title, 640 - ox, 150 - oy, 44, 600);
  for (int i = 0; i < 6; ++i) {
    double y0 = ys[i] * SH - h / 2;
    // The 3 pixel inset is repeated in the selected frame below, which has to lie over this one.
    rounded(cr, sx + 3 - ox, y0 + 3 - oy, w - 6, h + below - 6, 12);
    set(cr, hex(0x2A1A0E), 0.85);
    cairo_fill_preserve(cr);
    set(cr, hex(0xC89B5A), 0.7);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The thumbnail's frame (the picture is drawn 96 x 96 from x + 0.016).
    double tx = sx + 0.016 * SW;
    // A frame of 104 around a dark field of 96 leaves a rim of 4 pixels. Both are centred on the
    // row's own middle, not on the part extended below.
    rounded(cr, tx - 4 - ox, ys[i] * SH - 52 - oy, 104, 104, 4);
    set(cr, hex(0x5A3A1E));
    cairo_fill(cr);
    set(cr, hex(0x1A100A));
    cairo_rectangle(cr, tx - ox, ys[i] * SH - 48 - oy, 96, 96);
    cairo_fill(cr);
  }
  Item back{"back", "Back", 0.402, 0.962, R_SLOT_BACK};
  // Placed from the rect's left edge relative to x, like a left-aligned item but without rounding:
  // x starts at about 574.6 and the width is about 132.
  double bx0 = back.x * SW + back.rect.left * SW, bw = (back.rect.right - back.rect.left) * SW;
  double bh = (back.rect.bottom - back.rect.top) * SH, by0 = back.y * SH - bh / 2;
  plate(cr, {bx0 - ox, by0 - oy, bw, bh}, "Back", Look::normal, Glyph::none, 5);
  save_tga(root, pic_name(folder, folder), c);

  // The selected slot: a bright frame over the row, left-aligned at its x.
  Canvas on(1024, 256);
  cairo_t* o = on.cr();
  // The row's middle lies on the picture's middle at 128, so one picture serves all six rows. With
  // h = 108 the row's top is at 74, and the extended frame ends at 193, well inside 256.
  double top = 128 - h / 2;
  rounded(o, 3, top + 3, w - 6, h + below - 6, 13);
  set(o, GOLD, 0.18);
  cairo_fill_preserve(o);
  set(o, GOLD);
  cairo_set_line_width(o, 6);
  cairo_stroke(o);
  rounded(o, 8, top + 7, w - 16, h + below - 14, 9);
  set(o, hex(0xFFF1C0), 0.6);
  cairo_set_line_width(o, 1.5);
  cairo_stroke(o);
  save_tga(root, pic_name(folder, "iconOn"), on);

  Canvas bon(256, 64);
  // The picture's left edge stands for the item's x, so the plate starts at about 60 and ends at
  // 192. It is 54 high around the middle line at 32, which leaves about 5 pixels above and below.
  plate(bon.cr(), {back.rect.left * SW, 32 - bh / 2, bw, bh}, "Back", Look::on, Glyph::none, 5);
  save_tga(root, pic_name(folder, "backOn"), bon);
}

// Standings panels: a dark board with a title band and row stripes.
void standings_panel(const std::string& root, const char* name, int w, int h, double cy, Box panel,
                     double band_y, double first_row, int rows, double pitch) {
  // The picture is centred on the screen and may be larger than it: a width of 2048 gives ox =
  // -384, so a panel at x 50 is drawn at 434.
  double ox = 640 - w / 2.0, oy = cy - h / 2.0;
  Canvas c(w, h);
  cairo_t* cr = c.cr();
  board(cr, {panel.x - ox, panel.y - oy, panel.w, panel.h}, uint32_t(w + h), 0.9);
  // The title band is 56 high and centred on band_y, with the same 30 pixel inset as the stripes.
  rounded(cr, panel.x + 30 - ox, band_y - 28 - oy, panel.w - 60, 56, 10);
  set(cr, hex(0x3A1F0C), 0.8);
  cairo_fill(cr);
  for (int r = 0; r < rows; ++r) {
    double y = first_row + pitch * r;
    // Stripes fall on rows 0, 2, 4 and so on. For the small panel the first one starts at 171 -
    // 25.6 + 41 = 186.4 on the screen.
    if (r % 2 == 0) {
      // The glyphs of a row stand about 41 pixels below its y.
      cairo_rectangle(cr, panel.x + 30 - ox, y - pitch / 2 + 41 - oy, panel.w - 60, pitch);
      set(cr, {0, 0, 0}, 0.22);
      cairo_fill(cr);
    }
  }
  save_tga(root, pic_name(name, name), c);
}

// The whole screen, drawn for the 1280 x 1024 interface like the other
// panels and laid out on a 1024 x 768 grid stretched over it.
void season_summary(const std::string& root) {
  const char* folder = "SeasonSummary";
  Canvas c{int(SW), int(SH)};
  cairo_t* cr = c.cr();
  // The two factors differ, 1.25 across and 1.333 down, so shapes and letters come out about 7
  // percent taller than their grid values suggest. From here on, coordinates are grid units: the
  // title at 56 lands near pixel 75.
  cairo_scale(cr, SW / 1024.0, SH / 768.0);
  board(cr, {12, 12, 1000, 744}, 91, 0.96);
  title_text(cr, "Season Summary", 512, 56, 40, 600);
  // Ribbon frames on the right (ribbons are drawn there by the screen, about
  // 0.76 to 0.86 of the width); the text stops at 0.74.
  rounded(cr, 770, 100, 130, 640, 14);
  set(cr, {0, 0, 0}, 0.25);
  cairo_fill(cr);
  // Eight thin rules 50 units apart, the first at 207. They end at 750 of 1024, or 0.732 of the
  // width, just before the limit for the text.
  for (int r = 0; r < 8; ++r) {
    double y = 229 + 50 * r;
    cairo_rectangle(cr, 60, y - 22, 690, 2);
    set(cr, hex(0xC89B5A), 0.35);
    cairo_fill(cr);
  }
  // The way on, at the bottom centre.
  plate(cr, {462, 716, 100, 44}, "Next", Look::normal, Glyph::none, 4);
  save_tga(root, pic_name(folder, folder), c);
}

// Rosettes: a pleated disc with two tails and a centre label.
void rosette(cairo_t* cr, double cx, double cy, double r, Rgb colour, const char* text) {
  // The tails come first so that the disc covers their upper ends; the sign of dx mirrors one into
  // the other. They reach 2.35 r below the centre, which the canvas has to allow for.
  for (int t = 0; t < 2; ++t) {
    double dx = t ? 0.35 : -0.35;
    cairo_move_to(cr, cx + dx * r * 0.6, cy + r * 0.3);
    cairo_line_to(cr, cx + dx * r * 1.5, cy + r * 2.3);
    cairo_line_to(cr, cx + dx * r * 1.1, cy + r * 2.05);
    cairo_line_to(cr, cx + dx * r * 0.6 - dx * r * 0.2, cy + r * 2.35);
    cairo_line_to(cr, cx - dx * r * 0.1, cy + r * 0.3);
    cairo_close_path(cr);
    set(cr, shade(colour, 0.85));
    cairo_fill_preserve(cr);
    set(cr, shade(colour, 0.5));
    cairo_set_line_width(cr, r * 0.03);
    cairo_stroke(cr);
  }
  int pleats = 24;
  cairo_move_to(cr, cx + r, cy);
  for (int i = 1; i <= pleats * 2; ++i) {
    // Alternates between the full radius and 0.88 of it over 48 points, giving 24 pleats. The last
    // point meets the first at angle 2 pi.
    double a = M_PI * i / pleats, rr = i % 2 ? r * 0.88 : r;
    cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  set(cr, colour);
  cairo_fill_preserve(cr);
  set(cr, shade(colour, 0.55));
  cairo_set_line_width(cr, r * 0.03);
  cairo_stroke(cr);
  for (int i = 0; i < pleats; ++i) {
    double a = 2 * M_PI * i / pleats;
    // The separate fold lines gather in one path and are stroked together after the loop, so their
    // transparency is even.
    cairo_move_to(cr, cx + r * 0.55 * std::cos(a), cy + r * 0.55 * std::sin(a));
    cairo_line_to(cr, cx + r * 0.9 * std::cos(a), cy + r * 0.9 * std::sin(a));
  }
  set(cr, shade(colour, 0.7), 0.7);
  cairo_set_line_width(cr, r * 0.02);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, r * 0.5, 0, 2 * M_PI);
  set(cr, hex(0xF5D67A));
  cairo_fill_preserve(cr);
  set(cr, hex(0x8A6A1A));
  cairo_set_line_width(cr, r * 0.04);
  cairo_stroke(cr);
  // The greatest width of 0.9 r keeps the text within the centre disc, whose diameter is r.
  label(cr, text, cx, cy, r * 0.32, r * 0.9, BROWN, Face::serif_bold);
}

struct RibbonKind {
  // Appended to bigRibbon and smallRibbon to form the picture names.
  const char* suffix;
  unsigned colour;
  const char* text;
};
const RibbonKind RIBBONS[] = {
    {"Blue", 0x2C5BC4, "1st"}, {"Red", 0xC8262B, "2nd"}, {"White", 0xF2F0EA, "3rd"}};

void summary_ribbons(const std::string& root) {
  for (const RibbonKind& k : RIBBONS) {
    Canvas big(128, 256);
    rosette(big.cr(), 64, 72, 56, hex(k.colour), k.text);
    save_tga(root, pic_name("SeasonSummary", std::string("bigRibbon") + k.suffix), big);
    Canvas small(64, 64);
    // Centre and radius are chosen for the tails: 20 + 2.35 * 17 is about 60, inside the 64 pixel
    // canvas. For the big ribbon 72 + 2.35 * 56 is about 204 of 256.
    rosette(small.cr(), 32, 20, 17, hex(k.colour), k.text);
    save_tga(root, pic_name("SeasonSummary", std::string("smallRibbon") + k.suffix), small);
  }
}

// Race HUD: the long banner (rider and event lines) and the short board
// (time, penalty, total).
void hud(const std::string& root) {
  {
    // The picture is centred at 0.379, 0.91 of the screen, so its left edge is about 27 pixels
    // outside; the banner itself starts at screen x 8.
    double ox = 0.379 * SW - 512, oy = 0.91 * SH - 128;
    Canvas c(1024, 256);
    cairo_t* cr = c.cr();
    rounded(cr, 8 - ox, 842 - oy, 950, 168, 18);
    set(cr, hex(0x1E1208), 0.72);
    cairo_fill_preserve(cr);
    set(cr, hex(0xC89B5A), 0.85);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Between the game's two lines (cells 0.067 of the height from y
    // 0.696667 and 0.813333 of the -1..1 range).
    cairo_rectangle(cr, 180 - ox, 933 - oy, 740, 2);
    set(cr, hex(0xC89B5A), 0.5);
    cairo_fill(cr);
    save_tga(root, pic_name("Hud", "HudLong"), c);
  }
  {
    // This picture passes the lower edge of the screen, ending near 1178, but the board inside it
    // stops at 1008.
    double ox = 0.8 * SW - 256, oy = 0.9 * SH - 256;
    Canvas c(512, 512);
    cairo_t* cr = c.cr();
    rounded(cr, 982 - ox, 780 - oy, 290, 228, 18);
    set(cr, hex(0x1E1208), 0.72);
    cairo_fill_preserve(cr);
    set(cr, hex(0xC89B5A), 0.85);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    const struct {
      const char* text;
      double y;
    } rows[] = {{"Time", 0.566667}, {"Penalty", 0.683333}, {"Total", 0.8}};
    // The game draws each number in a cell 0.078 of the height from the
    // row's y; its digits stand about half a cell below that.
    for (const auto& r : rows) {
      // The rows' y runs from -1 to 1, so it is first mapped to 0 to 1. Time gives 0.783333 *
      // 1024, about 802, plus 40 for half a cell, so its label is centred near 842.
      double y = (r.y + 1) / 2 * SH + 0.5 * 0.078 * SH;
      label_left(cr, r.text, 996 - ox, y - oy, 22, GOLD, Face::serif_bold, 2, DARK);
    }
    // The rule lies 2 pixels above the top of the Total cell.
    cairo_rectangle(cr, 996 - ox, (0.8 + 1) / 2 * SH - 2 - oy, 262, 2);
    set(cr, hex(0xC89B5A), 0.6);
    cairo_fill(cr);
    save_tga(root, pic_name("Hud", "HudShort"), c);
  }
}

void apple(cairo_t* cr) {
  // The inner circle is off centre towards the upper left, which puts the highlight there. The
  // coordinates of all three props are meant for the 256 x 256 canvas of groom_props.
  cairo_pattern_t* g = cairo_pattern_create_radial(100, 100, 10, 128, 140, 100);
  cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.55, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.82, 0.1, 0.1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.03, 0.05);
  cairo_move_to(cr, 128, 70);
  cairo_curve_to(cr, 190, 30, 250, 100, 220, 170);
  cairo_curve_to(cr, 200, 230, 160, 240, 128, 222);
  cairo_curve_to(cr, 96, 240, 56, 230, 36, 170);
  cairo_curve_to(cr, 6, 100, 66, 30, 128, 70);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_move_to(cr, 126, 74);
  cairo_curve_to(cr, 124, 50, 130, 30, 142, 18);
  set(cr, hex(0x4A2E14));
  cairo_set_line_width(cr, 7);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
  cairo_move_to(cr, 140, 46);
  cairo_curve_to(cr, 170, 20, 205, 30, 215, 40);
  cairo_curve_to(cr, 195, 62, 160, 66, 140, 46);
  set(cr, hex(0x4C9A2A));
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 86, 110);
  cairo_rotate(cr, -0.6);
  cairo_scale(cr, 1, 0.55);
  cairo_arc(cr, 0, 0, 22, 0, 2 * M_PI);
  // Restored before filling: the path already holds the tilted, flattened ellipse, and the
  // transform no longer affects what follows.
  cairo_restore(cr);
  set(cr, {1, 1, 1}, 0.45);
  cairo_fill(cr);
}

void brush(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 128, 128);
  cairo_rotate(cr, -0.35);
  // Bristles are drawn before the back so that it hides their upper ends. They start within 88 of
  // the middle at height 18, where the back's ellipse reaches about 90 to each side.
  for (int i = 0; i < 140; ++i) {  // bristles below the back
    double x = -88 + 176 * noise(i * 1.3, 0.2, 5), len = 26 + 10 * noise(i * 0.7, 1.1, 6);
    cairo_move_to(cr, x, 18);
    cairo_line_to(cr, x + 2 * (noise(i, 3, 7) - 0.5), 18 + len);
    set(cr, shade(hex(0x3A2A1C), 0.8 + 0.5 * noise(i, 9, 8)));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  cairo_scale(cr, 1, 0.42);
  cairo_arc(cr, 0, 0, 100, 0, 2 * M_PI);
  // The ellipse stays in the path, but the scaling is gone before the gradient and the stroke.
  // Left in place, it would tilt the gradient and make the outline thinner at the top and bottom.
  cairo_restore(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 80, 0, 180);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.78, 0.52, 0.28);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.42, 0.24, 0.1);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  set(cr, hex(0x2E1A0C));
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  cairo_save(cr);  // the hand strap
  cairo_translate(cr, 128, 118);
  cairo_rotate(cr, -0.35);
  rounded(cr, -70, -14, 140, 26, 12);
  cairo_restore(cr);
  set(cr, hex(0x7A2A1A));
  cairo_fill(cr);
}

void carrot(cairo_t* cr) {
  // The leaves go down first, so the root painted afterwards covers the point where they meet.
  for (int l = 0; l < 5; ++l) {
    double a = -0.9 + 0.45 * l;
    cairo_save(cr);
    cairo_translate(cr, 70, 70);
    cairo_rotate(cr, a - 0.8);
    cairo_scale(cr, 1, 0.28);
    cairo_arc(cr, -32, 0, 34, 0, 2 * M_PI);
    cairo_restore(cr);
    set(cr, shade(hex(0x3F8F2A), 0.8 + 0.1 * l));
    cairo_fill(cr);
  }
  cairo_move_to(cr, 56, 56);
  cairo_curve_to(cr, 90, 40, 110, 60, 96, 92);
  cairo_line_to(cr, 236, 228);
  cairo_line_to(cr, 62, 100);
  cairo_curve_to(cr, 40, 84, 44, 62, 56, 56);
  // The gradient runs across the root and not along it, so the light band follows its length to
  // the tip.
  cairo_pattern_t* g = cairo_pattern_create_linear(40, 110, 110, 40);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.85, 0.35, 0.05);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 1.0, 0.6, 0.15);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.8, 0.32, 0.04);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  for (int r = 0; r < 7; ++r) {
    // Seven marks from 0.15 to 0.81 of the way to the tip. The part that depends on t shrinks from
    // 8.5 to 1.9 pixels, following the taper.
    double t = 0.15 + 0.11 * r, x = 70 + (236 - 70) * t, y = 76 + (228 - 76) * t;
    cairo_move_to(cr, x - 10 * (1 - t), y + 10 * (1 - t));
    cairo_line_to(cr, x + 4, y - 4);
    set(cr, hex(0xA04A08), 0.8);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
}

void groom_props(const std::string& root) {
  // The name is also the picture's file name in the Groom folder. A new prop needs a row here and
  // a function that draws within 256 x 256.
  const struct {
    const char* name;
    void (*draw)(cairo_t*);
  } props[] = {{"apple", apple}, {"brush", brush}, {"carrot", carrot}};
  for (const auto& p : props) {
    Canvas c(256, 256);
    p.draw(c.cr());
    save_tga(root, pic_name("Groom", p.name), c);
  }
}

}  // namespace

// The steps do not read each other's pictures, so their order is free.
void generate_interface_pictures(const std::string& root) {
  for (const Menu& m : button_menus()) button_menu(root, m);
  change_name(root);
  blank(root);
  options(root);
  // The three slot screens differ just in folder and title; a layout change in slot_menu reaches
  // all of them.
  slot_menu(root, "SaveGame", "Save Game");
  slot_menu(root, "LoadGame", "Load Game");
  slot_menu(root, "DeleteGame", "Delete Game");
  // The start panel holds the practice help, four lines of the small font
  // about 0.85 of the screen wide, or the top times; the large one the
  // standings, whose times start some 0.75 of the width across.
  standings_panel(root, "LeaderSmall", 2048, 512, 0.23 * SH, {50, 2, 1195, 410}, 58, 171, 4, 51.2);
  // Clear of the HUD's Next button on the left (to x 150).
  standings_panel(root, "LeaderLarge", 2048, 1024, 0.57 * SH, {160, 140, 1085, 765}, 225, 264, 12, 51.2);
  season_summary(root);
  summary_ribbons(root);
  hud(root);
  groom_props(root);
}

namespace {

// Draws a tree picture onto the screen canvas with its top-left corner at (x, y).
void blit(cairo_t* cr, const std::string& root, const std::string& name, double x, double y) {
  plt::Image img;
  // A picture that cannot be loaded is left out, and the screen canvas stays as it was.
  if (!plt::load_image(asset_path(root, name), img)) return;
  cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  cairo_surface_flush(p);
  unsigned char* d = cairo_image_surface_get_data(p);
  int stride = cairo_image_surface_get_stride(p);
  for (int yy = 0; yy < img.height; ++yy)
    for (int xx = 0; xx < img.width; ++xx) {
      const uint8_t* q = &img.rgba[(size_t(yy) * size_t(img.width) + size_t(xx)) * 4];
      // Alpha scales the colours before packing, as cairo expects premultiplied pixels. Full red
      // at alpha 128 is stored as 128.
      uint32_t a = q[3];
      *reinterpret_cast<uint32_t*>(d + yy * stride + xx * 4) =
          (a << 24) | ((q[0] * a / 255) << 16) | ((q[1] * a / 255) << 8) | (q[2] * a / 255);
    }
  cairo_surface_mark_dirty(p);
  cairo_set_source_surface(cr, p, x, y);
  cairo_paint(cr);
  cairo_surface_destroy(p);
}

void sized(const std::string& root, const std::string& name, int& w, int& h) {
  plt::Image img;
  // Both sizes are 0 when loading fails; blit then fails on the same name and draws nothing, so
  // callers need no check of their own.
  w = h = 0;
  if (plt::load_image(asset_path(root, name), img)) {
    w = img.width;
    h = img.height;
  }
}

}  // namespace

// Puts the saved pictures together at the positions used to draw them, so a sprite that does not
// match its background shows up as a visible shift. The files must have been generated from the
// same table.
void preview_menu_screens(const std::string& root, const std::string& out_dir) {
  for (const Menu& m : button_menus()) {
    if (!m.bg_w) continue;
    Canvas c{int(SW), int(SH)};
    cairo_t* cr = c.cr();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, SH);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.45, 0.6, 0.75);
    cairo_pattern_add_color_stop_rgb(g, 0.6, 0.7, 0.75, 0.7);
    // A second stop at the same place makes a sharp change there: sky above and grass below, with
    // the horizon at about y 614.
    cairo_pattern_add_color_stop_rgb(g, 0.6, 0.45, 0.55, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.35, 0.42, 0.22);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // The same corner that button_menu subtracted when drawing, so the panel returns to its screen
    // position.
    blit(cr, root, pic_name(m.folder, m.folder), m.ax * SW - m.bg_w / 2.0, m.ay * SH - m.bg_h / 2.0);
    // The first item selected, the disabled ones disabled.
    for (size_t i = 0; i < m.items.size(); ++i) {
      const Item& it = m.items[i];
      // Being first wins over being disabled: in Scrapbook the right arrow is both and is shown
      // selected.
      if (i != 0 && !it.dis) continue;
      std::string name = pic_name(m.folder, std::string(it.name) + (i == 0 ? "On" : "Dis"));
      int w, h;
      sized(root, name, w, h);
      // Mirrors item_picture: the picture's left edge is at x in a left-aligned menu, its middle
      // in a centred one.
      double x = m.align == Align::left ? it.x * SW : it.x * SW - w / 2.0;
      blit(cr, root, name, x, it.y * SH - h / 2.0);
      if (i == 0 && m.arrows) {
        for (int k = 0; k < 2; ++k) {
          std::string a = pic_name(m.folder, k ? "ArrowRight" : "ArrowLeft");
          sized(root, a, w, h);
          // The arrows stand 0.128 of the width, about 164 pixels, to either side of the item's
          // middle. With a plate of 249 and an arrow picture of 64, some 7 pixels stay free
          // between them.
          blit(cr, root, a, (it.x + (k ? 0.128 : -0.128)) * SW - w / 2.0, it.y * SH - h / 2.0);
        }
      }
    }
    cairo_surface_write_to_png(cairo_get_target(cr), (out_dir + "/screen_" + m.folder + ".png").c_str());
  }
}
