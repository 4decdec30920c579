#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace ql {
namespace {

TEST(TextEncoding, Utf8StaysUtf8AndAnythingElseIsWindows1252) {
  struct Case {
    std::string Text, Shown;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"B\xE2\x99\xAD Clarinet", "B\xE2\x99\xAD Clarinet"},  // B♭, which 1252 cannot hold
      {"Caf\xC3\xA9 \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
      {"Caf\xE9", "Caf\xC3\xA9"},  // é in Windows-1252
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"\xC3\xA9 then \xE9", "\xC3\x83\xC2\xA9 then \xC3\xA9"},  // one stray byte: all 1252
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // an overlong "/" is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},          // nor is a surrogate
      {"\xE2\x99", "\xC3\xA2\xE2\x84\xA2"},                      // nor a character cut short
  };
  for (const Case& c : cases) EXPECT_EQ(TextToUtf8(c.Text), c.Shown) << c.Text;
}

TEST(TextEncoding, FittingAndMeasuring) {
  EXPECT_EQ(FitText("abcdef", 4), "abcd");
  EXPECT_EQ(FitText("ab\xE2\x99\xAD", 4), "ab");  // the flat does not fit whole
  EXPECT_EQ(FitText("ab\xE2\x99\xAD", 5), "ab\xE2\x99\xAD");
  EXPECT_EQ(FitText("abc\xE9xyz", 4), "abc\xE9");  // Windows-1252 is cut anywhere

  EXPECT_EQ(DisplayWidth("Clarinet"), 8);
  EXPECT_EQ(DisplayWidth("B\xE2\x99\xAD"), 2);
  EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1);                 // e and a combining acute
  EXPECT_EQ(DisplayWidth("\xE5\x90\x88\xE5\x94\xB1"), 4);  // 合唱: two wide characters
}

// What a terminal would act on shows as an escape; everything else, UTF-8 included, as it is.
TEST(TextEncoding, TerminalSafeEscapesControlCharacters) {
  struct Case {
    std::string_view In, Out;
  };
  const Case cases[] = {
      {"B\xE2\x99\xAD Clarinet", "B\xE2\x99\xAD Clarinet"},
      {"red \x1B[31mtext", "red \\x1b[31mtext"},
      {"line\r\nFile: x", "line\\x0d\\x0aFile: x"},
      {"tab\tdel\x7F", "tab\\x09del\\x7f"},
      {"csi \xC2\x9B"
       "2J",
       "csi \\x9b"
       "2J"},                            // the C1 control in UTF-8
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},  // a printable character after the C1 block
      {std::string_view("nul\0end", 7), "nul\\x00end"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.In), c.Out) << c.In;
}

TEST(TextEncoding, DisplayLineTrimsLineEndsAndLeavesOutControls) {
  struct Case {
    std::string_view In, Out;
  };
  const Case cases[] = {
      {"(c) 2001\r\n", "(c) 2001"},
      {"\nAll rights reserved", "All rights reserved"},  // after a copyright's CR
      {"  Title \t", "Title"},
      {"One\r\nTwo", "One Two"},
      {"One \r\n Two", "One  Two"},  // inner blanks are the text's own
      {"bell\x07"
       "ed\x1B[31m",
       "belled[31m"},
      {"csi \xC2\x9B"
       "2J",
       "csi 2J"},
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
      {"B\xE2\x99\xAD Clarinet", "B\xE2\x99\xAD Clarinet"},
      {"\r\n\t ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayLine(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace ql
