#pragma once
// The generated asset tree, made once per build by the generator (under a
// lock, as the tests run in parallel processes), with the engine's file
// system and a renderer over a recording device, the tree the current folder.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "tests/support/fake_engine.h"

namespace tree_test {

inline std::string tree_root() { return std::string(FW_BINARY_DIR) + "/assetmodels-tree"; }

// Builds the tree when it is missing or older than the generator; false
// when the generator fails.
inline bool ensure_tree() {
  const std::string root = tree_root(), stamp = root + "/.made";
  const std::string lock_path = root + ".lock";
  const int lock = ::open(lock_path.c_str(), O_CREAT | O_RDWR, 0644);
  if (lock < 0) return false;
  ::flock(lock, LOCK_EX);
  struct stat gen {
  }, made{};
  bool fresh = ::stat(FW_ASSETGEN_EXE, &gen) == 0 && ::stat(stamp.c_str(), &made) == 0 &&
               made.st_mtime >= gen.st_mtime;
  bool ok = fresh;
  if (!fresh) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 1);
      ::execl(FW_ASSETGEN_EXE, FW_ASSETGEN_EXE, root.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok) {
      const int f = ::open(stamp.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      ok = f >= 0;
      if (f >= 0) ::close(f);
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return ok;
}

class Tree : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensure_tree()) << "the generator failed";
    old = std::filesystem::current_path();
    std::filesystem::current_path(tree_root());
    texture_load_quiet = 1;
    engine = std::make_unique<test_support::FakeEngine>();
    files = engine->files.get();
    renderer = engine->renderer.get();
  }
  void TearDown() override {
    engine.reset();
    files = nullptr;
    renderer = nullptr;
    texture_load_quiet = 0;
    std::filesystem::current_path(old);
  }
  std::filesystem::path old;
  std::unique_ptr<test_support::FakeEngine> engine;
  PltFileSystem* files = nullptr;
  PltRenderer* renderer = nullptr;
};

// True when "<folder>textures\<material>_0.{dds,tga,bmp}" exists in the tree.
bool texture_present(const std::string& folder, const std::string& material);

}  // namespace tree_test
