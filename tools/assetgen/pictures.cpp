// The pictures of the tree, and contact sheets of them.
#include <algorithm>
#include <cairo.h>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/image_io.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/manifest.h"

// Writes the interface and texture pictures into the tree at root, and draws contact sheets from
// the files found there. generate_pictures has to run before preview_pictures, because the sheets
// and the menu screens load pictures back from disk. The sheets take their names from the
// manifest, so a name whose picture cannot be loaded still gets a cell, filled red. The logos go
// another way: preview_pictures writes them under out_dir and then reads them from there.
void generate_pictures(const std::string& root) {
  generate_interface_pictures(root);
  generate_texture_pictures(root);
}

namespace {

// One sheet: pictures in cells of `cell` pixels over a checker board (so the
// transparent parts show), each with its name below.
void sheet(const std::string& root, const std::vector<std::string>& names, const std::string& out, int cell) {
  // At most 2048 pixels across: 8 columns for cells of 256, 16 for 128. The lower bound of 1 keeps
  // the row count from dividing by zero when names is empty.
  const int cols = std::max(1, std::min(int(names.size()), 2048 / cell)), label_h = 16;
  const int rows = (int(names.size()) + cols - 1) / cols;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cell, rows * (cell + label_h));
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.18, 0.18, 0.2);
  cairo_paint(cr);
  for (size_t i = 0; i < names.size(); ++i) {
    int cx = int(i) % cols * cell, cy = int(i) / cols * (cell + label_h);
    for (int y = 0; y < cell; y += 16)
      for (int x = 0; x < cell; x += 16) {
        double v = ((x + y) / 16) % 2 ? 0.55 : 0.7;
        cairo_set_source_rgb(cr, v, v, v);
        cairo_rectangle(cr, cx + x, cy + y, 16, 16);
        cairo_fill(cr);
      }
    plt::Image img;
    std::string path = asset_path(root, names[i]);
    if (plt::load_image(path, img) && img.width > 0) {
      cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
      cairo_surface_flush(p);
      unsigned char* d = cairo_image_surface_get_data(p);
      int stride = cairo_image_surface_get_stride(p);
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          // The loaded pixels are straight RGBA, while cairo's ARGB32 wants colour multiplied by
          // alpha in one native 32-bit word, so each channel is scaled before packing.
          const uint8_t* q = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
          uint32_t a = q[3];
          *reinterpret_cast<uint32_t*>(d + y * stride + x * 4) =
              (a << 24) | ((q[0] * a / 255) << 16) | ((q[1] * a / 255) << 8) | (q[2] * a / 255);
        }
      cairo_surface_mark_dirty(p);
      // The smaller ratio keeps the proportions and at least 2 pixels free on every side; small
      // pictures are enlarged. A 1024 x 512 picture in a 256 cell gets k = 252 / 1024 and covers
      // 252 x 126.
      double k = std::min(double(cell - 4) / img.width, double(cell - 4) / img.height);
      cairo_save(cr);
      cairo_translate(cr, cx + (cell - img.width * k) / 2, cy + (cell - img.height * k) / 2);
      cairo_scale(cr, k, k);
      cairo_set_source_surface(cr, p, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_surface_destroy(p);
    } else {
      cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
      cairo_rectangle(cr, cx + 4, cy + 4, cell - 8, cell - 8);
      cairo_fill(cr);
    }
    std::string label = names[i];
    size_t cut = label.find("textures\\");
    // The 9 is the length of the folder name with its backslash, so a long interface path shrinks
    // to something like MainMenu_0.tga under its cell.
    if (cut != std::string::npos) label = label.substr(cut + 9);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
    cairo_move_to(cr, cx + 3, cy + cell + 12);
    cairo_show_text(cr, label.c_str());
  }
  cairo_surface_write_to_png(s, out.c_str());
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

}  // namespace

void preview_pictures(const std::string& root, const std::string& out_dir) {
  std::vector<std::string> menus, textures;
  for (const auto& n : manifest::interface_files()) menus.push_back(n);
  for (const auto& n : manifest::texture_files()) textures.push_back(n);
  sheet(root, menus, out_dir + "/pictures_interface.png", 256);
  sheet(root, textures, out_dir + "/pictures_textures.png", 128);
  preview_menu_screens(root, out_dir);
  // The logo pictures, drawn here for the sheet (the worlds that show them
  // write their own copies).
  std::string logos = out_dir + "/logo-pictures";
  std::vector<std::string> names;
  for (int i = 1; i <= 3; ++i) {
    // The name pushed below must match the file this call writes, or the cell turns red.
    write_logo_texture(logos, "", "logo" + std::to_string(i), i);
    names.push_back("textures\\logo" + std::to_string(i) + "_0.tga");
  }
  sheet(logos, names, out_dir + "/pictures_logos.png", 512);
}
