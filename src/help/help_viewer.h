#pragma once
// The help viewer: shows a topic of the help file in a window and lets the operator page
// through it, follow its cross-references, go back, and pick a topic from the index.

#include <array>
#include <cstdint>

#include "data/help_file.h"
#include "screen/screen.h"

namespace vuvi {

// The eight attributes of the viewer: frame, text, title, chosen cross-reference, other
// cross-references, and the three marks.
using HelpColourSet = std::array<uint8_t, 8>;

// The set for the screen: colour or monochrome.
HelpColourSet HelpColours(const Screen& screen);

// Shows the topic until the operator leaves with Esc; keys come through IdleKeyWait, so the
// title-line clock keeps running. A topic the file cannot show (none, no text, damaged) shows
// nothing and returns at once. The screen, text window, cursor and attribute are as before
// when it returns.
void ShowHelpTopic(Screen& screen, const HelpFile& file, uint16_t topic,
                   const HelpColourSet& colours);

}  // namespace vuvi
