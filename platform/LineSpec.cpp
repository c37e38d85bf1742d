/*
 * Converts between a comma-separated line description and a LineSpec. The first part decides the
 * kind, the remaining parts are options added one at a time, and one unknown part rejects the
 * whole text. Formatting writes the same syntax back in a fixed option order.
 */
#include "platform/LineSpec.h"

#include <charconv>
#include <vector>

namespace pc {

namespace {

// The whole text must be a number from 0 to 65535: "", "3x" and "-1" all fail.
bool parseFd(std::string_view text, int& fd) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, fd);
    return ec == std::errc() && p == end && fd >= 0 && fd < 65536;
}

// Gives at least one part, even for empty text, so parts[0] can be read unchecked. "a,,b" keeps
// its empty middle part, which no option matches.
std::vector<std::string_view> splitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

// The kind must be set before this is called, because "local" and "nocts" are accepted for a
// device only.
bool addLineOption(LineSpec& spec, std::string_view option) {
    if (option == "telnet")
        spec.telnet = true;
    else if (option == "utf8")
        spec.utf8 = true;
    else if (spec.kind == LineSpec::Kind::Device && option == "local")
        spec.local = true;
    else if (spec.kind == LineSpec::Kind::Device && option == "nocts")
        spec.nocts = true;
    else
        return false;
    return true;
}

std::optional<LineSpec> parseLineSpec(std::string_view text) {
    const std::vector<std::string_view> parts = splitCommas(text);
    LineSpec spec;
    std::size_t options = 1;
    const std::string_view head = parts[0];
    if (head == "none") {
        spec.kind = LineSpec::Kind::None;
        // "none" takes no options, so "none,utf8" is rejected.
        return parts.size() == 1 ? std::optional(spec) : std::nullopt;
    }
    if (head == "stdio") {
        spec.kind = LineSpec::Kind::StandardIo;
    } else if (head.substr(0, 3) == "fd:") {
        spec.kind = LineSpec::Kind::Descriptors;
        if (!parseFd(head.substr(3), spec.inFd)) return std::nullopt;
        // One number serves both directions. In "fd:3,telnet" the second part is no number, so
        // outFd stays 3 and "telnet" is read as an option; in "fd:3,4,utf8" options start at index
        // 2.
        spec.outFd = spec.inFd;
        // "fd:IN,OUT": a second number is the output descriptor.
        if (parts.size() > 1 && parseFd(parts[1], spec.outFd)) options = 2;
    } else if (!head.empty() && head[0] == '/') {
        spec.kind = LineSpec::Kind::Device;
        spec.path = std::string(head);
    } else {
        return std::nullopt;
    }
    for (std::size_t i = options; i < parts.size(); ++i)
        if (!addLineOption(spec, parts[i])) return std::nullopt;
    return spec;
}

std::string formatLineSpec(const LineSpec& spec) {
    std::string text;
    switch (spec.kind) {
        case LineSpec::Kind::None:
            return "none";
        case LineSpec::Kind::StandardIo:
            text = "stdio";
            break;
        case LineSpec::Kind::Descriptors:
            text = "fd:" + std::to_string(spec.inFd);
            // Left out when equal, since parsing "fd:3" sets both descriptors to 3.
            if (spec.outFd != spec.inFd) text += "," + std::to_string(spec.outFd);
            break;
        case LineSpec::Kind::Device:
            text = spec.path;
            if (spec.local) text += ",local";
            if (spec.nocts) text += ",nocts";
            break;
    }
    if (spec.telnet) text += ",telnet";
    if (spec.utf8) text += ",utf8";
    return text;
}

}  // namespace pc
