#pragma once
// The help compiler: turns the readable help source into the help file VUVIVUDA.HLP.
//
// The source syntax is described at the top of src/help/vuvivuda_help.txt. In short: "@width N"
// sets the window width, "@topic N Name" starts a topic, "@page" ends a screen page, lines
// starting with '#' are comments; other lines are text. Text lines starting with a blank are
// kept as they are, so are lines starting with '=' (without the '='); the others form
// paragraphs that are filled to the window's width.
// "{1 ...}", "{2 ...}", "{3 ...}" mark text (nesting allowed), "{>N ...}" is a
// cross-reference to topic N, and "\{", "\}", "\\" stand for the characters themselves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vuvi::helpc {

// Window rows left for text inside the frame (the window spans rows 2 to 23).
constexpr int kLinesPerPage = 20;
constexpr int kDefaultWidth = 78;
// Popup titles hold at most this many characters.
constexpr size_t kLongestName = 60;

struct TopicSource {
  uint16_t Number = 0;
  std::string Name;
  std::vector<uint8_t> Expanded;  // the expanded text without its end code
};

struct HelpSource {
  uint8_t Width = kDefaultWidth;
  std::vector<TopicSource> Topics;  // in source order
};

// Text columns of a window of the given width: frame and one blank on either side.
constexpr int TextWidth(int width) {
  return width - 4;
}

// Reads the source. On a fault returns false with error naming the line.
bool ParseHelpSource(std::string_view text, HelpSource& out, std::string& error);

// The help file for a parsed source: character table from the most frequent bytes of all
// texts, literal escapes for the rest. On a fault (a text or file too large for the format)
// returns false with error set.
bool BuildHelpFile(const HelpSource& source, std::vector<uint8_t>& file, std::string& error);

}  // namespace vuvi::helpc
