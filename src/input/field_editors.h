#pragma once
// Typed field editors: numbers, dates, times, a letter, the sex, check marks, flag sets.
// Columns and rows are absolute (the whole screen is the window when they run).

#include <cstdint>
#include <string>
#include <string_view>

#include "input/field_input.h"

namespace vuvi {

std::string EditText(Screen& screen, FieldInput& input, int column, int row, int maxLen, int width,
                     std::string_view value);
int32_t EditNumber(Screen& screen, FieldInput& input, int column, int row, int width, int32_t min,
                   int32_t max, int32_t value);
int32_t EditLongNumber(Screen& screen, FieldInput& input, int32_t min, int32_t max, int32_t value,
                       int column, int row);
// Date: stored MM-DD-YY in and out (edited as DD.MM.YY). Time: HH:MM.
std::string EditDate(Screen& screen, FieldInput& input, int column, int row,
                     std::string_view value);
std::string EditTime(Screen& screen, FieldInput& input, int column, int row,
                     std::string_view value);
// Edit mode runs dates and times between the field markers.
std::string EditDateField(Screen& screen, FieldInput& input, int column, int row,
                          std::string_view value);
std::string EditTimeField(Screen& screen, FieldInput& input, int column, int row,
                          std::string_view value);
// One letter: a typed letter (upper-cased) or blank becomes the value; other characters are
// ignored. The value given comes back unchanged when nothing was typed.
char EditLetter(Screen& screen, FieldInput& input, int column, int row, char value);
bool EditSex(Screen& screen, FieldInput& input, int column, int row, bool female);
bool EditCheck(Screen& screen, FieldInput& input, int column, int row, bool value);
uint8_t EditFlagSet(Screen& screen, FieldInput& input, int column, int row, uint8_t value);

// The markers around a field of width w: arrows before editing, brackets after.
void ShowFieldArrows(Screen& screen, int column, int row, int width);
void ShowFieldBrackets(Screen& screen, int column, int row, int width);

}  // namespace vuvi
