#include "platform/host/host_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pc::hostlog {

namespace {

constexpr const char* kIdent = "ghupgrd";
// A line longer than this is cut: a log line is read by a person.
constexpr std::size_t kLongestLine = 1000;

struct State {
    bool open = false;
    bool syslogOpen = false;
    std::string file;  // GH_LOG: empty for the system's logger
    std::string outcome;
    bool ended = false;
    Sink sink;
};

State& state() {
    static State s;
    return s;
}

// One line: every control byte a blank, so a name from outside never splits or colours it.
std::string oneLine(std::string_view text) {
    std::string line(text.substr(0, kLongestLine));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return line;
}

int priorityOf(Level level) {
    switch (level) {
        case Level::Info:
            return LOG_INFO;
        case Level::Warning:
            return LOG_WARNING;
        case Level::Error:
            break;
    }
    return LOG_ERR;
}

void toSyslog(Level level, const std::string& line) {
    State& s = state();
    if (!s.syslogOpen) {
        ::openlog(kIdent, LOG_PID, LOG_USER);
        s.syslogOpen = true;
    }
    ::syslog(priorityOf(level), "%s", line.c_str());
}

// Appended with one write, so lines of nodes writing at once never mix. False when the file
// cannot be written (the line then goes to the system's logger, with the reason).
bool toFile(const std::string& path, const std::string& line, std::string& why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string text =
        std::string(stamp) + " " + kIdent + "[" + std::to_string(::getpid()) + "]: " + line + "\n";
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n != static_cast<ssize_t>(text.size())) why = n < 0 ? std::strerror(errno) : "short write";
    ::close(fd);
    return why.empty();
}

}  // namespace

void open() {
    State& s = state();
    s.open = true;
    const char* file = std::getenv("GH_LOG");
    s.file = file ? file : "";
}

bool isOpen() {
    return state().open;
}

void write(Level level, std::string_view text) {
    State& s = state();
    const std::string line = oneLine(text);
    if (s.sink) {
        s.sink(level, line);
        return;
    }
    if (!s.open) return;
    if (s.file.empty()) return toSyslog(level, line);
    std::string why;
    if (toFile(s.file, line, why)) return;
    toSyslog(Level::Warning, oneLine("the log file " + s.file + " cannot be written (" + why +
                                     "): its lines go here"));
    toSyslog(level, line);
    s.file.clear();  // said once; the rest of the run logs here
}

void noteOutcome(std::string_view text) {
    state().outcome = std::string(text);
}

void runEnded(int exitCode) {
    State& s = state();
    if (s.ended) return;
    s.ended = true;
    std::string line = "end: exit code " + std::to_string(exitCode);
    if (!s.outcome.empty()) line += ", " + s.outcome;
    write(exitCode == 0 ? Level::Info : Level::Warning, line);
}

void captureForTests(Sink sink) {
    State& s = state();
    s.sink = std::move(sink);
    s.ended = false;
    s.outcome.clear();
}

}  // namespace pc::hostlog
