#pragma once
// The door's one input routine, serving the sysop's keys, chat, the status line and time limits
// while it waits. The answer is left in DoorState lastInput.
#include <string>

namespace lk {

// mode 5 opens the chat at once; any other mode above 0 is the count of line ends after the
// prompt. maxLength -1 takes one key, 0 has no limit; it is changed during chat and given back.
void readInput(const std::string& prompt, float mode, float& maxLength, float colour);

// One byte from the caller as a text, or empty (always empty in a local call).
std::string remoteKey();
// The next key of the local keyboard: one byte, or 0 and the scan code for function and Alt
// keys; empty when none is waiting.
std::string localKey();

// Echoes a typed key on both screens (the echo mask instead when one is set; nothing while
// echoOff is set).
void echoChar(const std::string& key);
// Drops the last character of lastInput and rubs it out on both screens.
void eraseLastChar();

// Chat: moves the word being typed to a new line when the cursor reaches column 79.
void chatWrap();
// Rubs out the characters from the 1-based column to the cursor on both screens.
void eraseToColumn(int column);
// Gives the caller back the whole minutes a chat took (a chat may run past midnight).
void creditChatTime(float chatStart);

// The sysop's extended keys (0 and the scan code): F3, F4, F7, Alt-X and Alt-N toggle the BBS
// switches, F5 opens a shell (renewing the deadline), F8 returns the caller to the board.
void handleSysopKey(const std::string& key, float& deadline);

// Whole seconds since midnight, as the input loop and the chat credit read the clock.
float wholeSecondsNow();
// True once the inactivity deadline (seconds since midnight + keyboardTimeout, not wrapped)
// has passed; a clock that has run past midnight since the deadline was set counts on.
bool deadlinePassed(float deadline);

}  // namespace lk
