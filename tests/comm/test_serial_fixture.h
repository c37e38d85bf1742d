#pragma once
// A machine with a UART on COM1 backed by the in-memory line, for the driver's tests.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "comm/serial.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/cpu.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart_registers.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace serialtest {

constexpr uint16_t kCom1 = 0x3F8;

class SerialDriver : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        line = fit(kCom1, 4);
    }
    std::shared_ptr<pc::MemoryEndpoint> fit(uint16_t base, int irq) {
        auto l = std::make_shared<pc::MemoryEndpoint>();
        pcm().fitUart(base, irq, l);
        return l;
    }
    // One machine poll: the line moves a byte and the interrupt it raises is taken.
    void poll(int times = 1) {
        for (int i = 0; i < times; ++i) pcm().poll();
    }
    // Polls until every fed byte has left the line (and one more, for the last interrupt).
    void deliver(pc::MemoryEndpoint& l) {
        for (int guard = 0; l.pendingInput() > 0 && guard < 100000; ++guard) poll();
        poll();
    }
    // One BIOS tick: the clock moves on and the tick's interrupt runs.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock().advanceMs(55);
            poll();
        }
    }
    int16_t rxCount(int16_t port = 1) {
        int16_t n = -1;
        EXPECT_EQ(lk::comRxCount(port, n), 0);
        return n;
    }
    int16_t queued(int16_t port = 1) {
        int16_t sent = 0, q = -1;
        EXPECT_EQ(lk::comTxStatus(port, sent, q), 0);
        return q;
    }
    std::string receive(int16_t max, int16_t port = 1) {
        std::string text;
        EXPECT_EQ(lk::comReceive(port, max, text), 0);
        return text;
    }
    uint16_t divisorAt(uint16_t base) {
        const uint8_t lcr = pc::inp(base + uart::kLcr);
        pc::outp(base + uart::kLcr, lcr | uart::kLcrDlab);
        const uint16_t d = pc::inp(base + uart::kDll) | (pc::inp(base + uart::kDlm) << 8);
        pc::outp(base + uart::kLcr, lcr);
        return d;
    }
    std::array<pc::FarPtr, 256> vectors() {
        std::array<pc::FarPtr, 256> v;
        for (int i = 0; i < 256; ++i) v[i] = pcm().cpu().getVector(uint8_t(i));
        return v;
    }

    std::shared_ptr<pc::MemoryEndpoint> line;
};

}  // namespace serialtest
