#include "commands/quick_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/merged_write.h"
#include "editor/note_popup.h"
#include "editor/record_display.h"
#include "editor/record_fields.h"
#include "input/field_editors.h"
#include "input/line_editor.h"
#include "input/value_format.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kPopupAttr = 0x70;
constexpr uint8_t kArrowAttr = 0x01;
constexpr uint8_t kFieldAttr = 0x0E;
constexpr int32_t kMaxSecurity = 32500;
constexpr int32_t kMaxTotalCalls = 999999999;
constexpr int kAliasField = 2;
constexpr int kCityField = 3;

// Opens one of the small input popups: framed and titled in 70h, cleared, prompt written.
void OpenPromptPopup(Screen& screen, int x2, std::string_view title, std::string_view prompt) {
  OpenTextPopup(screen, 18, 8, x2, 10, title, kPopupAttr, kPopupAttr, kPopupAttr);
  WriteText(screen, prompt);
}

// The line editor of the popups: 5 characters at the given interior column of row 1.
std::string EditPopupLine(Session& session, int column, std::string_view initial) {
  const ScopedSetting<uint8_t> popupColour(session.input.EditAttr, kPopupAttr);
  return EditLine(session.screen, session.input, column, 1, 5, 5, kArrowAttr, initial);
}

// A security level is taken only from a text of plain decimal digits.
std::optional<int32_t> SecurityFromText(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::optional<int32_t> value = ReadNumber(text);
  if (!value || *value > kMaxSecurity) return std::nullopt;
  return value;
}

// Draws a field of page 1 again after a one-key change; the other page shows it later.
void RedrawOnPageOne(Session& session, int field) {
  if (session.browse.ScreenPage == 1) ShowField(session, EditField(field), 0x07);
}

// Writes the calls command's values into SYSINFO.BBS, merged with what the BBS wrote there
// since it was read, and tells of a refused write or of fields both sides changed.
void SaveSystemTotals(Session& session) {
  const MergedWrite write = WriteSystemInfo(session.store.SystemDir, session.bbs.SysInfo,
                                            session.bbs.StoredSysInfo, session.store.LockWaitMs);
  if (!write.Before.empty()) {
    session.store.JournalWrite("SYSINFO.BBS", 0, write.Before, session.bbs.SysInfo.Bytes);
  }
  std::vector<std::string> notes;
  switch (write.Refusal) {
    case WriteRefusal::FileGone:
    case WriteRefusal::RecordMissing:
      notes.push_back("SYSINFO.BBS is no longer in " + session.store.SystemDir +
                      "; nothing was written.");
      break;
    case WriteRefusal::LockTimedOut:
      notes.push_back("SYSINFO.BBS stayed locked by another program; nothing was written.");
      break;
    case WriteRefusal::RecordMoved:  // SYSINFO.BBS has one record: no identity to lose
    case WriteRefusal::None:
      break;
  }
  if (!write.Merge.Overwritten.empty()) {
    notes.push_back("The BBS changed these fields of SYSINFO.BBS meanwhile;");
    notes.push_back("your values were saved over them:");
    AppendNameLines(notes, write.Merge.Overwritten);
  }
  // Totals the BBS wrote meanwhile are part of the record now: the page shows what is stored.
  if (write.Merge.TookStored && session.browse.ScreenPage == 2) ShowRecord(session);
  if (!notes.empty()) ShowNote(session.screen, write.Written() ? " Saved " : " Error! ", notes);
}

}  // namespace

void SetSecurity(Session& session) {
  Screen& screen = session.screen;
  OpenPromptPopup(screen, 52, " New Security ", "Enter New Security Level:");
  const std::string text = EditPopupLine(session, 27, IntToStr(session.store.User.Security()));
  if (session.input.EditExit != kExitEsc) {
    if (std::optional<int32_t> level = SecurityFromText(text)) {
      session.store.User.SetSecurity(static_cast<uint16_t>(*level));
      WriteCurrentUser(session);
    }
  }
  ClosePopup(screen);
}

void JumpToRecord(Session& session, char digit) {
  Screen& screen = session.screen;
  OpenPromptPopup(screen, 46, " Jump To ", "Enter User Pointer:");
  // Overwrite mode keeps the digit already in the field and appends what is typed next.
  std::string text;
  {
    const ScopedSetting<bool> overwrite(session.input.InsertMode, false);
    text = EditPopupLine(session, 21, std::string(1, digit));
  }
  if (session.input.EditExit != kExitEsc) {
    std::optional<int32_t> number = ReadNumber(text);
    // Record numbers are 16-bit: past 65535 a number would name another record.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(UsersOnDisk(session)) - 1, 0xFFFF);
    if (number && *number >= 0 && *number <= last) {
      session.browse.CurrentRecord = static_cast<uint16_t>(*number);
    }
  }
  ClosePopup(screen);
}

void ToggleDeleted(Session& session) {
  session.store.User.SetAttrib(session.store.User.Attrib() ^ attrib::kDeleted);
  WriteCurrentUser(session);
  ShowDeletedMark(session);
}

void CapitalizeCity(Session& session) {
  session.store.User.SetCity(CapitalizeName(session.store.User.City()));
  RedrawOnPageOne(session, kCityField);
  WriteCurrentUser(session);
}

void CapitalizeAlias(Session& session) {
  if (!session.store.HasExtra()) return;
  session.store.Extra.SetAlias(CapitalizeName(session.store.Extra.Alias()));
  RedrawOnPageOne(session, kAliasField);
  WriteCurrentExtra(session);
}

void EditSystemTotals(Session& session) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;

  const bool switchedPage = session.browse.ScreenPage == 1;
  if (switchedPage) ShowScreenPage(session, 2);
  ShowKeyBar(screen, kKeyBarEdit);

  input.EditAttr = 0x0F;
  input.DoneAttr = 0x07;
  int item = 1;
  uint8_t answer = kAnswerCancel;
  while (answer == kAnswerCancel) {
    session.browse.CurrentField = static_cast<uint8_t>(item);
    // A value is stored only when the editor returns another one than it showed: a value
    // passed over keeps its bytes, and the merge keeps what the BBS wrote there meanwhile.
    if (item == 1) {
      const int32_t shown = session.bbs.SysInfo.TotalCalls();
      const int32_t calls = EditLongNumber(screen, input, 0, kMaxTotalCalls, shown, 37, 19);
      if (calls != shown) session.bbs.SysInfo.SetTotalCalls(calls);
    } else {
      const std::string shown = session.bbs.SysInfo.LastCaller();
      std::string caller = EditLine(screen, input, 37, 20, 35, 35, kFieldAttr, shown);
      if (caller != shown) session.bbs.SysInfo.SetLastCaller(caller);
    }
    switch (input.EditExit) {
      case kExitEsc:
        answer = AskConfirm(screen, kConfirmSave);
        if (answer == kAnswerYes) SaveSystemTotals(session);
        break;
      case kExitPrevious:
      case kExitNext:
        item = item == 1 ? 2 : 1;
        break;
      default:
        break;
    }
  }

  input.EditAttr = kFieldAttr;
  input.DoneAttr = kFieldAttr;
  SetCursorShape(screen, kHiddenCursor);
  if (switchedPage) ShowScreenPage(session, 1);
  ShowKeyBar(screen, kKeyBarBrowse);
}

}  // namespace vuvi
