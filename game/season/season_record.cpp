/*
 * Holds the live season and moves it between memory, the player's figures and its file. Event
 * results change save_data and mark it dirty; a saved file is the field-by-field image that
 * encode_save_data and decode_save_data agree on. Loading and peeking both read into a local
 * record and validate it before they touch a shared one, so a bad file changes neither save_data
 * nor peek_save_data. Saving works on a copy too, which becomes the live season once the file has
 * been replaced.
 */
#include "game/season/season_record.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/file/memory_file.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "engine/util/byte_order.h"
#include "engine/util/byte_writer.h"
#include "game/season/save_files.h"
#include "game/season/season_figures.h"

const float EVENT_PAR_TIMES[NUM_EVENTS] = {20.0f,  21.0f,  20.0f,  19.25f, 18.7f,
                                           18.15f, 17.75f, 17.25f, 17.0f,  15.75f};
const float CHALLENGE_DEFAULT_TIMES[NUM_CHALLENGE_COURSES] = {100.0f, 22.0f, 18.0f, 18.0f,
                                                              12.0f,  20.0f, 32.0f, 140.0f};

SaveGameData save_data;
SaveGameData peek_save_data;
std::uint8_t save_dirty = 0;

namespace {

// A best time at or below this is not a time to beat.
constexpr float MIN_TIME_TO_BEAT = 12.0f;
constexpr std::uint32_t FIRST_CHALLENGE_COURSE = 1;
constexpr const char* SEASON_FILE_SUFFIX = ".dat";

// Writes the full width of the field, whatever the length of its text, so that the fields after it
// keep their offsets.
void put_chars(LittleEndianWriter& w, const char* field, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) w.u8(static_cast<std::uint8_t>(field[i]));
}

void put_u32s(LittleEndianWriter& w, const std::uint32_t* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) w.u32(v[i]);
}

// Reads fields in order from a buffer the caller has sized.
struct FieldReader {
  // Next unread byte. Nothing checks it against an end, so the buffer must hold all that is read.
  const std::uint8_t* p;
  std::uint32_t u32() {
    const std::uint32_t v = read_le32(p);
    p += 4;
    return v;
  }
  float f32() {
    const float v = read_le_f32(p);
    p += 4;
    return v;
  }
  void chars(char* field, std::size_t size) {
    std::memcpy(field, p, size);
    p += size;
  }
  void u32s(std::uint32_t* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) v[i] = u32();
  }
};

// Lets a check report and fail in one return statement; callers that want no reason pass null.
bool refuse(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

std::string seconds_text(float t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(t));
  return text;
}

// No course is ridden in less (seconds).
constexpr float MIN_CHALLENGE_TIME = 1.0f;

// A completed course's time beat the time to beat, which starts at the
// course's default and only falls.
bool challenge_time_valid(std::uint32_t course, float t) {
  return t >= MIN_CHALLENGE_TIME && t <= CHALLENGE_DEFAULT_TIMES[course];
}

// A run's time as the season keeps it.
float kept_run_time(float t) { return std::fmin(std::fmax(t, 0.0f), MAX_RUN_TIME); }

// A name the season can be saved under: a ".dat" file of the current folder
// (no folder part; the suffix in either case, as the list finds it) that
// fits the record's field.
bool season_file_name(const char* name) {
  if (!name || std::strpbrk(name, "/\\")) return false;
  const std::size_t n = strnlen(name, SEASON_PATH_SIZE);
  const std::size_t suffix = std::strlen(SEASON_FILE_SUFFIX);
  // A length of SEASON_PATH_SIZE means the name does not fit with its NUL; the other test refuses
  // a bare ".dat".
  if (n == SEASON_PATH_SIZE || n <= suffix) return false;
  for (std::size_t i = 0; i < suffix; ++i)
    if (std::tolower(static_cast<unsigned char>(name[n - suffix + i])) != SEASON_FILE_SUFFIX[i]) return false;
  return true;
}

bool terminated(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

// Empty, or "captures\" followed by a bare stamped name without suffix.
bool picture_name_valid(const char* field) {
  if (!terminated(field, SEASON_PATH_SIZE)) return false;
  if (!field[0]) return true;
  const std::size_t prefix = std::strlen(CAPTURES_PREFIX);
  return std::strncmp(field, CAPTURES_PREFIX, prefix) == 0 && is_stamped_name(field + prefix, "");
}

bool file_name_valid(const char* field, const char* suffix) {
  return terminated(field, SEASON_PATH_SIZE) && (!field[0] || is_stamped_name(field, suffix));
}

// Each part has its own count, so v and counts must belong to the same figure, in the same order.
bool variants_valid(const std::uint32_t* v, const std::uint32_t* counts) {
  for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i)
    if (v[i] >= counts[i]) return false;
  return true;
}

// The one bounds check for the functions that take an event index; they treat null as an event
// that does not exist.
EventRecord* event_at(std::uint32_t event) { return event < NUM_EVENTS ? &save_data.events[event] : nullptr; }

// Clearing the whole field first supplies the NUL and leaves no remains of an earlier name for the
// file.
void copy_name(char* field, const char* name) {
  std::memset(field, 0, SEASON_NAME_SIZE);
  if (name) std::memcpy(field, name, strnlen(name, SEASON_NAME_SIZE - 1));
}

// Reads a whole season file into bytes; false when it cannot be opened or
// is not exactly one record long.
bool read_season_file(const char* file_name, std::uint8_t bytes[SAVE_DATA_SIZE], std::string* why) {
  FileSystem* fs = Engine::file_system;
  File* file = fs && file_name ? fs->open(file_name, "rb") : nullptr;
  if (!file) {
    console_printf("Unable to open Game File\n");
    return refuse(why, std::string("cannot open ") + (file_name ? file_name : "(no name)"));
  }
  // The real size is asked for as well as the count read, because a longer file would also fill
  // the buffer completely.
  const std::uint32_t size = file->size();
  const std::uint32_t got = file->read(bytes, SAVE_DATA_SIZE);
  fs->close(file);
  if (size != SAVE_DATA_SIZE || got != SAVE_DATA_SIZE)
    return refuse(why, std::string(file_name) + ": " + std::to_string(size) + " bytes, a season has " +
                           std::to_string(SAVE_DATA_SIZE));
  return true;
}

// Writes the replay of the horse's recorded run under a new stamped name and
// keeps that name only once the file is written whole.
void write_season_replay() {
  char name[STAMPED_NAME_SIZE];
  build_stamped_name(save_data.rider_name, save_data.horse_name, name, ".rpl");
  // The run is written to memory first, so an incomplete one is noticed before any file on disk is
  // touched.
  MemoryFile image;
  std::uint32_t expected = 0;
  const std::uint32_t written = write_figure_replay(image, expected);
  std::string why;
  FileSystem* fs = Engine::file_system;
  remove_stale_temporary_files();
  if (!fs) why = "no file system";
  else if (written == 0 || written != expected || image.bytes().size() != expected)
    why = "no complete recorded run to write";
  else if (fs->replace_file(name, image.bytes(), &why)) {
    std::memcpy(save_data.replay_name, name, sizeof name);
    // The looks are stored with the replay, since the season's own variants may change afterwards
    // while the replay should still show the figures as they rode.
    std::memcpy(save_data.replay_horse_variants, save_data.horse_variants, sizeof save_data.horse_variants);
    std::memcpy(save_data.replay_rider_variants, save_data.rider_variants, sizeof save_data.rider_variants);
    return;
  }
  console_printf("Unable to open Replay File\n");
  console_printf("%s\n", why.c_str());
}

}  // namespace

// The order of writes is the file format and must match decode_save_data. The sizes add up to
// SAVE_DATA_SIZE: 112 bytes up to current_event, ten events of 276, three paths of 260, 40 for the
// replay variants, 36 for the challenge and 32 reserved make 3760. The final copy relies on that
// sum.
void encode_save_data(const SaveGameData& d, std::uint8_t out[SAVE_DATA_SIZE]) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(SAVE_DATA_SIZE);
  LittleEndianWriter w(bytes);
  w.u32(d.magic);
  put_chars(w, d.rider_name, SEASON_NAME_SIZE);
  put_chars(w, d.horse_name, SEASON_NAME_SIZE);
  put_u32s(w, d.rider_variants, VARIANT_PARTS);
  put_u32s(w, d.horse_variants, VARIANT_PARTS);
  w.u32(d.current_event);
  for (const EventRecord& e : d.events) {
    w.u32(e.tries);
    w.u32(e.placing);
    w.f32(e.best_time);
    w.u32(e.mode);
    put_chars(w, e.picture_name, SEASON_PATH_SIZE);
  }
  put_chars(w, d.replay_name, SEASON_PATH_SIZE);
  put_chars(w, d.save_name, SEASON_PATH_SIZE);
  put_chars(w, d.portrait_name, SEASON_PATH_SIZE);
  put_u32s(w, d.replay_rider_variants, VARIANT_PARTS);
  put_u32s(w, d.replay_horse_variants, VARIANT_PARTS);
  w.u32(d.challenge_course);
  w.f32s(d.challenge_best_times, NUM_CHALLENGE_COURSES);
  for (std::uint8_t b : d.reserved) w.u8(b);
  std::memcpy(out, bytes.data(), SAVE_DATA_SIZE);
}

// Takes the bytes as they come and checks nothing: indices may be out of range, floats not finite
// and texts unterminated until save_data_valid has passed the record.
void decode_save_data(const std::uint8_t in[SAVE_DATA_SIZE], SaveGameData& d) {
  FieldReader r{in};
  d.magic = r.u32();
  r.chars(d.rider_name, SEASON_NAME_SIZE);
  r.chars(d.horse_name, SEASON_NAME_SIZE);
  r.u32s(d.rider_variants, VARIANT_PARTS);
  r.u32s(d.horse_variants, VARIANT_PARTS);
  d.current_event = r.u32();
  for (EventRecord& e : d.events) {
    e.tries = r.u32();
    e.placing = r.u32();
    e.best_time = r.f32();
    e.mode = r.u32();
    r.chars(e.picture_name, SEASON_PATH_SIZE);
  }
  r.chars(d.replay_name, SEASON_PATH_SIZE);
  r.chars(d.save_name, SEASON_PATH_SIZE);
  r.chars(d.portrait_name, SEASON_PATH_SIZE);
  r.u32s(d.replay_rider_variants, VARIANT_PARTS);
  r.u32s(d.replay_horse_variants, VARIANT_PARTS);
  d.challenge_course = r.u32();
  for (float& t : d.challenge_best_times) t = r.f32();
  // The reserved bytes are carried through, so loading and saving a season preserves them.
  std::memcpy(d.reserved, r.p, SAVE_RESERVED_SIZE);
}

bool season_name_valid(const char* name, std::uint32_t field_size) {
  for (std::uint32_t i = 0; i < field_size; ++i) {
    const char c = name[i];
    // The NUL is looked for before the length is tested, so fifteen letters with the NUL at index
    // 15 pass and a sixteenth letter fails. An empty name passes.
    if (c == '\0') return true;
    if (i >= SEASON_NAME_MAX_CHARS) return false;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ')) return false;
  }
  return false;
}

// Stops at the first failure, so why names one problem. The index checks matter most: variants,
// current_event and challenge_course are plain numbers from the file that select entries in
// tables.
bool save_data_valid(const SaveGameData& d, std::string* why) {
  if (d.magic != SAVE_MAGIC) return refuse(why, "not a saved season (bad magic)");
  if (!season_name_valid(d.rider_name, SEASON_NAME_SIZE)) return refuse(why, "bad rider name");
  if (!season_name_valid(d.horse_name, SEASON_NAME_SIZE)) return refuse(why, "bad horse name");
  if (!variants_valid(d.rider_variants, RIDER_VARIANT_COUNTS) ||
      !variants_valid(d.replay_rider_variants, RIDER_VARIANT_COUNTS))
    return refuse(why, "rider variant out of range");
  if (!variants_valid(d.horse_variants, HORSE_VARIANT_COUNTS) ||
      !variants_valid(d.replay_horse_variants, HORSE_VARIANT_COUNTS))
    return refuse(why, "horse variant out of range");
  if (d.current_event >= NUM_EVENTS) return refuse(why, "current event out of range");
  if (d.challenge_course >= NUM_CHALLENGE_COURSES) return refuse(why, "challenge course out of range");
  for (std::uint32_t i = 0; i < NUM_EVENTS; ++i) {
    const EventRecord& e = d.events[i];
    const std::string which = "event " + std::to_string(i) + ": ";
    if (e.placing > MAX_PLACING) return refuse(why, which + "placing out of range");
    if (e.mode >= EVENT_MODE_COUNT) return refuse(why, which + "mode out of range");
    if (e.tries > MAX_EVENT_TRIES)
      return refuse(why, which + std::to_string(e.tries) + " tries, more than a season counts");
    // This precedes the range tests because a NaN compares false with both limits and would slip
    // through them.
    if (!std::isfinite(e.best_time)) return refuse(why, which + "best time not finite");
    if (e.best_time < 0.0f) return refuse(why, which + "negative best time " + seconds_text(e.best_time));
    if (e.best_time > MAX_RUN_TIME)
      return refuse(why, which + "best time " + seconds_text(e.best_time) + ", longer than any run");
    if (!picture_name_valid(e.picture_name)) return refuse(why, which + "bad picture name");
  }
  // Only finiteness is required here. A finite time outside its course's range does not cost the
  // player the season; load_game resets it.
  for (float t : d.challenge_best_times)
    if (!std::isfinite(t)) return refuse(why, "challenge time not finite");
  if (!file_name_valid(d.replay_name, ".rpl")) return refuse(why, "bad replay name");
  // Any season file's name: a copied or renamed season keeps its own.
  if (!terminated(d.save_name, SEASON_PATH_SIZE) || (d.save_name[0] && !season_file_name(d.save_name)))
    return refuse(why, "bad save name");
  if (!picture_name_valid(d.portrait_name)) return refuse(why, "bad portrait name");
  return true;
}

// Clears save_name too, so the next save builds a new stamped name instead of writing over the
// previous season's file.
void reset_save_data() {
  save_data = SaveGameData{};
  save_dirty = 0;
}

// The reset has to come first, since it wipes the whole record, names included. The challenge
// times must be filled in because their zero default is below what challenge_time_valid accepts.
void new_game(const char* rider_name, const char* horse_name) {
  reset_save_data();
  copy_name(save_data.rider_name, rider_name);
  copy_name(save_data.horse_name, horse_name);
  std::memcpy(save_data.challenge_best_times, CHALLENGE_DEFAULT_TIMES, sizeof CHALLENGE_DEFAULT_TIMES);
  save_data.challenge_course = FIRST_CHALLENGE_COURSE;
}

// The mode is stored unchecked. It must be below EVENT_MODE_COUNT, or save_data_valid will refuse
// the season once saved.
void set_event_mode(std::uint32_t event, std::uint32_t mode) {
  if (EventRecord* e = event_at(event)) e->mode = mode;
}

std::uint32_t get_event_mode(std::uint32_t event) {
  const EventRecord* e = event_at(event);
  return e ? e->mode : MODE_PRACTICE;
}

std::uint32_t event_tries(std::uint32_t event) {
  const EventRecord* e = event_at(event);
  return e ? e->tries : 0;
}

// Event 3 has a par of 19.25: a best time of 18.4 is returned as it is, while 11.5, or 0 after
// nothing but disqualifications, gives 19.25. An index out of range gets the par of event 0.
float time_to_beat(std::uint32_t event) {
  if (event >= NUM_EVENTS) return EVENT_PAR_TIMES[0];
  const EventRecord& e = save_data.events[event];
  if (e.tries != 0 && e.best_time > MIN_TIME_TO_BEAT) return e.best_time;
  return EVENT_PAR_TIMES[event];
}

void set_best_time(std::uint32_t event, float time) {
  save_dirty = 1;
  time = kept_run_time(time);
  EventRecord* e = event_at(event);
  // Zero stands for no time yet and would otherwise win against every real one. An event without a
  // recorded try keeps its time unset.
  if (e && e->tries != 0 && (e->best_time == 0.0f || e->best_time > time)) e->best_time = time;
}

// Counts the try, then goes on to placing, looks and replay only for a first-try disqualification
// or a run that sets or equals the best time. The kept placing and replay therefore belong to the
// same run.
void record_event_result(std::uint32_t event, float time, std::uint32_t placing, bool disqualified) {
  EventRecord* e = event_at(event);
  if (!e) return;
  if (e->tries < MAX_EVENT_TRIES) e->tries += 1;
  save_dirty = 1;
  time = kept_run_time(time);
  if (disqualified) {
    // The count already includes this try, so 1 means the first. A later disqualification adds to
    // the tries and leaves the rest alone; a first one sets the placing but no best time.
    if (e->tries != 1) return;
  } else {
    e->best_time = e->best_time <= 0.0f ? time : std::fmin(e->best_time, time);
    // best_time now holds either the old best or this time, so exact comparison is sound. With a
    // best of 18.4, a run of 19.0 stops here, while another 18.4 goes on and replaces placing and
    // replay.
    if (e->best_time != time) return;
  }
  e->placing = placing;
  // Must precede write_season_replay, which copies the replay's variants from the record.
  take_over_figure_variants(save_data);
  if (time > 0.0f) write_season_replay();
}

// The steps run on a local record and each depends on ok, so the first failure skips the rest and
// its reason is the one reported.
bool load_game(const char* file_name, std::string* why) {
  std::uint8_t bytes[SAVE_DATA_SIZE];
  std::string reason;
  SaveGameData loaded;
  bool ok = read_season_file(file_name, bytes, &reason);
  // A successful read implies that file_name is not null, which the text built below relies on.
  if (ok && !season_file_name(file_name)) {
    ok = false;
    reason = std::string(file_name) + ": not a file name of the save folder";
  }
  if (ok) {
    decode_save_data(bytes, loaded);
    ok = save_data_valid(loaded, &reason);
    if (!ok) reason = std::string(file_name) + ": " + reason;
  }
  if (!ok) {
    console_printf("Season not loaded: %s\n", reason.c_str());
    return refuse(why, reason);
  }
  // A file copied or renamed still holds the name it was saved under; the
  // season goes back to this file, never to that name.
  std::memset(loaded.save_name, 0, sizeof loaded.save_name);
  // season_file_name has bounded the length below the field size, and the cleared field supplies
  // the NUL.
  std::memcpy(loaded.save_name, file_name, std::strlen(file_name));
  for (std::uint32_t i = 0; i < NUM_CHALLENGE_COURSES; ++i)
    if (!challenge_time_valid(i, loaded.challenge_best_times[i])) {
      console_printf("%s: challenge course %u time %s out of range, reset to %s\n", file_name, i,
                          seconds_text(loaded.challenge_best_times[i]).c_str(),
                          seconds_text(CHALLENGE_DEFAULT_TIMES[i]).c_str());
      loaded.challenge_best_times[i] = CHALLENGE_DEFAULT_TIMES[i];
    }
  // From here on nothing can fail. The figures are set from the new record, as the next save_game
  // would otherwise copy their old looks over it.
  save_data = loaded;
  apply_season_to_figures(save_data);
  save_dirty = 0;
  return true;
}

// The figures hold the current looks, so they are read back before the record is written.
bool save_game(std::string* why) {
  take_over_figure_variants(save_data);
  // Name and magic go into a copy, so a failed first save leaves save_name empty and the next
  // attempt builds a fresh stamp.
  SaveGameData out = save_data;
  if (!out.save_name[0])
    build_stamped_name(out.rider_name, out.horse_name, out.save_name, SEASON_FILE_SUFFIX);
  out.magic = SAVE_MAGIC;
  std::uint8_t bytes[SAVE_DATA_SIZE];
  encode_save_data(out, bytes);
  std::string reason;
  FileSystem* fs = Engine::file_system;
  remove_stale_temporary_files();
  if (!fs) reason = "no file system";
  else if (fs->replace_file(out.save_name, bytes, &reason)) {
    // Keeps the name used, so that later saves replace this same file.
    save_data = out;
    save_dirty = 0;
    return true;
  }
  console_printf("Unable to open Game File\n");
  console_printf("%s\n", reason.c_str());
  return refuse(why, reason);
}

namespace {

// A valid season file read into peek_save_data.
bool peek_season(const char* file_name) {
  std::uint8_t bytes[SAVE_DATA_SIZE];
  SaveGameData peeked;
  if (!read_season_file(file_name, bytes, nullptr)) return false;
  decode_save_data(bytes, peeked);
  if (!save_data_valid(peeked)) return false;
  peek_save_data = peeked;
  return true;
}

}  // namespace

const char* peek_save_picture(const char* file_name) {
  if (!peek_season(file_name)) return nullptr;
  std::uint32_t shown = 0;
  // Searches from the last event down, so pictures for events 2 and 5 show that of 5. The index is
  // unsigned and stops at 1; event 0 is covered by the initial value of shown.
  for (std::uint32_t i = NUM_EVENTS - 1; i >= 1; --i)
    if (peek_save_data.events[i].picture_name[0]) {
      shown = i;
      break;
    }
  const char* picture = peek_save_data.events[shown].picture_name;
  return picture[0] ? picture : DEFAULT_SAVE_PICTURE;
}

// Null means the season could not be read, an empty string that it has no replay. The pointer
// leads into peek_save_data, so the next successful peek overwrites the text.
const char* peek_last_replay_name(const char* file_name) {
  return peek_season(file_name) ? peek_save_data.replay_name : nullptr;
}
