// Every sound of the tree loads into a slot of the game's sound manager, by
// the name the game gives it, from the tree as the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/audio/pcgl/sound_plt.h"
#include "tests/assets/tree_support.h"
#include "tools/assetgen/manifest.h"

namespace assets_test {
namespace {

namespace fs = std::filesystem;

TEST(AssetSounds, EverySoundLoadsIntoASlotByItsName) {
  fs::path old_dir = fs::current_path();
  fs::current_path(tree());
  {
    PltSoundManager sm(plt::AudioDevice::open_silent(44100));
    int slot = 0;
    for (const auto& name : manifest::sound_names()) {
      SCOPED_TRACE(name);
      sm.load(name.c_str(), slot);
      ASSERT_NE(sm.buffer(slot), nullptr);
      EXPECT_TRUE(sm.is_loaded_as(slot, name.c_str()));
      slot = (slot + 1) % MAXSTREAMS;
    }
  }
  fs::current_path(old_dir);
}

}  // namespace
}  // namespace assets_test
