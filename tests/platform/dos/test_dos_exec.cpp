// 4B00h: the shell and other programs run from the door.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

class DosExecTest : public dostest::DosFixture {};

TEST_F(DosExecTest, ExecRunsTheShellAndKeepsItsReturnCode) {
    setenv("SHELL", "/bin/sh", 1);
    EXPECT_EQ(dos::commandInterpreter(), "/bin/sh");
    EXPECT_EQ(dos::exec(dos::commandInterpreter(), "/C echo ran > shell.out; exit 3"), 0);
    EXPECT_EQ(dos::childReturnCode() & 0xFF, 3);
    EXPECT_EQ(get("shell.out"), "ran\n");
    EXPECT_EQ(dos::exec("C:\\COMMAND.COM", "/c exit 0"), 0);
    EXPECT_EQ(dos::childReturnCode(), 0);
    EXPECT_EQ(dos::exec("nosuchprogram.exe", ""), dos::kFileNotFound);
    // Another program gets the tail's words as its arguments, with no shell to read them.
    EXPECT_EQ(dos::exec("/bin/touch", "semi;colon"), 0);
    EXPECT_TRUE(std::filesystem::exists(file("semi;colon")));
    EXPECT_FALSE(std::filesystem::exists(file("semi")));
    EXPECT_EQ(dos::exec(dos::commandInterpreter(), std::string(300, 'x')), dos::kInvalidFormat);
}

}  // namespace
