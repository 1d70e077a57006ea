/*
 * Reads an animation set from a little-endian binary file, loads the clip named by each record and
 * answers which record serves as the transition between two others. A file passes through read,
 * which checks the header, sizes a square table and fills first the records, then the cells;
 * load_animations then attaches the clips. The cells borrow pointers from the record map, so the
 * records must be in place before the cells are read. A reload keeps the set and refills its
 * table.
 */
#include "engine/animation/animation_set.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <set>

#include "engine/animation/skeletal.h"
#include "engine/file/file_system.h"
#include "engine/platform/console.h"
#include "engine/system/base/engine.h"
#include "engine/util/byte_order.h"
#include "engine/util/mem_stream.h"

namespace {

constexpr std::uint32_t RECORD_BYTES = 168;
constexpr std::uint32_t CELL_BYTES = 68;

bool read_anim_def_header(MemStream& s, AnimDef_File_Header& h) {
  const unsigned char* p = s.take(4);
  if (!p) return false;
  h.magic = read_le32(p);
  if (h.magic != ANIM_DEF_MAGIC) return false;
  p = s.take(4);
  if (!p) return false;
  h.version = read_le32(p);
  if (h.version != 2 && h.version != 3) {
    plt::console_printf("Animation resource file version does not match. (current:%d  file:%d) \n",
                        static_cast<int>(ANIM_DEF_VERSION), static_cast<int>(h.version));
    return false;
  }
  p = s.take(4);
  if (!p) return false;
  h.count = read_le32(p);
  return true;
}

// The records and cells of n records must fit the bytes that are left.
bool body_fits(const MemStream& s, std::uint32_t n) {
  // Bounds n by the bytes left before it is squared below. For n = 2 the sum is 2 * 168 + 9 * 68 =
  // 948 bytes.
  if (n > s.remaining() / RECORD_BYTES) return false;
  const std::uint64_t side = std::uint64_t(n) + 1;
  return std::uint64_t(n) * RECORD_BYTES + side * side * CELL_BYTES <= s.remaining();
}

// A file name is a base name inside the set's folder.
bool plain_file_name(const char* name) {
  // The ".." test matches anywhere in the name, so "walk..fast" is refused even without a
  // separator.
  return name[0] != '\0' && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

struct PathPush {
  // Remembers whether a path was pushed, so the destructor pops exactly when the constructor
  // pushed. A null folder leaves the path stack alone.
  explicit PathPush(const char* folder) : pushed(folder && Engine::file_system) {
    if (pushed) {
      Engine::file_system->push_path();
      Engine::file_system->set_top_path(folder);
    }
  }
  ~PathPush() {
    if (pushed) Engine::file_system->pop_path();
  }
  bool pushed;
};

}  // namespace

AnimDef_Record::AnimDef_Record() {
  std::memset(name, 0, sizeof(name));
  std::memset(file_name, 0, sizeof(file_name));
}

// The record owns its clip; deleting null is harmless when none was loaded.
AnimDef_Record::~AnimDef_Record() { delete animation; }

bool AnimDef_Record::read(MemStream& s, std::uint32_t version) {
  // Taking the whole record at once means a short stream changes no field.
  const unsigned char* p = s.take(RECORD_BYTES);
  if (!p) return false;
  id = read_le32(p);
  std::memcpy(name, p + 4, 64);
  // The file may fill all 64 bytes, so the last one is given up for the terminator.
  name[63] = '\0';
  reserved0 = read_le32(p + 68);
  std::memcpy(file_name, p + 72, 64);
  file_name[63] = '\0';
  rate = read_le_f32(p + 136);
  loop = read_le32(p + 140);
  interruptible = read_le32(p + 144);
  root_motion = read_le32(p + 148);
  foot_sync = read_le32(p + 152);
  // Version 2 records have the same length, but their bytes at 156 are ignored and 1.0 is used.
  reserved1 = version == 2 ? 1.0f : read_le_f32(p + 156);
  min_speed_factor = read_le_f32(p + 160);
  index = read_le32(p + 164);
  return true;
}

AnimationSet::AnimationSet(AnimationId set_id) : id(set_id) { std::memset(name, 0, sizeof(name)); }

AnimationSet::AnimationSet(const char* set_name) {
  std::memset(name, 0, sizeof(name));
  // Copying at most 63 characters into the zeroed array keeps it terminated. The id is hashed from
  // the shortened name, so a longer name gets the id of its first 63 characters.
  if (set_name) std::strncpy(name, set_name, 63);
  id = name_hash(name);
}

AnimationSet::~AnimationSet() { clear(); }

void AnimationSet::clear() {
  // Cells do not own their records; those are deleted once each through the map below.
  delete[] transitions;
  transitions = nullptr;
  table_size = 0;
  for (auto& entry : records) delete entry.second;
  records.clear();
}

bool AnimationSet::read(MemStream& s) {
  AnimDef_File_Header h;
  if (!read_anim_def_header(s, h)) return false;
  if (h.count == 0 || !body_fits(s, h.count)) return false;
  // Old contents go only after the header and size checks pass, so a file refused above leaves the
  // set as it was.
  clear();
  // The table has one row and column more than there are records: 3 records make 4 * 4 = 16 cells.
  table_size = h.count + 1;
  const std::size_t cells = std::size_t(table_size) * table_size;
  transitions = new (std::nothrow) AnimDef_Record*[cells];
  if (!transitions) {
    table_size = 0;
    return false;
  }
  for (std::size_t i = 0; i < cells; ++i) transitions[i] = nullptr;
  // Cells name records by id, so the records must be read first. A failure here leaves a partly
  // filled set for the caller to destroy.
  return read_records(s, h.version, h.count) && read_transitions(s);
}

bool AnimationSet::read_records(MemStream& s, std::uint32_t version, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    auto* rec = new AnimDef_Record();
    if (!rec->read(s, version)) {
      delete rec;
      return false;
    }
    // The first record with an id wins; a later duplicate is deleted. On a reread this keeps the
    // records already in the map, with their clips and addresses.
    if (!records.emplace(rec->id, rec).second) delete rec;
  }
  // Every record needs its own row and column of the table.
  std::set<std::uint32_t> used;
  for (const auto& entry : records) {
    const std::uint32_t index = entry.second->index;
    // With 3 records, indices 0 to 3 are in range; a repeated index would make two records share
    // their transitions.
    if (index >= table_size || !used.insert(index).second) return false;
  }
  return true;
}

bool AnimationSet::read_transitions(MemStream& s) {
  for (std::uint32_t r = 0; r < table_size; ++r) {
    for (std::uint32_t c = 0; c < table_size; ++c) {
      // Only the first 4 bytes of a cell, the record id, are used; the other 64 are passed over.
      const unsigned char* p = s.take(CELL_BYTES);
      if (!p) return false;
      // The corner cell's bytes are consumed but its id is not looked up, so it stays null.
      if (r == 0 && c == 0) continue;
      AnimDef_Record* rec = find(read_le32(p));
      if (!rec) return false;
      transitions[std::size_t(r) * table_size + c] = rec;
    }
  }
  return true;
}

bool AnimationSet::load_animations() {
  bool ok = true;
  for (auto& entry : records) {
    AnimDef_Record* rec = entry.second;
    char path[512];
    std::snprintf(path, sizeof(path), "%s", rec->file_name);
    if (!plain_file_name(path)) {
      // A bad name or a failed load does not stop the loop; the other clips are still tried and
      // the result is false.
      ok = false;
      continue;
    }
    char file[520];
    std::snprintf(file, sizeof(file), "%s.AB3", path);
    SkeletalAnimation* anim = load_skeletal_animation(file, 1.0f);
    if (!anim) {
      ok = false;
      continue;
    }
    // Zero fields turn into the NO_ flags. With loop 1, interruptible 0 and the other two 1, the
    // clip gets ANIM_FLAG_LOOP and ANIM_FLAG_NO_INTERRUPT.
    std::uint16_t flags = rec->loop ? ANIM_FLAG_LOOP : ANIM_FLAG_HOLD_END;
    if (rec->interruptible == 0) flags |= ANIM_FLAG_NO_INTERRUPT;
    if (rec->foot_sync == 0) flags |= ANIM_FLAG_NO_FOOT_SYNC;
    if (rec->root_motion == 0) flags |= ANIM_FLAG_NO_ROOT_MOTION;
    *anim->get_flags() = flags;
    // The old clip is released only once its replacement has loaded.
    delete rec->animation;
    rec->animation = anim;
  }
  return ok;
}

bool AnimationSet::reread(MemStream& s) {
  AnimDef_File_Header h;
  if (!read_anim_def_header(s, h)) return false;
  // The table keeps its size: a file with another record count is refused.
  if (!transitions || std::uint64_t(h.count) + 1 != table_size || !body_fits(s, h.count)) return false;
  // The table is emptied but the records stay, so pointers to them remain valid.
  for (std::size_t i = 0; i < std::size_t(table_size) * table_size; ++i) transitions[i] = nullptr;
  return read_records(s, h.version, h.count) && read_transitions(s);
}

AnimDef_Record* AnimationSet::find(AnimationId key) const {
  auto it = records.find(key);
  return it == records.end() ? nullptr : it->second;
}

AnimDef_Record* AnimationSet::find_by_name(const char* anim_name) const {
  // Compares hashes, not the stored name: a record is found only if its id in the file equals the
  // hash of anim_name.
  return anim_name ? find(name_hash(anim_name)) : nullptr;
}

AnimDef_Record* AnimationSet::get_transition(const AnimDef_Record* from, const AnimDef_Record* to) const {
  // A record is its own transition, without a table lookup; two nulls give null.
  if (from == to) return const_cast<AnimDef_Record*>(to);
  if (!from || !to || !transitions || to->index >= table_size || from->index >= table_size) return nullptr;
  // The row is the target and the column the source: from index 1 to index 2 in a table of size 4
  // is cell 2 * 4 + 1 = 9.
  return transitions[std::size_t(to->index) * table_size + from->index];
}

AnimationSet* load_animation_set(const char* file_name) {
  if (!file_name) return nullptr;
  MemStream stream;
  if (!load_file_to_stream(file_name, stream)) return nullptr;
  // The caller owns the returned set. Only the id comes from the file name; the set's name stays
  // empty.
  auto* set = new AnimationSet(name_hash(file_name));
  if (!set->read(stream) || !set->load_animations()) {
    destroy_animation_set(set);
    return nullptr;
  }
  return set;
}

AnimationSet* load_animation_set_in(const char* folder, const char* file_name) {
  // The folder stays on top of the path stack until the load has returned, so the clips are opened
  // under it too.
  PathPush push(folder);
  return load_animation_set(file_name);
}

AnimationSet* reload_animation_set(AnimationSet* set, const char* file_name) {
  if (!set || !file_name) return nullptr;
  MemStream stream;
  if (!load_file_to_stream(file_name, stream)) return nullptr;
  if (!set->reread(stream)) {
    // The table may be half filled by now, so the set is destroyed and the caller's pointer must
    // not be used again.
    destroy_animation_set(set);
    return nullptr;
  }
  return set;
}

AnimationSet* reload_animation_set_in(AnimationSet* set, const char* folder, const char* file_name) {
  PathPush push(folder);
  return reload_animation_set(set, file_name);
}

void destroy_animation_set(AnimationSet* set) {
  if (!set) return;
  // The destructor clears again, which does nothing on an emptied set.
  set->clear();
  delete set;
}
