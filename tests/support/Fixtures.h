#pragma once
// Where the tests find their fixture files. The project's own fixtures live in tests/fixtures and
// are in every checkout. Drop files and screens written by real BBS software are other people's
// files and stay out of the repository: the build names a folder of them (GH_REALWORLD_DIR, a
// CMake cache variable), and the tests that read them skip, saying why, when it is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testfixtures {

inline std::filesystem::path own() {
    return std::filesystem::path(GH_SOURCE_DIR) / "tests/fixtures";
}

inline std::filesystem::path realWorld() {
    return std::filesystem::path(GH_REALWORLD_DIR);
}

inline bool haveRealWorld() {
    return std::filesystem::is_directory(realWorld());
}

inline std::string noRealWorld() {
    return "no real-world fixtures at " + realWorld().string() + ": skipped";
}

}  // namespace testfixtures

// Skips the running test (from its body or its SetUp) when the real-world fixtures are absent.
#define GH_SKIP_WITHOUT_REALWORLD()                                                      \
    do {                                                                                 \
        if (!testfixtures::haveRealWorld()) GTEST_SKIP() << testfixtures::noRealWorld(); \
    } while (false)
