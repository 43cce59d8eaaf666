/*
 * Handles F1: when the help file is open it picks the topic for the current context, field and
 * page and shows it; otherwise it says help is missing and waits for a key.
 */
#include "help/show_help.h"

#include "help/help_topic.h"
#include "help/help_viewer.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {

void ShowHelp(Session& session) {
  Screen& screen = session.screen;
  if (!session.help.Available) {
    OpenTextPopup(screen, 15, 3, 65, 6, " Error ! ", 0x70, 0x70, 0x70);
    WriteLine(screen, " Help file not found.   Help is not available !");
    WriteText(screen, " Press Any key to continue");
    // Mouse events outside the popup are skipped; any other key, or a click inside, closes it.
    for (uint16_t code = GetKey(screen); code == key::Mouse && !ClickedInWindow(screen, code);)
      code = GetKey(screen);
    ClosePopup(screen);
    return;
  }
  const std::optional<uint16_t> topic =
      HelpTopicFor(screen.HelpContext, session.browse.CurrentField, session.browse.ScreenPage);
  if (topic) ShowHelpTopic(screen, session.help.File, *topic, HelpColours(screen));
}

}  // namespace vuvi
