#pragma once
// The fixture the DOS kernel's tests share: a machine in a test directory, with helpers to open,
// read and search through the DOS wrappers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/runtime/dos_api.h"
#include "tests/support/TestWorld.h"

namespace dostest {

namespace dos = pc::dos;

class DosFixture : public testworld::TestWorld {
  protected:
    pc::Dos& theDos() { return pcm().dos(); }

    std::set<std::string> findAll(const std::string& pattern, uint8_t attributes = 0) {
        std::set<std::string> names;
        dos::FindData found;
        uint16_t err = dos::findFirst(pattern, attributes, found);
        while (err == 0) {
            names.insert(found.name);
            err = dos::findNext(found);
        }
        EXPECT_TRUE(err == dos::kNoMoreFiles || err == dos::kFileNotFound) << err;
        return names;
    }

    uint16_t openHandle(const std::string& name, uint8_t mode) {
        uint16_t h = 0;
        EXPECT_EQ(dos::open(name, mode, h), 0) << name;
        return h;
    }

    // Moves the directory's time by `seconds` from now: back, so that its names are read as
    // settled, or on, as another program's change at a later moment moves it.
    void moveDirectoryTime(int seconds) {
        std::filesystem::last_write_time(
            dir_, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }

    std::string readAll(uint16_t h) {
        std::string out;
        char buf[512];
        uint16_t got = 0;
        while (dos::read(h, buf, sizeof buf, got) == 0 && got > 0) out.append(buf, got);
        return out;
    }
};

}  // namespace dostest
