// vuvivuda show USER: every field of one user and its extra record.
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/record_json.h"
#include "cli/text_codec.h"
#include "cli/user_files.h"
#include "data/link_check.h"
#include "data/record_bytes.h"
#include "platform/cp437.h"

namespace vuvi::cli {
namespace {

using Json = nlohmann::ordered_json;

// The ISO forms of the record's valid dates, by field name.
void AddIsoDates(std::span<const FieldSpan> codecs, std::span<const uint8_t> record,
                 const std::string& prefix, Json& dates) {
  // Only Date fields are listed, each under its own key; a date the parser refuses becomes null,
  // so every date field has a key.
  for (const FieldSpan& codec : codecs) {
    if (codec.Type != FieldType::Date) continue;
    const auto iso = IsoDate(CountedView(record, codec.Offset, codec.Size - 1u));
    dates[prefix + codec.Name] = iso ? Json(*iso) : Json(nullptr);
  }
}

constexpr const char* kHiddenPassword = "(hidden; --show-password shows it)";

void WriteFields(std::ostream& out, std::span<const FieldSpan> codecs,
                 std::span<const uint8_t> record, bool showPassword) {
  for (const FieldSpan& codec : codecs) {
    std::string name = codec.Name;
    // Names are padded or cut to 18 columns so the values line up.
    name.resize(18, ' ');
    std::string value = ValueText(EncodeField(codec, record));
    // An empty value gets no mark; non-empty text that is not a valid date is flagged.
    if (codec.Type == FieldType::Date && !value.empty() &&
        !IsoDate(CountedView(record, codec.Offset, codec.Size - 1u))) {
      value += " (not a date)";
    }
    // Replaced after the date check; the extra fields are written with showPassword true, so only
    // the user record's Password is ever hidden.
    if (std::string_view(codec.Name) == "Password" && !showPassword) value = kHiddenPassword;
    out << "  " << name << value << '\n';
  }
}

std::string LinkText(const UserFiles& files, uint32_t n) {
  const int16_t index = files.Users[n].ExtraIndex();
  // Only an in-range index goes on to the back-link check below.
  switch (ClassifyExtraIndex(index, static_cast<uint32_t>(files.Extras.size()))) {
    case ExtraIndexKind::None:
      return "none";
    case ExtraIndexKind::OutOfRange:
      return "none: ExtraIndex " + std::to_string(index) + " is not a record of WUSERS.BBS";
    case ExtraIndexKind::InRange:
      break;
  }
  const std::string record = "record " + std::to_string(index);
  // The extra record exists, but LinkedExtra finds that it does not link back to user n.
  return LinkedExtra(files, n) ? record : record + ", which does not point back to this user";
}

}  // namespace

int ShowUser(CliContext& context, const ShowOptions& options) {
  const UserFiles files = ReadUserFiles(context, false);
  std::string why;
  // A name that cannot be put into code page 437 cannot match any user, so it reports the same "no
  // such user" as a missing one.
  const auto wanted = Utf8ToCp437(options.User, why);
  const auto n = wanted ? FindUser(files, *wanted) : std::nullopt;
  if (!n) throw CliError("show " + options.User, "no such user", kExitFindings);

  const UserRecord& user = files.Users[*n];
  const ExtraUserRecord* extra = ExtraInRange(files, *n);
  if (options.Format == "json") {
    Json shown = UserJson(files, *n);
    // In JSON the password key is removed outright instead of being replaced by the hidden text.
    if (!options.ShowPassword) shown["User"].erase("Password");
    Json dates = Json::object();
    AddIsoDates(UserRecordLayout(), user.Bytes, "", dates);
    // Extra-record dates are listed under keys prefixed with "Extra.", so they cannot clash with
    // user field names.
    if (extra) AddIsoDates(ExtraRecordLayout(), extra->Bytes, "Extra.", dates);
    shown["IsoDates"] = dates;
    context.Out << shown.dump(2) << '\n';
    return kExitOk;
  }
  context.Out << "User " << *n << " (USERS.BBS)\n";
  WriteFields(context.Out, UserRecordLayout(), user.Bytes, options.ShowPassword);
  context.Out << "Extra record: " << LinkText(files, *n) << '\n';
  if (extra) WriteFields(context.Out, ExtraRecordLayout(), extra->Bytes, true);
  return kExitOk;
}

}  // namespace vuvi::cli
