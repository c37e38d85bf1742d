#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace pc {

namespace {
// What the signal-time fallback needs, kept where a handler may read it.
volatile sig_atomic_t emergencyFd = -1;
termios emergencyModes{};
const char kEmergencyReset[] = "\x1b[0m\x1b[?25h\r\n";
}  // namespace

bool Terminal::open() {
    if (fd_ >= 0) return true;
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool Terminal::enterRaw() {
    if (fd_ < 0) return false;
    if (raw_) return true;
    if (tcgetattr(fd_, &saved_) != 0) return false;
    termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    emergencyModes = saved_;
    emergencyFd = fd_;
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
        emergencyFd = -1;
        return false;
    }
    raw_ = true;
    return true;
}

void Terminal::restoreModes() {
    if (fd_ < 0 || !raw_) return;
    tcsetattr(fd_, TCSADRAIN, &saved_);
    raw_ = false;
    emergencyFd = -1;
}

void Terminal::close() {
    restoreModes();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Terminal::write(std::string_view bytes) {
    if (fd_ < 0) return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal went away: nothing more to show
        bytes.remove_prefix(size_t(n));
    }
}

std::string_view Terminal::readAvailable(char* buffer, size_t size, bool& gone) {
    gone = false;
    if (fd_ < 0) return {};
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return {};
    if (!(p.revents & POLLIN)) {
        gone = p.revents & (POLLHUP | POLLERR | POLLNVAL);
        return {};
    }
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) return std::string_view(buffer, size_t(n));
    gone = n == 0 || (errno != EINTR && errno != EAGAIN);
    return {};
}

bool Terminal::size(int& rows, int& columns) const {
    winsize w{};
    if (fd_ < 0 || ioctl(fd_, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return false;
    rows = w.ws_row;
    columns = w.ws_col;
    return true;
}

bool Terminal::isSameDevice(int otherFd) const {
    if (fd_ < 0 || otherFd < 0) return false;
    // The console's terminal is the controlling one (/dev/tty, whose own device number is 5,0
    // whatever terminal it stands for): a descriptor is that terminal when the terminal's session
    // is ours. A BBS that forks the door on a pty hands it the pty this way.
    if (isatty(otherFd) && tcgetsid(otherFd) != -1 && tcgetsid(otherFd) == tcgetsid(fd_))
        return true;
    struct stat a {
    }, b{};
    if (fstat(fd_, &a) != 0 || fstat(otherFd, &b) != 0) return false;
    return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

void Terminal::emergencyRestore() {
    const int fd = emergencyFd;
    if (fd < 0) return;
    tcsetattr(fd, TCSANOW, &emergencyModes);
    const ssize_t ignored = ::write(fd, kEmergencyReset, sizeof kEmergencyReset - 1);
    (void)ignored;
}

}  // namespace pc
