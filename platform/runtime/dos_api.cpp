// The C runtime's thin wrappers: arguments go into a transfer slot of emulated memory (names as
// ASCIIZ at DS:DX, data in the slot's buffer, the DTA for searches) and the call is an int 21h,
// so that whatever hooks the vector sees it.
#include "platform/runtime/dos_api.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/dos_records.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"

namespace pc::dos {

namespace {

// A transfer slot, held for the length of one wrapper call.
class Transfer {
  public:
    Transfer() : dos_(machine().dos()), seg_(dos_.beginTransfer()) {}
    ~Transfer() { dos_.endTransfer(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    uint16_t seg() const { return seg_; }
    uint8_t* at(uint16_t off) { return machine().memory().at(seg_, off); }
    // An ASCIIZ name; false when it cannot be one (too long, or a zero byte inside).
    bool putName(uint16_t off, const std::string& name) {
        if (name.size() > 255 || name.find('\0') != std::string::npos) return false;
        std::memcpy(at(off), name.c_str(), name.size() + 1);
        return true;
    }

  private:
    Dos& dos_;
    uint16_t seg_;
};

uint16_t call(Regs& r) {
    r.flags &= ~kCarryFlag;
    intr(0x21, r);
    return r.carry() ? (r.ax ? r.ax : kInvalidFunction) : 0;
}

uint16_t nameCall(uint16_t ax, const std::string& name, Regs& r) {
    Transfer t;
    if (!t.putName(Dos::kNameOffset, name)) return kPathNotFound;
    r.ax = ax;
    r.ds = t.seg();
    r.dx = Dos::kNameOffset;
    return call(r);
}

// A call on a name, CX set, that gives back a file handle in AX.
uint16_t handleCall(uint16_t ax, const std::string& name, uint16_t cx, uint16_t& handle) {
    Regs r;
    r.cx = cx;
    uint16_t err = nameCall(ax, name, r);
    if (!err) handle = r.ax;
    return err;
}

// A read or write of count bytes through the slot's buffer; moved: how many DOS moved.
uint16_t bufferCall(uint16_t ax, uint16_t handle, uint16_t count, Transfer& t, uint16_t& moved) {
    Regs r;
    r.ax = ax;
    r.bx = handle;
    r.cx = count;
    r.ds = t.seg();
    r.dx = Dos::kBufferOffset;
    if (uint16_t err = call(r)) return err;
    moved = std::min(r.ax, count);
    return 0;
}

// Searches use the slot's DTA; the program's own DTA is put back afterwards. While DOS's own
// handler is on the vector and the slot's DTA is the current one (as it is unless the program set
// one of its own), 2Fh would give the slot's DTA and both 1Ah calls would set the DTA that is set:
// they would change no memory and nothing the search gives, so only the search itself is called.
// A hook on the vector sees all four calls.
uint16_t search(uint16_t ax, const std::string* pattern, uint8_t attributes, FindData& found) {
    Transfer t;
    Machine& m = machine();
    const bool dtaInPlace = m.cpu().getVector(0x21) == m.dos().int21Handler() &&
                            m.dos().dta() == FarPtr{t.seg(), Dos::kDtaOffset};
    Regs r;
    FarPtr saved{};
    if (!dtaInPlace) {
        r.ax = 0x2F00;
        intr(0x21, r);
        saved = FarPtr{r.es, r.bx};
    }

    if (pattern && !t.putName(Dos::kNameOffset, *pattern)) return kPathNotFound;
    if (!pattern) dosrecords::writeDta(m.memory(), t.seg(), Dos::kDtaOffset, found);
    if (!dtaInPlace) {
        r = Regs{};
        r.ax = 0x1A00;
        r.ds = t.seg();
        r.dx = Dos::kDtaOffset;
        intr(0x21, r);
    }

    r = Regs{};
    r.ax = ax;
    r.cx = attributes;
    r.ds = t.seg();
    r.dx = Dos::kNameOffset;
    uint16_t err = call(r);
    if (!err) dosrecords::readDta(m.memory(), t.seg(), Dos::kDtaOffset, found);

    if (!dtaInPlace) {
        r = Regs{};
        r.ax = 0x1A00;
        r.ds = saved.segment;
        r.dx = saved.offset;
        intr(0x21, r);
    }
    return err;
}

}  // namespace

Version version() {
    Regs r;
    r.ax = 0x3000;
    intr(0x21, r);
    return Version{r.al(), r.ah()};
}

uint16_t create(const std::string& name, uint8_t attributes, uint16_t& handle) {
    return handleCall(0x3C00, name, attributes, handle);
}

uint16_t createNew(const std::string& name, uint8_t attributes, uint16_t& handle) {
    return handleCall(0x5B00, name, attributes, handle);
}

uint16_t open(const std::string& name, uint8_t mode, uint16_t& handle) {
    return handleCall(0x3D00 | mode, name, 0, handle);
}

uint16_t openOrCreate(const std::string& name, uint8_t mode, uint8_t attributes, uint8_t action,
                      uint16_t& handle, uint16_t* actionTaken) {
    Transfer t;
    if (!t.putName(Dos::kNameOffset, name)) return kPathNotFound;
    Regs r;
    r.ax = 0x6C00;
    r.bx = mode;
    r.cx = attributes;
    r.dx = action;
    r.ds = t.seg();
    r.si = Dos::kNameOffset;
    uint16_t err = call(r);
    if (!err) {
        handle = r.ax;
        if (actionTaken) *actionTaken = r.cx;
    }
    return err;
}

uint16_t close(uint16_t handle) {
    Regs r;
    r.ax = 0x3E00;
    r.bx = handle;
    return call(r);
}

uint16_t read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got) {
    Transfer t;
    got = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (got < count) {
        const uint16_t chunk = std::min<uint16_t>(count - got, Dos::kBufferSize);
        uint16_t n = 0;
        if (uint16_t err = bufferCall(0x3F00, handle, chunk, t, n)) return err;
        std::memcpy(out + got, t.at(Dos::kBufferOffset), n);
        got = static_cast<uint16_t>(got + n);
        if (n < chunk) break;
    }
    return 0;
}

uint16_t write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& written) {
    Transfer t;
    written = 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (count == 0) {
        // Writing nothing sets the file's end at the current position.
        uint16_t n = 0;
        return bufferCall(0x4000, handle, 0, t, n);
    }
    while (written < count) {
        const uint16_t chunk = std::min<uint16_t>(count - written, Dos::kBufferSize);
        std::memcpy(t.at(Dos::kBufferOffset), in + written, chunk);
        uint16_t n = 0;
        if (uint16_t err = bufferCall(0x4000, handle, chunk, t, n)) return err;
        written = static_cast<uint16_t>(written + n);
        if (n < chunk) break;  // the disk is full
    }
    return 0;
}

uint16_t remove(const std::string& name) {
    Regs r;
    return nameCall(0x4100, name, r);
}

uint16_t seek(uint16_t handle, int32_t offset, uint8_t whence, uint32_t& position) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x4200 | whence);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(static_cast<uint32_t>(offset) & 0xFFFF);
    uint16_t err = call(r);
    if (!err) position = (uint32_t(r.dx) << 16) | r.ax;
    return err;
}

uint16_t rename(const std::string& from, const std::string& to) {
    Transfer t;
    if (!t.putName(Dos::kNameOffset, from) || !t.putName(Dos::kName2Offset, to))
        return kPathNotFound;
    Regs r;
    r.ax = 0x5600;
    r.ds = t.seg();
    r.dx = Dos::kNameOffset;
    r.es = t.seg();
    r.di = Dos::kName2Offset;
    return call(r);
}

uint16_t trueName(const std::string& name, std::string& canonical) {
    Transfer t;
    if (!t.putName(Dos::kNameOffset, name)) return kPathNotFound;
    Regs r;
    r.ax = 0x6000;
    r.ds = t.seg();
    r.si = Dos::kNameOffset;
    r.es = t.seg();
    r.di = Dos::kName2Offset;
    if (uint16_t err = call(r)) return err;
    canonical = reinterpret_cast<const char*>(t.at(Dos::kName2Offset));
    return 0;
}

uint16_t commit(uint16_t handle) {
    Regs r;
    r.ax = 0x6800;
    r.bx = handle;
    return call(r);
}

uint16_t getAttributes(const std::string& name, uint8_t& attributes) {
    Regs r;
    uint16_t err = nameCall(0x4300, name, r);
    if (!err) attributes = static_cast<uint8_t>(r.cx);
    return err;
}

uint16_t setAttributes(const std::string& name, uint8_t attributes) {
    Regs r;
    r.cx = attributes;
    return nameCall(0x4301, name, r);
}

uint16_t getFileTime(uint16_t handle, uint16_t& date, uint16_t& time) {
    Regs r;
    r.ax = 0x5700;
    r.bx = handle;
    uint16_t err = call(r);
    if (!err) {
        date = r.dx;
        time = r.cx;
    }
    return err;
}

uint16_t setFileTime(uint16_t handle, uint16_t date, uint16_t time) {
    Regs r;
    r.ax = 0x5701;
    r.bx = handle;
    r.cx = time;
    r.dx = date;
    return call(r);
}

uint16_t findFirst(const std::string& pattern, uint8_t attributes, FindData& found) {
    return search(0x4E00, &pattern, attributes, found);
}

uint16_t findNext(FindData& found) {
    return search(0x4F00, nullptr, 0, found);
}

uint16_t setSharingRetry(uint16_t retries, uint16_t delayLoops) {
    Regs r;
    r.ax = 0x440B;
    r.dx = retries;
    r.cx = delayLoops;
    return call(r);
}

bool shareInstalled() {
    Regs r;
    r.ax = 0x1000;
    intr(0x2F, r);
    return r.al() == 0xFF;
}

uint16_t exec(const std::string& program, const std::string& tail) {
    if (tail.size() > dosrecords::kLongestTail ||
        tail.find_first_of(std::string("\r\0", 2)) != std::string::npos)
        return kInvalidFormat;
    Transfer t;
    if (!t.putName(Dos::kNameOffset, program)) return kPathNotFound;
    dosrecords::writeExecBlock(machine().memory(), t.seg(), Dos::kParamOffset, tail);
    Regs r;
    r.ax = 0x4B00;
    r.ds = t.seg();
    r.dx = Dos::kNameOffset;
    r.es = t.seg();
    r.bx = Dos::kParamOffset;
    return call(r);
}

uint16_t childReturnCode() {
    Regs r;
    r.ax = 0x4D00;
    intr(0x21, r);
    return r.ax;
}

DateTime now() {
    for (;;) {
        Regs d;
        d.ax = 0x2A00;
        intr(0x21, d);
        Regs t;
        t.ax = 0x2C00;
        intr(0x21, t);
        Regs again;
        again.ax = 0x2A00;
        intr(0x21, again);
        // Read once more when midnight passed between the two calls.
        if (again.cx != d.cx || again.dx != d.dx) continue;
        return DateTime{d.cx, d.dh(), d.dl(), t.ch(), t.cl(), t.dh(), t.dl()};
    }
}

}  // namespace pc::dos
