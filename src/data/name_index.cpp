/*
 * Builds each user's NAMEIDX.BBS entry from CRCs of the upper-cased name and alias. It writes that
 * entry at the user's record number, but only into an index file that already opens.
 */
#include "data/name_index.h"

#include "platform/record_file.h"
#include "platform/text.h"

namespace vuvi {

uint32_t NameCrc(std::string_view text) {
  uint32_t crc = 0xFFFFFFFFu;
  // Only the first kNameCapacity characters count, so a longer text hashes like its cut-off start.
  size_t length = std::min<size_t>(text.size(), UserRecord::kNameCapacity);
  for (size_t i = 0; i < length; ++i) {
    crc = Crc32Update(static_cast<uint8_t>(UpperCaseChar(text[i])), crc);
  }
  return crc;
}

NameIndexEntry MakeNameIndexEntry(const UserRecord& user, const ExtraUserRecord& extra) {
  NameIndexEntry entry;
  uint32_t nameCrc = NameCrc(user.NameView());
  entry.SetNameCrc(nameCrc);
  // Without an extra record the alias slot repeats the name CRC, so whatever extra holds is
  // ignored.
  entry.SetAliasCrc(user.ExtraIndex() >= 0 ? NameCrc(extra.AliasView()) : nameCrc);
  entry.SetIndexSpare(0);
  return entry;
}

void UpdateNameIndex(const std::string& systemDir, uint16_t currentRecord, const UserRecord& user,
                     const ExtraUserRecord& extra) {
  RecordFile index;
  if (!index.Open(ResolvePath(systemDir, "NAMEIDX.BBS"), NameIndexEntry::kSize)) return;
  index.TryWrite(currentRecord, MakeNameIndexEntry(user, extra).Bytes);
}

}  // namespace vuvi
