/*
 * Upper-cases code page 437 text by the shared table and zero-pads small numbers.
 */
#include "platform/text.h"

namespace vuvi {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseChar(c);
  return result;
}

std::string TwoDigits(uint16_t n) {
  std::string text = std::to_string(n);
  // 5 becomes "05"; 123 stays.
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

}  // namespace vuvi
