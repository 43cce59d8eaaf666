#pragma once
// The single-line text editor behind every free-text and number input.

#include <cstdint>
#include <string>
#include <string_view>

#include "input/field_input.h"

namespace vuvi {

// column, row relative to the current text window. Returns the edited text; sets EditExit.
std::string EditLine(Screen& screen, FieldInput& input, int column, int row, int maxLen, int width,
                     uint8_t arrowAttr, std::string_view initial);
// The same; edited tells whether any key changed the text.
std::string EditLine(Screen& screen, FieldInput& input, int column, int row, int maxLen, int width,
                     uint8_t arrowAttr, std::string_view initial, bool& edited);

// Exactly width characters: the text cut or filled with fill.
std::string PadTo(std::string_view text, int width, char fill = ' ');

}  // namespace vuvi
