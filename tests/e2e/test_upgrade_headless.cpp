// The built ghupgrd run as cron runs it: no terminal, in a scratch copy of the sample game.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/DropFileLines.h"
#include "tests/support/SampleGame.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so a comparison against
// real content fails instead of throwing. Binary mode keeps every \r\n as it stands on disk.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file; callers supply their own \r\n, since nothing is added to the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives month-day-year with leading zeros, always ten characters for a four-digit year: 7 March
// 2025 becomes "03-07-2025". That width matters because the text is laid over a ten-byte field of
// a user record.
std::string dateText(std::chrono::sys_days day) {
    std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", unsigned(ymd.month()), unsigned(ymd.day()),
                  int(ymd.year()));
    return buf;
}

// Takes the calendar date in local time, then counts in whole days, so month and year ends come
// out right: on 1 March 2025 an offset of -1 gives "02-28-2025".
std::string localToday(int offsetDays) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    sys_days day = sys_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
    return dateText(day + days{offsetDays});
}

// The code is the exit status, or 128 plus the signal number for a run ended by a signal.
struct Result {
    int code = -1;
    std::string out, err;
};

// Runs ghupgrd in `dir` in a session of its own (no controlling terminal), input from /dev/null;
// as the user `uid` when one is given (a test run as root playing the BBS's user).
Result runHeadless(const fs::path& dir, const std::vector<std::string>& args, uid_t uid = 0,
                   const std::map<std::string, std::string>& env = {}) {
    fs::path outFile = dir.parent_path() / (dir.filename().string() + ".out");
    fs::path errFile = dir.parent_path() / (dir.filename().string() + ".err");
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(125);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(GHUPGRD_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GHUPGRD_PATH, argv.data());
        _exit(127);
    }
    Result r;
    int status = 0;
    // A run that hangs (on a FIFO, say) is killed after half a minute and fails the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the run did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return r;
}

class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("gh-e2e-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        samplegame::copyInto(dir_);
        // The sample players' day stamps: TODAY and YESTERDAY become real dates.
        std::string users = readFile(dir_ / "user.mdr");
        ASSERT_EQ(users.size() % 101, 0u);
        for (size_t off = 0; off < users.size(); off += 101) {
            std::string stamp = users.substr(off + 40, 10);
            if (stamp == "TODAY     ") users.replace(off + 40, 10, localToday(0));
            if (stamp == "YESTERDAY ") users.replace(off + 40, 10, localToday(-1));
        }
        writeFile(dir_ / "user.mdr", users);
        for (auto& e : fs::directory_iterator(dir_))
            before_[e.path().filename().string()] = readFile(e.path());
        today_ = localToday(0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Lists the top level only; a set lets a test compare the whole directory at once, whatever
    // order the entries come in.
    std::set<std::string> names() const {
        std::set<std::string> s;
        for (auto& e : fs::directory_iterator(dir_)) s.insert(e.path().filename().string());
        return s;
    }

    fs::path dir_;
    // File name to content as SetUp left it, before any run.
    std::map<std::string, std::string> before_;
    // The date written into the records, kept so a test can tell that midnight has passed since.
    std::string today_;
};

// The file clock may count from another epoch, so the time is converted to the system clock first.
// The fraction of a second is kept.
double unixSeconds(const fs::path& p) {
    auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(p));
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch())
                      .count()) /
           1e9;
}

// Rounds down to an even second: 1001.7 becomes 1001, then 1000.
long long dosSeconds(const fs::path& p) {
    long long s = static_cast<long long>(std::floor(unixSeconds(p)));
    return s - s % 2;
}

// Each line must end in a space and \r before its \n, as " 1 \r\n" does. A badly ended line is
// recorded as a failure but still parsed, because a function that returns a value cannot use the
// ASSERT forms.
std::vector<double> numberLines(const std::string& bytes) {
    std::vector<double> v;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(line.size() >= 3 && line.back() == '\r' && line[line.size() - 2] == ' ')
            << "not a number line: " << line;
        v.push_back(std::stod(line));
    }
    return v;
}

TEST_F(HeadlessRun, MakesTheDaysCasesAndTodaysCopies) {
    Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
    // Past midnight the run may have worked with a date the records do not bear, so the results
    // would prove nothing.
    if (localToday(0) != today_) GTEST_SKIP() << "the run crossed midnight";
    ASSERT_EQ(r.code, 0) << r.err;

    // GAME.CFG: 12 players, 5 cases a day; a dozen rooms in the layout.
    const std::string users = readFile(dir_ / "user.mdr");
    const std::string old = before_["user.mdr"];
    ASSERT_EQ(users.size(), old.size());
    // Collects every name the directory should hold: the input files here, the day files next, and
    // the copies as the records are walked. Comparing the full set also catches files that should
    // not be there.
    std::set<std::string> expected{"ghupgrd.lck"};  // the run's lock, left empty
    for (auto& [name, bytes] : before_) expected.insert(name);
    for (int d = 1; d <= 5; ++d) {
        std::string n = std::to_string(d);
        expected.insert("case" + n + ".mas");
        expected.insert("cord" + n + ".mas");
    }
    int todays = 0;
    for (int rec = 1; rec <= 12; ++rec) {
        SCOPED_TRACE("record " + std::to_string(rec));
        std::string now = users.substr((rec - 1) * 101, 101),
                    was = old.substr((rec - 1) * 101, 101);
        // A player not stamped today keeps a byte-identical record, and skipping the rest means
        // that any copy made for him shows up as an unexpected name.
        if (was.substr(40, 10) != today_) {
            EXPECT_EQ(now, was);
            continue;
        }
        ++todays;
        // The three slices of 70, 11 and 20 bytes cover the whole record, so only bytes 70 to 80
        // may differ from before.
        EXPECT_EQ(now.substr(0, 70), was.substr(0, 70));
        EXPECT_EQ(now.substr(70, 11), "0   1 28 21");
        EXPECT_EQ(now.substr(81), was.substr(81));
        for (int d = 1; d <= 5; ++d)
            for (std::string family : {"case", "cord"}) {
                std::string day = family + std::to_string(d) + ".mas";
                // The extension is the record number, counted from 1: case 3 for record 7 is
                // "case3.7".
                std::string copy = family + std::to_string(d) + "." + std::to_string(rec);
                expected.insert(copy);
                EXPECT_EQ(readFile(dir_ / copy), readFile(dir_ / day)) << copy;
                // The copy bears the day file's date and time as DOS keeps them: to 2 seconds.
                EXPECT_EQ(dosSeconds(dir_ / copy), dosSeconds(dir_ / day)) << copy;
                // The check above rounds both times and would accept an odd or fractional time on
                // the copy; this one requires the copy's own time to be a whole even second.
                EXPECT_EQ(std::fmod(unixSeconds(dir_ / copy), 2.0), 0.0) << copy;
            }
    }
    // Keeps the loop from passing emptily if no record carried today's date. Five players with
    // five cases make 50 copies.
    EXPECT_EQ(todays, 5);
    EXPECT_EQ(names(), expected);  // nothing else left behind

    for (int d = 1; d <= 5; ++d) {
        std::vector<double> c = numberLines(readFile(dir_ / ("case" + std::to_string(d) + ".mas")));
        ASSERT_EQ(c.size(), 50u);
        int absent = int(c[0]), lone = int(c[1]), room = int(c[2]);
        EXPECT_NE(absent, lone);
        EXPECT_TRUE(room >= 1 && room <= 12);
        // The vector counts from 0, so an absent value of 3 reads c[17], the eighteenth line of
        // the file.
        EXPECT_EQ(c[14 + absent], 0);  // roomOf(absentSuspect)
        std::vector<double> cord =
            numberLines(readFile(dir_ / ("cord" + std::to_string(d) + ".mas")));
        ASSERT_EQ(cord.size(), 1175u);
        EXPECT_EQ(std::count(cord.begin(), cord.end(), 99.0), 1);
    }
    // The counter moved on; every file the run only reads is as it was.
    EXPECT_EQ(readFile(dir_ / "open.fil"), " 1 \r\n");
    for (const char* same : {"GAME.CFG", "murder1.leg", "open0.ans", "open1.ans", "Daily.fil"})
        EXPECT_EQ(readFile(dir_ / same), before_[same]) << same;
}

TEST_F(HeadlessRun, AMissingLayoutFailsWithExitCodeOne) {
    fs::remove(dir_ / "murder1.leg");
    writeFile(dir_ / "case1.mas", "yesterday\r\n");
    writeFile(dir_ / "case1.1", "yesterday\r\n");
    Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("File not found: murder1.leg"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir_ / "case1.mas"), "yesterday\r\n");
    EXPECT_EQ(readFile(dir_ / "case1.1"), "yesterday\r\n");
    EXPECT_EQ(readFile(dir_ / "user.mdr"), before_["user.mdr"]);
}

// LOCAL from cron: no terminal and nothing on standard input to answer the log-on's questions.
// The start ends at once (no key can come) and yesterday's cases stay.
TEST_F(HeadlessRun, LocalWithNoAnswersOnStandardInputEndsAtOnce) {
    writeFile(dir_ / "case1.mas", "yesterday\r\n");
    const auto start = std::chrono::steady_clock::now();
    Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL"});
    // The limit lies below the 30 seconds at which runHeadless kills a run, so one that waits for
    // a key fails here too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("No answer from the keyboard: local log-on given up"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(dir_ / "case1.mas"), "yesterday\r\n");
}

TEST_F(HeadlessRun, ABrokenLayoutIsNamedAndStopsBeforeDeleting) {
    // Room 3's corner pushed off the map.
    std::string leg = readFile(dir_ / "murder1.leg");
    size_t at = leg.find("Conservatory\r\n");
    ASSERT_NE(at, std::string::npos);
    // The name and its \r\n take 14 bytes, so the change starts on the following line. Five bytes
    // are a one-digit number line such as " 4 \r\n"; the new one is a byte longer, which moves the
    // rest of the file along by one.
    leg.replace(at + 14, 5, " 80 \r\n");
    writeFile(dir_ / "murder1.leg", leg);
    writeFile(dir_ / "case1.mas", "yesterday\r\n");
    Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("room 3 \"Conservatory\" is not a rectangle inside the map"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(dir_ / "case1.mas"), "yesterday\r\n");
}

TEST_F(HeadlessRun, ALinkedCounterIsReplacedInItsOwnDirectory) {
    fs::create_directories(dir_ / "shared");
    fs::rename(dir_ / "open.fil", dir_ / "shared" / "open.fil");
    // The link's target is relative to the directory holding the link, so it resolves inside the
    // scratch copy.
    fs::create_symlink("shared/open.fil", dir_ / "open.fil");
    Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Renaming a new file over the link itself would turn it into a plain file and leave the
    // shared counter old. The side file must be gone from both directories.
    EXPECT_TRUE(fs::is_symlink(dir_ / "open.fil"));
    EXPECT_EQ(readFile(dir_ / "shared" / "open.fil"), " 1 \r\n");
    EXPECT_FALSE(fs::exists(dir_ / "open.$$$"));
    EXPECT_FALSE(fs::exists(dir_ / "shared" / "open.$$$"));
}

// Whatever stands where a file should, the run ends at once, naming the file and what is there.
TEST_F(HeadlessRun, FilesThatAreNotFilesEndTheRunAtOnceNamingThem) {
    enum Kind { kFifo, kDevice, kSocket, kDirectory };
    struct Case {
        const char* name;
        Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {"GAME.CFG", kFifo,
         "Configuration file ( GAME.CFG  ) cannot be opened: Not a regular file"},
        {"GAME.CFG", kDirectory,
         "Configuration file ( GAME.CFG  ) cannot be opened: Is a directory"},
        {"murder1.leg", kFifo, "Not a regular file: murder1.leg"},
        {"murder1.leg", kDevice, "Not a regular file: murder1.leg"},
        {"murder1.leg", kDirectory, "Is a directory: murder1.leg"},
        // the sample's counter holds 0: the welcome screen is open0.ans
        {"open0.ans", kFifo, "Not a regular file: open0.ans"},
        {"open0.ans", kDevice, "Not a regular file: open0.ans"},
        {"open0.ans", kSocket, "Not a regular file: open0.ans"},
        {"user.mdr", kDirectory, "Is a directory: user.mdr"},
        {"case1.mas", kDirectory, "Is a directory: case1.mas"},
        // GAME.CFG's line 1 names DOOR.SYS: the run as a door reads it
        {"DOOR.SYS", kDirectory, "Drop file ( DOOR.SYS ): Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        const fs::path at = dir_ / c.name;
        const bool hadIt = before_.count(c.name) > 0;
        fs::remove(at);
        int sock = -1;
        switch (c.kind) {
            case kFifo:
                ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
                break;
            case kDevice:
                fs::create_symlink("/dev/zero", at);
                break;
            case kDirectory:
                fs::create_directory(at);
                break;
            case kSocket: {
                sock = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                ASSERT_LT(at.string().size(), sizeof addr.sun_path);
                std::strcpy(addr.sun_path, at.c_str());
                ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
                break;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::string> args = std::string(c.name) == "DOOR.SYS"
                                                  ? std::vector<std::string>{"GAME.CFG"}
                                                  : std::vector<std::string>{"GAME.CFG", "LOCAL2"};
        Result r = runHeadless(dir_, args);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(took, 5.0);
        if (sock >= 0) close(sock);
        fs::remove_all(at);
        if (hadIt) writeFile(at, before_[c.name]);
        writeFile(dir_ / "open.fil", before_["open.fil"]);  // a run that got that far moved it
    }
}

TEST_F(HeadlessRun, ControlBytesAndHugeLinesFromTheConfigurationReachNoTerminal) {
    // Line 1 names the drop file: a run that is no local one looks for it and says it is not
    // there, naming it.
    std::string cfg = readFile(dir_ / "GAME.CFG");
    const std::string rest = cfg.substr(cfg.find("\r\n"));
    for (const std::string& line1 : {std::string("\x1b]0;owned\x07\x1b[2J\x9b"
                                                 "31mDOOR.SYS"),
                                     std::string(1 << 20, 'D')}) {
        writeFile(dir_ / "GAME.CFG", line1 + rest);
        Result r = runHeadless(dir_, {"GAME.CFG"});
        EXPECT_EQ(r.code, 1);
        // Allows newline, 0x20 to 0x7E and 0xA0 to 0xFF, which shuts out the control ranges on
        // both halves of the byte table as well as 0x7F. The casts matter where char is signed and
        // high bytes would compare as negative.
        for (char c : r.err)
            ASSERT_TRUE(
                c == '\n' ||
                (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) != 0x7F &&
                 (static_cast<unsigned char>(c) < 0x80 || static_cast<unsigned char>(c) > 0x9F)))
                << "a control byte on stderr: " << r.err.substr(0, 300);
        // The second name is a mebibyte long, so staying under 4096 bytes means the message cut it
        // short.
        EXPECT_LT(r.err.size(), 4096u);
        if (line1.size() < 100) {
            // Applies to the short name only: ESC is shown as ^[, the bell as ^G and 0x9b as \x9b,
            // with the name's letters in capitals.
            EXPECT_NE(r.err.find("( ^[]0;OWNED^G^[[2J\\x9b31MDOOR.SYS )"), std::string::npos)
                << r.err;
        }
    }
}

// GAME.CFG's line, as the sample has it, changed to `text`.
void changeConfigLine(const fs::path& dir, int number, const std::string& text) {
    std::string cfg = readFile(dir / "GAME.CFG");
    size_t start = 0;
    for (int i = 1; i < number; ++i) start = cfg.find("\r\n", start) + 2;
    cfg.replace(start, cfg.find("\r\n", start) - start, text);
    writeFile(dir / "GAME.CFG", cfg);
}

// A typo in a number line used to read as 0: yesterday's cases and every copy deleted, none made,
// and exit 0. It is refused before the run changes anything.
TEST_F(HeadlessRun, ANumberLineWithoutANumberIsRefusedBeforeAnythingChanges) {
    struct Case {
        int line;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {8, "five",
         "GAME.CFG line 8 holds \"five\", no number: it should hold the number of cases"},
        {6, "l2", "GAME.CFG line 6 holds \"l2\", no number: it should hold the number of user.mdr"},
        {8, "1e9",
         "GAME.CFG line 8 holds \"1e9\": it should hold the number of cases made each "
         "day (0 to 100)"},
    };
    writeFile(dir_ / "case1.mas", "yesterday\r\n");
    writeFile(dir_ / "cord1.mas", "yesterday\r\n");
    writeFile(dir_ / "case1.1", "yesterday\r\n");
    const std::string cfg = readFile(dir_ / "GAME.CFG");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(dir_ / "GAME.CFG", cfg);
        changeConfigLine(dir_, c.line, c.text);
        Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        for (const char* kept : {"case1.mas", "cord1.mas", "case1.1"})
            EXPECT_EQ(readFile(dir_ / kept), "yesterday\r\n") << kept;
        EXPECT_FALSE(fs::exists(dir_ / "case2.mas"));
        for (const char* same : {"open.fil", "user.mdr"})
            EXPECT_EQ(readFile(dir_ / same), before_[same]) << same;
    }
}

// Numbers written as such keep their meaning, and the sysop's log says what they do.
TEST_F(HeadlessRun, NoCasesOrMoreThanNineRunWithANote) {
    struct Case {
        const char* text;
        const char* note;
        bool makesCaseZero;
    };
    const Case cases[] = {
        {"0", "GAME.CFG line 8: no cases a day: yesterday's cases are deleted and none are made",
         false},
        {"12", "GAME.CFG line 8: 12 cases a day: a case's files are named by its last digit", true},
    };
    const std::string cfg = readFile(dir_ / "GAME.CFG");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(dir_ / "case1.mas", "yesterday\r\n");
        writeFile(dir_ / "GAME.CFG", cfg);
        changeConfigLine(dir_, 8, c.text);
        Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(dir_ / "case1.mas"), c.makesCaseZero);
        EXPECT_EQ(fs::exists(dir_ / "case0.mas"), c.makesCaseZero);
    }
}

// The sample GAME.CFG named with its directory, from a directory of the sysop's: the run works
// in the game directory as if started there, and leaves nothing where it was started.
TEST_F(HeadlessRun, AConfigurationNamedWithItsDirectoryRunsThere) {
    const fs::path elsewhere = dir_.string() + "-elsewhere";
    fs::create_directories(elsewhere);
    Result r = runHeadless(elsewhere, {(dir_ / "GAME.CFG").string(), "LOCAL2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "case5.mas"));
    EXPECT_TRUE(fs::exists(dir_ / "ghupgrd.lck"));
    EXPECT_EQ(readFile(dir_ / "open.fil"), " 1 \r\n");
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A game file that is not there is named with the directory the run looked in.
    fs::remove(dir_ / "murder1.leg");
    r = runHeadless(elsewhere, {(dir_ / "GAME.CFG").string(), "LOCAL2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("File not found: murder1.leg in " + dir_.string()), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove_all(elsewhere);
}

// DROPFILE= with a relative path names the drop file from where the host started the door, not
// from the game directory: a node directory beside the host's start, as hosts hand it over.
TEST_F(HeadlessRun, ARelativeDropFileMeansTheDirectoryTheHostStartedIn) {
    const fs::path host = dir_.string() + "-host";
    fs::create_directories(host / "node1");
    fs::create_directories(dir_ / "node1");
    // The caller on no port (COM0:): the door serves the call on the local side.
    const std::string dropFile = droplines::crlf(droplines::doorSysLines({{1, "COM0:"}}));
    writeFile(host / "node1" / "DOOR.SYS", dropFile);
    Result r = runHeadless(host, {(dir_ / "GAME.CFG").string(), "DROPFILE=node1/DOOR.SYS"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "case5.mas"));

    // The game directory's node1/DOOR.SYS is not the one meant.
    fs::rename(host / "node1" / "DOOR.SYS", dir_ / "node1" / "DOOR.SYS");
    r = runHeadless(host, {(dir_ / "GAME.CFG").string(), "DROPFILE=node1/DOOR.SYS"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find((host / "node1" / "DOOR.SYS").string()), std::string::npos) << r.err;
    fs::remove_all(host);
}

// A start that ends before the configuration is read makes no lock file, there or anywhere.
TEST_F(HeadlessRun, AStartThatEndsBeforeItsConfigurationMakesNoLock) {
    const fs::path missing = dir_ / "nowhere" / "GAME.CFG";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"NOSUCH.CFG", "LOCAL2"}, {missing.string(), "LOCAL2"}}) {
        SCOPED_TRACE(args.empty() ? "no argument" : args.front());
        Result r = runHeadless(dir_, args);
        EXPECT_NE(r.code, 0);
        EXPECT_FALSE(fs::exists(dir_ / "ghupgrd.lck"));
    }
}

// The lock file another user left (a run as root) does not stop the next run, and a directory
// where no lock can be made says what it is.
TEST_F(HeadlessRun, TheLockFileOfAnotherUserAndAReadOnlyDirectory) {
    writeFile(dir_ / "ghupgrd.lck", "");
    fs::permissions(dir_ / "ghupgrd.lck",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Result r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"});
    EXPECT_EQ(r.code, 0) << r.err;

    // As the BBS's user, with root's lock file in a directory the BBS's user owns.
    const uid_t bbsUser = 65534;
    const bool root = geteuid() == 0;
    if (root) {
        for (fs::path up = dir_.parent_path(); up != up.root_path(); up = up.parent_path())
            if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << up << " is closed to other users: no run as the BBS's user";
    }
    if (root) {
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            if (e.path().filename() == "ghupgrd.lck") continue;
            ASSERT_EQ(chown(e.path().c_str(), bbsUser, bbsUser), 0);
        }
        ASSERT_EQ(chown(dir_.c_str(), bbsUser, bbsUser), 0);
        fs::permissions(dir_ / "ghupgrd.lck", fs::perms::owner_write, fs::perm_options::add);
        r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"}, bbsUser);
        EXPECT_EQ(r.code, 0) << r.err;
    }

    // A directory the user may not write, with no lock file in it or with one from an earlier
    // night: named as read-only before any file is touched.
    const std::string counter = readFile(dir_ / "open.fil");
    for (bool lockThere : {false, true}) {
        SCOPED_TRACE(lockThere ? "the lock file there" : "no lock file");
        if (!lockThere) fs::remove(dir_ / "ghupgrd.lck");
        fs::permissions(dir_,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        // Root writes in any directory: the BBS's user stands in for it.
        r = runHeadless(dir_, {"GAME.CFG", "LOCAL2"}, root ? bbsUser : 0);
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(
            r.err.find("The game directory " + dir_.string() + " is read-only to this user: " +
                       (lockThere ? "the run cannot replace its files\n"
                                  : "the run's lock cannot be made: ghupgrd.lck\n")),
            std::string::npos)
            << r.err;
        EXPECT_EQ(fs::exists(dir_ / "ghupgrd.lck"), lockThere);
        EXPECT_EQ(readFile(dir_ / "open.fil"), counter);
        writeFile(dir_ / "ghupgrd.lck", "");
    }
}

// The sysop's line settings come from the environment: what the messages quote of them reaches
// stderr (a host's log, a caller's screen) with every control byte shown, never live.
TEST_F(HeadlessRun, LineSettingsFromTheEnvironmentReachStderrEscaped) {
    writeFile(dir_ / "DOOR.SYS", droplines::crlf(droplines::doorSysLines({{1, "COM1:"}})));
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> args;
        const char* shown;
    };
    const Case cases[] = {
        {{{"GH_COM1", "\x1b[2Jfd:\x1b]0;x\x07"}},
         {"GAME.CFG", "LOCAL2"},
         "serial line \"^[[2Jfd:^[]0;x^G\": not stdio"},
        {{{"GH_COM1_AT", "\x1b[2J\x9b"}},
         {"GAME.CFG", "LOCAL2"},
         "GH_COM1_AT=^[[2J\\x9b: not a base address"},
        // a device path that is not there, named when the door opens the caller's port
        {{{"GH_COM1", (dir_ / "tty\x1b[2J").string()}}, {"GAME.CFG"}, "tty^[[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Result r = runHeadless(dir_, c.args, 0, c.env);
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
        const bool clean = std::all_of(r.err.begin(), r.err.end(), [](char ch) {
            const auto u = static_cast<unsigned char>(ch);
            return ch == '\n' || (u >= 0x20 && u != 0x7F && (u < 0x80 || u > 0x9F));
        });
        EXPECT_TRUE(clean) << "a control byte on stderr: " << r.err;
    }
}

}  // namespace
