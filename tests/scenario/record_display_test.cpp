// What the two pages show for a user.
#include "editor/record_display.h"

#include <gtest/gtest.h>

#include "screen/keys.h"
#include "support/bbs_fixture.h"

namespace vuvi::test {
namespace {

// The fixture writes the files and sets the test clock to a fixed "today", so ages and days-left
// counts do not depend on the real date.
class RecordDisplayTest : public ::testing::Test {
 protected:
  // Runs the editor, calls check on page 1 and (after PgDn) on page 2, then leaves.
  void ShowBothPages(const std::function<void(EditorHarness&)>& page1,
                     const std::function<void(EditorHarness&)>& page2,
                     DateTime today = DateTime{1992, 12, 24, 10, 0, 0, 0}) {
    files.WriteTo(dir);
    EditorHarness h(dir);
    h.clock.Set(today);
    // page1 runs before any key, and page2 runs after PgDn. The lambdas capture h by reference,
    // which holds because h outlives Run.
    h.console.Then([&] { page1(h); }).Key(key::PgDn).Then([&] { page2(h); }).Key(key::F10);
    ASSERT_TRUE(h.Run().has_value());
  }
  TempDir dir;
  BbsFiles files;
};

// Jane has no extra record, so every value taken from it shows dashes. Age and days left show
// question marks instead, and the name from USERS.BBS is still shown.
TEST_F(RecordDisplayTest, UserWithoutExtraRecordShowsDashes) {
  files.AddUser("Plain Jane", false);
  ShowBothPages(
      [](EditorHarness& h) {
        EXPECT_EQ(h.Text(16, 3, 35), std::string(35, '-'));   // alias
        EXPECT_EQ(h.Text(16, 11, 8), "--------");             // first date
        EXPECT_EQ(h.Text(44, 11, 5), "-----");                // first time
        EXPECT_EQ(h.Text(16, 12, 8), "--------");             // birthday
        EXPECT_EQ(h.Text(44, 12, 3), "???");                  // age
        EXPECT_EQ(h.Text(16, 13, 8), "--------");             // expiration
        EXPECT_EQ(h.Text(44, 13, 4), "????");                 // days left
        EXPECT_EQ(h.Text(16, 18, 8), "--------");             // total time
        EXPECT_EQ(h.Text(44, 18, 5), "-----");                // bank
        EXPECT_EQ(h.Text(16, 21, 3), "---");                  // today calls
        EXPECT_EQ(h.Text(16, 22, 39), std::string(39, '-'));  // comment
        // Column 78 marks the flag rows 9 to 14. Without an extra record each of these shows a
        // dash.
        for (int row = 9; row <= 14; ++row) EXPECT_EQ(h.Char(78, row), '-') << row;
        EXPECT_EQ(h.Text(16, 2, 10), "Plain Jane");
      },
      [](EditorHarness& h) {
        EXPECT_EQ(h.Text(16, 5, 12), std::string(12, '-'));
        EXPECT_EQ(h.Text(16, 6, 8), "--------");
        EXPECT_EQ(h.Text(16, 7, 8), "--------");
        EXPECT_EQ(h.Text(16, 14, 1), "-");
        EXPECT_EQ(h.Text(16, 15, 6), "------");
        for (int row : {9, 10, 11, 12, 14, 15, 16}) EXPECT_EQ(h.Char(78, row), '-') << row;
        EXPECT_EQ(h.Text(16, 3, 10), "Plain Jane");
        // Totals without SYSINFO.BBS and MSGINFO.BBS.
        EXPECT_EQ(h.Text(37, 19, 2), "0 ");
        EXPECT_EQ(h.Text(37, 22, 5), "0 - 0");
      });
}

// The record is filled with extreme values. The five-letter password shows as five asterisks, and
// 65535 fills the field. Negative values keep their sign, and the 79-character comment is cut to
// 39. Flag byte 0x05 has bits 0 and 2 set, which shows as "X-X-----", so the lowest bit is drawn
// leftmost.
TEST_F(RecordDisplayTest, ValuesAtTheirPlacesWithNegativesAndWideValues) {
  int n = files.AddUser("Wide Walter");
  UserRecord& u = files.Users[n];
  ExtraUserRecord& e = files.Extras[0];
  u.SetPassword("abcde");
  u.SetSecurity(65535);
  u.SetTodayKb(-5);
  u.SetElapsedMinutes(-32768);
  u.SetCredit(-32000);
  u.SetPending(32767);
  u.SetFlags(0, 0x05);
  u.SetFlags(3, 0x81);
  u.SetAttrib(attrib::kDeleted | attrib::kNoKill);
  e.SetBirthDate("12-24-60");
  e.SetExpireDate("12-25-92");
  e.SetTotalMinutes(-123456789);
  e.SetComment(std::string(79, 'c'));
  e.SetAttrib2(attrib2::kMailCheck | attrib2::kFemale | attrib2::kNoHotkeys);
  e.SetDefaultProtocol('Z');
  ShowBothPages(
      [](EditorHarness& h) {
        EXPECT_EQ(h.Text(16, 5, 15), "*****          ");
        EXPECT_EQ(h.Text(16, 6, 5), "65535");
        EXPECT_EQ(h.Text(16, 20, 5), "-5   ");
        EXPECT_EQ(h.Text(44, 20, 6), "-32768");  // wider than its area: runs over the bracket
        EXPECT_EQ(h.Text(44, 12, 3), " 32");     // birthday 24.12.60 on 24.12.92
        // The expiry date is the day after today, giving one day left, right-aligned in four
        // cells.
        EXPECT_EQ(h.Text(44, 13, 4), "   1");
        EXPECT_EQ(h.Text(16, 18, 10), "-123456789");
        EXPECT_EQ(h.Text(16, 22, 41), std::string(39, 'c') + " ]");
        EXPECT_EQ(h.Text(68, 18, 8), "X-X-----");
        EXPECT_EQ(h.Text(68, 21, 8), "X------X");
        EXPECT_EQ(h.Attr(60, 2), 0x0C);
        EXPECT_EQ(h.Char(78, 2), 0xFE);
        EXPECT_EQ(h.Char(78, 6), 0xFE);  // No-Kill
        EXPECT_EQ(h.Char(78, 3), 0xFA);
        EXPECT_EQ(h.Char(78, 9), 0xFE);   // mail check
        EXPECT_EQ(h.Char(78, 14), 0xFE);  // no hotkeys
        EXPECT_EQ(h.Attr(16, 2), 0x0E);
        // The record number 0 is right-aligned in its five cells.
        EXPECT_EQ(h.Text(11, 1, 5), "    0");
        EXPECT_EQ(h.Attr(11, 1), 0x0F);
      },
      [](EditorHarness& h) {
        EXPECT_EQ(h.Text(16, 10, 6), "-32000");
        EXPECT_EQ(h.Text(16, 11, 5), "32767");
        EXPECT_EQ(h.Text(16, 14, 1), "Z");
        EXPECT_EQ(h.Text(16, 15, 6), "Female");
      });
}

// The page-2 totals come from the two system files. Total calls are on row 19, the last caller on
// row 20, total messages on row 21, and the low-high message range on row 22.
TEST_F(RecordDisplayTest, TotalsOnPageTwoComeFromTheSystemFiles) {
  files.AddUser("Sam");
  SystemInfo info;
  info.SetTotalCalls(1234567);
  info.SetLastCaller("Last Caller Name");
  dir.Write("SYSINFO.BBS", std::vector<uint8_t>(info.Bytes.begin(), info.Bytes.end()));
  MessageInfo msgs;
  msgs.SetLowMsg(12);
  msgs.SetHighMsg(3456);
  msgs.SetTotalMsgs(789);
  dir.Write("MSGINFO.BBS", std::vector<uint8_t>(msgs.Bytes.begin(), msgs.Bytes.end()));
  ShowBothPages([](EditorHarness&) {},
                [](EditorHarness& h) {
                  EXPECT_EQ(h.Text(37, 19, 7), "1234567");
                  EXPECT_EQ(h.Attr(37, 19), 0x07);
                  EXPECT_EQ(h.Text(37, 20, 16), "Last Caller Name");
                  EXPECT_EQ(h.Text(37, 21, 3), "789");
                  EXPECT_EQ(h.Text(37, 22, 12), "12 - 3456   ");
                });
}

TEST(AgeTest, WholeYearsUntilToday) {
  FixedClock clock(DateTime{1992, 12, 24, 12, 0, 0, 0});
  EXPECT_EQ(AgeFromBirthDate(clock, "12-24-60"), 32);
  EXPECT_EQ(AgeFromBirthDate(clock, "12-25-60"), 31);
  EXPECT_EQ(AgeFromBirthDate(clock, "01-01-00"), 255);  // year 00 has no age
  EXPECT_EQ(AgeFromBirthDate(clock, "00.00.00"), 255);  // new-user default
  EXPECT_EQ(AgeFromBirthDate(clock, "12-2?-60"), 255);
  EXPECT_EQ(AgeFromBirthDate(clock, "12-24-6"), 255);  // too short
  EXPECT_EQ(AgeFromBirthDate(clock, "13-01-60"), 255);
  EXPECT_EQ(AgeFromBirthDate(clock, "01-01-93"), 255);  // in the future
  EXPECT_EQ(AgeFromBirthDate(clock, " 1- 2-60"), 32);   // leading blanks are skipped
  clock.Set(DateTime{1992, 12, 23, 12, 0, 0, 0});
  EXPECT_EQ(AgeFromBirthDate(clock, "12-24-60"), 31);
  EXPECT_EQ(AgeText(clock, "12-24-60"), " 31");
  EXPECT_EQ(AgeText(clock, ""), "???");
  EXPECT_EQ(DaysLeftText(clock, "12-22-92"), "   0");
  EXPECT_EQ(DaysLeftText(clock, "99-99-99"), "????");
}

}  // namespace
}  // namespace vuvi::test
