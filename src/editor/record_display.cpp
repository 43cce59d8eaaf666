#include "editor/record_display.h"

#include <string>

#include "input/calendar.h"
#include "input/value_format.h"
#include "screen/output.h"

namespace vuvi {
namespace {

constexpr uint8_t kValueAttr = 0x0E;
constexpr uint8_t kMarkerSet = 0xFE;    // ■
constexpr uint8_t kMarkerClear = 0xFA;  // ·

std::string RightAligned(const std::string& text, size_t width) {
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

class RecordPainter {
 public:
  explicit RecordPainter(Session& session) : s_(session), screen_(session.screen) {}

  void UserValue(int column, int row, int width, const std::string& text) {
    WriteAt(screen_, column, row, kValueAttr, std::string(width, ' '));
    WriteAt(screen_, column, row, kValueAttr, text);
  }

  // A value of the extra record: dashes across its area when the user has none.
  void ExtraValue(int column, int row, int width, const std::string& text) {
    if (!s_.HasExtra()) {
      WriteAt(screen_, column, row, kValueAttr, std::string(width, '-'));
      return;
    }
    UserValue(column, row, width, text);
  }

  void Marker(int row, bool set) { ShowMarker(screen_, row, set); }

  void ExtraMarker(int row, uint16_t bit) {
    if (!s_.HasExtra()) {
      WriteAt(screen_, 78, row, kValueAttr, "-");
      return;
    }
    Marker(row, (s_.Extra.Attrib2() & bit) != 0);
  }

  void TitleAndPanel() {
    const UserRecord& u = s_.User;
    WriteAt(screen_, 11, 1, 0x0F, RightAligned(IntToStr(s_.CurrentRecord), 5));
    const bool deleted = (u.Attrib() & attrib::kDeleted) != 0;
    WriteAt(screen_, 60, 2, deleted ? 0x0C : 0x0B, "Deleted");
    Marker(2, deleted);
    const uint8_t rows3to8[] = {attrib::kAnsiGraphics,        attrib::kScreenClears,
                                attrib::kMorePrompts,         attrib::kNoKill,
                                attrib::kIgnoreDownloadHours, attrib::kFullScreenEdit};
    for (int i = 0; i < 6; ++i) Marker(3 + i, (u.Attrib() & rows3to8[i]) != 0);
    const uint16_t rows9to12[] = {attrib2::kMailCheck, attrib2::kNewFilesCheck,
                                  attrib2::kNoDownloadRatio, attrib2::kFullScreenViewer};
    for (int i = 0; i < 4; ++i) ExtraMarker(9 + i, rows9to12[i]);
  }

  void PageOne() {
    const UserRecord& u = s_.User;
    const ExtraUserRecord& e = s_.Extra;
    Clock& clock = screen_.clock;
    UserValue(16, 2, 35, u.Name());
    ExtraValue(16, 3, 35, e.Alias());
    UserValue(16, 4, 25, u.City());
    UserValue(16, 5, 15, std::string(u.Password().size(), '*'));
    UserValue(16, 6, 5, IntToStr(u.Security()));
    UserValue(16, 8, 12, u.HomePhone());
    UserValue(44, 8, 12, u.DataPhone());
    UserValue(16, 10, 8, ShownDate(u.LastDate()));
    UserValue(44, 10, 5, NormalizeTime(u.LastTime()));
    ExtraValue(16, 11, 8, ShownDate(e.FirstDate()));
    ExtraValue(44, 11, 5, NormalizeTime(e.FirstTime()));
    ExtraValue(16, 12, 8, ShownDate(e.BirthDate()));
    UserValue(44, 12, 3, AgeText(clock, e.BirthDate()));
    ExtraValue(16, 13, 8, ShownDate(e.ExpireDate()));
    UserValue(44, 13, 4, DaysLeftText(clock, e.ExpireDate()));
    UserValue(16, 15, 5, IntToStr(u.Uploads()));
    UserValue(44, 15, 5, IntToStr(u.UploadKb()));
    UserValue(16, 16, 5, IntToStr(u.Downloads()));
    UserValue(44, 16, 5, IntToStr(u.DownloadKb()));
    UserValue(16, 17, 5, IntToStr(u.Calls()));
    UserValue(44, 17, 5, IntToStr(u.MsgsPosted()));
    ExtraValue(16, 18, 8, IntToStr(e.TotalMinutes()));
    ExtraValue(44, 18, 5, IntToStr(e.BankMinutes()));
    UserValue(16, 20, 5, IntToStr(u.TodayKb()));
    UserValue(44, 20, 5, IntToStr(u.ElapsedMinutes()));
    ExtraValue(16, 21, 3, IntToStr(e.TodayCalls()));
    ExtraValue(16, 22, 39, e.Comment().substr(0, 39));
    for (int set = 0; set < 4; ++set) {
      WriteAt(screen_, 68, 18 + set, kValueAttr, FlagsToText(u.Flags(set)));
    }
    ExtraMarker(13, attrib2::kCombinedMailCheck);
    ExtraMarker(14, attrib2::kNoHotkeys);
  }

  void PageTwo() {
    const UserRecord& u = s_.User;
    const ExtraUserRecord& e = s_.Extra;
    UserValue(16, 3, 35, u.Name());
    ExtraValue(16, 5, 12, e.ViewFile());
    ExtraValue(16, 6, 8, e.FirstMenu());
    ExtraValue(16, 7, 8, e.LanguageFile());
    UserValue(16, 8, 3, IntToStr(u.ScreenLength()));
    UserValue(16, 10, 5, IntToStr(u.Credit()));
    UserValue(16, 11, 5, IntToStr(u.Pending()));
    UserValue(16, 13, 5, IntToStr(u.HighMsgRead()));
    if (s_.HasExtra()) {
      WriteAt(screen_, 16, 14, kValueAttr, std::string(1, static_cast<char>(e.DefaultProtocol())));
      WriteAt(screen_, 16, 15, kValueAttr, (e.Attrib2() & attrib2::kFemale) ? "Female" : " Male ");
    } else {
      WriteAt(screen_, 16, 14, kValueAttr, "-");
      WriteAt(screen_, 16, 15, kValueAttr, "------");
    }
    ExtraMarker(14, attrib2::kDeleteAfterView);
    ExtraMarker(15, attrib2::kViewOnlyOnce);
    ExtraMarker(16, attrib2::kFileViewed);

    auto total = [&](int row, int width, const std::string& text) {
      WriteAt(screen_, 37, row, 0x07, std::string(width, ' '));
      WriteAt(screen_, 37, row, 0x07, text);
    };
    total(19, 10, IntToStr(s_.SysInfo.TotalCalls()));
    total(20, 35, s_.SysInfo.LastCaller());
    total(21, 5, IntToStr(s_.MsgInfo.TotalMsgs()));
    total(22, 12, IntToStr(s_.MsgInfo.LowMsg()) + " - " + IntToStr(s_.MsgInfo.HighMsg()));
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
  if (text.find('?') != std::string_view::npos || text.size() < 8) return 255;
  const int mm = DatePart(text, 0);
  const int dd = DatePart(text, 3);
  const int yy = DatePart(text, 6);
  if (mm < 1 || mm > 12 || yy < 1 || yy > 99 || dd < 1 || dd > 31) return 255;
  const DateTime today = clock.Now();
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

void ShowRecord(Session& session) {
  RecordPainter painter(session);
  painter.TitleAndPanel();
  if (session.ScreenPage == 1) {
    painter.PageOne();
  } else if (session.ScreenPage == 2) {
    painter.PageTwo();
  }
}

}  // namespace vuvi
