// Which topic F1 shows, by help context, field or item and page; and that the help file the
// build makes has text for every topic F1 can reach.
#include "help/help_topic.h"

#include <gtest/gtest.h>

#include <set>

#include "data/help_file.h"

namespace vuvi {
namespace {

struct DispatchCase {
  uint16_t context;
  uint8_t field;
  uint8_t page;
  std::optional<uint16_t> topic;
};

TEST(HelpTopicTest, DispatchTable) {
  const DispatchCase cases[] = {
      // Edit mode by field, with its page playing no part.
      {3, 1, 1, 9},
      {3, 2, 1, 10},
      {3, 3, 1, 12},
      {3, 4, 1, 11},
      {3, 5, 1, 26},
      {3, 6, 1, 15},
      {3, 7, 1, 14},
      {3, 8, 1, 20},
      {3, 9, 1, 21},
      {3, 10, 1, 18},
      {3, 11, 1, 19},
      {3, 12, 1, 16},
      {3, 13, 1, 74},
      {3, 14, 1, 28},
      {3, 15, 1, 29},
      {3, 16, 1, 30},
      {3, 17, 1, 31},
      {3, 18, 1, 27},
      {3, 19, 1, 24},
      {3, 20, 1, 39},
      {3, 21, 1, 38},
      {3, 22, 1, 32},
      {3, 23, 1, 33},
      {3, 24, 1, 60},
      {3, 25, 1, 40},
      {3, 26, 2, 17},
      {3, 27, 2, 37},
      {3, 28, 2, 65},
      {3, 29, 2, 34},
      {3, 30, 2, 22},
      {3, 31, 2, 23},
      {3, 32, 2, 25},
      {3, 33, 2, 75},
      {3, 34, 2, 55},
      {3, 0, 1, 3},
      {3, 35, 2, 3},
      {3, 255, 1, 3},
      // Flags editor: sets A to D, nothing else.
      {66, 1, 1, 41},
      {66, 2, 1, 42},
      {66, 3, 1, 43},
      {66, 4, 1, 44},
      {66, 0, 1, std::nullopt},
      {66, 5, 1, std::nullopt},
      // Attributes editor by item, items 12 to 14 by page.
      {67, 1, 1, 45},
      {67, 2, 2, 48},
      {67, 3, 1, 46},
      {67, 4, 1, 47},
      {67, 5, 1, 49},
      {67, 6, 1, 50},
      {67, 7, 1, 51},
      {67, 8, 1, 52},
      {67, 9, 1, 53},
      {67, 10, 1, 54},
      {67, 11, 2, 73},
      {67, 12, 1, 76},
      {67, 12, 2, 56},
      {67, 13, 1, 77},
      {67, 13, 2, 57},
      {67, 14, 2, 58},
      {67, 14, 1, std::nullopt},
      {67, 0, 1, std::nullopt},
      {67, 15, 2, std::nullopt},
      // System totals.
      {72, 1, 2, 70},
      {72, 2, 2, 71},
      {72, 0, 2, std::nullopt},
      {72, 3, 2, std::nullopt},
      // Every other context is its own topic, whatever the field.
      {1, 7, 1, 1},
      {2, 0, 1, 2},
      {4, 0, 1, 4},
      {5, 3, 1, 5},
      {6, 0, 1, 6},
      {8, 0, 1, 8},
      {13, 9, 1, 13},
      {59, 0, 1, 59},
      {61, 0, 1, 61},
      {64, 0, 1, 64},
      {68, 0, 1, 68},
      {69, 2, 1, 69},
      {0, 0, 1, 0},
  };
  for (const DispatchCase& c : cases) {
    EXPECT_EQ(HelpTopicFor(c.context, c.field, c.page), c.topic)
        << "context " << c.context << " field " << int(c.field) << " page " << int(c.page);
  }
}

// The contexts the screens set, and every field and item, on both pages.
std::set<uint16_t> ReachableTopics() {
  std::set<uint16_t> topics;
  const uint16_t contexts[] = {1, 2, 3, 4, 5, 6, 8, 13, 59, 61, 64, 66, 67, 68, 69, 72};
  for (uint16_t context : contexts) {
    for (int field = 0; field <= 255; ++field) {
      for (uint8_t page : {1, 2}) {
        if (auto topic = HelpTopicFor(context, static_cast<uint8_t>(field), page)) {
          topics.insert(*topic);
        }
      }
    }
  }
  return topics;
}

TEST(HelpTopicTest, BuiltHelpFileHasTextForEveryReachableTopic) {
  HelpFile file;
  ASSERT_EQ(LoadHelpFile(VUVI_HELP_FILE, file), kHelpOk);
  std::set<uint16_t> topics = ReachableTopics();
  // 1-6, 8, 9-34, 37-61, 64-77, apart from the editors' own numbers 66, 67 and 72, which F1
  // never asks for: their items have topics of their own.
  EXPECT_EQ(topics.size(), 6u + 1 + 26 + 25 + 14 - 3);
  // Those three are the editors' overviews that the item topics lead to.
  topics.insert({66, 67, 72});
  for (uint16_t topic : topics) {
    SCOPED_TRACE(topic);
    EXPECT_FALSE(file.TopicName(topic).empty());
    std::optional<HelpTopicText> text = file.Topic(topic);
    ASSERT_TRUE(text);
    size_t characters = 0;
    for (const HelpPage& page : text->Pages)
      for (const HelpLine& line : page.Lines)
        for (const HelpSpan& span : line.Spans) characters += span.Text.size();
    EXPECT_GT(characters, 40u);
  }
}

}  // namespace
}  // namespace vuvi
