// Every field sits at its offset, reads back what was written, and a write touches no byte
// outside the field (nor, for texts, behind the new length).

#include "data/record_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "data/extra_user_record.h"
#include "data/system_files.h"
#include "data/user_record.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::Pattern;

// Fills a record with Pattern bytes, so that a stray write shows up as a changed byte.
template <typename Record>
Record Patterned(uint8_t seed = 7) {
  Record record;
  std::vector<uint8_t> bytes = Pattern(Record::kSize, seed);
  std::copy(bytes.begin(), bytes.end(), record.Bytes.begin());
  return record;
}

// Byte offsets at which after differs from before, outside [from, to).
template <typename Record>
std::vector<size_t> ChangedOutside(const Record& before, const Record& after, size_t from,
                                   size_t to) {
  // Every byte is scanned. [from, to) is the only range the write may touch.
  std::vector<size_t> changed;
  for (size_t i = 0; i < Record::kSize; ++i) {
    if ((i < from || i >= to) && before.Bytes[i] != after.Bytes[i]) changed.push_back(i);
  }
  return changed;
}

template <typename Record>
struct TextField {
  const char* name;
  size_t offset;
  size_t capacity;
  // Member pointers let one check run over every text accessor of a record type.
  void (Record::*set)(std::string_view);
  std::string (Record::*get)() const;
};

template <typename Record>
void CheckTextFields(const std::vector<TextField<Record>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // A short text: length byte and its characters change, everything else stays.
    Record before = Patterned<Record>();
    // Each case copies the same patterned record, so every comparison starts from identical bytes.
    Record after = before;
    (after.*f.set)("Ab\x84");
    EXPECT_EQ((after.*f.get)(), "Ab\x84");
    // "Ab\x84" has 3 characters, so the length byte and offsets + 1 to + 3 change. The allowed
    // range therefore ends at offset + 4. The byte above 0x7F must be stored as is.
    EXPECT_EQ(after.Bytes[f.offset], 3);
    EXPECT_EQ(after.Bytes[f.offset + 1], 'A');
    EXPECT_EQ(after.Bytes[f.offset + 3], 0x84);
    EXPECT_TRUE(ChangedOutside(before, after, f.offset, f.offset + 4).empty());

    // A text longer than the field is cut to its capacity.
    Record longer = before;
    std::string tooLong(f.capacity + 5, 'Z');
    (longer.*f.set)(tooLong);
    // Only capacity characters are kept and the length byte says capacity. For Name, 40 'Z's
    // become 35.
    EXPECT_EQ((longer.*f.get)(), std::string(f.capacity, 'Z'));
    EXPECT_EQ(longer.Bytes[f.offset], f.capacity);
    EXPECT_TRUE(ChangedOutside(before, longer, f.offset, f.offset + 1 + f.capacity).empty());

    // The empty text changes only the length byte.
    Record empty = before;
    (empty.*f.set)("");
    EXPECT_EQ((empty.*f.get)(), "");
    // The old characters behind the length byte stay in place; only the length byte becomes 0.
    EXPECT_TRUE(ChangedOutside(before, empty, f.offset, f.offset + 1).empty());

    // A damaged length byte above the capacity reads no further than the field.
    Record damaged = before;
    // 255 is above every capacity here. The getter must clamp to capacity instead of reading into
    // the next field.
    damaged.Bytes[f.offset] = 255;
    EXPECT_EQ((damaged.*f.get)().size(), f.capacity);
  }
}

// A number field: the value written is stored little-endian at the offset and read back.
template <typename Record>
struct NumberField {
  const char* name;
  size_t offset;
  size_t width;
  std::function<void(Record&)> set;  // writes a value whose bytes are `stored`
  // Compares the getter's result with the value that was set.
  std::function<bool(const Record&)> readsBack;
  std::vector<uint8_t> stored;
};

template <typename Record>
void CheckNumberFields(const std::vector<NumberField<Record>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // A mismatch means the stored bytes were written out for another width.
    ASSERT_EQ(f.stored.size(), f.width);
    Record before = Patterned<Record>();
    Record after = before;
    f.set(after);
    EXPECT_TRUE(f.readsBack(after));
    for (size_t i = 0; i < f.width; ++i) EXPECT_EQ(after.Bytes[f.offset + i], f.stored[i]) << i;
    // The write must stay inside offset .. offset + width.
    EXPECT_TRUE(ChangedOutside(before, after, f.offset, f.offset + f.width).empty());
  }
}

// Number fields of a record type through setter/getter member pointers of type T.
template <typename Record, typename T>
NumberField<Record> Number(const char* name, size_t offset, void (Record::*set)(T),
                           T (Record::*get)() const, T value) {
  // The value goes through the unsigned type of the same width, so negatives give two's-complement
  // bytes. int16_t -2 stores 0xFE 0xFF, and uint16_t 0xFEDC stores 0xDC 0xFE.
  std::vector<uint8_t> stored(sizeof(T));
  auto raw = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) stored[i] = static_cast<uint8_t>(raw >> (8 * i));
  return {name,
          offset,
          sizeof(T),
          [=](Record& r) { (r.*set)(value); },
          [=](const Record& r) { return (r.*get)() == value; },
          stored};
}

TEST(UserRecordTest, TextFieldsSitAtTheirOffsets) {
  // Each text takes 1 + capacity bytes and the next starts right after it. Name at 0 takes 36, so
  // City is at 36, Password at 62, and so on up to LastDate at 110, whose last byte is 118.
  CheckTextFields<UserRecord>({
      {"Name", 0, 35, &UserRecord::SetName, &UserRecord::Name},
      {"City", 36, 25, &UserRecord::SetCity, &UserRecord::City},
      {"Password", 62, 15, &UserRecord::SetPassword, &UserRecord::Password},
      {"DataPhone", 78, 12, &UserRecord::SetDataPhone, &UserRecord::DataPhone},
      {"HomePhone", 91, 12, &UserRecord::SetHomePhone, &UserRecord::HomePhone},
      {"LastTime", 104, 5, &UserRecord::SetLastTime, &UserRecord::LastTime},
      {"LastDate", 110, 8, &UserRecord::SetLastDate, &UserRecord::LastDate},
  });
}

TEST(UserRecordTest, NumberFieldsSitAtTheirOffsets) {
  using U = UserRecord;
  CheckNumberFields<U>({
      Number<U, uint8_t>("Attrib", 119, &U::SetAttrib, &U::Attrib, 0x81),
      Number<U, int16_t>("Credit", 124, &U::SetCredit, &U::Credit, -2),
      Number<U, int16_t>("Pending", 126, &U::SetPending, &U::Pending, 300),
      Number<U, uint16_t>("MsgsPosted", 128, &U::SetMsgsPosted, &U::MsgsPosted, 0xFEDC),
      Number<U, uint16_t>("HighMsgRead", 130, &U::SetHighMsgRead, &U::HighMsgRead, 0x1234),
      Number<U, uint16_t>("Security", 132, &U::SetSecurity, &U::Security, 65535),
      Number<U, uint16_t>("Calls", 134, &U::SetCalls, &U::Calls, 0x0102),
      Number<U, uint16_t>("Uploads", 136, &U::SetUploads, &U::Uploads, 0x0304),
      Number<U, uint16_t>("Downloads", 138, &U::SetDownloads, &U::Downloads, 0x0506),
      Number<U, uint16_t>("UploadKb", 140, &U::SetUploadKb, &U::UploadKb, 0x0708),
      Number<U, uint16_t>("DownloadKb", 142, &U::SetDownloadKb, &U::DownloadKb, 0x090A),
      Number<U, int16_t>("TodayKb", 144, &U::SetTodayKb, &U::TodayKb, -32768),
      Number<U, int16_t>("ElapsedMinutes", 146, &U::SetElapsedMinutes, &U::ElapsedMinutes, 0x0B0C),
      Number<U, int16_t>("ScreenLength", 148, &U::SetScreenLength, &U::ScreenLength, 24),
      Number<U, uint8_t>("Spare152", 152, &U::SetSpare152, &U::Spare152, 255),
      Number<U, int16_t>("ExtraIndex", 153, &U::SetExtraIndex, &U::ExtraIndex, -1),
  });
}

TEST(UserRecordTest, FlagSetsAreBytes120To123) {
  // Each flag byte is checked separately; SetFlags(set, ...) must touch only byte 120 + set.
  for (int set = 0; set < 4; ++set) {
    UserRecord before = Patterned<UserRecord>();
    UserRecord after = before;
    after.SetFlags(set, 0x05);
    EXPECT_EQ(after.Flags(set), 0x05);
    EXPECT_EQ(after.Bytes[120 + set], 0x05);
    EXPECT_TRUE(ChangedOutside(before, after, 120 + set, 121 + set).empty()) << set;
  }
}

TEST(UserRecordTest, AttribBitsKeepTheUnusedBitSeven) {
  UserRecord user;
  // Bit 7 has no named constant. Setting it along with the named bits and then toggling kDeleted
  // must leave it set.
  user.SetAttrib(0x80 | attrib::kAnsiGraphics);
  EXPECT_TRUE(user.HasAttrib(attrib::kAnsiGraphics));
  EXPECT_FALSE(user.HasAttrib(attrib::kDeleted));
  user.SetAttrib(user.Attrib() ^ attrib::kDeleted);
  EXPECT_EQ(user.Attrib(), 0x80 | attrib::kAnsiGraphics | attrib::kDeleted);
  const uint8_t bits[] = {
      attrib::kDeleted, attrib::kScreenClears,        attrib::kMorePrompts,   attrib::kAnsiGraphics,
      attrib::kNoKill,  attrib::kIgnoreDownloadHours, attrib::kFullScreenEdit};
  // The seven named bits are bits 0 to 6, in this order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bits[i], 1 << i);
}

TEST(ExtraUserRecordTest, TextFieldsSitAtTheirOffsets) {
  using E = ExtraUserRecord;
  // Comment has the largest capacity here: 79 characters at offsets 91 to 170.
  CheckTextFields<E>({
      {"Name", 0, 35, &E::SetName, &E::Name},
      {"BirthDate", 36, 8, &E::SetBirthDate, &E::BirthDate},
      {"FirstTime", 51, 5, &E::SetFirstTime, &E::FirstTime},
      {"FirstDate", 57, 8, &E::SetFirstDate, &E::FirstDate},
      {"Comment", 91, 79, &E::SetComment, &E::Comment},
      {"Alias", 185, 35, &E::SetAlias, &E::Alias},
      {"ViewFile", 225, 12, &E::SetViewFile, &E::ViewFile},
      {"FirstMenu", 238, 8, &E::SetFirstMenu, &E::FirstMenu},
      {"LanguageFile", 250, 8, &E::SetLanguageFile, &E::LanguageFile},
      {"ExpireDate", 259, 8, &E::SetExpireDate, &E::ExpireDate},
  });
}

TEST(ExtraUserRecordTest, NumberFieldsSitAtTheirOffsets) {
  using E = ExtraUserRecord;
  CheckNumberFields<E>({
      Number<E, uint16_t>("Attrib2", 45, &E::SetAttrib2, &E::Attrib2, 0xFC08),
      Number<E, uint8_t>("DefaultProtocol", 171, &E::SetDefaultProtocol, &E::DefaultProtocol, 'Z'),
      Number<E, int16_t>("UserIndex", 172, &E::SetUserIndex, &E::UserIndex, 0x1234),
      Number<E, int32_t>("TotalMinutes", 221, &E::SetTotalMinutes, &E::TotalMinutes, -123456),
      Number<E, uint16_t>("BankMinutes", 247, &E::SetBankMinutes, &E::BankMinutes, 0xBEEF),
      Number<E, uint8_t>("TodayCalls", 249, &E::SetTodayCalls, &E::TodayCalls, 200),
  });
}

TEST(ExtraUserRecordTest, ColorsAreTenBytesAt174) {
  ExtraUserRecord before = Patterned<ExtraUserRecord>();
  ExtraUserRecord after = before;
  // Ten colour bytes at 174..183. The last value, 15, makes it visible if the range is off by one.
  std::array<uint8_t, 10> colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
  after.SetColors(colors);
  EXPECT_EQ(after.Colors(), colors);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(after.Bytes[174 + i], colors[i]);
  EXPECT_TRUE(ChangedOutside(before, after, 174, 184).empty());
}

TEST(ExtraUserRecordTest, Attrib2BitValues) {
  const uint16_t bits[] = {attrib2::kMailCheck,         attrib2::kNewFilesCheck,
                           attrib2::kNoDownloadRatio,   attrib2::kFemale,
                           attrib2::kDeleteAfterView,   attrib2::kViewOnlyOnce,
                           attrib2::kFileViewed,        attrib2::kFullScreenViewer,
                           attrib2::kCombinedMailCheck, attrib2::kNoHotkeys};
  // The ten named Attrib2 bits are bits 0 to 9, in this order.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bits[i], 1 << i);
  ExtraUserRecord extra;
  extra.SetAttrib2(attrib2::kFemale | 0x8000);
  // Bit 15 set alongside kFemale must not disturb HasAttrib2.
  EXPECT_TRUE(extra.HasAttrib2(attrib2::kFemale));
  EXPECT_FALSE(extra.HasAttrib2(attrib2::kMailCheck));
}

TEST(SystemRecordsTest, FieldsSitAtTheirOffsets) {
  // In SystemInfo, TotalCalls is a 32-bit number at 0 and LastCaller a counted text at 4, right
  // after it.
  CheckTextFields<SystemInfo>(
      {{"LastCaller", 4, 35, &SystemInfo::SetLastCaller, &SystemInfo::LastCaller}});
  CheckNumberFields<SystemInfo>({Number<SystemInfo, int32_t>(
      "TotalCalls", 0, &SystemInfo::SetTotalCalls, &SystemInfo::TotalCalls, 0x01020304)});
  using M = MessageInfo;
  CheckNumberFields<M>({
      Number<M, uint16_t>("LowMsg", 0, &M::SetLowMsg, &M::LowMsg, 0x0A0B),
      Number<M, uint16_t>("HighMsg", 2, &M::SetHighMsg, &M::HighMsg, 0x0C0D),
      Number<M, uint16_t>("TotalMsgs", 4, &M::SetTotalMsgs, &M::TotalMsgs, 0x0E0F),
  });
  using C = MainConfig;
  CheckNumberFields<C>({
      Number<C, uint16_t>("NewUserSecurity", 626, &C::SetNewUserSecurity, &C::NewUserSecurity,
                          0x1122),
      Number<C, int16_t>("NewUserCredit", 628, &C::SetNewUserCredit, &C::NewUserCredit, -5),
  });

  // NewUserFlags are the four bytes 630 to 633, following NewUserCredit at 628.
  MainConfig config = Patterned<MainConfig>();
  MainConfig changed = config;
  changed.SetNewUserFlags({1, 2, 3, 4});
  EXPECT_EQ(changed.NewUserFlags(), (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(ChangedOutside(config, changed, 630, 634).empty());

  // DefaultColors are ten bytes starting at 1792.
  ExtraConfig wconfig = Patterned<ExtraConfig>();
  ExtraConfig colored = wconfig;
  colored.SetDefaultColors(kFallbackDefaultColors);
  EXPECT_EQ(colored.DefaultColors(), kFallbackDefaultColors);
  EXPECT_TRUE(ChangedOutside(wconfig, colored, 1792, 1802).empty());
}

TEST(SystemRecordsTest, AccessPasswordTakesItsLengthByteAsStored) {
  ExtraConfig config = Patterned<ExtraConfig>();
  ExtraConfig before = config;
  // The length byte at 2699 is followed by 6 characters, so only 2699 to 2705 may change.
  config.SetAccessPassword("SECRET");
  EXPECT_EQ(config.AccessPassword(), "SECRET");
  EXPECT_EQ(config.Bytes[2699], 6);
  EXPECT_TRUE(ChangedOutside(before, config, 2699, 2706).empty());
  config.Bytes[2699] = 200;  // longer than any entry; still read whole
  // Unlike the counted texts above, no capacity clamp applies: a stored 200 gives 200 characters.
  EXPECT_EQ(config.AccessPassword().size(), 200u);
  config.SetAccessPassword("");
  // Setting the empty text makes the length 0, so nothing is read.
  EXPECT_TRUE(config.AccessPassword().empty());
}

// A setter of a record type, by the name of the schema field it must stay inside.
template <typename Record>
struct SchemaSetter {
  const char* field;
  std::function<void(Record&)> set;
};

// Checks each setter against the schema's FieldSpan, found by name, rather than against the
// offsets written out in the tests above.
template <typename Record>
void CheckSettersStayInTheirSchemaFields(std::span<const FieldSpan> layout,
                                         const std::vector<SchemaSetter<Record>>& setters) {
  for (const auto& setter : setters) {
    SCOPED_TRACE(setter.field);
    const FieldSpan* field = FindField(layout, setter.field);
    ASSERT_NE(field, nullptr);
    // Over a patterned record and over zeros, so every setter changes at least one byte.
    for (const Record& before : {Patterned<Record>(), Record{}}) {
      Record after = before;
      setter.set(after);
      EXPECT_TRUE(
          ChangedOutside(before, after, field->Offset, field->Offset + field->Size).empty());
      // Every setter flips or fills its field, so some byte must change. Without this check, a
      // setter that wrote nothing would pass the range check.
      EXPECT_NE(after.Bytes, before.Bytes);
    }
  }
}

TEST(RecordSchemaTest, EveryUserSetterWritesOnlyInsideItsSchemaField) {
  using U = UserRecord;
  // 60 characters exceed every user text capacity, so each text setter fills its field to the end.
  const std::string longText(60, 'W');
  CheckSettersStayInTheirSchemaFields<U>(
      UserRecordLayout(),
      {
          {"Name", [&](U& u) { u.SetName(longText); }},
          {"City", [&](U& u) { u.SetCity(longText); }},
          {"Password", [&](U& u) { u.SetPassword(longText); }},
          {"DataPhone", [&](U& u) { u.SetDataPhone(longText); }},
          {"HomePhone", [&](U& u) { u.SetHomePhone(longText); }},
          {"LastTime", [&](U& u) { u.SetLastTime(longText); }},
          {"LastDate", [&](U& u) { u.SetLastDate(longText); }},
          {"Attrib", [](U& u) { u.SetAttrib(0xFF ^ u.Attrib()); }},
          {"Flags",
           [](U& u) {
             // All four flag bytes are flipped, so the whole Flags field is written.
             for (int set = 0; set < 4; ++set) u.SetFlags(set, 0xFF ^ u.Flags(set));
           }},
          {"Credit", [](U& u) { u.SetCredit(static_cast<int16_t>(~u.Credit())); }},
          {"Pending", [](U& u) { u.SetPending(static_cast<int16_t>(~u.Pending())); }},
          {"MsgsPosted", [](U& u) { u.SetMsgsPosted(static_cast<uint16_t>(~u.MsgsPosted())); }},
          {"HighMsgRead", [](U& u) { u.SetHighMsgRead(static_cast<uint16_t>(~u.HighMsgRead())); }},
          {"Security", [](U& u) { u.SetSecurity(static_cast<uint16_t>(~u.Security())); }},
          {"Calls", [](U& u) { u.SetCalls(static_cast<uint16_t>(~u.Calls())); }},
          {"Uploads", [](U& u) { u.SetUploads(static_cast<uint16_t>(~u.Uploads())); }},
          {"Downloads", [](U& u) { u.SetDownloads(static_cast<uint16_t>(~u.Downloads())); }},
          {"UploadKb", [](U& u) { u.SetUploadKb(static_cast<uint16_t>(~u.UploadKb())); }},
          {"DownloadKb", [](U& u) { u.SetDownloadKb(static_cast<uint16_t>(~u.DownloadKb())); }},
          {"TodayKb", [](U& u) { u.SetTodayKb(static_cast<int16_t>(~u.TodayKb())); }},
          {"ElapsedMinutes",
           [](U& u) { u.SetElapsedMinutes(static_cast<int16_t>(~u.ElapsedMinutes())); }},
          {"ScreenLength",
           [](U& u) { u.SetScreenLength(static_cast<int16_t>(~u.ScreenLength())); }},
          {"Spare152", [](U& u) { u.SetSpare152(static_cast<uint8_t>(~u.Spare152())); }},
          {"ExtraIndex", [](U& u) { u.SetExtraIndex(static_cast<int16_t>(~u.ExtraIndex())); }},
      });
}

TEST(RecordSchemaTest, EveryExtraSetterWritesOnlyInsideItsSchemaField) {
  using E = ExtraUserRecord;
  // 90 characters exceed even Comment's 79, the largest capacity in this record.
  const std::string longText(90, 'W');
  CheckSettersStayInTheirSchemaFields<E>(
      ExtraRecordLayout(),
      {
          {"Name", [&](E& e) { e.SetName(longText); }},
          {"BirthDate", [&](E& e) { e.SetBirthDate(longText); }},
          {"Attrib2", [](E& e) { e.SetAttrib2(static_cast<uint16_t>(~e.Attrib2())); }},
          {"FirstTime", [&](E& e) { e.SetFirstTime(longText); }},
          {"FirstDate", [&](E& e) { e.SetFirstDate(longText); }},
          {"Comment", [&](E& e) { e.SetComment(longText); }},
          {"DefaultProtocol",
           [](E& e) { e.SetDefaultProtocol(static_cast<uint8_t>(~e.DefaultProtocol())); }},
          {"UserIndex", [](E& e) { e.SetUserIndex(static_cast<int16_t>(~e.UserIndex())); }},
          {"Colors",
           [](E& e) {
             // Inverting every colour byte guarantees that all ten bytes change.
             auto c = e.Colors();
             for (auto& b : c) b = static_cast<uint8_t>(~b);
             e.SetColors(c);
           }},
          {"Alias", [&](E& e) { e.SetAlias(longText); }},
          {"TotalMinutes", [](E& e) { e.SetTotalMinutes(~e.TotalMinutes()); }},
          {"ViewFile", [&](E& e) { e.SetViewFile(longText); }},
          {"FirstMenu", [&](E& e) { e.SetFirstMenu(longText); }},
          {"BankMinutes", [](E& e) { e.SetBankMinutes(static_cast<uint16_t>(~e.BankMinutes())); }},
          {"TodayCalls", [](E& e) { e.SetTodayCalls(static_cast<uint8_t>(~e.TodayCalls())); }},
          {"LanguageFile", [&](E& e) { e.SetLanguageFile(longText); }},
          {"ExpireDate", [&](E& e) { e.SetExpireDate(longText); }},
      });
}

// Each table covers its record exactly once, in offset order, and a counted text's capacity
// is what its accessor keeps.
TEST(RecordSchemaTest, TheTablesCoverEachRecordOnceInOrder) {
  const struct {
    const char* record;
    std::span<const FieldSpan> layout;
    size_t size;
  } tables[] = {{"USERS.BBS", UserRecordLayout(), UserRecord::kSize},
                {"WUSERS.BBS", ExtraRecordLayout(), ExtraUserRecord::kSize}};
  for (const auto& table : tables) {
    SCOPED_TRACE(table.record);
    // next is where the following field must begin; any gap or overlap shows up as an offset
    // mismatch.
    size_t next = 0;
    std::set<std::string> names;
    for (const FieldSpan& field : table.layout) {
      EXPECT_EQ(field.Offset, next) << field.Name;
      EXPECT_GT(field.Size, 0) << field.Name;
      EXPECT_TRUE(names.insert(field.Name).second) << field.Name;
      // FindField must return the table's own entry, so a later entry with the same name would
      // fail here.
      EXPECT_EQ(FindField(table.layout, field.Name), &field);
      next = field.Offset + field.Size;
    }
    // The last field must end exactly at the record size.
    EXPECT_EQ(next, table.size);
    EXPECT_EQ(FindField(table.layout, "NoSuchField"), nullptr);
  }
}

}  // namespace
}  // namespace vuvi
