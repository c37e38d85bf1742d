// ghupgrd: the maintenance run of Gravewood Hall, run as a door or from the sysop's scheduler.
#include <exception>
#include <string>

#include "app/GHUPGRD.h"
#include "platform/FileError.h"
#include "platform/Machine.h"

int main(int argc, char** argv) {
    pc::MachineOptions options;
    options.useTerminal = true;
    // The caller's line: the serial lines the sysop configured (standard input/output by default).
    options.hostSerialLines = true;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) options.commandTail += ' ';
        options.commandTail += argv[i];
    }
    pc::Machine& pcm = pc::installMachine(options);
    try {
        gh::RunUpgrade();
    } catch (const pc::FileError& e) {
        // A run that did not do its job never reports success to the scheduler: the error and
        // the file ("File not found: murder1.leg") on the local screen and stderr, code 1.
        pcm.reportFatal(e.what());
        pcm.exitProcess(1);
    } catch (const std::exception& e) {
        // Anything else that stops the run still puts the port and the terminal back.
        pcm.reportFatal(e.what());
        pcm.exitProcess(1);
    }
}
