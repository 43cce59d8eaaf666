#pragma once
// Turns the bytes a terminal sends into BIOS-style key codes (character, or scan code x 256)
// and follows the Shift, Ctrl and Alt keys where the terminal reports them.
//
// Understood: plain and control characters, UTF-8 or an 8-bit character set (converted to
// code page 437), ESC-prefixed Alt (also with a non-ASCII letter), the CSI and SS3
// sequences of xterm, VTE, tmux, GNU screen, rxvt, PuTTY and the Linux console with their
// modifier parameters, the kitty keyboard protocol (CSI ... u with event types, base-layout
// keys and modifier key events), win32-input-mode key records, bracketed paste and SGR mouse
// reports (mode 1006; a press or wheel turn becomes key::Mouse, releases are dropped, and an
// X10-style report is dropped whole). The
// terminal's answers to the start-up queries are reported separately and never become keys.
//
// Decoding is split in two: each step reads one key's bytes and describes it as a KeyEvent
// (DecodeStep, no state changed); Apply then folds the events into the key queue, the
// modifier state, the paste mode and the answers, in one place.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mouse.h"

namespace vuvi {

struct KeyDecoderOptions {
  // UTF-8 input; otherwise one byte per character, see HighBytes.
  bool Utf8 = true;
  // CSI 23~ and CSI 24~ are Shift-F1 and Shift-F2 (rxvt, Linux console) instead of F11, F12.
  bool ShiftedF11F12 = false;
  // Without UTF-8: the code page 437 character each byte 80h-FFh stands for in the terminal's
  // character set; 0 where it stands for none, and such a byte is ignored. 8-bit meta is not
  // read: Alt arrives as ESC + key (the console asks xterm for that with mode 1036).
  std::array<uint8_t, 128> HighBytes{};
};

// Answers of the terminal to the queries made at start-up.
enum class TerminalReply {
  KittyFlags,          // CSI ? flags u: the kitty keyboard protocol is there
  DeviceAttributes,    // CSI ? ... c: every terminal sends it, so it ends the queries
  SynchronizedOutput,  // CSI ? 2026 ; 1|2 $ y: mode 2026 can be switched
  CursorStyle,         // DCS 1 $ r Ps SP q ST: the cursor style (DECSCUSR) in use
};

// One step of decoding: what a complete key sequence (or part of pasted text) means.
struct KeyEvent {
  uint16_t Code = 0;  // the key, 0 = none
  int Repeat = 1;     // times the key was pressed (win32 records carry a count)
  // The kitty-style modifier bits (1 Shift, 2 Alt, 4 Ctrl) held now, when the event tells.
  std::optional<int> Held;
  // A modifier key itself went down or up: its kitty bit and side.
  int SideKey = 0;
  bool RightSide = false;
  bool SideDown = false;
  // Modifier groups whose held bit comes from the sides rather than from Held.
  int FromSides = 0;
  std::optional<TerminalReply> Reply;
  int ReplyValue = -1;  // the cursor style reported; -1: the terminal could not tell
  enum class Paste : uint8_t { None, Begin, End } PasteMark = Paste::None;
  bool RunawaySequence = false;     // the rest of an overlong sequence is to be skipped
  std::optional<MouseEvent> Mouse;  // a mouse press or wheel turn (Code is key::Mouse)
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {}) : options_(options) {}

  // Decodes as much of the input as is complete; an incomplete tail is kept.
  void Feed(std::string_view bytes);

  // True when the input ends in a sequence more bytes may complete: a lone Esc, the start of
  // an escape sequence, part of a UTF-8 character.
  bool HasPending() const { return !pending_.empty(); }

  // No more bytes are coming for the pending tail: a lone Esc becomes the Esc key, a broken
  // sequence is dropped.
  void Flush();

  bool HasKey() const { return !keys_.empty(); }
  std::optional<uint16_t> NextKey();
  // Drops every decoded key not taken yet (the shift state stays as it is).
  void DiscardKeys() {
    keys_.clear();
    mice_.clear();
  }
  // The mouse event that came with the last key::Mouse NextKey returned.
  const MouseEvent& LastMouse() const { return last_mouse_; }

  // BIOS shift-state bits held now, as far as the terminal reports them.
  uint8_t ShiftState() const { return shift_state_; }
  // True when the shift state changed since the last TakeShiftChange.
  bool ShiftChanged() const { return shift_changed_; }
  // True (once) when the shift state changed since the last call.
  bool TakeShiftChange();

  // Terminal answers in the order they arrived since the last call.
  std::vector<TerminalReply> TakeReplies();
  // The cursor style (DECSCUSR number) the terminal reported, once it did.
  std::optional<int> ReportedCursorStyle() const { return cursor_style_; }

  // Inside a bracketed paste, waiting for its end.
  bool InPaste() const { return in_paste_; }
  // The paste's end is not coming (the terminal lost it): what was taken stays pasted text,
  // and the bytes after it are keys again.
  void EndPaste();

  // With the kitty protocol on, every key event carries the modifiers held, so the shift
  // state follows them; in legacy mode only events with an event type do.
  void SetKittyMode(bool on) { kitty_mode_ = on; }

  // One decoding step over the start of in: the bytes it takes (0: incomplete, wait for
  // more) and what they mean. final: no more bytes are coming.
  struct Step {
    std::size_t Consumed = 0;
    KeyEvent Event;
  };
  Step DecodeStep(std::string_view in, bool final) const;

  // Takes one event into the key queue, the shift state, the paste mode and the answers.
  void Apply(const KeyEvent& event);

 private:
  struct Params;
  void Process(bool final);

  Step DecodeEscape(std::string_view in, bool final) const;
  // One character of the terminal's character set at in[0] (in[0] >= 80h): the code page 437
  // byte (0 when it has none) and its length; length 0 when incomplete.
  struct Character {
    std::size_t Length = 0;
    char32_t Unicode = 0;
    bool Valid = false;
  };
  Character DecodeCharacter(std::string_view in, bool final) const;
  // Parses the sequence that starts at in[0] (ESC [ or ESC O); alt adds the Alt modifier.
  Step DecodeSequence(std::string_view in, bool final, bool alt) const;
  KeyEvent CsiEvent(const Params& params, char final_byte, bool alt) const;
  KeyEvent Ss3Event(const Params& params, char final_byte, bool alt) const;
  KeyEvent KittyEvent(const Params& params, bool alt) const;
  KeyEvent Win32Event(const Params& params) const;
  static KeyEvent MouseReport(const Params& params, char final_byte);
  Step PasteStep(std::string_view in, bool final) const;
  // ESC P: the answer to a DECRQSS query, or else Alt-P.
  Step DecodeDeviceControl(std::string_view in, bool final) const;

  KeyDecoderOptions options_;
  std::string pending_;
  std::deque<uint16_t> keys_;
  std::deque<MouseEvent> mice_;  // one for each key::Mouse in keys_
  MouseEvent last_mouse_;
  std::vector<TerminalReply> replies_;
  std::optional<int> cursor_style_;
  bool kitty_mode_ = false;
  bool in_paste_ = false;
  bool skipping_sequence_ = false;
  uint8_t shift_state_ = 0;
  bool shift_changed_ = false;
  // Which modifier keys are held, by side, from modifier key events.
  bool left_shift_ = false, right_shift_ = false;
  bool left_ctrl_ = false, right_ctrl_ = false;
  bool left_alt_ = false, right_alt_ = false;
};

// The Alt key of a character: the scan code of the key it is on (x 256), for ASCII and for the
// Nordic and German letters; nothing for the rest.
std::optional<uint16_t> AltKeyOf(char32_t character);

}  // namespace vuvi
