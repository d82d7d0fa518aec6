// The Windows console's screen control, checked through the console API on
// a screen buffer of its own: clearing blanks every cell and puts the
// cursor home, drawing in place leaves the cursor where it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "termconsole.h"

namespace {

// Makes a fresh screen buffer the standard output for one test.
class ConsoleBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetConsoleWindow() && !AllocConsole()) GTEST_SKIP() << "no console can be had here";
    buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(buffer, INVALID_HANDLE_VALUE);
    previous = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, buffer);
  }
  void TearDown() override {
    if (buffer == INVALID_HANDLE_VALUE) return;
    SetStdHandle(STD_OUTPUT_HANDLE, previous);
    CloseHandle(buffer);
  }
  std::wstring row(SHORT y, DWORD length) {
    std::wstring text(length, L'?');
    DWORD n = 0;
    ReadConsoleOutputCharacterW(buffer, &text[0], length, COORD{0, y}, &n);
    text.resize(n);
    return text;
  }
  COORD cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(buffer, &info);
    return info.dwCursorPosition;
  }

  HANDLE buffer = INVALID_HANDLE_VALUE, previous = INVALID_HANDLE_VALUE;
};

}  // namespace

TEST_F(ConsoleBuffer, ClearingBlanksTheScreenAndPutsTheCursorHome) {
  termconsole con;
  con.write("first line\nsecond line");
  EXPECT_EQ(row(0, 10), L"first line");
  con.clearscreen();
  EXPECT_EQ(row(0, 11), std::wstring(11, L' '));
  EXPECT_EQ(row(1, 11), std::wstring(11, L' '));
  EXPECT_EQ(cursor().X, 0);
  EXPECT_EQ(cursor().Y, 0);
}

TEST_F(ConsoleBuffer, TheSpinnerDrawsInPlace) {
  termconsole con;
  con.write("Reading x  ");
  COORD before = cursor();
  con.drawinplace('-');
  con.drawinplace('\\');
  EXPECT_EQ(cursor().X, before.X);
  EXPECT_EQ(cursor().Y, before.Y);
  EXPECT_EQ(row(0, 12), L"Reading x  \\");
}

// A pause of 1 ms lasts about that, not a clock tick of 15.6 ms: the count
// pauses once a line.
TEST_F(ConsoleBuffer, APauseOfOneMillisecondIsNoClockTick) {
  termconsole con;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < 50; ++i) con.pause(1);
  QueryPerformanceCounter(&end);
  double ms = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
  // Fifty clock ticks would be 780 ms; less than a third of that is left
  // for a busy machine.
  EXPECT_GE(ms, 50.0);
  EXPECT_LT(ms, 250.0);
  std::printf("50 pauses of 1 ms: %.1f ms\n", ms);
}
