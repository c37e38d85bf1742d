// The utility service: NAME's proper case, the More and Press prompts, rubbing out a prompt.
#include <gtest/gtest.h>

#include "door/doorstate.h"
#include "output/lineoutput.h"
#include "output/localwindow.h"
#include "output/prompts.h"
#include "output/screen.h"
#include "tests/output/OutputWorld.h"

namespace {

using outputtest::OutputWorld;
using Pos = std::pair<int, int>;

// Drives the prompts through the door's shared state: a test sets utilityCommand and utilityInput,
// calls RunUtilityCommand and reads the answer back from utilityOutput. The same prompts are also
// reached from macros inside EmitText and from the page pause and end wait of ShowFile. Keys are
// queued before the call that reads them, since the prompt waits inside that call. Each prompt
// must then have rubbed itself out, which the row and cursor checks confirm.
class Prompts : public OutputWorld {
  protected:
    void SetUp() override {
        OutputWorld::SetUp();
        lk::door().logoffMinute = 12 * 60 + 45;
    }
    // utilityOutput is not cleared here, so a command that writes no answer returns whatever an
    // earlier step left there.
    std::string runUtility(const std::string& command, const std::string& input = "") {
        lk::door().utilityCommand = command;
        lk::door().utilityInput = input;
        lk::RunUtilityCommand();
        return lk::door().utilityOutput;
    }
    // A key the sysop types, as the BIOS keyboard buffer holds it.
    void sysopTypes(char c) { pcm().pushKey(static_cast<uint16_t>(static_cast<uint8_t>(c))); }
};

TEST_F(Prompts, NameInProperCase) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  JOHN SMITH ", "John Smith"},
        {"o'brien", "O'Brien"},
        {"MARY-ANNE", "Mary-anne"},
        {"J.R.", "J.R."},
        {"", ""},
        {"   ", ""},
        {"x", "X"},
        {"mcDONALD 3RD", "Mcdonald 3rd"},
        {"ann  LEE", "Ann  lee"},
        {"a.", "A."},
    };
    // A letter after a single space, an apostrophe or a full stop becomes a capital; after a
    // hyphen or a digit it becomes small. With two spaces in a row the next letter stays small, as
    // in "Ann  lee".
    for (const Case& c : cases) EXPECT_EQ(runUtility("NAME", c.in), c.out) << c.in;
}

TEST_F(Prompts, CommandWordsMatchOnTheirFirstFourLettersInAnyCase) {
    EXPECT_EQ(runUtility("name", "BOB"), "Bob");
    EXPECT_EQ(runUtility("NAMEPLATE", "EVE"), "Eve");
    // The comparison must not shorten the stored command: all nine letters are still there
    // afterwards.
    EXPECT_EQ(lk::door().utilityCommand, "NAMEPLATE");
    lk::door().utilityOutput = "kept";
    EXPECT_EQ(runUtility("NAM", "X"), "kept");  // no command: nothing changes
    EXPECT_EQ(runUtility("HELP", "X"), "kept");
}

TEST_F(Prompts, EraseToLineStartRubsOutToColumnOne) {
    lk::EmitText("Hello there");
    // Eleven characters leave the cursor at column 12, and the erase walks it back to column 1.
    lk::EraseToLineStart();
    EXPECT_EQ(rowText(1), "");
    EXPECT_EQ(cursor(), Pos(1, 1));
    lk::EraseToLineStart();  // at column 1: nothing
    EXPECT_EQ(cursor(), Pos(1, 1));
}

TEST_F(Prompts, MoreAnswers) {
    struct Case {
        char key;
        const char* answer;
    } cases[] = {{'n', "N"}, {'N', "N"}, {'c', "C"}, {'y', "Y"}, {'x', "Y"}, {'\r', "Y"}};
    for (const Case& c : cases) {
        lk::ClearScreen();
        lk::EmitText("Some text ");
        sysopTypes(c.key);
        // Only N and C have answers of their own; other keys, Enter included, count as Y.
        EXPECT_EQ(runUtility("more"), c.answer) << int(c.key);
        EXPECT_EQ(lk::door().lastInput, c.answer) << int(c.key);
        // Nothing of the prompt is left, the text before it is gone too, and no line was started.
        EXPECT_EQ(rowText(1), "") << int(c.key);
        EXPECT_EQ(rowText(2), "") << int(c.key);
        EXPECT_EQ(cursor(), Pos(1, 1)) << int(c.key);
    }
}

TEST_F(Prompts, PressAnyKeyLeavesTheOutputAlone) {
    lk::door().utilityOutput = "before";
    sysopTypes('q');
    runUtility("PRES");
    EXPECT_EQ(lk::door().utilityOutput, "before");
    EXPECT_EQ(rowText(1), "");
    EXPECT_EQ(cursor(), Pos(1, 1));
}

TEST_F(Prompts, MoreMacroErasesItsLineAndTheTextGoesOnAtColumnOne) {
    // The key must be waiting already, because the macro stops for it in the middle of EmitText.
    sysopTypes('y');
    lk::EmitText("Hello @MORE@there");
    EXPECT_EQ(rowText(1), "there");
    EXPECT_EQ(rowText(2), "");
}

TEST_F(Prompts, WaitMacroHoldsTheLineUntilAKey) {
    answerPrompts("z");
    lk::EmitText("Welcome @WAIT@back");
    EXPECT_EQ(promptsAnswered(), 1);
    EXPECT_EQ(rowText(1), "back");
}

TEST_F(Prompts, ShowFilePausesEvery24LinesUntilNoOrContinuous) {
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "line " + std::to_string(i) + "\r\n";
    put("PAGES.TXT", lines);
    answerPrompts("yn");
    lk::ShowFile("PAGES.TXT", 0, 1, 0);
    // The first page answered Y, the second N: the display ends after line 48.
    EXPECT_EQ(promptsAnswered(), 2);
    EXPECT_EQ(rowText(22), "line 48");
    EXPECT_EQ(rowText(23), "");

    lk::ClearScreen();
    answerPrompts("c");
    lk::ShowFile("PAGES.TXT", 0, 1, 0);  // continuous after the first page: no more prompts
    EXPECT_EQ(promptsAnswered(), 1);
    EXPECT_EQ(rowText(22), "line 60");
}

TEST_F(Prompts, ShowFileWaitsAtTheEndEvenForAMissingFile) {
    sysopTypes('k');
    lk::ShowFile("MISSING.ANS", 0, 0, 1);
    EXPECT_EQ(rowText(1), "File not found - Please report to sysop!");
    EXPECT_EQ(rowText(2), "");
    // The flag starts at 1, so the 0 below has to come from PollLocalKey finding the buffer empty.
    float flag = 1;
    std::string key;
    lk::PollLocalKey(flag, key);
    EXPECT_EQ(flag, 0);  // the prompt took the key
}

}  // namespace
