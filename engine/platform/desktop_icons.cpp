/*
 * Answers desktop icon requests through a replaceable Desktop. desktop() gives the one last passed
 * to set_desktop, or the host's when that is null; the host finds no list view and carries out no
 * request. FakeDesktop works on its icons vector, with public fields that force failures and count
 * moves and display resets. Only a raw pointer is kept, so an installed desktop must outlive its
 * use.
 */
#include "engine/platform/desktop_icons.h"

namespace plt {

namespace {

// No desktop list view exists here; the display mode comes back on its own
// when the full-screen window closes.
class HostDesktop : public Desktop {
 public:
  bool find_list_view() override { return false; }
  int item_count() override { return 0; }
  bool open_shared_buffer() override { return false; }
  void close_shared_buffer() override {}
  bool item_position(int, int&, int&) override { return false; }
  int item_text(int, std::string& text, int) override {
    text.clear();
    return -1;
  }
  bool set_item_position(int, int, int) override { return false; }
  void reset_display_mode() override {}
  unsigned long last_error() const override { return DESKTOP_ERROR_NOT_FOUND; }
};

HostDesktop g_host;
Desktop* g_desktop = nullptr;
unsigned g_changes = 0;

}  // namespace

unsigned windows_major_version() { return 0; }

Desktop& desktop() { return g_desktop ? *g_desktop : g_host; }

void set_desktop(Desktop* d) {
  g_desktop = d;
  // Rises even when the same pointer is set again, which comparing addresses would miss.
  ++g_changes;
}

unsigned desktop_changes() { return g_changes; }

bool FakeDesktop::find_list_view() {
  // A later success doesn't clear error_, so it means something only right after a failure.
  if (!has_list_view) error_ = DESKTOP_ERROR_NOT_FOUND;
  return has_list_view;
}

int FakeDesktop::item_count() { return int(icons.size()); }

bool FakeDesktop::open_shared_buffer() {
  if (shared_buffer_fails) error_ = DESKTOP_ERROR_OUT_OF_MEMORY;
  return !shared_buffer_fails;
}

void FakeDesktop::close_shared_buffer() {}

bool FakeDesktop::item_position(int index, int& x, int& y) {
  // On failure x, y and error_ keep their old values.
  if (index < 0 || index >= int(icons.size()) || index == fail_position_at) return false;
  x = icons[size_t(index)].x;
  y = icons[size_t(index)].y;
  return true;
}

int FakeDesktop::item_text(int index, std::string& text, int size) {
  text.clear();
  if (index < 0 || index >= int(icons.size()) || size <= 0) return -1;
  // One place of size is held back: size 5 cuts "Recycle" to "Recy" and returns 4, while size 1
  // gives an empty text and 0.
  text = icons[size_t(index)].text.substr(0, size_t(size - 1));
  return int(text.size());
}

bool FakeDesktop::set_item_position(int index, int x, int y) {
  if (index < 0 || index >= int(icons.size())) return false;
  icons[size_t(index)].x = x;
  icons[size_t(index)].y = y;
  ++moves;
  return true;
}

void FakeDesktop::reset_display_mode() { ++display_resets; }

}  // namespace plt
