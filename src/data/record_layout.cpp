#include "data/record_layout.h"

namespace vuvi {
namespace {

constexpr FieldSpan kUserFields[] = {
    {"Name", 0, 36},          {"City", 36, 26},      {"Password", 62, 16},
    {"DataPhone", 78, 13},    {"HomePhone", 91, 13}, {"LastTime", 104, 6},
    {"LastDate", 110, 9},     {"Attrib", 119, 1},    {"Flags", 120, 4},
    {"Credit", 124, 2},       {"Pending", 126, 2},   {"MsgsPosted", 128, 2},
    {"HighMsgRead", 130, 2},  {"Security", 132, 2},  {"Calls", 134, 2},
    {"Uploads", 136, 2},      {"Downloads", 138, 2}, {"UploadKb", 140, 2},
    {"DownloadKb", 142, 2},   {"TodayKb", 144, 2},   {"ElapsedMinutes", 146, 2},
    {"ScreenLength", 148, 2}, {"Spare150", 150, 2},  {"Spare152", 152, 1},
    {"ExtraIndex", 153, 2},   {"Spare155", 155, 3},
};

constexpr FieldSpan kExtraFields[] = {
    {"Name", 0, 36},          {"BirthDate", 36, 9},     {"Attrib2", 45, 2},
    {"Spare47", 47, 4},       {"FirstTime", 51, 6},     {"FirstDate", 57, 9},
    {"Spare66", 66, 25},      {"Comment", 91, 80},      {"DefaultProtocol", 171, 1},
    {"UserIndex", 172, 2},    {"Colors", 174, 10},      {"Spare184", 184, 1},
    {"Alias", 185, 36},       {"TotalMinutes", 221, 4}, {"ViewFile", 225, 13},
    {"FirstMenu", 238, 9},    {"BankMinutes", 247, 2},  {"TodayCalls", 249, 1},
    {"LanguageFile", 250, 9}, {"ExpireDate", 259, 9},   {"Spare268", 268, 416},
};

// The bytes behind LastCaller are the BBS's own totals: one unit the editor never changes.
constexpr FieldSpan kSystemInfoFields[] = {
    {"TotalCalls", 0, 4},
    {"LastCaller", 4, 36},
    {"Rest40", 40, 128},
};

}  // namespace

std::span<const FieldSpan> UserRecordLayout() {
  return kUserFields;
}

std::span<const FieldSpan> ExtraRecordLayout() {
  return kExtraFields;
}

std::span<const FieldSpan> SystemInfoLayout() {
  return kSystemInfoFields;
}

}  // namespace vuvi
