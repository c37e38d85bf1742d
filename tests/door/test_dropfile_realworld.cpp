// Drop files in the shapes real BBS software writes go through start-up without a fault, and their
// write-back reads back as the same call. Each row says what the reader makes of its file. The
// project's own files (tests/fixtures/dropfiles) copy each variant's shape: its line ends, its
// number of lines, its blank and odd fields. Files written by real BBSes add rows where the build
// has them.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/doorstate.h"
#include "door/dropfiles.h"
#include "door/startup.h"
#include "tests/door/test_dropfile_world.h"
#include "tests/support/Fixtures.h"

namespace {

struct RealFile {
    const char* name;  // the test's name
    bool realWorld;    // under the real-world fixtures, else under our own
    const char* dir;
    const char* file;
    const char* bbsType;
    int32_t speed;
    int port;
    const char* userName;
    const char* firstName;
    const char* city;  // as the 24-character field holds it, trailing blanks dropped
    float minutes;
    int32_t security;
    float graphics;
};

const RealFile kOwnFiles[] = {
    // 52 lines, CR LF, COM0: with a comma in the city, a password starting with ";", a call time
    // of "7:05 pm".
    {"Crlf52Local", false, "crlf52-local", "DOOR.SYS", "DOORSYS", 1, 0, "MARLO VANTREE", "MARLO ",
     "Oxbend, VT", 31720, 255, 1},
    // 31 lines, two blank lines and "; " notes, line 5 "N", a comma list of conferences.
    {"Crlf31Notes", false, "crlf31-notes", "DOOR.SYS", "DOORSYS", 1, 0, "Ada Quillfeather", "Ada ",
     "Brackwater, Que", 1439, 100, 1},
    // 52 lines, LF, COM1: at 38400 with line 5 a rate, empty phones and password, a day number for
    // the birth date.
    {"Lf52Com1", false, "lf52-com1", "DOOR.SYS", "DOORSYS", 38400, 1, "Orrin Sedgewick", "Orrin ",
     "Tollhaven", 998, 255, 1},
    // 52 lines, LF, COM0:, a 25-character city cut to its field, security 65535, event "none".
    {"Lf52Padded", false, "lf52-padded", "DOOR.SYS", "DOORSYS", 1, 0, "Nell Harrowgate", "Nell ",
     "Fairlock           NB CA", 598, 65535, 1},
    // COM0 without a colon, "0 BAUD-R", emulation 3 kept as it is.
    {"LfLocalBaudR", false, "lf-local-baudr", "DORINFO1.DEF", "RBBS", 1, 0, "NELL HARROWGATE",
     "NELL", "FAIRLOCK           NB CA", 598, 65535, 3},
    // Exactly 31 lines, LF, COM4 without a colon at 19200.
    {"Lf31Com4", false, "lf31-com4", "DOOR.SYS", "DOORSYS", 19200, 4, "Tobin Reke", "Tobin ",
     "Qwzlkp", 996, 9, 1},
    // CR LF, COM2 at 38400, a comma in the city.
    {"CrlfCom2", false, "crlf-com2", "DORINFO1.DEF", "RBBS", 38400, 2, "Hester Pellin", "Hester",
     "Gullrock, OR", 60, 10, 1},
    // COM2: with a colon, a one-word handle with empty last name and city.
    {"CrlfHandle", false, "crlf-handle", "DORINFO1.DEF", "RBBS", 2400, 2, "vesper ", "vesper", "",
     19, 0, 1},
};

const RealFile kRealFiles[] = {
    // 52 lines, CR LF, COM0: with a comma in the city and a password starting with ";".
    {"Cycon", true, "cycon-1994", "DOOR.SYS", "DOORSYS", 1, 0, "CORPORAL CLEGG", "CORPORAL ",
     "Media, PA", 32756, 255, 1},
    // 31 lines then notes, line 5 "N", a comma list of conferences.
    {"Edandd", true, "edandd-1994", "DOOR.SYS", "DOORSYS", 1, 0, "John Stephenson", "John ",
     "Kingston, Ont", 1440, 100, 1},
    // 52 lines, LF, COM1: at 38400 with line 5 a rate (no lock), empty phones and password.
    {"Mystic", true, "mystic", "DOOR.SYS", "DOORSYS", 38400, 1, "Dexter Cellfish", "Dexter ",
     "Hokksund", 999, 255, 1},
    // 52 lines, LF, COM0:, a 25-character city cut to its field, security 65535.
    {"RemoteAccessDoorSys", true, "remoteaccess-olms-1995", "DOOR.SYS", "DOORSYS", 1, 0,
     "Pete Rocca", "Pete ", "London             ON CA", 599, 65535, 1},
    // COM0 without a colon, "0 BAUD-R", emulation 3 kept as it is.
    {"RemoteAccessDorinfo", true, "remoteaccess-olms-1995", "DORINFO1.DEF", "RBBS", 1, 0,
     "PETE ROCCA", "PETE", "LONDON             ON CA", 599, 65535, 3},
    // Exactly 31 lines, LF, COM4 without a colon at 19200.
    {"Roo", true, "roo-1995", "DOOR.SYS", "DOORSYS", 19200, 4, "Frank Boyd", "Frank ", "Lsiefj",
     998, 9, 1},
    // CR LF, COM2 at 38400, a comma in the city.
    {"Jezebel", true, "jezebel", "DORINFO1.DEF", "RBBS", 38400, 2, "Jason Kessler", "Jason",
     "Port Orchard, WA", 60, 10, 1},
    // COM2: with a colon, a one-word handle with empty last name and city.
    {"SonicBbs", true, "sonicbbs-1993", "DORINFO1.DEF", "RBBS", 2400, 2, "anubis ", "anubis", "",
     19, 0, 1},
};

class RealDropFiles : public dropworld::DropWorld, public ::testing::WithParamInterface<RealFile> {
  protected:
    void SetUp() override {
        DropWorld::SetUp();
        if (GetParam().realWorld) GH_SKIP_WITHOUT_REALWORLD();
    }

    std::string fixture() const {
        const RealFile& f = GetParam();
        const auto root = f.realWorld ? testfixtures::realWorld() : testfixtures::own();
        const std::string bytes = testworld::readBytes(root / "dropfiles" / f.dir / f.file);
        EXPECT_FALSE(bytes.empty()) << "no fixture at " << (root / "dropfiles" / f.dir / f.file);
        return bytes;
    }

    void expectTheCall() {
        const RealFile& f = GetParam();
        EXPECT_EQ(d().bbsType, f.bbsType);
        EXPECT_EQ(d().portSpeed, f.speed);
        EXPECT_EQ(d().commPort, f.port);
        if (f.speed == 1) {
            EXPECT_FALSE(anyLineTouched());
        } else {
            EXPECT_TRUE(line(f.port).dtr());
            EXPECT_EQ(line(f.port).format().bitsPerSecond, static_cast<uint32_t>(f.speed));
        }
        EXPECT_EQ(d().userName, f.userName);
        EXPECT_EQ(d().userFirstName, f.firstName);
        std::string city = f.city;
        city.resize(24, ' ');
        EXPECT_EQ(d().caller.city, city);
        EXPECT_EQ(d().minutesAtEntry, f.minutes);
        EXPECT_EQ(d().caller.securityLevel, f.security);
        EXPECT_EQ(d().graphicsMode, f.graphics);
        EXPECT_EQ(d().dataBits, 8);
    }
};

TEST_P(RealDropFiles, StartUpReadsTheCall) {
    start(GetParam().file, fixture());
    expectTheCall();
}

TEST_P(RealDropFiles, WrittenBackReadsAsTheSameCall) {
    start(GetParam().file, fixture());
    if (std::string(GetParam().bbsType) == "DOORSYS") {
        lk::writeBackDoorSys();
    } else {
        lk::writeBackDorinfo();
    }
    const std::string writtenBack = get(GetParam().file);
    EXPECT_NE(writtenBack.find("\r\n"), std::string::npos);

    // The BBS (or the next door) reads the file as it now is.
    build(pc::Adapter::Vga, "GAME.CFG");
    for (std::size_t i = 0; i < kBases.size(); ++i) {
        lines_[i] = std::make_shared<pc::MemoryEndpoint>();
        pcm().fitUart(kBases[i], kIrqs[i], lines_[i]);
    }
    lk::startDoor();
    expectTheCall();
}

const auto kName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Own, RealDropFiles, ::testing::ValuesIn(kOwnFiles), kName);
INSTANTIATE_TEST_SUITE_P(RealWorld, RealDropFiles, ::testing::ValuesIn(kRealFiles), kName);

class RealFileLines : public dropworld::DropWorld {};

TEST_F(RealFileLines, CommaListDoesNotShiftTheLinesAfterIt) {
    // The comma list on line 23 ends its item; the conference on line 24 is still line 24's.
    start("DOOR.SYS",
          testworld::readBytes(testfixtures::own() / "dropfiles/crlf31-notes/DOOR.SYS"));
    EXPECT_EQ(d().caller.conferences.str(), "2" + std::string(49, ' '));
    EXPECT_EQ(d().caller.conferenceNumber, 3);
    EXPECT_EQ(d().caller.expirationDate, "06/30/98  ");
    EXPECT_EQ(d().caller.protocol, "X    ");
    EXPECT_EQ(d().caller.byteLimit, 8888);
    EXPECT_EQ(d().caller.homePhone, "(514)555-0107");
}

TEST_F(RealFileLines, RealCommaListDoesNotShiftTheLinesAfterIt) {
    GH_SKIP_WITHOUT_REALWORLD();
    start("DOOR.SYS",
          testworld::readBytes(testfixtures::realWorld() / "dropfiles/edandd-1994/DOOR.SYS"));
    EXPECT_EQ(d().caller.conferences.str(), "1" + std::string(49, ' '));
    EXPECT_EQ(d().caller.conferenceNumber, 1);
    EXPECT_EQ(d().caller.expirationDate, "01/01/99  ");
    EXPECT_EQ(d().caller.protocol, "X    ");
    EXPECT_EQ(d().caller.byteLimit, 9999);
    EXPECT_EQ(d().caller.homePhone, "(613)542-8848");
}

}  // namespace
