#pragma once
// The desktop's icon list: item count, positions and texts, moving an item,
// and going back to the stored display mode. Linux has no desktop list view,
// so the platform's desktop finds none; tests install a fake desktop.

#include <string>
#include <vector>

namespace plt {

constexpr unsigned long DESKTOP_ERROR_NOT_FOUND = 1400;  // no such window
constexpr unsigned long DESKTOP_ERROR_OUT_OF_MEMORY = 8;

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Finds the desktop's list view; false (with last_error set) when absent.
  virtual bool find_list_view() = 0;
  virtual int item_count() = 0;
  // A buffer the desktop can write its answers into; false when it cannot be made.
  virtual bool open_shared_buffer() = 0;
  virtual void close_shared_buffer() = 0;
  virtual bool item_position(int index, int& x, int& y) = 0;
  // The item's text cut to size - 1 characters; its length, or -1 on failure.
  virtual int item_text(int index, std::string& text, int size) = 0;
  virtual bool set_item_position(int index, int x, int y) = 0;
  // Returns the display to the mode stored for the user.
  virtual void reset_display_mode() = 0;
  virtual unsigned long last_error() const = 0;
};

// The major version of the Windows that keeps a desktop icon list needing
// the keeper (4); this platform is none, so always 0.
unsigned windows_major_version();

// The desktop in use: the platform's own unless a test installed another.
Desktop& desktop();
// nullptr puts the platform's desktop back.
void set_desktop(Desktop* d);
// Counts the calls of set_desktop, so what was found on one desktop is not
// taken for another.
unsigned desktop_changes();

// A desktop held in memory, for tests.
class FakeDesktop : public Desktop {
 public:
  struct Icon {
    std::string text;
    int x = 0;
    int y = 0;
  };

  std::vector<Icon> icons;
  bool has_list_view = true;
  bool shared_buffer_fails = false;
  int fail_position_at = -1;  // item index whose position query fails
  int display_resets = 0;
  int moves = 0;

  bool find_list_view() override;
  int item_count() override;
  bool open_shared_buffer() override;
  void close_shared_buffer() override;
  bool item_position(int index, int& x, int& y) override;
  int item_text(int index, std::string& text, int size) override;
  bool set_item_position(int index, int x, int y) override;
  void reset_display_mode() override;
  unsigned long last_error() const override { return error_; }

 private:
  unsigned long error_ = 0;
};

}  // namespace plt
