#pragma once
// Alt-H: the current user's entries of the change journal in a scrollable popup, newest first.

#include <string>
#include <vector>

#include "data/change_journal.h"
#include "editor/session.h"

namespace vuvi {

// The popup's lines (code page 437) for the entries of user n and of its extra record k
// (k < 0: none), newest first: a line with time, who and what wrote, then one line a field.
std::vector<std::string> UserHistoryLines(const std::vector<JournalEntry>& entries, uint32_t n,
                                          int32_t k);

void ShowUserHistory(Session& session);

}  // namespace vuvi
