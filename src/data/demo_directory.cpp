/*
 * Builds every file of a demo BBS in memory, then writes them into a directory. Each user's values
 * come from the user's number i through modulo arithmetic over fixed tables, so every run yields
 * the same bytes. BuildDemoFiles first makes the USERS.BBS records. It then gives each user that
 * has an extra record a slot in WUSERS.BBS, in the shuffled ExtraOrder, and derives the name
 * index, totals, configuration, name lists and questionnaire text from those records.
 * MakeDemoDirectory checks the target and refuses before writing anything if any demo file is
 * already there. It then creates each file exclusively.
 */
#include "data/demo_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "data/extra_user_record.h"
#include "data/name_index.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "platform/errors.h"
#include "platform/io.h"
#include "platform/record_file.h"
#include "platform/text.h"

namespace vuvi {

namespace {

// Code page 437 letters used in the demo names.
#define AE "\x84"      // a-umlaut
#define OE "\x94"      // o-umlaut
#define AA "\x86"      // a-ring
#define UE "\x81"      // u-umlaut
#define CAP_AE "\x8E"  // A-umlaut
#define CAP_OE "\x99"  // O-umlaut
#define CAP_AA "\x8F"  // A-ring
#define CAP_UE "\x9A"  // U-umlaut

// IsFemale reads the flag to set attrib2::kFemale in the user's extra record.
struct FirstName {
  const char* text;
  bool female;
};

constexpr FirstName kFirstNames[] = {
    {"Anna", true},  {"Mikko", false},       {"J" OE "rgen", false}, {"Liisa", true},
    {"Bob", false},  {CAP_AA "sa", true},    {"Pekka", false},       {"Maria", true},
    {"Hans", false}, {CAP_OE "rjan", false}, {"Kirsi", true},        {"H" AA "kan", false},
    {"Sanna", true}, {CAP_AE "nne", true},   {CAP_UE "mit", false},  {"J" UE "rg", false},
};

// The 16 first names and 17 last names are picked by i modulo each size, and 16 and 17 share no
// factor. So a first/last pair repeats only after 272 users, and the 63 generated names of the
// demo all differ.
constexpr const char* kLastNames[] = {
    "Virtanen",     "M" UE "ller",  "Smith",       "Lindstr" OE "m", "Korhonen", "Nieminen",
    "Brown",        "Sch" AE "fer", "Berg",        "M" AE "kinen",   "Wilson",   "Heikkinen",
    "Nystr" OE "m", "Jones",        CAP_OE "berg", "Bj" OE "rk",     "van Dyke",
};

constexpr const char* kCities[] = {
    "Helsinki",
    "Tampere",
    "Espoo",
    "Turku",
    "Oulu",
    "Stockholm",
    "G" OE "teborg",
    "Malm" OE,
    "M" UE "nchen",
    "Hamburg",
    "London",
    "New York",
    CAP_UE "berlingen",
    "J" AE "rvenp" AE AE,
    "Lahti",
};

constexpr const char* kAliases[] = {
    "Night Owl",  "Byte Rider",  "The Wanderer", "Modem Mike",    "Zmodem Queen",
    "Ghost",      "Captain 8N1", "Red Baron",    "Sl" AE "de",    "Ansi Artist",
    "Phreak",     "Dr. Dos",     "Lady Baud",    "Sn" OE "gubbe", "Mr. Hayes",
    "Cyber Punk", "Echo",        "Uploader",     "Lurker",        "Sysop's Cat",
};

constexpr const char* kComments[] = {
    "",
    "Good uploader, gave extra time.",
    "Asked for access to the programming conference.",
    "Verified by voice call.",
    "Sends many messages to the sysop.",
    "Donated a 2400 baud modem to the board.",
    "Do not raise security before verification.",
    "Old friend of the board since 1988.",
};

constexpr const char* kPasswords[] = {"secret", "modem", "zmodem", "kissa",
                                      "hund",   "turbo", "pascal", "wren"};
constexpr const char* kLanguages[] = {"ENGLISH", "SUOMI", "SVENSKA", "DEUTSCH"};
constexpr const char* kMenus[] = {"MAIN", "NEWS", "FILES", "MSG"};
constexpr const char* kViewFiles[] = {"", "NEWS.TXT", "RULES.TXT", "BULLET1.ANS"};
constexpr uint8_t kProtocols[] = {'Z', 'X', 'Y', 'G', 0, 'K'};
constexpr uint16_t kSecurityLevels[] = {10, 20, 20, 30, 50, 100};
constexpr int16_t kScreenLengths[] = {24, 25, 43, 50};

#undef AE
#undef OE
#undef AA
#undef UE
#undef CAP_AE
#undef CAP_OE
#undef CAP_AA
#undef CAP_UE

// The one user whose record carries attrib::kDeleted.
constexpr int kDeletedUser = 13;
// Written into WCONFIG.BBS as the board's default colours.
constexpr std::array<uint8_t, 10> kDemoDefaultColors = {11, 14, 10, 13, 3, 14, 12, 10, 9, 7};

// Pads to at least two digits: 5 gives "05", 90 stays "90", 123 stays "123".
std::string TwoDigit(int n) {
  std::string text = std::to_string(n);
  return text.size() < 2 ? "0" + text : text;
}

// Gives MM-DD-YY: Date(3, 7, 90) is "03-07-90".
std::string Date(int month, int day, int year) {
  return TwoDigit(month) + "-" + TwoDigit(day) + "-" + TwoDigit(year);
}

std::string Time(int hour, int minute) {
  return TwoDigit(hour) + ":" + TwoDigit(minute);
}

// With 64 users, 60 get an extra record.
bool HasExtraRecord(int i) {
  return i % 17 != 5;
}  // users 5, 22, 39 and 56 have none

// User 0 is the sysop; every other name is one first name plus one last name from the tables.
std::string UserName(int i) {
  if (i == 0) return "Wren Sysop";
  const auto& first = kFirstNames[i % std::size(kFirstNames)];
  return std::string(first.text) + " " + kLastNames[i % std::size(kLastNames)];
}

bool IsFemale(int i) {
  return i != 0 && kFirstNames[i % std::size(kFirstNames)].female;
}

// Derives a fixed-format number from i and salt, so data (salt 1) and home (salt 2) phones differ.
// Example for i = 1, salt = 1: n = 112648 % 10000 = 2648, and the prefix is 200 + 38 = 238, giving
// "238-555-2648". Adding 10000 before cutting the first digit keeps leading zeros.
std::string Phone(int i, int salt) {
  int n = (i * 7919 + salt * 104729) % 10000;
  std::string digits = std::to_string(10000 + n).substr(1);
  return std::to_string(200 + (i * 37 + salt) % 700) + "-555-" + digits;
}

// Returns the record with kNoExtra; BuildDemoFiles later overwrites the index for users that get
// an extra record.
UserRecord MakeDemoUser(int i) {
  UserRecord user;
  user.SetName(UserName(i));
  // The literal 15 is the number of entries in kCities.
  user.SetCity(kCities[i % 15]);
  user.SetPassword(std::string(kPasswords[i % std::size(kPasswords)]) + std::to_string(i % 10));
  user.SetDataPhone(Phone(i, 1));
  user.SetHomePhone(i % 6 == 2 ? std::string() : Phone(i, 2));
  user.SetLastTime(Time((i * 7 + 8) % 24, (i * 13) % 60));
  // Months fall in 1..12 and days in 1..28, so every generated date exists in any month; the year
  // is 90 or 91.
  user.SetLastDate(Date(1 + (i * 5) % 12, 1 + (i * 11) % 28, 90 + i % 2));

  // Each flag follows its own period in i, so the 64 users cover many combinations; for example,
  // user 0 gets ANSI, no-kill and ignore-download-hours.
  uint8_t attrib = attrib::kScreenClears | attrib::kMorePrompts;
  if (i % 3 != 1) attrib |= attrib::kAnsiGraphics;
  if (i % 8 == 0) attrib |= attrib::kNoKill;
  if (i % 10 == 0) attrib |= attrib::kIgnoreDownloadHours;
  if (i % 4 == 1) attrib |= attrib::kFullScreenEdit;
  if (i == kDeletedUser) attrib |= attrib::kDeleted;
  user.SetAttrib(attrib);
  user.SetFlags(0, static_cast<uint8_t>((i * 37) & 0xFF));
  user.SetFlags(1, static_cast<uint8_t>(i % 5 == 0 ? 0xFF : (i * 11) & 0x0F));
  user.SetFlags(2, static_cast<uint8_t>(i % 7 == 0 ? 0x81 : 0));
  user.SetFlags(3, static_cast<uint8_t>(i % 9 == 0 ? 0x05 : 0));

  // Users 3, 14, 25 and so on get a negative credit; the others get 0..475 in steps of 25.
  user.SetCredit(static_cast<int16_t>(i % 11 == 3 ? -50 : (i * 25) % 500));
  user.SetPending(static_cast<int16_t>(i % 4 == 0 ? 0 : (i * 3) % 40));
  user.SetCalls(static_cast<uint16_t>(1 + (i * 97) % 900));
  user.SetMsgsPosted(static_cast<uint16_t>((i * 53) % 400));
  user.SetHighMsgRead(static_cast<uint16_t>(1 + (i * 211) % 1234));
  user.SetUploads(static_cast<uint16_t>((i * 17) % 120));
  user.SetDownloads(static_cast<uint16_t>((i * 29) % 300));
  user.SetUploadKb(static_cast<uint16_t>((i * 1733) % 20000));
  user.SetDownloadKb(static_cast<uint16_t>((i * 2711) % 40000));
  user.SetTodayKb(static_cast<int16_t>((i * 13) % 200));
  user.SetElapsedMinutes(static_cast<int16_t>((i * 7) % 60));
  user.SetScreenLength(kScreenLengths[i % std::size(kScreenLengths)]);
  // The sysop gets security 255; others cycle through kSecurityLevels.
  user.SetSecurity(i == 0 ? 255 : kSecurityLevels[i % std::size(kSecurityLevels)]);
  user.SetSpare152(i % 2 == 0 ? 255 : 0);
  user.SetExtraIndex(UserRecord::kNoExtra);
  return user;
}

// Spreads expiry over five cases by i % 5. For example, i = 4 gives "12-31-99", and i = 2 gives
// Date(3, 11, 95) = "03-11-95".
std::string ExpireDate(int i) {
  switch (i % 5) {
    case 0:
      return "";  // never expires
    case 1:
      return Date(1 + i % 12, 1 + (i * 3) % 28, 90 + i % 2);  // already expired
    case 4:
      return Date(12, 31, 99);
    default:
      return Date(1 + (i * 7) % 12, 1 + (i * 5) % 28, 93 + i % 7);
  }
}

// The name is copied from the user record, so the extra record names its owner exactly as
// USERS.BBS does.
ExtraUserRecord MakeDemoExtra(int i, const UserRecord& user) {
  ExtraUserRecord extra;
  extra.SetName(user.NameView());
  extra.SetUserIndex(static_cast<int16_t>(i));
  extra.SetBirthDate(Date(1 + (i * 7) % 12, 1 + (i * 17) % 28, 50 + (i * 3) % 25));

  uint16_t attrib2 = 0;
  if (i % 2 == 1) attrib2 |= attrib2::kMailCheck;
  if (i % 3 != 0) attrib2 |= attrib2::kNewFilesCheck;
  if (i % 7 == 0) attrib2 |= attrib2::kNoDownloadRatio;
  if (IsFemale(i)) attrib2 |= attrib2::kFemale;
  if (i % 6 == 1) attrib2 |= attrib2::kDeleteAfterView;
  if (i % 6 == 2) attrib2 |= attrib2::kViewOnlyOnce;
  if (i % 12 == 1) attrib2 |= attrib2::kFileViewed;
  if (i % 4 == 3) attrib2 |= attrib2::kFullScreenViewer;
  if (i % 5 == 2) attrib2 |= attrib2::kCombinedMailCheck;
  if (i % 9 == 4) attrib2 |= attrib2::kNoHotkeys;
  if (i == 31) attrib2 |= 0x8000;  // a bit the editor does not know
  extra.SetAttrib2(attrib2);

  extra.SetFirstTime(Time((i * 5 + 17) % 24, (i * 31) % 60));
  extra.SetFirstDate(Date(1 + (i * 3) % 12, 1 + (i * 19) % 28, 87 + i % 3));
  extra.SetComment(kComments[i % std::size(kComments)]);
  extra.SetDefaultProtocol(kProtocols[i % std::size(kProtocols)]);
  if (i % 9 != 4) {  // every ninth keeps its colours unset
    std::array<uint8_t, 10> colors{};
    // Colours stay within 1..15. For i = 0 the ten are 1, 4, 7, 10, 13, 1, 4, 7, 10, 13, since (0
    // + 15) % 15 wraps to 0 and adds 1.
    for (int k = 0; k < 10; ++k) colors[k] = static_cast<uint8_t>(1 + (i + k * 3) % 15);
    extra.SetColors(colors);
  }
  extra.SetAlias(i % 5 == 3 ? "" : kAliases[i % std::size(kAliases)]);
  extra.SetTotalMinutes(static_cast<int32_t>(i * 1234 % 50000));
  extra.SetViewFile(kViewFiles[i % std::size(kViewFiles)]);
  extra.SetFirstMenu(kMenus[i % std::size(kMenus)]);
  extra.SetBankMinutes(static_cast<uint16_t>((i * 15) % 240));
  extra.SetTodayCalls(static_cast<uint8_t>(i % 4));
  extra.SetLanguageFile(kLanguages[i % std::size(kLanguages)]);
  extra.SetExpireDate(ExpireDate(i));
  return extra;
}

// The order in which users' extra records lie in WUSERS.BBS: user order, except that some
// neighbours are swapped and the last six are moved to the front in reverse.
std::vector<int> ExtraOrder() {
  // Users 5, 22, 39 and 56 are skipped, leaving 60. The swaps exchange positions 2/3, 10/11 and so
  // on up to 58/59. The last six (users 58, 59, 60, 61, 63, 62 after the last swap) come first,
  // reversed: 62, 63, 61, 60, 59, 58. Then come the other 54, so record 0 of WUSERS.BBS belongs to
  // user 62.
  std::vector<int> order;
  for (int i = 0; i < kDemoUserCount; ++i) {
    if (HasExtraRecord(i)) order.push_back(i);
  }
  for (size_t k = 2; k + 1 < order.size(); k += 8) std::swap(order[k], order[k + 1]);
  // Needs at least six users with extra records; the demo has 60.
  std::vector<int> result(order.rbegin(), order.rbegin() + 6);
  result.insert(result.end(), order.begin(), order.end() - 6);
  return result;
}

struct Answers {
  int user;
  std::vector<std::string> lines;
};

// Six blocks, for users 1, 2, 7, 12, 30 and 45. Answers cycle through the four rows by block
// number, so the blocks for users 30 and 45 repeat the first two rows. Each block has a Q and an A
// line per question, ten lines in all, and user 30's block gets 24 more.
std::vector<Answers> QuestionnaireAnswers() {
  const char* questions[] = {
      "Where did you hear about this BBS?",
      "What computer do you use?",
      "What modem do you have?",
      "What are your interests?",
      "Would you like to help the BBS?",
  };
  const char* answers[][5] = {
      {"From a friend at school", "Amiga 500", "2400 baud", "Demos and music", "Maybe later"},
      {"BBS list in a magazine", "386SX-16", "9600 V.32", "Programming in Pascal", "Yes"},
      {"Another BBS", "Atari ST", "1200 baud", "MIDI", "No"},
      {"Sysop told me", "PC XT clone", "2400 MNP5", "Games and files", "I can upload"},
  };
  std::vector<Answers> blocks;
  const int users[] = {1, 2, 7, 12, 30, 45};
  for (size_t b = 0; b < std::size(users); ++b) {
    Answers block{users[b], {}};
    for (size_t q = 0; q < std::size(questions); ++q) {
      block.lines.push_back(std::string("Q: ") + questions[q]);
      block.lines.push_back(std::string("A: ") + answers[b % std::size(answers)][q]);
    }
    if (b == 4) {  // one long block, more than a screen holds
      for (int extra = 1; extra <= 12; ++extra) {
        block.lines.push_back("Q: Additional remark " + std::to_string(extra) + "?");
        block.lines.push_back("A: Nothing more to say, number " + std::to_string(extra) + ".");
      }
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Every line, the last included, ends in CR LF.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct DemoFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Works for any record type that exposes its raw bytes as Bytes.
template <typename Record>
void AppendRecord(std::vector<uint8_t>& out, const Record& record) {
  out.insert(out.end(), record.Bytes.begin(), record.Bytes.end());
}

std::vector<uint8_t> TextBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Returns the 11 files in the order they are later written. The ExtraIndex values and the
// extraOfUser copies must be set before USERS.BBS and the name index are serialised, which is why
// the extra loop runs first.
std::vector<DemoFile> BuildDemoFiles() {
  std::vector<UserRecord> users;
  for (int i = 0; i < kDemoUserCount; ++i) users.push_back(MakeDemoUser(i));

  std::vector<int> order = ExtraOrder();
  std::vector<ExtraUserRecord> extras;
  // Stays default-constructed for the four users without an extra record; that empty record is
  // what their name index entry is made from.
  std::vector<ExtraUserRecord> extraOfUser(kDemoUserCount);
  for (size_t k = 0; k < order.size(); ++k) {
    int i = order[k];
    // The index is the record's position in WUSERS.BBS (its place in order), not the user's
    // number.
    users[i].SetExtraIndex(static_cast<int16_t>(k));
    extras.push_back(MakeDemoExtra(i, users[i]));
    extraOfUser[i] = extras.back();
  }

  std::vector<DemoFile> files;
  DemoFile usersFile{"USERS.BBS", {}};
  DemoFile nameIndex{"NAMEIDX.BBS", {}};
  int32_t totalCalls = 0;
  for (int i = 0; i < kDemoUserCount; ++i) {
    AppendRecord(usersFile.bytes, users[i]);
    AppendRecord(nameIndex.bytes, MakeNameIndexEntry(users[i], extraOfUser[i]));
    totalCalls += users[i].Calls();
  }
  DemoFile extrasFile{"WUSERS.BBS", {}};
  for (const ExtraUserRecord& extra : extras) AppendRecord(extrasFile.bytes, extra);
  files.push_back(std::move(usersFile));
  files.push_back(std::move(extrasFile));
  // One zero-filled 400-byte record per user.
  files.push_back({"LASTREAD.BBS", std::vector<uint8_t>(LastReadRecord::kSize * kDemoUserCount)});
  files.push_back(std::move(nameIndex));

  SystemInfo sysInfo;
  sysInfo.SetTotalCalls(totalCalls);
  sysInfo.SetLastCaller(users[17].NameView());
  files.push_back({"SYSINFO.BBS", {sysInfo.Bytes.begin(), sysInfo.Bytes.end()}});

  MessageInfo msgInfo;
  msgInfo.SetLowMsg(1);
  msgInfo.SetHighMsg(1234);
  msgInfo.SetTotalMsgs(1180);
  files.push_back({"MSGINFO.BBS", {msgInfo.Bytes.begin(), msgInfo.Bytes.end()}});

  auto config = std::make_unique<MainConfig>();
  config->SetNewUserSecurity(10);
  config->SetNewUserCredit(100);
  config->SetNewUserFlags({0x01, 0x00, 0x80, 0x00});
  files.push_back({"CONFIG.BBS", {config->Bytes.begin(), config->Bytes.end()}});

  auto wconfig = std::make_unique<ExtraConfig>();
  wconfig->SetDefaultColors(kDemoDefaultColors);
  wconfig->SetAccessPassword("");
  files.push_back({"WCONFIG.BBS", {wconfig->Bytes.begin(), wconfig->Bytes.end()}});

  // The last entry is user 29's name in upper case, so one real user appears in the trash-can
  // list.
  files.push_back(
      {"TRASHCAN.CTL", TextBytes(CrLfLines({"SYSOP", "ALL", "EVERYBODY", "GUEST", "NEW USER",
                                            "HACKER", UpperCase(users[29].Name())}))});
  files.push_back({"VIP.CTL", TextBytes(CrLfLines({users[0].Name(), users[3].Name()}))});

  std::vector<std::string> answerLines;
  for (const Answers& block : QuestionnaireAnswers()) {
    const UserRecord& user = users[block.user];
    const ExtraUserRecord& extra = extraOfUser[block.user];
    // All six questionnaire users have extra records, but users without one would fall back to
    // their last call date and time.
    std::string date = HasExtraRecord(block.user) ? extra.FirstDate() : user.LastDate();
    std::string time = HasExtraRecord(block.user) ? extra.FirstTime() : user.LastTime();
    answerLines.push_back("** " + user.Name() + " answered on " + date + " at " + time);
    answerLines.insert(answerLines.end(), block.lines.begin(), block.lines.end());
    answerLines.push_back("");
  }
  files.push_back({"NEWUSER.ASW", TextBytes(CrLfLines(answerLines))});
  return files;
}

// Creates path exclusively and writes bytes; errno-based error number on failure.
int WriteNewFile(const std::string& path, std::span<const uint8_t> bytes) {
  // O_EXCL makes the open fail if the name appeared after MakeDemoDirectory's check. The mode 0666
  // is reduced by the process umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return ErrorNumberFromErrno(errno);
  int err = 0;
  int error = 0;
  if (WriteAll(fd, bytes.data(), bytes.size(), -1, err) != bytes.size()) {
    error = ErrorNumberFromErrno(err);
  }
  // A write error is reported ahead of a close error.
  if (::close(fd) != 0 && error == 0) error = ErrorNumberFromErrno(errno);
  return error;
}

}  // namespace

int MakeDemoDirectory(const std::string& dir, std::string& message) {
  // Returns 2 for an empty name.
  if (dir.empty()) {
    message = "No directory given for the demo BBS.";
    return 2;
  }
  // Builds the file contents before touching the disk, so a refusal leaves nothing written.
  std::string base = dir.back() == '/' ? dir : dir + "/";
  std::vector<DemoFile> files = BuildDemoFiles();

  std::error_code ec;
  if (std::filesystem::exists(dir, ec)) {
    if (!std::filesystem::is_directory(dir, ec)) {
      message = "Cannot make the demo BBS: " + dir + " is not a directory.";
      return kErrPathNotFound;
    }
    for (const DemoFile& file : files) {
      std::string existing = ResolvePath(base, file.name);
      struct stat st {};
      // Each name is looked up under base through ResolvePath. lstat counts any entry there, a
      // dangling symbolic link included, as present.
      if (::lstat(existing.c_str(), &st) == 0) {
        message = "Refused: " + existing + " already exists; the demo BBS is not written.";
        return 1;
      }
    }
  } else if (!std::filesystem::create_directories(dir, ec) || ec) {
    // Reached only when dir did not exist, or when existence could not be determined.
    message = "Cannot create the directory " + dir + ": " + ec.message() + ".";
    return ErrorNumberFromErrno(ec.value());
  }

  // Stops at the first failed file; the files written before it stay on disk.
  for (const DemoFile& file : files) {
    int error = WriteNewFile(base + file.name, file.bytes);
    if (error != 0) {
      message = "Cannot write " + base + file.name + " (error " + std::to_string(error) + ").";
      return error;
    }
  }
  message = "Demo BBS with " + std::to_string(kDemoUserCount) + " users written to " + dir + ".";
  return 0;
}

}  // namespace vuvi
