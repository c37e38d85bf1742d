/*
 * Hands the door's log lines and run outcome to the host's log, and its standard error lines to
 * the machine.
 */
#include "platform/runtime/sysop_log.h"

#include "platform/host/host_log.h"
#include "platform/pc/machine.h"

namespace pc {

void sysopLog(LogLevel level, std::string_view text) {
    using hostlog::Level;
    // A level that is neither Info nor Warning is logged as an error.
    hostlog::write(level == LogLevel::Info      ? Level::Info
                   : level == LogLevel::Warning ? Level::Warning
                                                : Level::Error,
                   text);
}

void noteRunOutcome(std::string_view text) {
    hostlog::noteOutcome(text);
}

void stderrLine(std::string_view text) {
    machine().stderrLine(text);
}

}  // namespace pc
