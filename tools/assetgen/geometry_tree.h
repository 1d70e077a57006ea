#pragma once
// The parts of the model tree: which files each part writes, so that the
// generator and its tests agree on them.

#include <string>
#include <vector>

namespace models {

// An animated actor's animation set: its folder, the set's file name, the
// animation names it holds and those of them that hold their last frame.
struct AnimationSpec {
  std::string folder;
  std::string set_file;
  std::vector<std::string> animations;
  std::vector<std::string> hold_end;
};
std::vector<AnimationSpec> animation_specs();

// An actor's mesh with its material list, and the names the list must hold.
struct MeshSpec {
  std::string mesh;       // "horse\\horse.ABM"
  std::string materials;  // "horse\\horse.materials"
  std::vector<std::string> required;
};
std::vector<MeshSpec> mesh_specs();

// Every world file of the tree ("corral\\corral.world", ...).
std::vector<std::string> world_files();

void write_animations(const std::string& root);
void write_meshes(const std::string& root);
void write_worlds(const std::string& root);

}  // namespace models
