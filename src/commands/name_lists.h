#pragma once
// F5 and Shift-F1: the current user's name onto the BBS's trashcan list TRASHCAN.CTL or its VIP
// list VIP.CTL, text files of CR LF lines in the current directory.

#include <string>
#include <string_view>

#include "editor/session.h"

namespace vuvi {

// True when the list holds the whole name or one of its first five words, compared after
// UpperCase; words are the runs between single blanks (two blanks make an empty word, and an
// empty word matches nothing). False when the list cannot be opened.
bool InNameList(const Session& session, std::string_view name, const std::string& fileName);

// Asks with AskConfirm, taking HelpContext as the kind of question (61 trashcan, 64 VIP
// list), then appends the name as one line unless the list holds it already. A list that
// does not exist is created; one that exists but cannot be opened is left as it is, and so
// is every list when the name holds a control character.
void AddToNameList(Session& session, std::string_view name, const std::string& fileName);

// F5 (help context 61) and Shift-F1 (help context 64) on the current user.
void AddUserToTrashcan(Session& session);
void AddUserToVipList(Session& session);

}  // namespace vuvi
