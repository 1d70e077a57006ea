#pragma once
// Printing one picture file on one page of the default printer, optionally
// after writing up to two centred caption lines onto the picture.

#include <cstdint>

namespace plt {
struct Window;
class PrinterDC;
class Bitmap;
}  // namespace plt

// Copies the default printer's name when it is shorter than `size`; `size`
// becomes the name's length + 1 either way. False when there is no default
// printer or the name did not fit.
bool get_default_printer_name(std::uint32_t& size, char* buffer);

// A print context for the default printer in the given orientation, or null.
// The printer's default settings are fetched once and kept; each call sets
// only the orientation.
plt::PrinterDC* create_default_printer_dc(plt::Window* owner, bool landscape);
void delete_printer_dc(plt::PrinterDC* dc);

// Reads the picture. The page is true colour, so no palette is made.
bool load_bitmap_and_palette(const char* file, plt::Bitmap& bitmap);

// Selects the caption font (default weight) for text written onto the picture.
void select_caption_font(const char* face, plt::Bitmap& bitmap, int height);

// Where the picture lands on the page, in device pixels: half an inch from
// the left and top, the page height less one inch tall, aspect kept.
struct PrintPlacement {
  int x, y, width, height;
};
PrintPlacement print_placement(int page_height, int dpi_x, int dpi_y, int picture_width, int picture_height);

// Prints the picture on one page: 0 on success, 1 on failure. A null text
// leaves its line out; coordinates and heights are in the picture's pixels.
int print_picture(plt::Window* owner, const char* bitmap_file, bool landscape, const char* line1, int line1_x,
                  int line1_y, int line1_height, const char* line2, int line2_x, int line2_y,
                  int line2_height, const char* face);
