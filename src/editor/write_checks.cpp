#include "editor/write_checks.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "data/record_bytes.h"
#include "data/write_check.h"
#include "editor/session.h"
#include "input/value_format.h"
#include "platform/file_holders.h"
#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kNoteAttr = 0x70;
constexpr size_t kNoteWidth = 66;
constexpr size_t kFieldsShown = 5;

std::string Cut(std::string text) {
  if (text.size() > kNoteWidth) text.resize(kNoteWidth);
  return text;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A field's bytes as the sysop reads them: texts as text, numbers in decimal, the password as
// stars, flag and colour bytes in hex.
std::string FieldText(std::string_view name, std::span<const uint8_t> bytes) {
  if (name == "Password") return "********";
  if (IsOneOf(name, {"Credit", "Pending", "TodayKb", "ElapsedMinutes", "ScreenLength", "ExtraIndex",
                     "UserIndex"})) {
    return IntToStr(GetI16(bytes, 0));
  }
  if (IsOneOf(name, {"MsgsPosted", "HighMsgRead", "Security", "Calls", "Uploads", "Downloads",
                     "UploadKb", "DownloadKb", "BankMinutes"})) {
    return IntToStr(GetU16(bytes, 0));
  }
  if (name == "TotalMinutes") return IntToStr(GetI32(bytes, 0));
  if (name == "TodayCalls") return IntToStr(bytes[0]);
  const bool counted = bytes.size() > 2 && !name.starts_with("Spare") &&
                       !IsOneOf(name, {"Flags", "Colors", "Attrib2"});
  if (counted) {
    const size_t length = std::min<size_t>(bytes[0], bytes.size() - 1);
    return "\"" + std::string(bytes.begin() + 1, bytes.begin() + 1 + length) + "\"";
  }
  static const char* const kHex = "0123456789ABCDEF";
  std::string hex;
  for (uint8_t b : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

RecordFile& FileOf(Session& session, CheckedFile file) {
  return file == CheckedFile::Users ? session.store.UsersFile : session.store.ExtraFile;
}

const char* FileName(CheckedFile file) {
  return file == CheckedFile::Users ? "USERS.BBS" : "WUSERS.BBS";
}

std::vector<std::string> ConflictLines(const PendingWriteCheck& check,
                                       const std::vector<RevertedField>& reverted,
                                       const std::vector<FileHolder>& holders) {
  std::vector<std::string> lines;
  lines.push_back(std::string("Another program wrote over your save of ") + FileName(check.File) +
                  " record " + IntToStr(static_cast<int32_t>(check.Record)) + ":");
  for (size_t i = 0; i < reverted.size() && i < kFieldsShown; ++i) {
    lines.push_back(Cut("  " + std::string(reverted[i].Name) + " now " +
                        FieldText(reverted[i].Name, reverted[i].Now)));
    lines.push_back(Cut("      saved " + FieldText(reverted[i].Name, reverted[i].Written)));
  }
  if (reverted.size() > kFieldsShown) {
    lines.push_back("  and " + IntToStr(static_cast<int32_t>(reverted.size() - kFieldsShown)) +
                    " more fields");
  }
  if (holders.empty()) {
    lines.push_back("No other program has the file open now.");
  } else {
    lines.push_back(Cut("Open in: " + DescribeHolders(holders)));
    if (std::any_of(holders.begin(), holders.end(),
                    [](const FileHolder& h) { return h.IsDosBox; })) {
      lines.push_back("DOSBox holds a BBS's writes back and may write an older copy");
      lines.push_back("of the record later: edit while the BBS is idle or down.");
    }
  }
  lines.push_back("");
  lines.push_back("W = write your values again   K = keep what the file holds");
  return lines;
}

// The popup; true when the sysop's values are to be written again. Esc keeps the file's.
bool AskWriteAgain(Screen& screen, const std::vector<std::string>& lines) {
  const int rows = static_cast<int>(lines.size());
  const int top = std::max(2, 12 - rows / 2);
  OpenTextPopup(screen, 5, top, 76, top + rows + 1, " Save undone ! ", kNoteAttr, kNoteAttr,
                kNoteAttr);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size()) {
      WriteLine(screen, lines[i]);
    } else {
      WriteText(screen, lines[i]);
    }
  }
  bool again = false;
  for (;;) {
    const uint16_t key = GetKey(screen);
    if (key == 'W' || key == 'w') {
      again = true;
      break;
    }
    if (key == 'K' || key == 'k' || key == key::Esc) break;
  }
  ClosePopup(screen);
  return again;
}

// Writes the saved values of the reverted fields again through the merged write: the record
// as the file holds it now is the base, so only those fields take the sysop's values. The
// current user's buffers are not touched (the record may belong to another user by now).
void WriteAgain(Session& session, const PendingWriteCheck& check, std::span<const uint8_t> now,
                const std::vector<RevertedField>& reverted) {
  std::vector<uint8_t> base(now.begin(), now.end()), mine(now.begin(), now.end());
  std::vector<FieldSpan> lost;
  for (const FieldSpan& field : check.Fields) {
    const bool wasLost = std::any_of(reverted.begin(), reverted.end(), [&](const RevertedField& r) {
      return std::string_view(r.Name) == field.Name;
    });
    if (!wasLost) continue;
    lost.push_back(field);
    std::copy_n(check.Written.begin() + field.Offset, field.Size, mine.begin() + field.Offset);
  }
  const StoreWrite write =
      session.store.WriteRecord(check.File == CheckedFile::Users, check.Record, mine, base);
  if (ReportWrite(session, write, false) && !write.Write.Unchanged) {
    RegisterWriteCheck(session, check.File, check.Record, lost, mine);
  }
}

// Reads the record back; true when the check is finished (its last one, a conflict shown, or
// a record that can no longer be read).
bool RunCheck(Session& session, const PendingWriteCheck& check) {
  RecordFile& file = FileOf(session, check.File);
  std::vector<uint8_t> now(check.Written.size());
  if (!file.IsOpen() || !file.Read(check.Record, now)) return true;
  const std::vector<RevertedField> reverted = RevertedFields(check.Fields, check.Written, now);
  if (reverted.empty()) return check.ChecksDone >= std::size(kWriteCheckDelaysMs);
  const std::vector<FileHolder> holders = FindFileHolders({file.Path()});
  if (AskWriteAgain(session.screen, ConflictLines(check, reverted, holders))) {
    WriteAgain(session, check, now, reverted);
  }
  // The browse screen shows what the file holds.
  session.browse.LastShown = kNoRecordShown;
  return true;
}

int64_t DueAt(const PendingWriteCheck& check) {
  return check.WrittenAtMs + kWriteCheckDelaysMs[check.ChecksDone];
}

}  // namespace

void RegisterWriteCheck(Session& session, CheckedFile file, uint32_t n,
                        std::vector<FieldSpan> changed, std::span<const uint8_t> written) {
  std::vector<PendingWriteCheck>& pending = session.Checks.Pending;
  // A write of a record still waiting for its check takes that check over: the fields of both
  // are checked against the newer record, from the newer write on.
  const auto earlier =
      std::find_if(pending.begin(), pending.end(),
                   [&](const PendingWriteCheck& c) { return c.File == file && c.Record == n; });
  if (earlier != pending.end()) {
    for (const FieldSpan& field : earlier->Fields) {
      const bool known = std::any_of(changed.begin(), changed.end(),
                                     [&](const FieldSpan& f) { return f.Offset == field.Offset; });
      if (!known) changed.push_back(field);
    }
    std::sort(changed.begin(), changed.end(),
              [](const FieldSpan& a, const FieldSpan& b) { return a.Offset < b.Offset; });
    pending.erase(earlier);
  }
  if (changed.empty()) return;
  PendingWriteCheck check;
  check.File = file;
  check.Record = n;
  check.Written.assign(written.begin(), written.end());
  check.Fields = std::move(changed);
  check.WrittenAtMs = session.screen.clock.SteadyMs();
  pending.push_back(std::move(check));
}

std::optional<int64_t> NextWriteCheckDue(const Session& session) {
  std::optional<int64_t> next;
  for (const PendingWriteCheck& check : session.Checks.Pending) {
    const int64_t due = DueAt(check);
    if (!next || due < *next) next = due;
  }
  return next;
}

void RunDueWriteChecks(Session& session) {
  // A popup's answer may write again and so register a new check: the list is taken out
  // while the due ones run.
  std::vector<PendingWriteCheck> pending = std::move(session.Checks.Pending);
  session.Checks.Pending.clear();
  std::vector<PendingWriteCheck> kept;
  for (PendingWriteCheck& check : pending) {
    if (DueAt(check) > session.screen.clock.SteadyMs()) {
      kept.push_back(std::move(check));
      continue;
    }
    ++check.ChecksDone;
    if (!RunCheck(session, check)) kept.push_back(std::move(check));
  }
  // Checks registered meanwhile (a write again) are newer than the kept ones of that record.
  for (PendingWriteCheck& check : kept) {
    const bool replaced = std::any_of(session.Checks.Pending.begin(), session.Checks.Pending.end(),
                                      [&](const PendingWriteCheck& c) {
                                        return c.File == check.File && c.Record == check.Record;
                                      });
    if (!replaced) session.Checks.Pending.push_back(std::move(check));
  }
}

}  // namespace vuvi
