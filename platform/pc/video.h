#pragma once
// The display adapter: text pages in memory (four 4096-byte pages of 80x25 character and
// attribute bytes at B800h, or B000h on a monochrome adapter), the CRT controller's index and
// data ports, and the status port whose retrace bits toggle so that a snow-avoiding wait ends.
#include <cstdint>

#include "platform/pc/io_bus.h"

namespace pc {

class Machine;
enum class Adapter;

class Video : public IoDevice {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr int kPages = 4;
    static constexpr uint16_t kPageBytes = 4096;

    Video(Machine& machine, Adapter adapter);
    void attach(IoBus& bus);

    Adapter adapter() const { return adapter_; }
    bool monochrome() const;
    uint16_t segment() const;  // B000h or B800h
    uint16_t crtBase() const;  // 3B4h or 3D4h
    uint8_t mode() const;      // 7 or 3

    // A page's 80x25 cells: character byte then attribute byte.
    uint8_t* page(int n);
    const uint8_t* page(int n) const;
    // Every page blank, light grey on black.
    void blankAll();

    struct Cursor {
        int row = 0, col = 0;  // 0-based
        uint8_t startLine = 6, endLine = 7;
        bool visible = true;
    };
    // The hardware cursor of a page, from the BIOS data area.
    Cursor cursor(int page = 0) const;

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

  private:
    Machine& machine_;
    Adapter adapter_;
    uint8_t crtcIndex_ = 0;
    uint8_t crtc_[32] = {};
    uint8_t statusReads_ = 0;
};

}  // namespace pc
