#pragma once
// The scrapbook screens' state, the squares of the back buffer that pictures
// are taken from, the run's photograph and the print of a scrapbook page.

#include <cstdint>
#include <string>
#include <vector>

// The page on show: 0 the portrait page, 1 to 9 the events of those indices.
extern std::uint32_t scrapbook_page;
// The camera has reached the book and its opening has started.
extern std::uint8_t book_opened;
// A page turn is under way (menu choices are ignored meanwhile).
extern std::uint8_t page_turning;
// The turn under way goes backward; the book's pages are set when it ends.
extern std::uint8_t page_turn_back;
// The latest print: 0 every picture printed, 1 one failed, -1 nothing printed.
extern std::int32_t print_result;

inline constexpr std::uint32_t LAST_SCRAPBOOK_PAGE = 9;
inline constexpr float PRINTING_NOTICE_SECONDS = 6.0f;
inline constexpr float PHOTO_STEP = 1.0f / 15.0f;
inline constexpr float LATEST_PHOTO_MOMENT = 11.0f;
inline constexpr int DISPLAY_MODE_COUNT = 5;

// A rectangle of back-buffer pixels: left and top inside, right and bottom
// outside.
struct CaptureRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const CaptureRect&) const = default;
};

// The picture square of a display mode, centred or left-aligned; false for a
// mode outside the five.
bool capture_rectangle(std::int32_t mode, bool centred, CaptureRect& out);

// Saves the display mode's square of the back buffer, as drawn so far this
// frame, to "textures\<name>_0.bmp". Rows and columns of the square that lie
// outside the buffer are saved black. True when the file was written.
bool capture_screen_square(const char* name, bool centred);

// Replays the horse's recorded run silently up to `time` seconds after its
// start, draws that moment and saves the centred square to
// "textures\captures\<name>_0.bmp". False without a recorded run or when
// the file could not be written.
bool capture_replay_photo(float time, const char* name);

// The season event whose page takes the photograph of the run just left:
// the event ridden.
std::uint32_t photo_event();

// Each visit starts with the book closed on page 0, no turn under way.
void reset_scrapbook_visit();

// One picture of a page's print, with its two optional caption lines.
struct PrintJob {
  std::string file;
  bool landscape = true;
  std::string line1, line2;  // empty: no caption
  int line1_x = 0, line1_y = 0, line1_height = 0;
  int line2_x = 0, line2_y = 0, line2_height = 0;
  std::string face;  // empty: the default
  bool operator==(const PrintJob&) const = default;
};

// The pictures a page prints, in order: the portrait (page 0), the
// certificate and ribbon of a placing of first to third, the photograph.
std::vector<PrintJob> scrapbook_print_jobs(std::uint32_t page);

// Prints the page's pictures on the default printer and sets print_result:
// -1 when there was nothing to print, 1 when any picture failed, else 0.
std::int32_t print_scrapbook_page(std::uint32_t page);
