// The help file reader on any bytes: parsing either refuses the file with its error number or
// gives a header whose every topic can be asked for; names, index order, expanded texts and
// their pages stay within what the header allows and never fail.

#include "data/help_file.h"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  HelpFile file;
  const int result = file.Parse(std::vector<uint8_t>(data, data + size));
  FUZZ_CHECK(result == kHelpOk || result == kHelpUnexpectedEnd || result == kHelpInvalidFormat);
  if (result != kHelpOk) return 0;

  for (uint16_t topic : file.IndexOrder()) {
    FUZZ_CHECK(topic >= 1 && topic <= file.TopicCount());
  }
  // Topic 0 and the one past the last are never there; every other number may be asked for.
  const uint32_t last = std::min<uint32_t>(file.TopicCount() + 1u, 600);
  for (uint32_t number = 0; number <= last; ++number) {
    const auto topic = static_cast<uint16_t>(number);
    const std::string name = file.TopicName(topic);
    FUZZ_CHECK(name.size() < 256);
    const auto expanded = file.ExpandedText(topic);
    if (number == 0 || number > file.TopicCount()) {
      FUZZ_CHECK(!expanded && name.empty());
      continue;
    }
    if (!expanded) continue;
    FUZZ_CHECK(expanded->size() <= file.MaxTextSize());
    if (const auto text = file.Topic(topic)) {
      for (const HelpPage& page : text->Pages) {
        for (const HelpLine& line : page.Lines) {
          for (const HelpSpan& span : line.Spans) {
            FUZZ_CHECK(span.Style != HelpStyle::CrossRef || span.Target != 0 ||
                       span.Text.size() <= expanded->size());
          }
        }
      }
    }
  }
  return 0;
}
