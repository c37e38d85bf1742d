#pragma once
// The output module's test world: a TestWorld whose local screen is set up as start-up leaves it
// (door window rows 1-23, status window rows 24-25, both interpreting ANSI) for a local call.
#include <memory>
#include <string>

#include "door/doorstate.h"
#include "output/localwindow.h"
#include "platform/pc/cpu.h"
#include "platform/runtime/pc.h"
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
        d.sysopAtConsole = true;  // a local call: the sysop is at the console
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

    // The sysop at the local keyboard, answering each More or Press prompt as it shows on the
    // door window's cursor row, one key of answers per prompt (keys typed ahead would be taken
    // by a display file's abort check). Hooks the keyboard interrupt and chains to the BIOS.
    void answerPrompts(const std::string& answers) {
        auto state = std::make_shared<Answerer>();
        state->answers = answers;
        state->bios = pc::getVector(0x16);
        answerer_ = state;
        pc::setVector(0x16,
                      pc::registerHandler("sysop answers prompts", [this, state](pc::Regs& r) {
                          if (r.ah() == 0x01) {
                              const std::string line = row(cursor().first);
                              const bool shown = line.find("More [") != std::string::npos ||
                                                 line.find("Press [") != std::string::npos;
                              if (!shown) state->pressed = false;
                              if (shown && !state->pressed && !state->answers.empty()) {
                                  pcm().pushKey(static_cast<uint8_t>(state->answers[0]));
                                  state->answers.erase(0, 1);
                                  state->pressed = true;
                                  ++state->prompts;
                              }
                          }
                          pc::callFar(state->bios, r);
                      }));
    }
    int promptsAnswered() const { return answerer_ ? answerer_->prompts : 0; }

  private:
    struct Answerer {
        std::string answers;
        pc::FarPtr bios;
        bool pressed = false;
        int prompts = 0;
    };
    std::shared_ptr<Answerer> answerer_;
};

}  // namespace outputtest
