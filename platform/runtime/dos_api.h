#pragma once
// The DOS services a door calls, as a C runtime's thin wrappers would make them: each marshals
// its arguments into the transfer area of emulated memory and issues int 21h (or 2Fh), so every
// hook on the vector sees the call. Results are DOS error codes: 0 done, else the code with carry.
#include <cstdint>
#include <string>

#include "platform/dos/dos_codes.h"  // the codes, modes and attributes these calls take and give
#include "platform/pc/cpu.h"

namespace pc::dos {

struct Version {
    uint8_t major = 0, minor = 0;
};
Version version();  // 30h

uint16_t create(const std::string& name, uint8_t attributes, uint16_t& handle);  // 3Ch
// 5Bh: fails with kFileExists when the name is taken (the exclusive create).
uint16_t createNew(const std::string& name, uint8_t attributes, uint16_t& handle);
uint16_t open(const std::string& name, uint8_t mode, uint16_t& handle);  // 3Dh
// 6Ch: open and/or create with a sharing mode. action: low nibble when the file exists (0 fail,
// 1 open, 2 empty it), high nibble when it does not (0 fail, 1 create). actionTaken: 1 opened,
// 2 created, 3 emptied.
uint16_t openOrCreate(const std::string& name, uint8_t mode, uint8_t attributes, uint8_t action,
                      uint16_t& handle, uint16_t* actionTaken = nullptr);
uint16_t close(uint16_t handle);                                                         // 3Eh
uint16_t read(uint16_t handle, void* buffer, uint16_t count, uint16_t& got);             // 3Fh
uint16_t write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& written);  // 40h
// 41h. Wildcards in the last part delete every normal file that matches (2 when none does).
uint16_t remove(const std::string& name);
// 42h: whence 0 start, 1 current, 2 end.
uint16_t seek(uint16_t handle, int32_t offset, uint8_t whence, uint32_t& position);
// 56h. An existing target is replaced in one step (refused while it or the source is open).
uint16_t rename(const std::string& from, const std::string& to);
// 60h (TRUENAME): the canonical name of `name`, symbolic links followed to the file they finally
// stand for (also when it does not exist yet), as the other calls accept it.
uint16_t trueName(const std::string& name, std::string& canonical);
// 68h: the file's data committed to the disk.
uint16_t commit(uint16_t handle);
// 43h: the attributes of a name (read-only, hidden, directory, archive), and setting read-only.
uint16_t getAttributes(const std::string& name, uint8_t& attributes);
uint16_t setAttributes(const std::string& name, uint8_t attributes);
// 57h: DOS packed date and time.
uint16_t getFileTime(uint16_t handle, uint16_t& date, uint16_t& time);
uint16_t setFileTime(uint16_t handle, uint16_t date, uint16_t time);

uint16_t findFirst(const std::string& pattern, uint8_t attributes, FindData& found);  // 4Eh
uint16_t findNext(FindData& found);                                                   // 4Fh

// 44h 0Bh: the sharing retry count and delay.
uint16_t setSharingRetry(uint16_t retries, uint16_t delayLoops);
// int 2Fh AX=1000h: AL = FFh when file sharing is installed.
bool shareInstalled();

// 4B00h: run a program with a command tail; the console is handed to it and taken back.
// A tail longer than the command tail can hold (238 bytes here) is refused with kInvalidFormat.
uint16_t exec(const std::string& program, const std::string& tail);
// 4Dh: the last child's return code (AH 0 normal end, 1 ended by a signal; AL the code).
uint16_t childReturnCode();

struct DateTime {
    int year, month, day, hour, minute, second, hundredths;
};
DateTime now();  // 2Ah and 2Ch

}  // namespace pc::dos
