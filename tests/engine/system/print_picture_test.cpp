/*
 * Prints small generated pictures through a file-based backend and checks the resulting pages.
 * Each job is a PDF that is rendered back to pixels at a low resolution, so placement, margins,
 * captions and paper size are tested by looking at points and areas of the page. The fixture
 * installs the backend before each test, and its public fields choose the printer, the paper or a
 * refusal. The placement arithmetic is also tested alone, and the last test runs with the backend
 * removed to reach the real print service.
 */
#include "engine/system/print_picture.h"

#include "engine/platform/host_path.h"
#include "engine/platform/image_io.h"
#include "engine/platform/printer.h"

#include <gtest/gtest.h>

#include "tests/support/pdf_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using test_support::near_colour;
using test_support::Raster;
using test_support::render_pdf;

// Red is in the high byte, which is the order picture takes the channels apart in.
constexpr uint32_t WHITE = 0xFFFFFF, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF;

// Each test has its own folder for pictures and jobs, and a new backend, so job numbers and fetch
// counts start from zero.
class PrintPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(FW_BINARY_DIR) /
           ("print_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "textures");
    backend_ = std::make_unique<plt::FilePrintBackend>((dir_ / "out").string());
    plt::set_print_backend(backend_.get());
  }
  void TearDown() override {
    // The print code holds a plain pointer, so it is cleared before backend_ frees the object.
    plt::set_print_backend(nullptr);
    fs::remove_all(dir_);
  }

  // A BMP of one colour; returns its Windows-style name.
  std::string picture(const std::string& leaf, int w, int h, uint32_t colour) {
    // Four bytes per pixel, in the order red, green, blue, alpha.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = uint8_t(colour >> 16);
      px[i + 1] = uint8_t(colour >> 8);
      px[i + 2] = uint8_t(colour);
      px[i + 3] = 255;
    }
    // The name is joined with backslashes, so every print also covers the conversion to a host
    // path.
    std::string name = dir_.string() + "\\textures\\" + leaf;
    EXPECT_TRUE(plt::save_bmp24(name, w, h, px.data()));
    return name;
  }

  // The captions default to null, which prints the picture alone. For a caption, x is the centre
  // of the line, y its top and h its height, all in picture pixels.
  int print(const std::string& file, bool landscape, const char* l1 = nullptr, int x1 = 0, int y1 = 0,
            int h1 = 0, const char* l2 = nullptr, int x2 = 0, int y2 = 0, int h2 = 0) {
    return print_picture(nullptr, file.c_str(), landscape, l1, x1, y1, h1, l2, x2, y2, h2,
                         "Monotype Corsiva");
  }

  // The single page of job n (from 0), rendered at 20 dpi unless told.
  Raster page_of(size_t job, int dpi = 20) {
    if (job >= backend_->jobs.size()) {
      ADD_FAILURE() << "no job " << job;
      // An empty raster lets the caller go on, so callers check its width before they trust any
      // pixel.
      return {};
    }
    auto pages = render_pdf(backend_->jobs[job], dpi);
    EXPECT_EQ(pages.size(), 1u) << "one page per print";
    return pages.empty() ? Raster{} : pages[0];
  }

  fs::path dir_;
  std::unique_ptr<plt::FilePrintBackend> backend_;
};

}  // namespace

TEST(PrintPlacement, HalfInchMarginsAndPageHeightLessAnInch) {
  struct Case {
    int page_h, dpi_x, dpi_y, pic_w, pic_h;
    PrintPlacement want;
  } cases[] = {
      {5100, 600, 600, 512, 512, {300, 300, 4500, 4500}},   // letter landscape at 600 dpi
      {6600, 600, 600, 256, 512, {300, 300, 3000, 6000}},   // letter portrait
      {5100, 300, 600, 1024, 512, {150, 300, 9000, 4500}},  // unequal resolutions
      {4950, 600, 600, 3, 2, {300, 300, 6525, 4350}},
      {4950, 601, 599, 7, 3, {300, 299, 10152, 4351}},  // odd dpi and a rounded-down width
  };
  for (const Case& c : cases) {
    // The margins are half the resolution, and the height is the page less one inch. In the last
    // case x is 601 / 2 = 300, y is 599 / 2 = 299, the height is 4950 - 599 = 4351, and the width
    // is 4351 * 7 / 3 = 10152 with the fraction dropped.
    PrintPlacement p = print_placement(c.page_h, c.dpi_x, c.dpi_y, c.pic_w, c.pic_h);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.width, c.want.width) << c.pic_w << "x" << c.pic_h;
    EXPECT_EQ(p.height, c.want.height);
  }
}

TEST_F(PrintPicture, LandscapePagePlacesThePictureHalfAnInchIn) {
  ASSERT_EQ(print(picture("shot_0.bmp", 512, 512, RED), true), 0);
  ASSERT_EQ(backend_->jobs.size(), 1u);
  EXPECT_EQ(backend_->titles[0], "Printout");
  // Letter landscape at 20 dpi: 220 x 170. The picture: 150 x 150 at (10, 10).
  Raster r = page_of(0);
  ASSERT_EQ(r.width, 220);
  ASSERT_EQ(r.height, 170);
  // The picture spans 10 to 160 both ways. The points lie two or three pixels to either side of
  // its edges, so blending at an edge does not affect them.
  EXPECT_TRUE(near_colour(r.at(12, 12), RED));
  EXPECT_TRUE(near_colour(r.at(157, 157), RED));
  EXPECT_TRUE(near_colour(r.at(85, 85), RED));
  EXPECT_TRUE(near_colour(r.at(7, 85), WHITE)) << "left margin";
  EXPECT_TRUE(near_colour(r.at(85, 7), WHITE)) << "top margin";
  EXPECT_TRUE(near_colour(r.at(163, 85), WHITE)) << "right of the picture";
  EXPECT_TRUE(near_colour(r.at(85, 163), WHITE)) << "the last half inch";
}

TEST_F(PrintPicture, PortraitPageKeepsTheAspect) {
  ASSERT_EQ(print(picture("ribbon.bmp", 256, 512, BLUE), false), 0);
  // Letter portrait at 20 dpi: 170 x 220; the picture 100 x 200 at (10, 10).
  Raster r = page_of(0);
  ASSERT_EQ(r.width, 170);
  ASSERT_EQ(r.height, 220);
  // The height is 220 - 20 = 200 and the width 200 * 256 / 512 = 100, so the picture ends at x 110
  // and y 210. The points test just inside and just outside those edges.
  EXPECT_TRUE(near_colour(r.at(12, 207), BLUE));
  EXPECT_TRUE(near_colour(r.at(107, 12), BLUE));
  EXPECT_TRUE(near_colour(r.at(113, 100), WHITE));
  EXPECT_TRUE(near_colour(r.at(60, 213), WHITE));
}

TEST_F(PrintPicture, CaptionsAreWrittenIntoThePictureOnly) {
  const std::string cert = picture("Certificate.bmp", 1400, 1000, WHITE);
  std::ifstream before_f(plt::host_path(cert), std::ios::binary);
  // Keeps the file's bytes, to be compared after both prints.
  std::vector<char> before((std::istreambuf_iterator<char>(before_f)), {});
  // Line 1 only; a second call adds line 2.
  ASSERT_EQ(print(cert, true, "Ann and Star", 700, 472, 72), 0);
  ASSERT_EQ(print(cert, true, "Ann and Star", 700, 472, 72, "First Place - Barrels", 700, 600, 60), 0);

  // At 60 dpi a picture pixel is 0.45 page pixels, from (30, 30).
  auto band = [](int pic_y0, int pic_y1, int& y0, int& y1) {
    // The 1000 rows of the picture fill 450 page pixels, hence 45 / 100. Rows 472 to 544 become
    // 242 to 275, where the extra 1 makes up for rounding down.
    y0 = 30 + pic_y0 * 45 / 100;
    y1 = 30 + pic_y1 * 45 / 100 + 1;
  };
  int l1a, l1b, l2a, l2b;
  band(472, 544, l1a, l1b);
  band(600, 660, l2a, l2b);
  // Picture column 700 is the middle of 1400 and falls on page column 345.
  const int centre = 30 + 700 * 45 / 100;
  for (size_t job = 0; job < 2; ++job) {
    Raster r = page_of(job, 60);
    ASSERT_GT(r.width, 0);
    // Counts dark pixels in place of comparing shapes, so the check does not depend on how the
    // font is drawn.
    EXPECT_GT(r.dark_in(centre - 60, l1a, centre + 60, l1b), 20) << "line 1 in job " << job;
    EXPECT_EQ(r.dark_in(30, 30, 660, l1a - 2), 0) << "nothing above line 1";
    EXPECT_EQ(r.dark_in(0, 0, r.width, 29), 0);
    // The text is centred on x 700.
    EXPECT_NEAR(r.dark_in(centre - 150, l1a, centre, l1b), r.dark_in(centre, l1a, centre + 150, l1b),
                r.dark_in(centre - 150, l1a, centre + 150, l1b) / 4 + 5);
    // The same area is measured in both jobs, so the difference between them can only come from
    // the second caption.
    const int line2 = r.dark_in(centre - 80, l2a, centre + 80, l2b);
    if (job == 0) {
      EXPECT_EQ(line2, 0) << "a null line is left out";
    } else {
      EXPECT_GT(line2, 20) << "line 2";
    }
  }
  std::ifstream after_f(plt::host_path(cert), std::ios::binary);
  std::vector<char> after((std::istreambuf_iterator<char>(after_f)), {});
  EXPECT_EQ(before, after) << "the file is not changed";
}

TEST_F(PrintPicture, CaptionWiderThanThePictureIsClipped) {
  // The 400 rows fill 450 page pixels, a scale of 1.125, so the 200 columns become 225 and the
  // right edge is at 255. The caption is far wider than that and would spill over both sides if it
  // were not clipped.
  const std::string pic = picture("narrow.bmp", 200, 400, WHITE);
  ASSERT_EQ(print(pic, true, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 100, 100, 80), 0);
  // 60 dpi: the picture is 225 x 450 page pixels at (30, 30); the caption's
  // band is y 142 to 232.
  Raster r = page_of(0, 60);
  ASSERT_GT(r.width, 0);
  EXPECT_GT(r.dark_in(30, 142, 255, 233), 1000) << "the caption is there";
  EXPECT_EQ(r.dark_in(0, 0, 29, r.height), 0) << "nothing left of the picture";
  EXPECT_EQ(r.dark_in(256, 0, r.width, r.height), 0) << "nothing right of the picture";
}

// Changes between landscape and portrait on the same printer, with and without captions. Each page
// must have its own orientation, and nothing may carry over from the job before.
TEST_F(PrintPicture, ScrapbookSequencePrintsEachPageInTurn) {
  const std::string portrait = picture("portrait_0.bmp", 512, 512, RED);
  const std::string cert = picture("Certificate.bmp", 1400, 1000, WHITE);
  const std::string ribbon = picture("ribbonBlue.bmp", 300, 600, BLUE);
  const std::string photo = picture("photo_0.bmp", 1024, 1024, GREEN);
  EXPECT_EQ(print(portrait, true), 0);
  EXPECT_EQ(print(cert, true, "Ann and Star", 700, 472, 72, "First Place - Barrels", 700, 600, 60), 0);
  EXPECT_EQ(print(ribbon, false), 0);
  EXPECT_EQ(print(photo, true), 0);
  ASSERT_EQ(backend_->jobs.size(), 4u);
  struct Want {
    int w, h;
    uint32_t colour;
  } want[] = {{220, 170, RED}, {220, 170, WHITE}, {170, 220, BLUE}, {220, 170, GREEN}};
  for (size_t i = 0; i < 4; ++i) {
    Raster r = page_of(i);
    EXPECT_EQ(r.width, want[i].w) << "job " << i;
    EXPECT_EQ(r.height, want[i].h) << "job " << i;
    // Skips the pixel if the page failed to render. Otherwise (15, 15) lies inside the picture,
    // which starts at (10, 10).
    if (r.width > 20) {
      EXPECT_TRUE(near_colour(r.at(15, 15), want[i].colour)) << "job " << i;
    }
  }
  EXPECT_EQ(backend_->defaults_fetched, 1) << "the printer's settings are fetched once";
}

TEST_F(PrintPicture, SettingsAreFetchedAgainForAnotherPrinter) {
  const std::string pic = picture("a.bmp", 64, 64, RED);
  ASSERT_EQ(print(pic, true), 0);
  ASSERT_EQ(print(pic, false), 0);
  // A change of orientation alone does not fetch the settings again.
  EXPECT_EQ(backend_->defaults_fetched, 1);
  backend_->printer_name = "Other";
  ASSERT_EQ(print(pic, true), 0);
  EXPECT_EQ(backend_->defaults_fetched, 2);
  // A4 from the new printer's defaults.
  backend_->printer_name = "A4 printer";
  // The paper size changes together with the printer's name, because it is the new name that
  // causes another fetch.
  backend_->defaults.paper_width_mm = 210;
  backend_->defaults.paper_height_mm = 297;
  ASSERT_EQ(print(pic, false), 0);
  Raster r = page_of(3);
  // 210 mm at 20 dpi is 165.4 pixels and 297 mm is 233.9, and both round up.
  EXPECT_EQ(r.width, 166);
  EXPECT_EQ(r.height, 234);
}

TEST_F(PrintPicture, FailuresReturnOneAndPrintNothing) {
  const std::string good = picture("good.bmp", 32, 32, RED);
  const std::string damaged = dir_.string() + "\\textures\\damaged.bmp";
  {
    std::ofstream f(plt::host_path(damaged), std::ios::binary);
    // Starts with the two letters that mark a BMP, so the damage lies in what follows them.
    f << "BM not really a picture";
  }
  // Each row breaks one thing and keeps the rest usable, so the failure can be put down to that
  // one cause.
  struct Case {
    const char* what;
    std::string file;
    std::string printer;
    bool refuse;
  } cases[] = {
      {"no default printer", good, "", false},
      {"missing file", dir_.string() + "\\textures\\none.bmp", "File", false},
      {"damaged file", damaged, "File", false},
      {"job refused", good, "File", true},
  };
  for (const Case& c : cases) {
    // Both fields are set for every row, so the fault of one row does not last into the next.
    backend_->printer_name = c.printer;
    backend_->refuse_jobs = c.refuse;
    EXPECT_EQ(print(c.file, true, "caption", 10, 10, 12), 1) << c.what;
    EXPECT_TRUE(backend_->jobs.empty()) << c.what;
  }
  EXPECT_EQ(print_picture(nullptr, nullptr, true, nullptr, 0, 0, 0, nullptr, 0, 0, 0, nullptr), 1);
}

TEST_F(PrintPicture, DefaultPrinterNameFitsOrReportsItsSize) {
  backend_->printer_name = "Desk";
  char buf[8] = "xxxxxxx";
  // The size counts the terminating null: four letters need 5, which just fits.
  uint32_t size = 5;
  EXPECT_TRUE(get_default_printer_name(size, buf));
  EXPECT_STREQ(buf, "Desk");
  EXPECT_EQ(size, 5u);
  char small[4] = "abc";
  // One too few. The call fails, leaves the buffer alone and raises size to the 5 it needs, so a
  // caller can try again with a larger buffer.
  size = 4;
  EXPECT_FALSE(get_default_printer_name(size, small));
  EXPECT_STREQ(small, "abc") << "not copied";
  EXPECT_EQ(size, 5u);
  backend_->printer_name = "";
  size = 8;
  EXPECT_FALSE(get_default_printer_name(size, buf));
  EXPECT_EQ(create_default_printer_dc(nullptr, true), nullptr);
}

TEST(PrintPictureCups, NoPrintServiceIsAFailure) {
  // No print service answers at this address.
  const std::string sock = std::string(FW_BINARY_DIR) + "/no-cups-here.sock";
  // Has to be set before the first query, so that the lookup goes to this socket path and not to a
  // service on the machine.
  setenv("CUPS_SERVER", sock.c_str(), 1);
  // With no backend installed, the calls below go to the platform's own printing.
  plt::set_print_backend(nullptr);
  uint32_t size = 64;
  char name[64];
  EXPECT_FALSE(get_default_printer_name(size, name));
  EXPECT_EQ(create_default_printer_dc(nullptr, true), nullptr);
  const std::string pic = std::string(FW_BINARY_DIR) + "/no-cups-picture.bmp";
  uint8_t px[4] = {1, 2, 3, 255};
  // The picture must be valid, so that the failure below comes from printing and not from loading.
  ASSERT_TRUE(plt::save_bmp24(pic, 1, 1, px));
  EXPECT_EQ(print_picture(nullptr, pic.c_str(), true, nullptr, 0, 0, 0, nullptr, 0, 0, 0, nullptr), 1);
  fs::remove(pic);
  // The environment belongs to the whole process, so the setting is removed for whatever runs
  // next.
  unsetenv("CUPS_SERVER");
}
