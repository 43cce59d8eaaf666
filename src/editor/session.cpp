#include "editor/session.h"

namespace vuvi {

void WriteCurrentUser(Session& session) {
  session.UsersFile.Write(session.CurrentRecord, session.User.Bytes);
}

void WriteCurrentExtra(Session& session) {
  session.ExtraFile.Write(static_cast<uint32_t>(session.User.ExtraIndex()), session.Extra.Bytes);
}

uint32_t UsersOnDisk(const Session& session) {
  return session.UsersFile.Count();
}

std::string WorkPath(const Session& session, const std::string& name) {
  return ResolvePath(session.WorkDir, name);
}

}  // namespace vuvi
