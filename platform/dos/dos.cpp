// The int 21h dispatcher and the small services: vectors, date and time, version, the process,
// IOCTL, the multiplex interrupt, the critical-error path and the memory the calls point into.
#include "platform/dos/dos.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/sharing.h"
#include "platform/pc/machine.h"

namespace pc {

using namespace pc::dos;

// Building the object installs no vectors; the four interrupts are answered from here once
// installVectors has run.
Dos::Dos(Machine& machine)
    : machine_(machine),
      names_(machine.options().workingDirectory, justNow_),
      sharing_(machine.clock()) {}

// The flush has to come before handles_.clear(): its callback looks up each file number's handle
// in the table, and an emptied table would leave the buffered bytes with nowhere to go.
Dos::~Dos() {
    // As DOS does at the end of a process: the file numbers' buffers reach their files, then every
    // handle is closed (their locks go with the descriptors).
    if (programRecords_)
        programRecords_->flushAtEnd([this](uint16_t handle, const std::string& bytes) {
            // Bytes for a handle that is no longer open, or that belongs to a device, are dropped.
            if (OpenFile* f = handles_.fileFor(handle); f && !f->device) {
                size_t done = 0;
                while (done < bytes.size()) {
                    ssize_t n = ::write(f->fd, bytes.data() + done, bytes.size() - done);
                    // A short write moves done forward and the loop sends the rest. An interrupted
                    // write is tried again; on another error the remaining bytes are given up,
                    // since the program is ending and has no call left to receive the error.
                    if (n <= 0 && errno != EINTR) break;
                    if (n > 0) done += static_cast<size_t>(n);
                }
            }
        });
    programRecords_.reset();
    handles_.clear();
}

// Registers the handlers first, since the vectors are set to what registerHandler gives back.
// Three of the lambdas hold this, so the object must live as long as the interrupts can be raised.
// A program may later replace any of these vectors through AH=25h.
void Dos::installVectors() {
    Cpu& cpu = machine_.cpu();
    int21_ = cpu.registerHandler("DOS int 21h", [this](Regs& r) { int21(r); });
    int20_ = cpu.registerHandler("DOS int 20h", [this](Regs&) { machine_.exitProcess(0); });
    int2F_ = cpu.registerHandler("DOS int 2Fh", [this](Regs& r) { int2F(r); });
    // The default critical-error handler fails the call: no prompt on the console.
    int24_ = cpu.registerHandler("DOS int 24h", [](Regs& r) { r.setAl(3); });
    cpu.setVector(0x21, int21_);
    cpu.setVector(0x20, int20_);
    cpu.setVector(0x2F, int2F_);
    cpu.setVector(0x24, int24_);
}

// Hands out the segment of a transfer area for one nested use: the first gets kTransferSegment,
// the next lies kTransferSlotParagraphs higher. Past the last slot the same last segment is
// returned again, but the depth still counts on, so that every endTransfer matches its own
// beginTransfer.
uint16_t Dos::beginTransfer() {
    int slot = transferDepth_ < kTransferSlots ? transferDepth_ : kTransferSlots - 1;
    ++transferDepth_;
    return static_cast<uint16_t>(kTransferSegment + slot * kTransferSlotParagraphs);
}

// The depth stops at zero, because a negative one would make beginTransfer return a segment below
// kTransferSegment.
void Dos::endTransfer() {
    if (transferDepth_ > 0) --transferDepth_;
}

// AH picks the service, which takes its arguments from r and leaves its results there; a function
// number not listed fails with kInvalidFunction. justNow_ is told of the new call before any
// service runs.
void Dos::int21(Regs& r) {
    justNow_.nextCall();
    const uint8_t ah = r.ah();
    switch (ah) {
        case 0x00:
            // There is no return after this: exitProcess must not come back, or control would run
            // on into the next case. The same holds for AH=4Ch.
            machine_.exitProcess(0);
        case 0x19:
            r.setAl(2);
            return;  // drive C:
        case 0x1A:
            dta_ = FarPtr{r.ds, r.dx};
            return;
        case 0x25:
            machine_.cpu().setVector(r.al(), FarPtr{r.ds, r.dx});
            return;
        case 0x2A: {
            CalendarDate d = machine_.clock().today();
            r.cx = static_cast<uint16_t>(d.year);
            r.setDh(static_cast<uint8_t>(d.month));
            r.setDl(static_cast<uint8_t>(d.day));
            // 1970-01-01 was a Thursday.
            int64_t days = daysFromCivil(d);
            // Sunday is 0, so day 0 gives (0 + 7 + 4) % 7 = 4, Thursday. The added 7 keeps days
            // before 1970 positive: for -1 the remainder is -1, and (-1 + 7 + 4) % 7 = 3,
            // Wednesday.
            r.setAl(static_cast<uint8_t>(((days % 7) + 7 + 4) % 7));
            return;
        }
        case 0x2C: {
            int64_t ms = machine_.clock().msSinceMidnight();
            // DL takes hundredths of a second, not milliseconds: 45,296,780 ms is returned as 12,
            // 34, 56 and 78.
            r.setCh(static_cast<uint8_t>(ms / 3'600'000));
            r.setCl(static_cast<uint8_t>(ms / 60'000 % 60));
            r.setDh(static_cast<uint8_t>(ms / 1000 % 60));
            r.setDl(static_cast<uint8_t>(ms / 10 % 100));
            return;
        }
        case 0x2F:
            r.es = dta_.segment;
            r.bx = dta_.offset;
            return;
        case 0x30:
            r.ax = 0x0005;  // 5.0
            r.bx = 0;
            r.cx = 0;
            return;
        case 0x35: {
            FarPtr p = machine_.cpu().getVector(r.al());
            r.es = p.segment;
            r.bx = p.offset;
            return;
        }
        case 0x3C:
            createFile(r, false);
            return;
        case 0x3D:
            openFile(r);
            return;
        case 0x3E:
            closeFile(r);
            return;
        case 0x3F:
            readFile(r);
            return;
        case 0x40:
            writeFile(r);
            return;
        case 0x41:
            deleteFile(r);
            return;
        case 0x42:
            seekFile(r);
            return;
        case 0x43:
            fileAttributes(r);
            return;
        case 0x44:
            ioctl(r);
            return;
        case 0x4B:
            exec(r);
            return;
        case 0x4C:
            machine_.exitProcess(r.al());
        case 0x4D:
            r.ax = childReturn_;
            r.succeed();
            return;
        case 0x4E:
            findFirst(r);
            return;
        case 0x4F:
            findNext(r);
            return;
        case 0x56:
            renameFile(r);
            return;
        case 0x57:
            fileTime(r);
            return;
        case 0x59:
            r.ax = lastError_;
            r.bx = 0x0D01;  // class 13 (unknown), action 1 (retry)
            r.setCh(1);     // locus unknown
            return;
        case 0x5B:
            createFile(r, true);
            return;
        case 0x60:
            trueName(r);
            return;
        case 0x68:
            commitFile(r);
            return;
        case 0x6C:
            extendedOpen(r);
            return;
        default:
            r.fail(kInvalidFunction);
            return;
    }
}

void Dos::int2F(Regs& r) {
    // The SHARE installation check; other multiplex functions find nothing installed.
    if (r.ax == 0x1000) r.setAl(shareInstalled_ ? 0xFF : 0x00);
}

void Dos::ioctl(Regs& r) {
    switch (r.al()) {
        case 0x00: {
            OpenFile* f = handles_.fileFor(r.bx);
            if (!f) return r.fail(kInvalidHandle);
            // Devices: bit 7 set (stdin, stdout as console, NUL); files: the drive number (C: is
            // 2).
            static const uint16_t kDeviceInfo[kFirstFileHandle] = {0x80D3, 0x80D3, 0x80D3, 0x80C0,
                                                                   0xA0C0};
            // The table is indexed by the handle itself, so this relies on device handles being
            // below kFirstFileHandle.
            r.dx = f->device ? kDeviceInfo[r.bx] : 0x0002;
            r.ax = r.dx;
            return r.succeed();
        }
        case 0x0B:
            // DX is the number of retries and CX the pause between them.
            sharing_.setRetry(r.dx, r.cx);
            return r.succeed();
        default:
            return r.fail(kInvalidFunction);
    }
}

// Uses up one planned failure. hostErrno is written when the answer is true and left alone
// otherwise; with injectedTimes_ at 2, two calls return true and the third false.
bool Dos::injected(int& hostErrno) {
    if (injectedTimes_ <= 0) return false;
    --injectedTimes_;
    hostErrno = injectedErrno_;
    return true;
}

// Turns a host errno into a DOS error and tells the caller whether to repeat the operation. error
// is filled in whichever outcome is returned, Retry included. Errors that are not the disk's own
// skip int 24h and come back as Fail at once.
Dos::Outcome Dos::hostFailure(int hostErrno, bool writing, uint16_t& error) {
    // Errors a disk driver would report: through int 24h, whose answer is obeyed.
    uint8_t code;
    switch (hostErrno) {
        case EROFS:
            code = 0x00, error = 19;
            break;  // write-protected
        case ENXIO:
        case ENODEV:
            code = 0x02, error = 21;
            break;  // drive not ready
        case EIO:
            code = writing ? 0x0A : 0x0B;
            error = writing ? kWriteFault : kReadFault;
            break;
        default:
            error = dosErrorFor(hostErrno);
            return Outcome::Fail;
    }
    // The handler works on its own set of registers, so the registers of the failing call stay
    // untouched; its answer is read from AL.
    Regs r;
    // AH: a disk error in the data area, fail, retry and ignore allowed, bit 0 for a write.
    r.setAh(static_cast<uint8_t>(0x38 | (3 << 1) | (writing ? 1 : 0)));
    r.setAl(2);  // drive C:
    r.di = code;
    machine_.cpu().intr(0x24, r);
    switch (r.al()) {
        case 1:
            return Outcome::Retry;
        case 2:
            machine_.exitProcess(1);  // abort ends the program
        // Ignore is taken as fail: a call never reports data moved that was not.
        default:
            lastError_ = error;
            return Outcome::Fail;
    }
}

// limit counts characters without the closing zero. With 255, a zero found as the 256th byte still
// ends a whole name; without one the first 255 characters are returned and tooLong, if given, is
// set to true.
std::string Dos::readAsciiz(uint16_t seg, uint16_t off, size_t limit, bool* tooLong) {
    uint32_t at = Memory::linear(seg, off);
    if (at + limit + 1 <= 0x100000) {
        // Within the first megabyte: the name is found in one scan and copied once.
        const auto* p = reinterpret_cast<const char*>(machine_.memory().at(seg, off));
        const void* end = std::memchr(p, 0, limit + 1);
        if (tooLong) *tooLong = end == nullptr;
        return std::string(p, end ? static_cast<const char*>(end) - p : limit);
    }
    std::string s;
    for (size_t i = 0; i <= limit; ++i) {
        // The linear address is split again into segment and offset: 12345h is read as
        // 1234h:0005h.
        uint8_t c = machine_.memory().peek(static_cast<uint16_t>((at >> 4) & 0xFFFF),
                                           static_cast<uint16_t>(at & 0xF));
        if (c == 0) {
            if (tooLong) *tooLong = false;
            return s;
        }
        s += static_cast<char>(c);
        // After FFFFFh the next byte is at address 0.
        at = (at + 1) & 0xFFFFF;
    }
    if (tooLong) *tooLong = true;
    // The loop has collected limit + 1 characters by now, one more than may be returned.
    s.resize(limit);
    return s;
}

// Avoids a copy by returning a view straight into emulated memory. Only a name that might run past
// the first megabyte is copied, into wrapped, and viewed there. The result is therefore good until
// that memory or wrapped changes. A name longer than 255 characters is cut without notice.
std::string_view Dos::nameAt(uint16_t seg, uint16_t off, std::string& wrapped) {
    constexpr size_t kLimit = 255;
    if (Memory::linear(seg, off) + kLimit + 1 > 0x100000) {
        wrapped = readAsciiz(seg, off, kLimit);
        return wrapped;
    }
    const auto* p = reinterpret_cast<const char*>(machine_.memory().at(seg, off));
    const void* end = std::memchr(p, 0, kLimit + 1);
    return std::string_view(p,
                            end ? static_cast<size_t>(static_cast<const char*>(end) - p) : kLimit);
}

// The closing zero is copied too, so the destination needs s.size() + 1 bytes.
void Dos::writeAsciiz(uint16_t seg, uint16_t off, const std::string& s) {
    copyToMemory(seg, off, s.c_str(), s.size() + 1);
}

// Runs of emulated memory wrap at the end of the first megabyte, as addresses do with A20 off.
void Dos::copyFromMemory(uint16_t seg, uint16_t off, void* dst, size_t n) {
    uint32_t at = Memory::linear(seg, off);
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        // The run stops at the end of the megabyte: 32 bytes from FFFF0h are copied as 16 there
        // and 16 from address 0. The subtraction needs at to be below 100000h, which the mask
        // below restores after each run.
        size_t run = std::min<size_t>(n, 0x100000 - at);
        std::memcpy(
            out,
            machine_.memory().at(static_cast<uint16_t>(at >> 4), static_cast<uint16_t>(at & 0xF)),
            run);
        out += run;
        n -= run;
        at = (at + run) & 0xFFFFF;
    }
}

void Dos::copyToMemory(uint16_t seg, uint16_t off, const void* src, size_t n) {
    uint32_t at = Memory::linear(seg, off);
    auto* in = static_cast<const uint8_t*>(src);
    while (n > 0) {
        size_t run = std::min<size_t>(n, 0x100000 - at);
        std::memcpy(
            machine_.memory().at(static_cast<uint16_t>(at >> 4), static_cast<uint16_t>(at & 0xF)),
            in, run);
        in += run;
        n -= run;
        at = (at + run) & 0xFFFFF;
    }
}

// Errors without a closer DOS meaning become access denied. hostFailure deals with the disk errors
// itself and comes here for the rest.
uint16_t dosErrorFor(int hostErrno) {
    switch (hostErrno) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kPathNotFound;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EEXIST:
            return kFileExists;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case EBADF:
            return kInvalidHandle;
        default:
            return kAccessDenied;
    }
}

static void packDosTimeOnce(time_t t, uint16_t& date, uint16_t& time) {
    tm local{};
    localtime_r(&t, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) {
        date = (1 << 5) | 1;  // 1980-01-01 00:00:00, the first moment DOS can say
        time = 0;
        return;
    }
    // Seven bits hold the year as 0 to 127, so 2107 is the last one; later times are held at its
    // final moment, 23:59:58 on 31 December.
    if (year > 2107) {
        date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    // Local time 2024-03-15 13:45:30 packs as (44 << 9) | (3 << 5) | 15 = 586Fh, and the time
    // below as (13 << 11) | (45 << 5) | 15 = 6DAFh. Seconds are stored in twos, so an odd second
    // is rounded down.
    date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

void packDosTime(time_t t, uint16_t& date, uint16_t& time) {
    // A run stamps copy after copy from one source's time: the last conversion is remembered.
    thread_local time_t lastT = 0;
    thread_local uint16_t lastDate = 0, lastTime = 0;
    // Needed because 0 is a valid time and also the initial lastT: without the flag, a first call
    // with 0 would return the empty date. Being per thread, the remembered values need no lock.
    thread_local bool known = false;
    if (known && t == lastT) {
        date = lastDate;
        time = lastTime;
        return;
    }
    packDosTimeOnce(t, date, time);
    lastT = t;
    lastDate = date;
    lastTime = time;
    known = true;
}

time_t unpackDosTime(uint16_t date, uint16_t time) {
    // mktime looks at the time zone's file on every call.
    thread_local uint16_t lastDate = 0, lastTime = 0;
    thread_local time_t last = 0;
    thread_local bool known = false;
    if (known && date == lastDate && time == lastTime) return last;
    tm local{};
    // tm_year counts from 1900 and the DOS year from 1980, so 586Fh gives 44 + 80 = 124, which is
    // 2024.
    local.tm_year = ((date >> 9) & 0x7F) + 80;
    // DOS months start at 1 and those of tm at 0. A month field of 0 becomes -1, which mktime
    // carries back into December of the year before.
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = (time >> 11) & 0x1F;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    // Leaves it to mktime to find out whether summer time applied at that moment.
    local.tm_isdst = -1;
    last = mktime(&local);
    lastDate = date;
    lastTime = time;
    known = true;
    return last;
}

// path must not be the same string as dir: dir is written first, while n still points into path.
void splitHostPath(const std::string& path, std::string& dir, std::string& name) {
    std::string_view d, n;
    splitHostPath(path, d, n);
    dir.assign(d);
    name.assign(n);
}

// The results point into path or at literals, so path must outlive them. "/x/y.txt" gives "/x" and
// "y.txt", "y.txt" gives "." and "y.txt", and a trailing slash gives an empty name.
void splitHostPath(std::string_view path, std::string_view& dir, std::string_view& name) {
    // memrchr: a host path is mostly the working directory's long name and a short one.
    const void* found = path.empty() ? nullptr : ::memrchr(path.data(), '/', path.size());
    if (!found) {
        dir = ".";
        name = path;
        return;
    }
    const size_t slash = static_cast<size_t>(static_cast<const char*>(found) - path.data());
    // A file directly under the root keeps "/" as its directory; cutting at the slash would leave
    // an empty one.
    dir = slash == 0 ? std::string_view("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string joinHostPath(std::string_view dir, std::string_view name) {
    std::string path;
    joinHostPathInto(path, dir, name);
    return path;
}

// Reuses the storage path already has. It is cleared first, so neither dir nor name may be a view
// into it.
void joinHostPathInto(std::string& path, std::string_view dir, std::string_view name) {
    path.clear();
    path.reserve(dir.size() + 1 + name.size());
    // The root already is the slash added next: "/" and "a" give "/a", not "//a".
    if (dir != "/") path.append(dir);
    path += '/';
    path.append(name);
}

}  // namespace pc
