/*
 * Swaps one named material of a model between the texture the model came with, which is variant 0,
 * and a list of named ones. The constructor counts the null-terminated list and makes a slot for
 * each variant; select fills a slot on its first showing and hands the texture to the material,
 * and next and previous are wrapped calls to select. Because release, also run by the destructor,
 * writes to the model, the model must live until then. The list, kept by pointer, must stay valid
 * while variants can still be loaded.
 */
#include "game/ride/texture_variants.h"

#include <cstdio>
#include <cstring>

#include "engine/file/file_system.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

const char* const HORSE_COAT_VARIANTS[] = {"horse02", "horse03", "horse04", "horse05", "horse06", "horse07",
                                           "horse08", "horse09", "horse10", "horse11", "horse12", nullptr};
const char* const HORSE_MANE_VARIANTS[] = {"mane02", "mane03", "mane04", "mane05", nullptr};
const char* const HORSE_SADDLE_VARIANTS[] = {"saddle02", "saddle03", "saddle04", "saddle05", nullptr};
const char* const HORSE_PAD_VARIANTS[] = {"pad02", "pad03", "pad04", "pad05", "pad06", "pad07",
                                          "pad08", "pad09", "pad10", "pad11", "pad12", "pad13",
                                          "pad14", "pad15", "pad16", "pad17", "pad18", nullptr};
const char* const HORSE_TACK_PARTS[] = {"belt01", "bit01", "pad01", "saddle01", "stirrup01", nullptr};

// The list follows tail_variant_index without its index 0, which is the model's own tail: 12 coats
// x 5 manes = 60 variants, hence 59 names.
const char* const HORSE_TAIL_VARIANTS[] = {
    "tail12",  "tail13",  "tail14",  "tail15",  "tail21",  "tail22",  "tail23",  "tail24",  "tail25",
    "tail31",  "tail32",  "tail33",  "tail34",  "tail35",  "tail41",  "tail42",  "tail43",  "tail44",
    "tail45",  "tail51",  "tail52",  "tail53",  "tail54",  "tail55",  "tail61",  "tail62",  "tail63",
    "tail64",  "tail65",  "tail71",  "tail72",  "tail73",  "tail74",  "tail75",  "tail81",  "tail82",
    "tail83",  "tail84",  "tail85",  "tail91",  "tail92",  "tail93",  "tail94",  "tail95",  "tail101",
    "tail102", "tail103", "tail104", "tail105", "tail111", "tail112", "tail113", "tail114", "tail115",
    "tail121", "tail122", "tail123", "tail124", "tail125", nullptr};

namespace {
constexpr std::uint32_t HORSE_MANES = 5;
}  // namespace

// Coat 2 with mane 3 gives 2 x 5 + 3 = 13, which select loads from entry 12, "tail34". The mane
// must be below 5, or the result runs into the next coat's tails.
std::uint32_t tail_variant_index(std::uint32_t coat, std::uint32_t mane) { return coat * HORSE_MANES + mane; }

void set_parts_visible(RenderObject* object, const char* const* names, std::uint8_t visible) {
  if (object == nullptr || names == nullptr) return;
  for (const std::unique_ptr<Material>& m : object->materials) {
    if (m == nullptr) continue;
    // Materials that match no name keep the flag they had.
    for (const char* const* n = names; *n != nullptr; ++n) {
      if (m->name != nullptr && std::strcmp(m->name, *n) == 0) {
        m->visible = visible;
        break;
      }
    }
  }
}

TextureVariantSet::TextureVariantSet(const char* material, const char* folder_name, RenderObject* model,
                                     const char* const* names, bool preload)
    : material_name(material), object(model), variant_names(names) {
  if (folder_name != nullptr) std::snprintf(folder, sizeof folder, "%s", folder_name);
  // Starts at 1 for the material's own texture, so the four mane names give a count of 5.
  count = 1;
  if (names != nullptr)
    while (names[count - 1] != nullptr) ++count;
  textures.resize(count);
  if (object != nullptr && material_name != nullptr)
    own_texture = object->get_material_texture(material_name);
  // Must come last, since select needs the folder, the slots and own_texture. From 0, a count of 5
  // shows 1, 2, 3, 4 and wraps to 0, so the material ends on its own texture.
  if (preload)
    for (std::uint32_t i = 0; i < count; ++i) next();
}

TextureVariantSet::~TextureVariantSet() { release(); }

Texture* TextureVariantSet::texture(std::uint32_t i) const {
  if (i == 0) return own_texture;
  return i < textures.size() ? textures[i].get() : nullptr;
}

void TextureVariantSet::select(std::uint32_t i) {
  // After release there are no slots: nothing is shown or loaded.
  if (i == current || i >= count || i >= textures.size()) return;
  current = i;
  // Variant 0 is the material's own texture (none when the model or its
  // material is missing): it has no name to load from.
  if (i > 0 && textures[i] == nullptr && Engine::renderer != nullptr) {
    FileSystem* fs = Engine::file_system;
    if (fs != nullptr) {
      // The folder is on top of the path only for this load; the pop below puts the caller's path
      // back.
      fs->push_path();
      fs->set_top_path(folder);
    }
    textures[i] = Engine::renderer->create_texture();
    if (textures[i] != nullptr) textures[i]->load(variant_names[i - 1]);
    if (fs != nullptr) fs->pop_path();
  }
  if (object != nullptr && material_name != nullptr) object->set_material_texture(material_name, texture(i));
}

void TextureVariantSet::next() { select(current + 1 < count ? current + 1 : 0); }

void TextureVariantSet::previous() { select(current == 0 ? count - 1 : current - 1); }

// The material gets its own texture back before the variants are deleted, or it would keep a
// pointer to a deleted one. A second call finds no slots and leaves the model alone.
void TextureVariantSet::release() {
  if (textures.empty()) return;
  if (object != nullptr && material_name != nullptr) object->set_material_texture(material_name, own_texture);
  textures.clear();
  current = 0;
}
