// BBS screens shown in the door window and in a real terminal emulator (tmux) agree cell for
// cell on the characters. The caller's terminal gets each display-file line with CR LF, the
// sysop's window the same lines through ShowFile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/doorstate.h"
#include "output/displayfile.h"
#include "output/localwindow.h"
#include "output/screen.h"
#include "platform/host/cp437.h"
#include "tests/output/OutputWorld.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/Tmux.h"

namespace {

namespace fs = std::filesystem;

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Shows a file of UTF-8 bytes raw (no output processing) in an 80 x 23 pane, the caller's screen
// as large as the door window, and waits until tmux has taken all of it: the pane title set after
// the file arrives last.
bool show(testtmux::Tmux& tmux, const fs::path& file) {
    const std::string shell = "stty -opost; cat " + testshell::quoted(file.string()) +
                              "; printf '\\033]2;shown\\033\\\\'; sleep 600";
    tmux.start(80, 23, shell);
    for (int i = 0; i < 1000; ++i) {
        if (tmux.query("#{pane_title}") == "shown\n") return true;
        testshell::output("sleep 0.01");
    }
    return false;
}

class AnsiTmux : public outputtest::OutputWorld {
  protected:
    std::string windowRowUtf8(int r) {
        std::string out;
        for (unsigned char c : row(r)) out += c == 0 ? std::string(" ") : pc::cp437::utf8(c);
        return trimRight(out);
    }
    // What the caller's terminal receives for a display file: its lines, each with CR LF.
    std::string callerStream(const std::string& name) {
        lk::DisplayFile file(name, false);
        std::string stream;
        while (!file.atEnd()) {
            stream += file.nextLine();
            stream += "\r\n";
        }
        std::string utf8;
        for (unsigned char c : stream)
            utf8 += c < 32 || c == 127 ? std::string(1, char(c)) : pc::cp437::utf8(c);
        return utf8;
    }
};

// The screens that stay within the door window and use only the sequences it supports (an
// ESC [?7h that opens a screen shows as text for an instant and its ESC [2J wipes it). Left out:
// screens that run to 25 rows or more, since past row 23 the window's immediate wrap and scroll
// part ways with a terminal's deferred wrap, and a screen whose ESC [?33h stays on the window as
// text.
const char* const kOurComparable[] = {"cup-overdraw.ans", "sauce-eof.ans", "sauce-noeof.ans"};
const char* const kRealComparable[] = {"edandd-SPELHEAL.ANS", "x84-xks-bcmp.ans",
                                       "x84-jah-menu.ans"};

class AnsiTmuxScreens : public AnsiTmux {
  protected:
    void expectAgreement(const fs::path& art, const char* name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(art / name));
        fs::copy_file(art / name, file(name), fs::copy_options::overwrite_existing);
        lk::WinWrite(1, "\x1b[0m\x1b[l");
        lk::ClearScreen();
        lk::ShowFile(name, 0, 0, 0);

        put("stream.txt", callerStream(name));
        testtmux::Tmux tmux(dir_);
        ASSERT_TRUE(show(tmux, file("stream.txt")));
        ASSERT_EQ(tmux.query("#{pane_width}x#{pane_height}"), "80x23\n");
        std::vector<std::string> terminal = tmux.rows();
        for (std::string& r : terminal) r = trimRight(r);
        for (int r = 1; r <= 23; ++r) EXPECT_EQ(windowRowUtf8(r), terminal[r - 1]) << "row " << r;
    }
};

TEST_F(AnsiTmuxScreens, WindowAndTerminalAgreeOnEveryCharacter) {
    if (!testtmux::Tmux::installed()) GTEST_SKIP() << "tmux is not installed";
    lk::door().graphicsMode = 1;
    for (const char* name : kOurComparable) expectAgreement(testfixtures::own() / "ansi", name);
}

TEST_F(AnsiTmuxScreens, WindowAndTerminalAgreeOnRealWorldScreens) {
    GH_SKIP_WITHOUT_REALWORLD();
    if (!testtmux::Tmux::installed()) GTEST_SKIP() << "tmux is not installed";
    lk::door().graphicsMode = 1;
    for (const char* name : kRealComparable)
        expectAgreement(testfixtures::realWorld() / "ansi", name);
}

}  // namespace
