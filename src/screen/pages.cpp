/*
 * Draws a record page by decoding a crunched image into the virtual screen, then writes the record
 * count, the clock and the bottom title over it. ShowClock and ShowKeyBar each remember in the
 * Screen what they last drew (LastClockMinute, LastKeyBar) and skip the write when nothing
 * changed. That is why ShowPage resets the clock's memory after the image has overwritten row 1.
 */
#include "screen/pages.h"

#include <array>
#include <string>

#include "platform/key_codes.h"
#include "platform/text.h"
#include "screen/output.h"
#include "screen/page_images.h"

namespace vuvi {

namespace {

constexpr uint8_t kClockAttr = 0x0D;
constexpr uint8_t kCounterAttr = 0x0F;
constexpr uint8_t kFrameAttr = 0x0A;
constexpr uint8_t kTitleAttr = 0x0D;
constexpr uint8_t kKeyBarAttr = 0x70;

// "╚═════╡" and "╞═════╝" round the program title on row 24.
constexpr std::string_view kBottomLeft = "\xC8\xCD\xCD\xCD\xCD\xCD\xB5";
constexpr std::string_view kBottomRight = "\xC6\xCD\xCD\xCD\xCD\xCD\xBC";

}  // namespace

std::optional<uint16_t> KeyBarKeyAt(const Screen& screen, uint8_t bar, int column) {
  if (bar < 1 || bar > screen.KeyBars.size()) return std::nullopt;
  return KeyBarKeyAt(screen.KeyBars[bar - 1], column);
}

void UncrunchScreen(Screen& screen, std::span<const uint8_t> image) {
  constexpr size_t kCellCount = kScreenColumns * kScreenRows;
  uint8_t attr = 0x00;
  size_t cell = 0;       // next cell to write
  size_t lineStart = 0;  // first cell of the row the current line began on
  auto put = [&](uint8_t ch) {
    // Cells past the end of the screen are dropped: an image never writes outside it.
    if (cell < kCellCount) screen.Video.Cells[cell] = Cell{ch, attr};
    ++cell;
  };
  for (size_t i = 0; i < image.size(); ++i) {
    const uint8_t code = image[i];
    // Codes 0-15 replace the low four bits of the attribute and keep bits 4-6; codes 16-23 put
    // code minus 16 into bits 4-6 and keep the rest; code 27 flips bit 7.
    if (code <= 15) {
      attr = static_cast<uint8_t>((attr & 0x70) | code);
    } else if (code <= 23) {
      attr = static_cast<uint8_t>((attr & 0x8F) | ((code - 16) << 4));
    } else if (code == 24) {
      // A line break goes to the row after the one the line began on, not after where writing
      // stopped, so a line that wrapped still ends on its planned row.
      lineStart += kScreenColumns;
      cell = lineStart;
    } else if (code == 25) {
      if (i + 1 >= image.size()) break;
      // The count byte is one less than the run: 25 followed by 3 writes four blanks. A code cut
      // off at the end of the image stops decoding.
      for (int n = image[++i]; n >= 0; --n) put(' ');
    } else if (code == 26) {
      if (i + 2 >= image.size()) break;
      const int n = image[++i];
      const uint8_t ch = image[++i];
      for (int k = n; k >= 0; --k) put(ch);
    } else if (code == 27) {
      attr ^= 0x80;
    } else {
      put(code);
    }
  }
}

void ShowPage(Screen& screen, int page, uint32_t recordCount) {
  if (page == 2) {
    UncrunchScreen(screen, kPage2Image);
  } else {
    UncrunchScreen(screen, kPage1Image);
  }
  // No minute is 61, so the next ShowClock always redraws the clock that the image has just
  // covered.
  screen.LastClockMinute = 61;
  ShowClock(screen);
  WriteAt(screen, 17, 1, kCounterAttr, std::to_string(recordCount));
  WriteAt(screen, 1, 24, kFrameAttr, kBottomLeft);
  WriteAt(screen, 8, 24, kTitleAttr, kProgramTitle);
  WriteAt(screen, 74, 24, kFrameAttr, kBottomRight);
}

void ShowClock(Screen& screen) {
  const DateTime now = screen.clock.Now();
  if (now.Minute == screen.LastClockMinute) return;
  screen.LastClockMinute = static_cast<uint16_t>(now.Minute);
  const std::string year = std::to_string(now.Year);
  WriteAt(screen, 31, 1, kClockAttr, TwoDigits(static_cast<uint16_t>(now.Day)));
  WriteAt(screen, 34, 1, kClockAttr, TwoDigits(static_cast<uint16_t>(now.Month)));
  // Only the last two digits of the year are shown.
  WriteAt(screen, 37, 1, kClockAttr, year.size() > 2 ? year.substr(2) : std::string());
  WriteAt(screen, 41, 1, kClockAttr, TwoDigits(static_cast<uint16_t>(now.Hour)));
  WriteAt(screen, 44, 1, kClockAttr, TwoDigits(static_cast<uint16_t>(now.Minute)));
}

void ShowKeyBar(Screen& screen, uint8_t bar) {
  if (bar == screen.LastKeyBar) return;
  if (bar >= 1 && bar <= screen.KeyBars.size()) {
    WriteAt(screen, 1, kScreenRows, kKeyBarAttr, KeyBarText(screen.KeyBars[bar - 1]));
  }
  screen.LastKeyBar = bar;
}

bool ShiftKeysDown(Screen& screen, uint8_t mask) {
  return (screen.console.ShiftState() & mask) != 0;
}

}  // namespace vuvi
