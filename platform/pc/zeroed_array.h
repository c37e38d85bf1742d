#pragma once
// A fixed array of zero bytes taken with calloc: the host hands large blocks out as fresh pages
// that are zero already, so the PC's megabyte and its port map cost nothing until touched, and
// start-up does not spend a millisecond clearing them.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace pc {

template <typename T>
class ZeroedArray {
  public:
    explicit ZeroedArray(std::size_t count)
        : items_(static_cast<T*>(std::calloc(count, sizeof(T)))) {
        if (!items_) throw std::bad_alloc();
    }
    T& operator[](std::size_t i) { return items_.get()[i]; }
    const T& operator[](std::size_t i) const { return items_.get()[i]; }

  private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> items_;
};

}  // namespace pc
