#pragma once
// A tmux server of a test's own: its socket and configuration in the test's directory, so it
// never meets the user's server; one session with one pane, started, typed at and read through
// the tmux command line, and the server killed when the object goes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Shell.h"

namespace testtmux {

class Tmux {
  public:
    // No status line and no scroll-back, so the pane is the terminal's screen and nothing more;
    // keepDeadPane keeps a pane whose program has ended, to be read and asked for its exit status.
    explicit Tmux(const std::filesystem::path& dir, bool keepDeadPane = false) {
        const std::filesystem::path conf = dir / "tmux.conf";
        std::ofstream(conf, std::ios::binary | std::ios::trunc)
            << "set -g status off\n"
            << (keepDeadPane ? "set -g remain-on-exit on\n" : "") << "set -g history-limit 0\n";
        // A socket of its own per server: a server killed a moment ago may still be going away
        // on the old one, and a new session there finds it dying ("server exited unexpectedly").
        static int servers = 0;
        const std::string socket = "tmux-" + std::to_string(++servers) + ".sock";
        base_ = "LC_ALL=C.UTF-8 tmux -u -S " + testshell::quoted((dir / socket).string()) + " -f " +
                testshell::quoted(conf.string());
    }
    ~Tmux() { testshell::output(base_ + " kill-server 2>/dev/null"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    static bool installed() { return !testshell::output("command -v tmux").empty(); }

    // The session's pane, width x height, runs the shell command.
    void start(int width, int height, const std::string& command) {
        height_ = height;
        tmux(" new-session -d -s " + kSession + " -x " + std::to_string(width) + " -y " +
             std::to_string(height) + " " + testshell::quoted(command));
    }

    // Keys by tmux's names (F10, Escape, ...), and text typed as it stands.
    void press(const std::string& keys) { tmux(" send-keys -t " + kSession + " " + keys); }
    void type(const std::string& text) {
        tmux(" send-keys -t " + kSession + " -l " + testshell::quoted(text));
    }

    // The pane's screen as text, a line a row.
    std::string capture() { return tmux(" capture-pane -p -t " + kSession); }
    // The same split into rows, as many as the pane is high.
    std::vector<std::string> rows() {
        const std::string text = capture();
        std::vector<std::string> out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        out.resize(static_cast<size_t>(height_));
        return out;
    }

    // A tmux format (#{pane_title}, #{pane_dead}, ...) filled in for the pane, with its line end.
    std::string query(const std::string& format) {
        return tmux(" display-message -p -t " + kSession + " " + testshell::quoted(format) +
                    " 2>/dev/null");
    }

  private:
    inline static const std::string kSession = "test";

    std::string tmux(const std::string& arguments) { return testshell::output(base_ + arguments); }

    std::string base_;
    int height_ = 0;
};

}  // namespace testtmux
