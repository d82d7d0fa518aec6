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
  EXPECT_EQ(con.readkey(), 'x');
  EXPECT_EQ(con.readkey(), console::escape);
  ASSERT_TRUE(con.readline(line));  // a last line without a line end
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(con.readline(line));
  EXPECT_EQ(con.readkey(), console::escape);  // the end of input counts as Escape
}

TEST(Swirly, TurnsThroughFourFramesAndIgnoresOtherStates) {
  fakeconsole con;
  swirly whoosh;
  for (int i = 0; i < 6; ++i) whoosh.spinit(con);
  EXPECT_EQ(con.frames, "-\\|/-\\");
  EXPECT_EQ(whoosh.state, 3);
  whoosh.state = 7;
  whoosh.spinit(con);
  EXPECT_EQ(whoosh.state, 7);
  EXPECT_EQ(con.frames, "-\\|/-\\");
}
