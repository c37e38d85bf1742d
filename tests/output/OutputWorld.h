#pragma once
// The output module's test world: a TestWorld whose local screen is set up as start-up leaves it
// (door window rows 1-23, status window rows 24-25, both interpreting ANSI) for a local call.
#include <string>

#include "door/doorstate.h"
#include "output/localwindow.h"
#include "tests/support/TestWorld.h"

namespace outputtest {

class OutputWorld : public testworld::TestWorld {
  protected:
    void SetUp() override {
        TestWorld::SetUp();
        defineWindows();
    }

    void defineWindows() {
        lk::WinDefine(1, 0, 1, 1, 23, 80);
        lk::WinAnsiOn(1);
        lk::WinDefine(2, 0, 24, 1, 25, 80);
        lk::WinAnsiOn(2);
        lk::DoorState& d = lk::door();
        d.activeWindow = 1;
        d.portSpeed = 1;
        d.commPort = 0;
        d.currentForeground = 7;
        d.defaultForeground = 11;
        d.moreInputMode = -1;
        d.keyboardTimeout = 300;
        d.fileNotFoundText = "File not found - Please report to sysop!";
        for (int c = 1; c <= 255; ++c) d.allowedChars += static_cast<char>(c);
        d.allAllowedChars = d.allowedChars;
    }

    // 1-based screen row and column, as the door counts them.
    std::string row(int r) { return pcm().screenRow(r - 1); }
    std::string rowText(int r) {  // without trailing blanks
        std::string s = row(r);
        size_t end = s.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : s.substr(0, end + 1);
    }
    uint8_t attr(int r, int c) { return pcm().screenAttribute(r - 1, c - 1); }
    std::pair<int, int> cursor(int handle = 1) {
        int r = 0, c = 0;
        lk::WinGetCursor(handle, r, c);
        return {r, c};
    }
    void write(const std::string& text, int handle = 1) { lk::WinWrite(handle, text); }
};

}  // namespace outputtest
