#pragma once
// The program's version: the one place it is written.

#define VUVI_VERSION "1.17"

namespace vuvi {

inline constexpr const char* kVersionLine = "VUVIVUDA " VUVI_VERSION " (Wrenlink User File Editor)";

}  // namespace vuvi
