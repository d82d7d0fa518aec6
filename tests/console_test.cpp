/*
 * Line, key and answer reads on one scripted input, each call taking up where the one before
 * stopped.
 */
#include <gtest/gtest.h>

#include "fakeconsole.h"
#include "swirly.h"

TEST(Console, LinesKeysAndEndOfInput) {
  fakeconsole con("first\r\n\nx\033last");
  std::string line;
  ASSERT_TRUE(con.readline(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(con.readline(line));
  EXPECT_EQ(line, "");
  // Takes x alone, so Escape is the next key.
  EXPECT_EQ(con.readkey(), 'x');
  EXPECT_EQ(con.readkey(), console::escape);
  ASSERT_TRUE(con.readline(line));  // a last line without a line end
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(con.readline(line));
  EXPECT_EQ(con.readkey(), console::escape);  // the end of input counts as Escape
}

TEST(Console, AnswersEscapeAndEndOfInput) {
  fakeconsole con("12\n\033\nlast");
  std::string line;
  EXPECT_EQ(con.readanswer(line), console::gotline);
  EXPECT_EQ(line, "12");
  // The line end typed after Escape goes with it: the next answer is last, not an empty line.
  EXPECT_EQ(con.readanswer(line), console::gotescape);
  EXPECT_EQ(con.readanswer(line), console::gotline);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(con.readanswer(line), console::gotend);
  EXPECT_EQ(line, "");
}
