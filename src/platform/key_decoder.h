#pragma once
// Turns the bytes a terminal sends into BIOS-style key codes (character, or scan code x 256)
// and follows the Shift, Ctrl and Alt keys where the terminal reports them.
//
// Understood: plain and control characters, UTF-8 (converted to code page 437), ESC-prefixed
// and 8-bit Alt, the CSI and SS3 sequences of xterm, VTE, tmux, GNU screen, rxvt, PuTTY and
// the Linux console with their modifier parameters, the kitty keyboard protocol (CSI ... u
// with event types and modifier key events) and win32-input-mode key records. The terminal's
// answers to the start-up queries are reported separately and never become keys.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vuvi {

struct KeyDecoderOptions {
  // UTF-8 input; otherwise a byte with the high bit set is Alt plus the 7-bit key.
  bool Utf8 = true;
  // CSI 23~ and CSI 24~ are Shift-F1 and Shift-F2 (rxvt, Linux console) instead of F11, F12.
  bool ShiftedF11F12 = false;
};

// Answers of the terminal to the queries made at start-up.
enum class TerminalReply { KittyFlags, DeviceAttributes };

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

  // BIOS shift-state bits held now, as far as the terminal reports them.
  uint8_t ShiftState() const { return shift_state_; }
  // True (once) when the shift state changed since the last call.
  bool TakeShiftChange();

  // Terminal answers in the order they arrived since the last call.
  std::vector<TerminalReply> TakeReplies();

  // With the kitty protocol on, every key event carries the modifiers held, so the shift
  // state follows them; in legacy mode only events with an event type do.
  void SetKittyMode(bool on) { kitty_mode_ = on; }

 private:
  struct Params;
  enum Extended : int;
  static Extended KeyOfFinalLetter(char final_byte, int& mods, int lower_case_arrow_mods);

  void Process(bool final);
  std::size_t DecodeOne(std::string_view in, bool final);
  std::size_t DecodeEscape(std::string_view in, bool final);
  std::size_t DecodeUtf8(std::string_view in, bool final);
  // Parses the sequence that starts at in[0] (ESC [ or ESC O); alt adds the Alt modifier.
  std::size_t DecodeSequence(std::string_view in, bool final, bool alt);
  void DispatchCsi(const Params& params, char final_byte, bool alt);
  void DispatchSs3(const Params& params, char final_byte, bool alt);
  void DispatchKitty(const Params& params, bool alt);
  void DispatchWin32(const Params& params);

  void EmitChar(uint8_t byte);
  void EmitAltChar(uint8_t byte);
  void EmitUnicode(char32_t character);
  void EmitExtended(Extended key, int modifiers, int event, bool track);
  // A character key with kitty-style modifier bits; shifted and text may be 0.
  void EmitCharacterKey(char32_t code, char32_t shifted, char32_t text, int modifiers);
  void Push(uint16_t code);

  // Shift-state tracking from kitty-style modifier bits (1 Shift, 2 Alt, 4 Ctrl).
  void ApplyModifiers(int modifiers);
  void SetShiftState(uint8_t state);

  KeyDecoderOptions options_;
  std::string pending_;
  std::deque<uint16_t> keys_;
  std::vector<TerminalReply> replies_;
  bool kitty_mode_ = false;
  bool skipping_sequence_ = false;
  uint8_t shift_state_ = 0;
  bool shift_changed_ = false;
  // Which Shift key is held, from modifier key events.
  bool left_shift_ = false;
  bool right_shift_ = false;
  bool left_ctrl_ = false, right_ctrl_ = false;
  bool left_alt_ = false, right_alt_ = false;
};

}  // namespace vuvi
