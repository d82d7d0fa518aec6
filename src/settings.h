// The run's settings as the command line gives them, the usage text that
// says which lines it takes, and the exit statuses a run ends with.
#ifndef MORVIL_SETTINGS_H
#define MORVIL_SETTINGS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "policy.h"

class console;

// How the areas get their new limits: asked area by area, the same
// universal limits for all, asked once for the one named area, asked
// once for the group of areas whose tags match a pattern, or each area
// those of the last rule of a policy file that matches its tag.
enum class runmode { perarea, all, single, group, policy };

struct runsettings {
  runmode allflag = runmode::perarea;
  bool writeflag = false;   // the new configuration replaces the configuration
  bool secretflag = false;  // the scratch copy is kept as squish.zel
  uint32_t num = 0, kep = 0, dys = 0;  // the limits every area gets in the universal mode
  std::string cfgpath;     // the configuration, as named
  std::string tag;         // the area of the single-area mode, or the group's pattern, as typed
  // The group mode: which of num, kep and dys every area of the group
  // gets; a limit not set keeps each area's own value.
  bool groupsets[3] = {false, false, false};
  bool listflag = false;   // --list: show every area and its base, change nothing
  bool applyflag = false;  // --apply: set the written areas' bases as SQSET would
  bool diffflag = false;   // --diff: write nothing, show what would change
  bool checkflag = false;  // --check: the problems of the bases, nothing changed
  bool jsonflag = false;   // --json: --list and --check as JSON Lines
  // --canonical: every handled area line laid out anew in the fixed
  // layout, not in its own with only its limit words changed
  bool canonicalflag = false;
  // --set or --policy: the limits are given, and nothing is asked. With
  // --set, groupsets, num, kep and dys hold them in every mode, as the
  // group mode holds its answers.
  bool presetflag = false;
  limitpolicy policy;      // --policy: its file's name, and its rules once read

  // Whether the universal mode gives every area the same three limits,
  // not keeping any of an area's own.
  bool everylimit() const {
    return allflag == runmode::all && (!presetflag || (groupsets[0] && groupsets[1] && groupsets[2]));
  }
};

// Exit statuses.
const int exitok = 0;
const int exitusage = 1;     // the usage text, no configuration, unreadable universal values or policy
const int exitfailed = 2;    // a file could not be read, written or locked
const int exitnotfound = 3;  // the named area was not found
const int exitproblems = 4;  // --check found at least one problem

// Writes the usage text.
void help(console& con);
// Writes what --help shows: the usage text, then every word the command
// line takes, the exit statuses and where the guide is.
void fullhelp(console& con);

// Whether word asks for the help text: --help, -h, -?, /? or /h, in any
// case. It stands alone on the command line.
bool helpword(const std::string& word);

// Reads the command line (the words after the program name) into run.
// --list, --check, --json, --apply, --diff and --canonical (in any case,
// as every option word) may stand anywhere after the configuration's name
// and are taken out first; --list and --check stand alone with it. False,
// with why saying in one line what is wrong, when it is not one the usage
// text allows.
bool settle(const std::vector<std::string>& args, runsettings& run, std::string& why);

// Whether a tag word is a pattern: it holds '*' or '?'.
bool ispattern(std::string_view word);
// Whether tag matches pattern, compared without regard to case: '*'
// matches any run of characters, the empty one included, and '?' exactly
// one; every other character only itself.
bool tagmatches(std::string_view pattern, std::string_view tag);

#endif
