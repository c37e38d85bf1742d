#pragma once
// The PC services the local windows use besides the text buffer: the BIOS video calls (hardware
// cursor, scrolling, adapter detection), the CGA retrace wait and the speaker.
#include <cstdint>

namespace lk::video {

void setHardwareCursor(uint8_t page, uint8_t row, uint8_t col);
// int 10h AH=6: scrolls a rectangle up by lines (0 blanks it) filling with attribute.
void scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
// int 10h AH=12h BL=10h: true when an EGA or VGA answers.
bool egaPresent();
// The status line hides the cursor while it draws (keeping the shape it had) and shows it again.
uint16_t hideHardwareCursor();
void showHardwareCursor(uint16_t shape);
// Makes the cursor visible: the shape the BIOS holds, or the adapter's standard one if hidden.
void showHardwareCursor();

// Waits for the start of a horizontal retrace on a CGA status port, so that a video-memory
// access does not cause snow. Leaves interrupts off; restore with the returned flags.
uint16_t waitForRetrace(uint16_t port);

// The two-tone bell through PIT channel 2 and the speaker gate at port 61h.
void twoToneBell();

}  // namespace lk::video
