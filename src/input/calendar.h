#pragma once
// Day numbers: days since 1 January 1900, valid for 1900..2078; 65535 marks an invalid date.

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/dates.h"

namespace vuvi {

constexpr uint16_t kInvalidDay = 65535;

uint16_t DateToDays(int16_t day, int16_t month, int16_t year);
uint16_t TodayDays(Clock& clock);
// Days from today until the stored date MM-DD-YY; 0 when today or past; 65535 when invalid.
uint16_t DaysLeft(Clock& clock, std::string_view stored);

}  // namespace vuvi
