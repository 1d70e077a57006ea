/*
 * Turns drawing calls into a PDF held in memory and hands it to a print back end. A print context
 * starts a document, opens and closes its pages one at a time, and submits the finished bytes when
 * the document ends. Bitmaps are loaded and lettered separately, then stretched onto an open page.
 * The back end is CUPS unless another one has been set, such as the one that writes numbered files
 * into a folder.
 */
#include "engine/platform/printer.h"

#include "engine/platform/image_io.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace plt {

namespace {

// Waiting for the print service is bounded, so a missing one cannot hang us.
constexpr int CUPS_CONNECT_MSEC = 3000;

// Keeps no connection between calls: each method opens its own and closes it before returning, and
// fails when the service can't be reached.
class CupsBackend : public PrintBackend {
 public:
  bool default_printer(std::string& name) override {
    name.clear();
    http_t* http = connect();
    if (!http) return false;
    const char* d = cupsGetDefault2(http);
    // The name is copied before the connection is closed and stays empty when there is no default,
    // which makes the call return false.
    if (d && *d) name = d;
    httpClose(http);
    return !name.empty();
  }

  bool list_printers(std::vector<std::string>& names) override {
    names.clear();
    http_t* http = connect();
    if (!http) return false;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(http, &dests);
    // An instance is a saved set of options for a queue that is also listed without one, so
    // skipping those names each printer once.
    for (int i = 0; i < n; ++i)
      if (!dests[i].instance) names.emplace_back(dests[i].name);
    cupsFreeDests(n, dests);
    httpClose(http);
    return true;
  }

  bool printer_defaults(const std::string& name, PrinterSettings& out) override {
    http_t* http = connect();
    if (!http) return false;
    bool ok = false;
    if (cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr)) {
      out = PrinterSettings{};
      if (cups_dinfo_t* info = cupsCopyDestInfo(http, dest)) {
        cups_size_t size;
        // CUPS gives sizes in hundredths of a millimetre, so 21000 becomes 210 mm. Without a
        // usable default size the paper values of PrinterSettings stand, and the call still
        // succeeds.
        if (cupsGetDestMediaDefault(http, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
          out.paper_width_mm = size.width / 100.0;
          out.paper_height_mm = size.length / 100.0;
        }
        cupsFreeDestInfo(info);
      }
      cupsFreeDests(1, dest);
      ok = true;
    }
    httpClose(http);
    return ok;
  }

  bool submit(const std::string& printer, const std::string& title,
              const std::vector<std::uint8_t>& pdf) override {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fernwick-print-XXXXXX";
    // mkstemp writes the unique name over the X characters, so path afterwards holds the real file
    // name.
    int fd = mkstemp(path.data());
    if (fd < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop carries on from where it stopped. An
    // early break leaves done short, which the check after it turns into a failure.
    while (done < pdf.size()) {
      ssize_t w = write(fd, pdf.data() + done, pdf.size() - done);
      if (w <= 0) break;
      done += size_t(w);
    }
    bool ok = close(fd) == 0 && done == pdf.size();
    if (ok) {
      ok = false;
      if (http_t* http = connect()) {
        // The result is a job number, with 0 for failure.
        ok = cupsPrintFile2(http, printer.c_str(), path.c_str(), title.c_str(), 0, nullptr) > 0;
        httpClose(http);
      }
    }
    // Reached on success and failure alike, so the temporary file never outlives the call.
    unlink(path.c_str());
    return ok;
  }

 private:
  static http_t* connect() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, CUPS_CONNECT_MSEC,
                        nullptr);
  }
};

CupsBackend g_cups;
PrintBackend* g_backend = nullptr;
unsigned g_backend_changes = 0;

// Cairo calls this with each piece of the PDF as it is produced. The closure is the document's pdf
// vector, which must stay in place as long as the surface can write.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte tell how many bytes follow: 0xC3 shifted by 5 is 6, so one
    // more. A continuation byte in lead position matches nothing and gives -1.
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Rejects a sequence cut off by the end of the string, which also keeps the loop below within
    // bounds.
    if (more < 0 || i + size_t(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + size_t(k)]) >> 6) != 2) return false;
    i += size_t(more) + 1;
  }
  return true;
}

// Text that is not UTF-8 is taken as Latin-1, as an 8-bit code page would show it.
std::string as_utf8(const std::string& s) {
  if (valid_utf8(s)) return s;
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
      // becomes C3 A9.
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// 210 mm at 600 dpi is 4960.6 and rounds to 4961.
int device_pixels(double mm, int dpi) { return int(std::lround(mm / 25.4 * dpi)); }

}  // namespace

PrintBackend& print_backend() { return g_backend ? *g_backend : g_cups; }

// The pointer is not owned and must stay valid while in use; null brings CUPS back. The count
// rises on every call, even when the same back end is set again, so callers can notice a change by
// comparing counts.
void set_print_backend(PrintBackend* backend) {
  g_backend = backend;
  ++g_backend_changes;
}

unsigned print_backend_changes() { return g_backend_changes; }

// ---- file back end ----

FilePrintBackend::FilePrintBackend(std::string folder) : folder_(std::move(folder)) {}

bool FilePrintBackend::default_printer(std::string& name) {
  name = printer_name;
  return !name.empty();
}

bool FilePrintBackend::list_printers(std::vector<std::string>& names) {
  names.clear();
  if (!printer_name.empty()) names.push_back(printer_name);
  return true;
}

bool FilePrintBackend::printer_defaults(const std::string& name, PrinterSettings& out) {
  if (name != printer_name) return false;
  ++defaults_fetched;
  out = defaults;
  return true;
}

bool FilePrintBackend::submit(const std::string& printer, const std::string& title,
                              const std::vector<std::uint8_t>& pdf) {
  if (refuse_jobs || printer != printer_name) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  char leaf[32];
  // Numbers follow the jobs that succeeded, from job-001.pdf on, so a failed job's number is used
  // again by the next one.
  std::snprintf(leaf, sizeof leaf, "job-%03zu.pdf", jobs.size() + 1);
  std::string path = folder_ + "/" + leaf;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // can also report a write error that was still buffered.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) return false;
  jobs.push_back(path);
  titles.push_back(title);
  return true;
}

// ---- pictures ----

struct Bitmap::Impl {
  cairo_surface_t* surface = nullptr;
  std::string face = "sans-serif";
  double font_size = 0.0;

  ~Impl() {
    if (surface) cairo_surface_destroy(surface);
  }
};

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}
Bitmap::~Bitmap() = default;

bool Bitmap::load(const std::string& name) {
  // The old picture goes before the new one is read, so a failed load leaves the bitmap empty.
  if (impl_->surface) {
    cairo_surface_destroy(impl_->surface);
    impl_->surface = nullptr;
  }
  Image img;
  if (!load_image(name, img)) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y) {
    // Rows are found by cairo's stride, which may be larger than four bytes times the width.
    auto* row = reinterpret_cast<std::uint32_t*>(data + size_t(y) * size_t(stride));
    const std::uint8_t* src = &img.rgba[size_t(y) * size_t(img.width) * 4];
    for (int x = 0; x < img.width; ++x, src += 4) {
      const std::uint32_t a = src[3];
      // Cairo's ARGB32 expects colours already multiplied by alpha: red 200 at alpha 128 is stored
      // as 100.
      const std::uint32_t r = src[0] * a / 255, g = src[1] * a / 255, b = src[2] * a / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // The pixels were written behind cairo's back, so it has to be told before it draws with the
  // surface again.
  cairo_surface_mark_dirty(s);
  impl_->surface = s;
  return true;
}

bool Bitmap::loaded() const { return impl_->surface != nullptr; }

int Bitmap::width() const { return impl_->surface ? cairo_image_surface_get_width(impl_->surface) : 0; }

int Bitmap::height() const { return impl_->surface ? cairo_image_surface_get_height(impl_->surface) : 0; }

// Height is that of the whole text cell, ascent plus descent. The face is measured at size 1 and
// scaled up: a cell of 1.2 and a height of 24 give size 20. A picture must be loaded first, or the
// size stays 0 and text_out_centred draws nothing.
void Bitmap::select_font(const std::string& face, int height) {
  impl_->face = face;
  impl_->font_size = 0.0;
  if (!impl_->surface || height <= 0) return;
  cairo_t* cr = cairo_create(impl_->surface);
  cairo_select_font_face(cr, face.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 1.0);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double cell = fe.ascent + fe.descent;
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && cell > 0.0) impl_->font_size = height / cell;
  cairo_destroy(cr);
}

void Bitmap::text_out_centred(int x, int y, const std::string& text) {
  if (!impl_->surface || impl_->font_size <= 0.0 || text.empty()) return;
  const std::string utf8 = as_utf8(text);
  cairo_t* cr = cairo_create(impl_->surface);
  cairo_select_font_face(cr, impl_->face.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, impl_->font_size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Cairo places text by its baseline, so the ascent is added to make y the top of the cell. Half
  // the advance centres it: 80 wide at x 200 starts at 160.
  cairo_move_to(cr, x - te.x_advance / 2.0, y + fe.ascent);
  cairo_show_text(cr, utf8.c_str());
  cairo_destroy(cr);
  cairo_surface_mark_dirty(impl_->surface);
}

// ---- print contexts ----

struct PrinterDC::Doc {
  std::vector<std::uint8_t> pdf;
  cairo_surface_t* surface = nullptr;
  cairo_t* page = nullptr;
  std::string title;

  // Destroying a surface that was not finished can still write through append_bytes. That works
  // because this body runs before the pdf member is destroyed.
  ~Doc() {
    if (page) cairo_destroy(page);
    if (surface) cairo_surface_destroy(surface);
  }
};

// The back end is fixed here, so a later set_print_backend does not affect this context. The
// resolution must be positive because the page scaling divides by it.
PrinterDC::PrinterDC(std::string printer, const PrinterSettings& settings)
    : backend_(&print_backend()), printer_(std::move(printer)), settings_(settings) {
  if (settings_.dpi_x <= 0) settings_.dpi_x = 600;
  if (settings_.dpi_y <= 0) settings_.dpi_y = 600;
}

PrinterDC::~PrinterDC() = default;

int PrinterDC::horz_res() const {
  // Orientation 2 swaps the paper's sides: 210 by 297 mm paper at 600 dpi is then 7016 pixels
  // wide.
  const double mm = settings_.orientation == 2 ? settings_.paper_height_mm : settings_.paper_width_mm;
  return device_pixels(mm, settings_.dpi_x);
}

int PrinterDC::vert_res() const {
  const double mm = settings_.orientation == 2 ? settings_.paper_width_mm : settings_.paper_height_mm;
  return device_pixels(mm, settings_.dpi_y);
}

bool PrinterDC::start_doc(const std::string& title) {
  if (doc_) return false;
  if (horz_res() <= 0 || vert_res() <= 0) return false;
  auto doc = std::make_unique<Doc>();
  doc->title = title;
  // PDF sizes are in points, 72 to the inch, so 4961 pixels at 600 dpi make about 595.3.
  const double w_pt = horz_res() * 72.0 / settings_.dpi_x;
  const double h_pt = vert_res() * 72.0 / settings_.dpi_y;
  doc->surface = cairo_pdf_surface_create_for_stream(append_bytes, &doc->pdf, w_pt, h_pt);
  if (cairo_surface_status(doc->surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_TITLE, as_utf8(title).c_str());
  // Stored only once the surface works, so after a failure doc_ is still empty and start_doc can
  // be tried again.
  doc_ = std::move(doc);
  return true;
}

bool PrinterDC::start_page() {
  if (!doc_ || doc_->page) return false;
  doc_->page = cairo_create(doc_->surface);
  if (cairo_status(doc_->page) != CAIRO_STATUS_SUCCESS) return false;
  // Lets callers draw in device pixels: at 600 dpi, 300 pixels cover 36 points.
  cairo_scale(doc_->page, 72.0 / settings_.dpi_x, 72.0 / settings_.dpi_y);
  return true;
}

void PrinterDC::stretch_bitmap(const Bitmap& bitmap, int x, int y, int width, int height) {
  if (!doc_ || !doc_->page || !bitmap.loaded() || width <= 0 || height <= 0) return;
  cairo_t* cr = doc_->page;
  cairo_surface_flush(bitmap.impl_->surface);
  cairo_save(cr);
  // The clip is set in page pixels, before the translation and scaling change the units. A 200
  // pixel bitmap drawn 800 wide is scaled by 4. The save and restore around this keep it from
  // affecting the next bitmap.
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(width) / bitmap.width(), double(height) / bitmap.height());
  cairo_set_source_surface(cr, bitmap.impl_->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

bool PrinterDC::end_page() {
  if (!doc_ || !doc_->page) return false;
  cairo_show_page(doc_->page);
  const bool ok = cairo_status(doc_->page) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_status(doc_->surface) == CAIRO_STATUS_SUCCESS;
  // The context is dropped even when the page failed, so another page can be started or the
  // document ended.
  cairo_destroy(doc_->page);
  doc_->page = nullptr;
  return ok;
}

bool PrinterDC::end_doc() {
  if (!doc_ || doc_->page) return false;
  // Taking the document out first leaves the context free for a new one, whatever the result.
  std::unique_ptr<Doc> doc = std::move(doc_);
  // Finishing makes cairo write the rest of the PDF into the vector, so it must come before
  // submit.
  cairo_surface_finish(doc->surface);
  if (cairo_surface_status(doc->surface) != CAIRO_STATUS_SUCCESS) return false;
  return backend_->submit(printer_, doc->title, doc->pdf);
}

// Discards the document along with any open page; nothing reaches the back end.
void PrinterDC::abort_doc() { doc_.reset(); }

}  // namespace plt
