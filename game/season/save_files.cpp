/*
 * Builds, checks and splits stamped file names, and lists, replaces and deletes the files that
 * carry them. build_stamped_name and is_stamped_name agree on one strict shape, and the deletions
 * that work from a wildcard rest on that check, so a file named otherwise is left alone.
 * find_save_files clears leftovers and then refills the shared save_list. clean_orphan_files works
 * from the season files themselves, not from save_list, and settles what is kept before it deletes
 * anything.
 */
#include "game/season/save_files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"

SaveListEntry save_list[MAX_SAVE_SLOTS];

namespace {

constexpr std::uint32_t STAMP_DIGITS = 14;
constexpr std::uint32_t STAMP_DATE_DIGITS = 8;
constexpr const char* SAVE_PATTERN = "*.dat";
constexpr const char* REPLAY_PATTERN = "*.rpl";
constexpr const char* PICTURE_PATTERN = "*.bmp";
// What an interrupted atomic replace of a season or a replay leaves behind.
constexpr const char* TEMPORARY_PATTERN = "*.tmp";
constexpr const char* TEMPORARY_SUFFIXES[] = {".dat.tmp", ".rpl.tmp"};
constexpr const char* CAPTURES_FOLDER = "textures\\captures\\";
constexpr const char* TEXTURES_FOLDER = "textures\\";
// A captured picture's file: its texture name followed by this.
constexpr const char* PICTURE_FILE_SUFFIX = "_0.bmp";

bool name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' '; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// A name part of a stamped name: letters and spaces, at most
// SEASON_NAME_MAX_CHARS, ended by '_'. Returns the position after the '_'.
const char* stamped_part(const char* p) {
  // The sixteenth character fails the part at once. An empty part passes, because the '_' may come
  // first.
  std::uint32_t n = 0;
  while (name_char(*p)) {
    if (++n > SEASON_NAME_MAX_CHARS) return nullptr;
    ++p;
  }
  return *p == '_' ? p + 1 : nullptr;
}

// The limit counts the characters kept, not those read: "Mary-Ann2" gives "MaryAnn". The result is
// thus a part that stamped_part accepts.
std::string filtered_name(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p && out.size() < SEASON_NAME_MAX_CHARS; ++p)
    if (name_char(*p)) out += *p;
  return out;
}

// Cuts the text to size - 1 characters. size must be at least 1, since size - 1 would wrap at
// zero.
void copy_bounded(char* out, std::size_t size, const char* from, std::size_t length) {
  const std::size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(out, from, n);
  out[n] = '\0';
}

// The text of a fixed field, up to its NUL or its end.
std::string field_text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace

// Ann and Star give a name like "Ann_Star_07042003153012.dat". Zero padding holds the digits at
// the fourteen that is_stamped_name counts. The two parts, the digits and the underscores take at
// most 46 characters, which leaves ample room for a suffix.
void build_stamped_name(const char* first, const char* second, char out[STAMPED_NAME_SIZE],
                        const char* suffix) {
  const LocalTime t = local_time();
  std::snprintf(out, STAMPED_NAME_SIZE, "%s_%s_%2.2u%2.2u%4.4u%2.2u%2.2u%2.2u%s",
                filtered_name(first).c_str(), filtered_name(second).c_str(), t.month, t.day, t.year, t.hour,
                t.minute, t.second, suffix ? suffix : "");
}

// Stricter than parse_stamped_name, because the clean-ups delete by its answer: nothing may stand
// before, between or after the expected pieces, and the suffix must match in case too.
bool is_stamped_name(const char* name, const char* suffix) {
  if (!name || !suffix) return false;
  const char* p = stamped_part(name);
  if (p) p = stamped_part(p);
  if (!p) return false;
  // The NUL of a short name is not a digit, so the loop leaves before it could read past the end.
  for (std::uint32_t i = 0; i < STAMP_DIGITS; ++i, ++p)
    if (!digit(*p)) return false;
  return std::strcmp(p, suffix) == 0;
}

// Meant for display, so looser than is_stamped_name: the parts may hold other characters, and
// whatever follows the eight date digits is ignored. "Ann_Star_07042003153012.dat" gives "Ann",
// "Star" and "07/04/2003".
bool parse_stamped_name(const char* name, char rider[STAMP_PART_SIZE], char horse[STAMP_PART_SIZE],
                        char date[STAMP_DATE_SIZE]) {
  if (!name) name = "";
  rider[0] = horse[0] = date[0] = '\0';
  const char* first = std::strchr(name, '_');
  const char* second = first ? std::strchr(first + 1, '_') : nullptr;
  // Each part must be shorter than its output buffer, so a stamped name is split without being
  // cut.
  bool stamped = second && static_cast<std::size_t>(first - name) < STAMP_PART_SIZE &&
                 static_cast<std::size_t>(second - first - 1) < STAMP_PART_SIZE;
  for (std::uint32_t i = 0; stamped && i < STAMP_DATE_DIGITS; ++i)
    if (!digit(second[1 + i])) stamped = false;
  if (!stamped) {
    copy_bounded(rider, STAMP_PART_SIZE, name, std::strlen(name));
    return false;
  }
  copy_bounded(rider, STAMP_PART_SIZE, name, static_cast<std::size_t>(first - name));
  copy_bounded(horse, STAMP_PART_SIZE, first + 1, static_cast<std::size_t>(second - first - 1));
  const char* d = second + 1;
  std::snprintf(date, STAMP_DATE_SIZE, "%.2s/%.2s/%.4s", d, d + 2, d + 4);
  return true;
}

void remove_stale_temporary_files() {
  FileSystem* fs = Engine::file_system;
  if (!fs) return;
  for (const FileEntry& f : fs->list_files("", TEMPORARY_PATTERN)) {
    bool ours = false;
    // The wildcard also finds temporary files of other origin; only a full stamped name with one
    // of the two suffixes is removed.
    for (const char* suffix : TEMPORARY_SUFFIXES) ours = ours || is_stamped_name(f.name.c_str(), suffix);
    std::string reason;
    if (ours && !fs->remove_file(f.name.c_str(), &reason)) console_printf("%s\n", reason.c_str());
  }
}

// All entries are cleared first, so the slots past the returned count read as empty, also when
// there is no file system.
std::uint32_t find_save_files() {
  for (SaveListEntry& e : save_list) e = SaveListEntry{};
  FileSystem* fs = Engine::file_system;
  if (!fs) return 0;
  remove_stale_temporary_files();
  std::uint32_t count = 0;
  for (const FileEntry& f : fs->list_files("", SAVE_PATTERN)) {
    if (count == MAX_SAVE_SLOTS) break;
    // A name that would not fit with its NUL is passed over without using up a slot.
    if (f.name.size() >= SEASON_PATH_SIZE) continue;
    SaveListEntry& e = save_list[count++];
    std::memcpy(e.file_name, f.name.c_str(), f.name.size() + 1);
    e.write_time_low = static_cast<std::uint32_t>(f.write_time);
    e.write_time_high = static_cast<std::uint32_t>(f.write_time >> 32);
  }
  return count;
}

// The new file is in place before the old one goes, so a failed save leaves the slot's season on
// disk.
bool save_game_over_slot(const char* slot_file_name, std::string* why) {
  if (!save_game(why)) return false;
  // The comparison has to follow save_game, which gives a season its save_name at the first save.
  // Deleting without it could remove the file just written.
  if (!slot_file_name || !slot_file_name[0] || same_file_name(slot_file_name, save_data.save_name))
    return true;
  std::string reason;
  // A slot file that stays behind is only reported: the season itself is saved, so the result is
  // still true.
  if (!Engine::file_system->remove_file(slot_file_name, &reason)) console_printf("%s\n", reason.c_str());
  return true;
}

// Gathers candidates, then the names in use, and deletes last, so the early return on an
// unreadable season happens while every file is still there. Seasons beyond MAX_SAVE_SLOTS count
// as well.
void clean_orphan_files() {
  FileSystem* fs = Engine::file_system;
  if (!fs) return;
  const std::vector<FileEntry> saves = fs->list_files("", SAVE_PATTERN);
  if (saves.empty()) return;

  struct Candidate {
    std::string name;  // as kept names are compared
    std::string file;  // as it is deleted
  };
  std::vector<Candidate> candidates;
  for (const FileEntry& f : fs->list_files("", REPLAY_PATTERN))
    if (is_stamped_name(f.name.c_str(), ".rpl")) candidates.push_back({f.name, f.name});
  for (const FileEntry& f : fs->list_files(CAPTURES_FOLDER, PICTURE_PATTERN))
    if (is_stamped_name(f.name.c_str(), PICTURE_FILE_SUFFIX)) {
      // Records name a picture from "captures\" on, while deletion needs the path from "textures\"
      // on, hence the two forms in a candidate.
      const std::string texture_name = std::string(CAPTURES_PREFIX) + f.name;
      candidates.push_back({texture_name, TEXTURES_FOLDER + texture_name});
    }

  std::vector<std::string> kept;
  for (const FileEntry& f : saves) {
    File* file = fs->open(f.name.c_str(), "rb");
    std::uint8_t bytes[SAVE_DATA_SIZE];
    const bool whole =
        file && file->size() == SAVE_DATA_SIZE && file->read(bytes, SAVE_DATA_SIZE) == SAVE_DATA_SIZE;
    fs->close(file);
    SaveGameData record;
    if (whole) decode_save_data(bytes, record);
    // Only size and magic are tested here, not save_data_valid, so a season that load_game would
    // refuse still protects the files it names.
    if (!whole || record.magic != SAVE_MAGIC) {
      console_printf("Clean-up skipped: %s cannot be read as a season\n", f.name.c_str());
      return;
    }
    // The record is unvalidated and its fields may lack a NUL, so they are read with a bound.
    const std::string replay = field_text(record.replay_name, SEASON_PATH_SIZE);
    if (!replay.empty()) kept.push_back(replay);
    const std::string portrait = field_text(record.portrait_name, SEASON_PATH_SIZE);
    if (!portrait.empty()) kept.push_back(portrait + PICTURE_FILE_SUFFIX);
    for (const EventRecord& e : record.events) {
      const std::string picture = field_text(e.picture_name, SEASON_PATH_SIZE);
      if (!picture.empty()) kept.push_back(picture + PICTURE_FILE_SUFFIX);
    }
  }

  for (const Candidate& c : candidates) {
    bool keep = false;
    for (const std::string& k : kept) keep = keep || k == c.name;
    std::string reason;
    if (!keep && !fs->remove_file(c.file.c_str(), &reason)) console_printf("%s\n", reason.c_str());
  }
}
