// The new-user password setting: what can be stored in the 15-character password field.
#include <gtest/gtest.h>

#include <string>

#include "commands/new_user.h"

namespace vuvi {
namespace {

TEST(NewUserPasswordTest, PrintableAsciiUpToTheFieldWidthIsTaken) {
  struct Case {
    std::string password;
    const char* problem;  // a part of the message; nullptr: accepted
  } cases[] = {
      {"Tinkerly", nullptr},
      {"x", nullptr},
      {"Fifteen chars!!", nullptr},
      {"Sixteen chars!!!", "has 16 characters; the password field holds at most 15"},
      {"", "must not be empty"},
      {"p\xC3\xA4ssword", "printable ASCII"},  // UTF-8 a-umlaut
      {"tab\there", "printable ASCII"},
      {std::string("nul\0byte", 8), "printable ASCII"},
  };
  for (const Case& c : cases) {
    const std::string problem = NewUserPasswordProblem(c.password);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, "") << c.password;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.password << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace vuvi
