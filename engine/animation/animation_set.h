/*
 * Declares the file record, the set that owns such records with their clips, and the free
 * functions that create, reload and destroy sets. Records are found by id in a map, while the
 * transition table is addressed by each record's index. A set is filled by read and then
 * load_animations, since clips are attached to records that already exist.
 */
#pragma once
// Animation sets: the named animations of one model, read from ".anim_def"
// files, with the table of transitions between them.

#include <cstdint>
#include <map>

#include "engine/math/name_id.h"

class MemStream;
class SkeletalAnimation;

using AnimationId = NameId;

// Stored little-endian, so a file begins with the bytes 50 45 50 45.
constexpr std::uint32_t ANIM_DEF_MAGIC = 0x45504550u;  // "PEPE"
// The reader accepts version 2 as well.
constexpr std::uint32_t ANIM_DEF_VERSION = 3;

struct AnimDef_File_Header {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t count;
};

struct AnimDef_Record {
  AnimDef_Record();
  ~AnimDef_Record();
  AnimDef_Record(const AnimDef_Record&) = delete;
  AnimDef_Record& operator=(const AnimDef_Record&) = delete;

  // The 168-byte file record; false on a short read.
  bool read(MemStream& stream, std::uint32_t version);

  AnimationId id = 0;
  char name[64];
  std::uint32_t reserved0 = 0;
  char file_name[64];
  float rate = 0.0f;
  // Zero makes the clip hold its end instead of looping.
  std::uint32_t loop = 0;
  std::uint32_t interruptible = 0;
  std::uint32_t root_motion = 0;
  std::uint32_t foot_sync = 0;
  float reserved1 = 0.0f;
  float min_speed_factor = 0.0f;
  // Row and column of this record in the set's table; unique within a set and below table_size.
  std::uint32_t index = 0;
  // Owned; null until load_animations succeeds for this record.
  SkeletalAnimation* animation = nullptr;
};

class AnimationSet {
 public:
  explicit AnimationSet(AnimationId id);
  explicit AnimationSet(const char* name);
  ~AnimationSet();
  AnimationSet(const AnimationSet&) = delete;
  AnimationSet& operator=(const AnimationSet&) = delete;

  bool read(MemStream& stream);
  bool read_records(MemStream& stream, std::uint32_t version, std::uint32_t count);
  bool read_transitions(MemStream& stream);
  bool load_animations();
  bool reread(MemStream& stream);
  void clear();

  AnimDef_Record* find(AnimationId id) const;
  AnimDef_Record* find_by_name(const char* name) const;
  AnimDef_Record* get_transition(const AnimDef_Record* from, const AnimDef_Record* to) const;

  char name[64];
  AnimationId id = 0;
  // Owns the records, keyed by the id read from the file.
  std::map<AnimationId, AnimDef_Record*> records;
  // Record count of the file plus one, or 0 while there is no table.
  std::uint32_t table_size = 0;
  // An array of table_size squared borrowed pointers, row by row.
  AnimDef_Record** transitions = nullptr;
};

AnimationSet* load_animation_set(const char* file_name);
AnimationSet* load_animation_set_in(const char* folder, const char* file_name);
AnimationSet* reload_animation_set(AnimationSet* set, const char* file_name);
AnimationSet* reload_animation_set_in(AnimationSet* set, const char* folder, const char* file_name);
void destroy_animation_set(AnimationSet* set);
