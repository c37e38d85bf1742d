/*
 * Turns the text of a line setting into a LineSpec and back. Reading splits the text at its
 * commas, takes the first part as the kind of line and passes what follows to addLineOption, where
 * one unknown word makes the whole text fail. Writing puts the options in a fixed order, so
 * "stdio,utf8,telnet" comes back as "stdio,telnet,utf8".
 */
#include "platform/host/line_spec.h"

#include <charconv>
#include <vector>

namespace pc {

namespace {

// The number must fill the whole text: "3x" stops short of the end and fails, as does an empty
// text.
bool parseFd(std::string_view text, int& fd) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, fd);
    return ec == std::errc() && p == end && fd >= 0 && fd < 65536;
}

// Gives at least one part, an empty one for an empty text, so parts[0] can be read unchecked. The
// parts are views into the caller's text.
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

// The kind must be set before the call, since "local" and "nocts" are accepted for a device alone.
bool addLineOption(LineSpec& lineSpec, std::string_view option) {
    if (option == "telnet")
        lineSpec.telnet = true;
    else if (option == "negotiated")
        lineSpec.negotiated = true;
    else if (option == "utf8")
        lineSpec.utf8 = true;
    else if (lineSpec.kind == LineSpec::Kind::Device && option == "local")
        lineSpec.local = true;
    else if (lineSpec.kind == LineSpec::Kind::Device && option == "nocts")
        lineSpec.nocts = true;
    else
        return false;
    return true;
}

std::optional<LineSpec> parseLineSpec(std::string_view text) {
    const std::vector<std::string_view> parts = splitCommas(text);
    LineSpec lineSpec;
    std::size_t options = 1;
    const std::string_view head = parts[0];
    if (head == "none") {
        lineSpec.kind = LineSpec::Kind::None;
        return parts.size() == 1 ? std::optional(lineSpec) : std::nullopt;
    }
    if (head == "stdio") {
        lineSpec.kind = LineSpec::Kind::StandardIo;
    } else if (head.substr(0, 3) == "fd:") {
        lineSpec.kind = LineSpec::Kind::Descriptors;
        if (!parseFd(head.substr(3), lineSpec.inFd)) return std::nullopt;
        // Set before a second number is tried: in "fd:3,telnet" from_chars finds no digits and
        // leaves outFd at 3, and "telnet" is then read as an option.
        lineSpec.outFd = lineSpec.inFd;
        // "fd:IN,OUT": a second number is the output descriptor.
        if (parts.size() > 1 && parseFd(parts[1], lineSpec.outFd)) options = 2;
    } else if (!head.empty() && head[0] == '/') {
        lineSpec.kind = LineSpec::Kind::Device;
        lineSpec.path = std::string(head);
    } else {
        return std::nullopt;
    }
    for (std::size_t i = options; i < parts.size(); ++i)
        if (!addLineOption(lineSpec, parts[i])) return std::nullopt;
    return lineSpec;
}

std::string formatLineSpec(const LineSpec& lineSpec) {
    std::string text;
    switch (lineSpec.kind) {
        case LineSpec::Kind::None:
            // Leaves at once, because parseLineSpec refuses "none" with options after it.
            return "none";
        case LineSpec::Kind::StandardIo:
            text = "stdio";
            break;
        case LineSpec::Kind::Descriptors:
            text = "fd:" + std::to_string(lineSpec.inFd);
            if (lineSpec.outFd != lineSpec.inFd) text += "," + std::to_string(lineSpec.outFd);
            break;
        case LineSpec::Kind::Device:
            text = lineSpec.path;
            if (lineSpec.local) text += ",local";
            if (lineSpec.nocts) text += ",nocts";
            break;
    }
    if (lineSpec.telnet) text += ",telnet";
    if (lineSpec.negotiated) text += ",negotiated";
    if (lineSpec.utf8) text += ",utf8";
    return text;
}

}  // namespace pc
