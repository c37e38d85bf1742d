// Not built yet: stands in until this module is written.
#include "output/localwindow.h"
#include <stdexcept>

namespace lk {

int WinDefine(int /*handle*/, int /*page*/, int /*top*/, int /*left*/, int /*bottom*/, int /*right*/) { throw std::logic_error("WinDefine is not built yet"); }
int WinAnsiOn(int /*handle*/) { throw std::logic_error("WinAnsiOn is not built yet"); }
int WinWrite(int /*handle*/, std::string_view /*text*/) { throw std::logic_error("WinWrite is not built yet"); }
int WinGetCursor(int /*handle*/, int& /*row*/, int& /*col*/) { throw std::logic_error("WinGetCursor is not built yet"); }
int WinLocate(int /*handle*/, int /*row*/, int /*col*/) { throw std::logic_error("WinLocate is not built yet"); }
int WinClear(int /*handle*/) { throw std::logic_error("WinClear is not built yet"); }
int WinSetAttribute(int /*handle*/, int /*attribute*/) { throw std::logic_error("WinSetAttribute is not built yet"); }
uint8_t MakeAttribute(float /*fg*/, float /*bg*/) { throw std::logic_error("MakeAttribute is not built yet"); }
void SetLocalColor(float /*fg*/, float /*bg*/) { throw std::logic_error("SetLocalColor is not built yet"); }
void LocalWrite(std::string_view /*text*/, float /*lineEnd*/) { throw std::logic_error("LocalWrite is not built yet"); }
void LocalLocate(float /*row*/, float /*col*/) { throw std::logic_error("LocalLocate is not built yet"); }
void PadToColumn(float /*col*/) { throw std::logic_error("PadToColumn is not built yet"); }

}  // namespace lk
