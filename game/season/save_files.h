#pragma once
// Names built from the rider's and the horse's names and the local time, the
// list of saved seasons the slot menus show, and the shutdown clean-up of
// replays and photographs no saved season names.

#include <cstdint>
#include <string>

#include "game/season/season_record.h"

inline constexpr std::uint32_t MAX_SAVE_SLOTS = 6;
inline constexpr std::uint32_t STAMPED_NAME_SIZE = SEASON_PATH_SIZE;
// The parser's outputs: a name part (NUL included) and "MM/DD/YYYY".
inline constexpr std::uint32_t STAMP_PART_SIZE = SEASON_NAME_SIZE;
inline constexpr std::uint32_t STAMP_DATE_SIZE = 11;
// The folder of captured photographs, as texture names carry it.
inline constexpr const char* CAPTURES_PREFIX = "captures\\";
// The picture shown for a season without photographs.
inline constexpr const char* DEFAULT_SAVE_PICTURE = "captures\\defaultSave";

struct SaveListEntry {
  char file_name[SEASON_PATH_SIZE] = {};  // empty: no save
  std::uint32_t write_time_low = 0;       // last write, 100 ns units since 1601
  std::uint32_t write_time_high = 0;
};

extern SaveListEntry save_list[MAX_SAVE_SLOTS];

// first + "_" + second + "_MMDDYYYYhhmmss" + suffix from the local time.
// Characters other than letters and spaces are left out of the two names.
void build_stamped_name(const char* first, const char* second, char out[STAMPED_NAME_SIZE],
                        const char* suffix);
// Splits a stamped name into rider, horse and "MM/DD/YYYY". A name without
// that shape gives false, the name itself (cut to fit) as rider and empty
// horse and date.
bool parse_stamped_name(const char* name, char rider[STAMP_PART_SIZE], char horse[STAMP_PART_SIZE],
                        char date[STAMP_DATE_SIZE]);
// Whether name is a bare stamped name: two names of letters and spaces, the
// fourteen digits, then exactly suffix ("" for photographs).
bool is_stamped_name(const char* name, const char* suffix);

// Deletes the temporary files an interrupted save of a season or a replay
// left in the current folder: stamped names ending ".dat.tmp" or ".rpl.tmp".
void remove_stale_temporary_files();
// Fills save_list with the ".dat" files of the current folder, sorted by
// name without case; at most MAX_SAVE_SLOTS. Returns the count. Stale
// temporary files are deleted first.
std::uint32_t find_save_files();
// Saves the live season over a slot: save_game first, and only once it has
// succeeded the slot's file is deleted when it is not the file just written.
bool save_game_over_slot(const char* slot_file_name, std::string* why = nullptr);
// Deletes the ".rpl" files and the "textures\captures\" photographs of
// stamped name that no saved season names. Nothing is deleted when there is
// no saved season or any of them cannot be read.
void clean_orphan_files();
