#pragma once
// What the host that started the process handed it: a drop file or the sysop's GH_COMn may name
// the caller's connection by the number of a descriptor the process inherited. By the time the
// line is taken the door's own files (the game directory, the lock, GAME.CFG) sit on the low
// numbers, so "open now" is no proof the host handed a number over: the descriptors open at exec
// are noted before the program opens anything of its own.
namespace pc {

// Notes the descriptors open right now as the inherited ones. Called first thing in main.
void noteInheritedDescriptors();
// True when fd is open and was open when the descriptors were noted (every open one when they
// never were: a test process hands its own descriptors over).
bool isInheritedDescriptor(int fd);
// True when fd is a socket.
bool isSocketDescriptor(int fd);
// True when standard input and output are one open file (a pty, a socket): the caller's line.
bool standardIoIsOneFile();

}  // namespace pc
