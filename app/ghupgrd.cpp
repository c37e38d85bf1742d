#include "app/ghupgrd.h"

#include "app/casefiles.h"
#include "app/casegenerator.h"
#include "app/gameconfig.h"
#include "app/runlock.h"
#include "app/welcomecounter.h"
#include "comm/commport.h"
#include "door/doorstate.h"
#include "door/dropfile_frame.h"
#include "door/startup.h"
#include "output/screen.h"
#include "platform/runtime/basic_file.h"
#include "platform/runtime/file_error.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/sysop_log.h"
#include "util/copyfile.h"
#include "util/fileguard.h"
#include "util/timerandom.h"

namespace gh {

namespace {

// The daily news file has to be there and hold an item; the game itself reads the rest.
void checkDailyFile() {
    lk::OpenedFile file(kDailyFile, pc::FileMode::Input);
    pc::files::inputText(file.number());
    file.close();
}

}  // namespace

void FailedCopies::note(const std::string& target, const std::string& why) {
    if (count++ == 0) {
        firstTarget = target;
        firstWhy = why;
    }
}

std::string FailedCopies::message() const {
    return std::to_string(count) + (count == 1 ? " player's copy" : " players' copies") +
           " could not be made, the first " + firstTarget + " (" + firstWhy + ")";
}

void RefreshPlayerCases(UserRecord& record, int userFile, long long r, float casesPerDay,
                        FailedCopies& failed) {
    resetDailyFields(record);
    writeUserRecord(userFile, static_cast<int32_t>(r), record);
    const std::string ext = std::to_string(r);
    auto copy = [&](const std::string& source, const std::string& target) {
        // A copy that fails is counted and the pass goes on: every copy that can be made is.
        std::string why;
        if (lk::CopyFile(source, target, why) != 0) failed.note(target, why);
    };
    for (long long i = 1; i <= casesPerDay; ++i) {
        copy(caseFileName(i, "mas"), caseFileName(i, ext));
        copy(cordFileName(i, "mas"), cordFileName(i, ext));
    }
}

void RunUserPass(float userCount, float casesPerDay) {
    int f = openUserFile(kUserFile);
    // Records past the end read as zeros and never match, so the pass stops at the file's end.
    const long long inFile = userRecordsInFile(f);
    // One date for the whole pass, so a pass running over midnight treats every player alike.
    const std::string today = pc::dateText();
    UserRecord record;
    FailedCopies failed;
    long long refreshed = 0;
    for (long long r = 1; r <= userCount && r <= inFile; ++r) {
        readUserRecord(f, static_cast<int32_t>(r), record);
        if (record.dayStamp() != today) continue;
        RefreshPlayerCases(record, f, r, casesPerDay, failed);
        ++refreshed;
    }
    pc::files::close(f);
    // What the night made, for the log's line at the run's end.
    pc::noteRunOutcome(pc::numberText(casesPerDay) + " cases made, " + std::to_string(refreshed) +
                       " of today's players given fresh copies");
    // A pass that left players without their copies did not do its job.
    if (failed.count > 0) throw pc::FileError(failed.message(), "");
}

void RunUpgrade() {
    lk::startDoor();
    // Before any game file is read or written: a second run in the same directory ends here. A
    // start that ends before (no configuration file, no drop file) makes no lock file.
    lockGameDirectory();
    lk::DoorState& d = lk::door();
    d.programTitle = kProgramTitle;
    d.programVersion = kProgramVersion;

    int config = lk::configFileNumber();
    const std::string configName = pc::files::nameOf(config);
    GameLines lines = readGameLines(config);
    // A line that holds no number stops the run here, before anything is deleted.
    GameSettings settings = settingsFrom(lines, configName);
    lk::ClearScreen();
    pc::files::close(config);
    for (const std::string& note : settingsWarnings(settings, configName)) lk::tellSysop(note);

    if (d.graphicsMode == 0) d.graphicsMode = 1;

    lk::ShowFile(advanceWelcomeCounter(), 0, 0, 0);
    checkDailyFile();

    lk::TimeSeededRandom random;
    GenerateCases(settings.casesPerDay, random);
    RunUserPass(settings.userCount, settings.casesPerDay);

    lk::flushRemote();  // everything shown reaches the caller before the port is given back
    pc::files::closeAll();
    pc::exitProcess(0);
}

}  // namespace gh
