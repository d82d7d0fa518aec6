// Everything the operator sees and answers: the title, the area line and
// its limits, the three prompts and the rule by which an answer reads as a
// limit, the universal values of `all`, and the texts that close a run.
// The parser knows nothing of the console; this module talks for it.
#ifndef MORVIL_DIALOGUE_H
#define MORVIL_DIALOGUE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

class console;
class sqcfg;

// The title line of the program and the block that opens its screens.
extern const char titleline[];
std::string titleblock();

// How one answer of the dialogue changes a limit that may be at most max.
enum class answerkind { keep, set, notalimit };
// An empty answer keeps the limit; a decimal number (blanks, '+' and
// leading zeros allowed, text after the digits ignored) from 1 to max sets
// it; one that begins with the digit 0 and reads as zero removes it (value
// 0); anything else is not a limit. rest, when given, receives what follows
// the digits of a number that sets the limit.
answerkind readanswer(std::string_view answer, uint32_t max, uint32_t& value, std::string_view* rest = nullptr);

// Clears the screen and shows the area line of r and its three limits;
// from, when not empty, names the included file the line stands in, on a
// line of its own under the area's line; when its tag is defined on more
// lines than one (lines), a note under the limits says so. bearing, when
// not empty ("Area 12 of 109"), stands on the line above the area's.
void showcurrent(console& con, const sqcfg& r, const std::string& from = "", int lines = 1,
                 const std::string& bearing = "");
// Asks for the three new limits, reads all three answers and then applies
// them to r by readanswer(), writing a line for each answer that is not a
// limit and for each whose digits are followed by other text than blanks
// (how it was read). A number outside what Squish handles (limitrange.h)
// is refused, and answers that leave Keep not at least 2 below Number leave
// all three limits as they were, each with a line that says why. End of
// input counts as empty answers. False, with the limits unchanged, when
// the operator pressed Escape at a prompt.
bool newset(console& con, sqcfg& r);
// Shows the group of areas that match the pattern run.tag: their count, then
// their tags in reading order, up to 20 and then how many more. Then asks
// the three limits once for all of them as newset() does: a number sets
// that limit for every area of the group (its groupsets, num, kep, dys in
// run), 0 removes it, and an empty answer or one that is not a limit (with
// a line that says so) keeps each area's own value. False, with nothing
// set, when the operator pressed Escape at a prompt.
bool getgroup(console& con, const std::vector<std::string>& group, runsettings& run);
// After an area: asks for a key; true when it was Escape, which ends the
// dialogue. writeflag says what the run then writes.
bool askescape(console& con, bool writeflag);

// Asks for the universal limits num, kep and dys and sets allflag to all.
// Each is a decimal number from 0 to what Squish handles in its field
// (safelimit()), an optional '+' before it, parted from the next by white
// space; they are read in answer fields, line by line, on one line or
// several. unreadable when one is no such number (text glued to its digits
// included); nothing more is read then. unsafe when Keep is not far enough
// below Number (keepbelownumber()). escaped when the operator pressed
// Escape: nothing is to change.
enum class univread { ok, unreadable, unsafe, escaped };
univread getuniv(console& con, int areact, runsettings& run);
// The line after the values of `all` and of a group, before the spinner:
// "Resetting for N  frigging areas.....", "Setting N areas.....". getuniv()
// and getgroup() write it themselves when input is not a terminal; on a
// terminal the run asks first whether to write.
void resetting(console& con, int areact);
void settingareas(console& con, size_t areas);

// A configuration that cannot be opened as one: the notice, the usage text
// and why. Returns exitusage.
int nofile(console& con, const std::string& why);
// Reports why the run failed. Returns exitfailed.
int fail(console& con, const std::string& why);

// The end of a single-area run that changed nothing: the tag as typed was
// not found, or (notsquish, when set) names no Squish base; suggestions
// are tags that contain it. many: notsquish speaks of several areas.
void tagnotfound(console& con, const runsettings& run, const std::string& notsquish,
                 const std::vector<std::string>& suggestions, bool many = false);

// What the closing text of a run that published says.
struct closing {
  std::string tag;          // the single area as typed, when it was defined more than once
  int definitions = 0;      // how many lines define it
  std::vector<std::string> backups;  // in the order they were made
  bool mainreplaced = false;         // the first backup is the main configuration's
  std::vector<std::string> leftalone;  // with -w, the files in which no limit changed, as named
  std::vector<std::string> kept;     // "the new X is kept as Y" for each included file's copy
  std::string applied;               // what --apply did, each line with its line end
  bool applyflag = false;            // the bases were set by --apply, not left to setsq.bat
  bool oldlimitsstay = false;        // bases were set but the configuration was not written
  bool batchwritten = false;         // this run wrote setsq.bat
  std::string noareas;               // the configuration, as named, when it has no area line
};
void closingtext(console& con, const closing& end);

#endif
