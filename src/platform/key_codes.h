#pragma once
// Key codes as the key decoder produces them: a character key is its character (code page
// 437); an extended key is its PC scan code x 256.

#include <cstdint>

namespace vuvi::key {

constexpr uint16_t Backspace = 0x08, Tab = 0x09, Enter = 0x0D, Esc = 0x1B;
constexpr uint16_t CtrlP = 0x10, CtrlR = 0x12, CtrlT = 0x14, CtrlY = 0x19, CtrlZ = 0x1A;
constexpr uint16_t ShiftTab = 0x0F00;
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
constexpr uint16_t F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
constexpr uint16_t ShiftF1 = 0x5400, ShiftF2 = 0x5500, ShiftF3 = 0x5600, ShiftF4 = 0x5700;
constexpr uint16_t ShiftF5 = 0x5800, ShiftF6 = 0x5900, ShiftF7 = 0x5A00, ShiftF8 = 0x5B00;
constexpr uint16_t ShiftF9 = 0x5C00, ShiftF10 = 0x5D00;
constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00;
constexpr uint16_t End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300;
constexpr uint16_t CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlEnd = 0x7500, CtrlPgDn = 0x7600;
constexpr uint16_t CtrlHome = 0x7700, CtrlPgUp = 0x8400;
constexpr uint16_t AltA = 0x1E00, AltS = 0x1F00, AltD = 0x2000, AltF = 0x2100, AltX = 0x2D00;
constexpr uint16_t AltB = 0x3000, AltH = 0x2300;

// A character of pasted text: Pasted | the character (20h-FFh). Its high byte is no scan code
// and its low byte is never a key of its own, so pasted text cannot act as Enter, Esc, an
// answer or a command; only text fields take it, as typed characters.
constexpr uint16_t Pasted = 0xFF00;
constexpr bool IsPasted(uint16_t code) {
  return (code & 0xFF00) == Pasted && (code & 0xFF) != 0;
}
constexpr uint16_t PastedChar(uint8_t character) {
  return static_cast<uint16_t>(Pasted | character);
}

// A mouse button or wheel event; the console tells what and where (Console::LastMouse). Its
// low byte is 0, so no character key, answer or command takes it for one of its own.
constexpr uint16_t Mouse = 0xFE00;

}  // namespace vuvi::key
