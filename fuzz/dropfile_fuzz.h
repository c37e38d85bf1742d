#pragma once
// What the drop-file fuzz targets share: one headless machine on a manual clock with in-memory
// lines on COM1 and COM2, and the run of one input through a reader and its write-back.
//
// Per input: the bytes become the BBS's drop file and the reader runs on a fresh DoorState.
// An end of the process is allowed only as the documented reading (exit code 0 or 1), and then
// the BBS's file is as it wrote it and nothing was left beside it. When the reader returned, the
// matching write-back runs. It either refuses (the BBS's file then keeps its bytes) or replaces
// the file with one the same reader takes as the same call. Anything else aborts.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "comm/serial.h"
#include "door/doorstate.h"
#include "door/dropfile_io.h"
#include "door/dropfiles.h"
#include "output/localwindow.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"

namespace dropfuzz {

using Reader = void (*)(const std::string&, const std::string&);
using WriteBack = void (*)();

struct Format {
    const char* fileName;  // as the BBS names it in the working directory
    const char* bbsType;
    Reader read;
    WriteBack writeBack;
    // A text format whose text fields are items (DOOR.SYS, CALLINFO.BBS): see itemsReadBack.
    bool textItems = false;
    // The write-back gives the BBS the minutes left as the caller's clock counts them (whole
    // minutes, none below 0) rather than keeping the BBS's figure: all but PCB14.
    bool timeLeftWritten = true;
    // The BBS's file is never written back (DOOR32.SYS): after the write-back step its bytes are
    // still the BBS's.
    bool keptAsWritten = false;
};

// What the reader made of the file: the caller, the line and the switches, every field a
// write-back writes or keeps.
struct Call {
    std::string userName, userFirstName, boardName;
    float portSpeed = 0, commPort = 0, dataBits = 0, graphicsMode = 0, nodeNumber = 0;
    float displayOn = 0, printerOn = 0, pageBell = 0, callerAlarm = 0, sysopNext = 0, exitToDos = 0,
          minutesAtEntry = 0, userRecordNumber = 0;
    std::string city, password, dataPhone, homePhone, lastDateOn, expertFlag, protocol,
        callInfoLine21, conferences, logonTime, expirationDate;
    int32_t securityLevel = 0, lastMessageRead = 0;
    int16_t timesOn = 0, pageLength = 0, uploadCount = 0, downloadCount = 0, callInfoLine9 = 0,
            conferenceNumber = 0, callInfoLine13 = 0, callInfoLine24 = 0;
    double downloadK = 0, callInfoLine14 = 0, byteLimit = 0;

    static Call of(const lk::DoorState& d) {
        const lk::CallerRecord& c = d.caller;
        Call k;
        k.userName = d.userName;
        k.userFirstName = d.userFirstName;
        k.boardName = d.boardName;
        k.portSpeed = d.portSpeed;
        k.commPort = d.commPort;
        k.dataBits = d.dataBits;
        k.graphicsMode = d.graphicsMode;
        k.nodeNumber = d.nodeNumber;
        k.displayOn = d.displayOn;
        k.printerOn = d.printerOn;
        k.pageBell = d.pageBell;
        k.callerAlarm = d.callerAlarm;
        k.sysopNext = d.sysopNext;
        k.exitToDos = d.exitToDos;
        k.minutesAtEntry = d.minutesAtEntry;
        k.userRecordNumber = d.userRecordNumber;
        k.city = c.city.str();
        k.password = c.password.str();
        k.dataPhone = c.dataPhone.str();
        k.homePhone = c.homePhone.str();
        k.lastDateOn = c.lastDateOn.str();
        k.expertFlag = c.expertFlag.str();
        k.protocol = c.protocol.str();
        k.callInfoLine21 = c.callInfoLine21.str();
        k.conferences = c.conferences.str();
        k.logonTime = c.logonTime.str();
        k.expirationDate = c.expirationDate.str();
        k.securityLevel = c.securityLevel;
        k.lastMessageRead = c.lastMessageRead;
        k.timesOn = c.timesOn;
        k.pageLength = c.pageLength;
        k.uploadCount = c.uploadCount;
        k.downloadCount = c.downloadCount;
        k.callInfoLine9 = c.callInfoLine9;
        k.conferenceNumber = c.conferenceNumber;
        k.callInfoLine13 = c.callInfoLine13;
        k.callInfoLine24 = c.callInfoLine24;
        k.downloadK = c.downloadK;
        k.callInfoLine14 = c.callInfoLine14;
        k.byteLimit = c.byteLimit;
        return k;
    }
};

// What a second reading of a text drop file takes from the caller's name, which the write-back
// writes out as the door holds it: the item in it. The formats have no way to write a comma, a
// quote or a leading blank inside an item (a BBS's own quoted "SMITH, ALICE" goes back as SMITH,
// ALICE). The caller's text fields go back as the BBS wrote them when the door left them as read,
// so they read back the same.
inline Call itemsReadBack(Call k) {
    k.userName = lk::textItem(k.userName);
    const std::size_t blank = k.userName.find(' ');
    k.userFirstName = blank == std::string::npos ? k.userName : k.userName.substr(0, blank + 1);
    return k;
}

// A number written as a number line comes back to its printed digits: 7 significant ones for a
// 32-bit float, 16 for a 64-bit one. Anything closer than that is the same number.
// A number past a float's range is infinity in the door; its number line is the largest float
// (3.402823E+38), which reads back as that: the same reading.
inline bool sameNumber(double a, double b, double relative) {
    if (a == b) return true;
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) != std::isinf(b)) {
        const double finite = std::isinf(a) ? b : a;
        return std::signbit(a) == std::signbit(b) && std::fabs(finite) >= 3.4e38;
    }
    return std::fabs(a - b) <= relative * std::fmax(std::fabs(a), std::fabs(b));
}

// The first field in which two readings of a call differ, or empty when they agree. The minutes
// pass through the caller's clock (a 32-bit logoff minute), so they are compared to a minute's
// hundredth as well.
inline std::string difference(const Call& a, const Call& b) {
#define GH_SAME(field) \
    if (!(a.field == b.field)) return #field;
#define GH_NEAR(field, rel) \
    if (!sameNumber(a.field, b.field, rel)) return #field;
    GH_SAME(userName)
    GH_SAME(userFirstName)
    GH_SAME(boardName)
    GH_NEAR(portSpeed, 0)
    GH_NEAR(commPort, 0)
    GH_NEAR(dataBits, 1e-6)
    GH_NEAR(graphicsMode, 1e-6)
    GH_NEAR(nodeNumber, 1e-6)
    GH_NEAR(displayOn, 1e-6)
    GH_NEAR(printerOn, 1e-6)
    GH_NEAR(pageBell, 1e-6)
    GH_NEAR(callerAlarm, 1e-6)
    GH_SAME(sysopNext)
    GH_SAME(exitToDos)
    if (!sameNumber(a.minutesAtEntry, b.minutesAtEntry, 1e-6) &&
        std::fabs(a.minutesAtEntry - b.minutesAtEntry) > 0.01)
        return "minutesAtEntry";
    GH_NEAR(userRecordNumber, 1e-6)
    GH_SAME(city)
    GH_SAME(password)
    GH_SAME(dataPhone)
    GH_SAME(homePhone)
    GH_SAME(lastDateOn)
    GH_SAME(expertFlag)
    GH_SAME(protocol)
    GH_SAME(callInfoLine21)
    GH_SAME(conferences)
    GH_SAME(logonTime)
    GH_SAME(expirationDate)
    GH_SAME(securityLevel)
    GH_SAME(lastMessageRead)
    GH_SAME(timesOn)
    GH_SAME(pageLength)
    GH_SAME(uploadCount)
    GH_SAME(downloadCount)
    GH_SAME(callInfoLine9)
    GH_SAME(conferenceNumber)
    GH_SAME(callInfoLine13)
    GH_SAME(callInfoLine24)
    GH_NEAR(downloadK, 1e-15)
    GH_NEAR(callInfoLine14, 1e-15)
    GH_NEAR(byteLimit, 1e-15)
#undef GH_SAME
#undef GH_NEAR
    return {};
}

// Swallows what the door copies to the host log on a headless machine (every refused drop file
// says so); libFuzzer's and the sanitizers' own reports go to descriptor 2 and still show.
class QuietLog {
  public:
    QuietLog() : saved_(std::cerr.rdbuf(sink_.rdbuf())) {}
    ~QuietLog() { std::cerr.rdbuf(saved_); }
    void clear() { sink_.str(std::string()); }

  private:
    std::ostringstream sink_;
    std::streambuf* saved_;
};

class Harness {
  public:
    explicit Harness(const std::string& tag)
        : dir_(scratchRoot() / ("gh-fuzz-" + tag + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        pc::MachineOptions options;
        options.clock = std::make_shared<pc::ManualClock>();
        options.throwOnExit = true;
        options.workingDirectory = dir_.string();
        pc::Machine& m = pc::installMachine(options);
        // Where the readers' ports open: COM1 and COM2 at their usual addresses and interrupts.
        m.fitUart(0x3F8, 4, std::make_shared<pc::MemoryEndpoint>());
        m.fitUart(0x2F8, 3, std::make_shared<pc::MemoryEndpoint>());
    }

    // One input through the reader of `format` and its write-back; aborts on a fault.
    void run(const Format& format, const std::string& bytes) {
        const std::filesystem::path file = dir_ / format.fileName;
        const std::filesystem::path side = dir_ / lk::sideFileName(format.fileName);
        put(file, bytes);
        log_.clear();

        bool returned = read(format);
        if (!returned) {
            // Refused: the BBS keeps its file as it wrote it, and nothing lies beside it.
            if (contents(file) != bytes || std::filesystem::exists(side)) fault("refused", format);
            return;
        }
        Call first = Call::of(lk::door());
        if (format.timeLeftWritten) first.minutesAtEntry = lk::door().minutesLeft;
        closePorts();

        bool replaced = true;
        try {
            format.writeBack();
        } catch (const lk::DropFileFault&) {
            replaced = false;
        } catch (const pc::FileError&) {
            replaced = false;
        }
        pc::files::closeAll();
        if (std::filesystem::exists(side)) fault("side file left", format);
        if (!replaced) {
            if (contents(file) != bytes) fault("refused write-back changed the file", format);
            return;
        }
        if (format.keptAsWritten && contents(file) != bytes) fault("file written back", format);

        // The file written back is one the reader takes, as the same call.
        if (!read(format)) fault("written-back file refused", format);
        const Call second = Call::of(lk::door());
        closePorts();
        const std::string field =
            difference(format.textItems ? itemsReadBack(first) : first, second);
        if (!field.empty()) {
            std::fprintf(
                stderr, "written back, the call's %s reads differently (%.9g min, %.9g min)\n",
                field.c_str(), double(first.minutesAtEntry), double(second.minutesAtEntry));
            fault("written-back file reads as another call", format);
        }
    }

  private:
    // Memory-backed when the host has it: every input is written, replaced by rename and read
    // again, and a disk file system makes each replacement wait for its data to be written out.
    static std::filesystem::path scratchRoot() {
        std::error_code error;
        if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    // A fresh door state with the configuration's names, then the reader. False when the
    // process ended (exit code 0 or 1 only).
    bool read(const Format& format) {
        // The door state only: the machine, and with it the serial driver's hooks on its vectors,
        // stays for every input (a library reset is for a new machine).
        lk::resetDoorState();
        lk::DoorState& d = lk::door();
        d.dropFilePath = format.fileName;
        d.bbsType = format.bbsType;
        d.boardName = "Gravewood BBS";
        d.sysopFirstName = "Sam";
        d.sysopLastName = "Sysop";
        lk::WinDefine(1, 0, 1, 1, 23, 80);
        lk::WinDefine(2, 0, 24, 1, 25, 80);
        d.activeWindow = 1;
        try {
            format.read("", "");
        } catch (const pc::ProcessExit& exit) {
            pc::files::closeAll();
            closePorts();
            if (exit.code != 0 && exit.code != 1) fault("exit code", format);
            return false;
        }
        pc::files::closeAll();
        return true;
    }

    // The door shutdown releases the port; here the next input needs both lines free.
    static void closePorts() {
        lk::comClose(1);
        lk::comClose(2);
    }

    static void put(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string contents(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    [[noreturn]] static void fault(const char* what, const Format& format) {
        std::fprintf(stderr, "%s (%s): %s\n", format.fileName, format.bbsType, what);
        std::abort();
    }

  public:
    ~Harness() {
        pc::uninstallMachine();
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
    }

  private:
    std::filesystem::path dir_;
    QuietLog log_;
};

}  // namespace dropfuzz
