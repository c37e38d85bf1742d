#pragma once
// The door's file numbers on DOS handles: sequential text files read by whole lines and by items,
// written with CR LF; random files of fixed-length records by number; binary files by position.
// Every failure raises FileError with the sysop's message and the file's name:
// "File not found", "Path not found", "Permission denied", "File in use by another program",
// "Input past end of file",
// "Disk full", "Bad record number", "Bad file number", "File already open", "Too many files",
// "Bad file name", "Bad file mode", "Bad record length", "Device I/O error", "Disk not ready",
// "File already exists", "Not a regular file" (a FIFO, a socket or a device), "Is a directory".
//
// Sequential files are buffered: what is printed reaches the file when the buffer fills, at
// close, and at the latest when the process ends (however it ends). Random and binary files go
// to DOS at every call, so other nodes see each record as it is written. In an input file a
// Ctrl-Z (1Ah) ends the data, as DOS text files end.
#include <cstdint>
#include <string>

namespace pc {

enum class FileMode { Input, Output, Append, Random, Binary };
// The sharing clause of OPEN: none given (compatibility mode), or shared/lock read/lock write.
enum class FileShare { Compatibility, DenyNone, DenyRead, DenyWrite, DenyAll };

namespace files {

// The lowest file number not in use (1..255).
int freeFile();
void open(int number, const std::string& name, FileMode mode,
          FileShare share = FileShare::Compatibility, int recordLength = 128);
// Closing a number that is not open does nothing, as CLOSE does.
void close(int number);
void closeAll();
bool isOpen(int number);
const std::string& nameOf(int number);

// Sequential input. A line ends at CR LF, a lone CR or a lone LF; a final line without an end
// counts. Reading past the end raises "Input past end of file".
std::string lineInput(int number);
// Items: blanks and tabs skipped; a quoted item runs to the next quote (or the line end); any
// other text item runs to the next comma or line end, trailing blanks dropped; a line end where
// an item starts gives an empty item. The separator after it is consumed.
std::string inputText(int number);
// A number item: blanks, tabs and line ends before it skipped; ends at a blank, a comma or the
// line end; converted by numberFromText. Blanks after it, then a comma or line end, are consumed.
double inputNumber(int number);
bool eof(int number);

// Sequential output (Output, Append): bytes as given; printLine adds CR LF.
void print(int number, const std::string& text);
void printLine(int number, const std::string& text);

// Random files: record numbers from 1; a record read past the end comes back as zero bytes. A
// record put shorter than the record length is filled with zero bytes; a longer one is refused
// ("Bad record length").
void getRecord(int number, int32_t record, std::string& buffer);
void putRecord(int number, int32_t record, const std::string& buffer);

// Binary files: positions from 1; reads past the end give zero bytes (as GET on a short file).
std::string getBytes(int number, int64_t position, int count);
void putBytes(int number, int64_t position, const std::string& bytes);

int64_t lengthOf(int number);   // LOF
uint16_t handleOf(int number);  // the DOS handle behind a file number (its output written first)

// The message for a DOS error met opening `name`, as the file numbers give it ("Not a regular
// file" for a FIFO, "Is a directory" where DOS only says access denied): for every file a door
// opens, whatever call it opens it with.
std::string openErrorMessage(uint16_t dosError, const std::string& name);

// KILL: deletes the files a name or a wildcard pattern names ("File not found" when none,
// "Permission denied" when one is open or read-only).
void kill(const std::string& pattern);

}  // namespace files

}  // namespace pc
