#include "commands/name_lists.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "screen/keys.h"
#include "screen/popup.h"
#include "screen/text_window.h"

namespace vuvi {
namespace {

constexpr uint8_t kPopupAttr = 0x70;
constexpr size_t kWordsCompared = 5;
constexpr int kNewListPauseMs = 500;

// The first five words of name; every blank starts a new word, and missing words are empty.
std::array<std::string_view, kWordsCompared> FirstWords(std::string_view name) {
  std::array<std::string_view, kWordsCompared> words{};
  size_t start = 0;
  for (size_t k = 0; k < kWordsCompared && start <= name.size(); ++k) {
    const size_t blank = name.find(' ', start);
    const size_t end = blank == std::string_view::npos ? name.size() : blank;
    words[k] = name.substr(start, end - start);
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

// A control byte in a name would break its line in two, and the BBS would read the second part
// as a list entry of its own.
bool HasControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

enum class ListLookup { Found, Absent, TooLarge };

// The membership test of InNameList; a list larger than any real one is not read.
ListLookup LookUpName(const Session& session, std::string_view name, const std::string& fileName) {
  TextFileReader list;
  if (!list.Open(WorkPath(session, fileName))) return ListLookup::Absent;
  if (list.Size() > kMaxTextFileSize) return ListLookup::TooLarge;
  const std::string upperName = UpperCase(name);
  const auto words = FirstWords(upperName);
  bool found = false;
  // At least one line is compared: an empty list reads as one empty line.
  do {
    const std::string line = UpperCase(list.ReadLine());
    found = line == upperName ||
            (!line.empty() && std::find(words.begin(), words.end(), line) != words.end());
  } while (!found && !list.AtEnd());
  return found ? ListLookup::Found : ListLookup::Absent;
}

}  // namespace

bool InNameList(const Session& session, std::string_view name, const std::string& fileName) {
  return LookUpName(session, name, fileName) == ListLookup::Found;
}

namespace {

// Appends name to the list (made anew only when no file of that name exists) and writes what
// became of it in the popup.
void AppendName(Session& session, std::string_view name, const std::string& fileName) {
  Screen& screen = session.screen;
  const std::string path = WorkPath(session, fileName);
  TextFileAppender list;
  int error = 0;
  bool open = list.OpenExisting(path, &error);
  if (!open && error == kErrFileNotFound) {
    // Only a list that does not exist is made anew; one that exists is never truncated.
    if (!list.CreateNew(path, &error)) throw RunTimeError(error, "create", path);
    WriteLine(screen, " Can't append to " + fileName + ", making new one.");
    Delay(screen, kNewListPauseMs);
    open = true;
  }
  if (!open && list.IsLink()) {
    // Its target may be any file the sysop can write: a list is never appended through one.
    WriteLine(screen, " " + fileName + " is a symbolic link, nothing added.");
  } else if (!open) {
    WriteLine(screen, " Can't append to " + fileName + " (error " + std::to_string(error) +
                          "), nothing added.");
  } else {
    if (!list.AppendLine(name, &error)) throw RunTimeError(error, "write", path);
    WriteLine(screen, " User \"" + std::string(name) + "\" added to " + fileName + ".");
  }
}

}  // namespace

void AddToNameList(Session& session, std::string_view name, const std::string& fileName) {
  Screen& screen = session.screen;
  if (AskConfirm(screen, static_cast<uint8_t>(screen.HelpContext)) != kAnswerYes) return;

  OpenTextPopup(screen, 10, 11, 70, 14, " Add to " + fileName + " ", kPopupAttr, kPopupAttr,
                kPopupAttr);

  if (HasControlByte(name)) {
    WriteLine(screen, " Name has a control character, not added to " + fileName + ".");
  } else {
    switch (LookUpName(session, name, fileName)) {
      case ListLookup::Found:
        WriteLine(screen, " Name already in " + fileName);
        break;
      case ListLookup::TooLarge:
        WriteLine(screen,
                  " " + fileName + " is larger than " + kMaxTextFileSizeText + ", nothing added.");
        break;
      case ListLookup::Absent:
        AppendName(session, name, fileName);
        break;
    }
  }

  PressAnyKey(screen, kPopupAttr);
  ClosePopup(screen);
}

void AddUserToTrashcan(Session& session) {
  AddToNameList(session, session.store.User.NameView(), "TRASHCAN.CTL");
}

void AddUserToVipList(Session& session) {
  AddToNameList(session, session.store.User.NameView(), "VIP.CTL");
}

}  // namespace vuvi
