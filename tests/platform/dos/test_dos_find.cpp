// Directory searches and wildcard deletes, as DOS matches names and attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/pc.h"
#include "tests/platform/dos/dos_fixture.h"

namespace {

namespace dos = pc::dos;

// Fills the fixture's directory on the host side, then checks which names a DOS search or delete
// picks, by pattern and by attribute. findAll's results are compared as sets, so order counts only
// where a test walks findFirst and findNext itself. A search lives in its FindData: findFirst
// starts it, findNext carries it on until an error ends it, and two can run by turns. The last
// test runs one search through the wrappers, through raw 21h calls and under a hook, and compares
// the slot's DTA after each step.
class DosFindTest : public dostest::DosFixture {};

TEST_F(DosFindTest, WildcardSearchFollowsDosRules) {
    for (const char* name : {"case1.mas", "case0.mas", "CASE1.12", "case.mas", "cord1.mas",
                             "casefile", "murder1.leg", "readme"})
        put(name, "x");
    // "*.*" also takes a name with no dot, so casefile is in; cord1.mas fails at its second
    // letter.
    EXPECT_EQ(findAll("case*.*"), (std::set<std::string>{"case1.mas", "case0.mas", "CASE1.12",
                                                         "case.mas", "casefile"}));
    // A "?" at the end of the name part may stand for nothing, which lets case.mas in; CASE1.12
    // fails on its extension.
    EXPECT_EQ(findAll("CASE?.MAS"), (std::set<std::string>{"case1.mas", "case0.mas", "case.mas"}));
    EXPECT_EQ(findAll("*.*").size(), 8u);
    // Without a dot the pattern asks for an empty extension, so of the eight files only the two
    // without one match.
    EXPECT_EQ(findAll("*"), (std::set<std::string>{"casefile", "readme"}));
    EXPECT_EQ(findAll("*.mas").size(), 4u);
    EXPECT_EQ(findAll("murder1.leg"), (std::set<std::string>{"murder1.leg"}));
    EXPECT_EQ(findAll("MURDER1.LEG"), (std::set<std::string>{"murder1.leg"}));
    EXPECT_EQ(findAll("README."), (std::set<std::string>{"readme"}));
    EXPECT_EQ(findAll("case*."), (std::set<std::string>{"casefile"}));

    dos::FindData found;
    // Three failures, three errors: a plain name that is absent, a wildcard that matches nothing,
    // and a directory that is not there.
    EXPECT_EQ(dos::findFirst("nothing.txt", dos::kAttrAll, found), dos::kFileNotFound);
    EXPECT_EQ(dos::findFirst("zz*.*", dos::kAttrAll, found), dos::kNoMoreFiles);
    EXPECT_EQ(dos::findFirst("nodir\\*.*", dos::kAttrAll, found), dos::kPathNotFound);

    ASSERT_EQ(dos::findFirst("murder1.leg", 0, found), 0);
    EXPECT_EQ(found.size, 1u);
    EXPECT_EQ(found.attributes & dos::kAttrArchive, dos::kAttrArchive);
}

TEST_F(DosFindTest, AttributesAreMatchedAsDosMatchesThem) {
    put("plain.txt", "x");
    put(".hidden", "x");
    std::filesystem::create_directory(file("subdir"));
    // A leading dot makes a file hidden. Hidden files and directories come only when their bit is
    // asked for, and then in addition to the plain files, not instead of them.
    EXPECT_EQ(findAll("*.*"), (std::set<std::string>{"plain.txt"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrDirectory), (std::set<std::string>{"plain.txt", "subdir"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrHidden), (std::set<std::string>{"plain.txt", ".hidden"}));
    // The volume bit alone leaves the plain files out, so with no label set the result is empty.
    EXPECT_EQ(findAll("*.*", dos::kAttrVolume), (std::set<std::string>{}));

    theDos().setVolumeLabel("GRAVEWOOD");
    EXPECT_EQ(findAll("*.*", dos::kAttrVolume), (std::set<std::string>{"GRAVEWOOD"}));
    EXPECT_EQ(findAll("*.*", dos::kAttrAll),
              (std::set<std::string>{"GRAVEWOOD", "plain.txt", ".hidden", "subdir"}));
    EXPECT_EQ(findAll("*.*", 0), (std::set<std::string>{"plain.txt"}));

    uint8_t attr = 0;
    ASSERT_EQ(dos::setAttributes("PLAIN.TXT", dos::kAttrReadOnly), 0);
    ASSERT_EQ(dos::getAttributes("plain.txt", attr), 0);
    EXPECT_TRUE(attr & dos::kAttrReadOnly);
    uint16_t h = 0;
    // Read-only refuses both an open for writing and a delete; clearing the attribute is enough to
    // let the delete through.
    EXPECT_EQ(dos::open("plain.txt", dos::kReadWrite, h), dos::kAccessDenied);
    EXPECT_EQ(dos::remove("plain.txt"), dos::kAccessDenied);
    ASSERT_EQ(dos::setAttributes("plain.txt", 0), 0);
    EXPECT_EQ(dos::remove("plain.txt"), 0);
    ASSERT_EQ(dos::getAttributes("subdir", attr), 0);
    EXPECT_EQ(attr, dos::kAttrDirectory);
}

TEST_F(DosFindTest, DeleteByWildcard) {
    for (const char* name : {"case1.mas", "CASE2.MAS", "case1.7", "cord1.mas", ".case"})
        put(name, "x");
    std::filesystem::create_directory(file("casedir"));
    // The wildcard ignores case, so CASE2.MAS goes too, while the directory casedir stays although
    // its name fits.
    EXPECT_EQ(dos::remove("case*.*"), 0);
    EXPECT_EQ(findAll("*.*", dos::kAttrAll),
              (std::set<std::string>{"cord1.mas", ".case", "casedir"}));
    // A wildcard delete with nothing to take answers "file not found", where a wildcard search
    // answers "no more files".
    EXPECT_EQ(dos::remove("case*.*"), dos::kFileNotFound);
    EXPECT_EQ(dos::remove("CORD1.MAS"), 0);
    EXPECT_EQ(dos::remove("cord1.mas"), dos::kFileNotFound);
}

TEST_F(DosFindTest, SearchesInterleaveAndSurviveDeletion) {
    for (int i = 0; i < 5; ++i) put("a" + std::to_string(i) + ".txt", "x");
    for (int i = 0; i < 3; ++i) put("b" + std::to_string(i) + ".txt", "x");
    dos::FindData a, b;
    ASSERT_EQ(dos::findFirst("a*.*", 0, a), 0);
    ASSERT_EQ(dos::findFirst("b*.*", 0, b), 0);
    // Removed on the host while search a is under way and has not reached it: of five names four
    // are left to give.
    std::filesystem::remove(file("a3.txt"));
    // The counts start at 1 because findFirst has already given an entry.
    int as = 1, bs = 1;
    while (dos::findNext(a) == 0) ++as;
    while (dos::findNext(b) == 0) ++bs;
    EXPECT_EQ(as, 4);
    EXPECT_EQ(bs, 3);
    dos::FindData garbage;
    // A search state that no findFirst handed out has to end the search, not be followed.
    garbage.reserved[1] = 0xEE;
    EXPECT_EQ(dos::findNext(garbage), dos::kNoMoreFiles);
}

// Names that agree in their first eight or sixteen bytes or are shorter, in both cases and with
// bytes above 7Fh, come in the byte order of the whole names, each with its own size: in a
// subdirectory, and in a directory outside the working directory named by its host path.
TEST_F(DosFindTest, AWildcardSearchGivesNamesInByteOrder) {
    std::vector<std::string> names = {
        "case1.mas", "case1.ma",  "case1.m",    "case10.mas", "case1.100",
        "case1.1",   "CASE1.MAS", "Case1.mas",  "a",          "ab",
        "abcdefgh",  "abcdefghi", "abcdefgh.x", "abcdefg",    "\xE9t\xE9.txt",
        "\x7F",      "a\xE9.b",   "b",          "zz",         "Zz",
        "~",         "a.b.c"};
    for (const char* longer : {"sixteen.letters", "sixteen.letters1", "sixteen.letters.2",
                               "sixteen.letters.10", "sixteen.letters.1"})
        names.push_back(longer);
    // A sibling of the fixture's directory, not inside it, so the test removes it itself at the
    // end.
    const std::filesystem::path elsewhere = dir_.string() + "-elsewhere";
    std::filesystem::create_directory(file("order"));
    std::filesystem::create_directory(elsewhere);
    for (const std::string& name : names) {
        // Each file holds its own name, so its size is the name's length and an entry paired with
        // another file's size shows up.
        put("order/" + name, name);
        testworld::writeBytes(elsewhere / name, name);
    }
    // std::string compares bytes as unsigned: "Zz" comes before "a", "case1.m" before "case1.ma",
    // and "a\xE9.b" after "ab".
    std::sort(names.begin(), names.end());
    for (const std::string& pattern : {std::string("order\\*.*"), (elsewhere / "*.*").string()}) {
        std::vector<std::string> found;
        dos::FindData entry;
        for (uint16_t err = dos::findFirst(pattern, 0, entry); err == 0;
             err = dos::findNext(entry)) {
            found.push_back(entry.name);
            EXPECT_EQ(entry.size, entry.name.size()) << entry.name;
        }
        EXPECT_EQ(found, names) << pattern;
    }
    std::filesystem::remove_all(elsewhere);
}

// While DOS's own handler is on the vector and the slot's DTA is the current one, the wrappers
// call 4Eh/4Fh without saving and restoring the DTA. Each step of a search (its result and the
// DTA's bytes) is the same as with the four calls a hook sees, with a DTA of the program's own,
// and as raw 4Eh/4Fh calls give it; a hook sees the registers the raw calls give.
TEST_F(DosFindTest, ASearchTakesTheSameStepsHoweverItIsCalled) {
    struct Step {
        uint16_t err;
        std::vector<uint8_t> dta;  // the slot's, without the search's number (new every run)
        bool operator==(const Step&) const = default;
    };
    struct Out {
        uint16_t ax, bx, cx, dx, flags;
        bool operator==(const Out&) const = default;
    };
    constexpr uint16_t kSlot = pc::Dos::kTransferSegment;
    uint8_t* const slotDta = pcm().memory().at(kSlot, pc::Dos::kDtaOffset);
    for (const char* name : {"case1.mas", "CASE2.MAS", "case3.long.name", "case5.x", ".case6"})
        put(name, name);
    // case5.x becomes read-only and is still expected with attributes 0, unlike the hidden .case6
    // and the directory case7.
    std::filesystem::permissions(file("case5.x"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(file("case7"));
    auto step = [&](uint16_t err) {
        Step s{err, std::vector<uint8_t>(slotDta, slotDta + 128)};
        std::fill(s.dta.begin() + 1, s.dta.begin() + 5, 0);
        return s;
    };
    // Each run finds "case4.gone" gone once the search has begun.
    auto begin = [&] {
        put("case4.gone", "x");
        // Clearing the slot gives each run the same start; otherwise bytes left from an earlier
        // run could make equal steps differ.
        std::memset(slotDta, 0, 128);
    };
    auto byWrappers = [&] {
        begin();
        std::vector<Step> steps;
        dos::FindData found;
        uint16_t err = dos::findFirst("*.*", 0, found);
        std::filesystem::remove(file("case4.gone"));
        for (;; err = dos::findNext(found)) {
            // The failing step is recorded as well, so the runs must also agree on the final error
            // and on what it leaves in the DTA.
            steps.push_back(step(err));
            if (err) return steps;
            EXPECT_EQ(found.name, reinterpret_cast<const char*>(slotDta + 0x1E));
        }
    };
    std::vector<Out> rawOut;
    auto byRawCalls = [&] {
        begin();
        std::vector<Step> steps;
        std::memcpy(pcm().memory().at(kSlot, pc::Dos::kNameOffset), "*.*", 4);
        // 4Eh once, then 4Fh until carry is set. No 1Ah is issued here, so this run needs the
        // slot's DTA to be the current one and must come before the test sets its own.
        for (uint16_t ax = 0x4E00;; ax = 0x4F00) {
            pc::Regs r;
            r.ax = ax;
            r.ds = kSlot;
            r.dx = pc::Dos::kNameOffset;
            pc::intr(0x21, r);
            if (ax == 0x4E00) std::filesystem::remove(file("case4.gone"));
            rawOut.push_back({r.ax, r.bx, r.cx, r.dx, r.flags});
            // AX is an error code only when carry is set; a success is recorded as 0 to compare
            // with what the wrappers return.
            steps.push_back(step(r.carry() ? r.ax : 0));
            if (r.carry()) return steps;
        }
    };

    const std::vector<Step> raw = byRawCalls();
    ASSERT_EQ(raw.size(), 5u);  // CASE2.MAS, case1.mas, case3.long.name, case5.x, then 18
    EXPECT_EQ(raw.back().err, dos::kNoMoreFiles);
    EXPECT_EQ(byWrappers(), raw);

    std::vector<uint8_t> seen;
    std::vector<Out> hookOut;
    const pc::FarPtr previous = pc::getVector(0x21);
    pc::setVector(0x21, pc::registerHandler("test hook", [&](pc::Regs& r) {
                      // AH is read before chaining because the handler returns its error in AX:
                      // "no more files" is 18, which leaves AH at 0.
                      const uint8_t ah = r.ah();
                      seen.push_back(ah);
                      pc::callFar(previous, r);
                      if (ah == 0x4E || ah == 0x4F)
                          hookOut.push_back({r.ax, r.bx, r.cx, r.dx, r.flags});
                  }));
    const std::vector<Step> hooked = byWrappers();
    const std::vector<uint8_t> calls = seen;
    pc::setVector(0x21, previous);
    EXPECT_EQ(hooked, raw);
    EXPECT_EQ(hookOut, rawOut);
    std::vector<uint8_t> expected;
    // Four calls a step: 2Fh gets the current DTA, 1Ah sets the slot's, then the search call, then
    // 1Ah puts the old one back. Five steps make 20 calls, the first with 4Eh and the rest with
    // 4Fh.
    for (uint8_t call = 0x4E; expected.size() < 4 * raw.size(); call = 0x4F)
        expected.insert(expected.end(), {0x2F, 0x1A, call, 0x1A});
    EXPECT_EQ(calls, expected);

    // A DTA of the program's own is left as it was, and is the current one again after.
    pc::Regs r;
    r.ax = 0x1A00;
    r.ds = 0x5000;
    r.dx = 0x0100;
    pc::intr(0x21, r);
    // A known filler, so that a single byte written to the program's DTA would show in the count
    // at the end.
    std::memset(pcm().memory().at(0x5000, 0x0100), 0xA5, 128);
    EXPECT_EQ(byWrappers(), raw);
    r = pc::Regs{};
    r.ax = 0x2F00;
    pc::intr(0x21, r);
    EXPECT_EQ((pc::FarPtr{r.es, r.bx}), (pc::FarPtr{0x5000, 0x0100}));
    const uint8_t* own = pcm().memory().at(0x5000, 0x0100);
    EXPECT_EQ(std::count(own, own + 128, 0xA5), 128);
}

}  // namespace
