#pragma once
// One player's season: the names and looks of rider and horse, the result of
// every event, the kept replay and photographs, the pasture-challenge
// progress. The live season is `save_data`; a saved season is that record as
// a ".dat" file of SAVE_DATA_SIZE bytes, little-endian, written and read
// field by field.

#include <cstdint>
#include <string>

#include "game/event_mode.h"

inline constexpr std::uint32_t SAVE_MAGIC = 0x5BADD00D;
inline constexpr std::uint32_t SAVE_DATA_SIZE = 3760;
inline constexpr std::uint32_t EVENT_RECORD_SIZE = 276;
inline constexpr std::uint32_t NUM_EVENTS = EVENT_COUNT;
inline constexpr std::uint32_t NUM_CHALLENGE_COURSES = 8;
inline constexpr std::uint32_t VARIANT_PARTS = 5;
inline constexpr std::uint32_t SEASON_NAME_SIZE = 32;
inline constexpr std::uint32_t SEASON_PATH_SIZE = 260;
inline constexpr std::uint32_t SAVE_RESERVED_SIZE = 32;
// Rider and horse names hold letters and spaces only, at most this many
// (the figures' name buffers hold 15 and a NUL).
inline constexpr std::uint32_t SEASON_NAME_MAX_CHARS = 15;
// An event's tries stop counting here, so the count never wraps.
inline constexpr std::uint32_t MAX_EVENT_TRIES = 1000000;
// Run times are kept at most this long (a day, in seconds); no ride lasts it.
inline constexpr float MAX_RUN_TIME = 86400.0f;

// Variant counts of the figures' sets (slot 0, the material's own texture,
// included), in record order: coat, mane, saddle, pad, tail and hat, hair,
// shirt, pants, boots.
inline constexpr std::uint32_t HORSE_VARIANT_COUNTS[VARIANT_PARTS] = {12, 5, 5, 18, 60};
inline constexpr std::uint32_t RIDER_VARIANT_COUNTS[VARIANT_PARTS] = {7, 6, 21, 12, 11};

struct EventRecord {
  std::uint32_t tries = 0;
  std::uint32_t placing = 0;  // 1 to 12; 0 none
  float best_time = 0.0f;     // seconds; 0 none
  std::uint32_t mode = MODE_PRACTICE;
  char picture_name[SEASON_PATH_SIZE] = {};  // "captures\" + stamped name, or empty
};

struct SaveGameData {
  std::uint32_t magic = 0;
  char rider_name[SEASON_NAME_SIZE] = {};
  char horse_name[SEASON_NAME_SIZE] = {};
  std::uint32_t rider_variants[VARIANT_PARTS] = {};  // hat, hair, shirt, pants, boots
  std::uint32_t horse_variants[VARIANT_PARTS] = {};  // coat, mane, saddle, pad, tail
  std::uint32_t current_event = 0;
  EventRecord events[NUM_EVENTS];
  char replay_name[SEASON_PATH_SIZE] = {};
  char save_name[SEASON_PATH_SIZE] = {};
  char portrait_name[SEASON_PATH_SIZE] = {};
  std::uint32_t replay_rider_variants[VARIANT_PARTS] = {};
  std::uint32_t replay_horse_variants[VARIANT_PARTS] = {};
  std::uint32_t challenge_course = 0;
  float challenge_best_times[NUM_CHALLENGE_COURSES] = {};
  std::uint8_t reserved[SAVE_RESERVED_SIZE] = {};
};

extern const float EVENT_PAR_TIMES[NUM_EVENTS];
extern const float CHALLENGE_DEFAULT_TIMES[NUM_CHALLENGE_COURSES];

extern SaveGameData save_data;
extern SaveGameData peek_save_data;
// The live season has changes that are not saved.
extern std::uint8_t save_dirty;

// The file image of a record (the magic as the record holds it).
void encode_save_data(const SaveGameData& data, std::uint8_t out[SAVE_DATA_SIZE]);
void decode_save_data(const std::uint8_t in[SAVE_DATA_SIZE], SaveGameData& data);
// Whether a record read from a file may become the live season: the magic,
// every index, tries and best times within what a season counts, every
// time finite and every name of the allowed shape. When not, says why.
bool save_data_valid(const SaveGameData& data, std::string* why = nullptr);
// Letters and spaces only, at most SEASON_NAME_MAX_CHARS, NUL within the field.
bool season_name_valid(const char* name, std::uint32_t field_size);

void reset_save_data();
void new_game(const char* rider_name, const char* horse_name);
// Event indices outside 0 to 9 read as an empty event and change nothing.
void set_event_mode(std::uint32_t event, std::uint32_t mode);
std::uint32_t get_event_mode(std::uint32_t event);
std::uint32_t event_tries(std::uint32_t event);
float time_to_beat(std::uint32_t event);
void set_best_time(std::uint32_t event, float time);
void record_event_result(std::uint32_t event, float time, std::uint32_t placing, bool disqualified);

// Makes a saved season the live one. A file that cannot be read, is not a
// ".dat" file of the current folder or does not pass save_data_valid leaves
// the live season as it was; the reason goes to the console and to why. The
// season then saves to the file it was read from, whatever name it holds;
// a challenge time no course run gives is reset to the course's default.
bool load_game(const char* file_name, std::string* why = nullptr);
// Writes the live season atomically under its save name (fixed at the first
// save); save_dirty clears only once the file is in place. False, with the
// reason, when it could not be written.
bool save_game(std::string* why = nullptr);
// The picture to show beside a save slot, or null when the file cannot be
// read or is not a valid season; valid until the next peek.
const char* peek_save_picture(const char* file_name);
const char* peek_last_replay_name(const char* file_name);
