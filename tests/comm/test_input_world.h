#pragma once
// A door waiting for input, under a test's script. A handler chained onto int 16h, as a keyboard
// TSR would be, sees each turn of the input loop (one key check a turn): it moves the manual clock
// by stepMs, runs what the script holds for that moment and hands the sysop's next key over.
// Waits that read no keys (the closing sequence's pauses) get their time from COM1's in-memory
// line, whose pump the machine runs at every poll: once the keyboard has gone unasked for a while
// each pump moves the clock by a millisecond. Every wait is then deterministic, and one that never
// ends fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "comm/commport.h"
#include "comm/timelimits.h"
#include "door/doorstate.h"
#include "output/localwindow.h"
#include "platform/host/line_endpoint.h"
#include "platform/pc/machine.h"
#include "platform/runtime/pc.h"
#include "tests/comm/test_scripted_line.h"
#include "tests/support/TestWorld.h"

namespace inputworld {

// BIOS keys: scan code << 8 | ASCII.
constexpr uint16_t kF1 = 59 << 8, kF3 = 61 << 8, kF4 = 62 << 8, kF5 = 63 << 8, kF7 = 65 << 8,
                   kF8 = 66 << 8, kF10 = 68 << 8, kAltX = 45 << 8, kAltN = 49 << 8;
constexpr uint16_t kEscKey = 0x011B, kEnterKey = 0x1C0D, kBackKey = 0x0E08;

class InputWorld : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        fresh(12, 0, 0);
    }

    // A new machine and a local call, the clock at the given time of 15 January 2026.
    void fresh(int hour, int minute, int second) {
        build(pc::Adapter::Vga, "");
        clock().set({2026, 1, 15}, hour, minute, second);
        line = std::make_shared<pc::MemoryEndpoint>();
        auto scripted = std::make_shared<commtest::ScriptedLine>(line);
        scripted->onPump = [this] { onPump(); };
        pcm().fitUart(0x3F8, 4, scripted);
        pc::inp(0x3FD);  // the line is taken at the first register access: from now on it pumps
        pumps_ = 0;
        pumpsAtTurn_ = 0;
        turns_ = 0;
        elapsedMs_ = 0;
        script_.clear();
        typing_.clear();
        startLocalDoor();
        hookKeyboard();
    }

    // What start-up and local log-on leave behind for a local call.
    void startLocalDoor() {
        lk::DoorState& d = lk::door();
        d.portSpeed = 1;
        d.sysopAtConsole = true;  // a local call: the sysop is at the console
        d.commPort = 0;
        d.bbsType = "LOCAL";
        d.userName = "JOHN SMITH";
        d.userFirstName = "JOHN";
        d.sysopFullName = "Ada Sysop";
        d.boardName = "Lamplight BBS";
        d.defaultForeground = 11;
        d.currentForeground = 7;
        d.keyboardTimeout = 300;
        d.allowedChars.clear();
        for (int c = 1; c <= 255; ++c) d.allowedChars += static_cast<char>(c);
        d.allAllowedChars = d.allowedChars;
        d.moreInputMode = -1;
        d.videoSegment = 0xB800;
        lk::WinDefine(1, 0, 1, 1, 23, 80);
        lk::WinDefine(2, 0, 24, 1, 25, 80);
        lk::WinAnsiOn(1);
        lk::WinAnsiOn(2);
        d.activeWindow = 1;
        setMinutesLeft(60);
    }

    // The caller on COM1 at 38400, ANSI on, as a DOOR.SYS reader leaves a remote call.
    void goRemote() {
        lk::DoorState& d = lk::door();
        d.portSpeed = 38400;
        d.commPort = 1;
        d.dataBits = 8;
        d.graphicsMode = 1;
        d.bbsType = "LOCAL2";  // nothing to write back when a test ends the door
        lk::openCommPort("", "");
        line->takeSent();
    }

    // logoffMinute so many minutes from the clock's present minute.
    void setMinutesLeft(int minutes) {
        int32_t day = 0, minute = 0;
        lk::readDayAndMinute(day, minute);
        lk::door().callDay = day;
        lk::door().logoffMinute = static_cast<float>(minute + minutes);
    }

    // Runs action at the first turn once the clock has moved so many seconds on.
    void at(double seconds, std::function<void()> action) {
        script_.emplace(static_cast<int64_t>(seconds * 1000), std::move(action));
    }
    void keyAt(double seconds, uint16_t biosKey) {
        at(seconds, [this, biosKey] { press(biosKey); });
    }
    void callerAt(double seconds, const std::string& bytes) {
        at(seconds, [this, bytes] { line->feed(bytes); });
    }

    // The sysop's keys reach the keyboard one per turn, as a typist's would, so no BIOS buffer
    // overflows.
    void press(uint16_t biosKey) { typing_.push_back(biosKey); }
    void type(const std::string& text) {
        for (unsigned char c : text) {
            uint16_t key = c == '\r' ? kEnterKey : c == '\b' ? kBackKey : c == 27 ? kEscKey : c;
            press(key);
        }
    }
    void forgetTyping() { typing_.clear(); }

    // 1-based screen rows, as the windows count them.
    std::string row(int r) { return pcm().screenRow(r - 1); }
    std::string rowText(int r) {
        std::string s = row(r);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    uint8_t attributeAt(int r, int col) { return pcm().screenAttribute(r - 1, col - 1); }
    // The first 1-based row of the door window that holds the text, 0 when none does.
    int rowHolding(const std::string& text) {
        for (int r = 1; r <= 23; ++r) {
            if (row(r).find(text) != std::string::npos) return r;
        }
        return 0;
    }
    int countRowsHolding(const std::string& text) {
        int n = 0;
        for (int r = 1; r <= 23; ++r) n += row(r).find(text) != std::string::npos;
        return n;
    }
    void cursor(int& r, int& c) { lk::WinGetCursor(1, r, c); }
    double secondsSinceStart() const { return elapsedMs_ / 1000.0; }

    // How far the clock moves at each turn of the input loop (0: it stands still).
    int64_t stepMs = 0;
    // Pumps without a key check after which the other waits get their time from the pump.
    long quietPumps = 2000;
    long turnLimit = 2'000'000;
    long pumpLimit = 50'000'000;
    std::shared_ptr<pc::MemoryEndpoint> line;

  private:
    void hookKeyboard() {
        bios_ = pcm().cpu().getVector(0x16);
        pc::FarPtr hook = pcm().cpu().registerHandler("test typist", [this](pc::Regs& r) {
            if (r.ah() == 0x01) onTurn();
            pcm().cpu().callFar(bios_, r);
        });
        pcm().cpu().setVector(0x16, hook);
    }

    void onTurn() {
        if (++turns_ > turnLimit) throw std::runtime_error("the input loop never ended");
        pumpsAtTurn_ = pumps_;
        move(stepMs);
        if (!typing_.empty()) {
            pcm().pushKey(typing_.front());
            typing_.pop_front();
        }
    }

    void onPump() {
        if (++pumps_ > pumpLimit) throw std::runtime_error("the wait never ended");
        if (pumps_ - pumpsAtTurn_ > quietPumps) move(1);
    }

    void move(int64_t ms) {
        clock().advanceMs(ms);
        elapsedMs_ += ms;
        while (!script_.empty() && script_.begin()->first <= elapsedMs_) {
            auto action = std::move(script_.begin()->second);
            script_.erase(script_.begin());
            action();
        }
    }

    pc::FarPtr bios_;
    long pumps_ = 0;
    long pumpsAtTurn_ = 0;
    long turns_ = 0;
    int64_t elapsedMs_ = 0;
    std::multimap<int64_t, std::function<void()>> script_;
    std::deque<uint16_t> typing_;
};

}  // namespace inputworld
