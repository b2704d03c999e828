#pragma once
// A fresh set of app directories (resource, documents, temporary) under the system's temporary
// folder, named after the running test and removed when the fixture goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/Directories.h"

namespace tessel::testing {

struct TempAppDirs {
    explicit TempAppDirs(const std::string& prefix)
        : root(std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(root);
        dirs.resource = root / "res";
        dirs.documents = root / "docs";
        dirs.temporary = root / "tmp";
        for (auto* d : {&dirs.resource, &dirs.documents, &dirs.temporary}) std::filesystem::create_directories(*d);
    }
    ~TempAppDirs() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempAppDirs(const TempAppDirs&) = delete;
    TempAppDirs& operator=(const TempAppDirs&) = delete;

    std::filesystem::path root;
    Directories dirs;
};

}  // namespace tessel::testing
