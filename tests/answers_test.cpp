// Answers as the operator types them: what the answer field lets a keyboard
// type, how an answer with text after its digits is read and said, the
// universal values that cannot be read or are ended by Escape, and the line
// that names an included area's file.
#include <gtest/gtest.h>

#include "dialogue.h"
#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"
#include "settings.h"

namespace {

// A keyboard in raw mode: each byte of keys is one key, as the terminal
// gives it, read by the dialogue's line editor.
class keyboard : public fakeconsole {
 public:
  explicit keyboard(const std::string& keys) : keys(keys) {}
  using console::readanswer;
  answer readanswer(std::string& line, int values) override { return editanswer(line, values); }

 protected:
  int key(std::string& bytes) override {
    bytes.clear();
    if (next == keys.size()) return -1;
    bytes = keys.substr(next++, 1);
    return static_cast<unsigned char>(bytes[0]);
  }

 private:
  std::string keys;
  size_t next = 0;
};

const char onearea[] = "Address 1:234/5\r\nEchoArea FIDONEWS c:\\msg\\fidonews -$m200 -$d60 1:234/1\r\n";

}  // namespace

TEST(Answerfield, TakesOnlyWhatCanBePartOfANumber) {
  struct {
    const char* keys;
    int values;
    const char* line;  // the answer as typed
    const char* shown;  // what the editor wrote: the keys taken, a bell for each refused
  } rows[] = {
      {"5OO\r", 1, "5", "5\a\a\n"},
      {"1,000\r", 1, "1000", "1\a000\n"},
      {"30d\r", 1, "30", "30\a\n"},
      {"  +12\r", 1, "  +12", "  +12\n"},
      {"-5\r", 1, "-5", "-5\n"},
      {"+-5\r", 1, "+5", "+\a5\n"},
      {"5 1\r", 1, "51", "5\a1\n"},  // one number: blanks only before it
      {"12\x7f" "3\r", 1, "13", "12\b \b3\n"},
      {"\xc3\xa9" "7\r", 1, "7", "\a\a7\n"},  // each byte of a character is refused here
      {"5 1 0x10\r", 3, "5 1 010", "5 1 0\a10\n"},
      {" 5  1\t7\r", 3, " 5  17", " 5  17\n"},  // a TAB is no printable key
      {"1 2 3 4\r", 3, "1 2 34", "1 2 3\a4\n"},  // no fourth number
      {"1 2\r", 2, "1 2", "1 2\n"},
      {"1 + 2\r", 3, "1 +2", "1 +\a2\n"},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.keys);
    keyboard con(row.keys);
    std::string line;
    EXPECT_EQ(con.readanswer(line, row.values), console::gotline);
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(con.out, row.shown);
  }
  // Escape and the end of input work as ever.
  keyboard con("5x\033");
  std::string line;
  EXPECT_EQ(con.readanswer(line, 3), console::gotescape);
  EXPECT_EQ(con.readanswer(line, 3), console::gotend);
}

TEST(Answers, TextAfterTheDigitsIsReadAndSaid) {
  struct {
    const char* answer;  // at Number, currently 200
    const char* sqset;
    const char* note;
  } rows[] = {
      {"12abc", "12 0 60", "    Number: 12abc read as 12\n"},
      {"0x10", "0 0 60", "    Number: 0x10 read as 0\n"},
      {"500 messages", "500 0 60", "    Number: 500 messages read as 500\n"},
      {"500 ", "500 0 60", ""},
      {" 500", "500 0 60", ""},
      {"0", "0 0 60", ""},
      {"00", "0 0 60", ""},
      {"", "200 0 60", ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.answer);
    fakefs fs;
    fs.put("squish.cfg", onearea);
    fakeconsole con(std::string(row.answer) + "\n\n\n\033");
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", "-a"}), exitok) << con.errors;
    EXPECT_EQ(fs.get("setsq.bat"), std::string("SQSET c:\\msg\\fidonews ") + row.sqset + "\r\n");
    std::string asked = "New Settings: \n\n    Number:     Keep:       Days:   \n";
    EXPECT_NE(con.out.find(asked + row.note + "\nEscape to exit"), std::string::npos) << con.out;
  }

  // Each field gets its own line, in the order they were asked.
  fakefs fs;
  fs.put("squish.cfg", onearea);
  fakeconsole con("7x\n-5\n30d\n\033");
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "-a"}), exitok) << con.errors;
  EXPECT_EQ(fs.get("setsq.bat"), "SQSET c:\\msg\\fidonews 7 0 30\r\n");
  EXPECT_NE(con.out.find("    Number: 7x read as 7\n    Keep: -5 is not a limit; kept 0\n    Days: 30d read as 30\n"),
            std::string::npos)
      << con.out;
}

TEST(Answers, UniversalValuesWithTextGluedToTheirDigitsChangeNothing) {
  for (const char* input : {"5 1 0x10", "5 1 7x", "1,000 1 1"}) {
    SCOPED_TRACE(input);
    fakefs fs;
    fs.put("squish.cfg", onearea);
    auto before = fs.files;
    fakeconsole con(input);
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", "all", "-w"}), exitusage);
    EXPECT_NE(con.errors.find("all needs three numbers"), std::string::npos) << con.errors;
    // And it names the two ways that keep a limit as each area has it.
    EXPECT_NE(con.errors.find("empty in --set (all --set 500,,30) or its answer empty after the pattern '*'"), std::string::npos)
        << con.errors;
    EXPECT_EQ(fs.files, before);
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
  }
}

TEST(Answers, EscapeAtTheUniversalValuesEndsTheRunAndChangesNothing) {
  for (const char* input : {"\033\n", "\033", "5\n\0331 7\n", "5 1\n\033\n"}) {
    SCOPED_TRACE(input);
    fakefs fs;
    fs.put("squish.cfg", onearea);
    fs.put("setsq.bat", "SQSET old 1 2 3\r\n");
    fs.put("squish.zel", "older\r\n");
    auto before = fs.files;
    fakeconsole con(input);
    EXPECT_EQ(morvil(con, fs, {"squish.cfg", "all", "-w"}), exitok) << con.errors;
    EXPECT_EQ(fs.files, before);
    EXPECT_EQ(fs.temporaries(), std::vector<std::string>{});
    EXPECT_EQ(con.errors, "");
    EXPECT_EQ(con.out.find("Resetting"), std::string::npos);
    std::string thanks =
        "\n\n................Thankyou for Using Morvil................\n"
        "No SQSET line was written; setsq.bat is left as it was.\n\n";
    ASSERT_GE(con.out.size(), thanks.size());
    EXPECT_EQ(con.out.substr(con.out.size() - thanks.size()), thanks);
  }
}

TEST(Answers, AnAreaOfAnIncludedFileNamesItsFile) {
  fakefs fs;
  fs.put("squish.cfg", "EchoArea ONE c:\\one -$m5 1:1/1\r\nInclude sub/areas.cfg\r\n");
  fs.mkdir("sub");
  fs.put("sub/areas.cfg", "EchoArea TWO c:\\two -$m6 1:1/2\r\nEchoArea LAST c:\\last -$m7 1:1/3");
  fakeconsole con("\n\n\nk\n\n\nk\n\n\n\033");
  EXPECT_EQ(morvil(con, fs, {"squish.cfg", "-a"}), exitok) << con.errors;
  const std::string line = "Current Squish.cfg Line: \n";
  EXPECT_NE(con.out.find(line + "ONE c:\\one -$m5 1:1/1\n\nNumber: 5 "), std::string::npos) << con.out;
  EXPECT_NE(con.out.find(line + "TWO c:\\two -$m6 1:1/2\n(in sub/areas.cfg)\n\nNumber: 6 "), std::string::npos)
      << con.out;
  // A last line without a line end still has the name on a line of its own.
  EXPECT_NE(con.out.find(line + "LAST c:\\last -$m7 1:1/3\n(in sub/areas.cfg)\nNumber: 7 "), std::string::npos)
      << con.out;
}
