#pragma once
// Swaps the texture of one named material of a model among a list of
// variants, each loaded the first time it is shown.

#include <cstdint>
#include <memory>
#include <vector>

class RenderObject;
class Texture;

inline constexpr std::uint32_t VARIANT_FOLDER_SIZE = 260;

class TextureVariantSet {
 public:
  // variant_names: null-terminated list of the texture names of variants 1,
  // 2, ...; kept, not copied. With preload every variant is loaded at once.
  TextureVariantSet(const char* material_name, const char* folder, RenderObject* object,
                    const char* const* variant_names, bool preload);
  ~TextureVariantSet();
  TextureVariantSet(const TextureVariantSet&) = delete;
  TextureVariantSet& operator=(const TextureVariantSet&) = delete;

  // An index not below `count` is ignored, and so is every index after
  // release.
  void select(std::uint32_t i);
  void next();
  void previous();
  // Puts the material's own texture back and deletes the loaded variants.
  void release();

  std::uint32_t get_current() const { return current; }
  std::uint32_t get_count() const { return count; }
  // The texture of variant i: the material's own for 0, null for a variant
  // not loaded yet or past the end.
  Texture* texture(std::uint32_t i) const;

  Texture* own_texture = nullptr;                  // the material's, lent back on release
  std::vector<std::unique_ptr<Texture>> textures;  // the loaded variants; slot 0 stays empty
  std::uint32_t current = 0;
  const char* material_name;
  RenderObject* object;
  const char* const* variant_names;
  char folder[VARIANT_FOLDER_SIZE] = {};
  std::uint32_t count = 1;
};

// The horse's tack and coat sets: material names (slot 0) and variant lists.
inline constexpr const char* HORSE_TEXTURE_FOLDER = "horse\\";
inline constexpr const char* HORSE_COAT_MATERIAL = "horse01";
inline constexpr const char* HORSE_MANE_MATERIAL = "mane01";
inline constexpr const char* HORSE_SADDLE_MATERIAL = "saddle01";
inline constexpr const char* HORSE_PAD_MATERIAL = "pad01";
inline constexpr const char* HORSE_TAIL_MATERIAL = "tail02";
extern const char* const HORSE_COAT_VARIANTS[];    // 11 names, 12 entries
extern const char* const HORSE_MANE_VARIANTS[];    // 4 names, 5 entries
extern const char* const HORSE_SADDLE_VARIANTS[];  // 4 names, 5 entries
extern const char* const HORSE_PAD_VARIANTS[];     // 17 names, 18 entries
extern const char* const HORSE_TAIL_VARIANTS[];    // 59 names, 60 entries
extern const char* const HORSE_TACK_PARTS[];       // belt, bit, pad, saddle, stirrup

// The tail variant showing the tail of a coat and a mane: coat x 5 + mane.
std::uint32_t tail_variant_index(std::uint32_t coat, std::uint32_t mane);

// Sets the visible flag of every material of the object named in the
// null-terminated list.
void set_parts_visible(RenderObject* object, const char* const* names, std::uint8_t visible);
