#pragma once
// A skinned, animated figure: a humanoid render object over an animation
// player, its mesh and its animation set, which plays named animations
// through the set's transition table and draws itself with a shadow.

#include <memory>

#include "engine/animation/animation_set.h"
#include "engine/math/name_id.h"

class AnimationPlayer;
class Mesh;
class RenderObjectHumanoid;

// Nodes an actor's animation player poses.
inline constexpr int ACTOR_ANIMATION_NODES = 75;

// The four names an actor loads from: the folder pushed while its animation
// set loads, the mesh file, the material list and the animation set file.
struct ActorAssets {
  const char* folder;
  const char* mesh;
  const char* materials;
  const char* animation_set;
};

class AnimatedActor {
 public:
  AnimatedActor();
  virtual ~AnimatedActor();
  AnimatedActor(const AnimatedActor&) = delete;
  AnimatedActor& operator=(const AnimatedActor&) = delete;

  // False when the mesh or the animation set cannot be loaded; the actor then
  // stays drawable as nothing, and plays nothing.
  bool load(const ActorAssets* assets);
  // False, changing nothing, when the set lacks the animation.
  bool play(NameId id, bool immediate);
  bool play(const char* name, bool immediate);
  bool start_animation(AnimDef_Record* record, bool immediate);
  void update(float dt);
  void advance(float speed_factor);
  void draw(bool shadow);
  void draw_shadowed();
  // Frees the render object, the player, the mesh and the animation set.
  void release();
  // The set from the asset folder in place of the current one; true on success.
  bool load_animations(const char* file_name);
  void destroy_animations();

  // Progress of the player's first channel (0 without one).
  float channel_progress(float min_duration) const;
  bool loaded() const { return player != nullptr; }

  std::unique_ptr<RenderObjectHumanoid> render_object;
  std::unique_ptr<AnimationPlayer> player;
  std::unique_ptr<Mesh> skeleton;
  AnimationSet* animation_set = nullptr;  // owned: destroy_animation_set
  float frame_step = 0.0f;
  const ActorAssets* assets = nullptr;
  AnimDef_Record* current = nullptr;
  AnimDef_Record* target = nullptr;
  AnimDef_Record* queued = nullptr;
  float speed_scale = 1.0f;
  float phase = 0.0f;
};
