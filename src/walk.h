// The walk over the configuration's files in the order Squish reads them,
// each Include line followed where it stands, a file read again at each
// Include line that names it: the count of the area lines with the look
// for repeated tags, the reading again that --list and the group mode use,
// and the tags of a group. Also the rules of reading that the line pass
// shares: a long line read in pieces, and which lines may be Include
// lines.
#ifndef MORVIL_WALK_H
#define MORVIL_WALK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "swirly.h"
#include "tags.h"

class configfiles;
class console;
class dosreader;

// Squish reads a line in pieces of at most this many characters, each
// piece a line of its own; a line whose text, its line end left out, is
// no longer is read whole. Every reader of the configuration reads so
// (dosreader::piecesof()).
const size_t squishpiece = 4095;

// Attaches reader to file i of cfg from its start, to read as Squish
// reads: a long line in pieces. False with why set when the file cannot
// be rewound.
bool startreading(configfiles& cfg, size_t i, dosreader& reader, std::string& why);

// Whether line may be an Include line: one that begins with the keyword's
// first letter or a gap. Most lines are not, and are told by their first
// byte.
bool mayinclude(std::string_view line);
// Whether line may declare an area by another keyword than EchoArea: its
// first word begins with the first letter of NetArea, BadArea or DupeArea.
bool mayotherkind(std::string_view line);

// Reads file i of cfg and the files it includes, in the order Squish reads
// them, opening the included ones into cfg as they are first met and
// reading a file again at each Include line that names it; counts the
// area lines (one more than the lines that contain "echoarea" in any case
// and do not begin with ';'), turning the spinner when spinning, with a
// pause of 1 ms a line for the first maxpause lines, and then a turn every
// laterturns lines. False with
// why set when a file cannot be read or an include is refused.
class configwalk {
 public:
  configwalk(console& con, configfiles& cfg, bool spinning = true);
  bool file(size_t i, std::string& why);
  int counter = 1;
  areatags* tags = nullptr;  // when set, every area line's tag is seen by it
  static constexpr int maxpause = 250;  // milliseconds paused at most, however long the files
  static constexpr int laterturns = 32;
  // Files read again at their later Include lines, each reading counted
  // as at least 4 KiB, are read up to this much in all: Include lines
  // that name a file many times at many levels would otherwise read
  // without end.
  static constexpr uint64_t mostreread = uint64_t{256} << 20;

 private:
  console& con;
  configfiles& cfg;
  const bool spinning;
  swirly whoosh;
  int paused = 0;             // milliseconds so far
  int unpaused = 0;           // lines since the last pause
  std::vector<size_t> chain;  // the files being read, the main one first
  std::vector<unsigned> visits;  // for each file, how often it was read
  uint64_t reread = 0;           // bytes read again so far, as mostreread counts them
  sqcfg reading;              // a line whose tag tags keeps
};

// Counts the area lines of the configuration by a configwalk over its main
// file, the spinner turning, into areact. When tags is given, it also
// finds the tags defined on more lines than one and merges their lines,
// as areatags does. False with why set as there.
bool countarea(console& con, configfiles& cfg, int& areact, std::string& why, areatags* tags = nullptr);

// What readlines() hands each line to, with the place where it begins and
// whether it is a piece of a long line.
using linehandler = std::function<void(std::string_view, lineplace, bool)>;

// Reads the configuration again from its main file, in the order Squish
// reads it, each included file at every Include line that names it, and
// hands each line but the Include lines to each, a long line in its
// pieces. False with why set when a file cannot be read.
bool readlines(configfiles& cfg, const linehandler& each, std::string& why);

// countarea() with tags, and the tags of the areas the group mode handles
// that match pattern, in reading order: Squish areas by the reading of all
// the lines of their tag, with an EchoArea line Squish reads whole. Each
// tag comes once however many lines define it. False with why set as there.
bool countgroup(console& con, configfiles& cfg, const std::string& pattern, int& areact, areatags& tags,
                std::vector<std::string>& group, std::string& why);

#endif
