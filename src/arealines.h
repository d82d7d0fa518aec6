// Every area line of an opened configuration, in the order Squish reads
// them, each with the reading of its tag merged from all the lines that
// define it, as --list and --check look at them. A line longer than Squish
// reads comes in its pieces, each a line of its own.
#ifndef MORVIL_AREALINES_H
#define MORVIL_AREALINES_H

#include <cstdint>
#include <functional>
#include <string>

#include "tags.h"

class configfiles;
class console;
class filesystem;

// One area line: the line taken apart, its tag's merged reading, where it
// begins, and whether it is the first line of its tag.
using arealinehandler = std::function<void(const sqcfg& line, const tagreading& area, lineplace where, bool first)>;

// Hands each area line of cfg (its main file opened) to each. False with
// why set when a file cannot be read or an include is refused.
bool eacharealine(console& con, configfiles& cfg, const arealinehandler& each, std::string& why);

// The line number, from 1, of the line that begins at offset in path; 0
// when the file cannot be read.
uint64_t lineat(filesystem& fs, const std::string& path, uint64_t offset);
// The same, counted on from an earlier offset from (at most offset) whose
// line number fromline is known, so that lines met in order cost one
// reading of the file in all.
uint64_t lineat(filesystem& fs, const std::string& path, uint64_t offset, uint64_t from, uint64_t fromline);

#endif
