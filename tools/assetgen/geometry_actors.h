#pragma once
// The generated actors: skeletons, skinned meshes and animation poses of the
// horse, the rider, the scrapbook and its turning page.

#include <string>
#include <vector>

#include "tools/assetgen/geometry_rig.h"
#include "tools/assetkit/mesh_writer.h"

namespace actors {

// Horse: forward +x, left +y, up +z; hooves on the ground at z 0.
geo::Skeleton horse_skeleton();
assetkit::MeshFileData horse_mesh(std::vector<std::string>& materials);

// Rider, standing at the origin facing +x.
geo::Skeleton rider_skeleton();
assetkit::MeshFileData rider_mesh(std::vector<std::string>& materials);

// The open scrapbook lying at the origin (pages across x, up +z) and the
// sheet that turns over its spine.
geo::Skeleton book_skeleton();
assetkit::MeshFileData book_mesh(std::vector<std::string>& materials);
geo::Skeleton page_skeleton();
assetkit::MeshFileData page_mesh(std::vector<std::string>& materials);

// Horse motions.
enum class Motion { idle, walk, trot, turn_left, turn_right, gallop, backup, graze, toss, paw };

struct MotionInfo {
  const char* name;  // animation record name
  const char* file;  // AB3 base name
  float duration;    // seconds
  bool loop;
};
const MotionInfo& motion_info(Motion m);

// Pose of the horse at phase u (0..1) of a motion.
geo::Pose horse_pose(const geo::Skeleton& s, Motion m, float u);

// Model-space frame of the saddle seat in a horse pose (position, rotation).
void saddle_frame(const geo::Skeleton& s, const geo::Pose& p, geo::V3& pos, geo::Quat& rot);

// Hoof touch-down phases of a gait (hooves: hind left, hind right, front
// left, front right) and the share of the cycle each hoof is on the ground.
struct Footfalls {
  float down[4];
  float duty;
};
bool footfalls(Motion m, Footfalls& out);

// Pose of the rider seated on the horse in motion m at phase u (the horse's
// pose of the same phase), or standing beside it (mounted false).
geo::Pose rider_pose(const geo::Skeleton& rider, const geo::Skeleton& horse, Motion m, float u, bool mounted);

// Book: the front half turned over by angle (0 open, PI closed); page:
// the sheet turned by angle (0 lying right, -PI lying left) with a curl.
geo::Pose book_pose(const geo::Skeleton& s, float angle);
geo::Pose page_pose(const geo::Skeleton& s, float angle, float curl);

// Foot joint names in hoof order.
const char* const HOOF_JOINTS[4] = {"LtLegFtH5", "RtLegFtH5", "LtArmF5", "RtArmF5"};

}  // namespace actors
