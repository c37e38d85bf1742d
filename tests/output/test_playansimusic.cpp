// PlayAnsiMusic on a remote call: the music sequence goes to the caller only, and to the local
// speaker when the page bell is on.
#include <gtest/gtest.h>

#include <memory>

#include "comm/commport.h"
#include "comm/serial.h"
#include "door/doorstate.h"
#include "output/ansimusic.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/pit.h"
#include "tests/output/ClockedLine.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::ClockedLine;

// Plays music on an emulated remote call and checks three outputs: the bytes sent to the caller,
// the tones of the PC speaker and the local screen. The serial port is fitted with an in-memory
// line, and the door state describes a 2400 baud call on port 1. Bytes pass through the driver's
// transmit queue, so sent() runs the machine until that queue is empty before it reads the line.
class PlayMusic : public outputtest::OutputWorld {
  protected:
    // The UART and the door's port settings are in place before the port is opened. The log-off
    // time is hours times 60 plus minutes, here 765.
    void SetUp() override {
        OutputWorld::SetUp();
        line = std::make_shared<pc::MemoryEndpoint>();
        pcm().fitUart(0x3F8, 4, std::make_shared<ClockedLine>(line, clock()));
        lk::DoorState& d = lk::door();
        d.bbsType = "LOCAL2";
        d.commPort = 1;
        d.portSpeed = 2400;
        d.dataBits = 8;
        d.logoffMinute = 12 * 60 + 45;
        lk::openCommPort("", "");
    }
    // Closes the port while the machine it belongs to still stands.
    void TearDown() override {
        lk::comClose(1);
        OutputWorld::TearDown();
    }
    std::string sent() {
        // The limit turns a queue that never drains into a failed comparison instead of an endless
        // loop.
        for (int i = 0; i < 100000; ++i) {
            int16_t sentSince = 0, queued = 0;
            lk::comTxStatus(1, sentSince, queued);
            if (queued == 0) break;
            pcm().poll();
        }
        return line->takeSent();
    }

    std::shared_ptr<pc::MemoryEndpoint> line;
};

TEST_F(PlayMusic, ToTheCallerOnlyAndToTheSpeakerWithThePageBell) {
    struct Case {
        float graphics;
        const char* music;
        float enable;
        float pageBell;
        const char* bytes;  // what the caller receives
        bool speaker;
    };
    // The three silent cases have the page bell on, so their silence comes from the graphics mode,
    // the empty music or the enable flag.
    const Case cases[] = {
        {0, "T120L8CDE", 1, -1, "", false},  // no graphics: nothing at all
        {1, "", 1, -1, "", false},
        {1, "T120L8CDE", 0, -1, "", false},
        {1, "T120L8CDE", 1, 0, "\x1b[T120L8CDE\x0e", false},
        {1, "T120L8CDE", 1, -1, "\x1b[T120L8CDE\x0e", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("graphics ") + std::to_string(int(c.graphics)) + ", music \"" +
                     c.music + "\", enable " + std::to_string(int(c.enable)) + ", page bell " +
                     std::to_string(int(c.pageBell)));
        lk::DoorState& d = lk::door();
        d.graphicsMode = c.graphics;
        d.pageBell = c.pageBell;
        const std::string screen = row(1) + row(2);
        // Tones pile up over the cases, so only those after this count belong to the current one.
        const size_t tonesBefore = pcm().pit().tones().size();
        lk::PlayAnsiMusic(c.music, c.enable);
        EXPECT_EQ(sent(), c.bytes);
        EXPECT_EQ(d.remoteOnly, 0);
        EXPECT_EQ(row(1) + row(2), screen) << "the sequence reached the local screen";
        const auto& tones = pcm().pit().tones();
        // The assertion on the count stops the test before front() and back() could meet an empty
        // list.
        if (c.speaker) {
            // C, D and E of octave 4, each an eighth note at 120 with a pause after it.
            ASSERT_GE(tones.size(), tonesBefore + 3);
            std::vector<double> heard;
            for (size_t i = tonesBefore; i < tones.size(); ++i) heard.push_back(tones[i].hertz);
            EXPECT_NEAR(heard.front(), 261.6, 0.5);
            EXPECT_NEAR(heard.back(), 329.6, 0.5);
        } else {
            EXPECT_EQ(tones.size(), tonesBefore);
        }
    }
}

}  // namespace
