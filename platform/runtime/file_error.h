#pragma once
// The one kind of file error: a message a sysop understands ("File not found") and the file it
// concerns. main catches it, reports it on the console and stderr, and ends with a failure code.
#include <stdexcept>
#include <string>

namespace pc {

class FileError : public std::runtime_error {
  public:
    FileError(std::string message, std::string fileName)
        : std::runtime_error(fileName.empty() ? message : message + ": " + fileName),
          message_(std::move(message)),
          fileName_(std::move(fileName)) {}
    const std::string& message() const { return message_; }
    const std::string& fileName() const { return fileName_; }

  private:
    std::string message_;
    std::string fileName_;
};

}  // namespace pc
