// vuvivuda export and import: the round trip changes no byte, an edit changes exactly its
// fields, and refused input leaves every file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "data/name_index.h"
#include "data/record_layout.h"
#include "support/bbs_fixture.h"
#include "unit/cli/cli_harness.h"

namespace vuvi::test {
namespace {

// Each test gets a BBS directory of three users, the first two with extra records, plus a separate
// work directory for JSON files, so writing test input never changes a Snapshot of dir.
class ExportImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddUser("Anna Virtanen", true, "Helsinki");
    files.AddUser("J\x81rg M\x81ller", true, "M\x81nchen");
    files.AddUser("No Extra", false, "Oulu");
    // Bytes the decoded fields do not show must survive: spares, unknown bits, the bytes
    // behind a text's length, a damaged length byte.
    files.Users[0].Bytes[150] = 0xAB;
    // With byte 150 this is expected in the export as Spare150 "ab00" and Spare155 "000001", hex
    // in file order.
    files.Users[0].Bytes[157] = 0x01;
    // 0x80 is a bit without a name. The export lists it as Bit7 beside NoKill.
    files.Users[0].SetAttrib(0x80 | attrib::kNoKill);
    // Byte 36 is the city's length byte and its characters start at 37, so byte 56 lies inside the
    // field but behind "München". An edit of City must leave it as it was.
    files.Users[1].Bytes[36 + 20] = 'Z';  // behind the city's length
    // The export test still expects a password of 15 characters from this record.
    files.Users[2].Bytes[62] = 200;       // password length past its capacity
    files.Extras[0].Bytes[400] = 0x7F;
    // 0x8000 has no name and is expected as Bit15.
    files.Extras[1].SetAttrib2(0x8000 | attrib2::kFemale);
    files.Extras[1].SetDefaultProtocol('Z');
    files.WriteTo(dir);
    // 27 bytes of filler are three 9-byte entries that match no user. After the alias edit, only
    // user 0's entry is expected to be rewritten.
    std::vector<uint8_t> index(27, 0x33);
    dir.Write("NAMEIDX.BBS", index);
  }

  // A non-zero exit is recorded as a failure, but the output is still parsed.
  nlohmann::json Export() {
    const CliResult result = RunCliIn(dir, {"export"});
    EXPECT_EQ(result.Code, 0) << result.Err;
    return nlohmann::json::parse(result.Out);
  }

  // Input goes to work, not dir, so Snapshot(dir) sees only the BBS files.
  std::string WriteJson(const std::string& text) {
    const std::string path = work.File("users.json");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TempDir dir, work;
  BbsFiles files;
};

TEST_F(ExportImportTest, ExportThenImportApplyChangesNoByte) {
  const auto before = Snapshot(dir);
  const CliResult exported = RunCliIn(dir, {"export", "-o", work.File("all.json")});
  ASSERT_EQ(exported.Code, 0) << exported.Err;
  const CliResult imported = RunCliIn(dir, {"import", work.File("all.json"), "--apply"});
  EXPECT_EQ(imported.Code, 0) << imported.Err;
  // Importing unchanged data prints no change lines.
  EXPECT_EQ(imported.Out, "");
  EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(ExportImportTest, ExportDecodesEveryFieldWithSparesAsHex) {
  const auto doc = Export();
  EXPECT_EQ(doc["Format"], "vuvivuda users");
  ASSERT_EQ(doc["Users"].size(), 3u);
  const auto& anna = doc["Users"][0];
  // Every field of each layout is present, spares included.
  EXPECT_EQ(anna["User"].size(), UserRecordLayout().size());
  EXPECT_EQ(anna["Extra"].size(), ExtraRecordLayout().size());
  EXPECT_EQ(anna["User"]["Spare150"], "ab00");
  EXPECT_EQ(anna["User"]["Spare155"], "000001");
  EXPECT_EQ(anna["User"]["Attrib"], nlohmann::json({"NoKill", "Bit7"}));
  const auto& jurg = doc["Users"][1];
  EXPECT_EQ(jurg["User"]["City"], "M\u00fcnchen");
  EXPECT_EQ(jurg["Extra"]["Attrib2"], nlohmann::json({"Female", "Bit15"}));
  EXPECT_EQ(jurg["Extra"]["DefaultProtocol"], "Z");
  EXPECT_EQ(jurg["ExtraRecord"], 1);
  EXPECT_FALSE(doc["Users"][2].contains("Extra"));
  EXPECT_EQ(doc["Users"][2]["User"]["Password"].get<std::string>().size(), 15u);
  // The export's text is the JSON library's own compact form of show's object.
  const CliResult shown = RunCliIn(dir, {"show", "1", "--format", "json", "--show-password"});
  // ordered_json keeps show's key order, so the dump can be compared as text. IsoDates is in
  // show's object but not in an export entry.
  auto jurgShown = nlohmann::ordered_json::parse(shown.Out);
  jurgShown.erase("IsoDates");
  const auto exportLines = Lines(RunCliIn(dir, {"export"}).Out);
  ASSERT_EQ(exportLines.size(), 5u);  // the header, three users, the end
  EXPECT_EQ(exportLines[2], jurgShown.dump() + ",");

  const CliResult csv = RunCliIn(dir, {"export", "--format", "csv"});
  const auto lines = Lines(csv.Out);
  // The header row plus one row per user.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("Record,User.Name,User.City,", 0), 0u);
  // The attribute names are joined with ", ", so the CSV field is quoted.
  EXPECT_NE(lines[1].find(",\"NoKill, Bit7\","), std::string::npos) << lines[1];
}

TEST_F(ExportImportTest, EditedJsonChangesExactlyTheNamedFieldsBytes) {
  auto doc = Export();
  doc["Users"][1]["User"]["City"] = "Z\u00fcrich";
  doc["Users"][1]["User"]["Security"] = 99;
  doc["Users"][1]["User"]["Flags"]["B"] = "-X------";
  doc["Users"][0]["Extra"]["Alias"] = "Sn\u00f6gubbe";
  // dump(1) puts each field on a line of its own.
  const std::string path = WriteJson(doc.dump(1));
  const auto users = dir.Read("USERS.BBS");
  const auto extras = dir.Read("WUSERS.BBS");
  const auto index = dir.Read("NAMEIDX.BBS");

  // Without --apply, import only reports one line per changed field and writes nothing.
  const CliResult dry = RunCliIn(dir, {"import", path});
  EXPECT_EQ(dry.Code, 0) << dry.Err;
  EXPECT_EQ(dry.Out,
            "0 Anna Virtanen: extra record 0: Alias \"Handle of Anna Virtanen\" -> "
            "\"Sn\u00f6gubbe\"\n"
            "1 J\u00fcrg M\u00fcller: City \"M\u00fcnchen\" -> \"Z\u00fcrich\"\n"
            "1 J\u00fcrg M\u00fcller: Flags "
            "{\"A\":\"--------\",\"B\":\"--------\",\"C\":\"--------\",\"D\":"
            "\"--------\"} -> {\"A\":\"--------\",\"B\":\"-X------\",\"C\":\"--------\",\"D\":"
            "\"--------\"}\n"
            "1 J\u00fcrg M\u00fcller: Security 10 -> 99\n");
  EXPECT_EQ(dir.Read("USERS.BBS"), users);

  const CliResult applied = RunCliIn(dir, {"import", path, "--apply"});
  ASSERT_EQ(applied.Code, 0) << applied.Err;

  auto expectedUsers = users;
  // u1 is the offset of user record 1 in USERS.BBS.
  const size_t u1 = UserRecord::kSize;
  // "Zürich" is 6 bytes in code page 437. The seventh byte of "München" and the 'Z' at byte 56
  // stay behind the new length.
  expectedUsers[u1 + 36] = 6;  // City: length and characters, the rest of the field as it was
  const std::string zurich = "Z\x81rich";
  std::copy(zurich.begin(), zurich.end(), expectedUsers.begin() + u1 + 37);
  // The flags byte edited as B: the X in the second position gives 0x02.
  expectedUsers[u1 + 121] = 0x02;
  expectedUsers[u1 + 132] = 99;
  EXPECT_EQ(dir.Read("USERS.BBS"), expectedUsers);

  auto expectedExtras = extras;
  const std::string alias = "Sn\x94gubbe";
  // The alias of extra record 0 has its length at 185 and its characters from 186. ö is 0x94, so
  // the text is 8 bytes.
  expectedExtras[185] = static_cast<uint8_t>(alias.size());
  std::copy(alias.begin(), alias.end(), expectedExtras.begin() + 186);
  EXPECT_EQ(dir.Read("WUSERS.BBS"), expectedExtras);

  // The alias changed: user 0's name index entry follows, as after a save in the editor.
  auto expectedIndex = index;
  // The entry is built from the records now on disk, the same way the editor builds it after a
  // save.
  const auto entry = MakeNameIndexEntry(UserAt(dir, 0), ExtraAt(dir, 0));
  std::copy(entry.Bytes.begin(), entry.Bytes.end(), expectedIndex.begin());
  EXPECT_EQ(dir.Read("NAMEIDX.BBS"), expectedIndex);
}

TEST_F(ExportImportTest, RefusalsNameTheLineAndLeaveEveryFileUntouched) {
  struct Case {
    std::string json;
    std::string message;
  } cases[] = {
      {"{\"Users\":[\n{\"Record\":1,\n \"User\":{\"Security\":70000}}]}",
       "line 3: 1 J\u00fcrg M\u00fcller: Security: expects a whole number from 0 to 32500"},
      {"{\"Users\":[\n{\"Record\":1,\"User\":{\"City\":\"Oulu\",\n\"Shoe\":42}}]}",
       "line 3: unknown field \"Shoe\""},
      {"{\"Users\":[\n{\"Record\":0,\n\n\"User\":{\"City\":\"\u0141\u00f3d\u017a\"}}]}",
       "line 4: 0 Anna Virtanen: City: character U+0141 '\u0141' is not in code page 437"},
      {"{\"Users\":[\n{\"Record\":0},\n{\"Record\":3,\"User\":{\"City\":\"X\"}}]}",
       "line 3: unknown user 3 (USERS.BBS holds 3 users)"},
      {"{\"Users\":[\n{\"Record\":2,\"Extra\":{\"Alias\":\"X\"}}]}",
       "line 2: 2 No Extra has no extra record"},
      {"{\"Users\":[\n{\"Record\":0,\"User\":{\"LastDate\":\"02-30-92\"}}]}",
       "line 2: 0 Anna Virtanen: LastDate: expects a date YYYY-MM-DD (1900 to 1999) or MM-DD-YY, "
       "or an empty text"},
      {"{\"Users\":[\n{\"Record\":0,\"User\":{\"City\":\"A city name far longer than 25\"}}]}",
       "line 2: 0 Anna Virtanen: City: longer than 25 characters"},
      {"{\"Users\":[\n{\"Record\":0,\n\"User\":{\"City\":\"Oulu\"}}\n,]}", "line 4: syntax error"},
      // Fields of the extra record, each on a line of its own after the entry's first.
      {"{\"Users\":[\n{\"Record\":0,\"ExtraRecord\":0,\n\"Extra\":{\"Comment\":\"x\",\n"
       "\"Spare47\":\"0000zz00\"}}]}",
       "line 4: 0 Anna Virtanen: extra record 0: Spare47: expects 8 hexadecimal digits"},
      {"{\"Users\":[\n{\"Record\":0,\"Extra\":{\n\"Alias\":\"x\",\n\n\"Colors\":[1,2]}}]}",
       "line 5: 0 Anna Virtanen: extra record 0: Colors: expects a list of 10 colour numbers"},
      {"{\"Users\":[\n{\"Record\":0,\"Extra\":{\"Alias\":\"x\",\n\"Shoe\":1}}]}",
       "line 3: unknown field \"Shoe\""},
  };
  // Each case runs both dry and with --apply. Both must exit 1, print the message on stderr and
  // nothing on stdout, and leave dir unchanged.
  for (const Case& c : cases) {
    const std::string path = WriteJson(c.json);
    const auto before = Snapshot(dir);
    for (const bool apply : {false, true}) {
      std::vector<std::string> args = {"import", path};
      if (apply) args.push_back("--apply");
      const CliResult result = RunCliIn(dir, args);
      EXPECT_EQ(result.Code, 1) << c.json;
      // The message is prefixed with the program name and the JSON path. The line number counts
      // the newlines of the JSON text, starting from 1.
      EXPECT_NE(result.Err.find("vuvivuda: " + path + ": " + c.message), std::string::npos)
          << c.json << "\n"
          << result.Err;
      EXPECT_EQ(result.Out, "");
      EXPECT_EQ(Snapshot(dir), before) << c.json;
    }
  }
}

}  // namespace
}  // namespace vuvi::test
