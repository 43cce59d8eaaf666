#include "search/user_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_bytes.h"
#include "editor/record_display.h"
#include "editor/record_loading.h"
#include "input/line_editor.h"
#include "input/value_format.h"
#include "platform/errors.h"
#include "screen/help_contexts.h"
#include "screen/keys.h"
#include "screen/list_selector.h"
#include "screen/output.h"
#include "screen/popup.h"
#include "screen/text_window.h"
#include "search/sort_engine.h"

namespace vuvi {
namespace {

// What the operator searches by; the numbers are the field menu's item numbers.
enum SearchField : uint16_t {
  kMenuLeft = 0,
  kByName = 1,
  kByCity = 2,
  kByAlias = 3,
  kBySecurity = 4,
  kMenuExit = 5,
};

constexpr int kMaxHits = 255;
constexpr int kScanBlockRecords = 10;
// The records the editor can reach with its 16-bit record numbers.
constexpr uint32_t kMaxUserRecords = 0xFFFF;

constexpr uint8_t kPopupAttr = 0x70;

// One sort item: the sort key, the city shown beside it and the user's record number.
struct SearchHit {
  static constexpr uint16_t kSize = 66;
  static constexpr size_t kKeyOffset = 0;
  static constexpr size_t kKeyCapacity = 35;
  static constexpr size_t kCityOffset = 36;
  static constexpr size_t kCityCapacity = 25;
  // Bytes 62 and 63 carry nothing else; byte 62 marks an alias hit whose user number names no
  // record of USERS.BBS, so choosing it cannot move the editor off the file.
  static constexpr size_t kNoUserOffset = 62;
  static constexpr size_t kRecordNoOffset = 64;

  std::array<uint8_t, kSize> Bytes{};

  std::string_view Key() const { return CountedView(Bytes, kKeyOffset, kKeyCapacity); }
  void SetKey(std::string_view v) { PutCounted(Bytes, kKeyOffset, kKeyCapacity, v); }
  std::string_view City() const { return CountedView(Bytes, kCityOffset, kCityCapacity); }
  void SetCity(std::string_view v) { PutCounted(Bytes, kCityOffset, kCityCapacity, v); }
  uint16_t RecordNo() const { return GetU16(Bytes, kRecordNoOffset); }
  void SetRecordNo(uint16_t v) { PutU16(Bytes, kRecordNoOffset, v); }
  bool NamesNoUser() const { return Bytes[kNoUserOffset] != 0; }
  void SetNamesNoUser(bool v) { Bytes[kNoUserOffset] = v ? 1 : 0; }
};
static_assert(sizeof(SearchHit) == SearchHit::kSize);

// The sorted hits, entries 1..Count kept at Items[0..Count-1].
struct HitList {
  std::array<SearchHit, kMaxHits> Items;
  int Count = 0;
};

// The state one search shares with the procedures it hands to the sort.
struct SearchRun {
  uint16_t Field = kMenuLeft;
  std::string Text;  // upper-cased before the scan
  int Taken = 0;     // hits handed to the sort so far
  std::unique_ptr<HitList> Hits;
};

// Byte order of the keys, case-sensitive; a key that is a prefix of the other sorts first.
bool KeyLess(const uint8_t* a, const uint8_t* b) {
  const uint8_t lengthA = std::min<uint8_t>(a[SearchHit::kKeyOffset], SearchHit::kKeyCapacity);
  const uint8_t lengthB = std::min<uint8_t>(b[SearchHit::kKeyOffset], SearchHit::kKeyCapacity);
  const int common = std::memcmp(a + SearchHit::kKeyOffset + 1, b + SearchHit::kKeyOffset + 1,
                                 std::min(lengthA, lengthB));
  if (common != 0) return common < 0;
  return lengthA < lengthB;
}

// True when the upper-cased field holds needle (already upper-cased). An empty needle is held
// by every non-empty field and by no empty one.
bool FieldHolds(std::string_view field, std::string_view needle) {
  if (field.empty()) return false;
  std::array<char, 256> folded;
  const size_t length = std::min(field.size(), folded.size());
  for (size_t i = 0; i < length; ++i) folded[i] = UpperCaseChar(field[i]);
  return std::string_view(folded.data(), length).find(needle) != std::string_view::npos;
}

// Reads every record of file from 0 to its end, kScanBlockRecords at a time, and calls
// visit(recordNumber, recordBytes) in file order. A failed read ends the program with a
// run-time error.
template <typename Visit>
void ScanRecords(const RecordFile& file, size_t recordSize, uint32_t limit, Visit&& visit) {
  const uint32_t count = std::min(file.Count(), limit);
  std::vector<uint8_t> block(recordSize * kScanBlockRecords);
  for (uint32_t first = 0; first < count; first += kScanBlockRecords) {
    const uint32_t records = std::min<uint32_t>(kScanBlockRecords, count - first);
    std::span<uint8_t> bytes(block.data(), records * recordSize);
    if (!file.Read(first, bytes)) throw RunTimeError(kErrDiskRead, "read", file.Path());
    for (uint32_t i = 0; i < records; ++i)
      visit(first + i, bytes.subspan(i * recordSize, recordSize));
  }
}

void TakeHit(SearchRun& run, Sorter& sorter, const SearchHit& hit) {
  SortPut(sorter, hit.Bytes.data());
  ++run.Taken;
}

// Name, city and security searches over USERS.BBS.
void ScanUsers(Session& session, SearchRun& run, Sorter& sorter) {
  run.Text = UpperCase(run.Text);
  const uint16_t level = static_cast<uint16_t>(StrToIntDef(run.Text, 0));
  UserRecord user;
  ScanRecords(session.store.UsersFile, UserRecord::kSize, kMaxUserRecords,
              [&](uint32_t number, std::span<const uint8_t> bytes) {
                if (run.Taken >= kMaxHits) return;
                std::copy(bytes.begin(), bytes.end(), user.Bytes.begin());
                bool match = false;
                switch (run.Field) {
                  case kByName:
                    match = FieldHolds(user.NameView(), run.Text);
                    break;
                  case kByCity:
                    match = FieldHolds(user.CityView(), run.Text);
                    break;
                  default:
                    match = user.Security() == level;
                    break;
                }
                if (!match) return;
                SearchHit hit;
                hit.SetKey(user.NameView());
                hit.SetCity(user.CityView());
                hit.SetRecordNo(static_cast<uint16_t>(number));
                TakeHit(run, sorter, hit);
              });
}

// Alias search over WUSERS.BBS; a hit names the user its extra record belongs to.
void ScanExtras(Session& session, SearchRun& run, Sorter& sorter) {
  run.Text = UpperCase(run.Text);
  const uint32_t users = session.store.UsersFile.Count();
  ExtraUserRecord extra;
  ScanRecords(session.store.ExtraFile, ExtraUserRecord::kSize, UINT32_MAX,
              [&](uint32_t, std::span<const uint8_t> bytes) {
                if (run.Taken >= kMaxHits) return;
                std::copy(bytes.begin(), bytes.end(), extra.Bytes.begin());
                if (!FieldHolds(extra.AliasView(), run.Text)) return;
                const int16_t owner = extra.UserIndex();
                SearchHit hit;
                hit.SetKey(extra.AliasView());
                hit.SetRecordNo(static_cast<uint16_t>(owner));
                hit.SetNamesNoUser(owner < 0 || static_cast<uint32_t>(owner) >= users);
                TakeHit(run, sorter, hit);
              });
}

void CollectHits(SearchRun& run, Sorter& sorter) {
  HitList& list = *run.Hits;
  while (!SortAtEnd(sorter) && list.Count < kMaxHits) {
    SortGet(sorter, list.Items[list.Count].Bytes.data());
    ++list.Count;
  }
}

// The field menu over the " Search user " popup; returns the field chosen, 0 for Esc.
uint16_t ChooseSearchField(Screen& screen) {
  OpenTextPopup(screen, 20, 5, 60, 16, " Search user ", 0x71, 0x70, kPopupAttr);
  if (screen.IsColour()) screen.TextAttr = 0x7E;
  WriteLine(screen);
  WriteLine(screen, "     Choose a field to search by : ");
  static constexpr std::array<const char*, 5> kItems = {
      "   Name search", "   City search", "   Alias search", "   Sec. search", "   Exit"};
  const uint16_t field =
      ChooseFromList(screen, 30, 10, 48, 14, 5, "", ListColours{-1, -1, 0x70, 0x0E},
                     [](int n) { return std::string(kItems[n - 1]); });
  ClosePopup(screen);
  return field;
}

std::string EntryPrompt(uint16_t field) {
  switch (field) {
    case kByName:
      return "Enter Part of Name to Search for: ";
    case kByCity:
      return "Enter Part of City to Search for: ";
    case kByAlias:
      return "Enter Part of Alias to Search for: ";
    default:
      return "Enter the sec. lvl. to search for: ";
  }
}

// A message with the press-any-key line in the current popup.
void ShowMessage(Screen& screen, std::string_view text) {
  ClearWindow(screen);
  WriteLine(screen, text);
  PressAnyKey(screen, kPopupAttr);
}

void ShowSortError(Screen& screen) {
  OpenPopup(screen, 18, 7, 62, 10, " Error! ", 0x71, 0x70);
  screen.TextAttr = kPopupAttr;
  ShowMessage(screen, " Error occured while sorting data ");
  ClosePopup(screen);
}

// The record number to make current for a chosen hit; the current one when the hit names no
// user of USERS.BBS.
uint16_t TargetOf(const Session& session, const SearchHit& hit) {
  return hit.NamesNoUser() ? session.browse.CurrentRecord : hit.RecordNo();
}

// Lets the operator pick one of two or more hits; returns the record to go to.
uint16_t ChooseHit(Session& session, const HitList& hits) {
  Screen& screen = session.screen;
  ClearWindow(screen);
  WriteLine(screen, "Use <Up>, <Down>, <PgDn>, <PgUp>, <End>, <Home> Keys to Select User,");
  WriteText(screen, "<ENTER> Jump to selected user, <ESC> Abort");
  screen.HelpContext = help::kResultList;
  const ListColours colours =
      screen.IsColour() ? ListColours{0x0B, 0x09, 0x07, 0x1E} : ListColours{0x0F, 0x0F, 0x07, 0x70};
  const uint16_t chosen =
      ChooseFromList(screen, 8, 7, 72, 18, hits.Count, " Select user ", colours, [&hits](int n) {
        const SearchHit& hit = hits.Items[n - 1];
        std::string line(1, ' ');
        line += hit.Key();
        line = PadTo(line, 37);
        line += hit.City();
        return line;
      });
  if (chosen == 0) return session.browse.CurrentRecord;
  return TargetOf(session, hits.Items[chosen - 1]);
}

}  // namespace

void SearchUsers(Session& session) {
  Screen& screen = session.screen;
  SearchRun run;
  run.Field = ChooseSearchField(screen);
  if (run.Field == kMenuLeft || run.Field == kMenuExit) return;

  OpenTextPopup(screen, 5, 3, 75, 6, " Search User ", 0x71, 0x70, kPopupAttr);
  WriteText(screen, EntryPrompt(run.Field));

  {
    const ScopedSetting<uint8_t> popupColour(session.input.EditAttr, kPopupAttr);
    run.Text = EditLine(screen, session.input, 35, 1, 35, 35, 0, "");
  }
  if (session.input.EditExit == kExitEsc) {
    ClosePopup(screen);
    return;
  }

  screen.TextAttr = kPopupAttr;
  ClearWindow(screen);
  std::string searching = "Searching ";
  searching += UpperCase(run.Text);
  searching += "...";
  WriteLine(screen, searching);
  screen.Present();

  run.Hits = std::make_unique<HitList>();
  SortSettings settings;
  settings.MemoryBudget = session.settings.SortMemoryBudget;
  settings.WorkDir = session.bbs.WorkDir;
  const auto scan = [&session, &run](Sorter& sorter) {
    if (run.Field == kByAlias) {
      ScanExtras(session, run, sorter);
    } else {
      ScanUsers(session, run, sorter);
    }
  };
  const uint16_t result = RunSort(
      SearchHit::kSize, scan, KeyLess, [&run](Sorter& sorter) { CollectHits(run, sorter); },
      settings);
  if (result != kSortOk) {
    ClosePopup(screen);
    ShowSortError(screen);
    return;
  }

  const HitList& hits = *run.Hits;
  if (hits.Count == 0) {
    ShowMessage(screen, "Search string not found not found.");
  } else if (hits.Count == 1) {
    session.browse.CurrentRecord = TargetOf(session, hits.Items[0]);
  } else {
    session.browse.CurrentRecord = ChooseHit(session, hits);
  }

  LoadCurrentRecord(session);
  run.Hits.reset();
  ClosePopup(screen);
  ShowRecord(session);
  SetCursorShape(screen, kHiddenCursor);
}

}  // namespace vuvi
