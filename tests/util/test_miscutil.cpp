// The small utilities: opening by mode letter, the node-busy marker, music, clock helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "door/doorstate.h"
#include "door/startup.h"
#include "output/lineoutput.h"
#include "platform/host/LineEndpoint.h"
#include "platform/runtime/BasicFile.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"
#include "util/ansimusic.h"
#include "util/miscutil.h"

namespace {

namespace fs = std::filesystem;

// A line nobody calls on whose every pump moves the manual clock, so the door's waits (the
// closing sequence) run their course without sleeping.
class ClockPump final : public pc::LineEndpoint {
  public:
    explicit ClockPump(pc::ManualClock& clock) : clock_(clock) {}
    void pump() override {
        if (++pumps_ > 1'000'000) throw std::runtime_error("a wait never ended");
        clock_.advanceMs(100);
    }
    bool receive(uint8_t&) override { return false; }
    bool transmit(uint8_t) override { return true; }
    pc::ModemInputs modemInputs() const override { return {}; }
    void hangUp() override {}
    std::string name() const override { return "clock pump"; }

  private:
    pc::ManualClock& clock_;
    int64_t pumps_ = 0;
};

class MiscUtil : public testworld::TestWorld {
  protected:
    void pumpClock() {
        pcm().fitUart(0x220, 5, std::make_shared<ClockPump>(clock()));
        pc::inp(0x220 + 7);  // its first register access attaches it
    }
    // A live local door, as a door program has it when it calls these.
    void startLocalDoor() {
        put("DOOR.CFG", "C:\\BBS\\DOOR.SYS\r\nBoard\r\nAnn\r\nLee\r\n");
        build(pc::Adapter::Vga, "DOOR.CFG LOCAL2");
        lk::startDoor();
        pc::files::close(lk::configFileNumber());
        lk::door().programTitle = "Gravewood Hall";
    }
    bool screenShows(const std::string& text) {
        for (int row = 0; row < 25; ++row)
            if (pcm().screenRow(row).find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(MiscUtil, OpenFileByMode) {
    startLocalDoor();
    EXPECT_EQ(lk::OpenFileByMode("absent.txt", "I", 0, 0), -1);
    EXPECT_TRUE(screenShows("File not found - Please report to sysop!"));
    EXPECT_FALSE(fs::exists(file("absent.txt")));

    float out = lk::OpenFileByMode("absent.txt", "O", 0, 0);
    ASSERT_GE(out, 1);
    pc::files::printLine(int(out), "hello");
    pc::files::close(int(out));
    EXPECT_EQ(get("absent.txt"), "hello\r\n");

    float in = lk::OpenFileByMode("absent.txt", "I", 1, 0);
    EXPECT_EQ(pc::files::lineInput(int(in)), "hello");
    pc::files::close(int(in));

    float r = lk::OpenFileByMode("records.dat", "R", 0, 10);
    pc::files::putRecord(int(r), 2, "0123456789");
    pc::files::close(int(r));
    EXPECT_EQ(get("records.dat").substr(10), "0123456789");

    // Another letter opens nothing but still names the number it would have used.
    float none = lk::OpenFileByMode("other.txt", "X", 0, 0);
    EXPECT_GE(none, 1);
    EXPECT_FALSE(pc::files::isOpen(int(none)));
    EXPECT_FALSE(fs::exists(file("other.txt")));
}

TEST_F(MiscUtil, ClaimNodeWritesTheMarker) {
    startLocalDoor();
    lk::door().busyFileName = "NODE1.BSY";
    lk::ClaimNode();
    EXPECT_EQ(get("NODE1.BSY"), "Gravewood Hall - Now Busy - Lantern Kit 4.0 - By Arden Quill\r\n");
    EXPECT_EQ(lk::door().busyFileCreated, 1);
}

TEST_F(MiscUtil, ClaimNodeOnABusyNodeEndsTheDoor) {
    // Busy before the check, and busy by a node that wins the race between check and create.
    for (bool race : {false, true}) {
        SCOPED_TRACE(race ? "race" : "busy");
        startLocalDoor();
        lk::door().busyFileName = "NODE1.BSY";
        pumpClock();
        pc::FarPtr dos = pc::getVector(0x21);
        if (race) {
            pc::setVector(0x21, pc::registerHandler("other node", [this, dos](pc::Regs& r) {
                              if (r.ah() == 0x5B) put("NODE1.BSY", "node 2\r\n");
                              pc::callFar(dos, r);
                          }));
        } else {
            put("NODE1.BSY", "node 2\r\n");
        }
        try {
            lk::ClaimNode();
            ADD_FAILURE() << "the door went on";
        } catch (const pc::ProcessExit&) {
        }
        EXPECT_EQ(get("NODE1.BSY"), "node 2\r\n");
        EXPECT_EQ(lk::door().busyFileCreated, 0);
        fs::remove(file("NODE1.BSY"));
    }
}

TEST_F(MiscUtil, ClockHelpers) {
    clock().set({2026, 3, 1}, 23, 59, 58, 900);
    float h = 0, m = 0, s = 0;
    double whole = 0;
    lk::GetClockParts(h, m, s, whole);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 59);
    EXPECT_EQ(s, 58);
    EXPECT_EQ(whole, 86398);

    struct Case {
        float hour, minute;
        const char* text;
        float hourAfter;
    };
    const Case cases[] = {{13, 5, "1:5", 1},
                          {0, 30, "0:30", 0},
                          {24, 0, "12:0", 12},
                          {12, 59, "12:59", 12},
                          {23, 7, "11:7", 11}};
    for (const Case& c : cases) {
        float hour = c.hour;
        EXPECT_EQ(lk::FormatClock12(hour, c.minute), c.text);
        EXPECT_EQ(hour, c.hourAfter);
    }
}

TEST_F(MiscUtil, RandomBetweenStaysInItsRange) {
    std::set<float> seen;
    for (int i = 0; i < 300; ++i) {
        clock().advanceMs(55);
        float v = lk::RandomBetween(3, 10);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 9);
        EXPECT_EQ(v, std::floor(v));
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
}

TEST_F(MiscUtil, RandomBetweenInOneTickGoesOnAndANewDayDrawsAnew) {
    // Five calls inside one clock tick continue one sequence instead of repeating its start.
    clock().set({2026, 3, 1}, 3, 0, 0, 0);
    std::vector<float> firstNight;
    for (int i = 0; i < 5; ++i) firstNight.push_back(lk::RandomBetween(0, 1000000));
    EXPECT_GT(std::set<float>(firstNight.begin(), firstNight.end()).size(), 1u);
    // The same moment of the next night starts somewhere else.
    clock().set({2026, 3, 2}, 3, 0, 0, 0);
    std::vector<float> nextNight;
    for (int i = 0; i < 5; ++i) nextNight.push_back(lk::RandomBetween(0, 1000000));
    EXPECT_NE(firstNight, nextNight);
}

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

TEST_F(MiscUtil, PlayAnsiMusicNeedsGraphicsMusicAndEnable) {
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

namespace {

TEST_F(MiscUtil, RunShellCommandRunsItAndPutsTheScreenBack) {
    startLocalDoor();
    lk::PrintLine("before the shell", 0, 1, 7);
    const std::string row = pcm().screenRow(0);
    lk::RunShellCommand("echo from the shell > shell.txt");
    EXPECT_EQ(get("shell.txt"), "from the shell\n");
    EXPECT_EQ(pcm().screenRow(0), row);
    EXPECT_FALSE(fs::exists(file("LK40.BSV")));  // the screen-save file is gone again
}

}  // namespace
