#include "commands/new_user.h"

#include "data/extra_user_record.h"
#include "editor/edit_mode.h"
#include "editor/record_display.h"
#include "input/value_format.h"
#include "screen/keys.h"
#include "screen/output.h"

namespace vuvi {

std::string CurrentTimeText(Clock& clock) {
  const DateTime now = clock.Now();
  return TwoDigits(static_cast<uint16_t>(now.Hour)) + ":" +
         TwoDigits(static_cast<uint16_t>(now.Minute));
}

std::string CurrentDateText(Clock& clock) {
  const DateTime now = clock.Now();
  int year = now.Year - 1900;
  if (year >= 100) year -= 100;
  return TwoDigits(static_cast<uint16_t>(now.Month)) + "-" +
         TwoDigits(static_cast<uint16_t>(now.Day)) + "-" + TwoDigits(static_cast<uint16_t>(year));
}

void AddNewUser(Session& session) {
  Screen& screen = session.screen;
  if (AskConfirm(screen, kConfirmAddUser) != kAnswerYes) return;
  const uint32_t users = session.UsersFile.Count();
  const uint32_t extras = session.ExtraFile.Count();
  // Record numbers are 16-bit; a full user file takes no more users.
  if (users >= 0xFFFF || extras > 0x7FFF) return;
  screen.HelpContext = 3;

  Clock& clock = screen.clock;
  UserRecord& user = session.User;
  ExtraUserRecord& extra = session.Extra;
  user = UserRecord{};
  extra = ExtraUserRecord{};
  const LastReadRecord lastRead{};

  user.SetName("New User");
  extra.SetName("New User");
  user.SetPassword("Tinkerly");
  user.SetCity("Unknown");
  user.SetDataPhone("None");
  user.SetHomePhone("None");
  user.SetScreenLength(24);
  extra.SetComment("Not yet commented");
  user.SetSecurity(session.NewUserSecurity);
  user.SetCredit(session.NewUserCredit);
  for (int set = 0; set < 4; ++set) user.SetFlags(set, session.NewUserFlags[set]);
  user.SetSpare152(255);
  user.SetLastTime(CurrentTimeText(clock));
  user.SetLastDate(CurrentDateText(clock));
  extra.SetFirstTime(CurrentTimeText(clock));
  extra.SetFirstDate(CurrentDateText(clock));
  extra.SetBirthDate("00.00.00");

  user.SetExtraIndex(static_cast<int16_t>(extras));
  extra.SetUserIndex(static_cast<int16_t>(users));
  extra.SetColors(session.DefaultColors);

  session.CurrentRecord = static_cast<uint16_t>(users);
  session.RecordCount = static_cast<uint16_t>(session.RecordCount + 1);
  session.UsersFile.Write(users, user.Bytes);
  session.ExtraFile.Write(extras, extra.Bytes);
  if (session.LastReadFile.Count() == users) session.LastReadFile.Write(users, lastRead.Bytes);

  WriteAt(screen, 17, 1, 0x0F, IntToStr(session.RecordCount));
  ShowRecord(session);
  EditRecord(session);
}

}  // namespace vuvi
