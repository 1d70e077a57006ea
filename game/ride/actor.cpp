/*
 * Loads an animated figure from a table of files, steps its animation and draws it. `current` is
 * the record taken to be playing, `target` the next one due on channel 0 and `queued` the one
 * finally asked for; the last two differ while a transition lies between. start_animation sets
 * these three, and advance moves them on once the channel has reached the target. load must
 * succeed before play can start anything, and update belongs before the draw of each frame.
 */
#include "game/ride/actor.h"

#include <algorithm>
#include <string>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"

AnimatedActor::AnimatedActor() = default;

AnimatedActor::~AnimatedActor() { release(); }

// Starts by releasing the old figure, so one object can be loaded again. Without a render object
// from the renderer it still succeeds: the figure then animates but draws nothing.
bool AnimatedActor::load(const ActorAssets* table) {
  release();
  assets = table;
  current = target = queued = nullptr;
  speed_scale = 1.0f;
  if (table == nullptr || table->folder == nullptr || table->mesh == nullptr || table->materials == nullptr ||
      table->animation_set == nullptr || Engine::renderer == nullptr)
    return false;
  std::unique_ptr<RenderObject> object = Engine::renderer->create_render_object(RENDER_OBJECT_HUMANOID);
  render_object.reset(static_cast<RenderObjectHumanoid*>(object.release()));
  player = std::make_unique<AnimationPlayer>(ACTOR_ANIMATION_NODES);
  animation_set = load_animation_set_in(table->folder, table->animation_set);
  skeleton = std::make_unique<Mesh>();
  // This text stands only when the mesh loads and the animation set does not; if both fail, the
  // mesh is the one reported.
  std::string why = "the animation set cannot be loaded";
  const bool mesh_loaded = load_mesh(table->mesh, *skeleton, &why);
  if (!mesh_loaded || animation_set == nullptr) {
    const std::string reason = std::string("Unable to load actor: ") +
                               (mesh_loaded ? table->animation_set : table->mesh) + ": " + why + "\n";
    console_write(reason.c_str());
    // Drops the parts already made, so a failed load leaves no half-built figure.
    release();
    return false;
  }
  player->set_mesh(skeleton.get());
  if (render_object) {
    render_object->allocate(skeleton->num_faces, skeleton->num_materials);
    // Materials are loaded before they are bound, because the mesh binds to the render object's
    // list.
    render_object->load_materials(table->materials);
    skeleton->bind_materials(render_object->materials);
  }
  return true;
}

// An unknown id returns false and leaves the running animation alone.
bool AnimatedActor::play(NameId id, bool immediate) {
  if (animation_set == nullptr) return false;
  AnimDef_Record* record = animation_set->find(id);
  if (record == nullptr) return false;
  start_animation(record, immediate);
  return true;
}

bool AnimatedActor::play(const char* name, bool immediate) {
  return name != nullptr && play(name_hash(name), immediate);
}

// Goes to `a` directly or by way of a transition. With A playing and a transition T from A to B,
// asking for B sets target to T and queued to B; when T comes on, advance calls this again to go
// from T to B.
bool AnimatedActor::start_animation(AnimDef_Record* a, bool immediate) {
  if (!player) return false;
  if (current == nullptr) {
    queued = target = nullptr;
    current = a;
    if (a != nullptr) player->play(a->animation, 0, 0.0f);
    return true;
  }
  if (a == current) {
    // A pending change is cancelled: its transition leaves the channel's queue
    // too, so the channel keeps playing the current animation.
    if (queued != nullptr) player->channels[0].clear_queue();
    if (immediate && a != nullptr) player->play(a->animation, 0, 0.0f);
    queued = target = nullptr;
    return true;
  }
  // A different request replaces the pending one, whose animation must not come on first.
  if (queued != a) player->channels[0].clear_queue();
  AnimDef_Record* t = animation_set != nullptr ? animation_set->get_transition(current, a) : a;
  if (t == nullptr) t = a;
  target = t;
  // An animation whose interruptible is 0 is not cut off unless the caller insists: the next one
  // is queued and `current` stays until advance sees the change.
  if (!immediate && current->interruptible == 0) {
    player->queue(t->animation, 0);
  } else {
    player->play(t->animation, 0, 0.0f);
    current = t;
  }
  // Once `a` itself is playing nothing is pending; after a jump into a transition, `a` is still to
  // come.
  if (current == a) {
    queued = target = nullptr;
  } else {
    queued = a;
  }
  return true;
}

void AnimatedActor::update(float dt) {
  frame_step = dt;
  advance(1.0f);
  if (render_object) render_object->update_matrix();
}

void AnimatedActor::advance(float speed_factor) {
  if (!player) return;
  if (current != nullptr) {
    // With rate 30, speed_scale 1 and a frame of 0.02 s the step is 0.6. If min_speed_factor is
    // 0.5, a speed factor of 0.2 is raised to 0.5 and the step becomes 0.3; if it is 0, the speed
    // factor is ignored.
    float step = current->rate * speed_scale * frame_step;
    const float m = current->min_speed_factor;
    if (m != 0.0f) step *= std::max(speed_factor, m);
    player->update(step, 0.0f, current->id, this);
  } else {
    player->update(speed_scale * frame_step, 0.0f, 0, nullptr);
  }
  player->skin();
  // The channel changes animation inside the player, so the change is noticed by comparing
  // animations after the update. Reaching a transition asks at once for the animation behind it.
  if (queued != nullptr && target != nullptr && player->channels[0].animation == target->animation) {
    current = target;
    target = nullptr;
    if (queued == current) queued = nullptr;
    else start_animation(queued, false);
  }
}

void AnimatedActor::draw(bool shadow) {
  if (!render_object || !player) return;
  render_object->build(*player);
  render_object->render_with_shadow(shadow);
}

void AnimatedActor::draw_shadowed() {
  if (!render_object || !player) return;
  render_object->build(*player);
  render_object->render();
}

void AnimatedActor::release() {
  if (render_object) {
    render_object->free_buffers();
    render_object.reset();
  }
  // The player was given a plain pointer to the skeleton, so it goes first.
  player.reset();
  skeleton.reset();
  destroy_animations();
  current = target = queued = nullptr;
}

// Replaces the set but keeps mesh and player. The old records are gone, so the next play starts at
// once, without a transition.
bool AnimatedActor::load_animations(const char* file_name) {
  destroy_animations();
  if (assets == nullptr || file_name == nullptr) return false;
  animation_set = load_animation_set_in(assets->folder, file_name);
  return animation_set != nullptr;
}

void AnimatedActor::destroy_animations() {
  if (animation_set != nullptr) destroy_animation_set(animation_set);
  animation_set = nullptr;
  // These point to records of the destroyed set and must not outlive it.
  current = target = queued = nullptr;
}

float AnimatedActor::channel_progress(float min_duration) const {
  return player ? player->channels[0].get_progress(min_duration) : 0.0f;
}
