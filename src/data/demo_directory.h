#pragma once
// A small, complete demo BBS directory made from code: users with extra records, the
// last-read and name index files, system totals, configuration, name lists and answers.

#include <string>

namespace vuvi {

// Number of users the demo directory holds.
constexpr int kDemoUserCount = 64;

// Writes the demo files into dir (created with its parents when missing). Returns 0 when
// written (message says what was made). Refuses, touching nothing, when dir already holds a
// USERS.BBS or any other of the demo's files in any letter case; returns non-zero with the
// reason in message then, and on a failure to create or write.
int MakeDemoDirectory(const std::string& dir, std::string& message);

}  // namespace vuvi
