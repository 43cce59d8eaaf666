#include "editor/session.h"

#include <stdexcept>
#include <string>

namespace vuvi {

void WriteCurrentUser(Session& session) {
  session.UsersFile.Write(session.CurrentRecord, session.User.Bytes);
}

void WriteCurrentExtra(Session& session) {
  // A user without an extra record has nothing to write; reaching here is a program fault, and
  // writing at a negative record number would land far beyond the end of WUSERS.BBS.
  if (session.User.ExtraIndex() < 0) {
    throw std::logic_error("no extra record to write for user " +
                           std::to_string(session.CurrentRecord));
  }
  session.ExtraFile.Write(static_cast<uint32_t>(session.User.ExtraIndex()), session.Extra.Bytes);
}

void MarkCurrentStored(Session& session) {
  session.StoredUser = session.User;
  session.StoredExtra = session.Extra;
}

uint32_t UsersOnDisk(const Session& session) {
  return session.UsersFile.Count();
}

std::string WorkPath(const Session& session, const std::string& name) {
  return ResolvePath(session.WorkDir, name);
}

}  // namespace vuvi
