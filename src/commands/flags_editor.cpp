#include "commands/flags_editor.h"

#include <array>
#include <cstdint>

#include "editor/record_display.h"
#include "editor/save_question.h"
#include "input/field_editors.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/pages.h"

namespace vuvi {
namespace {

constexpr int kSetCount = 4;
constexpr int kFirstSetRow = 18;  // set A; B to D on the rows below
constexpr int kOpenColumn = 67;
constexpr int kCloseColumn = 76;

std::array<uint8_t, kSetCount> FlagsOf(const UserRecord& user) {
  std::array<uint8_t, kSetCount> flags{};
  for (int set = 0; set < kSetCount; ++set) flags[set] = user.Flags(set);
  return flags;
}

// Esc: unchanged flags need no question (and are reloaded all the same); Yes writes the user
// record, No reloads and redraws. Returns the answer; kAnswerCancel goes on editing.
uint8_t FinishEditing(Session& session, const std::array<uint8_t, kSetCount>& copy) {
  const std::array<uint8_t, kSetCount> flags = FlagsOf(session.store.User);
  const bool unchanged = flags == copy;
  return FinishRecordEdit(session, !unchanged, false).Answer;
}

}  // namespace

void EditFlags(Session& session) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;
  const std::array<uint8_t, kSetCount> copy = FlagsOf(session.store.User);
  screen.HelpContext = help::kFlags;
  const uint8_t startPage = session.ScreenPage;
  if (startPage == 2) ShowScreenPage(session, 1);
  ShowKeyBar(screen, kKeyBarEdit);

  int set = 1;
  uint8_t answer = kAnswerCancel;
  while (answer == kAnswerCancel) {
    session.CurrentField = static_cast<uint8_t>(set);
    const int row = kFirstSetRow + set - 1;
    WriteAt(screen, kOpenColumn, row, 0x0F, "\x10");
    WriteAt(screen, kCloseColumn, row, 0x0F, "\x11");
    session.store.User.SetFlags(set - 1, EditFlagSet(screen, input, kOpenColumn + 1, row,
                                                     session.store.User.Flags(set - 1)));
    WriteAt(screen, kOpenColumn, row, 0x07, "[");
    WriteAt(screen, kCloseColumn, row, 0x07, "]");

    switch (input.EditExit) {
      case kExitEsc:
        answer = FinishEditing(session, copy);
        break;
      case kExitPrevious:
        set = set == 1 ? kSetCount : set - 1;
        break;
      case kExitNext:
        set = set == kSetCount ? 1 : set + 1;
        break;
      default:  // PgUp, PgDn: the same set again
        break;
    }
  }

  SetCursorShape(screen, kHiddenCursor);
  if (startPage == 2) ShowScreenPage(session, 2);
  ShowKeyBar(screen, kKeyBarBrowse);
}

}  // namespace vuvi
