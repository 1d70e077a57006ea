#pragma once
// Printing: the default printer, its page set-up, pictures that captions can
// be written onto, and print documents whose pages cairo composes. A finished
// document goes to a print back end as PDF: CUPS (the default) sends it to a
// destination; the file back end writes it to a folder (tests).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plt {

// A printer's page set-up.
struct PrinterSettings {
  int orientation = 1;            // 1 portrait, 2 landscape
  double paper_width_mm = 215.9;  // the paper in portrait
  double paper_height_mm = 279.4;
  int dpi_x = 600;  // device pixels an inch
  int dpi_y = 600;
};

class PrintBackend {
 public:
  virtual ~PrintBackend() = default;
  // The default destination; false when there is none (or no print service).
  virtual bool default_printer(std::string& name) = 0;
  virtual bool list_printers(std::vector<std::string>& names) = 0;
  // The printer's default page set-up.
  virtual bool printer_defaults(const std::string& name, PrinterSettings& out) = 0;
  // Sends a finished document; false when it was refused.
  virtual bool submit(const std::string& printer, const std::string& title,
                      const std::vector<std::uint8_t>& pdf) = 0;
};

// The back end in use: CUPS unless a test installed another.
PrintBackend& print_backend();
// nullptr puts CUPS back.
void set_print_backend(PrintBackend* backend);
// Counts the calls of set_print_backend, so settings kept for one back end
// are not taken for another.
unsigned print_backend_changes();

// Writes each document to "<folder>/job-NNN.pdf", numbered from 1.
class FilePrintBackend : public PrintBackend {
 public:
  explicit FilePrintBackend(std::string folder);

  std::string printer_name = "File";  // empty: no default printer
  PrinterSettings defaults;           // letter, 600 dpi
  bool refuse_jobs = false;
  int defaults_fetched = 0;
  std::vector<std::string> jobs;  // the files written, in order
  std::vector<std::string> titles;

  bool default_printer(std::string& name) override;
  bool list_printers(std::vector<std::string>& names) override;
  bool printer_defaults(const std::string& name, PrinterSettings& out) override;
  bool submit(const std::string& printer, const std::string& title,
              const std::vector<std::uint8_t>& pdf) override;

 private:
  std::string folder_;
};

// A picture in memory that text can be written onto (black, transparent
// background); drawing is clipped to the picture.
class Bitmap {
 public:
  Bitmap();
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // Reads a BMP (or TGA) file by its Windows-style name; false when it
  // cannot be read.
  bool load(const std::string& name);
  bool loaded() const;
  int width() const;
  int height() const;

  // The font for text_out: a face name resolved through fontconfig, with a
  // cell height (ascent + descent) in pixels.
  void select_font(const std::string& face, int height);
  // Writes the text centred on x with its cell's top at y.
  void text_out_centred(int x, int y, const std::string& text);

 private:
  friend class PrinterDC;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A print context for one printer and page set-up: documents of pages.
class PrinterDC {
 public:
  PrinterDC(std::string printer, const PrinterSettings& settings);
  ~PrinterDC();
  PrinterDC(const PrinterDC&) = delete;
  PrinterDC& operator=(const PrinterDC&) = delete;

  const std::string& printer() const { return printer_; }
  const PrinterSettings& settings() const { return settings_; }
  // The page in device pixels, as oriented, and the resolution.
  int horz_res() const;
  int vert_res() const;
  int dpi_x() const { return settings_.dpi_x; }
  int dpi_y() const { return settings_.dpi_y; }

  bool start_doc(const std::string& title);
  bool start_page();
  // Draws the whole picture into the rectangle (device pixels), each device
  // pixel taking the colour of one picture pixel.
  void stretch_bitmap(const Bitmap& bitmap, int x, int y, int width, int height);
  bool end_page();
  // Finishes the document and hands it to the back end.
  bool end_doc();
  // Drops the document; nothing is sent.
  void abort_doc();

 private:
  struct Doc;
  PrintBackend* backend_;
  std::string printer_;
  PrinterSettings settings_;
  std::unique_ptr<Doc> doc_;
};

}  // namespace plt
