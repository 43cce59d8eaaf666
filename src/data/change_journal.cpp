/*
 * Records what a write did to a record of USERS.BBS, WUSERS.BBS or SYSINFO.BBS and stores it as
 * one JSON line per entry in a shared log. DescribeWrite compares the before and after bytes field
 * by field through the file's layout to build a JournalEntry. AppendEntryLine writes the entry
 * out, and ParseEntry reads it back. ChangeJournal::Append stamps the writer and the time, then
 * numbers the entry inside the log's append callback. ReadJournal splits the log into lines, keeps
 * the entries that parse and counts those that do not.
 */
#include "data/change_journal.h"

#include "data/field_values.h"
#include "data/json_text.h"
#include "data/record_bytes.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/record_file.h"
#include "platform/shared_log.h"

namespace vuvi {
namespace {

using Json = nlohmann::ordered_json;

// The name field of each journaled record, for the entry's "user".
std::string NameOf(std::string_view file, std::span<const uint8_t> record) {
  // SYSINFO.BBS has no user name, and an empty record has no bytes to read one from.
  if (file == "SYSINFO.BBS" || record.empty()) return "";
  const FieldSpan* name = FindField(JournalLayout(file), "Name");
  // A layout without a Name field, or a record too short to hold it, gives an empty name.
  if (name == nullptr || record.size() < size_t{name->Offset} + name->Size) return "";
  return Cp437ToUtf8(CountedView(record, name->Offset, name->Size - 1u));
}

// The id of an entry's line, which begins {"id":N, as EntryLine writes it.
uint64_t IdOf(std::string_view line) {
  constexpr std::string_view kStart = "{\"id\":";
  // An empty last line, as in a new log, or any line not starting this way gives 0, so the next id
  // is 1.
  if (line.substr(0, kStart.size()) != kStart) return 0;
  uint64_t id = 0;
  for (size_t i = kStart.size(); i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    id = id * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  return id;
}

}  // namespace

// An unknown file gets an empty layout. DescribeWrite then lists no changes, and ParseEntry
// rejects the entry.
std::span<const FieldSpan> JournalLayout(std::string_view file) {
  if (file == "USERS.BBS") return UserRecordLayout();
  if (file == "WUSERS.BBS") return ExtraRecordLayout();
  if (file == "SYSINFO.BBS") return SystemInfoLayout();
  return {};
}

JournalEntry DescribeWrite(std::string_view file, uint32_t n, std::span<const uint8_t> before,
                           std::span<const uint8_t> after) {
  JournalEntry entry;
  entry.File = std::string(file);
  entry.Record = n;
  entry.User = NameOf(file, after);
  entry.Before.assign(before.begin(), before.end());
  entry.After.assign(after.begin(), after.end());
  // Only the fields that overlap the bytes from the first difference to the last are looked
  // at byte by byte (a save changes few fields of many).
  size_t first = 0, last = after.size();
  // With no before bytes, first stays 0 and last stays after.size(), so every field is looked at.
  // For example, if only bytes 10 to 12 differ, first = 10 and last = 13, and a field at offset 0
  // of size 10 ends at 10 <= first and is skipped.
  if (!before.empty()) {
    const size_t size = std::min(before.size(), after.size());
    while (first < size && before[first] == after[first]) ++first;
    while (last > first && before[last - 1] == after[last - 1]) --last;
  }
  for (const FieldSpan& field : JournalLayout(file)) {
    if (field.Offset + size_t{field.Size} <= first || field.Offset >= last) continue;
    const auto newBytes = after.subspan(field.Offset, field.Size);
    if (!before.empty()) {
      const auto oldBytes = before.subspan(field.Offset, field.Size);
      // A field can overlap the changed range and still hold the same bytes; it is left out.
      if (std::equal(oldBytes.begin(), oldBytes.end(), newBytes.begin())) continue;
      entry.Changes.push_back({field.Name, FieldValue(field, before), FieldValue(field, after)});
    } else {
      // An appended record lists the fields it was given (those not left zero).
      if (std::all_of(newBytes.begin(), newBytes.end(), [](uint8_t b) { return b == 0; })) {
        continue;
      }
      entry.Changes.push_back({field.Name, nullptr, FieldValue(field, after)});
    }
  }
  return entry;
}

std::string EntryLine(const JournalEntry& entry) {
  std::string line;
  AppendEntryLine(line, entry);
  return line;
}

void AppendEntryLine(std::string& out, const JournalEntry& entry) {
  // Written key by key as a JSON library writes the object (same order, no blanks): the line
  // is read back with one. The record bytes are hex digits, which need no escaping.
  out += "{\"id\":";
  AppendJsonNumber(out, entry.Id);
  out += ",\"time\":";
  AppendJsonString(out, entry.Time);
  out += ",\"who\":";
  AppendJsonString(out, entry.Who);
  out += ",\"by\":";
  AppendJsonString(out, entry.Actor);
  out += ",\"file\":";
  AppendJsonString(out, entry.File);
  out += ",\"record\":";
  AppendJsonNumber(out, entry.Record);
  out += ",\"user\":";
  AppendJsonString(out, entry.User);
  out += ",\"changes\":[";
  for (size_t i = 0; i < entry.Changes.size(); ++i) {
    const JournalChange& change = entry.Changes[i];
    out += i == 0 ? "{\"field\":" : ",{\"field\":";
    AppendJsonString(out, change.Field);
    out += ",\"old\":";
    AppendJsonValue(out, change.Old);
    out += ",\"new\":";
    AppendJsonValue(out, change.New);
    out += '}';
  }
  out += ']';
  // A null "before" is how ParseEntry recognises an appended record: it then leaves Before empty.
  if (entry.Appended()) {
    out += ",\"before\":null";
  } else {
    out += ",\"before\":\"";
    AppendHex(out, entry.Before);
    out += '"';
  }
  out += ",\"after\":\"";
  AppendHex(out, entry.After);
  out += "\"}";
}

std::optional<JournalEntry> ParseEntry(std::string_view line, std::string& why) {
  // Parsing without exceptions yields a discarded value for text that is not JSON, which fails the
  // object test.
  const Json json = Json::parse(line, nullptr, false);
  if (!json.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  JournalEntry entry;
  // at() throws when a key is missing and get() throws on a wrong type. Both are caught below and
  // become the reason.
  try {
    entry.Id = json.at("id").get<uint64_t>();
    entry.Time = json.at("time").get<std::string>();
    entry.Who = json.at("who").get<std::string>();
    entry.Actor = json.at("by").get<std::string>();
    entry.File = json.at("file").get<std::string>();
    entry.Record = json.at("record").get<uint32_t>();
    entry.User = json.at("user").get<std::string>();
    for (const Json& change : json.at("changes")) {
      entry.Changes.push_back(
          {change.at("field").get<std::string>(), change.at("old"), change.at("new")});
    }
    const std::span<const FieldSpan> layout = JournalLayout(entry.File);
    if (layout.empty()) {
      why = "unknown file " + entry.File;
      return std::nullopt;
    }
    // The record size is the end of the layout's last field. The hex text is parsed into a buffer
    // of exactly that size.
    const size_t size = size_t{layout.back().Offset} + layout.back().Size;
    entry.After.resize(size);
    if (!ParseHex(json.at("after").get<std::string>(), entry.After)) {
      why = "\"after\" is not the record's bytes";
      return std::nullopt;
    }
    if (!json.at("before").is_null()) {
      entry.Before.resize(size);
      if (!ParseHex(json.at("before").get<std::string>(), entry.Before)) {
        why = "\"before\" is not the record's bytes";
        return std::nullopt;
      }
    }
  } catch (const nlohmann::json::exception& error) {
    why = error.what();
    return std::nullopt;
  }
  return entry;
}

// Who and Time are set before the log is touched. The id is assigned inside the callback from the
// last line the log holds at that moment, so it follows whatever entry was last written. Now, when
// set, replaces the wall clock.
int ChangeJournal::Append(JournalEntry& entry) const {
  entry.Who = Who;
  entry.Time = Now ? Now() : WallTimes->Now();
  return Log->Append(Path, Mode, [&entry](std::string_view lastLine, std::string& line) {
    entry.Id = IdOf(lastLine) + 1;
    AppendEntryLine(line, entry);
  });
}

int ChangeJournal::Check() const {
  return CheckSharedLog(Path);
}

ChangeJournal JournalFor(const std::string& systemDir, const std::string& usersPath) {
  ChangeJournal journal;
  journal.Path = ResolvePath(systemDir, kJournalName);
  // The journal's file mode comes from FileModeOr on the users file, with 0644 passed as the
  // fallback.
  journal.Mode = FileModeOr(usersPath, 0644);
  journal.Who = LoginAtHost();
  return journal;
}

JournalContents ReadJournal(const std::string& path) {
  JournalContents contents;
  const std::optional<std::string> text = ReadSharedLog(path, contents.Error);
  // When the read fails, Error is set and the contents are returned with no entries.
  if (!text) return contents;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line(text->data() + start, end - start);
    // Empty lines, such as the one after a final newline, are neither parsed nor counted as bad.
    if (!line.empty()) {
      std::string why;
      if (auto entry = ParseEntry(line, why)) {
        contents.Entries.push_back(std::move(*entry));
      } else {
        ++contents.BadLines;
      }
    }
    // Without a final newline, end equals the text size and start moves past it, which ends the
    // loop.
    start = end + 1;
  }
  return contents;
}

std::string JournalFailureText(int err, const std::string& path) {
  return ErrnoText(err) + " (" + path + ")";
}

}  // namespace vuvi
