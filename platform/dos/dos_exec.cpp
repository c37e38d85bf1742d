// 4B00h: running a program. The command interpreter is the user's shell ($SHELL, else /bin/sh);
// a command tail "/C command" runs that command with the shell's -c, an empty one an interactive
// shell. Any other program named is run with the tail's words as its arguments, no shell between.
// The console is handed to the child and taken back; the child sees the sysop's terminal, never
// the caller's line, and none of the door's open files.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_records.h"
#include "platform/host/console.h"
#include "platform/pc/machine.h"

namespace pc {

using namespace pc::dos;

namespace {

bool isInterpreter(const std::string& program) {
    if (program == commandInterpreter()) return true;
    std::string base = program.substr(program.find_last_of("/\\:") + 1);
    return lowerAscii(base) == "command.com";
}

std::vector<std::string> words(const std::string& tail) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        size_t start = i;
        while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
        if (i > start) out.push_back(tail.substr(start, i - start));
    }
    return out;
}

// In the child: where its standard streams go. The sysop's terminal when the console has one;
// else nothing to read and the door's standard error for its output, so that a caller on
// standard input/output never meets the child.
void childStreams(bool terminal) {
    int tty = terminal ? ::open("/dev/tty", O_RDWR | O_NOCTTY) : -1;
    if (tty >= 0) {
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (tty > 2) ::close(tty);
        return;
    }
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(2, 1);
        if (null > 2) ::close(null);
    }
}

}  // namespace

std::string dos::commandInterpreter() {
    const char* shell = std::getenv("SHELL");
    if (shell && *shell && access(shell, X_OK) == 0) return shell;
    return "/bin/sh";
}

void Dos::exec(Regs& r) {
    if (r.al() != 0x00) return r.fail(kInvalidFunction);
    const std::string program = readAsciiz(r.ds, r.dx);
    const std::string tail = dosrecords::readExecTail(machine_.memory(), r.es, r.bx);

    std::vector<std::string> argv;
    if (isInterpreter(program)) {
        std::string shell = commandInterpreter();
        argv.push_back(shell);
        size_t i = tail.find_first_not_of(' ');
        if (i != std::string::npos && tail.size() >= i + 2 && tail[i] == '/' &&
            (tail[i + 1] == 'C' || tail[i + 1] == 'c')) {
            argv.push_back("-c");
            argv.push_back(tail.substr(i + 2));
        }
    } else {
        std::string path;
        const NameResolver::Resolved found = resolveAfresh(program, path);
        if (found.error) return lastError_ = found.error, r.fail(found.error);
        if (!found.exists || access(path.c_str(), X_OK) != 0)
            return lastError_ = kFileNotFound, r.fail(kFileNotFound);
        argv.push_back(path);
        for (std::string& w : words(tail)) argv.push_back(std::move(w));
    }
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    Console& console = machine_.console();
    const bool terminal = !console.headless();
    console.suspendForChild();
    // As system() does: the sysop's Ctrl-C belongs to the child while the door waits.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        childStreams(terminal);
        // A working directory that is gone leaves the program in the door's own.
        if (chdir(names_.workingDirectory().empty() ? "/" : names_.workingDirectory().c_str()) !=
            0) {
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    bool ran = pid > 0;
    while (ran && waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            ran = false;
            break;
        }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    console.resumeAfterChild();

    if (pid < 0) return lastError_ = 8, r.fail(8);  // not enough memory
    if (WIFEXITED(status))
        childReturn_ = static_cast<uint16_t>(WEXITSTATUS(status));
    else
        childReturn_ = 0x0100 | static_cast<uint16_t>(WTERMSIG(status) & 0xFF);  // ended by Ctrl-C
    r.succeed();
}

}  // namespace pc
