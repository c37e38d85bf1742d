// Which host line backs which COM port. The sysop says it in the environment, one variable per
// port (GH_COM1 .. GH_COM4); the default is the process's standard input/output, which is how a
// Linux BBS hands its caller to a native door. See docs/serial-lines.md.
#include "platform/host/line_endpoint.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/host/configured_line.h"
#include "platform/host/line_spec.h"
#include "platform/host/shown_text.h"
#include "platform/pc/machine.h"

namespace pc {

ReadyFd::ReadyFd() {
    fd_ = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);  // counter 1, never read: always readable
}

// A failed eventfd leaves fd_ at -1; the destructor and addTo() both test for that, so a negative
// descriptor is neither closed nor polled.
ReadyFd::~ReadyFd() {
    if (fd_ >= 0) close(fd_);
}

void ReadyFd::addTo(std::vector<struct pollfd>& fds) const {
    if (fd_ >= 0) fds.push_back({fd_, POLLIN, 0});
}

namespace {

struct UsualPort {
    uint16_t base;
    int irq;
};
// Indexed by port number less one. COM1 and COM3 share IRQ 4, COM2 and COM4 share IRQ 3, which is
// why ports are told apart by base address and not by IRQ.
constexpr UsualPort kUsualPorts[] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

bool parseNumber(std::string_view text, int base, long& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, base);
    // The whole text has to be digits of the base: from_chars stops at the first other character,
    // so "5x" leaves p short of end, and so does "0x2E8", where only the 0 is read. Empty text
    // comes back as an error.
    return ec == std::errc() && p == end;
}

// "2E8,5": a hexadecimal base address and an IRQ.
bool parsePlace(std::string_view text, LineSetting& setting) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    long base = 0, irq = 0;
    if (!parseNumber(text.substr(0, comma), 16, base) ||
        !parseNumber(text.substr(comma + 1), 10, irq))
        return false;
    // Checked while still long, before the narrowing casts below could wrap a large value. 0xFFF8
    // is the highest base whose eight registers still fit in 16 bits (0xFFF8 + 7 = 0xFFFF). The
    // setting is written only after this, so a refused place leaves the usual one standing.
    if (base <= 0 || base > 0xFFF8 || irq < 0 || irq > 15) return false;
    setting.base = uint16_t(base);
    setting.irq = int(irq);
    return true;
}

void sayNotALine(const std::string& line) {
    std::fprintf(stderr,
                 "serial line \"%s\": not stdio, fd:N, fd:IN,OUT, a device path or none, with "
                 "options such as ,telnet or ,utf8\n",
                 shownText(line).c_str());
}

}  // namespace

std::vector<LineSetting> configuredLines(const std::function<const char*(const char*)>& getenv) {
    std::vector<LineSetting> lines;
    for (int i = 0; i < 4; ++i) {
        LineSetting s;
        s.base = kUsualPorts[i].base;
        s.irq = kUsualPorts[i].irq;
        const std::string var = "GH_COM" + std::to_string(i + 1);
        const char* value = getenv(var.c_str());
        // A variable set to nothing counts as unset: the port gets stdio and is not marked as
        // named by the environment.
        s.fromEnvironment = value && *value;
        s.line = s.fromEnvironment ? value : "stdio";
        const std::string placeVar = var + "_AT";
        if (const char* place = getenv(placeVar.c_str()); place && *place) {
            if (!parsePlace(place, s))
                std::fprintf(stderr, "%s=%s: not a base address and IRQ like 2E8,5; ignored\n",
                             placeVar.c_str(), shownText(place).c_str());
        }
        // Every port is pushed, even one set to "none", so that index + 1 stays the COM number.
        lines.push_back(s);
    }
    return lines;
}

std::shared_ptr<LineEndpoint> makeEndpoint(Machine& machine, const std::string& line) {
    if (const auto lineSpec = parseLineSpec(line)) return makeEndpoint(machine, *lineSpec);
    sayNotALine(line);
    return nullptr;
}

void fitConfiguredUarts(Machine& machine) {
    std::vector<uint16_t> taken;
    const auto lines = configuredLines([](const char* n) { return std::getenv(n); });
    // By reference, since the COM number is worked out from the element's address: the third
    // element gives 2 + 1 = 3. A copy would break that.
    for (const LineSetting& s : lines) {
        bool clash = false;
        for (uint16_t b : taken) clash = clash || b == s.base;
        if (clash) {
            std::fprintf(stderr, "serial line at %Xh named twice; the first one is kept\n",
                         unsigned(s.base));
            continue;
        }
        const auto lineSpec = parseLineSpec(s.line);
        if (!lineSpec) {
            sayNotALine(s.line);
            continue;
        }
        // A port without a line does not enter its base in taken, so a later port may be placed at
        // that address.
        if (lineSpec->kind == LineSpec::Kind::None) continue;
        const int comNumber = int(&s - &lines[0]) + 1;
        machine.fitUart(
            s.base, s.irq,
            std::make_shared<ConfiguredLine>(machine, comNumber, *lineSpec, s.fromEnvironment));
        taken.push_back(s.base);
    }
}

}  // namespace pc
