/*
 * Small session helpers: the user count comes from the store, and work names resolve against
 * WorkDir.
 */
#include "editor/session.h"

#include <string>

namespace vuvi {

uint32_t UsersOnDisk(const Session& session) {
  return session.store.UsersOnDisk();
}

std::string WorkPath(const Session& session, const std::string& name) {
  return ResolvePath(session.bbs.WorkDir, name);
}

}  // namespace vuvi
