#pragma once
// The names the default tree holds, as the game opens them (Windows-style,
// relative to the tree's root, exact letter case).

#include <string>
#include <vector>

namespace manifest {

// Sound names without folder or extension ("Whinney1" is "audio\\Whinney1.wav").
std::vector<std::string> sound_names();
// "audio\\<name>.wav" for every sound.
std::vector<std::string> sound_files();
// Interface pictures: "interface\\<Menu>\\textures\\<picture>_0.tga".
std::vector<std::string> interface_files();
// Textures of actors, props, particles and decals, and the print pictures.
std::vector<std::string> texture_files();
// The font, its licence and the particle dictionary.
std::vector<std::string> other_files();
// Folders that must exist ("textures\\captures").
std::vector<std::string> folders();
// Worlds with their material lists, meshes and animation sets.
std::vector<std::string> model_files();
// Names that must not exist: menu backgrounds that would also show behind
// race overlays, and a fallback thumbnail the clean-up would delete.
std::vector<std::string> absent_files();

// Every file of the pictures, sounds, font and particles (not the models).
std::vector<std::string> asset_files();

}  // namespace manifest
