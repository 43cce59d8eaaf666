#pragma once
// What the terminfo database says about a terminal type.

#include <string>

namespace vuvi {

// The number of colours terminfo gives for this TERM; 0 when it has no entry or says none.
int TerminfoColours(const std::string& term);

}  // namespace vuvi
