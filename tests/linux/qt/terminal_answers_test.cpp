// quillimar-desktop asked from a terminal answers and ends; anything else starts the program.
#include <gtest/gtest.h>

#include <vector>

#include "linux/qt/terminal_answers.h"

namespace quillimar::linux_qt {
namespace {

struct Asked {
  std::vector<const char*> arguments;
  const char* answer_starts;  // nullptr: the program starts
};

TEST(TerminalAnswers, HelpAndVersionAloneAreAnsweredEverythingElseStarts) {
  const std::vector<Asked> cases = {
      {{"--help"}, "Usage: quillimar-desktop [quillimar://LINK | FILE...]\n"},
      {{"-h"}, "Usage: quillimar-desktop"},
      {{"--version"}, "quillimar-desktop 1.0 (build "},
      {{}, nullptr},
      {{"--startup"}, nullptr},
      {{"notes.txt"}, nullptr},
      {{"quillimar://qr?s=x"}, nullptr},
      // Handed to a running copy as they are: a file may be named like a switch.
      {{"notes.txt", "--help"}, nullptr},
      {{"--help", "--version"}, nullptr},
  };
  for (const Asked& c : cases) {
    const auto answer = terminal_answer(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    if (!c.answer_starts) {
      EXPECT_EQ(answer, std::nullopt) << shown;
    } else {
      ASSERT_TRUE(answer) << shown;
      EXPECT_TRUE(answer->starts_with(c.answer_starts)) << *answer;
      EXPECT_TRUE(answer->ends_with("\n"));
    }
  }
}

}  // namespace
}  // namespace quillimar::linux_qt
