#pragma once
// An export's JSON read from a stream one user entry at a time: each entry goes to the change
// planner as soon as it is complete, so memory does not grow with the file. The document's
// shape, nesting deeper than an export has and keys given twice are refused with their line.

#include <istream>
#include <string>

#include "cli/user_changes.h"

namespace vuvi::cli {

// Objects and arrays inside one another in an export: the document, "Users", an entry, "User"
// or "Extra", a flag set or a list of names or colours.
inline constexpr size_t kMaxImportNesting = 5;

// Plans every entry of in. Returns false with "line N: reason" in error when the text is no
// JSON; refusals of the content go to the planner.
bool PlanImportStream(std::istream& in, ChangePlanner& planner, std::string& error);

}  // namespace vuvi::cli
