/*
 * Turns a user record and its extra record into JSON by applying EncodeField to every field of a
 * layout, in layout order. RecordJson and UserJson build a JSON value tree; AppendUserJsonText
 * appends the same keys as compact text directly to a string, without building a tree for each
 * user.
 */
#include "cli/record_json.h"

namespace vuvi::cli {

nlohmann::ordered_json RecordJson(std::span<const FieldSpan> codecs,
                                  std::span<const uint8_t> record) {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  for (const FieldSpan& codec : codecs) fields[codec.Name] = EncodeField(codec, record);
  return fields;
}

namespace {

void AppendRecordText(std::span<const FieldSpan> codecs, std::span<const uint8_t> record,
                      std::string& out) {
  // The first field is preceded by the opening brace and each later one by a comma.
  char separator = '{';
  for (const FieldSpan& codec : codecs) {
    out += separator;
    out += '"';
    out += codec.Name;
    out += "\":";
    // Each value's text comes from the library's dump of the encoded field.
    out += EncodeField(codec, record).dump();
    separator = ',';
  }
  out += '}';
}

}  // namespace

void AppendUserJsonText(const UserFiles& files, uint32_t n, std::string& out) {
  out += "{\"Record\":" + std::to_string(n) + ",\"User\":";
  AppendRecordText(UserRecordLayout(), files.Users[n].Bytes, out);
  // The extra keys are added only when ExtraInRange returns a record for this user.
  if (const ExtraUserRecord* extra = ExtraInRange(files, n)) {
    out += ",\"ExtraRecord\":" + std::to_string(files.Users[n].ExtraIndex()) + ",\"Extra\":";
    AppendRecordText(ExtraRecordLayout(), extra->Bytes, out);
  }
  out += '}';
}

nlohmann::ordered_json UserJson(const UserFiles& files, uint32_t n) {
  nlohmann::ordered_json user = {{"Record", n},
                                 {"User", RecordJson(UserRecordLayout(), files.Users[n].Bytes)}};
  if (const ExtraUserRecord* extra = ExtraInRange(files, n)) {
    user["ExtraRecord"] = files.Users[n].ExtraIndex();
    user["Extra"] = RecordJson(ExtraRecordLayout(), extra->Bytes);
  }
  return user;
}

}  // namespace vuvi::cli
