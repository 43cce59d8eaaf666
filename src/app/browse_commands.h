#pragma once
// The keys of the browse screen: each row names its keys, the help topic stored before the
// command runs, and the command. A key in no row is ignored.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "editor/session.h"

namespace vuvi {

// A row that leaves Screen::HelpContext as it is: the command sets its own.
inline constexpr uint16_t kOwnHelpContext = 0xFFFF;

struct BrowseCommand {
  std::array<uint16_t, 10> Keys;  // unused places are 0, which is no key
  uint16_t HelpContext;
  void (*Run)(Session& session, uint16_t key);
};

std::span<const BrowseCommand> BrowseCommands();

// The row that carries key, if any.
const BrowseCommand* FindBrowseCommand(uint16_t key);

// What the change journal names as the writer of a command's changes ("F2 edit mode").
const char* BrowseCommandName(uint16_t key);

}  // namespace vuvi
