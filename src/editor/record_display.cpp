/*
 * Paints the current user's values over the page template. ShowRecord makes a short-lived
 * RecordPainter. The painter draws the record number and the attribute markers, then the fields
 * listed by PageFields for the page in session.browse.ScreenPage. Page 1 adds the age, the days
 * left and four flag sets. Page 2 adds system and message totals. The standalone Show* functions
 * redraw single pieces after an edit. AgeFromBirthDate turns a two-digit-year MM-DD-YY birthday
 * and the clock into whole years, with 255 meaning none.
 */
#include "editor/record_display.h"

#include <string>

#include "editor/attribute_panel.h"
#include "editor/record_fields.h"
#include "input/calendar.h"
#include "input/value_format.h"
#include "screen/output.h"
#include "screen/pages.h"

namespace vuvi {
namespace {

constexpr uint8_t kMarkerSet = 0xFE;    // ■
constexpr uint8_t kMarkerClear = 0xFA;  // ·

std::string RightAligned(const std::string& text, size_t width) {
  // Pads on the left only. A longer text comes back whole, not cut; for example "42" at width 5
  // gives "   42".
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Reads a two-character part of a date text as a decimal number, 0 when it is none.
int DatePart(std::string_view text, size_t start) {
  std::string part(text.substr(start, 2));
  size_t first = part.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  int value = 0;
  for (size_t i = first; i < part.size(); ++i) {
    if (part[i] < '0' || part[i] > '9') return 0;
    value = value * 10 + (part[i] - '0');
  }
  return value;
}

// Holds references to the session and its screen for one ShowRecord call. It owns neither.
class RecordPainter {
 public:
  explicit RecordPainter(Session& session) : s_(session), screen_(session.screen) {}

  void TitleAndPanel(int page) {
    WriteAt(screen_, 11, 1, 0x0F, RightAligned(IntToStr(s_.browse.CurrentRecord), 5));
    for (const AttributeItem& item : AttributePanelItems(page)) {
      // The Deleted bit has its own label beside the marker. Bits kept in the extra record show
      // "-" when the user has none.
      if (!item.InExtra && item.Bit == attrib::kDeleted) {
        ShowDeletedMark(s_);
      } else if (item.InExtra && !s_.store.HasExtra()) {
        WriteAt(screen_, 78, item.Row, kValueAttr, "-");
      } else {
        ShowMarker(screen_, item.Row, AttributeIsSet(s_, item));
      }
    }
  }

  void Fields(int page) {
    for (const RecordField& field : PageFields(page)) ShowField(s_, field, kValueAttr);
  }

  void PageOne() {
    Fields(1);
    ShowAge(s_);
    ShowDaysLeft(s_);
    for (int set = 0; set < 4; ++set) {
      WriteAt(screen_, 68, 18 + set, kValueAttr, FlagsToText(s_.store.User.Flags(set)));
    }
  }

  void PageTwo() {
    Fields(2);

    // Blanks the whole width first, so a shorter value does not leave the tail of the previous
    // one.
    auto total = [&](int row, int width, const std::string& text) {
      WriteAt(screen_, 37, row, 0x07, std::string(width, ' '));
      WriteAt(screen_, 37, row, 0x07, text);
    };
    total(19, 10, IntToStr(s_.bbs.SysInfo.TotalCalls()));
    total(20, 35, s_.bbs.SysInfo.LastCaller());
    total(21, 5, IntToStr(s_.bbs.MsgInfo.TotalMsgs()));
    total(22, 12, IntToStr(s_.bbs.MsgInfo.LowMsg()) + " - " + IntToStr(s_.bbs.MsgInfo.HighMsg()));
  }

 private:
  Session& s_;
  Screen& screen_;
};

}  // namespace

void ShowMarker(Screen& screen, int row, bool set) {
  WriteAt(screen, 78, row, kValueAttr,
          std::string(1, static_cast<char>(set ? kMarkerSet : kMarkerClear)));
}

uint8_t AgeFromBirthDate(Clock& clock, std::string_view text) {
  // At least 8 characters are required, so every DatePart read stays inside the text. A '?'
  // anywhere means the birthday is unknown.
  if (text.find('?') != std::string_view::npos || text.size() < 8) return 255;
  const int mm = DatePart(text, 0);
  const int dd = DatePart(text, 3);
  const int yy = DatePart(text, 6);
  if (mm < 1 || mm > 12 || yy < 1 || yy > 99 || dd < 1 || dd > 31) return 255;
  const DateTime today = clock.Now();
  // The two-digit year counts from 1900. Starting one year short, birth year 70 with a Year of
  // 2000 gives 100 - 70 - 1 = 29. That becomes 30 once today's month and day reach the birthday. A
  // negative result gives 255.
  int age = (today.Year - 1900) - yy - 1;
  if (today.Month > mm || (today.Month == mm && today.Day >= dd)) ++age;
  return (age >= 0 && age <= 255) ? static_cast<uint8_t>(age) : 255;
}

std::string AgeText(Clock& clock, std::string_view birthDate) {
  std::string text = RightAligned(IntToStr(AgeFromBirthDate(clock, birthDate)), 3);
  return text == "255" ? "???" : text;
}

std::string DaysLeftText(Clock& clock, std::string_view expireDate) {
  const uint16_t days = DaysLeft(clock, expireDate);
  return days < 10000 ? RightAligned(IntToStr(days), 4) : "????";
}

void ShowScreenPage(Session& session, int page) {
  // Stored first because ShowRecord picks the page's values from ScreenPage.
  session.browse.ScreenPage = static_cast<uint8_t>(page);
  ShowPage(session.screen, page, UsersOnDisk(session));
  ShowRecord(session);
}

void ShowDeletedMark(Session& session) {
  const bool deleted = session.store.User.HasAttrib(attrib::kDeleted);
  WriteAt(session.screen, 60, 2, deleted ? 0x0C : 0x0B, "Deleted");
  ShowMarker(session.screen, 2, deleted);
}

void ShowAge(Session& session) {
  // Clears the 3 cells before writing, as ShowDaysLeft does with its 4.
  WriteAt(session.screen, 44, 12, kValueAttr, "   ");
  WriteAt(session.screen, 44, 12, kValueAttr,
          AgeText(session.screen.clock, session.store.Extra.BirthDate()));
}

void ShowDaysLeft(Session& session) {
  WriteAt(session.screen, 44, 13, kValueAttr, "    ");
  WriteAt(session.screen, 44, 13, kValueAttr,
          DaysLeftText(session.screen.clock, session.store.Extra.ExpireDate()));
}

void ShowRecord(Session& session) {
  RecordPainter painter(session);
  painter.TitleAndPanel(session.browse.ScreenPage);
  // Any other page number gets only the record number and the attribute panel.
  if (session.browse.ScreenPage == 1) {
    painter.PageOne();
  } else if (session.browse.ScreenPage == 2) {
    painter.PageTwo();
  }
}

}  // namespace vuvi
