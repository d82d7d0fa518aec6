// The pass over the configuration: its files line by line in the order
// Squish reads them, each Include line followed where it stands. Every
// area line that names a Squish base gets its new limits (asked, universal,
// or those of the named area) and a SQSET line in the batch; every other
// line is copied as it is. Also the walk that counts the area lines.
#ifndef MORVIL_PASS_H
#define MORVIL_PASS_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"
#include "swirly.h"

class configfiles;
class console;
class filesystem;

// Reads file i of cfg and the files it includes, in the order Squish reads
// them, opening the included ones into cfg as they are met; counts the
// area lines (one more than the lines that contain "echoarea" in any case
// and do not begin with ';') and hands each line to each, when given, and
// turns the spinner once a line when spin is set. False with why set when a
// file cannot be read or an include is refused.
class configwalk {
 public:
  configwalk(console& con, configfiles& cfg, std::function<void(std::string_view)> each = nullptr,
             bool spin = false);
  bool file(size_t i, std::string& why);
  int counter = 1;

 private:
  console& con;
  configfiles& cfg;
  std::function<void(std::string_view)> each;
  bool spin;
  swirly whoosh;
  std::vector<size_t> chain;  // the files being read, the main one first
};

// Counts the area lines of the configuration by a configwalk over its main
// file, the spinner turning, into areact; each line also goes to look, when
// given. False with why set as there.
bool countarea(console& con, configfiles& cfg, int& areact, std::string& why,
               const std::function<void(std::string_view)>& look = nullptr);

// countarea(), and the tags of the areas the group mode would handle (Squish
// areas whose line Squish reads whole) that match pattern, in reading
// order, each tag once whatever the number of lines that define it.
bool countgroup(console& con, configfiles& cfg, const std::string& pattern, int& areact,
                std::vector<std::string>& group, std::string& why);

// The pass over the configuration in the mode of run, with its publishing
// and closing text. Returns the exit status.
int configpass(console& con, filesystem& fs, const runsettings& run, configfiles& cfg);

#endif
