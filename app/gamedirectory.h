#pragma once
// The directory a run works in. Hosts start a door in its own directory; a sysop or a scheduler
// may instead name the configuration file with its directory (ghupgrd /srv/bbs/gravewood/GAME.CFG
// LOCAL2). Then that directory is the game directory for the run, exactly as if the run had been
// started there. This happens before the PC is installed, on the host, as a host would do it.
#include <string>
#include <vector>

namespace gh {

// The host directory that a configuration file's name (host or DOS style: "C:\GAMES\GAME.CFG",
// each part matched exactly first and then in any case) puts it in, and the file's own name.
// Empty `directory` when the name has none, or when that directory is not there (the start-up
// then says the configuration file is not found, naming it as it was given).
struct ConfigLocation {
    std::string directory;
    std::string fileName;
};
ConfigLocation locateConfig(const std::string& configName);

// A DROPFILE= argument whose path is relative, made absolute against `startDirectory`: it names
// the drop file from where the host started the door, wherever the game directory is. Any other
// argument comes back as it is.
std::string dropFileFromStart(const std::string& argument, const std::string& startDirectory);

// arguments[0] is the configuration file. When it names a directory that is there, the process
// moves into it, arguments[0] becomes the file's own name and relative DROPFILE= paths are made
// absolute. False (and nothing changed) when the move fails; `why` then says so.
bool enterGameDirectory(std::vector<std::string>& arguments, std::string& why);

}  // namespace gh
