/*
 * Builds and shows the current user's part of the change journal. ShowUserHistory first turns away
 * a run with no journal, a journal that cannot be read, and a user with no entries, each with a
 * note. Otherwise it passes the user number, and the extra record index or -1, to
 * UserHistoryLines. That function walks the entries from last to first and turns each match into a
 * header line plus one line per changed field. The popup then scrolls those lines until one of
 * four closing keys is pressed.
 */
#include "commands/history_viewer.h"

#include <algorithm>

#include "data/field_values.h"
#include "editor/note_popup.h"
#include "platform/cp437.h"
#include "screen/keys.h"
#include "screen/output.h"
#include "screen/popup.h"

namespace vuvi {
namespace {

// Interior of the frame: kWidth = 79 - 2 - 1 = 76 columns, and kRows = 22 - 3 - 1 = 18 rows.
constexpr int kLeft = 2, kTop = 3, kRight = 79, kBottom = 22;
constexpr int kWidth = kRight - kLeft - 1;
constexpr int kRows = kBottom - kTop - 1;
constexpr const char* kArrow = " \x1A ";  // code page 437's right arrow

// Lines longer than the interior are cut, so writing them never runs over the right frame.
std::string Clip(std::string text) {
  if (text.size() > static_cast<size_t>(kWidth)) text.resize(static_cast<size_t>(kWidth));
  return text;
}

// A null old value is what DescribeWrite stores for an appended record, so such fields read
// "(new)".
std::string ChangeValue(const nlohmann::ordered_json& value) {
  return value.is_null() ? "(new)" : Utf8ToCp437Shown(FieldValueText(value));
}

// Every row is padded with blanks to the full width, so a shorter line hides what the previous
// scroll position left there. Rows past the last line come out blank.
void Draw(Screen& screen, const std::vector<std::string>& lines, size_t top) {
  for (int row = 0; row < kRows; ++row) {
    const size_t k = top + static_cast<size_t>(row);
    std::string text = k < lines.size() ? lines[k] : "";
    text.resize(static_cast<size_t>(kWidth), ' ');
    WriteAt(screen, kLeft + 1, kTop + 1 + row, 0x1F, text);
  }
}

}  // namespace

std::vector<std::string> UserHistoryLines(const std::vector<JournalEntry>& entries, uint32_t n,
                                          int32_t k) {
  std::vector<std::string> lines;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    const bool user = entry->File == "USERS.BBS" && entry->Record == n;
    // The cast is reached only when k >= 0, so -1 never turns into a large record number that
    // could match.
    const bool extra =
        k >= 0 && entry->File == "WUSERS.BBS" && entry->Record == static_cast<uint32_t>(k);
    if (!user && !extra) continue;
    // 2026-03-04T17:05:09+01:00 is shown as 2026-03-04 17:05:09.
    std::string time = entry->Time.substr(0, 19);
    if (time.size() > 10 && time[10] == 'T') time[10] = ' ';
    lines.push_back(Clip(Utf8ToCp437Shown(time + "  " + entry->Who + "  " + entry->Actor +
                                          (extra ? "  (extra record)" : ""))));
    for (const JournalChange& change : entry->Changes) {
      lines.push_back(Clip("  " + change.Field + ": " + ChangeValue(change.Old) + kArrow +
                           ChangeValue(change.New)));
    }
  }
  return lines;
}

void ShowUserHistory(Session& session) {
  Screen& screen = session.screen;
  UserStore& store = session.store;
  if (!store.Journal.Kept()) {
    ShowNote(screen, " History ", {"No change journal is kept in this run."});
    return;
  }
  const JournalContents journal = ReadJournal(store.Journal.Path);
  if (journal.Error != 0) {
    ShowNote(screen, " History ",
             {"The change journal cannot be read: " +
              JournalFailureText(journal.Error, store.Journal.Path)});
    return;
  }
  // An index of -1 makes UserHistoryLines skip every WUSERS.BBS entry.
  const int32_t extra = store.HasExtra() ? store.User.ExtraIndex() : -1;
  const std::vector<std::string> lines = UserHistoryLines(journal.Entries, store.Number(), extra);
  if (lines.empty()) {
    ShowNote(screen, " History ", {"The journal holds no change of this user."});
    return;
  }
  OpenPopup(screen, kLeft, kTop, kRight, kBottom, " History ", 0x1E, 0x1F);
  // The highest first visible line. For example, 30 lines give 30 - 18 = 12; with 18 lines or
  // fewer it is 0, and no key scrolls.
  const size_t last = lines.size() > static_cast<size_t>(kRows) ? lines.size() - kRows : 0;
  size_t top = 0;
  for (;;) {
    Draw(screen, lines, top);
    const uint16_t key = GetKey(screen);
    if (key == key::Esc || key == key::Enter || key == key::AltH || key == key::F10) break;
    switch (key) {
      case key::Up:
        top = top > 0 ? top - 1 : 0;
        break;
      case key::Down:
        top = std::min(top + 1, last);
        break;
      case key::PgUp:
        // Unsigned arithmetic: the test keeps top - kRows from wrapping. From top 5, PgUp goes to
        // 0.
        top = top > static_cast<size_t>(kRows) ? top - kRows : 0;
        break;
      case key::PgDn:
        top = std::min(top + kRows, last);
        break;
      case key::Home:
      case key::CtrlHome:
        top = 0;
        break;
      case key::End:
      case key::CtrlEnd:
        top = last;
        break;
      default:
        break;
    }
  }
  ClosePopup(screen);
}

}  // namespace vuvi
