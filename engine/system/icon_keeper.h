#pragma once
// Keeps the desktop icon layout across a run: the positions are saved in the
// registry at start and the icons are put back at exit.

#include <cstdint>
#include <string>
#include <vector>

struct IconRecord {
  std::string text;    // the icon's name on the desktop (up to 259 characters)
  std::int32_t x = 0;  // list-view coordinates
  std::int32_t y = 0;
  std::int32_t index = -1;  // item index in the desktop's list view; read icons only
};

using IconList = std::vector<IconRecord>;

// The registry key of the saved layout (under HKEY_CURRENT_USER).
extern const char* const DESKTOP_ICONS_KEY;

// Each of these throws IconKeeperError when a step fails.
struct IconKeeperError {
  unsigned long code;
};

// True when the desktop's list view is there; found once and kept.
bool find_desktop_list_view();
// The current icons, in item order. False when they could not all be read
// (the list is then empty); a desktop without icons reads as true.
bool read_desktop_icons(IconList& out);
void load_saved_icon_positions(IconList& out);
void store_icon_positions(const IconList& icons);
void delete_saved_icon_positions(const IconList& icons);

// Moves each current icon to the first saved record of the same name (exact,
// case-sensitive) and takes that record out of `saved`.
void move_icons_to_saved(const IconList& current, IconList& saved);

// The two entry points. A failure is reported on the console and ends only the
// icon keeping; they never throw.
void save_desktop_icon_positions();
void restore_desktop_icon_positions();
