// Each test gets a fresh engine, its own temporary data directory, fixed device facts and reset statics.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/core/engine.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::Engine& engine() { return *engine_; }
    // Runs `n` frames of 1/60 s.
    void frames(int n, float dt = 1.0f / 60.0f);
    // Runs frames of 1/60 s until `seconds` of real time have passed.
    void seconds(float s);
    const std::filesystem::path& dataDir() const { return dataDir_; }

    std::unique_ptr<platform::Engine> engine_;
    std::filesystem::path dataDir_;
};

// A scratch folder removed when it goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// For suites that draw: the GLES 3.0 baseline exactly, on the offscreen driver, with the GL caches in a
// folder of the test run instead of the home folder. Call from SetUpTestSuite.
void useOffscreenGl();

}  // namespace testing_support
