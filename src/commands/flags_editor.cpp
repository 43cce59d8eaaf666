#include "commands/flags_editor.h"

#include <array>
#include <cstdint>
#include <optional>

#include "editor/record_display.h"
#include "editor/save_question.h"
#include "input/field_editors.h"
#include "input/value_format.h"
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

// The set (1..4) and flag (0..7) of a mark cell, if the cell holds one.
struct FlagMark {
  int Set;
  int Flag;
};
std::optional<FlagMark> FlagMarkAt(int column, int row) {
  const int set = row - kFirstSetRow + 1, flag = column - kOpenColumn - 1;
  if (set < 1 || set > kSetCount || flag < 0 || flag > 7) return std::nullopt;
  return FlagMark{set, flag};
}

}  // namespace

void EditFlags(Session& session) {
  Screen& screen = session.screen;
  FieldInput& input = session.input;
  const std::array<uint8_t, kSetCount> copy = FlagsOf(session.store.User);
  screen.HelpContext = help::kFlags;
  const uint8_t startPage = session.browse.ScreenPage;
  if (startPage == 2) ShowScreenPage(session, 1);
  ShowKeyBar(screen, kKeyBarEdit);

  int set = 1;
  uint8_t answer = kAnswerCancel;
  // A click on a mark toggles it, and its set is edited from there on.
  const ClickPlaces clickable(
      input, [](int column, int row) { return FlagMarkAt(column, row).has_value(); });
  while (answer == kAnswerCancel) {
    session.browse.CurrentField = static_cast<uint8_t>(set);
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
      case kExitClick:
        if (const std::optional<FlagMark> mark =
                FlagMarkAt(screen.Mouse.Column, screen.Mouse.Row)) {
          set = mark->Set;
          const uint8_t flags = session.store.User.Flags(set - 1);
          session.store.User.SetFlags(set - 1, static_cast<uint8_t>(flags ^ (1u << mark->Flag)));
          WriteAt(screen, kOpenColumn + 1, kFirstSetRow + set - 1, input.DoneAttr,
                  FlagsToText(session.store.User.Flags(set - 1)));
        }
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
