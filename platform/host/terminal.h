#pragma once
// The sysop's terminal device: opened from /dev/tty, put into raw mode for the door's keys and
// given back exactly as it was found (the termios modes as saved) however the process ends.
#include <termios.h>

#include <string_view>

namespace pc {

class Terminal {
  public:
    // Opens the controlling terminal; false when the process has none (cron, a daemon).
    bool open();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Raw keys: no echo, no line editing, bytes as they come; Ctrl-C and Ctrl-\ still raise
    // their signals (which end the door cleanly) but Ctrl-Z does not stop it.
    bool enterRaw();
    // The modes as they were found.
    void restoreModes();
    void close();

    void write(std::string_view bytes);
    // Bytes that are waiting, without blocking; empty when none. gone: the terminal hung up.
    std::string_view readAvailable(char* buffer, size_t size, bool& gone);

    // Rows and columns of the terminal; false when it does not say.
    bool size(int& rows, int& columns) const;
    // The device behind a descriptor is this terminal (the controlling terminal, however it was
    // opened).
    bool isSameDevice(int otherFd) const;

    // For the last-resort path of a signal that arrives while the program does not poll: restores
    // the modes with nothing but async-signal-safe calls.
    static void emergencyRestore();

  private:
    int fd_ = -1;
    bool raw_ = false;
    termios saved_{};
};

}  // namespace pc
