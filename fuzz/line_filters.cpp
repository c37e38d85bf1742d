// Feeds arbitrary bytes through the filters a caller's line may speak, telnet and UTF-8: the first
// byte chooses whether the door offers its modes and how much the host may take, the rest is split
// into what the caller sends and what the door sends. Whatever comes in: the door never gets more
// bytes than the caller sent, the answers owed stay within what the requests can earn and within
// the line's cap, the door's bytes come back whole through a second filter, and UTF-8 output is
// UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host/cp437.h"
#include "platform/host/line_endpoint.h"
#include "platform/host/line_filter.h"
#include "platform/host/telnet_filter.h"
#include "platform/host/utf8_filter.h"
#include "tests/support/ValidUtf8.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

using testutf8::validUtf8;

void telnet(std::string_view caller, std::string_view door, bool offerModes) {
    pc::TelnetFilter t(offerModes);
    t.greeting();
    std::string toDoor, toHost;
    std::size_t commands = 0;
    for (char c : caller) {
        t.fromHost(uint8_t(c), toDoor, toHost);
        if (uint8_t(c) == 0xFF) ++commands;
    }
    check(toDoor.size() <= caller.size());
    check(toHost.size() <= 3 * commands);  // one answer at most for each IAC received
    check(!t.callerGone() || commands > pc::TelnetFilter::kMostNegotiations);

    // The door's bytes as telnet carries them, read back by the other end's filter: the same
    // bytes (a CR there would take the NUL or LF after it), and nothing to answer.
    std::string plain;
    for (char c : door)
        if (c != '\r') plain += c;
    std::string wire;
    for (char c : plain) t.fromDoor(uint8_t(c), wire);
    pc::TelnetFilter far;
    std::string back, answers;
    for (char c : wire) far.fromHost(uint8_t(c), back, answers);
    check(back == plain);
    check(answers.empty());
}

void utf8(std::string_view caller, std::string_view door) {
    pc::Utf8Filter u;
    std::string toDoor, toHost;
    for (char c : caller) u.fromHost(uint8_t(c), toDoor, toHost);
    check(toDoor.size() <= caller.size());
    check(toHost.empty());
    std::string wire;
    for (char c : door) u.fromDoor(uint8_t(c), wire);
    check(validUtf8(wire));
    // What the door sends above 7Fh reads back as itself.
    pc::Utf8Filter far;
    std::string high, back;
    for (char c : door)
        if (uint8_t(c) >= 0x80) high += c;
    std::string highWire;
    for (char c : high) far.fromDoor(uint8_t(c), highWire);
    for (char c : highWire) far.fromHost(uint8_t(c), back, toHost);
    check(back == high);
}

// Both filters in front of an in-memory host that takes only so much: whatever the caller sends,
// what waits for the host stays bounded, and a line that is dropped stays dropped.
void line(std::string_view caller, std::string_view door, std::size_t hostRoom) {
    auto host = std::make_shared<pc::MemoryEndpoint>();
    host->setHostRoom(hostRoom);
    auto inner = std::make_shared<pc::FilteredEndpoint>(host, std::make_unique<pc::TelnetFilter>());
    pc::FilteredEndpoint outer(inner, std::make_unique<pc::Utf8Filter>());
    check(outer.attach());
    host->feed(caller);
    std::size_t received = 0, sent = 0;
    uint8_t b = 0;
    while (outer.receive(b)) ++received;
    check(received <= caller.size());
    for (char c : door)
        if (outer.transmit(uint8_t(c))) ++sent;
    check(host->sent().size() <= hostRoom);
    if (!outer.modemInputs().dcd) check(!outer.receive(b));
    host->unlimitedHostRoom();  // the goodbye drains at once
    outer.detach();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = rest.size() / 2;
    const std::string_view caller = rest.substr(0, cut), door = rest.substr(cut);
    telnet(caller, door, mode & 1);
    utf8(caller, door);
    line(caller, door, std::size_t(mode >> 1) * 16);
    return 0;
}
