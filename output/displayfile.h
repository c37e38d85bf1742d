#pragma once
// Display files, read line by line. A line ends at a line feed (a carriage return just before it
// belongs to the line end); a carriage return anywhere else stays in the line, so overprinting
// art keeps working. The text ends at the first Ctrl-Z, as DOS text files do, or where a SAUCE
// record (with its comment block) begins, so the record behind an ANSI screen is never shown.
#include <cstdint>
#include <string>
#include <string_view>

namespace lk {

class DisplayFile {
  public:
    // Opens for reading; shared (others may read and write it meanwhile) or in the ordinary mode.
    // A failure raises pc::FileError.
    DisplayFile(const std::string& name, bool shared);
    ~DisplayFile();
    DisplayFile(const DisplayFile&) = delete;
    DisplayFile& operator=(const DisplayFile&) = delete;

    bool atEnd();
    // The next line without its line end, valid until the file is used again.
    std::string_view nextLine();

  private:
    bool fill();

    std::string name_;
    uint16_t handle_ = 0;
    uint32_t remaining_ = 0;  // bytes of text not yet read from the file
    std::string buffer_;
    size_t pos_ = 0;
    bool ended_ = false;  // a Ctrl-Z was met
};

}  // namespace lk
