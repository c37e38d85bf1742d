#pragma once
namespace lk {
void DrawStatusLine();
}  // namespace lk
