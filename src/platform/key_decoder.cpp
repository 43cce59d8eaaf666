#include "platform/key_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace vuvi {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Longest escape sequence taken; anything longer is noise and dropped.
constexpr std::size_t kMaxSequence = 96;

// Kitty-style modifier bits (the CSI parameter minus one).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModSuper = 8, kModHyper = 16,
              kModMeta = 32, kModCapsLock = 64;

constexpr int kEventPress = 1, kEventRelease = 3;

// Kitty key numbers of the private-use area.
constexpr int kKittyLeftShift = 57441, kKittyRightMeta = 57452;
constexpr int kKittyKeypad0 = 57399, kKittyKeypadBegin = 57427;

// Bracketed paste: the text between these two sequences was pasted, not typed.
constexpr int kPasteBegin = 200;
constexpr std::string_view kPasteEnd = "\x1b[201~";
// The mode number of synchronized output, as DECRQM reports it.
constexpr int kSynchronizedOutputMode = 2026;

constexpr uint16_t Scan(int scan) {
  return static_cast<uint16_t>(scan << 8);
}

// The Alt key of each ASCII character: the PC scan code of its key (0 = none).
constexpr std::array<uint16_t, 128> kAltCodes =
    [] {
      std::array<uint16_t, 128> codes{};
      constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
      for (int i = 0; i < 26; ++i) codes['a' + i] = codes['A' + i] = Scan(kLetterScan[i]);
      for (int i = 0; i < 9; ++i) codes['1' + i] = Scan(0x78 + i);
      constexpr std::pair<char, uint8_t> kOthers[] = {
          {'0', 0x81},  {'-', 0x82},  {'=', 0x83},  {'[', 0x1A},  {']', 0x1B},
          {';', 0x27},  {'\'', 0x28}, {'`', 0x29},  {'\\', 0x2B}, {',', 0x33},
          {'.', 0x34},  {'/', 0x35},  {0x7F, 0x0E},  // Alt-Backspace
          {0x08, 0x0E},                              // Alt-Backspace
          {0x0D, 0x1C},                              // Alt-Enter
          {0x09, 0xA5},                              // Alt-Tab
          {0x1B, 0x01},                              // Alt-Esc
      };
      for (const auto& [c, scan] : kOthers) codes[static_cast<uint8_t>(c)] = Scan(scan);
      codes[' '] = ' ';  // Alt-Space is the space
      return codes;
    }();

// Letters of Nordic and German keyboards beyond ASCII, by code page 437 byte, with the scan
// code of the key they sit on: Alt with them is that key's Alt code, as on a PC.
constexpr std::pair<uint8_t, uint8_t> kAltLetterKeys[] = {
    {0x84, 0x28}, {0x8E, 0x28},  // ä Ä on the ' key
    {0x94, 0x27}, {0x99, 0x27},  // ö Ö on the ; key
    {0x86, 0x1A}, {0x8F, 0x1A},  // å Å on the [ key
    {0x81, 0x1A}, {0x9A, 0x1A},  // ü Ü on the [ key
};

// The character Shift gives on a US keyboard, for terminals that report a key without the
// text it typed.
char32_t UsShifted(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  constexpr std::string_view kPlain = "`1234567890-=[]\\;',./";
  constexpr std::string_view kShifted = "~!@#$%^&*()_+{}|:\"<>?";
  if (c < 0x80) {
    std::size_t at = kPlain.find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<unsigned char>(kShifted[at]);
  }
  return c;
}

// Extended keys and their codes plain, with Shift, with Ctrl, with Alt.
enum Extended : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kNone
};

constexpr Extended FKey(int n) {
  return static_cast<Extended>(kF1 + n - 1);
}

struct ExtendedCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedCodes kExtendedCodes[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
};

struct KeyWithMods {
  Extended key = kNone;
  int mods = 0;  // modifiers the sequence itself stands for
};

// CSI number ~: the keys of the VT220 editing and function key sequences. 23 and 24 are
// F11 and F12 here; rxvt and the Linux console use them for Shift-F1 and Shift-F2. F13-F20
// of VT220-style keyboards are Shift-F3 .. Shift-F10 of a PC keyboard.
constexpr std::array<KeyWithMods, 35> kCsiNumberKeys = [] {
  std::array<KeyWithMods, 35> keys{};
  keys.fill(KeyWithMods{kNone, 0});
  keys[1] = keys[7] = {kHome, 0};
  keys[2] = {kIns, 0};
  keys[3] = {kDel, 0};
  keys[4] = keys[8] = {kEnd, 0};
  keys[5] = {kPgUp, 0};
  keys[6] = {kPgDn, 0};
  for (int n = 11; n <= 15; ++n) keys[n] = {FKey(n - 10), 0};
  for (int n = 17; n <= 21; ++n) keys[n] = {FKey(n - 11), 0};
  keys[23] = {kF11, 0};
  keys[24] = {kF12, 0};
  keys[25] = {kF3, kModShift};
  keys[26] = {kF4, kModShift};
  keys[28] = {kF5, kModShift};
  keys[29] = {kF6, kModShift};
  for (int n = 31; n <= 34; ++n) keys[n] = {FKey(n - 24), kModShift};
  return keys;
}();

// The cursor and function keys named by the final letter of a CSI or SS3 sequence. rxvt's
// lower-case arrows carry a modifier of their own (Shift after CSI, Ctrl after SS3).
struct FinalLetterKey {
  Extended key = kNone;
  bool rxvt_modified = false;
};
constexpr std::array<FinalLetterKey, 128> kFinalLetterKeys = [] {
  std::array<FinalLetterKey, 128> keys{};
  keys.fill(FinalLetterKey{kNone, false});
  keys['A'] = {kUp, false};
  keys['B'] = {kDown, false};
  keys['C'] = {kRight, false};
  keys['D'] = {kLeft, false};
  keys['H'] = {kHome, false};
  keys['F'] = {kEnd, false};
  keys['P'] = {kF1, false};
  keys['Q'] = {kF2, false};
  keys['R'] = {kF3, false};
  keys['S'] = {kF4, false};
  keys['a'] = {kUp, true};
  keys['b'] = {kDown, true};
  keys['c'] = {kRight, true};
  keys['d'] = {kLeft, true};
  return keys;
}();

Extended KeyOfFinalLetter(char final_byte, int& mods, int lower_case_arrow_mods) {
  const auto index = static_cast<uint8_t>(final_byte);
  if (index >= kFinalLetterKeys.size()) return kNone;
  const FinalLetterKey& entry = kFinalLetterKeys[index];
  if (entry.rxvt_modified) mods |= lower_case_arrow_mods;
  return entry.key;
}

// Windows virtual-key codes of the extended keys, for win32-input-mode records.
constexpr std::array<Extended, 256> kVirtualKeys = [] {
  std::array<Extended, 256> keys{};
  keys.fill(kNone);
  for (int vk = 0x70; vk <= 0x7B; ++vk) keys[vk] = static_cast<Extended>(kF1 + vk - 0x70);
  keys[0x21] = kPgUp;
  keys[0x22] = kPgDn;
  keys[0x23] = kEnd;
  keys[0x24] = kHome;
  keys[0x25] = kLeft;
  keys[0x26] = kUp;
  keys[0x27] = kRight;
  keys[0x28] = kDown;
  keys[0x2D] = kIns;
  keys[0x2E] = kDel;
  return keys;
}();

// Kitty's keypad keys 57409 .. 57416 as the characters they type, and 57417 .. 57426 as moves.
constexpr char kKittyKeypadChars[] = "./*-+\r=,";
constexpr Extended kKittyKeypadMoves[] = {kLeft, kRight, kUp,  kDown, kPgUp,
                                          kPgDn, kHome,  kEnd, kIns,  kDel};

uint16_t ExtendedCode(Extended key, int mods) {
  if (key == kNone) return 0;
  const ExtendedCodes& codes = kExtendedCodes[key];
  uint8_t scan = codes.plain;
  if (mods & kModAlt) {
    scan = codes.alt;
  } else if (mods & kModCtrl) {
    scan = codes.ctrl;
  } else if (mods & kModShift) {
    scan = codes.shift;
  }
  return Scan(scan);
}

// A typed character as a key: its code page 437 byte; 0 outside code page 437 and for the
// symbols of the control positions, which would act as control keys.
uint16_t UnicodeKey(char32_t character) {
  std::optional<uint8_t> byte = UnicodeToCp437(character);
  return byte && *byte >= 0x20 ? *byte : 0;
}

// A 7-bit byte on its own.
uint16_t PlainByteKey(uint8_t byte) {
  if (byte == 0x00) return Scan(0x03);  // Ctrl-@ / Ctrl-Space
  if (byte == 0x7F) return 0x08;        // Backspace as most terminals send it
  return byte;
}

// A character key with kitty-style modifier bits; shifted, text and base may be 0. base is
// the key on the US layout, which shortcuts use when the key itself is no ASCII character.
uint16_t CharacterKeyCode(char32_t code, char32_t shifted, char32_t text, int mods,
                          char32_t base = 0) {
  if (mods & (kModSuper | kModHyper | kModMeta)) return 0;  // the desktop's keys, not ours
  const bool shift = mods & kModShift, ctrl = mods & kModCtrl, alt = mods & kModAlt;
  switch (code) {
    case 13:
      return alt ? Scan(0x1C) : ctrl ? 0x0A : 0x0D;
    case 9:
      return alt ? Scan(0xA5) : ctrl ? Scan(0x94) : shift ? Scan(0x0F) : 0x09;
    case 8:
    case 127:
      return alt ? Scan(0x0E) : ctrl ? 0x7F : 0x08;
    case 27:
      return alt ? Scan(0x01) : 0x1B;
    default:
      break;
  }
  const char32_t shortcut = code >= 0x80 && base > 0 && base < 0x80 ? base : code;
  if (alt) return AltKeyOf(shortcut).value_or(0);
  if (ctrl) {
    const char32_t c = shortcut;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<uint16_t>(c & 0x1F);
    if (c == ' ' || c == '@' || c == '2') return Scan(0x03);
    if (c == '[' || c == '\\' || c == ']' || c == '^' || c == '_')
      return static_cast<uint16_t>(c & 0x1F);
    if (c == '6') return 0x1E;
    if (c == '-') return 0x1F;
    return 0;
  }
  char32_t typed = text;
  if (typed == 0) {
    typed = shift ? (shifted != 0 ? shifted : UsShifted(code)) : code;
    const bool letter = (typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z');
    if ((mods & kModCapsLock) && letter) typed ^= 0x20;
  }
  if (typed < 0x20 || typed == 0x7F) return 0;
  if (typed < 0x80) return static_cast<uint16_t>(typed);
  return UnicodeKey(typed);
}

KeyEvent KeyOnly(uint16_t code) {
  KeyEvent event;
  event.Code = code;
  return event;
}

}  // namespace

std::optional<uint16_t> AltKeyOf(char32_t character) {
  if (character < 0x80) {
    const uint16_t code = kAltCodes[character];
    return code != 0 ? std::optional<uint16_t>(code) : std::nullopt;
  }
  std::optional<uint8_t> byte = UnicodeToCp437(character);
  if (!byte) return std::nullopt;
  for (const auto& [letter, scan] : kAltLetterKeys) {
    if (letter == *byte) return Scan(scan);
  }
  return std::nullopt;
}

// Parameters of a CSI or SS3 sequence: fields split at ';', sub-fields at ':'; -1 = empty.
struct KeyDecoder::Params {
  char prefix = 0;  // private marker '?', '>', '<' or '=' before the numbers
  std::vector<std::vector<int>> fields;

  static Params Parse(std::string_view text) {
    Params p;
    if (!text.empty() && (text[0] == '?' || text[0] == '>' || text[0] == '<' || text[0] == '=')) {
      p.prefix = text[0];
      text.remove_prefix(1);
    }
    p.fields.emplace_back();
    p.fields.back().push_back(-1);
    for (char c : text) {
      if (c == ';') {
        p.fields.emplace_back();
        p.fields.back().push_back(-1);
      } else if (c == ':') {
        p.fields.back().push_back(-1);
      } else if (c >= '0' && c <= '9') {
        int& v = p.fields.back().back();
        v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999999);
      }
    }
    return p;
  }
  int Get(std::size_t field, std::size_t sub = 0, int fallback = -1) const {
    if (field >= fields.size() || sub >= fields[field].size()) return fallback;
    int v = fields[field][sub];
    return v < 0 ? fallback : v;
  }
  // Kitty-style modifier bits from the second field ("1;5" = Ctrl).
  int Modifiers() const { return std::max(Get(1, 0, 1), 1) - 1; }
  int Event() const { return Get(1, 1, kEventPress); }
  bool HasEvent() const { return fields.size() > 1 && fields[1].size() > 1; }
};

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Process(false);
}

void KeyDecoder::Flush() {
  Process(true);
}

std::optional<uint16_t> KeyDecoder::NextKey() {
  if (keys_.empty()) return std::nullopt;
  uint16_t key = keys_.front();
  keys_.pop_front();
  if (key == key::Mouse && !mice_.empty()) {
    last_mouse_ = mice_.front();
    mice_.pop_front();
  }
  return key;
}

bool KeyDecoder::TakeShiftChange() {
  return std::exchange(shift_changed_, false);
}

std::vector<TerminalReply> KeyDecoder::TakeReplies() {
  return std::exchange(replies_, {});
}

void KeyDecoder::Process(bool final) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (skipping_sequence_) {
      // The rest of an overlong sequence: parameters and intermediates up to its final byte.
      const uint8_t b = static_cast<uint8_t>(pending_[pos]);
      if (b >= 0x20 && b <= 0x3F) {
        ++pos;
        continue;
      }
      skipping_sequence_ = false;
      if (b >= 0x40 && b <= 0x7E) {
        ++pos;
        continue;
      }
    }
    const Step step = DecodeStep(std::string_view(pending_).substr(pos), final);
    if (step.Consumed == 0) break;  // incomplete: wait for more bytes
    Apply(step.Event);
    pos += step.Consumed;
  }
  pending_.erase(0, pos);
}

void KeyDecoder::EndPaste() {
  if (!in_paste_) return;
  // The start of the end sequence that stopped coming is dropped, not typed.
  if (kPasteEnd.substr(0, pending_.size()) == pending_) pending_.clear();
  Process(true);
  in_paste_ = false;
}

void KeyDecoder::Apply(const KeyEvent& event) {
  if (event.Reply) replies_.push_back(*event.Reply);
  if (event.Reply == TerminalReply::CursorStyle && event.ReplyValue >= 0)
    cursor_style_ = event.ReplyValue;
  if (event.PasteMark == KeyEvent::Paste::Begin) in_paste_ = true;
  if (event.PasteMark == KeyEvent::Paste::End) in_paste_ = false;
  if (event.RunawaySequence) skipping_sequence_ = true;

  // Modifier tracking: a modifier key's own event moves its side; the held bits then say
  // what is down, taking the named groups from the sides.
  if (event.SideKey != 0) {
    const bool down = event.SideDown;
    bool& side = event.SideKey == kModShift  ? (event.RightSide ? right_shift_ : left_shift_)
                 : event.SideKey == kModCtrl ? (event.RightSide ? right_ctrl_ : left_ctrl_)
                                             : (event.RightSide ? right_alt_ : left_alt_);
    side = down;
  }
  if (event.Held) {
    int mods = *event.Held;
    auto from_sides = [&mods, &event](int group, bool held) {
      if (!(event.FromSides & group)) return;
      mods = held ? (mods | group) : (mods & ~group);
    };
    from_sides(kModShift, left_shift_ || right_shift_);
    from_sides(kModCtrl, left_ctrl_ || right_ctrl_);
    from_sides(kModAlt, left_alt_ || right_alt_);

    uint8_t state = 0;
    if (mods & kModShift) {
      if (!left_shift_ && !right_shift_) left_shift_ = true;
      if (left_shift_) state |= kShiftLeft;
      if (right_shift_) state |= kShiftRight;
    } else {
      left_shift_ = right_shift_ = false;
    }
    if (mods & kModCtrl) {
      state |= kShiftCtrl;
    } else {
      left_ctrl_ = right_ctrl_ = false;
    }
    if (mods & kModAlt) {
      state |= kShiftAlt;
    } else {
      left_alt_ = right_alt_ = false;
    }
    if (state != shift_state_) shift_changed_ = true;
    shift_state_ = state;
  }

  if (event.Mouse) {
    keys_.push_back(key::Mouse);
    mice_.push_back(*event.Mouse);
  } else if (event.Code != 0) {
    for (int i = 0; i < event.Repeat; ++i) keys_.push_back(event.Code);
  }
}

KeyDecoder::Character KeyDecoder::DecodeCharacter(std::string_view in, bool final) const {
  const uint8_t lead = static_cast<uint8_t>(in[0]);
  if (!options_.Utf8) {
    const uint8_t byte = options_.HighBytes[lead - 0x80];
    return {1, byte != 0 ? Cp437ToUnicode(byte) : 0, byte != 0};
  }
  std::size_t length;
  char32_t value;
  uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, 0, false};  // not a lead byte: dropped
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return {final ? in.size() : 0, 0, false};
    const uint8_t c = static_cast<uint8_t>(in[i]);
    const uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return {i, 0, false};  // broken: dropped up to the offending byte
    value = (value << 6) | (c & 0x3F);
  }
  return {length, value, true};
}

KeyDecoder::Step KeyDecoder::DecodeStep(std::string_view in, bool final) const {
  if (in_paste_) return PasteStep(in, final);
  const uint8_t b = static_cast<uint8_t>(in[0]);
  if (b == kEsc) return DecodeEscape(in, final);
  if (b < 0x80) return {1, KeyOnly(PlainByteKey(b))};
  // Without UTF-8 every byte from 80h on is a letter of the terminal's 8-bit set, never the
  // meta bit: Latin-1's ä (E4h) must not act as Alt-D. A letter code page 437 lacks is ignored.
  const Character c = DecodeCharacter(in, final);
  if (c.Length == 0) return {};
  return {c.Length, KeyOnly(c.Valid ? UnicodeKey(c.Unicode) : 0)};
}

KeyDecoder::Step KeyDecoder::PasteStep(std::string_view in, bool final) const {
  const uint8_t b = static_cast<uint8_t>(in[0]);
  if (b == kEsc) {
    if (in.substr(0, kPasteEnd.size()) == kPasteEnd) {
      KeyEvent end;
      end.PasteMark = KeyEvent::Paste::End;
      return {kPasteEnd.size(), end};
    }
    if (in.size() < kPasteEnd.size() && kPasteEnd.substr(0, in.size()) == in && !final) return {};
    return {1, {}};  // a control inside the paste: dropped
  }
  // Line ends and other controls are dropped: pasted text only ever types characters.
  if (b < 0x20 || b == 0x7F) return {1, {}};
  if (b < 0x80) return {1, KeyOnly(key::PastedChar(b))};
  const Character c = DecodeCharacter(in, final);
  if (c.Length == 0) return {};
  const uint16_t typed = c.Valid ? UnicodeKey(c.Unicode) : 0;
  return {c.Length, KeyOnly(typed != 0 ? key::PastedChar(static_cast<uint8_t>(typed)) : 0)};
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view in, bool final) const {
  if (in.size() == 1) {
    if (!final) return {};
    return {1, KeyOnly(kEsc)};
  }
  const uint8_t c = static_cast<uint8_t>(in[1]);
  if (c == '[' || c == 'O') return DecodeSequence(in, final, false);
  if (c == 'P') return DecodeDeviceControl(in, final);
  if (c == kEsc) {
    // ESC ESC [ ... is an Alt-modified sequence in some terminals; otherwise two Escs.
    if (in.size() == 2 && !final) return {};
    if (in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
      Step step = DecodeSequence(in.substr(1), final, true);
      if (step.Consumed == 0) return {};
      ++step.Consumed;
      return step;
    }
    return {1, KeyOnly(kEsc)};
  }
  if (c >= 0x80) {
    // Alt with a key beyond ASCII (ä on a Nordic layout, any letter on a Cyrillic one): that
    // key's Alt code where a PC keyboard has one, else a key without a code. Never Esc: in an
    // 8-bit set the letter is taken with its ESC even where code page 437 lacks it.
    const Character character = DecodeCharacter(in.substr(1), final);
    if (character.Length == 0) return {};
    if (!character.Valid) return options_.Utf8 ? Step{1, KeyOnly(kEsc)} : Step{2, {}};
    return {1 + character.Length, KeyOnly(AltKeyOf(character.Unicode).value_or(0))};
  }
  return {2, KeyOnly(AltKeyOf(c).value_or(0))};
}

KeyDecoder::Step KeyDecoder::DecodeDeviceControl(std::string_view in, bool final) const {
  // DECRPSS: ESC P 0|1 $ r <setting> ESC \. Both validity digits occur (xterm once swapped
  // them); a setting of digits and " q" is the cursor style. Anything else after ESC P is the
  // key Alt-P, which is what a person typed.
  constexpr std::string_view kIntroducer = "$r";
  const Step alt_p{2, KeyOnly(AltKeyOf('P').value_or(0))};
  std::size_t i = 2;
  if (i == in.size()) return final ? alt_p : Step{};
  if (in[i] != '0' && in[i] != '1') return alt_p;
  for (++i; i < 2 + 1 + kIntroducer.size(); ++i) {
    if (i == in.size()) return final ? alt_p : Step{};
    if (in[i] != kIntroducer[i - 3]) return alt_p;
  }
  const std::size_t body = i;
  for (; i + 1 < in.size() && i < kMaxSequence; ++i) {
    if (in[i] == static_cast<char>(kEsc)) break;
  }
  if (i >= kMaxSequence) return {i, {}};  // no answer of ours: dropped
  if (i + 1 >= in.size()) return final ? Step{in.size(), {}} : Step{};
  if (in[i + 1] != '\\') return {i, {}};
  const std::string_view setting = in.substr(body, i - body);
  KeyEvent event;
  event.Reply = TerminalReply::CursorStyle;
  if (setting.size() >= 3 && setting.substr(setting.size() - 2) == " q") {
    const std::string_view digits = setting.substr(0, setting.size() - 2);
    if (digits.size() <= 2 &&
        std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; })) {
      int value = 0;
      for (char d : digits) value = value * 10 + (d - '0');
      event.ReplyValue = value;
    }
  }
  return {i + 2, event};
}

KeyDecoder::Step KeyDecoder::DecodeSequence(std::string_view in, bool final, bool alt) const {
  const bool csi = in[1] == '[';
  std::size_t i = 2;
  // Linux console F1-F5: ESC [ [ A .. ESC [ [ E.
  if (csi && in.size() > 2 && in[2] == '[') {
    if (in.size() == 3) return final ? Step{3, {}} : Step{};
    const char c = in[3];
    if (c >= 'A' && c <= 'E')
      return {4, KeyOnly(ExtendedCode(FKey(1 + c - 'A'), alt ? kModAlt : 0))};
    return {(static_cast<uint8_t>(c) >= 0x40 && static_cast<uint8_t>(c) <= 0x7E) ? 4u : 3u, {}};
  }
  // An X10-style mouse report, ESC [ M and three bytes of button and cell (any byte values):
  // never asked for, so dropped whole rather than read as keys.
  if (csi && in.size() > 2 && in[2] == 'M') {
    constexpr std::size_t kX10Length = 6;
    if (in.size() < kX10Length) return final ? Step{in.size(), {}} : Step{};
    return {kX10Length, {}};
  }
  const bool private_marker = in.size() > 2 && in[2] == '?';
  for (; i < in.size() && i < kMaxSequence; ++i) {
    const uint8_t c = static_cast<uint8_t>(in[i]);
    if (c >= 0x30 && c <= 0x3F) continue;  // parameter bytes
    // '$' ends rxvt's shifted keys (ESC [ 2 $), but is an intermediate in a terminal's mode
    // report (ESC [ ? 2026 ; 2 $ y); other intermediates are skipped.
    const bool dollar_final = c == '$' && !private_marker;
    if (c >= 0x20 && c <= 0x2F && !dollar_final) continue;
    if (dollar_final || (c >= 0x40 && c <= 0x7E)) {
      std::string_view body = in.substr(2, i - 2);
      std::size_t params_end = 0;
      while (params_end < body.size() && static_cast<uint8_t>(body[params_end]) >= 0x30)
        ++params_end;
      const std::string_view intermediates = body.substr(params_end);
      const Params params = Params::Parse(body.substr(0, params_end));
      KeyEvent event;
      if (intermediates.empty()) {
        event = csi ? CsiEvent(params, static_cast<char>(c), alt)
                    : Ss3Event(params, static_cast<char>(c), alt);
      } else if (csi && params.prefix == '?' && intermediates == "$" && c == 'y') {
        // DECRPM: 1 set, 2 reset; both mean the terminal knows the mode.
        const int value = params.Get(1, 0, 0);
        if (params.Get(0, 0, 0) == kSynchronizedOutputMode && (value == 1 || value == 2))
          event.Reply = TerminalReply::SynchronizedOutput;
      }
      return {i + 1, event};
    }
    // A control byte inside a sequence: the sequence is broken; drop what came before it.
    return {i, {}};
  }
  if (i >= kMaxSequence) {
    KeyEvent runaway;
    runaway.RunawaySequence = true;  // dropped up to its end
    return {i, runaway};
  }
  if (!final) return {};
  // Nothing more is coming: ESC [ and ESC O alone are Alt-[ and Alt-O; a cut-off sequence is
  // dropped rather than typed.
  if (in.size() == 2) return {2, KeyOnly(csi ? Scan(0x1A) : Scan(0x18))};
  return {in.size(), {}};
}

KeyEvent KeyDecoder::CsiEvent(const Params& params, char final_byte, bool alt) const {
  KeyEvent event;
  if (params.prefix == '?') {
    if (final_byte == 'u') event.Reply = TerminalReply::KittyFlags;
    if (final_byte == 'c') event.Reply = TerminalReply::DeviceAttributes;
    return event;
  }
  if (params.prefix == '<' && (final_byte == 'M' || final_byte == 'm'))
    return MouseReport(params, final_byte);
  if (params.prefix != 0) return event;  // secondary attributes: not keys
  if (final_byte == 'u') return KittyEvent(params, alt);
  if (final_byte == '_') return Win32Event(params);
  int mods = params.Modifiers() | (alt ? kModAlt : 0);
  const int type = params.Event();
  const bool track = kitty_mode_ || params.HasEvent();
  Extended key = KeyOfFinalLetter(final_byte, mods, kModShift);
  if (key == kNone && final_byte == 'Z') {
    if (track) event.Held = mods;
    if (type != kEventRelease) event.Code = Scan(0x0F);
    return event;
  }
  if (key == kNone &&
      (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@')) {
    const int number = params.Get(0, 0, 0);
    if (final_byte == '~' && number == kPasteBegin) {
      event.PasteMark = KeyEvent::Paste::Begin;
      return event;
    }
    // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~
    if (number == 27 && final_byte == '~' && params.fields.size() >= 3) {
      if (track) event.Held = mods;
      event.Code = CharacterKeyCode(static_cast<char32_t>(params.Get(2, 0, 0)), 0, 0, mods);
      return event;
    }
    if (final_byte == '^') mods |= kModCtrl;
    if (final_byte == '$') mods |= kModShift;
    if (final_byte == '@') mods |= kModCtrl | kModShift;
    if (number >= 0 && static_cast<std::size_t>(number) < kCsiNumberKeys.size()) {
      KeyWithMods entry = kCsiNumberKeys[static_cast<std::size_t>(number)];
      if (options_.ShiftedF11F12 && (number == 23 || number == 24))
        entry = {FKey(number - 22), kModShift};
      key = entry.key;
      mods |= entry.mods;
    }
  }
  if (track) event.Held = mods;
  if (type != kEventRelease) event.Code = ExtendedCode(key, mods);
  return event;
}

KeyEvent KeyDecoder::MouseReport(const Params& params, char final_byte) {
  // SGR report: CSI < button ; column ; row M (press) or m (release). The button number
  // carries the modifiers (4 Shift, 8 Alt, 16 Ctrl), motion (32) and the wheel (64).
  constexpr int kShiftBit = 4, kAltBit = 8, kCtrlBit = 16, kMotionBit = 32, kWheelBit = 64;
  const int code = params.Get(0, 0, -1);
  const int column = params.Get(1, 0, 0), row = params.Get(2, 0, 0);
  KeyEvent event;
  if (code < 0 || column < 1 || row < 1 || final_byte == 'm' || (code & kMotionBit)) return event;
  MouseEvent mouse;
  mouse.Column = column;
  mouse.Row = row;
  if (code & kShiftBit) mouse.Mods |= kModShift;
  if (code & kAltBit) mouse.Mods |= kModAlt;
  if (code & kCtrlBit) mouse.Mods |= kModCtrl;
  const int button = code & 3;
  if (code & kWheelBit) {
    if (button > 1 || code >= 128) return event;  // sideways wheel, extra buttons
    mouse.Kind = button == 0 ? MouseEvent::Action::WheelUp : MouseEvent::Action::WheelDown;
  } else {
    if (button == 3 || code >= 128) return event;
    mouse.Button = button;
  }
  event.Code = key::Mouse;
  event.Mouse = mouse;
  return event;
}

KeyEvent KeyDecoder::Ss3Event(const Params& params, char final_byte, bool alt) const {
  // Old xterms put the modifier straight after the O (ESC O 2 P); newer ones send 1;2.
  int modifier = params.fields.size() > 1 ? params.Get(1, 0, 1) : params.Get(0, 0, 1);
  int mods = std::max(modifier, 1) - 1;
  if (alt) mods |= kModAlt;
  const Extended key = KeyOfFinalLetter(final_byte, mods, kModCtrl);
  if (key != kNone) return KeyOnly(ExtendedCode(key, mods));
  if (final_byte == 'M') return KeyOnly(CharacterKeyCode(13, 0, 0, mods));  // keypad Enter
  if (final_byte == 'X') return KeyOnly(CharacterKeyCode('=', 0, 0, mods));
  // Application keypad: j * k + l , m - n . o / p-y 0-9
  if (final_byte >= 'j' && final_byte <= 'y') {
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return KeyOnly(
        CharacterKeyCode(static_cast<unsigned char>(kKeypad[final_byte - 'j']), 0, 0, mods));
  }
  return {};
}

KeyEvent KeyDecoder::KittyEvent(const Params& params, bool alt) const {
  const int code = params.Get(0, 0, 0);
  const int shifted = params.Get(0, 1, 0);
  const int base = params.Get(0, 2, 0);
  const int text = params.Get(2, 0, 0);
  const int mods = params.Modifiers() | (alt ? kModAlt : 0);
  const int type = params.Event();
  KeyEvent event;

  // Modifier keys themselves: they only change the shift state, which then comes from the
  // keys held on either side (the modifier field may or may not include the key's own change).
  if (code >= kKittyLeftShift && code <= kKittyRightMeta) {
    constexpr int kGroups[] = {kModShift, kModCtrl, kModAlt, 0, 0, 0};  // Super, Hyper, Meta
    const int index = code - kKittyLeftShift;
    event.SideKey = kGroups[index % 6];
    event.RightSide = index >= 6;
    event.SideDown = type != kEventRelease;
    event.FromSides = kModShift | kModCtrl | kModAlt;
    event.Held = mods;
    return event;
  }
  if (kitty_mode_ || params.HasEvent()) event.Held = mods;
  if (type == kEventRelease) return event;

  if (code >= kKittyKeypad0 && code <= kKittyKeypadBegin) {
    const int k = code - kKittyKeypad0;
    if (k <= 9) {
      event.Code = CharacterKeyCode('0' + k, 0, 0, mods & ~kModShift);
    } else if (k <= 17) {
      event.Code = CharacterKeyCode(static_cast<unsigned char>(kKittyKeypadChars[k - 10]), 0, 0,
                                    mods & ~kModShift);
    } else if (k <= 27) {
      event.Code = ExtendedCode(kKittyKeypadMoves[k - 18], mods);
    }
    return event;
  }
  if (code >= 0xE000 && code <= 0xF8FF) return event;  // other functional keys: no BIOS code
  event.Code = CharacterKeyCode(static_cast<char32_t>(code), static_cast<char32_t>(shifted),
                                static_cast<char32_t>(text), mods, static_cast<char32_t>(base));
  return event;
}

KeyEvent KeyDecoder::Win32Event(const Params& params) const {
  // CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _
  const int vk = params.Get(0, 0, 0);
  const int sc = params.Get(1, 0, 0);
  const int uc = params.Get(2, 0, 0);
  const bool down = params.Get(3, 0, 0) != 0;
  const int cs = params.Get(4, 0, 0);
  const int repeat = std::clamp(params.Get(5, 0, 1), 1, 64);
  constexpr int kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08,
                kShiftPressed = 0x10;
  constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
  constexpr int kRightShiftScan = 0x36;

  KeyEvent event;
  if (vk == kVkShift) {
    event.SideKey = kModShift;
    event.RightSide = sc == kRightShiftScan;
    event.SideDown = down;
    event.FromSides = kModShift;
  }
  const bool ctrl = vk == kVkControl ? down : (cs & (kLeftCtrl | kRightCtrl)) != 0;
  const bool alt = vk == kVkMenu ? down : (cs & (kLeftAlt | kRightAlt)) != 0;
  int mods = 0;
  if (cs & kShiftPressed) mods |= kModShift;
  if (ctrl) mods |= kModCtrl;
  if (alt) mods |= kModAlt;
  event.Held = mods;
  if (!down) return event;

  event.Repeat = repeat;
  const Extended key = vk >= 0 && vk < 256 ? kVirtualKeys[static_cast<std::size_t>(vk)] : kNone;
  const bool alt_gr = (cs & kRightAlt) && (cs & kLeftCtrl);
  if (key != kNone) {
    event.Code = ExtendedCode(key, mods);
  } else if (vk == 0x0D || vk == 0x09 || vk == 0x1B) {
    event.Code = CharacterKeyCode(static_cast<char32_t>(vk), 0, 0, mods);
  } else if (vk == 0x08) {
    event.Code = CharacterKeyCode(127, 0, 0, mods);
  } else if (uc >= 0x20 && (alt_gr || !(ctrl || alt))) {
    event.Code = UnicodeKey(static_cast<char32_t>(uc));
  } else if (alt && !alt_gr && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
    event.Code =
        CharacterKeyCode(static_cast<char32_t>(vk >= 'A' ? vk - 'A' + 'a' : vk), 0, 0, kModAlt);
  } else if (uc >= 1 && uc < 0x20) {
    event.Code = static_cast<uint16_t>(uc);  // Ctrl-letters arrive as their control character
  } else if (uc == 0 && ctrl && vk == 0x20) {
    event.Code = Scan(0x03);
  }
  return event;
}

}  // namespace vuvi
