#pragma once
// One-key commands of the browse loop: security level, jump to a record, the Deleted mark,
// capitalisation of city and alias, and the system totals.

#include "editor/session.h"

namespace vuvi {

void SetSecurity(Session& session);               // Alt-S
void JumpToRecord(Session& session, char digit);  // 0..9
void ToggleDeleted(Session& session);             // Alt-D
void CapitalizeCity(Session& session);            // Shift-F2
void CapitalizeAlias(Session& session);           // Shift-F3
void EditSystemTotals(Session& session);          // Shift-F4

}  // namespace vuvi
