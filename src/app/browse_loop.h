#pragma once
// The main screen: one user at a time, moving through USERS.BBS, the command keys.

#include <cstdint>

#include "editor/session.h"

namespace vuvi {

// Runs until QuitRequested.
void BrowseLoop(Session& session);

// Navigation arithmetic on record numbers (count = RecordCount, at least 1).
uint16_t PreviousRecord(uint16_t current, uint16_t count);
uint16_t NextRecord(uint16_t current, uint16_t count);
uint16_t TenRecordsOn(uint16_t current, uint16_t count);
uint16_t TenRecordsBack(uint16_t current, uint16_t count);

}  // namespace vuvi
