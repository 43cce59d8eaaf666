#pragma once
// The keys of the browse screen: each row names its keys, the help topic stored before the
// command runs, the command, and its label on the key bar. A key in no row is ignored.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "editor/session.h"

namespace vuvi {

// A row that leaves Screen::HelpContext as it is: the command sets its own.
inline constexpr uint16_t kOwnHelpContext = 0xFFFF;

struct BrowseCommand {
  std::array<uint16_t, 10> Keys;  // unused places are 0, which is no key
  uint16_t HelpContext;
  void (*Run)(Session& session, uint16_t key);
  // The text of the row's first key on the browse bar (F1-F10) or the Shift bar
  // (Shift-F1 - Shift-F10); empty for a row on neither.
  std::string_view BarLabel = {};
};

std::span<const BrowseCommand> BrowseCommands();

// The row that carries key, if any.
const BrowseCommand* FindBrowseCommand(uint16_t key);

// Fills the browse and Shift key bars of the screen from the rows' labels.
void InstallBrowseKeyBars(Screen& screen);

// What the change journal names as the writer of a command's changes ("F2 edit mode").
const char* BrowseCommandName(uint16_t key);

}  // namespace vuvi
