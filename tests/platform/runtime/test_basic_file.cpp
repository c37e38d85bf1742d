// The door's file numbers: lines, items, number items, output, records and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/pc/machine.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"
#include "tests/support/TestWorld.h"

namespace {

using pc::FileMode;
namespace files = pc::files;

// Runs the numbered-file calls of pc::files on files in the test world and compares the items
// read, or the bytes left on disk, with exact expected values. Tests plant input with put, take a
// number from freeFile or fix one themselves, and loop on eof, which has to turn true before a
// read goes past the data. Written bytes are checked with get after a close, a process exit or the
// machine's removal, as output can wait in a buffer. errorOf turns a FileError into its message
// for comparison.
class BasicFileTest : public testworld::TestWorld {
  protected:
    int openInput(const std::string& name, const std::string& bytes) {
        put(name, bytes);
        int f = files::freeFile();
        files::open(f, name, FileMode::Input);
        return f;
    }
    // Asks eof before each read because lineInput throws at the end, so an empty file gives no
    // lines rather than one empty line.
    std::vector<std::string> allLines(int f) {
        std::vector<std::string> lines;
        while (!files::eof(f)) lines.push_back(files::lineInput(f));
        return lines;
    }
    // The message of the FileError the call raises, "" when it raises none.
    template <class F>
    static std::string errorOf(F&& call) {
        try {
            call();
        } catch (const pc::FileError& e) {
            return e.message();
        }
        return "";
    }
};

using Lines = std::vector<std::string>;

// CR LF counts as one end only in that order. In "a\n\rb" the LF ends "a", the CR then ends an
// empty line, and "b" is left as the last.
TEST_F(BasicFileTest, LinesEndAtCrLfLoneCrOrLoneLf) {
    struct Case {
        const char* bytes;
        Lines lines;
    } cases[] = {
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},    // a final line without an end counts
        {"\r\n\r\nx\r\n", {"", "", "x"}},  // empty lines
        {"a\n\rb", {"a", "", "b"}},        // LF then a lone CR: two ends
        {"a, b ,c \r\n", {"a, b ,c "}},    // a whole line keeps commas and blanks
        {"text\r\n\x1A", {"text"}},        // a Ctrl-Z ends the data
        {"", {}},
    };
    for (const auto& c : cases) {
        int f = openInput("lines.txt", c.bytes);
        EXPECT_EQ(allLines(f), c.lines) << testing::PrintToString(std::string(c.bytes));
        files::close(f);
    }
}

TEST_F(BasicFileTest, ReadingPastTheEndIsAnError) {
    int f = openInput("short.txt", "only\r\n");
    EXPECT_EQ(files::lineInput(f), "only");
    EXPECT_TRUE(files::eof(f));
    try {
        files::lineInput(f);
        FAIL() << "no error past the end";
    } catch (const pc::FileError& e) {
        EXPECT_EQ(e.message(), "Input past end of file");
        EXPECT_EQ(e.fileName(), "short.txt");
    }
    // The failed read leaves the file at its end, so the item readers raise the same error.
    EXPECT_EQ(errorOf([&] { files::inputText(f); }), "Input past end of file");
    EXPECT_EQ(errorOf([&] { files::inputNumber(f); }), "Input past end of file");
}

TEST_F(BasicFileTest, LongLinesAcrossTheReadAhead) {
    // The 40000-byte line has to come back in one piece, and its CR LF must count as one end even
    // if two reads split the pair, or an empty line would come before "tail".
    std::string big(40000, 'x');
    int f = openInput("big.txt", big + "\r" + "\n" + "tail");
    EXPECT_EQ(files::lineInput(f), big);
    EXPECT_EQ(files::lineInput(f), "tail");
    EXPECT_TRUE(files::eof(f));
}

// Blanks around an item are dropped, and quotes protect a comma: the second line gives "a, b",
// "plain text" and, because its last comma is followed by the line end, an empty item.
TEST_F(BasicFileTest, TextItems) {
    int f = openInput("items.txt",
                      "  \"Dining Room\" , 3\r\n"
                      "\"a, b\",plain text   ,\r\n"
                      "None    \r\n"
                      "x,,\"\"\r\n"
                      "\tlast");
    const Lines expected = {"Dining Room", "3", "a, b", "plain text", "",
                            "None",        "x", "",     "",           "last"};
    Lines got;
    while (!files::eof(f)) got.push_back(files::inputText(f));
    EXPECT_EQ(got, expected);
}

// One line end belongs to the item before it; the next one closes an empty item.
TEST_F(BasicFileTest, EmptyLineIsAnEmptyItemWhateverTheLineEnd) {
    for (const char* bytes : {"a\r\n\r\nb\r\n", "a\n\nb\n"}) {
        int f = openInput("drop.txt", bytes);
        EXPECT_EQ(files::inputText(f), "a");
        EXPECT_EQ(files::inputText(f), "");
        EXPECT_EQ(files::inputText(f), "b");
        EXPECT_TRUE(files::eof(f));
        files::close(f);
    }
}

// Numbers skip line ends where text does not: the blank line before 7 and the line end after "9,"
// add no zeros. A blank separates items, so "1 0" is 1 and 0 here, while numberFromText reads the
// same text as 10.
TEST_F(BasicFileTest, NumberItems) {
    std::string layout = pc::numberLine(21.0f) + pc::numberLine(-1.0f) + pc::numberLine(0.5f) +
                         "\r\n  7, 8 9,\r\n1 0\r\n&H10\r\n";
    int f = openInput("murder1.leg", layout);
    std::vector<double> got;
    while (!files::eof(f)) got.push_back(files::inputNumber(f));
    EXPECT_EQ(got, (std::vector<double>{21, -1, 0.5, 7, 8, 9, 1, 0, 16}));
}

TEST_F(BasicFileTest, MixedItemsAsTheLayoutHoldsThem) {
    int f = openInput("rooms.txt", " 4 \r\nLibrary   ,2,3\r\n\"None\"\r\n");
    // Reading 4 must also consume its trailing blank and CR LF, or inputText would return an empty
    // item instead of "Library".
    EXPECT_EQ(files::inputNumber(f), 4);
    EXPECT_EQ(files::inputText(f), "Library");
    EXPECT_EQ(files::inputNumber(f), 2);
    EXPECT_EQ(files::inputNumber(f), 3);
    EXPECT_EQ(files::inputText(f), "None");
    EXPECT_TRUE(files::eof(f));
}

TEST_F(BasicFileTest, OutputAppendAndCrLf) {
    int f = files::freeFile();
    files::open(f, "open.fil", FileMode::Output);
    files::print(f, pc::numberLine(5.0f));
    files::printLine(f, "text");
    files::close(f);
    EXPECT_EQ(get("open.fil"), " 5 \r\ntext\r\n");

    files::open(f, "open.fil", FileMode::Append);
    files::printLine(f, "more");
    files::close(f);
    EXPECT_EQ(get("open.fil"), " 5 \r\ntext\r\nmore\r\n");

    files::open(f, "OPEN.FIL", FileMode::Output);  // emptied, under its own name
    files::close(f);
    EXPECT_EQ(get("open.fil"), "");
}

// Line reading stops at a Ctrl-Z, so text added behind the old one would be lost to later readers.
TEST_F(BasicFileTest, AppendWritesOverAClosingCtrlZ) {
    put("log.txt", "one\r\n\x1A");
    int f = files::freeFile();
    files::open(f, "log.txt", FileMode::Append);
    files::printLine(f, "two");
    files::close(f);
    EXPECT_EQ(get("log.txt"), "one\r\ntwo\r\n");
}

TEST_F(BasicFileTest, BufferedOutputReachesTheFileWhenTheProcessEnds) {
    int f = files::freeFile();
    files::open(f, "busy.txt", FileMode::Output);
    files::printLine(f, "Now Busy");
    // exitProcess throws ProcessExit instead of ending the test program. The test never closes the
    // file, so the exit itself has to write the buffer out.
    EXPECT_THROW(pc::exitProcess(0), pc::ProcessExit);
    EXPECT_EQ(get("busy.txt"), "Now Busy\r\n");
}

TEST_F(BasicFileTest, BufferedOutputReachesTheFileWhenTheMachineGoes) {
    int f = files::freeFile();
    files::open(f, "late.txt", FileMode::Output);
    files::print(f, "abc");
    pc::uninstallMachine();
    EXPECT_EQ(get("late.txt"), "abc");
    build(pc::Adapter::Vga, "");
}

TEST_F(BasicFileTest, RandomRecordsByNumber) {
    int f = files::freeFile();
    files::open(f, "user.mdr", FileMode::Random, pc::FileShare::Compatibility, 101);
    std::string rec(101, 'A');
    // Record n starts at byte (n - 1) * 101, so writing record 2 first makes a file of 202 bytes
    // with a gap of 101.
    files::putRecord(f, 2, rec);
    std::string got;
    files::getRecord(f, 1, got);  // the gap before record 2 reads as zero bytes
    EXPECT_EQ(got, std::string(101, '\0'));
    files::getRecord(f, 2, got);
    EXPECT_EQ(got, rec);
    // Record 2 ends the file, yet eof is still false: in this mode it turns true after a read past
    // the data, not on reaching its end.
    EXPECT_FALSE(files::eof(f));
    files::getRecord(f, 3, got);  // past the end
    EXPECT_EQ(got, std::string(101, '\0'));
    EXPECT_TRUE(files::eof(f));
    files::putRecord(f, 1, "short");  // filled with zero bytes to the record length
    files::getRecord(f, 1, got);
    EXPECT_EQ(got, "short" + std::string(96, '\0'));
    EXPECT_EQ(files::lengthOf(f), 202);
    EXPECT_EQ(errorOf([&] { files::getRecord(f, 0, got); }), "Bad record number");
    EXPECT_EQ(errorOf([&] { files::putRecord(f, -3, rec); }), "Bad record number");
    EXPECT_EQ(errorOf([&] { files::putRecord(f, 1, rec + "x"); }), "Bad record length");
    files::close(f);
    EXPECT_EQ(get("user.mdr").size(), 202u);
}

TEST_F(BasicFileTest, BinaryByPosition) {
    put("screen.bsv", "0123456789");
    int f = files::freeFile();
    files::open(f, "screen.bsv", FileMode::Binary);
    // Positions count from 1, so 4 bytes from position 3 are "2345".
    EXPECT_EQ(files::getBytes(f, 3, 4), "2345");
    // Two bytes are left from position 9 and zeros fill the rest. The explicit length 4 keeps
    // those zeros in the expected string.
    EXPECT_EQ(files::getBytes(f, 9, 4), std::string("89\0\0", 4));
    EXPECT_TRUE(files::eof(f));
    files::putBytes(f, 11, "AB");
    files::close(f);
    EXPECT_EQ(get("screen.bsv"), "0123456789AB");
}

TEST_F(BasicFileTest, FileNumberErrors) {
    EXPECT_EQ(files::freeFile(), 1);
    // Each refused open must leave number 1 free, as the calls after it use it again.
    EXPECT_EQ(errorOf([] { files::open(1, "missing.txt", FileMode::Input); }), "File not found");
    EXPECT_FALSE(files::isOpen(1));
    EXPECT_EQ(errorOf([] { files::open(1, "nodir/x.txt", FileMode::Output); }), "Path not found");
    EXPECT_EQ(errorOf([] { files::open(1, "case*.mas", FileMode::Output); }), "Bad file name");
    EXPECT_EQ(errorOf([] { files::open(1, "", FileMode::Output); }), "Bad file name");
    EXPECT_EQ(errorOf([] { files::open(0, "x.txt", FileMode::Output); }), "Bad file number");
    EXPECT_EQ(errorOf([] { files::lineInput(7); }), "Bad file number");

    files::open(1, "x.txt", FileMode::Output);
    EXPECT_EQ(files::freeFile(), 2);
    EXPECT_EQ(files::nameOf(1), "x.txt");
    EXPECT_EQ(errorOf([] { files::open(1, "y.txt", FileMode::Output); }), "File already open");
    EXPECT_EQ(errorOf([] { files::lineInput(1); }), "Bad file mode");
    EXPECT_EQ(errorOf([] { files::getBytes(1, 1, 1); }), "Bad file mode");
    files::close(1);
    files::close(1);  // closing a closed number does nothing
    // DOS only says access denied; the message says why.
    std::filesystem::create_directory(file("adir"));
    EXPECT_EQ(errorOf([] { files::open(1, "adir", FileMode::Input); }), "Is a directory");
}

TEST_F(BasicFileTest, TooManyFiles) {
    // The 255 numbers share three files, f0 to f2; Append lets them be opened again without being
    // emptied.
    for (int n = 1; n <= 255; ++n) files::open(n, "f" + std::to_string(n % 3), FileMode::Append);
    EXPECT_EQ(errorOf([] { files::freeFile(); }), "Too many files");
    files::closeAll();
    EXPECT_EQ(files::freeFile(), 1);
    EXPECT_EQ(pcm().dos().openHandleCount(), 0);
}

TEST_F(BasicFileTest, DiskFullWhenAWriteComesUpShort) {
    int f = files::freeFile();
    files::open(f, "full.txt", FileMode::Output);
    files::print(f, "data");
    // print has only buffered the data, so the injected error meets the write that close makes.
    pcm().dos().injectHostError(ENOSPC);
    EXPECT_EQ(errorOf([&] { files::close(f); }), "Disk full");
    // The number is freed even though close threw.
    EXPECT_FALSE(files::isOpen(f));
}

TEST_F(BasicFileTest, KillByPattern) {
    put("case1.mas", "1");
    put("case1.12", "1");
    put("cord1.mas", "1");
    files::kill("case*.*");
    EXPECT_FALSE(std::filesystem::exists(file("case1.mas")));
    EXPECT_FALSE(std::filesystem::exists(file("case1.12")));
    EXPECT_TRUE(std::filesystem::exists(file("cord1.mas")));
    // Nothing matches any more, and a pattern without a match is an error.
    EXPECT_EQ(errorOf([] { files::kill("case*.*"); }), "File not found");
}

}  // namespace
