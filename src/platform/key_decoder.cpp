#include "platform/key_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/console.h"
#include "platform/cp437.h"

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
constexpr int kKittyLeftShift = 57441, kKittyLeftCtrl = 57442, kKittyLeftAlt = 57443;
constexpr int kKittyRightShift = 57447, kKittyRightCtrl = 57448, kKittyRightAlt = 57449;
constexpr int kKittyKeypad0 = 57399, kKittyKeypadBegin = 57427;

uint16_t Scan(int scan) {
  return static_cast<uint16_t>(scan << 8);
}

// The PC scan code of a letter or digit key, for the Alt combinations.
std::optional<uint16_t> AltCode(uint8_t c) {
  static constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return Scan(kLetterScan[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Scan(kLetterScan[c - 'A']);
  if (c >= '1' && c <= '9') return Scan(0x78 + (c - '1'));
  switch (c) {
    case '0':
      return Scan(0x81);
    case '-':
      return Scan(0x82);
    case '=':
      return Scan(0x83);
    case '[':
      return Scan(0x1A);
    case ']':
      return Scan(0x1B);
    case ';':
      return Scan(0x27);
    case '\'':
      return Scan(0x28);
    case '`':
      return Scan(0x29);
    case '\\':
      return Scan(0x2B);
    case ',':
      return Scan(0x33);
    case '.':
      return Scan(0x34);
    case '/':
      return Scan(0x35);
    case ' ':
      return uint16_t{' '};
    case 0x7F:
    case 0x08:
      return Scan(0x0E);  // Alt-Backspace
    case 0x0D:
      return Scan(0x1C);  // Alt-Enter
    case 0x09:
      return Scan(0xA5);  // Alt-Tab
    case kEsc:
      return Scan(0x01);  // Alt-Esc
    default:
      return std::nullopt;
  }
}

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

}  // namespace

// Extended keys and their codes plain, with Shift, with Ctrl, with Alt.
enum KeyDecoder::Extended : int {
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

namespace {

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

}  // namespace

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
    std::size_t used = DecodeOne(std::string_view(pending_).substr(pos), final);
    if (used == 0) break;  // incomplete: wait for more bytes
    pos += used;
  }
  pending_.erase(0, pos);
}

std::size_t KeyDecoder::DecodeOne(std::string_view in, bool final) {
  const uint8_t b = static_cast<uint8_t>(in[0]);
  if (skipping_sequence_) {
    // The rest of an overlong sequence: parameters and intermediates up to its final byte.
    if (b >= 0x20 && b <= 0x3F) return 1;
    skipping_sequence_ = false;
    if (b >= 0x40 && b <= 0x7E) return 1;
  }
  if (b == kEsc) return DecodeEscape(in, final);
  if (b < 0x80) {
    EmitChar(b);
    return 1;
  }
  if (options_.Utf8) return DecodeUtf8(in, final);
  EmitAltChar(b & 0x7F);
  return 1;
}

std::size_t KeyDecoder::DecodeUtf8(std::string_view in, bool final) {
  const uint8_t lead = static_cast<uint8_t>(in[0]);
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
    return 1;  // not a lead byte: dropped
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return final ? in.size() : 0;
    const uint8_t c = static_cast<uint8_t>(in[i]);
    const uint8_t lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) return i;  // broken character: dropped up to the offending byte
    value = (value << 6) | (c & 0x3F);
  }
  EmitUnicode(value);
  return length;
}

std::size_t KeyDecoder::DecodeEscape(std::string_view in, bool final) {
  if (in.size() == 1) {
    if (!final) return 0;
    Push(kEsc);
    return 1;
  }
  const uint8_t c = static_cast<uint8_t>(in[1]);
  if (c == '[' || c == 'O') return DecodeSequence(in, final, false);
  if (c == kEsc) {
    // ESC ESC [ ... is an Alt-modified sequence in some terminals; otherwise two Escs.
    if (in.size() == 2 && !final) return 0;
    if (in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
      std::size_t used = DecodeSequence(in.substr(1), final, true);
      return used == 0 ? 0 : used + 1;
    }
    Push(kEsc);
    return 1;
  }
  if (c >= 0x80) {
    Push(kEsc);  // Alt with a non-ASCII key has no code: the Esc stands alone
    return 1;
  }
  EmitAltChar(c);
  return 2;
}

std::size_t KeyDecoder::DecodeSequence(std::string_view in, bool final, bool alt) {
  const bool csi = in[1] == '[';
  std::size_t i = 2;
  // Linux console F1-F5: ESC [ [ A .. ESC [ [ E.
  if (csi && in.size() > 2 && in[2] == '[') {
    if (in.size() == 3) return final ? 3 : 0;
    const char c = in[3];
    if (c >= 'A' && c <= 'E') {
      EmitExtended(static_cast<Extended>(kF1 + (c - 'A')), alt ? kModAlt : 0, kEventPress, false);
      return 4;
    }
    return (static_cast<uint8_t>(c) >= 0x40 && static_cast<uint8_t>(c) <= 0x7E) ? 4 : 3;
  }
  for (; i < in.size() && i < kMaxSequence; ++i) {
    const uint8_t c = static_cast<uint8_t>(in[i]);
    if (c >= 0x30 && c <= 0x3F) continue;  // parameter bytes
    // '$' ends rxvt's shifted keys (ESC [ 2 $); other intermediates are skipped.
    if (c >= 0x20 && c <= 0x2F && c != '$') continue;
    if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      // Intermediates are not part of any key sequence we know; keep the parameter bytes.
      std::string_view body = in.substr(2, i - 2);
      std::size_t params_end = 0;
      while (params_end < body.size() && static_cast<uint8_t>(body[params_end]) >= 0x30)
        ++params_end;
      const bool has_intermediates = params_end != body.size();
      Params params = Params::Parse(body.substr(0, params_end));
      if (!has_intermediates) {
        if (csi) {
          DispatchCsi(params, static_cast<char>(c), alt);
        } else {
          DispatchSs3(params, static_cast<char>(c), alt);
        }
      }
      return i + 1;
    }
    // A control byte inside a sequence: the sequence is broken; drop what came before it.
    return i;
  }
  if (i >= kMaxSequence) {
    skipping_sequence_ = true;  // runaway sequence: dropped up to its end
    return i;
  }
  if (!final) return 0;
  // Nothing more is coming: ESC [ and ESC O alone are Alt-[ and Alt-O; a cut-off sequence is
  // dropped rather than typed.
  if (in.size() == 2) {
    Push(csi ? Scan(0x1A) : Scan(0x18));
  }
  return in.size();
}

// The cursor and function keys named by the final letter of a CSI or SS3 sequence. rxvt's
// lower-case arrows carry a modifier of their own (Shift after CSI, Ctrl after SS3), added to
// mods.
KeyDecoder::Extended KeyDecoder::KeyOfFinalLetter(char final_byte, int& mods,
                                                  int lower_case_arrow_mods) {
  switch (final_byte) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    case 'a':
      mods |= lower_case_arrow_mods;
      return kUp;
    case 'b':
      mods |= lower_case_arrow_mods;
      return kDown;
    case 'c':
      mods |= lower_case_arrow_mods;
      return kRight;
    case 'd':
      mods |= lower_case_arrow_mods;
      return kLeft;
    default:
      return kNone;
  }
}

void KeyDecoder::DispatchCsi(const Params& params, char final_byte, bool alt) {
  if (params.prefix == '?') {
    if (final_byte == 'u') replies_.push_back(TerminalReply::KittyFlags);
    if (final_byte == 'c') replies_.push_back(TerminalReply::DeviceAttributes);
    return;
  }
  if (params.prefix != 0) return;  // secondary attributes, mouse reports: not keys
  if (final_byte == 'u') {
    DispatchKitty(params, alt);
    return;
  }
  if (final_byte == '_') {
    DispatchWin32(params);
    return;
  }
  int mods = params.Modifiers() | (alt ? kModAlt : 0);
  const int event = params.Event();
  const bool track = kitty_mode_ || params.HasEvent();
  Extended key = KeyOfFinalLetter(final_byte, mods, kModShift);
  if (key == kNone) switch (final_byte) {
      case 'Z':
        if (track) ApplyModifiers(mods);
        if (event != kEventRelease) Push(Scan(0x0F));
        return;
      case '~':
      case '^':
      case '$':
      case '@': {
        const int number = params.Get(0, 0, 0);
        // xterm's modifyOtherKeys: CSI 27 ; mods ; code ~
        if (number == 27 && final_byte == '~' && params.fields.size() >= 3) {
          if (track) ApplyModifiers(mods);
          EmitCharacterKey(static_cast<char32_t>(params.Get(2, 0, 0)), 0, 0, mods);
          return;
        }
        if (final_byte == '^') mods |= kModCtrl;
        if (final_byte == '$') mods |= kModShift;
        if (final_byte == '@') mods |= kModCtrl | kModShift;
        switch (number) {
          case 1:
          case 7:
            key = kHome;
            break;
          case 2:
            key = kIns;
            break;
          case 3:
            key = kDel;
            break;
          case 4:
          case 8:
            key = kEnd;
            break;
          case 5:
            key = kPgUp;
            break;
          case 6:
            key = kPgDn;
            break;
          case 11:
          case 12:
          case 13:
          case 14:
          case 15:
            key = static_cast<Extended>(kF1 + number - 11);
            break;
          case 17:
          case 18:
          case 19:
          case 20:
          case 21:
            key = static_cast<Extended>(kF6 + number - 17);
            break;
          case 23:
          case 24:
            if (options_.ShiftedF11F12) {
              key = static_cast<Extended>(kF1 + number - 23);
              mods |= kModShift;
            } else {
              key = number == 23 ? kF11 : kF12;
            }
            break;
          // F13-F20 of VT220-style keyboards: Shift-F3 .. Shift-F10 of a PC keyboard.
          case 25:
          case 26:
            key = static_cast<Extended>(kF3 + number - 25), mods |= kModShift;
            break;
          case 28:
          case 29:
            key = static_cast<Extended>(kF5 + number - 28), mods |= kModShift;
            break;
          case 31:
          case 32:
          case 33:
          case 34:
            key = static_cast<Extended>(kF7 + number - 31), mods |= kModShift;
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  if (key == kNone) {
    if (track) ApplyModifiers(mods);
    return;
  }
  EmitExtended(key, mods, event, track);
}

void KeyDecoder::DispatchSs3(const Params& params, char final_byte, bool alt) {
  // Old xterms put the modifier straight after the O (ESC O 2 P); newer ones send 1;2.
  int modifier = params.fields.size() > 1 ? params.Get(1, 0, 1) : params.Get(0, 0, 1);
  int mods = std::max(modifier, 1) - 1;
  if (alt) mods |= kModAlt;
  Extended key = KeyOfFinalLetter(final_byte, mods, kModCtrl);
  if (key == kNone) switch (final_byte) {
      case 'M':
        EmitCharacterKey(13, 0, 0, mods);
        return;  // keypad Enter
      case 'X':
        EmitCharacterKey('=', 0, 0, mods);
        return;
      default:
        // Application keypad: j * k + l , m - n . o / p-y 0-9
        if (final_byte >= 'j' && final_byte <= 'y') {
          static constexpr char kKeypad[] = "*+,-./0123456789";
          EmitCharacterKey(static_cast<unsigned char>(kKeypad[final_byte - 'j']), 0, 0, mods);
        }
        return;
    }
  EmitExtended(key, mods, kEventPress, false);
}

void KeyDecoder::DispatchKitty(const Params& params, bool alt) {
  const int code = params.Get(0, 0, 0);
  const int shifted = params.Get(0, 1, 0);
  const int text = params.Get(2, 0, 0);
  int mods = params.Modifiers() | (alt ? kModAlt : 0);
  const int event = params.Event();
  const bool track = kitty_mode_ || params.HasEvent();

  // Modifier keys themselves: they only change the shift state.
  if (code >= kKittyLeftShift && code <= kKittyLeftShift + 11) {
    const bool down = event != kEventRelease;
    switch (code) {
      case kKittyLeftShift:
        left_shift_ = down;
        break;
      case kKittyRightShift:
        right_shift_ = down;
        break;
      case kKittyLeftCtrl:
        left_ctrl_ = down;
        break;
      case kKittyRightCtrl:
        right_ctrl_ = down;
        break;
      case kKittyLeftAlt:
        left_alt_ = down;
        break;
      case kKittyRightAlt:
        right_alt_ = down;
        break;
      default:
        break;
    }
    // The modifier field should already include this key's own change; make sure it does.
    mods &= ~(kModShift | kModCtrl | kModAlt);
    if (left_shift_ || right_shift_) mods |= kModShift;
    if (left_ctrl_ || right_ctrl_) mods |= kModCtrl;
    if (left_alt_ || right_alt_) mods |= kModAlt;
    ApplyModifiers(mods);
    return;
  }
  if (track) ApplyModifiers(mods);
  if (event == kEventRelease) return;

  Extended key = kNone;
  if (code >= kKittyKeypad0 && code <= kKittyKeypadBegin) {
    const int k = code - kKittyKeypad0;
    if (k <= 9) {
      EmitCharacterKey('0' + k, 0, 0, mods & ~kModShift);
      return;
    }
    static constexpr char kKeypadChars[] = "./*-+\r=,";  // 57409 .. 57416
    if (k <= 17) {
      EmitCharacterKey(static_cast<unsigned char>(kKeypadChars[k - 10]), 0, 0, mods & ~kModShift);
      return;
    }
    static constexpr Extended kKeypadMoves[] = {kLeft, kRight, kUp,  kDown, kPgUp,
                                                kPgDn, kHome,  kEnd, kIns,  kDel};
    if (k <= 27) key = kKeypadMoves[k - 18];
  }
  if (key != kNone) {
    EmitExtended(key, mods, event, false);
    return;
  }
  if (code >= 0xE000 && code <= 0xF8FF) return;  // other functional keys: no BIOS code
  EmitCharacterKey(static_cast<char32_t>(code), static_cast<char32_t>(shifted),
                   static_cast<char32_t>(text), mods);
}

void KeyDecoder::DispatchWin32(const Params& params) {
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

  if (vk == kVkShift) {
    if (sc == 0x36) {
      right_shift_ = down;
    } else {
      left_shift_ = down;
    }
  }
  int mods = 0;
  const bool shift = vk == kVkShift ? (left_shift_ || right_shift_) : (cs & kShiftPressed) != 0;
  const bool ctrl = vk == kVkControl ? down : (cs & (kLeftCtrl | kRightCtrl)) != 0;
  const bool alt = vk == kVkMenu ? down : (cs & (kLeftAlt | kRightAlt)) != 0;
  if (shift) mods |= kModShift;
  if (ctrl) mods |= kModCtrl;
  if (alt) mods |= kModAlt;
  ApplyModifiers(mods);
  if (!down) return;

  Extended key = kNone;
  if (vk >= 0x70 && vk <= 0x7B) key = static_cast<Extended>(kF1 + vk - 0x70);
  switch (vk) {
    case 0x21:
      key = kPgUp;
      break;
    case 0x22:
      key = kPgDn;
      break;
    case 0x23:
      key = kEnd;
      break;
    case 0x24:
      key = kHome;
      break;
    case 0x25:
      key = kLeft;
      break;
    case 0x26:
      key = kUp;
      break;
    case 0x27:
      key = kRight;
      break;
    case 0x28:
      key = kDown;
      break;
    case 0x2D:
      key = kIns;
      break;
    case 0x2E:
      key = kDel;
      break;
    default:
      break;
  }
  for (int i = 0; i < repeat; ++i) {
    if (key != kNone) {
      EmitExtended(key, mods, kEventPress, false);
      continue;
    }
    switch (vk) {
      case 0x0D:
        EmitCharacterKey(13, 0, 0, mods);
        continue;
      case 0x09:
        EmitCharacterKey(9, 0, 0, mods);
        continue;
      case 0x08:
        EmitCharacterKey(127, 0, 0, mods);
        continue;
      case 0x1B:
        EmitCharacterKey(27, 0, 0, mods);
        continue;
      default:
        break;
    }
    const bool alt_gr = (cs & kRightAlt) && (cs & kLeftCtrl);
    if (uc >= 0x20 && (alt_gr || !(ctrl || alt))) {
      EmitUnicode(static_cast<char32_t>(uc));
    } else if (alt && !alt_gr && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
      EmitCharacterKey(static_cast<char32_t>(vk >= 'A' ? vk - 'A' + 'a' : vk), 0, 0, kModAlt);
    } else if (uc >= 1 && uc < 0x20) {
      Push(static_cast<uint16_t>(uc));  // Ctrl-letters arrive as their control character
    } else if (uc == 0 && ctrl && vk == 0x20) {
      Push(Scan(0x03));
    }
  }
}

void KeyDecoder::EmitChar(uint8_t byte) {
  switch (byte) {
    case 0x00:
      Push(Scan(0x03));
      return;  // Ctrl-@ / Ctrl-Space
    case 0x7F:
      Push(0x08);
      return;  // Backspace as most terminals send it
    default:
      Push(byte);
      return;
  }
}

void KeyDecoder::EmitAltChar(uint8_t byte) {
  if (std::optional<uint16_t> code = AltCode(byte)) Push(*code);
}

void KeyDecoder::EmitUnicode(char32_t character) {
  std::optional<uint8_t> byte = UnicodeToCp437(character);
  // The symbols of the control positions would act as control keys: not typed.
  if (!byte || *byte < 0x20) return;
  Push(*byte);
}

void KeyDecoder::EmitExtended(Extended key, int mods, int event, bool track) {
  if (track) ApplyModifiers(mods);
  if (event == kEventRelease || key == kNone) return;
  const ExtendedCodes& codes = kExtendedCodes[key];
  uint8_t scan = codes.plain;
  if (mods & kModAlt) {
    scan = codes.alt;
  } else if (mods & kModCtrl) {
    scan = codes.ctrl;
  } else if (mods & kModShift) {
    scan = codes.shift;
  }
  Push(Scan(scan));
}

void KeyDecoder::EmitCharacterKey(char32_t code, char32_t shifted, char32_t text, int mods) {
  if (mods & (kModSuper | kModHyper | kModMeta)) return;  // the desktop's keys, not ours
  const bool shift = mods & kModShift, ctrl = mods & kModCtrl, alt = mods & kModAlt;
  switch (code) {
    case 13:
      Push(alt ? Scan(0x1C) : ctrl ? 0x0A : 0x0D);
      return;
    case 9:
      Push(alt ? Scan(0xA5) : ctrl ? Scan(0x94) : shift ? Scan(0x0F) : 0x09);
      return;
    case 8:
    case 127:
      Push(alt ? Scan(0x0E) : ctrl ? 0x7F : 0x08);
      return;
    case 27:
      Push(alt ? Scan(0x01) : 0x1B);
      return;
    default:
      break;
  }
  if (alt && code < 0x80) {
    EmitAltChar(static_cast<uint8_t>(code));
    return;
  }
  if (alt) return;
  if (ctrl) {
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) {
      Push(static_cast<uint16_t>(code & 0x1F));
    } else if (code == ' ' || code == '@' || code == '2') {
      Push(Scan(0x03));
    } else if (code == '[' || code == '\\' || code == ']' || code == '^' || code == '_') {
      Push(static_cast<uint16_t>(code & 0x1F));
    } else if (code == '6') {
      Push(0x1E);
    } else if (code == '-') {
      Push(0x1F);
    }
    return;
  }
  char32_t typed = text;
  if (typed == 0) {
    typed = shift ? (shifted != 0 ? shifted : UsShifted(code)) : code;
    const bool letter = (typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z');
    if ((mods & kModCapsLock) && letter) typed ^= 0x20;
  }
  if (typed < 0x20 || typed == 0x7F) return;
  if (typed < 0x80) {
    Push(static_cast<uint16_t>(typed));
  } else {
    EmitUnicode(typed);
  }
}

void KeyDecoder::Push(uint16_t code) {
  keys_.push_back(code);
}

void KeyDecoder::ApplyModifiers(int mods) {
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
  SetShiftState(state);
}

void KeyDecoder::SetShiftState(uint8_t state) {
  if (state != shift_state_) shift_changed_ = true;
  shift_state_ = state;
}

}  // namespace vuvi
