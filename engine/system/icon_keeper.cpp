/*
 * Saves desktop icon positions in the registry and puts them back, matching icons by their text.
 * Saving reads the desktop and stores the list; restoring reads the desktop, loads the saved list,
 * moves the matching icons and deletes records left without one. The helpers throw IconKeeperError
 * on hard failures, and the two entry points at the end catch it and write the code to the
 * console.
 */
#include "engine/system/icon_keeper.h"

#include "engine/platform/console.h"
#include "engine/platform/desktop_icons.h"
#include "engine/platform/message_box.h"
#include "engine/platform/registry.h"

#include <cstdio>

// Each value under this key is named by an icon's text and holds its position as "x y".
const char* const DESKTOP_ICONS_KEY = "Software\\Tallowin\\Hoofbeat Paddock Circle\\DesktopIconsPos";

namespace {

constexpr int ICON_TEXT_CHARS = 260;
constexpr size_t VALUE_NAME_CHARS = 260;
// Two int values need at most 11 + 1 + 11 = 23 characters, so this leaves room to spare.
constexpr size_t VALUE_DATA_CHARS = 32;

// The list view, once found, is kept for the rest of the run.
bool g_found = false;
// The desktop change count at the last search; a different count makes the cached result stale.
unsigned g_found_on = 0;

[[noreturn]] void fail(unsigned long code) { throw IconKeeperError{code}; }

// Closes a registry key on every way out.
struct OpenKey {
  // Zero means nothing was opened. The destructor also runs while an exception from fail()
  // unwinds, so the key is closed then too.
  plt::RegKey key = 0;
  ~OpenKey() {
    if (key) plt::reg_close_key(key);
  }
};

bool key_missing(long rc) {
  return rc == plt::REG_ERROR_FILE_NOT_FOUND || rc == plt::REG_ERROR_PATH_NOT_FOUND;
}

void report(const IconKeeperError& e) {
  plt::console_printf("Desktop icon keeper failed, error %lu\n", e.code);
}

}  // namespace

// Only success is remembered; after a failed search the next call looks again.
bool find_desktop_list_view() {
  if (g_found && g_found_on == plt::desktop_changes()) return true;
  g_found = plt::desktop().find_list_view();
  g_found_on = plt::desktop_changes();
  return g_found;
}

// Throws when there is no list view, but returns false with an empty list when reading fails
// later. An empty desktop counts as a complete read.
bool read_desktop_icons(IconList& out) {
  out.clear();
  plt::Desktop& d = plt::desktop();
  if (!find_desktop_list_view()) fail(d.last_error());
  const int count = d.item_count();
  if (count <= 0) return true;
  if (!d.open_shared_buffer()) return false;
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    IconRecord r;
    std::string text;
    if (!d.item_position(i, r.x, r.y) || d.item_text(i, text, ICON_TEXT_CHARS) < 0) {
      out.clear();
      complete = false;
      // Leaves the loop instead of returning, so the shared buffer is still closed below.
      break;
    }
    r.text = text;
    // The index addresses the live icon when it is moved, while the text is what identifies it
    // between runs.
    r.index = i;
    out.push_back(r);
  }
  d.close_shared_buffer();
  return complete;
}

void store_icon_positions(const IconList& icons) {
  OpenKey k;
  long rc = plt::reg_create_key(
      DESKTOP_ICONS_KEY, plt::REG_KEY_READ | plt::REG_KEY_CREATE_SUB_KEY | plt::REG_KEY_SET_VALUE, k.key);
  if (rc != plt::REG_ERROR_SUCCESS) fail((unsigned long)rc);
  for (const IconRecord& r : icons) {
    char data[32];
    std::snprintf(data, sizeof data, "%d %d", r.x, r.y);
    rc = plt::reg_set_value(k.key, r.text, data);
    if (rc != plt::REG_ERROR_SUCCESS) fail((unsigned long)rc);
  }
}

void load_saved_icon_positions(IconList& out) {
  out.clear();
  OpenKey k;
  long rc = plt::reg_open_key(DESKTOP_ICONS_KEY, plt::REG_KEY_READ, k.key);
  // Having nothing saved is not an error here: the user is told and the list stays empty, so no
  // icon moves.
  if (key_missing(rc)) {
    plt::message_box(nullptr, "No previously saved icon postions where found.",
                     "Unable to restore icon positions", plt::MessageBoxKind::error);
    return;
  }
  if (rc != plt::REG_ERROR_SUCCESS) fail((unsigned long)rc);
  for (std::uint32_t i = 0;; ++i) {
    std::string name, data;
    rc = plt::reg_enum_value(k.key, i, name, VALUE_NAME_CHARS, data, VALUE_DATA_CHARS);
    if (rc == plt::REG_ERROR_NO_MORE_ITEMS) break;
    // A value too long for the buffers is not fatal; whatever was returned goes on to the number
    // check below.
    if (rc != plt::REG_ERROR_SUCCESS && rc != plt::REG_ERROR_MORE_DATA) {
      out.clear();
      fail((unsigned long)rc);
    }
    IconRecord r;
    // A value that does not hold two numbers gives no position.
    if (std::sscanf(data.c_str(), "%d %d", &r.x, &r.y) != 2) continue;
    r.text = name;
    out.push_back(r);
  }
}

void delete_saved_icon_positions(const IconList& icons) {
  OpenKey k;
  long rc = plt::reg_open_key(DESKTOP_ICONS_KEY, plt::REG_KEY_SET_VALUE, k.key);
  if (key_missing(rc)) return;
  if (rc != plt::REG_ERROR_SUCCESS) fail((unsigned long)rc);
  for (const IconRecord& r : icons) {
    rc = plt::reg_delete_value(k.key, r.text);
    // A value that is already gone is as good as deleted.
    if (rc != plt::REG_ERROR_SUCCESS && rc != plt::REG_ERROR_FILE_NOT_FOUND) fail((unsigned long)rc);
  }
}

// Each match uses up its saved record, so what remains in saved belongs to no current icon. If two
// icons share a text, the first takes the first record and the second takes the next one, if any.
void move_icons_to_saved(const IconList& current, IconList& saved) {
  plt::Desktop& d = plt::desktop();
  for (const IconRecord& icon : current) {
    for (size_t i = 0; i < saved.size(); ++i) {
      if (saved[i].text != icon.text) continue;
      d.set_item_position(icon.index, saved[i].x, saved[i].y);
      saved.erase(saved.begin() + long(i));
      // The erase shifts the later records down, and this icon is done, so the search must not go
      // on with the old index.
      break;
    }
  }
}

void save_desktop_icon_positions() {
  try {
    IconList icons;
    // The result can be ignored: a failed read leaves the list empty, so no stored position is
    // overwritten.
    read_desktop_icons(icons);
    store_icon_positions(icons);
  } catch (const IconKeeperError& e) {
    report(e);
  }
}

void restore_desktop_icon_positions() {
  try {
    IconList current, saved;
    const bool complete = read_desktop_icons(current);
    load_saved_icon_positions(saved);
    // Must run before the deletion, since it takes the records still in use out of saved.
    move_icons_to_saved(current, saved);
    // Records of icons that are gone are dropped, but only when the whole
    // desktop was read: a failed read is no sign that the icons are gone.
    if (!saved.empty() && complete) delete_saved_icon_positions(saved);
    plt::desktop().reset_display_mode();
  } catch (const IconKeeperError& e) {
    report(e);
  }
}
