/*
 * Tests has_gpu_render_node against a scratch directory of empty files made per test: a renderD
 * entry counts as a render node, while a card entry alone, an empty directory or a missing
 * directory does not.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/shell/render_policy.h"

namespace tarnvell::shell {
namespace {

class RenderNode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the current test's name keep the folder distinct per run and per test;
    // SetUp creates it and TearDown removes it with everything inside.
    dir_ = std::filesystem::temp_directory_path() /
           ("tarnvell-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes a single NUL byte, because only the entry's name matters to the check.
  void touch(const char* name) { std::ofstream(dir_ / name).put('\0'); }

  std::filesystem::path dir_;
};

TEST_F(RenderNode, FoundAmongTheCardNodes) {
  touch("card0");
  touch("renderD128");
  EXPECT_TRUE(has_gpu_render_node(dir_));
}

TEST_F(RenderNode, AbsentWithOnlyACardNodeOrNothing) {
  EXPECT_FALSE(has_gpu_render_node(dir_));
  touch("card0");
  EXPECT_FALSE(has_gpu_render_node(dir_));
}

TEST_F(RenderNode, AbsentWhenTheDirectoryIsMissing) {
  EXPECT_FALSE(has_gpu_render_node(dir_ / "missing"));
}

}  // namespace
}  // namespace tarnvell::shell
