// The admin subcommands against the editor's own results and their guards: add makes what F6
// makes, rename writes what edit mode's rename writes, purge spares the sysop and the higher
// levels, dry runs write nothing, and import takes a partial entry's Name as a guard.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_app.h"
#include "data/name_index.h"
#include "data/system_files.h"
#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// The outcome of one CLI run: the exit code and all that was written to the two streams, so a test
// can assert on exact text.
struct Ran {
  int Code = 0;
  std::string Out, Err;
};

// A subcommand on dir with the editor harness's clock (3 Feb 1992 09:05).
Ran RunAt(const TempDir& dir, const std::vector<std::string>& args, const std::string& workDir,
          DateTime now = DateTime{1992, 2, 3, 9, 5, 0, 0}) {
  std::ostringstream out, err;
  // The clock is fixed so that date-dependent commands see the same now on every run; the purge
  // test measures 'two years before' and 'two weeks ago' from this default.
  FixedClock clock(now);
  cli::CliContext context{dir.Path(), workDir, out, err, std::nullopt, 100};
  context.Time = &clock;
  const int code = cli::RunCli(args, context);
  return {code, out.str(), err.str()};
}

// Writes six users named User 0 to User 5 in records 0 to 5. The second argument is true for even
// records, so records 0, 2 and 4 get an extra record and 1, 3 and 5 do not, which the rename cases
// rely on.
void WriteUsers(const TempDir& dir) {
  BbsFiles files;
  for (int i = 0; i < 6; ++i) files.AddUser("User " + std::to_string(i), i % 2 == 0);
  files.WriteTo(dir);
}

TEST(AdminCommandsTest, AddMakesTheUserF6MakesByteForByte) {
  // configs holds only the two configuration files and is passed to add through --config-dir.
  // viaAdd never gets them, so a match shows that add read the named directory.
  TempDir viaEditor, viaAdd, configs;
  WriteUsers(viaEditor);
  WriteUsers(viaAdd);
  MainConfig config;
  // These values are unlike any default, including a negative credit and a mix of flag bytes, so a
  // byte-for-byte match shows they came from CONFIG.BBS.
  config.SetNewUserSecurity(30);
  config.SetNewUserCredit(-7);
  config.SetNewUserFlags({0x81, 0, 0xFF, 0x10});
  ExtraConfig wconfig;
  wconfig.SetDefaultColors({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  for (const TempDir* dir : {&viaEditor, &configs}) {
    dir->Write("CONFIG.BBS", std::vector<uint8_t>(config.Bytes.begin(), config.Bytes.end()));
    dir->Write("WCONFIG.BBS", std::vector<uint8_t>(wconfig.Bytes.begin(), wconfig.Bytes.end()));
  }

  EditorHarness h(viaEditor);
  // F6 then y adds the user in the editor; what it writes to viaEditor is the reference.
  h.console.Key(key::F6).Key('y');
  h.Run();
  // The configuration comes from --config-dir, not from the BBS directory.
  const Ran added = RunAt(viaAdd, {"add", "New User", "--config-dir", configs.Path()}, "");
  ASSERT_EQ(added.Code, 0) << added.Err;
  // Six users already fill records 0 to 5, so the new one is appended as record 6.
  EXPECT_EQ(added.Out, "6 New User: added\n");
  for (const char* name : {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS"}) {
    EXPECT_EQ(viaAdd.Read(name), viaEditor.Read(name)) << name;
  }
}

// rename writes what edit mode writes when the sysop types the new name and saves: the user
// record, the extra record's name copy and the user's NAMEIDX.BBS entry, nothing else.
TEST(AdminCommandsTest, RenameWritesWhatEditModesRenameWritesByteForByte) {
  // A name index whose entries all differ from what a save writes, so any entry written shows.
  const std::vector<uint8_t> index(6 * NameIndexEntry::kSize, 0xAA);
  // Each case renames one record. typed is what the sysop enters, in odd letter case, and saved is
  // the capitalised name both paths must store; withIndex decides whether NAMEIDX.BBS exists at
  // all.
  struct Case {
    const char* what;
    int record;
    std::string typed, saved;
    bool withIndex;
  } cases[] = {{"with an extra record", 2, "anna VIRTANEN", "Anna Virtanen", true},
               {"without an extra record", 3, "mary-ann o.BRIEN", "Mary-Ann O.Brien", true},
               {"without a name index (neither creates one)", 4, "Bo Ek", "Bo Ek", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir viaEditor, viaRename;
    for (const TempDir* dir : {&viaEditor, &viaRename}) {
      WriteUsers(*dir);
      if (c.withIndex) dir->Write("NAMEIDX.BBS", index);
    }

    EditorHarness h(viaEditor);
    // F2, the typed name, Esc, Y to save, then F10 to leave; Run's argument opens the editor on
    // the case's record.
    h.console.Key(key::F2).Type(c.typed).Key(key::Esc).Key('Y').Key(key::F10);
    const auto outcome = h.Run({std::to_string(c.record)});
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->ExitCode, 0);
    const Ran renamed = RunAt(viaRename, {"rename", std::to_string(c.record), c.typed}, "");
    ASSERT_EQ(renamed.Code, 0) << renamed.Err;

    // Checks that the editor really stored the capitalised name, so the comparisons below are not
    // two untouched files agreeing.
    ASSERT_EQ(UserAt(viaEditor, c.record).Name(), c.saved);
    if (c.withIndex) {
      // The editor must have written an index entry; otherwise matching indexes would only show
      // that neither side touched it.
      ASSERT_NE(viaEditor.Read("NAMEIDX.BBS"), index);
    }
    for (const char* name : {"USERS.BBS", "WUSERS.BBS", "LASTREAD.BBS", "NAMEIDX.BBS"}) {
      // Existence is compared first, so in the case without an index a file created by only one
      // side fails.
      EXPECT_EQ(viaRename.Exists(name), viaEditor.Exists(name)) << name;
      if (viaEditor.Exists(name)) {
        EXPECT_EQ(viaRename.Read(name), viaEditor.Read(name)) << name;
      }
    }
    // Both write their change journal; neither leaves any other file behind.
    EXPECT_EQ(viaRename.Names(), viaEditor.Names());
  }
}

TEST(AdminCommandsTest, AddCapitalisesAndRefusesUnusableNames) {
  TempDir dir;
  WriteUsers(dir);
  // A lowercase name with a non-ASCII letter; show reports it back capitalised word by word, at
  // the level --security gave.
  const Ran added = RunAt(dir, {"add", "sanna nyström", "--security", "20"}, dir.Path());
  ASSERT_EQ(added.Code, 0) << added.Err;
  const Ran shown = RunAt(dir, {"show", "6"}, dir.Path());
  EXPECT_NE(shown.Out.find("Name              Sanna Nyström"), std::string::npos) << shown.Out;
  EXPECT_NE(shown.Out.find("Security          20\n"), std::string::npos);
  // show hides the password unless --show-password is given, as in the rename and passwd test.
  EXPECT_NE(shown.Out.find("Password          (hidden"), std::string::npos);

  // Kept to show that none of the refused adds below wrote anything.
  const auto before = dir.Read("USERS.BBS");
  // Each refused name has its own message: an empty name, a carriage return reported by its code
  // point, a name equal to User 3 apart from letter case, and a 45-character name against the
  // 35-character limit.
  struct Case {
    std::string name, message;
  } cases[] = {{"", "must not be empty"},
               {"Evil\r\nSYSOP", "control character U+000D"},
               {"user 3", "user 3 User 3 has this name already"},
               {"A name far longer than thirty-five characters", "longer than 35"}};
  for (const Case& c : cases) {
    const Ran refused = RunAt(dir, {"add", c.name}, dir.Path());
    EXPECT_NE(refused.Code, 0) << c.name;
    EXPECT_NE(refused.Err.find(c.message), std::string::npos) << refused.Err;
  }
  EXPECT_EQ(dir.Read("USERS.BBS"), before);
}

// At the clock's 3 Feb 1992, every user except User 3 last called in 1990. With the new-user level
// at 5, the default bound spares User 2 at level 6, so User 1 (level 5) and User 4 (level 1) are
// purged, while User 0 is spared as sysop despite its low level.
TEST(AdminCommandsTest, PurgeSparesTheSysopAndLevelsAtTheBoundAndWritesOnlyWithApply) {
  TempDir dir;
  BbsFiles files;
  for (int i = 0; i < 5; ++i) files.AddUser("User " + std::to_string(i));
  for (UserRecord& user : files.Users) user.SetLastDate("01-15-90");  // two years before now
  files.Users[1].SetSecurity(5);  // the new-user level (no CONFIG.BBS: 5): purged
  files.Users[2].SetSecurity(6);  // new-user level + 1: the default bound spares it
  files.Users[3].SetSecurity(5);
  files.Users[3].SetLastDate("01-20-92");  // called two weeks ago
  files.Users[4].SetSecurity(1);
  files.Users[0].SetSecurity(1);  // the sysop's record is never purged
  files.WriteTo(dir);
  const auto before = dir.Read("USERS.BBS");

  // Without --apply the run only lists the change each user would get and leaves USERS.BBS as it
  // was.
  const Ran dry = RunAt(dir, {"purge", "--inactive-days", "365"}, dir.Path());
  ASSERT_EQ(dry.Code, 0) << dry.Err;
  EXPECT_EQ(dry.Out,
            "1 User 1: Attrib [] -> [\"Deleted\"]\n"
            "4 User 4: Attrib [] -> [\"Deleted\"]\n");
  EXPECT_EQ(dir.Read("USERS.BBS"), before);

  // A bound of 2 spares every level from 2 up, so only User 4 at level 1 remains; this run writes
  // nothing either.
  const Ran lower =
      RunAt(dir, {"purge", "--inactive-days", "365", "--below-security", "2"}, dir.Path());
  EXPECT_EQ(lower.Out, "4 User 4: Attrib [] -> [\"Deleted\"]\n");

  // Only this run writes; the listing afterwards reads the result back, showing the stored
  // 01-15-90 as 1990-01-15.
  const Ran applied = RunAt(dir, {"purge", "--inactive-days", "365", "--apply"}, dir.Path());
  ASSERT_EQ(applied.Code, 0) << applied.Err;
  const Ran deleted = RunAt(dir, {"list", "--deleted", "--format", "csv"}, dir.Path());
  EXPECT_EQ(deleted.Out,
            "Record,Name,Alias,City,Security,LastCall,Deleted\n"
            "1,User 1,Handle of User 1,Springfield,5,1990-01-15,yes\n"
            "4,User 4,Handle of User 4,Springfield,1,1990-01-15,yes\n");
}

// The same user is reached by old name, by record number and by new name in turn, so each command
// must find record 2 however it is named.
TEST(AdminCommandsTest, RenamePasswdDeleteAndSetChangeOnlyTheirUser) {
  TempDir dir;
  WriteUsers(dir);
  ASSERT_EQ(RunAt(dir, {"rename", "User 2", "anna virtanen"}, dir.Path()).Code, 0);
  // sECRET is stored as Secret, as show reports below.
  ASSERT_EQ(RunAt(dir, {"passwd", "2", "--password", "sECRET"}, dir.Path()).Code, 0);
  ASSERT_EQ(RunAt(dir, {"delete", "Anna Virtanen"}, dir.Path()).Code, 0);
  const Ran set =
      RunAt(dir, {"set", "2", "Security=99", "LastDate=1991-12-24", "Extra.Alias=AV"}, dir.Path());
  ASSERT_EQ(set.Code, 0) << set.Err;
  EXPECT_NE(set.Out.find("-> \"1991-12-24\"\n"), std::string::npos) << set.Out;
  // rfind at position 0 can only match at the start, so this checks that the output begins with
  // the record number and the new name.
  EXPECT_EQ(set.Out.rfind("2 Anna Virtanen: ", 0), 0u) << set.Out;
  const Ran shown = RunAt(dir, {"show", "2", "--show-password"}, dir.Path());
  for (const char* line : {"Name              Anna Virtanen\n", "Password          Secret\n",
                           "Attrib            Deleted", "Security          99\n",
                           "LastDate          1991-12-24\n", "Alias             AV\n"}) {
    EXPECT_NE(shown.Out.find(line), std::string::npos) << line << shown.Out;
  }
  // The extra record carries the new name too; the other users are untouched.
  const std::string name = "Name              Anna Virtanen\n";
  // The name line must appear twice: once for the user record and once for its extra record, which
  // even record 2 has.
  const size_t first = shown.Out.find(name);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(shown.Out.find(name, first + 1), std::string::npos) << shown.Out;
  const Ran list = RunAt(dir, {"list", "--all", "--where", "name=user*"}, dir.Path());
  // The five untouched users still match user* despite the letter case, and the line count leaves
  // no room for record 2, so the rename took it out of the match and left the other names alone.
  EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 6) << list.Out;
}

// The entry names record 3 but gives Name User 4. The Name is taken as a check on what the record
// holds, so the whole file is refused, even with --apply.
TEST(AdminCommandsTest, ImportTakesAPartialEntrysNameAsAGuard) {
  TempDir dir;
  WriteUsers(dir);
  dir.Write("guard.json", Bytes("{\"Users\":[\n{\"Record\":3,\"User\":{\"Name\":\"User 4\","
                                "\"Security\":99}}]}"));
  const auto before = dir.Read("USERS.BBS");
  const Ran refused = RunAt(dir, {"import", dir.Path() + "/guard.json", "--apply"}, dir.Path());
  EXPECT_EQ(refused.Code, 1);
  EXPECT_NE(refused.Err.find("line 2: 3 User 3: the record holds this name, not \"User 4\""),
            std::string::npos)
      << refused.Err;
  EXPECT_EQ(dir.Read("USERS.BBS"), before);
}

// Record 1 gets a LastDate with month 13, which is no date. Export keeps such a value as stored
// text, and import takes it back.
TEST(AdminCommandsTest, AnUnchangedExportImportsBackWithoutAChangeAndIsoDatesAreTaken) {
  TempDir dir;
  BbsFiles files;
  files.AddUser("Anna");
  files.AddUser("Bert");
  files.Users[1].SetLastDate("13-45-92");  // no date: exported as stored
  files.WriteTo(dir);
  const Ran exported = RunAt(dir, {"export", "-o", dir.Path() + "/all.json"}, dir.Path());
  ASSERT_EQ(exported.Code, 0) << exported.Err;
  const auto text = dir.Read("all.json");
  const std::string json(text.begin(), text.end());
  EXPECT_NE(json.find("\"LastDate\":\"13-45-92\""), std::string::npos);
  // Importing the unchanged export with --apply prints nothing, so every field, including the
  // stored dates and any ISO dates the export wrote, reads back as the same value.
  const Ran back = RunAt(dir, {"import", dir.Path() + "/all.json", "--apply"}, dir.Path());
  EXPECT_EQ(back.Code, 0) << back.Err;
  EXPECT_EQ(back.Out, "");
}

}  // namespace
}  // namespace vuvi::test
