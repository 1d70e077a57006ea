#pragma once
// The asset files a load could not find, kept so that one report can name
// them. Only loads inside an AssetScope are noted: the files a player may or
// may not have made (saves, settings, photographs) are opened outside one.

#include <cstdint>
#include <string>

class AssetScope {
 public:
  AssetScope();
  ~AssetScope();
  AssetScope(const AssetScope&) = delete;
  AssetScope& operator=(const AssetScope&) = delete;
};

bool in_asset_scope();

// Nothing is noted until this is set (the program sets it; tests that load
// without an asset tree leave it off).
void note_missing_assets(bool on);

// A file (a model, an animation, a menu) or a picture not found. A missing
// picture leaves an object without its image; a missing file leaves the
// object unmade.
void note_missing_asset(const char* name, bool picture);

struct MissingAssets {
  std::string first;        // the first file not found, as the game names it
  std::uint32_t files = 0;  // files other than pictures
  std::uint32_t pictures = 0;
  bool reported = false;  // set by whoever reports them
};
const MissingAssets& missing_assets();
void mark_missing_assets_reported();
void clear_missing_assets();
