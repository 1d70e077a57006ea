/*
 * Prints a picture file on one page of the default printer. print_picture gets a device context,
 * loads the picture, writes the captions into its pixels, scales it onto the page and deletes the
 * context again. The printer's default settings stay in g_settings between calls and are fetched
 * again only when the printer or the print back end changes.
 */
#include "engine/system/print_picture.h"

#include "engine/platform/printer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t PRINTER_NAME_CHARS = 255;

// The default settings, fetched once for a printer.
struct CachedSettings {
  bool valid = false;
  unsigned backend = 0;  // plt::print_backend_changes() when fetched
  std::string printer;
  plt::PrinterSettings settings;
};

CachedSettings g_settings;

}  // namespace

bool get_default_printer_name(std::uint32_t& size, char* buffer) {
  std::string name;
  if (!plt::print_backend().default_printer(name)) return false;
  // The terminator needs room too: a 5-character name needs size 6. With size 5 or a null buffer
  // the call returns false but leaves 6 in size, so the caller can try again.
  const bool fits = name.size() < size;
  if (fits && buffer) std::memcpy(buffer, name.c_str(), name.size() + 1);
  size = std::uint32_t(name.size() + 1);
  return fits && buffer;
}

plt::PrinterDC* create_default_printer_dc(plt::Window*, bool landscape) {
  char name[PRINTER_NAME_CHARS];
  std::uint32_t size = sizeof name;
  if (!get_default_printer_name(size, name)) return nullptr;
  plt::PrintBackend& backend = plt::print_backend();
  std::vector<std::string> printers;
  if (!backend.list_printers(printers)) return nullptr;
  bool found = false;
  for (const std::string& p : printers)
    if (p == name) found = true;
  if (!found) return nullptr;
  // A different printer (or back end) has settings of its own.
  if (!g_settings.valid || g_settings.backend != plt::print_backend_changes() || g_settings.printer != name) {
    plt::PrinterSettings s;
    if (!backend.printer_defaults(name, s)) return nullptr;
    g_settings = CachedSettings{true, plt::print_backend_changes(), name, s};
  }
  // Orientation is written into the kept settings on every call, so a landscape print does not
  // carry over to the next portrait one.
  g_settings.settings.orientation = landscape ? 2 : 1;
  return new plt::PrinterDC(name, g_settings.settings);
}

void delete_printer_dc(plt::PrinterDC* dc) { delete dc; }

bool load_bitmap_and_palette(const char* file, plt::Bitmap& bitmap) {
  if (!file) return false;
  return bitmap.load(file);
}

void select_caption_font(const char* face, plt::Bitmap& bitmap, int height) {
  bitmap.select_font(face ? face : "", height);
}

PrintPlacement print_placement(int page_height, int dpi_x, int dpi_y, int picture_width, int picture_height) {
  PrintPlacement p;
  p.x = dpi_x / 2;
  p.y = dpi_y / 2;
  p.height = page_height - dpi_y;
  // Multiplied in 64 bits before dividing, to keep precision and avoid overflow. An 800 by 600
  // picture on a 3300-pixel page at 300 dpi becomes 3000 high and 800 * 3000 / 600 = 4000 wide; a
  // picture without height gets width 0.
  p.width = picture_height > 0 ? int(std::int64_t(picture_width) * p.height / picture_height) : 0;
  return p;
}

int print_picture(plt::Window* owner, const char* bitmap_file, bool landscape, const char* line1, int line1_x,
                  int line1_y, int line1_height, const char* line2, int line2_x, int line2_y,
                  int line2_height, const char* face) {
  plt::PrinterDC* dc = create_default_printer_dc(owner, landscape);
  if (!dc) return 1;
  // Failure is assumed until the document has been sent; every path from here reaches
  // delete_printer_dc.
  int result = 1;
  plt::Bitmap picture;
  if (load_bitmap_and_palette(bitmap_file, picture) && dc->start_doc("Printout")) {
    if (dc->start_page()) {
      const int page_height = dc->vert_res();
      // The captions go into the picture itself.
      if (line1) {
        select_caption_font(face, picture, line1_height);
        picture.text_out_centred(line1_x, line1_y, line1);
      }
      if (line2) {
        select_caption_font(face, picture, line2_height);
        picture.text_out_centred(line2_x, line2_y, line2);
      }
      const PrintPlacement at =
          print_placement(page_height, dc->dpi_x(), dc->dpi_y(), picture.width(), picture.height());
      dc->stretch_bitmap(picture, at.x, at.y, at.width, at.height);
      // A page that fails drops the whole document; a document that
      // cannot be sent is a failure too.
      if (dc->end_page() && dc->end_doc()) result = 0;
    }
    dc->abort_doc();
  }
  delete_printer_dc(dc);
  return result;
}
