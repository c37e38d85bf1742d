#include "platform/host/configured_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/host_descriptor.h"
#include "platform/host/host_endpoint.h"
#include "platform/host/host_log.h"
#include "platform/host/line_filter.h"
#include "platform/host/shown_text.h"
#include "platform/host/telnet_filter.h"
#include "platform/host/utf8_filter.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"

namespace pc {

std::shared_ptr<LineEndpoint> makeEndpoint(Machine& machine, const LineSpec& lineSpec) {
    std::shared_ptr<LineEndpoint> line;
    switch (lineSpec.kind) {
        case LineSpec::Kind::None:
            return nullptr;
        case LineSpec::Kind::StandardIo:
            line = HostEndpoint::standardIo(machine);
            break;
        case LineSpec::Kind::Descriptors:
            line = HostEndpoint::descriptors(lineSpec.inFd, lineSpec.outFd);
            break;
        case LineSpec::Kind::Device:
            line = HostEndpoint::device(
                lineSpec.path, {.ignoreCarrier = lineSpec.local, .ignoreCts = lineSpec.nocts});
            break;
    }
    // Telnet is what the host's connection speaks, so it sits next to the host; UTF-8 is what
    // the caller's terminal shows, so it sits next to the door. Only a socket handed over can
    // still speak telnet the host negotiated: a pty or a pipe comes from a host that has taken
    // telnet out itself.
    //
    // On such a socket FFh goes out doubled. Some hosts escape FFh themselves on the way to the
    // caller, others hand over the raw connection, and the door cannot tell which. Doubled behind
    // an escaping host, the caller sees two of CP437's blank FFh for one; undoubled on a raw
    // connection, FFh starts a command that swallows what follows it (FFh FAh, a subnegotiation,
    // hides the rest of the screen). The first harm is the smaller.
    if (lineSpec.telnet) {
        line = std::make_shared<FilteredEndpoint>(line, std::make_unique<TelnetFilter>(true));
    } else if (lineSpec.negotiated && lineSpec.kind == LineSpec::Kind::Descriptors &&
               isSocketDescriptor(lineSpec.inFd)) {
        line = std::make_shared<FilteredEndpoint>(line, std::make_unique<TelnetFilter>(false));
    }
    if (lineSpec.utf8)
        line = std::make_shared<FilteredEndpoint>(line, std::make_unique<Utf8Filter>());
    return line;
}

ConfiguredLine::ConfiguredLine(Machine& machine, int comNumber, LineSpec lineSpec,
                               bool fromEnvironment)
    : machine_(machine),
      comNumber_(comNumber),
      spec_(std::move(lineSpec)),
      fromEnvironment_(fromEnvironment) {}

bool ConfiguredLine::assign(const std::string& line) {
    if (fromEnvironment_) return false;
    if (line_) {
        // The port is open already; a careful sysop would rather keep the call than switch lines
        // under it.
        std::fprintf(stderr, "COM%d: the line \"%s\" comes after the port was opened; not used\n",
                     comNumber_, shownText(line).c_str());
        return true;
    }
    const auto lineSpec = parseLineSpec(line);
    if (!lineSpec) {
        std::fprintf(stderr, "COM%d: line \"%s\" is not fd:N or another line setting\n", comNumber_,
                     shownText(line).c_str());
        understood_ = false;
        return true;
    }
    // Options asked for before (a drop file's type) stay.
    const bool telnet = spec_.telnet, utf8 = spec_.utf8;
    spec_ = *lineSpec;
    spec_.telnet = spec_.telnet || telnet;
    spec_.utf8 = spec_.utf8 || utf8;
    understood_ = true;
    return true;
}

void ConfiguredLine::addOption(const std::string& option) {
    if (line_) {
        std::fprintf(stderr,
                     "COM%d: line option \"%s\" comes after the port was opened; not used\n",
                     comNumber_, shownText(option).c_str());
        return;
    }
    if (!addLineOption(spec_, option))
        std::fprintf(stderr, "COM%d: \"%s\" is no line option; ignored\n", comNumber_,
                     shownText(option).c_str());
}

namespace {

// One device: the same open file, or the same terminal or other device however it was opened.
bool sameDevice(const struct stat& a, const struct stat& b) {
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

bool descriptorsShareDevice(int a, int b) {
    struct stat sa {
    }, sb{};
    return a >= 0 && b >= 0 && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sameDevice(sa, sb);
}

// Only a terminal or a socket carries a caller; a file or /dev/null (a script's `>out 2>&1`)
// reaches nobody.
bool reachesSomeone(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && (S_ISSOCK(st.st_mode) || isatty(fd));
}

}  // namespace

bool ConfiguredLine::carriesHandedOverCaller() const {
    switch (spec_.kind) {
        case LineSpec::Kind::StandardIo:
            return reachesSomeone(STDOUT_FILENO);
        case LineSpec::Kind::Descriptors:
            return isInheritedDescriptor(spec_.outFd) && reachesSomeone(spec_.outFd);
        case LineSpec::Kind::Device:
        case LineSpec::Kind::None:
            break;
    }
    return false;
}

bool ConfiguredLine::sharesDevice(int fd) const {
    if (!reachesSomeone(fd)) return false;
    switch (spec_.kind) {
        case LineSpec::Kind::StandardIo:
            return descriptorsShareDevice(STDOUT_FILENO, fd) ||
                   descriptorsShareDevice(STDIN_FILENO, fd);
        case LineSpec::Kind::Descriptors:
            return descriptorsShareDevice(spec_.outFd, fd) ||
                   descriptorsShareDevice(spec_.inFd, fd);
        case LineSpec::Kind::Device: {
            struct stat device {
            }, other{};
            return stat(spec_.path.c_str(), &device) == 0 && fstat(fd, &other) == 0 &&
                   sameDevice(device, other);
        }
        case LineSpec::Kind::None:
            break;
    }
    return false;
}

bool ConfiguredLine::attach() {
    if (!line_) {
        if (!understood_) return false;
        if (!handedOver()) return false;
        line_ = makeEndpoint(machine_, spec_);
        if (!line_) return false;
    }
    return line_->attach();
}

bool ConfiguredLine::handedOver() const {
    if (spec_.kind != LineSpec::Kind::Descriptors) return true;
    for (const int fd : {spec_.inFd, spec_.outFd}) {
        if (isInheritedDescriptor(fd)) continue;
        // Whatever sits on that number now is the door's own (or nothing): never the caller.
        const std::string where =
            fromEnvironment_ ? "GH_COM" + std::to_string(comNumber_) + "=" + formatLineSpec(spec_)
                             : "COM" + std::to_string(comNumber_) + " (the drop file's " +
                                   formatLineSpec(spec_) + ")";
        const std::string said = where + ": descriptor " + std::to_string(fd) +
                                 " is not open: the host handed over no such descriptor";
        std::fprintf(stderr, "%s\n", said.c_str());
        hostlog::write(hostlog::Level::Warning, said);
        return false;
    }
    return true;
}

void ConfiguredLine::detach() {
    if (line_) line_->detach();
}

void ConfiguredLine::pump() {
    if (line_) line_->pump();
}

bool ConfiguredLine::receive(uint8_t& byte) {
    return line_ && line_->receive(byte);
}

bool ConfiguredLine::transmit(uint8_t byte) {
    return !line_ || line_->transmit(byte);
}

ModemInputs ConfiguredLine::modemInputs() const {
    return line_ ? line_->modemInputs() : ModemInputs{};
}

void ConfiguredLine::setModemOutputs(bool dtr, bool rts) {
    if (line_) line_->setModemOutputs(dtr, rts);
}

void ConfiguredLine::setLineFormat(const LineFormat& format) {
    if (line_) line_->setLineFormat(format);
}

void ConfiguredLine::setCtsHold(bool hold) {
    if (line_) line_->setCtsHold(hold);
}

void ConfiguredLine::addPollFds(std::vector<struct pollfd>& fds) {
    if (line_) line_->addPollFds(fds);
}

void ConfiguredLine::hangUp() {
    if (line_) line_->hangUp();
}

std::string ConfiguredLine::name() const {
    return line_ ? line_->name() : formatLineSpec(spec_);
}

namespace {

ConfiguredLine* configuredLine(Machine& machine, int comNumber) {
    if (comNumber < 1 || comNumber > 4) return nullptr;
    const auto lines = configuredLines([](const char* n) { return std::getenv(n); });
    for (const LineSetting& s : lines) {
        Uart8250* uart = machine.uartAt(s.base);
        if (!uart) continue;
        auto* line = dynamic_cast<ConfiguredLine*>(&uart->line());
        if (line && line->comNumber() == comNumber) return line;
    }
    return nullptr;
}

}  // namespace

bool assignComLine(Machine& machine, int comNumber, const std::string& line) {
    if (ConfiguredLine* configured = configuredLine(machine, comNumber))
        return configured->assign(line);
    // No line there: the sysop's GH_COMn said "none" (or named something no line is), which
    // wins as any setting of the environment does. A machine without host lines (a test's
    // in-memory line) keeps the line it has.
    if (!machine.options().hostSerialLines || comNumber < 1 || comNumber > 4) return true;
    const auto lines = configuredLines([](const char* n) { return std::getenv(n); });
    return !lines[std::size_t(comNumber - 1)].fromEnvironment;
}

bool sysopNamesComLine(Machine& machine, int comNumber) {
    if (!machine.options().hostSerialLines || comNumber < 1 || comNumber > 4) return false;
    const auto lines = configuredLines([](const char* n) { return std::getenv(n); });
    return lines[std::size_t(comNumber - 1)].fromEnvironment;
}

void addComLineOption(Machine& machine, int comNumber, const std::string& option) {
    if (ConfiguredLine* configured = configuredLine(machine, comNumber))
        configured->addOption(option);
}

bool comLineSharesDevice(Machine& machine, int comNumber, int fd) {
    const ConfiguredLine* configured = configuredLine(machine, comNumber);
    return configured && configured->sharesDevice(fd);
}

bool comLineHandedOver(Machine& machine, int comNumber) {
    const ConfiguredLine* configured = configuredLine(machine, comNumber);
    return configured && configured->carriesHandedOverCaller();
}

}  // namespace pc
