#pragma once
// Screens drawn to PNG for a person to look at, only when WICKORA_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "AppHarness.h"

namespace wickora::test {

inline void screenshot(AppHarness& h, const char* file) {
    const char* dir = std::getenv("WICKORA_SCREENSHOT_DIR");
    if (dir) {
        EXPECT_TRUE(h.platform().screenshot((std::filesystem::path(dir) / file).string()));
    }
}

}  // namespace wickora::test
