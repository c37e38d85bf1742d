// ghupgrd: the maintenance run of Gravewood Hall, run as a door or from the sysop's scheduler.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/gamedirectory.h"
#include "app/ghupgrd.h"
#include "door/hostmessages.h"
#include "platform/dos/dos.h"
#include "platform/host/host_descriptor.h"
#include "platform/host/host_log.h"
#include "platform/pc/machine.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/shown_text.h"

namespace {

// The usage text, app/usage.txt, made into a string at build time; the manual page is made from
// the same file.
constexpr std::string_view kUsage =
#include "ghupgrd_usage.inc"
    ;

// Prints the text and ends; a failed write (a full disk, a closed pipe) is no success.
int printAndExit(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ghupgrd: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

// The synopsis: the usage text's lines up to the first that is neither "Usage:" nor "or:".
std::string usageLines() {
    std::string lines;
    for (std::size_t at = 0; at < kUsage.size();) {
        const std::size_t end = std::min(kUsage.find('\n', at), kUsage.size());
        const std::string_view line = kUsage.substr(at, end - at);
        if (!line.starts_with("Usage:") && !line.starts_with("  or:")) break;
        lines += std::string(line) + "\n";
        at = end + 1;
    }
    return lines;
}

// A command line that cannot be a run: the reason (when there is one), the synopsis, status 2.
int usageError(const std::string& reason) {
    std::string text;
    if (!reason.empty()) text = "ghupgrd: " + pc::shownText(reason) + "\n";
    text += usageLines() + "Try 'ghupgrd --help' for more information.\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    return 2;
}

// The DOS keeps its working directory without the root's slash.
std::string shownDirectory(const std::string& workingDirectory) {
    return workingDirectory.empty() ? "/" : workingDirectory;
}

// One argument as the command tail holds it. The tail is a line of blank-separated words, as DOS
// hands it over, so a DROPFILE= path holding a blank (a host's DROPFILE=%f, a shell's
// DROPFILE="$f") goes in double quotes after its '=', as a sysop types it on DOS. Any other
// argument goes as it is: a host that passes its options as one argument ("IRQ=5 ADDR=&H2E8")
// means them as the words of the tail.
std::string tailWord(std::string_view argument) {
    constexpr std::string_view kDropFile = "DROPFILE=";
    const bool dropFile =
        argument.size() >= kDropFile.size() &&
        std::equal(kDropFile.begin(), kDropFile.end(), argument.begin(),
                   [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); });
    if (!dropFile || argument.find(' ') == std::string_view::npos ||
        argument.find('"') != std::string_view::npos)
        return std::string(argument);
    return std::string(argument.substr(0, kDropFile.size())) + '"' +
           std::string(argument.substr(kDropFile.size())) + '"';
}

}  // namespace

int main(int argc, char** argv) {
    // Before the program opens any file of its own: a descriptor a drop file or GH_COMn names must
    // be one the host handed over, not one of the door's files that sits on that number later.
    pc::noteInheritedDescriptors();
    // Only as the first argument, before the machine or the console is installed: these touch no
    // file, no line and no terminal mode. A configuration file of any other name is unaffected.
    // Nor does a command line that names no configuration file: nothing is made, not even the
    // run's lock.
    if (argc < 2) return usageError("");
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") return printAndExit(std::string(kUsage));
    if (first == "--version")
        return printAndExit(std::string("ghupgrd ") + gh::kProgramVersion + "\n" +
                            gh::kProgramTitle + ", on the Lantern Kit\n");
    // No configuration file's name starts with a dash: "--foo" is a mistyped option.
    if (first.starts_with('-')) return usageError("unknown option " + std::string(first));
    // A configuration file named with its directory: the run works there, as a door its host
    // started in that directory.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (std::string why; !gh::enterGameDirectory(arguments, why)) {
        std::fprintf(stderr, "ghupgrd: %s\n", pc::shownText(why).c_str());
        return 1;
    }
    pc::MachineOptions options;
    options.useTerminal = true;
    // The caller's line: the serial lines the sysop configured (standard input/output by default).
    options.hostSerialLines = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) options.commandTail += ' ';
        options.commandTail += i > 0 ? tailWord(arguments[i]) : arguments[i];
    }
    // The sysop's log of the runs (syslog, or GH_LOG's file): the program's runs only.
    pc::hostlog::open();
    pc::Machine& pcm = pc::installMachine(options);
    try {
        gh::RunUpgrade();
    } catch (const pc::FileError& e) {
        // A run that did not do its job never reports success to the scheduler: the error and
        // the file on the local screen, in the log, on stderr or to the caller, code 1. A game
        // file that is not there is named with the directory it was looked for in ("File not
        // found: murder1.leg in /srv/bbs/gravewood"): a run started in the wrong place says
        // where it looked.
        std::string message = e.what();
        if (e.message() == "File not found" && !e.fileName().empty() &&
            e.fileName().find_first_of("/\\") == std::string::npos)
            message += " in " + shownDirectory(pcm.dos().workingDirectory());
        lk::refuseRun(message);
    } catch (const std::exception& e) {
        // Anything else that stops the run still puts the port and the terminal back.
        lk::refuseRun(e.what());
    }
}
