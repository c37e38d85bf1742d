// Real BBS screens shown in the door window and in a real terminal emulator (tmux) agree cell for
// cell on the characters. The caller's terminal gets each display-file line with CR LF, the
// sysop's window the same lines through ShowFile.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door/doorstate.h"
#include "output/displayfile.h"
#include "output/localwindow.h"
#include "output/screen.h"
#include "platform/Cp437.h"
#include "tests/output/OutputWorld.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// One shell word, single quotes inside it included.
std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A tmux server of the test's own (its own socket), one 80 x 23 pane: the caller's screen as
// large as the door window.
class Tmux {
  public:
    explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.sock").string()) {
        testworld::writeBytes(dir / "tmux.conf", "set -g status off\nset -g history-limit 0\n");
        base_ = "LC_ALL=C.UTF-8 tmux -u -S " + shellQuoted(socket_) + " -f " +
                shellQuoted((dir / "tmux.conf").string());
    }
    ~Tmux() { run(base_ + " kill-server 2>/dev/null"); }

    // Shows a file of UTF-8 bytes raw (no output processing) and waits until tmux has taken all
    // of it: the pane title set after the file arrives last.
    bool show(const fs::path& file) {
        const std::string shell = "stty -opost; cat " + shellQuoted(file.string()) +
                                  "; printf '\\033]2;shown\\033\\\\'; sleep 600";
        run(base_ + " new-session -d -s art -x 80 -y 23 " + shellQuoted(shell));
        for (int i = 0; i < 1000; ++i) {
            if (run(base_ + " display-message -p -t art '#{pane_title}' 2>/dev/null") == "shown\n")
                return true;
            run("sleep 0.01");
        }
        return false;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        std::string text = run(base_ + " capture-pane -p -t art");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out.push_back(trimRight(text.substr(start, end - start)));
            start = end + 1;
        }
        out.resize(23);
        return out;
    }
    std::string paneSize() {
        return run(base_ + " display-message -p -t art '#{pane_width}x#{pane_height}'");
    }

  private:
    std::string socket_;
    std::string base_;
};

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
        while (!file.atEnd()) stream += file.nextLine() + "\r\n";
        std::string utf8;
        for (unsigned char c : stream)
            utf8 += c < 32 || c == 127 ? std::string(1, char(c)) : pc::cp437::utf8(c);
        return utf8;
    }
};

// The screens that stay within the door window and use only the sequences it supports (the
// ESC [?7h that opens SPELHEAL shows as text for an instant and its ESC [2J wipes it). Left out:
// cycon-TITLE runs to 50 rows and swlord draws a full 25-row screen, so both go past row 23,
// where the window's immediate wrap and scroll part ways with a terminal's deferred wrap; and
// fatfish-title's ESC [?33h stays on the window as text.
const char* const kComparable[] = {"edandd-SPELHEAL.ANS", "x84-xks-bcmp.ans", "x84-jah-menu.ans"};

TEST_F(AnsiTmux, WindowAndTerminalAgreeOnEveryCharacter) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    const fs::path art = fs::path(GH_SHARED_DIR) / "fixtures/realworld/ansi";
    lk::door().graphicsMode = 1;
    for (const char* name : kComparable) {
        SCOPED_TRACE(name);
        fs::copy_file(art / name, file(name), fs::copy_options::overwrite_existing);
        lk::WinWrite(1, "\x1b[0m\x1b[l");
        lk::ClearScreen();
        lk::ShowFile(name, 0, 0, 0);

        put("stream.txt", callerStream(name));
        Tmux tmux(dir_);
        ASSERT_TRUE(tmux.show(file("stream.txt")));
        ASSERT_EQ(tmux.paneSize(), "80x23\n");
        std::vector<std::string> terminal = tmux.rows();
        for (int r = 1; r <= 23; ++r) EXPECT_EQ(windowRowUtf8(r), terminal[r - 1]) << "row " << r;
    }
}

}  // namespace
