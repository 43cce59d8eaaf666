#pragma once
// A list of items in a popup with a highlight bar moved by the cursor keys; the item texts
// come from a callback, so the list holds no data of its own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace vuvi {

// TitleAttr or FrameAttr -1 = a popup without frame. ItemAttr and BarAttr: the low byte is the
// attribute of ordinary lines and of the highlighted line.
struct ListColours {
  int TitleAttr, FrameAttr, ItemAttr, BarAttr;
};

// Text of item n (1 to count), written from the line's text position.
using ItemTextFunc = std::function<std::string(int)>;

// Shows count items in a popup at (x1,y1)-(x2,y2) (screen corners from 1, frame included) and
// lets the operator choose one. Returns 1 to count for Enter, 0 for Esc. F1 calls
// screen.HelpHook. The screen is as before when it returns. A count below 1 shows nothing and
// returns 0.
uint16_t ChooseFromList(Screen& screen, int x1, int y1, int x2, int y2, int count,
                        std::string_view title, const ListColours& colours,
                        const ItemTextFunc& itemText);

}  // namespace vuvi
