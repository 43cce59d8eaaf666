#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_codes.h"

namespace vuvi {
namespace {

using Keys = std::vector<uint16_t>;

Keys Drain(KeyDecoder& decoder) {
  Keys keys;
  while (std::optional<uint16_t> key = decoder.NextKey()) keys.push_back(*key);
  return keys;
}

// Decodes bytes that arrived in one read, then lets the Esc timeout pass.
Keys Decode(std::string_view bytes, KeyDecoderOptions options = {}, bool kitty = false) {
  KeyDecoder decoder(options);
  decoder.SetKittyMode(kitty);
  decoder.Feed(bytes);
  decoder.Flush();
  return Drain(decoder);
}

struct Case {
  const char* key;
  std::string bytes;
  uint16_t code;
};

constexpr uint16_t F(int n) {
  return static_cast<uint16_t>((0x3A + n) << 8);
}
constexpr uint16_t ShiftF(int n) {
  return static_cast<uint16_t>((0x53 + n) << 8);
}
constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00, kRight = 0x4D00,
                   kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300,
                   kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlEnd = 0x7500, kCtrlPgDn = 0x7600,
                   kCtrlHome = 0x7700, kCtrlPgUp = 0x8400, kShiftTab = 0x0F00, kAltA = 0x1E00,
                   kAltS = 0x1F00, kAltD = 0x2000, kAltF = 0x2100, kAltX = 0x2D00;

// Keys every terminal sends alike.
const std::vector<Case> kCommon = {
    {"Enter", "\r", 0x0D},
    {"Tab", "\t", 0x09},
    {"Backspace DEL", "\x7f", 0x08},
    {"Backspace BS", "\x08", 0x08},
    {"Ctrl-P", "\x10", 0x10},
    {"Ctrl-R", "\x12", 0x12},
    {"Ctrl-T", "\x14", 0x14},
    {"Ctrl-Y", "\x19", 0x19},
    {"a", "a", 'a'},
    {"Esc", "\x1b", 0x1B},
    {"Alt-A",
     "\x1b"
     "a",
     kAltA},
    {"Alt-D",
     "\x1b"
     "d",
     kAltD},
    {"Alt-F",
     "\x1b"
     "f",
     kAltF},
    {"Alt-S",
     "\x1b"
     "s",
     kAltS},
    {"Alt-X",
     "\x1b"
     "x",
     kAltX},
    {"Alt-Shift-X",
     "\x1b"
     "X",
     kAltX},
    {"Alt-1",
     "\x1b"
     "1",
     0x7800},
    {"Alt-0",
     "\x1b"
     "0",
     0x8100},
    {"Ctrl-Space", std::string(1, '\0'), 0x0300},
};

// xterm, VTE (GNOME Terminal and friends), kitty and others in their legacy mode.
const std::vector<Case> kXterm = {
    {"F1", "\x1bOP", F(1)},
    {"F2", "\x1bOQ", F(2)},
    {"F3", "\x1bOR", F(3)},
    {"F4", "\x1bOS", F(4)},
    {"F5", "\x1b[15~", F(5)},
    {"F6", "\x1b[17~", F(6)},
    {"F7", "\x1b[18~", F(7)},
    {"F8", "\x1b[19~", F(8)},
    {"F9", "\x1b[20~", F(9)},
    {"F10", "\x1b[21~", F(10)},
    {"F11", "\x1b[23~", 0x8500},
    {"F12", "\x1b[24~", 0x8600},
    {"Shift-F1", "\x1b[1;2P", ShiftF(1)},
    {"Shift-F2", "\x1b[1;2Q", ShiftF(2)},
    {"Shift-F3", "\x1b[1;2R", ShiftF(3)},
    {"Shift-F4", "\x1b[1;2S", ShiftF(4)},
    {"Shift-F5", "\x1b[15;2~", ShiftF(5)},
    {"Shift-F10", "\x1b[21;2~", ShiftF(10)},
    {"old Shift-F1", "\x1bO2P", ShiftF(1)},
    {"Ctrl-F1", "\x1b[1;5P", 0x5E00},
    {"Alt-F1", "\x1b[1;3P", 0x6800},
    {"Ctrl-F10", "\x1b[21;5~", 0x6700},
    {"Up", "\x1b[A", kUp},
    {"Down", "\x1b[B", kDown},
    {"Right", "\x1b[C", kRight},
    {"Left", "\x1b[D", kLeft},
    {"Up app", "\x1bOA", kUp},
    {"Left app", "\x1bOD", kLeft},
    {"Ctrl-Left", "\x1b[1;5D", kCtrlLeft},
    {"Ctrl-Right", "\x1b[1;5C", kCtrlRight},
    {"Shift-Up", "\x1b[1;2A", kUp},
    {"Alt-Up", "\x1b[1;3A", 0x9800},
    {"Home", "\x1b[H", kHome},
    {"End", "\x1b[F", kEnd},
    {"Home app", "\x1bOH", kHome},
    {"End app", "\x1bOF", kEnd},
    {"PgUp", "\x1b[5~", kPgUp},
    {"PgDn", "\x1b[6~", kPgDn},
    {"Ins", "\x1b[2~", kIns},
    {"Del", "\x1b[3~", kDel},
    {"Ctrl-Home", "\x1b[1;5H", kCtrlHome},
    {"Ctrl-End", "\x1b[1;5F", kCtrlEnd},
    {"Ctrl-PgUp", "\x1b[5;5~", kCtrlPgUp},
    {"Ctrl-PgDn", "\x1b[6;5~", kCtrlPgDn},
    {"Shift-Tab", "\x1b[Z", kShiftTab},
    {"Alt-Up prefixed", "\x1b\x1b[A", 0x9800},
    {"modifyOtherKeys Ctrl-Y", "\x1b[27;5;121~", 0x19},
};

// tmux and GNU screen (TERM=screen), PuTTY.
const std::vector<Case> kTmuxScreenPutty = {
    {"Home", "\x1b[1~", kHome},
    {"End", "\x1b[4~", kEnd},
    {"F1", "\x1bOP", F(1)},
    {"PuTTY F1", "\x1b[11~", F(1)},
    {"PuTTY F2", "\x1b[12~", F(2)},
    {"PuTTY F3", "\x1b[13~", F(3)},
    {"PuTTY F4", "\x1b[14~", F(4)},
    {"Shift-F1", "\x1b[1;2P", ShiftF(1)},
    {"Shift-F5", "\x1b[15;2~", ShiftF(5)},
    {"Ctrl-Left", "\x1b[1;5D", kCtrlLeft},
    {"Ctrl-Home", "\x1b[1;5H", kCtrlHome},
    {"Ctrl-End", "\x1b[4;5~", kCtrlEnd},
    {"Shift-Tab", "\x1b[Z", kShiftTab},
};

// rxvt and the Linux console: Shift-F1 .. Shift-F10 are the F11 .. F20 strings.
const std::vector<Case> kRxvtLinux = {
    {"rxvt F1", "\x1b[11~", F(1)},
    {"rxvt F5", "\x1b[15~", F(5)},
    {"F10", "\x1b[21~", F(10)},
    {"Shift-F1", "\x1b[23~", ShiftF(1)},
    {"Shift-F2", "\x1b[24~", ShiftF(2)},
    {"Shift-F3", "\x1b[25~", ShiftF(3)},
    {"Shift-F4", "\x1b[26~", ShiftF(4)},
    {"Shift-F5", "\x1b[28~", ShiftF(5)},
    {"Shift-F10", "\x1b[34~", ShiftF(10)},
    {"rxvt Shift-F1", "\x1b[11$", ShiftF(1)},
    {"rxvt Ctrl-F1", "\x1b[11^", 0x5E00},
    {"rxvt Home", "\x1b[7~", kHome},
    {"rxvt End", "\x1b[8~", kEnd},
    {"rxvt Ctrl-Home", "\x1b[7^", kCtrlHome},
    {"rxvt Ctrl-End", "\x1b[8^", kCtrlEnd},
    {"rxvt Ctrl-PgUp", "\x1b[5^", kCtrlPgUp},
    {"rxvt Ctrl-PgDn", "\x1b[6^", kCtrlPgDn},
    {"rxvt Ctrl-Left", "\x1bOd", kCtrlLeft},
    {"rxvt Ctrl-Right", "\x1bOc", kCtrlRight},
    {"rxvt Shift-Up", "\x1b[a", kUp},
    {"rxvt Shift-Ins", "\x1b[2$", kIns},
    {"linux F1", "\x1b[[A", F(1)},
    {"linux F2", "\x1b[[B", F(2)},
    {"linux F5", "\x1b[[E", F(5)},
    {"linux Home", "\x1b[1~", kHome},
    {"linux Del", "\x1b[3~", kDel},
};

void ExpectCases(const std::vector<Case>& cases, KeyDecoderOptions options) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, options), Keys{c.code}) << c.key;
  }
}

TEST(KeyDecoder, KeysEveryTerminalSendsAlike) {
  ExpectCases(kCommon, {});
  ExpectCases(kCommon, {.Utf8 = true, .ShiftedF11F12 = true});
}

TEST(KeyDecoder, XtermAndVte) {
  ExpectCases(kXterm, {});
}

TEST(KeyDecoder, TmuxScreenAndPutty) {
  ExpectCases(kTmuxScreenPutty, {});
}

TEST(KeyDecoder, RxvtAndLinuxConsole) {
  ExpectCases(kRxvtLinux, {.ShiftedF11F12 = true});
}

TEST(KeyDecoder, EightBitMetaIsNeverAlt) {
  // Latin-1's á, ø and ó are no Alt-A, Alt-X (which quits) and Alt-S, whatever the locale.
  KeyDecoderOptions latin{.Utf8 = false};
  EXPECT_EQ(Decode("\xe1", latin), Keys{});
  EXPECT_EQ(Decode("\xf8\xf3", latin), Keys{});
  EXPECT_EQ(Decode("\xe1", {}), Keys{});  // in UTF-8 a lone lead byte is nothing
}

TEST(KeyDecoder, Utf8InputBecomesCodePage437) {
  EXPECT_EQ(Decode("ä"), Keys{0x84});
  EXPECT_EQ(Decode("ÄÖÜß"), (Keys{0x8E, 0x99, 0x9A, 0xE1}));
  EXPECT_EQ(Decode("a€b"), (Keys{'a', 'b'}));  // outside code page 437: ignored
  EXPECT_EQ(Decode("☺"), Keys{});              // would act as Ctrl-A: ignored
  EXPECT_EQ(Decode("\xff"
                   "a\xc3(x"),
            (Keys{'a', '(', 'x'}));                 // broken bytes dropped
  EXPECT_EQ(Decode("\xed\xa0\x80z"), (Keys{'z'}));  // a surrogate is no character

  KeyDecoder split;
  split.Feed("\xc3");
  EXPECT_TRUE(split.HasPending());
  EXPECT_FALSE(split.HasKey());
  split.Feed("\xa4");
  EXPECT_EQ(Drain(split), Keys{0x84});
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.HasPending());
  decoder.Flush();
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_EQ(Drain(decoder), Keys{0x1B});

  decoder.Feed("\x1b\x1b");
  decoder.Flush();
  EXPECT_EQ(Drain(decoder), (Keys{0x1B, 0x1B}));
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  decoder.Feed("[");
  decoder.Feed("1;");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("5D\x1b");
  EXPECT_EQ(Drain(decoder), Keys{kCtrlLeft});
  decoder.Feed("OP");
  EXPECT_EQ(Drain(decoder), Keys{F(1)});
  EXPECT_FALSE(decoder.HasPending());
}

TEST(KeyDecoder, CutOffSequencesAreDroppedNotTyped) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;5");
  decoder.Flush();
  EXPECT_EQ(Drain(decoder), Keys{});
  decoder.Feed("\x1b[");
  decoder.Flush();
  EXPECT_EQ(Drain(decoder), Keys{0x1A00});  // Alt-[
  // A control byte breaks a sequence; what follows is decoded on its own.
  EXPECT_EQ(Decode("\x1b[12\rq"), (Keys{0x0D, 'q'}));
  // Runaway parameters are dropped without end.
  EXPECT_EQ(Decode("\x1b[" + std::string(500, '1') + "Ax"), (Keys{'x'}));
  // Mouse releases and focus events are no keys.
  EXPECT_EQ(Decode("\x1b[<0;10;5m\x1b[I\x1b[Oz"), (Keys{'z'}));
}

TEST(KeyDecoder, TerminalAnswersAreNoKeys) {
  KeyDecoder decoder;
  decoder.Feed("k\x1b[?1u\x1b[?62;22c");
  EXPECT_EQ(Drain(decoder), Keys{'k'});
  EXPECT_EQ(decoder.TakeReplies(), (std::vector<TerminalReply>{TerminalReply::KittyFlags,
                                                               TerminalReply::DeviceAttributes}));
  EXPECT_TRUE(decoder.TakeReplies().empty());
}

// The kitty keyboard protocol (the decoder in kitty mode).
const std::vector<Case> kKitty = {
    {"a", "\x1b[97u", 'a'},
    {"a with text", "\x1b[97;;97u", 'a'},
    {"Shift-a with text", "\x1b[97;2;65u", 'A'},
    {"Shift-a without text", "\x1b[97;2u", 'A'},
    {"Shift-1 shifted key", "\x1b[49:33;2u", '!'},
    {"Caps Lock a", "\x1b[97;65u", 'A'},
    {"Num Lock a", "\x1b[97;129;97u", 'a'},
    {"German ä", "\x1b[228;;228u", 0x84},
    {"German Shift-ä", "\x1b[228;2;196u", 0x8E},
    {"Ctrl-P", "\x1b[112;5u", 0x10},
    {"Ctrl-Y", "\x1b[121;5u", 0x19},
    {"Alt-A", "\x1b[97;3u", kAltA},
    {"Alt-X", "\x1b[120;3u", kAltX},
    {"Alt-S repeat", "\x1b[115;3:2u", kAltS},
    {"Enter", "\x1b[13u", 0x0D},
    {"Tab", "\x1b[9u", 0x09},
    {"Shift-Tab", "\x1b[9;2u", kShiftTab},
    {"Backspace", "\x1b[127u", 0x08},
    {"Esc", "\x1b[27u", 0x1B},
    {"F1", "\x1b[P", F(1)},
    {"F1 with event", "\x1b[1;1:1P", F(1)},
    {"Shift-F1", "\x1b[1;2P", ShiftF(1)},
    {"F3", "\x1b[13~", F(3)},
    {"Shift-F10", "\x1b[21;2~", ShiftF(10)},
    {"Up repeat", "\x1b[1;1:2A", kUp},
    {"Ctrl-Right", "\x1b[1;5C", kCtrlRight},
    {"Ctrl-PgDn", "\x1b[6;5~", kCtrlPgDn},
    {"keypad 7", "\x1b[57406u", '7'},
    {"keypad Enter", "\x1b[57414u", 0x0D},
    {"keypad Home", "\x1b[57423u", kHome},
    // Base-layout keys (flag 4): shortcuts by the key's place on a US keyboard where the
    // key itself is no ASCII character.
    {"Cyrillic Alt-S", "\x1b[1099::115;3u", kAltS},
    {"Cyrillic Alt-D", "\x1b[1074::100;3u", kAltD},
    {"Cyrillic Alt-X", "\x1b[1095::120;3u", kAltX},
    {"Cyrillic Ctrl-Y", "\x1b[1085::121;5u", 0x19},
    {"Cyrillic Shift-Alt-X", "\x1b[1095:1063:120;4u", kAltX},
    {"Finnish Alt-a-umlaut", "\x1b[228::39;3u", 0x2800},
    {"AZERTY Alt-Q by its label", "\x1b[113::97;3u", 0x1000},
    {"AZERTY typed a", "\x1b[97::113;;97u", 'a'},
};

TEST(KeyDecoder, KittyKeys) {
  for (const Case& c : kKitty) EXPECT_EQ(Decode(c.bytes, {}, true), Keys{c.code}) << c.key;

  const std::vector<std::pair<const char*, std::string>> nothing = {
      {"Enter release", "\x1b[13;1:3u"},
      {"a release", "\x1b[97;1:3u"},
      {"F1 release", "\x1b[1;1:3P"},
      {"Euro", "\x1b[8364;;8364u"},
      {"Caps Lock key", "\x1b[57358u"},
      {"Super-a", "\x1b[97;9u"},
      {"Left Shift", "\x1b[57441;2u"},
      {"Cyrillic letter", "\x1b[1099::115;;1099u"},
      {"Alt with a letter of no US key", "\x1b[1099;3u"},
  };
  for (const auto& [name, bytes] : nothing) EXPECT_EQ(Decode(bytes, {}, true), Keys{}) << name;
}

TEST(KeyDecoder, KittyModifierKeysDriveTheShiftState) {
  KeyDecoder decoder;
  decoder.SetKittyMode(true);
  struct Step {
    const char* bytes;
    uint8_t state;
  };
  const Step steps[] = {
      {"\x1b[57441;2u", kShiftLeft},                // left Shift down
      {"\x1b[57447;2u", kShiftLeft | kShiftRight},  // right Shift down too
      {"\x1b[57441;2:3u", kShiftRight},             // left up, right still held
      {"\x1b[57447;1:3u", 0},                       // right up
      {"\x1b[57442;5u", kShiftCtrl},                // left Ctrl down
      {"\x1b[57443;7u", kShiftCtrl | kShiftAlt},    // left Alt down
      {"\x1b[57442;3:3u", kShiftAlt},               // Ctrl up
      {"\x1b[57443;1:3u", 0},                       // Alt up
      {"\x1b[57447u", kShiftRight},                 // a terminal that leaves the modifier out
      {"\x1b[57447;1:3u", 0},
  };
  for (const Step& step : steps) {
    decoder.Feed(step.bytes);
    EXPECT_EQ(decoder.ShiftState(), step.state) << step.bytes + 1;
    EXPECT_TRUE(decoder.TakeShiftChange()) << step.bytes + 1;
    EXPECT_FALSE(decoder.HasKey());
  }
  EXPECT_FALSE(decoder.TakeShiftChange());

  // The modifier field of any key event tells what is held now.
  decoder.Feed("\x1b[97;5u");
  EXPECT_EQ(decoder.ShiftState(), kShiftCtrl);
  decoder.Feed("\x1b[97;1:3u");
  EXPECT_EQ(decoder.ShiftState(), 0);
  decoder.Feed("\x1b[1;2:3D");
  EXPECT_EQ(decoder.ShiftState(), kShiftLeft);
  EXPECT_EQ(Drain(decoder), Keys{0x01});
}

TEST(KeyDecoder, LegacyModifiersLeaveTheShiftStateAlone) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;2P\x1b[1;5D");
  EXPECT_EQ(decoder.ShiftState(), 0);
  EXPECT_FALSE(decoder.TakeShiftChange());
}

std::string Win32(int vk, int sc, int uc, int down, int cs, int repeat = 1) {
  return "\x1b[" + std::to_string(vk) + ";" + std::to_string(sc) + ";" + std::to_string(uc) + ";" +
         std::to_string(down) + ";" + std::to_string(cs) + ";" + std::to_string(repeat) + "_";
}

// win32-input-mode key records.
const std::vector<Case> kWin32 = {
    {"a", Win32(0x41, 0x1E, 'a', 1, 0), 'a'},
    {"Shift-a", Win32(0x41, 0x1E, 'A', 1, 0x10), 'A'},
    {"ä", Win32(0xDE, 0x28, 0xE4, 1, 0), 0x84},
    {"AltGr-q @", Win32(0x51, 0x10, '@', 1, 0x09), '@'},
    {"Ctrl-P", Win32(0x50, 0x19, 0x10, 1, 0x08), 0x10},
    {"Alt-X", Win32(0x58, 0x2D, 'x', 1, 0x02), kAltX},
    {"Alt-D", Win32(0x44, 0x20, 'd', 1, 0x01), kAltD},
    {"F1", Win32(0x70, 0x3B, 0, 1, 0), F(1)},
    {"Shift-F1", Win32(0x70, 0x3B, 0, 1, 0x10), ShiftF(1)},
    {"F10", Win32(0x79, 0x44, 0, 1, 0), F(10)},
    {"Ctrl-Left", Win32(0x25, 0x4B, 0, 1, 0x108), kCtrlLeft},
    {"Home", Win32(0x24, 0x47, 0, 1, 0x100), kHome},
    {"Ctrl-PgUp", Win32(0x21, 0x49, 0, 1, 0x104), kCtrlPgUp},
    {"Enter", Win32(0x0D, 0x1C, 13, 1, 0), 0x0D},
    {"Esc", Win32(0x1B, 0x01, 27, 1, 0), 0x1B},
    {"Backspace", Win32(0x08, 0x0E, 8, 1, 0), 0x08},
    {"Shift-Tab", Win32(0x09, 0x0F, 9, 1, 0x10), kShiftTab},
};

TEST(KeyDecoder, Win32InputModeRecords) {
  for (const Case& c : kWin32) EXPECT_EQ(Decode(c.bytes), Keys{c.code}) << c.key;
  EXPECT_EQ(Decode(Win32(0x41, 0x1E, 'a', 0, 0)), Keys{});  // key up
  EXPECT_EQ(Decode(Win32(0x41, 0x1E, 'a', 1, 0, 3)), (Keys{'a', 'a', 'a'}));

  KeyDecoder decoder;
  decoder.Feed(Win32(0x10, 0x2A, 0, 1, 0x10));  // left Shift down
  EXPECT_EQ(decoder.ShiftState(), kShiftLeft);
  decoder.Feed(Win32(0x10, 0x36, 0, 1, 0x10));  // right Shift down
  EXPECT_EQ(decoder.ShiftState(), kShiftLeft | kShiftRight);
  decoder.Feed(Win32(0x10, 0x2A, 0, 0, 0x10));  // left Shift up
  EXPECT_EQ(decoder.ShiftState(), kShiftRight);
  decoder.Feed(Win32(0x10, 0x36, 0, 0, 0));
  EXPECT_EQ(decoder.ShiftState(), 0);
  decoder.Feed(Win32(0x11, 0x1D, 0, 1, 0x08));  // Ctrl down
  EXPECT_EQ(decoder.ShiftState(), kShiftCtrl);
  decoder.Feed(Win32(0x11, 0x1D, 0, 0, 0));
  EXPECT_EQ(decoder.ShiftState(), 0);
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, MixedInputKeepsItsOrder) {
  EXPECT_EQ(Decode("ab\x1b[Ac\x1bOPä\r"), (Keys{'a', 'b', kUp, 'c', F(1), 0x84, 0x0D}));
}

TEST(KeyDecoder, AltWithALetterBeyondAsciiIsThatAltKeyNeverEsc) {
  // ESC + a UTF-8 letter: Alt-ä on a Finnish keyboard, any Alt-letter on a Cyrillic one.
  EXPECT_EQ(Decode("\x1bä"), Keys{0x2800});  // the key ä sits on: Alt-'
  EXPECT_EQ(Decode("\x1bÖ"), Keys{0x2700});
  EXPECT_EQ(Decode("\x1bå\x1bü"), (Keys{0x1A00, 0x1A00}));
  EXPECT_EQ(Decode("\x1bыq"), Keys{'q'});  // no Alt code: nothing at all, and no Esc
  EXPECT_EQ(Decode("\x1b€q"), Keys{'q'});
  // A letter of an 8-bit terminal set after ESC, and a CP437 terminal's byte.
  KeyDecoderOptions latin1{.Utf8 = false};
  latin1.HighBytes[0xE4 - 0x80] = 0x84;  // ä
  EXPECT_EQ(Decode("\x1b\xe4", latin1), Keys{0x2800});
  // Split after the Esc and inside the letter: still one Alt key.
  KeyDecoder split;
  split.Feed("\x1b");
  split.Feed("\xc3");
  EXPECT_FALSE(split.HasKey());
  split.Feed("\xa4");
  EXPECT_EQ(Drain(split), Keys{0x2800});
  // A broken character after Esc: the Esc stands alone, the rest is dropped.
  EXPECT_EQ(Decode("\x1b\xc3(z"), (Keys{0x1B, '(', 'z'}));
}

TEST(KeyDecoder, EightBitCharacterSets) {
  // Latin-1 and CP437 terminals send letters as single bytes. A byte the set has no code
  // page 437 letter for is ignored, never read as the meta bit: E4h is no Alt-D, E1h no Alt-A.
  KeyDecoderOptions latin1{.Utf8 = false};
  latin1.HighBytes[0xE4 - 0x80] = 0x84;  // ä
  latin1.HighBytes[0xD6 - 0x80] = 0x99;  // Ö
  EXPECT_EQ(Decode("\xe4\xd6", latin1), (Keys{0x84, 0x99}));
  EXPECT_EQ(Decode("\xe1z", latin1), Keys{'z'});
  KeyDecoderOptions ascii{.Utf8 = false};  // the C locale: no byte from 80h on is a letter
  EXPECT_EQ(Decode("\xe4\xf8\xd3\xc1\xd8z", ascii), Keys{'z'});
  // ESC + such a byte is no Esc (which would leave the editor) and no key at all.
  EXPECT_EQ(Decode("\x1b\xf8z\x1b\xe4", ascii), Keys{'z'});
  EXPECT_EQ(Decode("\x1b\xe1z", latin1), Keys{'z'});
  KeyDecoderOptions cp437{.Utf8 = false};
  for (int i = 0; i < 128; ++i) cp437.HighBytes[i] = static_cast<uint8_t>(0x80 + i);
  EXPECT_EQ(Decode("\x84\x94\x86\x8e", cp437), (Keys{0x84, 0x94, 0x86, 0x8E}));
}

TEST(KeyDecoder, BracketedPasteTypesCharactersOnly) {
  using key::PastedChar;
  // Line ends, Esc and other controls inside the paste are dropped; after it keys act again.
  EXPECT_EQ(Decode("\x1b[200~Oulu\r\n\x1b\tä€\x1b[201~\r"),
            (Keys{PastedChar('O'), PastedChar('u'), PastedChar('l'), PastedChar('u'),
                  PastedChar(0x84), 0x0D}));
  // Sequences inside are text, not keys.
  EXPECT_EQ(Decode("\x1b[200~\x1b[A\x1b[201~"), (Keys{PastedChar('['), PastedChar('A')}));
  // The end split across reads.
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~a\x1b[20");
  EXPECT_EQ(Drain(decoder), Keys{PastedChar('a')});
  decoder.Feed("1~b");
  EXPECT_EQ(Drain(decoder), Keys{'b'});
  // In kitty mode too, and in a CP437 terminal.
  EXPECT_EQ(Decode("\x1b[200~Y\x1b[201~", {}, true), Keys{PastedChar('Y')});
  KeyDecoderOptions cp437{.Utf8 = false};
  for (int i = 0; i < 128; ++i) cp437.HighBytes[i] = static_cast<uint8_t>(0x80 + i);
  EXPECT_EQ(Decode("\x1b[200~\x84\x1b[201~", cp437), Keys{PastedChar(0x84)});
  for (uint16_t code : Decode("\x1b[200~\x01\x7f\x1b[201~")) ADD_FAILURE() << code;
}

TEST(KeyDecoder, ModeReportsAreAnswersNotKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[?2026;2$y\x1b[?2026;0$y\x1b[?1036;1$yk\x1b[2$");
  EXPECT_EQ(Drain(decoder), (Keys{'k', kIns}));  // rxvt's Shift-Ins still ends in $
  EXPECT_EQ(decoder.TakeReplies(), std::vector<TerminalReply>{TerminalReply::SynchronizedOutput});
}

// Keys with the mouse event each key::Mouse carries.
struct Input {
  uint16_t key;
  MouseEvent mouse;
  bool operator==(const Input&) const = default;
};

std::vector<Input> DrainInput(KeyDecoder& decoder) {
  std::vector<Input> input;
  while (std::optional<uint16_t> key = decoder.NextKey())
    input.push_back({*key, *key == key::Mouse ? decoder.LastMouse() : MouseEvent{}});
  return input;
}

TEST(KeyDecoder, SgrMouseReportsBecomeMouseEvents) {
  using A = MouseEvent::Action;
  struct MouseCase {
    const char* what;
    std::string bytes;
    std::optional<MouseEvent> event;
  };
  const MouseCase cases[] = {
      {"left press", "\x1b[<0;10;5M", MouseEvent{A::Press, 0, 10, 5, 0}},
      {"middle press", "\x1b[<1;1;1M", MouseEvent{A::Press, 1, 1, 1, 0}},
      {"right press", "\x1b[<2;80;25M", MouseEvent{A::Press, 2, 80, 25, 0}},
      {"wheel up", "\x1b[<64;40;12M", MouseEvent{A::WheelUp, 0, 40, 12, 0}},
      {"wheel down", "\x1b[<65;40;12M", MouseEvent{A::WheelDown, 0, 40, 12, 0}},
      {"Shift+Ctrl click", "\x1b[<20;3;4M", MouseEvent{A::Press, 0, 3, 4, 1 | 4}},
      {"Alt wheel", "\x1b[<73;3;4M", MouseEvent{A::WheelDown, 0, 3, 4, 2}},
      {"column 223 and beyond", "\x1b[<0;300;224M", MouseEvent{A::Press, 0, 300, 224, 0}},
      {"release", "\x1b[<0;10;5m", std::nullopt},
      {"motion", "\x1b[<32;10;5M", std::nullopt},
      {"sideways wheel", "\x1b[<66;10;5M", std::nullopt},
      {"no cell", "\x1b[<0M", std::nullopt},
  };
  for (const MouseCase& c : cases) {
    KeyDecoder decoder;
    decoder.Feed(c.bytes + "k");
    std::vector<Input> expected;
    if (c.event) expected.push_back({key::Mouse, *c.event});
    expected.push_back({'k', {}});
    EXPECT_EQ(DrainInput(decoder), expected) << c.what;
  }
}

TEST(KeyDecoder, X10MouseReportsAreDroppedWhole) {
  // The three bytes after ESC [ M are button and cell, whatever their values: never keys,
  // also when the report arrives in pieces.
  EXPECT_EQ(Decode("a\x1b[M !!b"), (Keys{'a', 'b'}));
  EXPECT_EQ(Decode("\x1b[M\x23\xff\xfeq", {.Utf8 = false}), (Keys{'q'}));
  KeyDecoder split;
  for (char c : std::string("\x1b[M\x20\x41\x42x")) split.Feed(std::string(1, c));
  EXPECT_EQ(Drain(split), Keys{'x'});
  // Cut off for good: what came is dropped.
  EXPECT_EQ(Decode("\x1b[M\x20"), Keys{});
}

// Sequences of a terminal, concatenated in random order and split into reads at random
// places, decode to the same keys and shift state as the whole stream in one read.
struct Terminal {
  const char* name;
  const std::vector<Case>* cases;
  KeyDecoderOptions options;
  bool kitty;
};

TEST(KeyDecoder, AnySplitIntoReadsGivesTheSameKeys) {
  const std::vector<Case> extras = {
      {"paste", "\x1b[200~Oulu\r\x1b\x1b[201~", key::PastedChar('O')},
      {"Alt-ä", "\x1bä", 0x2800},
      {"ä", "ä", 0x84},
      {"Shift down", "\x1b[57441;2u", 0},
      {"Shift up", "\x1b[57441;1:3u", 0},
      {"Ctrl down", "\x1b[57442;5u", 0},
      {"Ctrl up", "\x1b[57442;1:3u", 0},
      {"Win32 Shift down", Win32(0x10, 0x2A, 0, 1, 0x10), 0},
      {"Win32 Shift up", Win32(0x10, 0x2A, 0, 0, 0), 0},
      {"click", "\x1b[<0;12;7M", key::Mouse},
      {"release", "\x1b[<0;12;7m", 0},
      {"wheel", "\x1b[<65;230;3M", key::Mouse},
      {"X10 report", "\x1b[M!\x7f~", 0},
  };
  const Terminal terminals[] = {
      {"common", &kCommon, {}, false},        {"xterm", &kXterm, {}, false},
      {"tmux", &kTmuxScreenPutty, {}, false}, {"rxvt", &kRxvtLinux, {.ShiftedF11F12 = true}, false},
      {"kitty", &kKitty, {}, true},           {"win32", &kWin32, {}, false},
      {"extras", &extras, {}, true},
  };
  std::mt19937 random(20261212);
  for (const Terminal& terminal : terminals) {
    // Only sequences complete in themselves: a lone Esc is told apart by a timeout instead.
    std::vector<std::string> usable;
    for (const Case& c : *terminal.cases) {
      KeyDecoder alone(terminal.options);
      alone.SetKittyMode(terminal.kitty);
      alone.Feed(c.bytes);
      if (!alone.HasPending()) usable.push_back(c.bytes);
    }
    ASSERT_GT(usable.size(), 4u) << terminal.name;
    for (int round = 0; round < 200; ++round) {
      std::string stream;
      const int count = std::uniform_int_distribution<int>(1, 40)(random);
      for (int i = 0; i < count; ++i)
        stream += usable[std::uniform_int_distribution<std::size_t>(0, usable.size() - 1)(random)];

      KeyDecoder whole(terminal.options);
      whole.SetKittyMode(terminal.kitty);
      whole.Feed(stream);
      KeyDecoder pieces(terminal.options);
      pieces.SetKittyMode(terminal.kitty);
      std::size_t start = 0;
      while (start < stream.size()) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(
            1, std::min<std::size_t>(7, stream.size() - start))(random);
        pieces.Feed(std::string_view(stream).substr(start, length));
        start += length;
      }
      EXPECT_FALSE(pieces.HasPending()) << terminal.name;
      EXPECT_EQ(DrainInput(pieces), DrainInput(whole)) << terminal.name << " round " << round;
      EXPECT_EQ(pieces.ShiftState(), whole.ShiftState()) << terminal.name;
    }
  }
}

}  // namespace
}  // namespace vuvi
