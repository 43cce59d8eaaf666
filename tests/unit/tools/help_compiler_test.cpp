// The help compiler: its source syntax, and the round trip source -> help file -> reader.
#include "help_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "data/help_file.h"

namespace vuvi::helpc {
namespace {

// Joins the text of a line's spans, dropping their styles and targets.
std::string LineText(const HelpLine& line) {
  std::string out;
  for (const HelpSpan& span : line.Spans) out += span.Text;
  return out;
}

// Parses the source, builds the file bytes and reads them back. Failures are reported with EXPECT,
// so the test goes on with whatever file results.
HelpFile Compile(const std::string& source) {
  HelpSource parsed;
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ParseHelpSource(source, parsed, error)) << error;
  EXPECT_TRUE(BuildHelpFile(parsed, bytes, error)) << error;
  HelpFile file;
  EXPECT_EQ(file.Parse(bytes), kHelpOk);
  return file;
}

TEST(HelpCompilerTest, ParagraphsFillTheWindowAndIndentedLinesStay) {
  const HelpFile file = Compile(
      "@width 30\n"
      "@topic 2 Second\n"
      "={2 Heading}\n"
      "one two three four five six seven\n"
      "eight\n"
      "\n"
      "  kept    as   is\n"
      "@page\n"
      "page two {1 marked {3 inner} text} and {>5 a link}\n"
      "@topic 5 Fifth\n"
      "back {>2 to two}, escaped \\{x\\} \\\\\n");
  // TopicCount is 5 with only topics 2 and 5 defined; topic 1 has an empty name and no text.
  EXPECT_EQ(file.TopicCount(), 5);
  EXPECT_EQ(file.Width(), 30);
  EXPECT_EQ(file.TopicName(2), "Second");
  EXPECT_EQ(file.TopicName(1), "");
  EXPECT_FALSE(file.Topic(1));
  // "Fifth" sorts before "Second", so topic 5 comes first in the index.
  EXPECT_EQ(file.IndexOrder(), (std::vector<uint16_t>{5, 2}));  // by name

  const std::optional<HelpTopicText> two = file.Topic(2);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->Pages.size(), 2u);
  const auto& lines = two->Pages[0].Lines;
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(LineText(lines[0]), "Heading");
  EXPECT_EQ(lines[0].Spans[0].Style, HelpStyle::Mark2);
  // "one two three four five" is 23 columns, and adding " six" makes 27, more than fits. Words
  // from the next source line join the paragraph, a blank line ends it, and a line starting with
  // spaces is kept as written.
  EXPECT_EQ(LineText(lines[1]), "one two three four five");  // 26 columns of text
  EXPECT_EQ(LineText(lines[2]), "six seven eight");
  EXPECT_EQ(LineText(lines[3]), "");
  EXPECT_EQ(LineText(lines[4]), "  kept    as   is");
  const auto& page2 = two->Pages[1].Lines;
  ASSERT_EQ(page2.size(), 2u);
  // The marks split this line into the spans "page two ", "marked ", "inner" and " text"; together
  // they fill exactly 26 columns, so " and a link" wraps to the next line.
  EXPECT_EQ(LineText(page2[0]), "page two marked inner text");
  EXPECT_EQ(page2[0].Spans[2].Style, HelpStyle::Mark3);
  EXPECT_EQ(page2[0].Spans[3].Style, HelpStyle::Mark1);
  EXPECT_EQ(page2[1].Spans[1].Style, HelpStyle::CrossRef);
  EXPECT_EQ(page2[1].Spans[1].Target, 5);
  EXPECT_EQ(page2[1].Spans[1].Text, "a link");

  const std::optional<HelpTopicText> five = file.Topic(5);
  ASSERT_TRUE(five);
  // Backslash escapes a brace and itself, and the cross-reference marker ">2" leaves only "to two"
  // as text.
  EXPECT_EQ(LineText(five->Pages[0].Lines[0]), "back to two, escaped {x} \\");
}

TEST(HelpCompilerTest, LongTopicsGoOnOnNewPages) {
  std::string source = "@topic 1 Long\n";
  // Each line is indented, so none is refilled. The first page holds kLinesPerPage lines and the
  // remaining three start page two.
  for (int i = 0; i < kLinesPerPage + 3; ++i) source += " line " + std::to_string(i) + "\n";
  const std::optional<HelpTopicText> topic = Compile(source).Topic(1);
  ASSERT_TRUE(topic);
  ASSERT_EQ(topic->Pages.size(), 2u);
  EXPECT_EQ(topic->Pages[0].Lines.size(), static_cast<size_t>(kLinesPerPage));
  EXPECT_EQ(LineText(topic->Pages[1].Lines[0]), " line 20");
}

TEST(HelpCompilerTest, SourceFaultsNameTheirLine) {
  const struct {
    std::string source;
    const char* error;
  } cases[] = {
      {"text\n", "line 1: text before the first @topic"},
      {"@topic 1 A\n{>2 nowhere}\n", "line 2: cross-reference to topic 2, which is not defined"},
      {"@topic 1 A\nx\n@topic 1 B\ny\n", "line 3: topic 1 defined twice"},
      {"@topic 1 A\n{1 open\n", "line 1: a mark opened in topic 1 is not closed"},
      {"@topic 1 A\nclosed}\n", "line 2: } without an open mark"},
      {"@topic 1 A\n{1 a {1 b}}\n", "line 2: a mark inside the same mark"},
      {"@topic 1 A\n{1 {2 {3 {1 {2 {3 {1 x}}}}}}}\n", "line 2: marks nested too deep"},
      {"@topic 1 A\n\n", "line 1: topic 1 has no text"},
      {"@topic 0 A\nx\n", "line 1: topic number must be 1 to 65535"},
      {"@topic 1 A\n " + std::string(80, 'x') + "\n", "line 2: line wider than the window"},
  };
  for (const auto& c : cases) {
    HelpSource parsed;
    std::string error;
    EXPECT_FALSE(ParseHelpSource(c.source, parsed, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

// The shipped help source: every topic comes back from the file exactly as the compiler
// expanded it, its codes are sound, and its cross-references lead to topics with text.
TEST(HelpCompilerTest, ShippedSourceRoundTrips) {
  std::ifstream in(VUVI_HELP_SOURCE, std::ios::binary);
  ASSERT_TRUE(in) << VUVI_HELP_SOURCE;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  HelpSource source;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ParseHelpSource(text, source, error)) << error;
  ASSERT_TRUE(BuildHelpFile(source, bytes, error)) << error;
  HelpFile file;
  ASSERT_EQ(file.Parse(bytes), kHelpOk);
  EXPECT_EQ(file.IndexOrder().size(), source.Topics.size());
  for (const TopicSource& topic : source.Topics) {
    SCOPED_TRACE(topic.Number);
    EXPECT_EQ(file.TopicName(topic.Number), topic.Name);
    // The file's expansion is longer than the compiler's, begins with it exactly, and holds a zero
    // byte right after it.
    std::optional<std::vector<uint8_t>> expanded = file.ExpandedText(topic.Number);
    ASSERT_TRUE(expanded);
    ASSERT_GT(expanded->size(), topic.Expanded.size());
    EXPECT_EQ(std::vector<uint8_t>(expanded->begin(), expanded->begin() + topic.Expanded.size()),
              topic.Expanded);
    EXPECT_EQ((*expanded)[topic.Expanded.size()], 0);
    std::optional<HelpTopicText> shown = file.Topic(topic.Number);
    ASSERT_TRUE(shown);
    for (const HelpPage& page : shown->Pages) {
      for (const HelpLine& line : page.Lines) {
        // Every shown line must fit TextWidth of the file's width, and every cross-reference must
        // lead to a topic that has text.
        EXPECT_LE(LineText(line).size(), static_cast<size_t>(TextWidth(file.Width())));
        for (const HelpSpan& span : line.Spans) {
          if (span.Style == HelpStyle::CrossRef) {
            EXPECT_TRUE(file.Topic(span.Target)) << span.Text;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vuvi::helpc
