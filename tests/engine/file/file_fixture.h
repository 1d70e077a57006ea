#pragma once
// A temporary folder made the current folder, with the engine's file system
// set to a fresh PltFileSystem.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/file/file_system.h"
#include "engine/system/base/engine.h"

class FileTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/fw_file_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::filesystem::current_path(root_);
    old_fs_ = Engine::file_system;
    Engine::file_system = &fs;
  }

  void TearDown() override {
    Engine::file_system = old_fs_;
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(root_);
  }

  // Writes a file below the temporary folder ('/'-separated path).
  void make(const std::string& path, const std::string& bytes) {
    std::filesystem::path p = root_ / path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  PltFileSystem fs;
  std::filesystem::path root_;

 private:
  std::filesystem::path old_cwd_;
  FileSystem* old_fs_ = nullptr;
};
