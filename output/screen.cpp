// Screen control on both sides and display files.
#include "output/screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "comm/commport.h"
#include "door/doorstate.h"
#include "output/displayfile.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "output/prompts.h"
#include "output/statusline.h"
#include "output/videobios.h"
#include "platform/runtime/pc.h"
#include "util/fileexists.h"

namespace lk {
namespace {

// Drives the caller's and the sysop's screens together: each operation acts on the local window
// and, unless the port speed marks a local session, sends the matching bytes to the caller.
// Showing a file emits one line at a time, polls both keyboards between lines and stops for the
// More prompt at each full page. Prompts run through the door's shared utility fields, so their
// answers come back in the door state and not as return values.
constexpr int kLinesPerPage = 24;

bool remote() {
    return door().portSpeed != 1;
}

// The size test keeps out extended local keys, which arrive as two characters with a leading zero.
bool isAbortKey(const std::string& key) {
    return key.size() == 1 && (key[0] == ' ' || key[0] == 11 || key[0] == 24);
}

void runUtility(const char* command) {
    door().utilityCommand = command;
    RunUtilityCommand();
}

}  // namespace

void ClearScreen() {
    DoorState& d = door();
    // Set before the status line is drawn, because that drawing saves and restores the cursor of
    // whichever window is active.
    d.activeWindow = 1;
    std::string seq;
    ColorSequence(seq, d.currentForeground, d.currentBackground);  // the blank takes this colour
    WinClear(1);
    if (remote()) sendRemote("\f");
    DrawStatusLine();
}

void GotoXY(float row, float col) {
    DoorState& d = door();
    if (d.graphicsMode != 1) return;
    const long r = std::lround(row), c = std::lround(col);
    const std::string seq = "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "f";
    // Only the local position is capped, keeping it off the status rows: row 25 becomes 23 here
    // while the caller is still sent 25.
    LocalLocate(static_cast<float>(std::min(r, 23L)), static_cast<float>(std::min(c, 80L)));
    if (remote()) sendRemote(seq);
}

void ShowFile(const std::string& name, float graphicsVariant, float pagePause, float waitAtEnd) {
    DoorState& d = door();
    std::string shown = name;
    // With the variant asked for, "MENU" tries "MENUG." first and falls back to "MENU" when that
    // does not exist.
    if (graphicsVariant == 1 && d.graphicsMode == 1 && fileExists(name + "G.") != 0) {
        shown = name + "G.";
    }
    if (fileExists(shown) == 0) {
        PrintLine(d.fileNotFoundText, 1, 1, 12);
    } else {
        DisplayFile file(shown, d.networkMode == 1);
        video::showHardwareCursor();
        int lineCount = 0;
        bool stop = false;
        std::string remoteKey;
        while (!file.atEnd() && !stop) {
            EmitLine(file.nextLine());
            const float waiting = remoteBytesWaiting();
            float localFlag = 0;
            std::string localKey;
            PollLocalKey(localFlag, localKey);
            if (localFlag == 1 || waiting != 0) {
                readRemoteChar(remoteKey);
                if (isAbortKey(remoteKey) || isAbortKey(localKey)) stop = true;
            }
            ++lineCount;
            if (lineCount == kLinesPerPage) {
                if (pagePause == 0) {
                    // The pause tests for equality with 24, so a count that goes on from 25 does
                    // not meet it again.
                    lineCount = kLinesPerPage + 1;  // no pause now or later
                } else {
                    runUtility("MORE");
                    if (d.lastInput == "N") {
                        lineCount = -1;
                    } else if (d.lastInput == "C") {
                        lineCount = kLinesPerPage + 1;
                    } else {
                        // The prompt turns every answer but N and C into Y, so this starts a fresh
                        // page.
                        lineCount = 0;
                    }
                }
            }
            if (lineCount == -1) stop = true;
        }
    }
    // Also reached after an abort or the not-found message.
    if (std::lround(waitAtEnd) == 1) runUtility("PRES");
}

void PollLocalKey(float& flag, std::string& key) {
    flag = 0;
    key.clear();
    pc::Regs r;
    r.setAh(0x01);            // keystroke waiting? ZF clear when one is
    r.flags = pc::kZeroFlag;  // a keyboard vector that answers nothing reads as no key
    pc::intr(0x16, r);
    if ((r.flags & pc::kZeroFlag) != 0) return;
    r = pc::Regs{};
    r.setAh(0x00);  // take it
    pc::intr(0x16, r);
    // A zero result counts as no key, leaving the flag 0 and the key empty.
    if (r.ax == 0) return;
    if (r.al() == 0) {
        key = std::string(1, '\0') + static_cast<char>(r.ah());
    } else {
        key = std::string(1, static_cast<char>(r.al()));
    }
    flag = 1;
}

}  // namespace lk
