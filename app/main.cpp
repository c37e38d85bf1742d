// ghupgrd: the maintenance run of Gravewood Hall, run as a door or from the sysop's scheduler.
#include <cstdio>
#include <string>

#include "app/GHUPGRD.h"
#include "platform/FileError.h"
#include "platform/Machine.h"

int main(int argc, char** argv) {
    pc::MachineOptions options;
    options.useTerminal = true;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) options.commandTail += ' ';
        options.commandTail += argv[i];
    }
    pc::Machine& pcm = pc::installMachine(options);
    try {
        gh::RunUpgrade();
    } catch (const pc::FileError& e) {
        // A run that did not do its job never reports success to the scheduler.
        pcm.reportFatal(e.what());
        pcm.exitProcess(1);
    }
}
