#pragma once
// Popup windows: framed, titled rectangles that save what lies under them and nest.

#include <string_view>

#include "screen/screen.h"

namespace vuvi {

// Corners absolute from 1, frame included. titleAttr or frameAttr -1 = no frame.
// Leaves the frame's interior (or the whole rectangle, unframed) as the text window.
void OpenPopup(Screen& screen, int x1, int y1, int x2, int y2, std::string_view title,
               int titleAttr, int frameAttr);
// Opens a popup as OpenPopup does and clears its inside in textAttr, which text written into
// it then takes.
void OpenTextPopup(Screen& screen, int x1, int y1, int x2, int y2, std::string_view title,
                   int titleAttr, int frameAttr, uint8_t textAttr);
// Restores the area, text window, cursor and attribute of the top popup; nothing when none.
void ClosePopup(Screen& screen);

}  // namespace vuvi
