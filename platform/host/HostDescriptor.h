#pragma once
// What the host that started the process handed it: a drop file may name the caller's connection
// by the number of a descriptor the process inherited.
namespace pc {

// True when fd is a descriptor this process holds open.
bool isOpenDescriptor(int fd);

}  // namespace pc
