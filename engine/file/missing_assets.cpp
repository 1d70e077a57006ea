#include "engine/file/missing_assets.h"

namespace {

int scope_depth = 0;
bool noting = false;
MissingAssets missing;

}  // namespace

AssetScope::AssetScope() { ++scope_depth; }
AssetScope::~AssetScope() { --scope_depth; }

bool in_asset_scope() { return scope_depth > 0; }

void note_missing_assets(bool on) { noting = on; }

void note_missing_asset(const char* name, bool picture) {
  if (!noting || !in_asset_scope()) return;
  // A missing file names the report over a missing picture: it is the one
  // the game cannot go on without.
  if (missing.first.empty() || (!picture && missing.files == 0)) missing.first = name ? name : "";
  if (picture) ++missing.pictures;
  else ++missing.files;
}

const MissingAssets& missing_assets() { return missing; }

void mark_missing_assets_reported() { missing.reported = true; }

void clear_missing_assets() { missing = MissingAssets{}; }
