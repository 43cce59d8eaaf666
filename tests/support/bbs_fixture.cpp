/*
 * Builds BBS user data for tests, writes it as USERS.BBS, WUSERS.BBS and LASTREAD.BBS, reads
 * single records back, and runs the editor against a test directory while exposing its video
 * memory. MakeUser and MakeExtra fill every record with fixed sample values. BbsFiles::AddUser
 * links a user to its extra by index, and WriteTo concatenates the records into the files.
 * EditorHarness points a Session at the directory, and Run() turns the scripted console running
 * out of keys into an empty result.
 */
#include "support/bbs_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vuvi::test {

namespace {

// Reads the whole file on each call. Record n starts at n * kSize, and only a record that fits
// completely is returned, so a trailing partial record throws std::out_of_range.
template <typename Record>
Record RecordAt(const TempDir& dir, const std::string& file, int n) {
  Record record;
  const auto bytes = dir.Read(file);
  const size_t start = static_cast<size_t>(n) * Record::kSize;
  if (start + Record::kSize > bytes.size()) throw std::out_of_range(file + " has no such record");
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), Record::kSize,
              record.Bytes.begin());
  return record;
}

}  // namespace

UserRecord UserAt(const TempDir& dir, int n) {
  return RecordAt<UserRecord>(dir, "USERS.BBS", n);
}

ExtraUserRecord ExtraAt(const TempDir& dir, int k) {
  return RecordAt<ExtraUserRecord>(dir, "WUSERS.BBS", k);
}

UserRecord MakeUser(const std::string& name, const std::string& city) {
  UserRecord u;
  u.SetName(name);
  u.SetCity(city);
  u.SetPassword("Secret");
  u.SetDataPhone("555-0100");
  u.SetHomePhone("555-0199");
  u.SetLastDate("01-15-92");
  u.SetLastTime("18:30");
  u.SetSecurity(10);
  u.SetCalls(12);
  u.SetScreenLength(24);
  // -1 marks a user without an extra record. AddUser overwrites it when it adds one.
  u.SetExtraIndex(-1);
  return u;
}

ExtraUserRecord MakeExtra(const std::string& name, int16_t userIndex) {
  ExtraUserRecord e;
  e.SetName(name);
  e.SetUserIndex(userIndex);
  // Only the first 20 characters of the name are used. A shorter name is taken whole.
  e.SetAlias("Handle of " + name.substr(0, 20));
  e.SetBirthDate("05-17-60");
  e.SetFirstDate("03-01-91");
  e.SetFirstTime("20:15");
  e.SetComment("A fine caller");
  e.SetColors({11, 14, 10, 13, 3, 14, 14, 10, 9, 3});
  return e;
}

// The user's extra index is the extra's position before the push, and the extra's owner is the new
// user's record number, so this pair stays cross-linked.
int BbsFiles::AddUser(const std::string& name, bool withExtra, const std::string& city) {
  int number = static_cast<int>(Users.size());
  UserRecord u = MakeUser(name, city);
  if (withExtra) {
    u.SetExtraIndex(static_cast<int16_t>(Extras.size()));
    Extras.push_back(MakeExtra(name, static_cast<int16_t>(number)));
  }
  Users.push_back(u);
  return number;
}

void BbsFiles::WriteTo(const TempDir& dir) const {
  std::vector<uint8_t> users, extras;
  for (const auto& u : Users) users.insert(users.end(), u.Bytes.begin(), u.Bytes.end());
  for (const auto& e : Extras) extras.insert(extras.end(), e.Bytes.begin(), e.Bytes.end());
  dir.Write("USERS.BBS", users);
  dir.Write("WUSERS.BBS", extras);
  // Each LASTREAD.BBS record is 400 zero bytes. Without LastReadCount there is one per user.
  dir.Write("LASTREAD.BBS", std::vector<uint8_t>(LastReadCount.value_or(Users.size()) * 400, 0));
}

EditorHarness::EditorHarness(const TempDir& d) : dir(d) {
  session.bbs.WorkDir = d.Path();
  // Only the test's directory is searched for a help file, never the places of the test program.
  session.help.SearchDirs = std::vector<std::string>{};
}

std::optional<RunOutcome> EditorHarness::Run(const std::vector<std::string>& args) {
  try {
    return RunEditor(session, dir.Path(), args);
  } catch (const ScriptExhausted&) {
    return std::nullopt;
  }
}

std::string EditorHarness::Text(int column, int row, int length) const {
  std::string out;
  const VideoMemory& video = session.screen.Video;
  // Reads `length` cells from left to right on one row and keeps only their characters.
  for (int i = 0; i < length; ++i) out += static_cast<char>(video.At(column + i, row).Char);
  return out;
}

uint8_t EditorHarness::Attr(int column, int row) const {
  return session.screen.Video.At(column, row).Attr;
}

uint8_t EditorHarness::Char(int column, int row) const {
  return session.screen.Video.At(column, row).Char;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace vuvi::test
