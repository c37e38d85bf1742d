#pragma once
// The day's murder cases on the mansion map: who is absent, who is alone, four pairs in four
// rooms of their own, the weapon and the room of the crime; weapons, suspects and the scene
// marker placed as cell codes on the map, which carries its codes of 1 or less from case to case.
#include <string>

#include "app/casefiles.h"
#include "app/layoutfile.h"
#include "platform/runtime/file_error.h"
#include "util/timerandom.h"

namespace gh {

inline constexpr const char* kLayoutFile = "murder1.leg";

// A layout the draws cannot work on; reported like a file error, naming what is wrong.
class LayoutError : public pc::FileError {
  public:
    LayoutError(const std::string& problem, const std::string& fileName)
        : pc::FileError("Layout outside the limits (" + problem + ")", fileName) {}
};

// A cell the draws may put an item on once the previous case's items are cleared: 0 or less,
// or above 1 (such codes are cleared to 0 before every case).
inline bool isFreeCell(float code) {
    return code <= 0 || code > 1;
}

// Empty when the layout is within the limits every draw needs: at least 5 rooms in use, each
// a whole-numbered rectangle inside the map holding a free cell, 10 free cells within x 2-54 and
// y 2-20 for the weapons and 21 free cells in all (ten weapons, ten suspects, the scene); when
// the weapons fill every free cell off the edge, each room needs a free cell on the edge.
// Otherwise what is wrong, in words.
std::string layoutProblem(const Layout& layout);

// Draws one case on the layout's map (changed in place); a layout outside the limits raises
// LayoutError.
CaseRecord GenerateCase(Layout& layout, lk::RandomSource& random);

// Loads the layout, removes the previous cases and every player's copy, shows the progress on
// row 22 and writes caseN.mas and cordN.mas for cases 1 to casesPerDay.
void GenerateCases(float casesPerDay, lk::RandomSource& random);

// Deletes every file matching a DOS pattern ("case*.*"), the file named `last` after the others.
void deleteMatching(const std::string& pattern, const std::string& last = {});

}  // namespace gh
