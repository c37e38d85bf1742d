#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The programs the tests run never write to the system's log: a test that reads the log
    // names a file of its own.
    setenv("GH_LOG", "/dev/null", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
