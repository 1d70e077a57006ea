// Animation sets and their AB3 animations for the four actors.
#include <cmath>
#include <functional>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/geometry_actors.h"
#include "tools/assetgen/geometry_tree.h"
#include "tools/assetkit/anim_writer.h"

namespace {

using actors::Motion;

constexpr int FPS = 30;

// One animation before sampling: pose is a function of phase, and ab3_bytes turns it into evenly
// spaced keys.
struct Clip {
  std::string name, file;
  float duration;
  bool loop;
  bool foot_sync;
  std::function<geo::Pose(float)> pose;  // phase 0..1
};

std::vector<unsigned char> ab3_bytes(const geo::Skeleton& s, const Clip& c) {
  // The extra key lets the samples include both phase 0 and phase 1: 1.5 s at 30 a second gives 45
  // + 1 = 46 keys. The duration must round to at least one frame, as keys - 1 is a divisor.
  const int keys = int(std::lround(c.duration * FPS)) + 1;
  std::vector<geo::Pose> frames;
  for (int k = 0; k < keys; ++k) frames.push_back(c.pose(float(k) / float(keys - 1)));
  assetkit::AnimFileHeader h;
  h.fps = FPS;
  return assetkit::write_ab3(h, geo::to_ab3_nodes(s, frames));
}

// Writes one AB3 file for each clip and then the definition that lists them. Records are numbered
// from 1 in the order of clips, so reordering the clips changes their indices.
void write_set(const std::string& root, const std::string& folder, const std::string& set_name,
               const geo::Skeleton& s, const std::vector<Clip>& clips) {
  assetkit::AnimDefFile def;
  std::uint32_t index = 1;
  for (const Clip& c : clips) {
    assetkit::AnimDefFileRecord r;
    r.name = c.name;
    r.file_name = c.file;
    r.rate = 1.0f;
    r.loop = c.loop ? 1 : 0;
    r.interruptible = 1;
    r.root_motion = 0;
    r.foot_sync = c.foot_sync ? 1 : 0;
    r.reserved1 = 1.0f;
    r.index = index++;
    def.records.push_back(r);
    write_asset(root, folder + c.file + ".AB3", ab3_bytes(s, c));
  }
  write_asset(root, folder + set_name, assetkit::write_anim_def(def));
}

// Smooth step with zero slope at both ends: 0 stays 0, 0.25 becomes about 0.156, 0.5 stays 0.5 and
// 1 stays 1.
float ease(float t) { return t * t * (3 - 2 * t); }

}  // namespace

namespace models {

// Folders, set files and clip names repeat by hand what write_animations produces, so a rename has
// to be made in both. For the scrapbook and the page, the last list names the clips written
// without looping.
std::vector<AnimationSpec> animation_specs() {
  return {
      {"horse\\",
       "horse_anim.anim_def",
       {"idle", "walk", "trot", "turn_left", "turn_right", "gallop", "backup", "st_idle01", "st_idle02",
        "st_idle03"},
       {"st_idle01", "st_idle02", "st_idle03"}},
      {"rider\\",
       "rider_anim.anim_def",
       {"r_idle", "r_idle01", "r_walk", "r_trot", "r_gallop", "r_turn_left", "r_turn_right", "r_backup01"},
       {}},
      {"scrapbook\\", "scrap_anim.anim_def", {"scrap_idle", "scrap_open"}, {"scrap_open"}},
      {"page\\", "page_anim.anim_def", {"page_turn", "page_reverse"}, {"page_turn", "page_reverse"}},
  };
}

// The pose functions hold the skeletons by reference. This works because write_set samples them
// before it returns, while the skeletons are still alive here.
void write_animations(const std::string& root) {
  const geo::Skeleton horse = actors::horse_skeleton();
  const geo::Skeleton rider = actors::rider_skeleton();
  const Motion motions[] = {Motion::idle,       Motion::walk,   Motion::trot,   Motion::turn_left,
                            Motion::turn_right, Motion::gallop, Motion::backup, Motion::graze,
                            Motion::toss,       Motion::paw};
  std::vector<Clip> horse_clips;
  for (Motion m : motions) {
    const auto& info = actors::motion_info(m);
    actors::Footfalls f;
    // Only the result of footfalls is kept, as the foot_sync flag; what it may store in f is not
    // used.
    horse_clips.push_back({info.name, info.file, info.duration, info.loop, actors::footfalls(m, f),
                           [&horse, m](float u) { return actors::horse_pose(horse, m, u); }});
  }
  write_set(root, "horse\\", "horse_anim.anim_def", horse, horse_clips);

  // Pairs a rider clip with the horse motion it follows. The two idle clips share a motion and
  // differ in mounted.
  struct RiderClip {
    const char* name;
    Motion m;
    bool mounted;
  };
  const RiderClip rider_table[] = {{"r_idle", Motion::idle, true},
                                   {"r_idle01", Motion::idle, false},
                                   {"r_walk", Motion::walk, true},
                                   {"r_trot", Motion::trot, true},
                                   {"r_gallop", Motion::gallop, true},
                                   {"r_turn_left", Motion::turn_left, true},
                                   {"r_turn_right", Motion::turn_right, true},
                                   {"r_backup01", Motion::backup, true}};
  std::vector<Clip> rider_clips;
  for (const RiderClip& rc : rider_table) {
    const auto& info = actors::motion_info(rc.m);
    // The duration comes from the same motion the horse uses, so both clips get the same number of
    // keys and stay in step. rc is captured by value because the loop variable is gone when the
    // pose is sampled.
    rider_clips.push_back({rc.name, rc.name, info.duration, true, false, [&rider, &horse, rc](float u) {
                             return actors::rider_pose(rider, horse, rc.m, u, rc.mounted);
                           }});
  }
  write_set(root, "rider\\", "rider_anim.anim_def", rider, rider_clips);

  const geo::Skeleton book = actors::book_skeleton();
  write_set(root, "scrapbook\\", "scrap_anim.anim_def", book,
            {{"scrap_idle", "scrap_idle", 1.0f, true, false,
              [&book](float) { return actors::book_pose(book, geo::PI); }},
             {"scrap_open", "scrap_open", 1.5f, false, false, [&book](float u) {
                // Starts at PI, the angle scrap_idle holds, and reaches 0 once u passes 1 / 1.1,
                // about 0.91. Of the 46 keys, the last five (41 to 45) therefore hold the end
                // pose.
                return actors::book_pose(book, geo::PI * (1 - ease(std::min(1.0f, u * 1.1f))));
              }}});

  const geo::Skeleton page = actors::page_skeleton();
  write_set(root, "page\\", "page_anim.anim_def", page,
            {{"page_turn", "page_turn", 1.0f, false, false,
              [&page](float u) {
                // The angle runs from 0 to -PI, while the third argument rises from 0 to 0.35 at
                // the half-way point and returns to 0.
                const float e = ease(u);
                return actors::page_pose(page, -geo::PI * e, 0.35f * std::sin(geo::PI * e));
              }},
             {"page_reverse", "page_reverse", 1.0f, false, false, [&page](float u) {
                // The same path backwards, from -PI to 0, with the sign of the third argument
                // turned round.
                const float e = ease(u);
                return actors::page_pose(page, -geo::PI * (1 - e), -0.35f * std::sin(geo::PI * e));
              }}});
}

}  // namespace models
