// ghusers stamp [FILE]: puts today's and yesterday's dates into the day stamps of a user file
//                       whose stamps read TODAY or YESTERDAY (the sample game's players).
// ghusers list [FILE]:  one line per player: record, name, day stamp and the daily fields.
// FILE defaults to user.mdr in the current directory.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/userrecord.h"
#include "platform/pc/clock.h"

namespace {

// Month, day, year with leading zeros: 5 March 2024 becomes "03-05-2024", ten characters like the
// padded words it replaces.
std::string dateText(pc::CalendarDate d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
    return buf;
}

// One character out for each byte in, so the columns keep their width; a zero byte becomes a dot
// and cannot end the text early in printf.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 32 && c < 127) ? c : '.';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    std::string path = argc > 2 ? argv[2] : "user.mdr";
    if (command != "stamp" && command != "list") {
        std::fprintf(stderr, "usage: ghusers stamp|list [FILE]\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ghusers: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Closed here because stamp opens the same path again for writing.
    in.close();
    const size_t n = gh::kUserRecordLength;

    if (command == "list") {
        std::printf("rec  player                          day stamp   count index  x   y\n");
        // Records are numbered from 1. A short last record is listed too, filled up with zero
        // bytes so that its fields can be read.
        for (size_t off = 0, r = 1; off < bytes.size(); off += n, ++r) {
            gh::UserRecord rec;
            rec.bytes = bytes.substr(off, n);
            rec.bytes.resize(n, '\0');
            std::printf(
                "%3zu  %-30s  %-10s  %-5s %-5s %-3s %-3s\n", r,
                printable(rec.bytes.substr(0, 30)).c_str(), printable(rec.dayStamp()).c_str(),
                printable(rec.field(gh::kDailyCount)).c_str(),
                printable(rec.field(gh::kDailyIndex)).c_str(),
                printable(rec.field(gh::kMapX)).c_str(), printable(rec.field(gh::kMapY)).c_str());
        }
        return 0;
    }

    pc::HostClock clock;
    pc::CalendarDate today = clock.today();
    // Going through a day count carries the step over month and year ends: 1 January gives 31
    // December of the year before.
    pc::CalendarDate yesterday = pc::civilFromDays(pc::daysFromCivil(today) - 1);
    int changed = 0;
    // Takes whole records only, unlike the listing; leftover bytes at the end stay in the buffer
    // and are written back unchanged.
    for (size_t off = 0; off + n <= bytes.size(); off += n) {
        gh::UserRecord rec;
        rec.bytes = bytes.substr(off, n);
        std::string stamp = rec.dayStamp();
        // The match is exact, trailing spaces included. A stamp that already holds a date matches
        // neither word, so a second run changes nothing.
        if (stamp == "TODAY     ")
            rec.setField(gh::kDayStamp, dateText(today));
        else if (stamp == "YESTERDAY ")
            rec.setField(gh::kDayStamp, dateText(yesterday));
        else
            continue;
        bytes.replace(off, n, rec.bytes);
        ++changed;
    }
    // The whole buffer is written back, also when no stamp was changed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "ghusers: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("ghusers: %d day stamps set (today %s, yesterday %s)\n", changed,
                dateText(today).c_str(), dateText(yesterday).c_str());
    return 0;
}
