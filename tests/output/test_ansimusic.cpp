// ANSI music: its language, and the music to the caller and the speaker.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/doorstate.h"
#include "output/ansimusic.h"
#include "output/lineoutput.h"
#include "platform/runtime/pc.h"
#include "tests/support/LocalDoorWorld.h"

namespace {

namespace fs = std::filesystem;

class AnsiMusicPlay : public localdoor::LocalDoorWorld {};

TEST(AnsiMusic, NotesLengthsAndModes) {
    // T120: a quarter note lasts half a second; normal mode sounds 7/8 of it.
    std::vector<lk::Tone> t = lk::parseAnsiMusic("T120 O4 A");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].frequency, 440.0, 0.01);
    EXPECT_NEAR(t[0].seconds, 0.4375, 1e-9);
    EXPECT_EQ(t[1].frequency, 0);
    EXPECT_NEAR(t[1].seconds, 0.0625, 1e-9);

    t = lk::parseAnsiMusic("MLO3C8.>C#P4");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[0].frequency, 130.81, 0.01);
    EXPECT_NEAR(t[0].seconds, 0.375, 1e-9);  // dotted eighth, legato
    EXPECT_NEAR(t[1].frequency, 277.18, 0.01);
    EXPECT_EQ(t[2].frequency, 0);
    EXPECT_NEAR(t[2].seconds, 0.5, 1e-9);

    // Nonsense and out-of-range values are passed over, never a crash.
    EXPECT_TRUE(lk::parseAnsiMusic("ZZ L0 T9999 O9 N99 M").empty());
    EXPECT_EQ(lk::parseAnsiMusic("N0").size(), 1u);  // a rest
}

TEST_F(AnsiMusicPlay, PlayAnsiMusicNeedsGraphicsMusicAndEnable) {
    startLocalDoor();
    lk::door().pageBell = 0;
    const std::string before = pcm().screenRow(0);
    lk::door().graphicsMode = 0;
    lk::PlayAnsiMusic("MFT120L8CDE", 1);
    lk::door().graphicsMode = 1;
    lk::PlayAnsiMusic("", 1);
    lk::PlayAnsiMusic("MFT120L8CDE", 0);
    lk::PlayAnsiMusic("MFT120L8CDE", 1);  // to the caller only
    EXPECT_EQ(lk::door().remoteOnly, 0);
    EXPECT_EQ(pcm().screenRow(0), before);
}

}  // namespace
