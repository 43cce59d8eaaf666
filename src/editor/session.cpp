#include "editor/session.h"

#include <string>

namespace vuvi {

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
