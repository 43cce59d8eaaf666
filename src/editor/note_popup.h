#pragma once
// The popup that tells the sysop what became of a write: a titled box of wrapped lines that
// stays open until a key is pressed.

#include <string>
#include <vector>

#include "screen/screen.h"

namespace vuvi {

// Opens the popup with the texts (each wrapped at blanks to the popup's width) and leaves it
// open for the caller's question.
void OpenNote(Screen& screen, const char* title, const std::vector<std::string>& texts);

// Shows the texts as OpenNote does and waits for a key.
void ShowNote(Screen& screen, const char* title, const std::vector<std::string>& texts);

// Appends the names, comma separated and indented, as lines of the popup's width.
void AppendNameLines(std::vector<std::string>& lines, const std::vector<const char*>& names);

}  // namespace vuvi
