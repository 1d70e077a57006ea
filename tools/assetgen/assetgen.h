#pragma once
// Shared declarations of the asset generator: the tree is built by parts
// (pictures, sounds, models, ...) into a root folder, every file by its
// Windows-style name relative to that root.

#include <string>
#include <vector>

// Host path of `name` ("textures\\barrel.tga") under `root`, with its folders
// created. The name's letter case is kept exactly.
std::string asset_path(const std::string& root, const std::string& name);

// Writes bytes to `name` under `root`; a failure stops the generator.
void write_asset(const std::string& root, const std::string& name, const std::vector<unsigned char>& bytes);

// Every name written so far, in order.
const std::vector<std::string>& written_assets();

// Pictures, sounds, the font, the folders and the particle dictionary.
void generate_pictures(const std::string& root);
void generate_sounds(const std::string& root);
void generate_font(const std::string& root);
void generate_folders(const std::string& root);
void generate_particles(const std::string& root);

// The parts of generate_pictures.
void generate_interface_pictures(const std::string& root);
void generate_texture_pictures(const std::string& root);

// Looks for the material textures of worlds and meshes.
enum class Surface {
  grass,
  dirt,
  sand,
  wood,
  planks,
  white_paint,
  red_paint,
  bark,
  leaves,
  flowers,
  sky,
  hills,
  stone,
  metal,
  hay,
  leather,
  cloth,
  paper,
  glow,
  plain
};
// Writes "<folder>textures\\<material>_0.tga" under root (folder is "" or ends
// in a backslash), a tileable 256 x 256 picture of the surface; `rgb`
// (0xRRGGBB, 0 for the surface's own colour) tints it.
void write_surface_texture(const std::string& root, const std::string& folder, const std::string& material,
                           Surface kind, unsigned rgb = 0);

// Full-screen pictures of the flat backdrops (a 4:3 screen), written as
// "<folder>textures\\<material>_0.tga" like a surface texture: a logo screen
// (1, 2 or 3; 3 is the game's title) and the yard behind the menus (`dusk` for
// the loading screen's).
constexpr int SCREEN_PICTURE_WIDTH = 1024, SCREEN_PICTURE_HEIGHT = 768;
void write_logo_texture(const std::string& root, const std::string& folder, const std::string& material,
                        int logo);
void write_backdrop_texture(const std::string& root, const std::string& folder, const std::string& material,
                            bool dusk);

// Worlds with their ".materials", skinned meshes, animation sets and animations.
void generate_models(const std::string& root);

// Contact sheets (PNG) written into out_dir from the tree under root.
void preview_pictures(const std::string& root, const std::string& out_dir);
// Each button menu as it shows on a 1280 x 1024 screen, its first item selected.
void preview_menu_screens(const std::string& root, const std::string& out_dir);
void preview_models(const std::string& root, const std::string& out_dir);
