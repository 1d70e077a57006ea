// The scrapbook screens: the capture squares of the five display modes and
// the saved file's size at each; a page's print through the file back end
// (what each page prints, what is on the printed pages, one failure failing
// the print, no printer); the book over the whole game (back before it has
// opened, page turns, the printing notice); and the run's photograph filed
// under the event ridden, shown in the book and kept by the clean-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/image_io.h"
#include "engine/platform/local_time.h"
#include "engine/platform/printer.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface/scrapbook_book.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/screens/front_end.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/scrapbook_screens.h"
#include "game/screens/screens.h"
#include "game/season/rivals.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "tests/game/screens/race_fixture.h"
#include "tests/support/pdf_pages.h"

namespace fs = std::filesystem;
using test_support::InputFrame;
using test_support::Raster;

namespace {

// Colours are packed as 0xRRGGBB, the order solid_bmp unpacks them in.
constexpr std::uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;
// The rider's and the horse's names, then month, day, year, hour, minute and second run together.
// This stamp is the moment fixed_time() returns, so a photograph taken under that clock gets
// exactly this name. The other two are one and two seconds later, which keeps the three files
// apart.
constexpr const char* PHOTO_1 = "Emily_Rainbow_03142004153005";
constexpr const char* PHOTO_2 = "Emily_Rainbow_03142004153006";
constexpr const char* PORTRAIT = "Emily_Rainbow_03142004153007";

// A BMP of one colour, by its name under the current folder.
void solid_bmp(const std::string& name, int w, int h, std::uint32_t colour) {
  // The cast comes first so that the whole product is worked out in size_t, not int.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    // Each pixel is four bytes, red first and alpha last: RED becomes 255, 0, 0, 255.
    px[i] = static_cast<std::uint8_t>(colour >> 16);
    px[i + 1] = static_cast<std::uint8_t>(colour >> 8);
    px[i + 2] = static_cast<std::uint8_t>(colour);
    px[i + 3] = 255;
  }
  ASSERT_TRUE(plt::save_bmp24(name, w, h, px.data())) << name;
}

// Fills a fixed character field of the season record. Clearing all of it first removes the tail of
// a longer old name, and copying at most size - 1 characters keeps a terminating zero: an 8-byte
// field takes 7 characters. The size must be at least 1, or size - 1 would wrap round.
void set_name(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.c_str(), std::min(text.size(), size - 1));
}
// Takes the size from the array itself, so a caller cannot pass a wrong one; it does not accept a
// plain pointer.
template <std::size_t N>
void set_name(char (&field)[N], const std::string& text) {
  set_name(field, N, text);
}
// Season records hold a picture's name with this prefix but without the "_0.bmp" ending that the
// file on disk has.
std::string captured(const char* stamped) { return std::string(CAPTURES_PREFIX) + stamped; }

// The BMP's header fields a capture is checked by.
struct BmpHeader {
  // Stays false when the file is missing, shorter than its headers or lacks the "BM" mark, so the
  // other fields count only when this is true.
  bool ok = false;
  std::uint32_t file_size = 0, data_offset = 0, info_size = 0;
  std::int32_t width = 0, height = 0;
  std::uint16_t bits = 0;
  std::uintmax_t size_on_disk = 0;
};
// Reads the 14-byte file header and the 40-byte info header in one go, 54 bytes in all. The fields
// are put together byte by byte, which avoids unaligned reads and does not depend on the machine's
// byte order.
BmpHeader read_bmp_header(const fs::path& path) {
  BmpHeader h;
  std::ifstream f(path, std::ios::binary);
  std::uint8_t b[54] = {};
  if (!f.read(reinterpret_cast<char*>(b), sizeof b)) return h;
  auto u32 = [&](int at) {
    // Lowest byte first: 00 02 00 00 gives 512. Each byte is widened to 32 unsigned bits before
    // its shift, since shifting a high byte by 24 as an int could reach the sign bit.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
  };
  h.ok = b[0] == 'B' && b[1] == 'M';
  h.file_size = u32(2);
  h.data_offset = u32(10);
  h.info_size = u32(14);
  h.width = static_cast<std::int32_t>(u32(18));
  h.height = static_cast<std::int32_t>(u32(22));
  h.bits = static_cast<std::uint16_t>(b[28] | b[29] << 8);
  h.size_on_disk = fs::file_size(path);
  return h;
}

// --- The capture squares ---

TEST(CaptureSquares, EveryModeCentredAndLeftAligned) {
  // Rectangles are left, top, right, bottom. Left alignment moves the square to x 0 and keeps its
  // top and bottom. A square may be taller than the picture area: mode 0's runs from -16 to 496,
  // which is 512 high around y 240, so a negative top is a valid answer.
  struct Row {
    std::int32_t mode;
    bool centred;
    CaptureRect want;
  } rows[] = {
      {0, true, {64, -16, 576, 496}},  {0, false, {0, -16, 512, 496}},  {1, true, {144, 44, 656, 556}},
      {1, false, {0, 44, 512, 556}},   {2, true, {256, 128, 768, 640}}, {2, false, {0, 128, 512, 640}},
      {3, true, {88, 0, 1112, 1024}},  {3, false, {0, 0, 1024, 1024}},  {4, true, {288, 88, 1312, 1112}},
      {4, false, {0, 88, 1024, 1112}},
  };
  for (const Row& r : rows) {
    CaptureRect got;
    ASSERT_TRUE(capture_rectangle(r.mode, r.centred, got)) << r.mode;
    EXPECT_EQ(got, r.want) << "mode " << r.mode << (r.centred ? " centred" : " left");
    const int side = r.mode < 3 ? 512 : 1024;
    EXPECT_EQ(got.width(), side);
    EXPECT_EQ(got.height(), side);
  }
  CaptureRect got;
  // The first index below the range and the first above it must both be refused, whichever
  // alignment is asked for.
  EXPECT_FALSE(capture_rectangle(-1, true, got));
  EXPECT_FALSE(capture_rectangle(DISPLAY_MODE_COUNT, false, got));
}

// --- A page's print through the file back end ---

class ScrapbookPrint : public testing::Test {
 protected:
  // The order matters: the old folder is noted before the change, and the change comes before the
  // pictures are written, because their names are relative to the current folder. The
  // certificate's 1400 x 1000 size also sets the caption positions and the page scale used in the
  // tests below.
  void SetUp() override {
    char tmpl[] = "/tmp/fw_scrapbook_print_XXXXXX";
    root = mkdtemp(tmpl);
    old = fs::current_path();
    fs::create_directories(root / "textures" / "captures");
    fs::current_path(root);
    backend = std::make_unique<plt::FilePrintBackend>((root / "out").string());
    plt::set_print_backend(backend.get());
    reset_save_data();
    new_game("Emily", "Rainbow");
    solid_bmp("textures\\Certificate.bmp", 1400, 1000, WHITE);
    solid_bmp("textures\\ribbonBlue.bmp", 300, 600, BLUE);
    solid_bmp("textures\\ribbonRed.bmp", 300, 600, RED);
    solid_bmp("textures\\ribbonWhite.bmp", 300, 600, WHITE);
    solid_bmp("textures\\captures\\" + std::string(PORTRAIT) + "_0.bmp", 512, 512, RED);
    solid_bmp("textures\\captures\\" + std::string(PHOTO_1) + "_0.bmp", 512, 512, GREEN);
  }
  // The backend is unhooked while it still exists; the fixture's own pointer frees it later, and
  // the print code would otherwise keep a dangling one. The current folder is restored before the
  // scratch folder is removed.
  void TearDown() override {
    plt::set_print_backend(nullptr);
    reset_save_data();
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The single page of job n, rendered at 40 dpi (a letter page 440 x 340
  // landscape; the picture from (20, 20), 300 pixels high).
  Raster page_of(std::size_t job) {
    // A missing job is recorded as a failure but does not stop the test. The caller then gets an
    // empty raster, so it has to check the width before it reads a pixel.
    if (job >= backend->jobs.size()) {
      ADD_FAILURE() << "no job " << job;
      return {};
    }
    auto pages = test_support::render_pdf(backend->jobs[job], 40);
    EXPECT_EQ(pages.size(), 1u);
    return pages.empty() ? Raster{} : pages[0];
  }

  fs::path root, old;
  std::unique_ptr<plt::FilePrintBackend> backend;
};

// A page's number is its event's index, and page 0 carries the portrait as well. Placings 2, 5 and
// 3 cover a place that earns a certificate and ribbon, one that does not, and one that earns them
// without a photograph.
TEST_F(ScrapbookPrint, EachKindOfPagePrintsItsPictures) {
  set_name(save_data.portrait_name, captured(PORTRAIT));
  set_name(save_data.events[0].picture_name, captured(PHOTO_1));
  set_name(save_data.events[2].picture_name, captured(PHOTO_1));
  save_data.events[2].placing = 2;
  set_name(save_data.events[5].picture_name, captured(PHOTO_1));
  save_data.events[5].placing = 5;
  save_data.events[6].placing = 3;  // a placing without a photograph

  const std::string photo = "textures\\captures\\" + std::string(PHOTO_1) + "_0.bmp";
  const std::string portrait = "textures\\captures\\" + std::string(PORTRAIT) + "_0.bmp";
  PrintJob certificate;
  certificate.file = "textures\\Certificate.bmp";
  certificate.line1 = "Emily and Rainbow";
  // Half of the certificate's 1400 pixels, so the caption is centred across it.
  certificate.line1_x = 700;
  certificate.line1_y = 472;
  certificate.line1_height = 72;
  certificate.line2 = std::string("Second Place - ") + EVENT_NAMES[2];
  certificate.line2_x = 700;
  certificate.line2_y = 600;
  certificate.line2_height = 60;
  certificate.face = "Monotype Corsiva";
  PrintJob ribbon;
  ribbon.file = "textures\\ribbonRed.bmp";
  ribbon.landscape = false;
  PrintJob photo_job;
  photo_job.file = photo;
  PrintJob portrait_job;
  portrait_job.file = portrait;

  struct Case {
    const char* what;
    std::uint32_t page;
    std::vector<PrintJob> jobs;
  } cases[] = {
      {"the portrait page", 0, {portrait_job, photo_job}},
      {"a placed page", 2, {certificate, ribbon, photo_job}},
      {"fifth place", 5, {photo_job}},
      {"an empty page", 1, {}},
  };
  // The lists are compared as whole vectors, so the order counts too: portrait before photograph,
  // and certificate, ribbon, photograph on a placed page.
  for (const Case& c : cases) EXPECT_EQ(scrapbook_print_jobs(c.page), c.jobs) << c.what;
  EXPECT_EQ(scrapbook_print_jobs(6).size(), 2u) << "third place, no photograph: certificate and ribbon";
  // With the portrait and event 0's picture both gone, page 0 has nothing left to print.
  std::memset(save_data.portrait_name, 0, sizeof save_data.portrait_name);
  std::memset(save_data.events[0].picture_name, 0, sizeof save_data.events[0].picture_name);
  EXPECT_TRUE(scrapbook_print_jobs(0).empty());
  EXPECT_TRUE(scrapbook_print_jobs(10).empty());
}

TEST_F(ScrapbookPrint, PlacedPagePutsCertificateCaptionsRibbonAndPhotographOnPaper) {
  set_name(save_data.events[2].picture_name, captured(PHOTO_1));
  save_data.events[2].placing = 1;
  EXPECT_EQ(print_scrapbook_page(2), 0);
  EXPECT_EQ(print_result, 0);
  ASSERT_EQ(backend->jobs.size(), 3u);

  // The certificate's 1000 rows are printed 300 pixels high, a scale of 0.3 from the corner at
  // (20, 20). So x 700 lands on 20 + 210 = 230, and y 472 on 20 + 141.6, about 162.
  const Raster cert = page_of(0);
  ASSERT_EQ(cert.width, 440);
  ASSERT_EQ(cert.height, 340);
  // The captions are centred on x 700 of the picture (page x 230), at y 472
  // and 600 (page y 162 and 200); the rest of the certificate is blank.
  EXPECT_GT(cert.dark_in(130, 160, 330, 186), 40) << "the names";
  // The caption heights shrink by the same 0.3: 72 becomes about 22 pixels and 60 becomes 18. The
  // lines therefore cover about 162 to 183 and 200 to 218, and the two bands leave a small margin
  // around them.
  EXPECT_GT(cert.dark_in(130, 199, 330, 220), 40) << "the place and event";
  EXPECT_EQ(cert.dark_in(30, 30, 420, 150), 0);
  EXPECT_TRUE(test_support::near_colour(cert.at(60, 60), WHITE));

  const Raster ribbon = page_of(1);
  EXPECT_EQ(ribbon.width, 340) << "the ribbon prints on a portrait page";
  if (ribbon.width > 40) {
    EXPECT_TRUE(test_support::near_colour(ribbon.at(30, 30), BLUE));
  }
  const Raster photo = page_of(2);
  EXPECT_EQ(photo.width, 440);
  if (photo.width > 200) {
    // The square photograph is printed 300 by 300 from (20, 20), so (170, 170) is its centre.
    EXPECT_TRUE(test_support::near_colour(photo.at(170, 170), GREEN));
  }
}

TEST_F(ScrapbookPrint, OneFailedPictureFailsThePrint) {
  set_name(save_data.events[3].picture_name, captured(PHOTO_1));
  save_data.events[3].placing = 3;
  fs::remove(root / "textures" / "Certificate.bmp");
  // The ribbon and the photograph print after the certificate failed.
  EXPECT_EQ(print_scrapbook_page(3), 1);
  // Two jobs, not three: a failed picture is counted in the result but does not hold back the
  // pictures after it. The results used here are 0 for all printed, 1 for some failure and -1 for
  // nothing to print.
  EXPECT_EQ(backend->jobs.size(), 2u);
  // A page with nothing to print.
  EXPECT_EQ(print_scrapbook_page(4), -1);
  EXPECT_EQ(print_result, -1);
  // No default printer: every picture fails, nothing is sent.
  backend->printer_name.clear();
  EXPECT_EQ(print_scrapbook_page(3), 1);
  EXPECT_EQ(backend->jobs.size(), 2u);
}

// --- The book over the whole game ---

class Scrapbook : public race_test::RaceScreen {
 protected:
  // A failed ASSERT in the base set-up only returns from that function, so it has to be checked
  // here before the game is used.
  void SetUp() override {
    RaceScreen::SetUp();
    if (HasFatalFailure()) return;
    plt::set_local_time_source(fixed_time);
    reset_scrapbook_visit();
  }
  // These are global settings that a test may leave changed if it stops early. One test also
  // installs a print backend that lives on its own stack, so the pointer must not outlast it.
  void TearDown() override {
    plt::set_print_backend(nullptr);
    plt::set_local_time_source(nullptr);
    EngineConfig::actual_resolution_index = 1;
    RaceScreen::TearDown();
  }
  static plt::LocalTime fixed_time() { return {2004, 3, 14, 15, 30, 5}; }

  // The screen state is set by hand so that the book opens as it would from the pause menu, which
  // is also the screen that leaving it must return to.
  void open_from_hub() {
    game_context.screen_state = SCREEN_PAUSE_MENU;
    open_scrapbook(SCREEN_PAUSE_MENU);
    ASSERT_EQ(game->state(), SCREEN_SCRAPBOOK);
  }
  // Idle frames until the book is open and its opening played (at most n).
  void wait_open(int n = 600) {
    // Two things must hold: the flag that the book is open, and its opening animation at its end.
    // The limit of 600 frames, 9.6 s at 16 ms each, turns a book that never opens into a failure,
    // not a hang.
    for (int i = 0; i < n && !(book_opened && scrapbook_book->channel_progress(0.01f) >= 0.999f); ++i)
      game->frame();
    ASSERT_TRUE(book_opened);
    game->frame();
  }
  // The idle frame after the press lets the button go, so two calls in a row count as two separate
  // presses.
  void press(PadBits bits) {
    game->frame(InputFrame().pad(bits));
    game->frame();
  }
  void wait_turn(int n = 600) {
    for (int i = 0; i < n && page_turning; ++i) game->frame();
    ASSERT_EQ(page_turning, 0);
  }
  // Item 0 is the next-page arrow, 1 the previous-page arrow and 2 the print button.
  std::uint32_t item(std::uint32_t i) const { return scrapbook_menu->get_item_state(i); }
};

TEST_F(Scrapbook, BackLeavesBeforeTheBookHasOpened) {
  open_from_hub();
  game->frame();
  ASSERT_EQ(book_opened, 0) << "the camera is still flying";
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_MAIN_MENU);
  // Also when the flight never arrives: the camera held far from the book.
  open_from_hub();
  for (int i = 0; i < 5; ++i) {
    // Put back before every frame, so whatever the flight moved is undone and the camera cannot
    // arrive.
    scrapbook_camera->set_position(Vector4(40.0f, 40.0f, 40.0f, 0.0f));
    game->frame();
  }
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
}

// The next arrow depends on the following page having a photograph. Pages 1 and 2 can be reached,
// the gap at event 3 ends the book there, and event 4's picture does not open it again.
TEST_F(Scrapbook, PagesTurnUpToTheLastPhotographAndEachVisitStartsClosed) {
  solid_bmp("textures\\captures\\" + std::string(PHOTO_1) + "_0.bmp", 64, 64, GREEN);
  solid_bmp("textures\\captures\\" + std::string(PHOTO_2) + "_0.bmp", 64, 64, BLUE);
  set_name(save_data.events[1].picture_name, captured(PHOTO_1));
  set_name(save_data.events[2].picture_name, captured(PHOTO_2));
  save_data.events[2].placing = 2;
  set_name(save_data.events[4].picture_name, captured(PHOTO_1));  // not reached: event 3 has none

  open_from_hub();
  wait_open();
  EXPECT_EQ(game->state(), SCREEN_SCRAPBOOK);
  EXPECT_EQ(scrapbook_page, 0u);
  EXPECT_EQ(item(1), ITEM_DISABLED) << "no page before the first";
  EXPECT_NE(item(0), ITEM_DISABLED);
  EXPECT_EQ(item(2), ITEM_DISABLED) << "no portrait to print";

  press(PAD_SELECT);  // "arrowRight" is selected
  EXPECT_EQ(scrapbook_page, 1u);
  // The page number changes when the turn starts, not when it ends, so the turn has to be waited
  // out separately before the next press.
  EXPECT_EQ(page_turning, 1);
  wait_turn();
  press(PAD_SELECT);
  wait_turn();
  EXPECT_EQ(scrapbook_page, 2u);
  EXPECT_EQ(item(0), ITEM_DISABLED) << "event 3 has no photograph";
  EXPECT_NE(item(1), ITEM_DISABLED);
  press(PAD_SELECT);
  EXPECT_EQ(scrapbook_page, 2u);

  // Back a page, then leave while it turns.
  scrapbook_menu->selected = 1;
  // A single frame is used here instead of press(), so that the back button arrives while the page
  // is still moving.
  game->frame(InputFrame().pad(PAD_SELECT));
  EXPECT_EQ(scrapbook_page, 1u);
  EXPECT_EQ(page_turn_back, 1);
  game->frame(InputFrame().pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  EXPECT_EQ(page_turning, 0);

  open_from_hub();
  game->frame();
  EXPECT_EQ(scrapbook_page, 0u);
  EXPECT_EQ(book_opened, 0);
}

TEST_F(Scrapbook, LastPageHasNoNextArrow) {
  solid_bmp("textures\\captures\\" + std::string(PHOTO_1) + "_0.bmp", 64, 64, GREEN);
  // One file serves for all the events; what matters is that no page lacks a photograph, so only
  // the end of the book can disable the arrow.
  for (std::uint32_t e = 0; e < EVENT_COUNT; ++e)
    set_name(save_data.events[e].picture_name, captured(PHOTO_1));
  open_from_hub();
  wait_open();
  for (std::uint32_t p = 1; p <= LAST_SCRAPBOOK_PAGE; ++p) {
    press(PAD_SELECT);
    wait_turn();
    ASSERT_EQ(scrapbook_page, p);
  }
  EXPECT_EQ(item(0), ITEM_DISABLED);
  press(PAD_SELECT);
  EXPECT_EQ(scrapbook_page, LAST_SCRAPBOOK_PAGE);
}

// The job counts add up over the cases, since one printer serves them all: the first case sends
// one job and the two failures leave it at 1.
TEST_F(Scrapbook, PrintShowsItsResultForSixSecondsThenTheOpenBook) {
  solid_bmp("textures\\captures\\" + std::string(PORTRAIT) + "_0.bmp", 64, 64, RED);
  set_name(save_data.portrait_name, captured(PORTRAIT));
  plt::FilePrintBackend printer((game->scratch.root / "printed").string());
  // No print service answers at this address.
  const std::string no_cups = (game->scratch.root / "no-cups-here.sock").string();
  struct Case {
    const char* what;
    plt::PrintBackend* backend;  // null: CUPS
    const char* printer_name;
    std::int32_t result;
    std::size_t jobs;
  } cases[] = {{"printed", &printer, "File", 0, 1},
               {"no printer", &printer, "", 1, 1},
               {"no print service", nullptr, "", 1, 1}};
  open_from_hub();
  wait_open();
  EXPECT_NE(item(2), ITEM_DISABLED);
  // CUPS reads its server from this variable. Pointing it at a socket that does not exist makes
  // the third case fail even on a machine with a working print service.
  setenv("CUPS_SERVER", no_cups.c_str(), 1);
  for (const Case& c : cases) {
    plt::set_print_backend(c.backend);
    printer.printer_name = c.printer_name;
    press(PAD_RIGHT);  // past the disabled "arrowLeft" to "print"
    ASSERT_EQ(scrapbook_menu->selected, 2u) << c.what;
    game->frame(InputFrame().pad(PAD_SELECT));
    ASSERT_EQ(game->state(), SCREEN_PRINTING) << c.what;
    EXPECT_EQ(print_result, c.result) << c.what;
    EXPECT_EQ(printer.jobs.size(), c.jobs) << c.what;
    int frames = 0;
    // At 16 ms a frame, six seconds are 375 frames, and the tolerance of 0.1 s allows about six
    // either way. The limit of 1000 frames ends the loop if the notice never closes.
    while (game->state() == SCREEN_PRINTING && frames < 1000) {
      game->frame();
      ++frames;
    }
    EXPECT_EQ(game->state(), SCREEN_SCRAPBOOK) << c.what;
    EXPECT_NEAR(frames * game->frame_ms / 1000.0, 6.0, 0.1) << c.what;
    EXPECT_EQ(book_opened, 1) << "the book stays open";
    game->frame();
    // Back to the first item, so that the next case's PAD_RIGHT starts from the same place and
    // lands on "print" again.
    scrapbook_menu->selected = 0;
  }
  unsetenv("CUPS_SERVER");
  // The game goes on: back leaves as ever.
  press(PAD_BACK);
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
}

// --- The run's photograph ---

TEST_F(Scrapbook, PhotographCapturesEveryModesSquareAsABmp) {
  for (std::int32_t mode = 0; mode < DISPLAY_MODE_COUNT; ++mode) {
    EngineConfig::actual_resolution_index = mode;
    for (bool centred : {true, false}) {
      // The mode number and the c or l ending give each capture its own file, so a size check
      // cannot pass on an earlier one.
      const std::string name = "captures\\probe" + std::to_string(mode) + (centred ? "c" : "l");
      ASSERT_TRUE(capture_screen_square(name.c_str(), centred)) << name;
      const fs::path file = game->scratch.root / "textures" / "captures" /
                            ("probe" + std::to_string(mode) + (centred ? "c" : "l") + "_0.bmp");
      const BmpHeader h = read_bmp_header(file);
      const int side = mode < 3 ? 512 : 1024;
      EXPECT_TRUE(h.ok) << name;
      EXPECT_EQ(h.width, side) << name;
      EXPECT_EQ(h.height, side) << name;
      EXPECT_EQ(h.bits, 24) << name;
      // Headers of 54 bytes and three bytes a pixel: 786486 bytes for side 512. BMP rows are
      // padded to a multiple of 4, but 512 * 3 and 1024 * 3 already are, so there is no padding to
      // add. Mode 0 must give the full square too, although its top is at -16.
      EXPECT_EQ(h.size_on_disk, 54u + static_cast<std::uintmax_t>(side) * side * 3) << name;
    }
  }
  EngineConfig::actual_resolution_index = 2;
  // Mode 2 is valid, so here the empty name alone has to cause the refusal; the next check has a
  // good name and a mode out of range.
  EXPECT_FALSE(capture_screen_square("", true));
  EngineConfig::actual_resolution_index = 7;
  EXPECT_FALSE(capture_screen_square("captures\\probe7", true));
  EngineConfig::actual_resolution_index = 1;
}

TEST_F(Scrapbook, QualifiedRunsPhotographGoesToTheEventRiddenAndIsKept) {
  EngineConfig::actual_resolution_index = 2;
  start_event(3, MODE_COMPETITION);
  // Every rival takes 500 s, so the rider qualifies and the season advances. That is the point of
  // the test: current_event is already 4 when the photograph of event 3 is filed.
  for (float& t : rival_field.times) t = 500.0f;
  ride_gates(0, course_gate_count(COURSE_TRIANGLE));
  ASSERT_EQ(game->state(), SCREEN_RESULTS);
  ASSERT_EQ(not_qualified, 0);
  ASSERT_EQ(save_data.current_event, 4u) << "the season has moved on";
  // The photograph is taken from the recorded ride, so the run must have left a recording.
  ASSERT_NE(player_horse->replay_last, 0u);

  save_dirty = 0;
  game_context.screen_state = SCREEN_SAVE_SCRAPBOOK_IMAGE;
  game->frame();
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  const std::string name = captured("Emily_Rainbow_03142004153005");
  EXPECT_STREQ(save_data.events[3].picture_name, name.c_str());
  EXPECT_EQ(save_data.events[4].picture_name[0], '\0');
  EXPECT_EQ(save_dirty, 1);
  EXPECT_EQ(game_context.replay_mode, 0);
  EXPECT_EQ(current_gate, 0u);
  EXPECT_EQ(backdrop_scene->descriptor, &SCENE_MAIN_MENU);
  const fs::path file = game->scratch.root / "textures" / "captures" / "Emily_Rainbow_03142004153005_0.bmp";
  const BmpHeader h = read_bmp_header(file);
  EXPECT_TRUE(h.ok);
  EXPECT_EQ(h.width, 512);

  // The book shows it on the event's page.
  EXPECT_TRUE(scrapbook_book->set_pages(3));
  // Showing the page must not wipe the picture's name from the record.
  EXPECT_STREQ(save_data.events[3].picture_name, name.c_str());
  scrapbook_book->clear_pages();
  // A saved season names it, so the clean-up keeps it.
  std::string why;
  ASSERT_TRUE(save_game(&why)) << why;
  const fs::path orphan = game->scratch.root / "textures" / "captures" / "Emily_Rainbow_01012003101010_0.bmp";
  // The copy is a valid picture with the same names but another stamp, which no saved season
  // mentions. The clean-up must therefore judge by the saved records, not by the file's form or
  // content.
  fs::copy_file(file, orphan);
  clean_orphan_files();
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(orphan));
}

TEST_F(Scrapbook, AbandonedRunsPhotographStaysWithItsOwnEvent) {
  EngineConfig::actual_resolution_index = 2;
  // The last finished run (event 4's) qualified; event 5 is left mid-run.
  not_qualified = 0;
  start_event(5, MODE_COMPETITION);
  ride_gates(0, 3);
  game->frame(InputFrame().pad(PAD_BACK));
  ASSERT_EQ(game->state(), SCREEN_SAVE_SCRAPBOOK_IMAGE);
  game->frame();
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  EXPECT_NE(save_data.events[5].picture_name[0], '\0');
  EXPECT_EQ(save_data.events[4].picture_name[0], '\0');
}

TEST_F(Scrapbook, FailedPhotographLeavesTheSeasonUnchanged) {
  EngineConfig::actual_resolution_index = 2;
  start_event(0, MODE_PRACTICE);
  ride_gates(0, 3);
  // Without the folder the capture cannot be written. It is removed after the ride and before the
  // back button, so the failure falls on the photograph alone.
  fs::remove_all(game->scratch.root / "textures" / "captures");
  game->frame(InputFrame().pad(PAD_BACK));
  ASSERT_EQ(game->state(), SCREEN_SAVE_SCRAPBOOK_IMAGE);
  // Cleared after the ride, so a 1 at the end could come only from the failed photograph's frame.
  save_dirty = 0;
  game->frame();
  EXPECT_EQ(game->state(), SCREEN_PAUSE_MENU);
  EXPECT_EQ(save_data.events[0].picture_name[0], '\0');
  EXPECT_EQ(save_dirty, 0);

  // No recorded run: no photograph, the ride is left all the same.
  player_horse->clear_replay();
  EXPECT_FALSE(capture_replay_photo(1.0f, "Emily_Rainbow_03142004153005"));
}

}  // namespace
