/*
 * Each test gets its own directory, which is also the process's working directory, so relative
 * names in the tested code and the paths from file() meet in the same place. SetUp builds a
 * default VGA machine, and a test may call build() again for another adapter or command tail. A
 * rebuild replaces the clock, the machine and the library's state but keeps the directory, so
 * files put beforehand are there for the new machine.
 */
#pragma once
// A small world per test: a scratch game directory, a manual clock, a headless machine whose
// process exit throws pc::ProcessExit, and a fresh DoorState.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "door/doorstate.h"
#include "door/libraryreset.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"

namespace testworld {

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class TestWorld : public ::testing::Test {
  protected:
    void SetUp() override { build(pc::Adapter::Vga, ""); }
    void TearDown() override {
        // The machine goes first, then the working directory moves back, so the process is not
        // left standing in a directory that is about to be removed.
        pc::uninstallMachine();
        std::filesystem::current_path(previousDir_);
        std::error_code ec;
        // The error code keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(dir_, ec);
    }

    // Rebuilds the machine (say, as a monochrome PC, or with a command tail).
    void build(pc::Adapter adapter, const std::string& commandTail) {
        // Only the first build of a test makes the directory; an empty dir_ marks it.
        if (dir_.empty()) {
            previousDir_ = std::filesystem::current_path();
            auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            dir_ = std::filesystem::temp_directory_path() /
                   ("gh-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                    std::to_string(::getpid()));
            // The process id keeps parallel runs apart; a leftover directory under a reused id is
            // emptied here.
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            std::filesystem::current_path(dir_);
        }
        // A reference taken from clock() before a rebuild does not follow to this new clock, so
        // take it again afterwards.
        clock_ = std::make_shared<pc::ManualClock>();
        pc::MachineOptions options;
        options.clock = clock_;
        options.adapter = adapter;
        options.useTerminal = false;
        options.commandTail = commandTail;
        options.throwOnExit = true;
        options.workingDirectory = dir_.string();
        pc::installMachine(options);
        lk::resetLibrary();
    }

    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    void put(const std::string& name, const std::string& bytes) { writeBytes(file(name), bytes); }
    std::string get(const std::string& name) const { return readBytes(file(name)); }

    pc::ManualClock& clock() { return *clock_; }
    pc::Machine& pcm() { return pc::machine(); }

    std::filesystem::path dir_;
    std::filesystem::path previousDir_;
    std::shared_ptr<pc::ManualClock> clock_;
};

}  // namespace testworld
