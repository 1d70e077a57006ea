#pragma once
// The player's rider: an animated actor with five clothing textures and a
// name, which sits on the horse and plays the rider animation of the horse's
// gait in step with it, or stands beside it.

#include <cstdint>
#include <memory>

#include "game/ride/actor.h"

class TextureVariantSet;

enum RiderPart : std::uint32_t {
  PART_HAT = 0,
  PART_HAIR = 1,
  PART_SHIRT = 2,
  PART_PANTS = 3,
  PART_BOOTS = 4
};
inline constexpr std::uint32_t RIDER_PART_COUNT = 5;
inline constexpr std::uint32_t RIDER_NAME_SIZE = 16;
// No gait: the next update chooses the animation afresh.
inline constexpr std::uint32_t RIDER_NO_GAIT = 10;

extern const ActorAssets RIDER_ASSETS;
inline constexpr const char* RIDER_TEXTURE_FOLDER = "rider\\";
// Material (slot 0) and variant names of each part, in RiderPart order.
extern const char* const RIDER_PART_MATERIALS[RIDER_PART_COUNT];
extern const char* const* const RIDER_PART_VARIANTS[RIDER_PART_COUNT];

// The rider animation for a horse gait and turn, or null (gaits 7 to 9).
const char* rider_animation(std::uint32_t gait, std::uint32_t turn);

class Rider : public AnimatedActor {
 public:
  Rider();
  ~Rider() override;

  // Frees the clothing sets, then the actor.
  void release();
  void update(float dt);
  void draw();
  void pose_standing();
  void pose_mounted();
  void pose_mounted_in_stall();

  // A part out of range or a variant not below the set's count is ignored.
  void set_part_variant(std::uint32_t part, std::uint32_t variant);
  // 0 for a part without a set.
  std::uint32_t get_part_variant(std::uint32_t part) const;

  std::unique_ptr<TextureVariantSet> parts[RIDER_PART_COUNT];
  std::uint32_t last_gait = 0;
  std::uint32_t last_turn = 0;
  char name[RIDER_NAME_SIZE] = "Emily";

 private:
  void follow_horse();
  void match_horse_phase();
  void pose(const char* animation, float heading);
};

// Made by the staged loader.
extern Rider* player_rider;
