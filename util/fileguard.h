#pragma once
// Closes a door file number when the step that opened it ends, also when a file error leaves it.
#include "platform/runtime/basic_file.h"

namespace lk {

class OpenedFile {
  public:
    OpenedFile(const std::string& name, pc::FileMode mode,
               pc::FileShare share = pc::FileShare::Compatibility, int recordLength = 128)
        : number_(pc::files::freeFile()) {
        pc::files::open(number_, name, mode, share, recordLength);
    }
    ~OpenedFile() {
        try {
            if (number_ && pc::files::isOpen(number_)) pc::files::close(number_);
        } catch (...) {  // a close that fails while an error is already on its way out
        }
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int number() const { return number_; }
    // Closes now, so that a failing close reports its error.
    void close() {
        int n = number_;
        number_ = 0;
        pc::files::close(n);
    }

  private:
    int number_;
};

}  // namespace lk
