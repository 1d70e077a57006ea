/*
 * Poses, dresses and animates one rider model, taking its place, heading, gait and phase from the
 * global player_horse. update compares the horse's gait and turn with the last pair seen, picks a
 * new animation on a change, and then hands over to the actor base. The pose functions set a fixed
 * stance and then run update themselves. Steps that need a render object or a horse are skipped
 * when it is null.
 */
#include "game/ride/rider.h"

#include "engine/animation/animation_player.h"
#include "engine/math/math_util.h"
#include "engine/math/quaternion.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "game/game_context.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"

Rider* player_rider = nullptr;

const ActorAssets RIDER_ASSETS = {"rider\\", "rider\\rider.ABM", "rider\\rider.materials",
                                  "rider_anim.anim_def"};

namespace {

// These lists end in null and leave out slot 0, the part's own material, so variant n is entry n -
// 1. Boots start from boot04, which their list skips: variant 3 is boot03 and variant 4 is boot05.
const char* const HAT_VARIANTS[] = {"hat02", "hat03", "hat04", "hat05", "hat06", "hat07", nullptr};
const char* const HAIR_VARIANTS[] = {"hair02", "hair03", "hair04", "hair05", "hair06", nullptr};
const char* const SHIRT_VARIANTS[] = {"shirt01", "shirt02", "shirt03", "shirt04", "shirt05", "shirt06",
                                      "shirt07", "shirt08", "shirt09", "shirt10", "shirt11", "shirt12",
                                      "shirt13", "shirt14", "shirt15", "shirt16", "shirt17", "shirt18",
                                      "shirt19", "shirt20", nullptr};
const char* const PANTS_VARIANTS[] = {"jeans02", "jeans03", "jeans04", "jeans05", "jeans06", "jeans07",
                                      "jeans08", "jeans09", "jeans10", "jeans11", "jeans12", nullptr};
const char* const BOOT_VARIANTS[] = {"boot01", "boot02", "boot03", "boot05", "boot06", "boot07",
                                     "boot08", "boot09", "boot10", "boot11", nullptr};
const char* const TWO_SIDED_HAT[] = {"hat01", nullptr};

// Radians, about a quarter turn.
constexpr float STANDING_HEADING = 1.57f;

}  // namespace

const char* const RIDER_PART_MATERIALS[RIDER_PART_COUNT] = {"hat01", "hair01", "shirtBlue", "jeans01",
                                                            "boot04"};
const char* const* const RIDER_PART_VARIANTS[RIDER_PART_COUNT] = {HAT_VARIANTS, HAIR_VARIANTS, SHIRT_VARIANTS,
                                                                  PANTS_VARIANTS, BOOT_VARIANTS};

// Idle with a turn gives r_walk, so the rider's legs move while the horse turns on the spot. On
// null, update leaves the current animation playing.
const char* rider_animation(std::uint32_t gait, std::uint32_t turn) {
  switch (gait) {
    case GAIT_IDLE: return turn == TURN_NONE ? "r_idle" : "r_walk";
    case GAIT_WALK: return "r_walk";
    case GAIT_TROT: return "r_trot";
    case GAIT_TURN_LEFT: return "r_turn_left";
    case GAIT_TURN_RIGHT: return "r_turn_right";
    case GAIT_GALLOP: return "r_gallop";
    case GAIT_BACKUP: return "r_backup01";
    default: return nullptr;
  }
}

Rider::Rider() {
  load(&RIDER_ASSETS);
  RenderObject* object = render_object.get();
  if (object != nullptr) set_nodes_two_sided(object, TWO_SIDED_HAT);
  play("r_idle01", true);
  Quaternion q;
  q.set_euler(0.0f, 0.0f, STANDING_HEADING);
  if (object != nullptr) {
    object->set_orientation(q);
    object->position = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // The sets exist only when there is a render object to work on, which is why the part
    // functions test for an empty slot.
    for (std::uint32_t i = 0; i < RIDER_PART_COUNT; ++i)
      parts[i] = std::make_unique<TextureVariantSet>(RIDER_PART_MATERIALS[i], RIDER_TEXTURE_FOLDER, object,
                                                     RIDER_PART_VARIANTS[i], false);
    object->set_material_visible("trnasparent", 0);
  }
}

Rider::~Rider() { release(); }

// The sets were built on the actor's render object, so they go before it. Slots are emptied on the
// way, so the destructor finds no set left after an explicit release.
void Rider::release() {
  for (std::unique_ptr<TextureVariantSet>& set : parts) {
    if (set == nullptr) continue;
    set->release();
    set.reset();
  }
  AnimatedActor::release();
}

void Rider::follow_horse() {
  if (render_object == nullptr || player_horse == nullptr) return;
  render_object->position = player_horse->get_position();
  render_object->set_orientation(player_horse->get_orientation());
}

void Rider::match_horse_phase() {
  if (player && player_horse != nullptr) player->channels[0].set_fraction(player_horse->get_phase());
}

void Rider::update(float dt) {
  const std::uint32_t screen = game_context.screen_state;
  // On these two screens the last gait and turn stay as they were, so a difference is noticed by
  // the first update after leaving them.
  if (player_horse != nullptr && screen != SCREEN_CHOOSE_RIDER && screen != SCREEN_CHANGE_NAME) {
    const std::uint32_t g = player_horse->get_gait();
    const std::uint32_t t = player_horse->get_turn();
    const bool changed = g != last_gait || t != last_turn;
    if (screen == SCREEN_CHOOSE_EVENT) {
      if (changed) {
        play("r_idle", false);
        follow_horse();
        match_horse_phase();
      }
    } else {
      follow_horse();
      if (changed) {
        // A new turn within the same moving gait does not restart the animation; only the phase is
        // matched again. Idle is let through because its animation depends on the turn: idle to
        // idle with a turn starts r_walk.
        if (g == GAIT_IDLE || g != last_gait) {
          const char* animation = rider_animation(g, t);
          if (animation != nullptr) play(animation, false);
        }
        match_horse_phase();
      }
    }
    if (changed) {
      last_gait = g;
      last_turn = t;
    }
  }
  AnimatedActor::update(dt);
}

void Rider::draw() {
  screen_set_directional_light(0, 0.4f, 0.4f, 0.4f, 0.2f, 0.2f, -1.0f);
  AnimatedActor::draw(true);
}

void Rider::pose(const char* animation, float heading) {
  play(animation, true);
  if (render_object != nullptr) {
    Quaternion q;
    q.set_euler(0.0f, 0.0f, heading);
    render_object->set_orientation(q);
    render_object->position = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  }
}

void Rider::pose_standing() {
  pose("r_idle01", STANDING_HEADING);
  update(0.1f);
}

void Rider::pose_mounted() {
  // Cleared before update runs, so the horse's gait counts as changed even if it is the same as
  // before and the rider is seated at once, unless the screen is one update leaves out.
  last_gait = RIDER_NO_GAIT;
  pose("r_idle", 0.0f);
  update(0.1f);
}

void Rider::pose_mounted_in_stall() {
  last_gait = RIDER_NO_GAIT;
  pose("r_idle", PI);
  update(1.1f);
  update(1.0f);
  update(1.0f);
  // Matched last, because the updates above moved the rider's animation on by 3.1 in all while the
  // horse was not updated.
  match_horse_phase();
}

void Rider::set_part_variant(std::uint32_t part, std::uint32_t variant) {
  if (part < RIDER_PART_COUNT && parts[part] != nullptr) parts[part]->select(variant);
}

std::uint32_t Rider::get_part_variant(std::uint32_t part) const {
  return part < RIDER_PART_COUNT && parts[part] != nullptr ? parts[part]->get_current() : 0;
}
