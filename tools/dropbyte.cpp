// dropbyte [FILE]: reads the drop file (DOOR.SYS by default) of the current directory whole and
// writes one byte, a form feed, to standard output. The start-up benchmark's yardstick: the least
// a door run by a BBS does before its caller sees anything, in a C++ program that loads the same
// run-time libraries as ghupgrd.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::ifstream in(argc > 1 ? argv[1] : "DOOR.SYS", std::ios::binary);
    if (!in) return 1;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const char byte = '\x0C';
    return !bytes.empty() && write(1, &byte, 1) == 1 ? 0 : 1;
}
