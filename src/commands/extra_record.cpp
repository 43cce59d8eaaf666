/*
 * Adds a WUSERS.BBS extra record for the current user after a warning and a yes/no question.
 * AddExtraRecord refuses a user who already has one and checks the user files with
 * UserFilesInPlace. It then builds a record with a placeholder comment, the current time and date,
 * an empty birth date and the default colours, and passes it to AppendExtra. The outcome leads to
 * an error popup, an exit from the program, or a report of the user-record write. On success it
 * prints "Record added" over the question line, waits, and redraws the record.
 */
#include "commands/extra_record.h"

#include <cstdint>
#include <string_view>

#include "data/extra_user_record.h"
#include "editor/record_display.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kPopupAttr = 0x70;
// ShowError opens and closes its own popup, so a caller with a popup open closes it first, as the
// Full case does.
void ShowError(Screen& screen, std::string_view line) {
  OpenTextPopup(screen, 18, 3, 62, 6, " Error ! ", kPopupAttr, kPopupAttr, kPopupAttr);
  WriteLine(screen, line);
  PressAnyKey(screen, kPopupAttr);
  ClosePopup(screen);
}

// Enter, Y and y answer yes; Esc, N and n no; F1 shows help; every other key is ignored.
bool AnswerIsYes(Screen& screen) {
  for (;;) {
    const uint16_t code = GetKey(screen);
    if (code == key::F1) {
      if (screen.HelpHook) screen.HelpHook();
    } else if (code == key::Enter || code == 'Y' || code == 'y') {
      return true;
    } else if (code == key::Esc || code == 'N' || code == 'n') {
      return false;
    }
  }
}

// Clears the whole screen in attribute 0x07 and ends by throwing ProgramExit with code 0; it never
// returns.
[[noreturn]] void OutOfDiskSpace(Screen& screen) {
  ResetWindow(screen);
  screen.TextAttr = 0x07;
  ClearWindow(screen);
  WriteLine(screen, "Error while writing to WUSERS.BBS. You may have runned out of disk space.");
  throw ProgramExit{0};
}

}  // namespace

void AddExtraRecord(Session& session) {
  Screen& screen = session.screen;
  screen.HelpContext = help::kExtraRecord;
  if (session.store.HasExtra()) {
    ShowError(screen, " This user already has extra user record");
    return;
  }

  OpenTextPopup(screen, 10, 3, 70, 10, " Warning ! ", kPopupAttr, kPopupAttr, kPopupAttr);
  WriteLine(screen, " You are going to add a record to wusers.bbs !");
  WriteLine(screen, " If you do that WREN can't ask any missing information");
  WriteLine(screen, " So you have to fill every empty field");
  WriteLine(screen);
  SetCursorShape(screen, screen.NormalCursor);
  // The question's row is remembered so the success message can be written over it.
  const int questionRow = WhereY(screen);
  WriteText(screen, " Do you want to add record (Y/n)?");
  if (!AnswerIsYes(screen)) {
    ClosePopup(screen);
    return;
  }
  // A failed file check only closes the warning; no record is built.
  if (!UserFilesInPlace(session)) {
    ClosePopup(screen);
    return;
  }

  Clock& clock = screen.clock;
  ExtraUserRecord extra;
  extra.SetComment("Not yet commented");
  extra.SetFirstTime(CurrentTimeText(clock));
  extra.SetFirstDate(CurrentDateText(clock));
  extra.SetBirthDate("");
  extra.SetColors(session.store.DefaultColors);

  // AppendExtra fills userWrite with the write that links the user record to the new extra record.
  StoreWrite userWrite;
  switch (session.store.AppendExtra(extra, userWrite)) {
    case AppendOutcome::Added:
      break;
    case AppendOutcome::Full:
      ClosePopup(screen);
      ShowError(screen, " WUSERS.BBS is full (32768 records)");
      return;
    case AppendOutcome::DiskFull:
      // No break is needed here because OutOfDiskSpace never returns.
      OutOfDiskSpace(screen);
    case AppendOutcome::FilesGone:
      ClosePopup(screen);
      // The files are checked again after AppendExtra found them gone.
      UserFilesInPlace(session);
      return;
  }
  // The user record now points to its new extra record, unless that write was refused (then
  // the new record was taken back).
  if (!ReportWrite(session, userWrite, true)) {
    ClosePopup(screen);
    return;
  }

  // The cursor returns to the question row, and ClearToEndOfLine erases what is left of the
  // question after the shorter message.
  GotoXY(screen, 1, questionRow);
  WriteText(screen, " Record added");
  ClearToEndOfLine(screen);
  Delay(screen, 1000);
  ClosePopup(screen);
  // The record is redrawn after the popup closes, so the page shows the user with the new extra
  // record.
  ShowRecord(session);
}

}  // namespace vuvi
