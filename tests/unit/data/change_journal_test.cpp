// The change journal: entries from the bytes before and after a write, the line that holds
// them, appends from several processes at once, and the user store journaling its writes.
#include "data/change_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <tuple>

#include "data/field_values.h"
#include "data/user_store.h"
#include "platform/record_file.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::ScratchDir;

// Sets the same City on every record and gives it no extra record. Two calls that differ only in
// security therefore differ in just that field.
UserRecord User(const std::string& name, uint16_t security) {
  UserRecord user;
  user.SetName(name);
  user.SetCity("Springfield");
  user.SetSecurity(security);
  user.SetExtraIndex(UserRecord::kNoExtra);
  return user;
}

// Splits only on '\n', so any '\r' is kept. A trailing fragment without a newline fails the test,
// because the journal must end every line.
std::vector<std::string> LinesOf(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  EXPECT_EQ(line, "") << "the journal ends in a part of a line";
  return lines;
}

// Three fields change. The entry lists them as City, Attrib, Security. Name bytes from code page
// 437 come back as UTF-8, and flags come back as an array of flag names.
TEST(ChangeJournalTest, AnEntryListsExactlyTheChangedFieldsAsTheCommandLineShowsThem) {
  const UserRecord before = User("Anna M\x81ller", 20);
  UserRecord after = before;
  after.SetSecurity(100);
  after.SetCity("M\x81nchen");
  after.SetAttrib(after.Attrib() | attrib::kDeleted);
  const JournalEntry entry = DescribeWrite("USERS.BBS", 7, before.Bytes, after.Bytes);
  EXPECT_EQ(entry.User, "Anna Müller");
  EXPECT_EQ(entry.Record, 7u);
  ASSERT_EQ(entry.Changes.size(), 3u);
  EXPECT_EQ(entry.Changes[0].Field, "City");
  EXPECT_EQ(entry.Changes[0].Old, "Springfield");
  EXPECT_EQ(entry.Changes[0].New, "München");
  EXPECT_EQ(entry.Changes[1].Field, "Attrib");
  EXPECT_EQ(entry.Changes[1].New, nlohmann::ordered_json::array({"Deleted"}));
  EXPECT_EQ(entry.Changes[2].Field, "Security");
  EXPECT_EQ(entry.Changes[2].Old, 20);
  EXPECT_EQ(entry.Changes[2].New, 100);
}

// An empty before span marks an appended record. Every change then has a null Old, and fields left
// zero, such as Credit, are not listed.
TEST(ChangeJournalTest, AnAppendedRecordHasNoBeforeAndListsTheFieldsItWasGiven) {
  const UserRecord user = User("New Caller", 5);
  const JournalEntry entry = DescribeWrite("USERS.BBS", 3, {}, user.Bytes);
  EXPECT_TRUE(entry.Appended());
  std::set<std::string> fields;
  for (const JournalChange& change : entry.Changes) {
    EXPECT_TRUE(change.Old.is_null());
    fields.insert(change.Field);
  }
  EXPECT_TRUE(fields.count("Name") && fields.count("Security") && fields.count("ExtraIndex"));
  EXPECT_FALSE(fields.count("Credit"));  // left zero
}

// An entry alone restores its record byte for byte, whatever bytes the record holds.
TEST(ChangeJournalTest, TheLineOfAnEntryGivesBackTheRecordsBytes) {
  // Fills the record with i*37 truncated to a byte: byte 7 holds 259 mod 256 = 3. This gives bytes
  // that no field setter would produce.
  UserRecord before;
  for (size_t i = 0; i < before.Bytes.size(); ++i) before.Bytes[i] = static_cast<uint8_t>(i * 37);
  UserRecord after = before;
  after.SetSecurity(static_cast<uint16_t>(after.Security() + 1));
  JournalEntry entry = DescribeWrite("USERS.BBS", 2, before.Bytes, after.Bytes);
  entry.Id = 12;
  entry.Actor = "F2 edit mode";
  // The line must not contain '\n', because readers split the journal on it.
  const std::string line = EntryLine(entry);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  std::string why;
  const std::optional<JournalEntry> back = ParseEntry(line, why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_EQ(back->Id, 12u);
  EXPECT_EQ(back->Actor, "F2 edit mode");
  // The parsed Before and After must match the full record bytes. This is what lets a single line
  // restore the record.
  EXPECT_TRUE(std::equal(back->Before.begin(), back->Before.end(), before.Bytes.begin()));
  EXPECT_TRUE(std::equal(back->After.begin(), back->After.end(), after.Bytes.begin()));
  ASSERT_EQ(back->Changes.size(), 1u);
  EXPECT_EQ(back->Changes[0].Field, "Security");

  // A line cut in half must fail to parse, not yield a partial entry.
  EXPECT_FALSE(ParseEntry(line.substr(0, line.size() / 2), why).has_value());
}

// The line as a JSON library writes the entry object, which is how lines were always written
// and how history and undo read them.
std::string LibraryLine(const JournalEntry& entry) {
  using Json = nlohmann::ordered_json;
  // Builds the reference object in the key order the entry line must have: id through changes,
  // then before and after.
  Json changes = Json::array();
  for (const JournalChange& change : entry.Changes) {
    changes.push_back({{"field", change.Field}, {"old", change.Old}, {"new", change.New}});
  }
  Json line = {{"id", entry.Id},     {"time", entry.Time}, {"who", entry.Who},
               {"by", entry.Actor},  {"file", entry.File}, {"record", entry.Record},
               {"user", entry.User}, {"changes", changes}};
  // An appended entry has a null before. Otherwise both sides are written as HexText of the record
  // bytes.
  line["before"] = entry.Appended() ? Json(nullptr) : Json(HexText(entry.Before));
  line["after"] = HexText(entry.After);
  // Compact output (indent -1) with ensure_ascii off, so non-ASCII bytes are written as is. The
  // replace handler substitutes invalid UTF-8 instead of throwing. EntryLine must produce exactly
  // this.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every byte a name can hold (code page 437, converted), every escape JSON has, texts that are
// no UTF-8 (a host name), and every kind of field value: the line is the library's, byte for
// byte.
TEST(ChangeJournalTest, AnEntrysLineIsByteForByteWhatAJsonLibraryWrites) {
  std::string allBytes;
  // Bytes 1 to 255. The name takes the first 35 (control characters and the double quote). The
  // city takes 25 starting at 0x7E (DEL and high bytes).
  for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);
  const UserRecord plain = User("Anna", 10);
  UserRecord everything;
  for (size_t i = 0; i < everything.Bytes.size(); ++i) {
    everything.Bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  const UserRecord saved = User("Anna", 11);
  UserRecord odd = plain;
  odd.SetName(allBytes.substr(0, 35));
  odd.SetCity(allBytes.substr(0x7E, 25));
  struct Case {
    const char* What;
    std::span<const uint8_t> Before, After;
    std::string Who, Actor, Time;
  };
  const Case cases[] = {
      {"a plain save", plain.Bytes, saved.Bytes, "sysop@bbs", "F2 edit mode",
       "2026-03-04T17:05:09+01:00"},
      {"control characters and quotes in the name", plain.Bytes, odd.Bytes, "sysop@bbs",
       "set \"City\"\\x", "2026-03-04T17:05:09-03:30"},
      {"every field changed", plain.Bytes, everything.Bytes, "so\xff\xfeme@h\xc3\x28st",
       "import \x7f\x01\x1b\t\n\r\b\f", "1999-12-31T23:59:59+14:00"},
      {"an appended record", {}, odd.Bytes, "a\"b\\c@\xe2\x82\xac", "add", ""},
      {"bytes that end in the middle of a character", plain.Bytes, everything.Bytes, "x@\xe2\x82",
       "by \xf0\x9f\x98\x80 \xed\xa0\x80 \xc0\xaf", "t"},
  };
  for (const Case& c : cases) {
    JournalEntry entry = DescribeWrite("USERS.BBS", 65534, c.Before, c.After);
    // The largest uint64_t id and record 65534 check that numbers are written in full.
    entry.Id = 18446744073709551615u;
    entry.Who = c.Who;
    entry.Actor = c.Actor;
    entry.Time = c.Time;
    EXPECT_EQ(EntryLine(entry), LibraryLine(entry)) << c.What;
    std::string why;
    // The same line must also parse back, even when Who and Actor hold bytes that are not UTF-8.
    EXPECT_TRUE(ParseEntry(EntryLine(entry), why).has_value()) << c.What << ": " << why;
  }
  // Extra and system records hold other kinds of fields (colours, flag sets, letters).
  std::vector<uint8_t> extraBefore(ExtraUserRecord::kSize), extraAfter(ExtraUserRecord::kSize);
  for (size_t i = 0; i < extraAfter.size(); ++i) extraAfter[i] = static_cast<uint8_t>(i * 13 + 1);
  // The system record size is the end of the layout's last entry: its offset plus its size.
  const size_t systemSize =
      size_t{SystemInfoLayout().back().Offset} + SystemInfoLayout().back().Size;
  std::vector<uint8_t> systemBefore(systemSize), systemAfter(systemSize);
  for (size_t i = 0; i < systemAfter.size(); ++i) systemAfter[i] = static_cast<uint8_t>(i * 7 + 3);
  // Extra and system records must each yield at least one change and a line identical to the
  // library's.
  for (const auto& [file, before, after] : {std::tuple{"WUSERS.BBS", extraBefore, extraAfter},
                                            std::tuple{"SYSINFO.BBS", systemBefore, systemAfter}}) {
    JournalEntry entry = DescribeWrite(file, 1, before, after);
    entry.Id = 3;
    EXPECT_FALSE(entry.Changes.empty()) << file;
    EXPECT_EQ(EntryLine(entry), LibraryLine(entry)) << file;
  }
}

// Another program's lines, a journal moved away, removed or replaced while it is held open,
// and a line left without its end: each append lands in the file the path names, with the id
// after that file's last line.
TEST(ChangeJournalTest, AppendsFollowThePathAndTheLastLineWhoeverWroteIt) {
  const ScratchDir dir;
  ChangeJournal journal;
  journal.Path = dir.File(kJournalName);
  journal.Who = "sysop@bbs";
  const UserRecord before = User("Anna", 10);
  const UserRecord after = User("Anna", 11);
  // Appends one entry and returns the id Append assigned to it. A return of 0 from Append means
  // success.
  const auto append = [&] {
    JournalEntry entry = DescribeWrite("USERS.BBS", 0, before.Bytes, after.Bytes);
    EXPECT_EQ(journal.Append(entry), 0);
    return entry.Id;
  };
  const auto appendText = [&](const std::string& text) {
    std::ofstream out(journal.Path, std::ios::binary | std::ios::app);
    out << text;
  };
  JournalEntry other = DescribeWrite("USERS.BBS", 0, before.Bytes, after.Bytes);
  // Produces a line as another writer would, with a chosen id, so it can be planted in the file.
  const auto lineWithId = [&](uint64_t id) {
    other.Id = id;
    return EntryLine(other);
  };

  // A fresh journal numbers from 1.
  EXPECT_EQ(append(), 1u);
  EXPECT_EQ(append(), 2u);
  appendText(lineWithId(40) + "\n");
  // The next id follows the file's last line (40 + 1 = 41), not this object's own count of 2.
  EXPECT_EQ(append(), 41u) << "another program appended";
  appendText(lineWithId(50));
  // A last line without its newline still counts (50 + 1 = 51). Append ends that line before
  // writing its own.
  EXPECT_EQ(append(), 51u) << "a line without its end";
  std::vector<std::string> lines = LinesOf(dir.Read(kJournalName));
  // Ids in the file are now 1, 2, 40, 41, 50, 51.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[4], lineWithId(50)) << "the line without its end is closed, not joined";

  // After the rename the path names no file. Numbering restarts at 1 in a new file, and the moved
  // file keeps its six lines.
  ASSERT_EQ(rename(journal.Path.c_str(), dir.File("VUVIVUDA.1").c_str()), 0);
  EXPECT_EQ(append(), 1u) << "moved away: a new journal at the path";
  EXPECT_EQ(LinesOf(dir.Read("VUVIVUDA.1")).size(), 6u) << "the moved journal is left alone";

  ASSERT_EQ(unlink(journal.Path.c_str()), 0);
  EXPECT_EQ(append(), 1u) << "removed: a new journal at the path";

  {
    std::ofstream out(dir.File("replacement"), std::ios::binary);
    out << lineWithId(70) << "\n";
  }
  ASSERT_EQ(rename(dir.File("replacement").c_str(), journal.Path.c_str()), 0);
  // A file renamed onto the path is read fresh: its last id, 70, gives 71.
  EXPECT_EQ(append(), 71u) << "replaced by another file";
  EXPECT_EQ(append(), 72u);
  lines = LinesOf(dir.Read(kJournalName));
  ASSERT_EQ(lines.size(), 3u);

  ASSERT_EQ(unlink(journal.Path.c_str()), 0);
  // When the path is a symbolic link, Append returns ELOOP and the linked file keeps its six
  // lines.
  ASSERT_EQ(symlink(dir.File("VUVIVUDA.1").c_str(), journal.Path.c_str()), 0);
  JournalEntry entry = DescribeWrite("USERS.BBS", 0, before.Bytes, after.Bytes);
  EXPECT_EQ(journal.Append(entry), ELOOP) << "a journal is never written through a link";
  EXPECT_EQ(LinesOf(dir.Read("VUVIVUDA.1")).size(), 6u);
}

// Two forked children each append 1000 entries through their own copy of the same ChangeJournal.
TEST(ChangeJournalTest, TwoProcessesAppendingAtOnceLeaveOnlyWholeNumberedLines) {
  const ScratchDir dir;
  ChangeJournal journal;
  journal.Path = dir.File(kJournalName);
  journal.Who = "sysop@bbs";
  const UserRecord before = User("Anna", 10);
  const UserRecord after = User("Anna", 11);
  constexpr int kEach = 1000;
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failed = 0;
      for (int k = 0; k < kEach; ++k) {
        JournalEntry entry = DescribeWrite("USERS.BBS", 0, before.Bytes, after.Bytes);
        // Counts failed appends. The child's exit status reports whether any append failed.
        failed += journal.Append(entry) != 0;
      }
      // _exit ends the child without running the parent's atexit handlers or flushing its stdio
      // buffers.
      _exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> lines = LinesOf(dir.Read(kJournalName));
  // 2000 parseable lines with 2000 distinct ids from 1 to 2000 means no line was torn or
  // interleaved and no id was given out twice.
  ASSERT_EQ(lines.size(), 2u * kEach);
  std::set<uint64_t> ids;
  for (const std::string& line : lines) {
    std::string why;
    const auto entry = ParseEntry(line, why);
    ASSERT_TRUE(entry.has_value()) << why;
    ids.insert(entry->Id);
  }
  EXPECT_EQ(ids.size(), 2u * kEach);
  EXPECT_EQ(*ids.begin(), 1u);
  EXPECT_EQ(*ids.rbegin(), 2u * kEach);
}

// Two users in USERS.BBS, an empty WUSERS.BBS, and zeroed last-read records for both. The users
// file gets mode 0640 so the journal's mode can be compared with it.
class StoreJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    for (const UserRecord& user : {User("Anna", 10), User("Bert", 20)}) {
      bytes.insert(bytes.end(), user.Bytes.begin(), user.Bytes.end());
    }
    dir.Write("USERS.BBS", bytes);
    dir.Write("WUSERS.BBS", {});
    dir.Write("LASTREAD.BBS", std::vector<uint8_t>(2 * LastReadRecord::kSize));
    chmod(dir.File("USERS.BBS").c_str(), 0640);
    ASSERT_TRUE(store.UsersFile.Open(dir.File("USERS.BBS"), UserRecord::kSize));
    ASSERT_TRUE(store.ExtraFile.Open(dir.File("WUSERS.BBS"), ExtraUserRecord::kSize));
    ASSERT_TRUE(store.LastReadFile.Open(dir.File("LASTREAD.BBS"), LastReadRecord::kSize));
    store.SystemDir = dir.Path();
    store.Journal = JournalFor(dir.Path(), dir.File("USERS.BBS"));
    store.Actor = "test";
  }

  std::vector<JournalEntry> Entries() { return ReadJournal(dir.File(kJournalName)).Entries; }

  ScratchDir dir;
  UserStore store;
};

TEST_F(StoreJournalTest, EachWriteThatChangesBytesLeavesOneEntryAndOthersNone) {
  // A plain load and an unchanged save must not create the journal file at all.
  ASSERT_TRUE(store.Load(1).Ok());
  EXPECT_FALSE(dir.Exists(kJournalName)) << "a load without repairs journals nothing";
  ASSERT_TRUE(store.SaveUser().Written());
  EXPECT_FALSE(dir.Exists(kJournalName)) << "a save without changes journals nothing";

  const UserRecord stored = store.User;
  store.User.SetSecurity(99);
  ASSERT_TRUE(store.SaveUser().Written());
  std::vector<JournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].File, "USERS.BBS");
  EXPECT_EQ(entries[0].Record, 1u);
  EXPECT_EQ(entries[0].Actor, "test");
  EXPECT_EQ(entries[0].User, "Bert");
  // Before holds the record as it was loaded. After holds the bytes read back from the file after
  // the save.
  EXPECT_TRUE(std::equal(stored.Bytes.begin(), stored.Bytes.end(), entries[0].Before.begin()));
  const UserRecord now = [&] {
    UserRecord user;
    EXPECT_TRUE(store.UsersFile.Read(1, user.Bytes));
    return user;
  }();
  EXPECT_TRUE(std::equal(now.Bytes.begin(), now.Bytes.end(), entries[0].After.begin()));
  struct stat st {};
  ASSERT_EQ(stat(dir.File(kJournalName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the journal gets the user file's mode";

  // Appending a user writes WUSERS.BBS first, then USERS.BBS record 2, each as an appended entry.
  // Their ids continue at 2 and 3 after the save's id 1.
  ASSERT_EQ(store.AppendUser(User("Cleo", 5), ExtraUserRecord{}), AppendOutcome::Added);
  entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].File, "WUSERS.BBS");
  EXPECT_TRUE(entries[1].Appended());
  EXPECT_EQ(entries[2].File, "USERS.BBS");
  EXPECT_EQ(entries[2].Record, 2u);
  EXPECT_TRUE(entries[2].Appended());
  EXPECT_EQ(entries[2].Id, 3u);
}

TEST_F(StoreJournalTest, AJournalThatCannotBeWrittenNeverStopsTheRecordWrite) {
  // A path inside a missing directory makes every journal write fail.
  store.Journal.Path = dir.File("gone/") + kJournalName;
  ASSERT_TRUE(store.Load(0).Ok());
  store.User.SetSecurity(42);
  ASSERT_TRUE(store.SaveUser().Written());
  UserRecord now;
  ASSERT_TRUE(store.UsersFile.Read(0, now.Bytes));
  EXPECT_EQ(now.Security(), 42);
  // The failure is kept in JournalFailure with the system's error text and the path, and Check
  // then returns nonzero.
  ASSERT_TRUE(store.JournalFailure.has_value());
  EXPECT_NE(store.JournalFailure->find("No such file or directory"), std::string::npos);
  EXPECT_NE(store.JournalFailure->find(store.Journal.Path), std::string::npos);
  EXPECT_NE(store.Journal.Check(), 0);
}

}  // namespace
}  // namespace vuvi
