/*
 * Tests the line reader and the line appender against real files in a scratch directory. Reader
 * tests cover line splitting, long-line cutting, a CRLF split across a buffer refill, empty files
 * and which paths may open. Appender tests cover the difference between opening an existing file
 * and creating a new one, and what ends a line. They also check that an appended line never joins
 * a last line that lacks its end.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "unit/data/temp_dir.h"

namespace vuvi {
namespace {

using testing::ScratchDir;

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Every line the reader hands out until the end of the file.
std::vector<std::string> AllLines(const std::string& path) {
  TextFileReader reader;
  EXPECT_TRUE(reader.Open(path));
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

TEST(TextFileReaderTest, LinesEndAtCrLfLfOrLoneCrAndKeepEveryOtherByte) {
  ScratchDir dir;
  // The doubled CRLF gives the empty fifth line; the control bytes 0x01, 0x1A and tab stay inside
  // "four" rather than ending the line or the file.
  dir.Write("A.TXT", Bytes("one\r\ntwo\nthree\rfour\x01\x1A\t\r\n\r\nlast"));
  EXPECT_EQ(
      AllLines(dir.File("A.TXT")),
      (std::vector<std::string>{"one", "two", "three", std::string("four\x01\x1A\t"), "", "last"}));
}

TEST(TextFileReaderTest, ALongLineIsCutAt255AndItsRestSkipped) {
  ScratchDir dir;
  std::string longLine(255, 'a');
  longLine += std::string(70000, 'b');  // past the buffer, so the skip crosses a refill
  // Only the first 255 bytes come back; every 'b' up to the CRLF is dropped, so the next line read
  // is "next", not a continuation of the cut line.
  dir.Write("LONG.TXT", Bytes(longLine + "\r\nnext\r\n"));
  EXPECT_EQ(AllLines(dir.File("LONG.TXT")),
            (std::vector<std::string>{std::string(255, 'a'), "next"}));
}

TEST(TextFileReaderTest, ACrLfSplitByTheBufferEndIsOneLineEnd) {
  ScratchDir dir;
  std::string text(kTextBufferSize - 1, 'x');
  // Trace: CRLF at 0-1 gives the empty first line. The x's that follow become the second line, cut
  // to kMaxTextLine. The appended CR lands at index kTextBufferSize-1. Taking its LF as a second
  // end would add an extra empty line and make the count 4.
  text.replace(0, 2, "\r\n");
  text += "\r\nafter";  // the CR is the buffer's last byte, the LF the next buffer's first
  dir.Write("SPLIT.TXT", Bytes(text));
  std::vector<std::string> lines = AllLines(dir.File("SPLIT.TXT"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].size(), kMaxTextLine);
  EXPECT_EQ(lines[2], "after");
}

TEST(TextFileReaderTest, AnEmptyFileIsAtItsEndAndReadsAsAnEmptyLine) {
  ScratchDir dir;
  // Even a zero-length file opens; AtEnd is already true and ReadLine still returns "" instead of
  // failing.
  dir.Write("EMPTY.TXT", {});
  TextFileReader reader;
  ASSERT_TRUE(reader.Open(dir.File("EMPTY.TXT")));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
}

TEST(TextFileReaderTest, OnlyExistingRegularFilesOpen) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("ADIR"));
  // A FIFO exists but is not a regular file, so Open must refuse it the same way as a directory.
  ASSERT_EQ(::mkfifo(dir.File("PIPE").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"MISSING", kErrFileNotFound}, {"ADIR", kErrAccessDenied}, {"PIPE", kErrAccessDenied}};
  for (const Case& c : cases) {
    TextFileReader reader;
    int error = 0;
    EXPECT_FALSE(reader.Open(dir.File(c.name), &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(TextFileAppenderTest, OpenExistingNeverCreatesAndCreateNewNeverTruncates) {
  ScratchDir dir;
  TextFileAppender appender;
  int error = 0;
  EXPECT_FALSE(appender.OpenExisting(dir.File("LIST.CTL"), &error));
  EXPECT_EQ(error, kErrFileNotFound);
  EXPECT_FALSE(dir.Exists("LIST.CTL"));

  dir.Write("LIST.CTL", Bytes("KEEP\r\n"));
  // CreateNew on a file that exists fails with a non-zero error and leaves the old bytes
  // untouched.
  EXPECT_FALSE(appender.CreateNew(dir.File("LIST.CTL"), &error));
  EXPECT_NE(error, 0);
  EXPECT_EQ(Text(dir.Read("LIST.CTL")), "KEEP\r\n");

  ASSERT_EQ(::symlink("NOWHERE", dir.File("LINK.CTL").c_str()), 0);
  // The link points to a missing name, yet CreateNew still fails and creates no target through it.
  EXPECT_FALSE(appender.CreateNew(dir.File("LINK.CTL"), &error)) << "a dangling link is no gap";
  EXPECT_FALSE(dir.Exists("NOWHERE"));

  ASSERT_TRUE(appender.CreateNew(dir.File("NEW.CTL"), &error));
  ASSERT_TRUE(appender.AppendLine("First"));
  appender.Close();
  // AppendLine writes the text followed by CRLF.
  EXPECT_EQ(Text(dir.Read("NEW.CTL")), "First\r\n");
}

TEST(TextFileAppenderTest, ANewLineNeverJoinsALastLineWithoutItsEnd) {
  ScratchDir dir;
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "Ann Lee\r\n"},
      {"GUEST\r\n", "GUEST\r\nAnn Lee\r\n"},
      {"GUEST\n", "GUEST\nAnn Lee\r\n"},
      {"GUEST", "GUEST\r\nAnn Lee\r\n"},
  };
  for (const Case& c : cases) {
    dir.Write("LIST.CTL", Bytes(c.before));
    TextFileAppender appender;
    ASSERT_TRUE(appender.OpenExisting(dir.File("LIST.CTL")));
    ASSERT_TRUE(appender.AppendLine("Ann Lee"));
    appender.Close();
    EXPECT_EQ(Text(dir.Read("LIST.CTL")), c.after) << "before: " << c.before;
  }
}

TEST(TextFileAppenderTest, AWriteOnlyListIsStillAppendedTo) {
  // As root the 0200 mode would not block reading, so the write-only case could not be exercised.
  if (::geteuid() == 0) GTEST_SKIP() << "root may read any file";
  ScratchDir dir;
  dir.Write("LIST.CTL", Bytes("GUEST\r\n"));
  // Mode 0200 is write-only for the owner. The expected result shows no extra CRLF after
  // "GUEST\r\n" even so.
  ASSERT_EQ(::chmod(dir.File("LIST.CTL").c_str(), 0200), 0);
  TextFileAppender appender;
  ASSERT_TRUE(appender.OpenExisting(dir.File("LIST.CTL")));
  ASSERT_TRUE(appender.AppendLine("Ann Lee"));
  appender.Close();
  // Read permission is restored so the scratch helper can read the result back.
  ASSERT_EQ(::chmod(dir.File("LIST.CTL").c_str(), 0600), 0);
  EXPECT_EQ(Text(dir.Read("LIST.CTL")), "GUEST\r\nAnn Lee\r\n");
}

}  // namespace
}  // namespace vuvi
