// The built ghupgrd run by the sysop in a terminal (tmux, a server of the test's own): the door
// window with the welcome screen and the progress line, and the status line below it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string quote(const std::string& s) {
    return "'" + s + "'";
}

class UpgradeInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
        dir_ = fs::temp_directory_path() / ("gh-tmux-upgrade-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(fs::path(GH_SOURCE_DIR) / "examples", dir_ / "game", fs::copy_options::recursive);
        std::ofstream(dir_ / "tmux.conf") << "set -g status off\nset -g history-limit 0\n";
        tmux_ = "LC_ALL=C.UTF-8 tmux -u -S " + quote((dir_ / "tmux.sock").string()) + " -f " +
                quote((dir_ / "tmux.conf").string());
    }
    void TearDown() override {
        if (!tmux_.empty()) shell(tmux_ + " kill-server 2>/dev/null");
        fs::remove_all(dir_);
    }

    // 27 rows: the program leaves its cursor below row 25, where the shell's EXIT line and its
    // line end then fit without scrolling the screen away.
    std::vector<std::string> runAndCapture() {
        const std::string command = "cd " + quote((dir_ / "game").string()) + " && " +
                                    quote(GHUPGRD_PATH) +
                                    " GAME.CFG LOCAL2; echo \"EXIT=$?\"; sleep 600";
        shell(tmux_ + " new-session -d -s gh -x 80 -y 27 " + quote(command));
        std::string text;
        // The program runs in a real terminal: wait (a bounded while) until it has finished.
        for (int i = 0; i < 1000 && text.find("EXIT=") == std::string::npos; ++i) {
            shell("sleep 0.01");
            text = shell(tmux_ + " capture-pane -p -t gh");
        }
        std::vector<std::string> rows;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            rows.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        rows.resize(27);
        return rows;
    }

    fs::path dir_;
    std::string tmux_;
};

TEST_F(UpgradeInTmux, DoorWindowAndStatusLine) {
    std::vector<std::string> rows = runAndCapture();
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(rows[25].substr(0, 6), "EXIT=0");

    // The first run after the upgrade shows open0.ans at the top of the door window.
    bool welcome = false;
    for (int r = 0; r < 21; ++r)
        welcome = welcome || rows[r].find("Welcome to Gravewood Hall 1.50!") != std::string::npos;
    EXPECT_TRUE(welcome);
    EXPECT_EQ(rows[21].substr(0, 34), "Creating today's Murder Cases:   5");

    // Row 24: node block, connection and name, the switches, the terminal mode, the time left.
    // The emulated DOS has file sharing, so the node block shows node 1.
    EXPECT_EQ(rows[23].substr(0, 29), "1  (Local) MORGAN FAIRWEATHER");
    EXPECT_EQ(rows[23].find("(BA)"), 39u);
    EXPECT_EQ(rows[23].find("(GR)"), 45u);
    EXPECT_EQ(rows[23].find("Timeleft :  "), 61u);
    // Row 25: the kit, the program's title and version centred, the entry time and the clock.
    EXPECT_EQ(rows[24].substr(0, 17), " Lantern Kit 4.0C");
    EXPECT_EQ(rows[24].find("Gravewood Hall Upgrade to 1.40 to 1.50 1.0"), 20u);
    EXPECT_EQ(rows[24].find(':'), 69u);  // entry time hh:mm at column 68
}

}  // namespace
