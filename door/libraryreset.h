#pragma once
// The door library as a new program finds it. A program starts so; tests and benchmarks that
// build one machine after another call this after each, so that no table of the last run's
// machine (the serial driver's ports and vectors, the windows, the caller's open port) is kept.
namespace lk {

void resetLibrary();

}  // namespace lk
