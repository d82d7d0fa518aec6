#include "listing.h"

#include <algorithm>
#include <set>

#include "cfgfiles.h"
#include "console.h"
#include "dostext.h"
#include "dialogue.h"
#include "journal.h"
#include "limitrange.h"
#include "recovery.h"
#include "sqbase.h"
#include "sqcfg.h"
#include "text.h"
#include "textwidth.h"
#include "walk.h"

namespace {

// A table whose columns line up on the screen (widths in display columns):
// text columns to the left, numbers to the right, no blanks at the ends of
// its lines.
class table {
 public:
  explicit table(std::vector<bool> right) : right(std::move(right)), widths(this->right.size(), 0) {}
  // Column c is at least as wide as text.
  void atleast(size_t c, const std::string& text) { widths[c] = std::max(widths[c], displaywidth(text)); }
  void add(std::vector<std::string> row) {
    for (size_t c = 0; c < row.size(); ++c) atleast(c, row[c]);
    rows.push_back(std::move(row));
  }
  std::string text() const {
    std::string all;
    for (const auto& row : rows) {
      std::string line;
      for (size_t c = 0; c < row.size(); ++c) {
        std::string pad(widths[c] - displaywidth(row[c]), ' ');
        line += (c > 0 ? "  " : "") + (right[c] ? pad + row[c] : row[c] + pad);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      all += line + "\n";
    }
    return all;
  }

 private:
  std::vector<bool> right;
  std::vector<size_t> widths;
  std::vector<std::vector<std::string>> rows;
};

std::string number(uint64_t value) { return std::to_string(value); }

// The three limits of an area as cells, each one Squish mishandles marked
// with a "!" (flagged is then set), and a line for notes saying why of
// each.
std::vector<std::string> limitcells(const std::string& tag, const tagreading& area, std::string& notes,
                                    bool& flagged) {
  const limitfield fields[3] = {limitfield::number, limitfield::keep, limitfield::days};
  const uint32_t values[3] = {area.number, area.keep, area.days};
  bool together = keepbelownumber(area.number, area.keep);
  std::vector<std::string> cells;
  for (int f = 0; f < 3; ++f) {
    std::string why = limitrefusal(fields[f], values[f]);
    if (!why.empty()) notes += tag + ": " + limitname(fields[f]) + " " + number(values[f]) + ": " + why + "\n";
    cells.push_back(number(values[f]) + (!why.empty() || (!together && f < 2) ? "!" : ""));
  }
  if (!together) notes += tag + ": " + keepnumbernote(area.number, area.keep) + "\n";
  for (const std::string& cell : cells) flagged = flagged || cell.back() == '!';
  return cells;
}

}  // namespace

int listareas(console& con, filesystem& fs, const runsettings& run) {
  configfiles cfg(fs, false);
  std::string why;
  if (!cfg.openmain(run.cfgpath, why)) return nofile(con, why);
  // The listing takes no lock, so it finishes nothing itself.
  if (earlierwaiting(fs, journalname(cfg.files[0].target)))
    con.report("morvil: a publish of " + run.cfgpath +
               " was cut short; the next run that locks it (any run but --list) will finish it");
  table rows({false, false, true, true, true, false, true, true, true, true, true});
  rows.add({"Tag", "Type", "Number", "Keep", "Days", "Base", "Number", "Keep", "Days", "Messages", "Bytes"});
  // What the Base column can say, whatever the bases hold, sets its width.
  for (const char* word : {"found", "DIFFERS"}) rows.atleast(5, word);
  for (basestate state : {basestate::missing, basestate::notsquish, basestate::inuse, basestate::readonly,
                          basestate::ioerror})
    rows.atleast(5, basestatename(state));
  std::string folder = folderof(run.cfgpath);
  uint64_t areas = 0, squish = 0, found = 0, messages = 0, bytes = 0, differ = 0;
  bool flagged = false;  // some limit is marked with "!"
  std::string notes;  // what is wrong with an area's limits or its base, area by area
  // A tag defined on several lines is one area to Squish: one row, at its
  // first line, with what Squish merges from all of them.
  areatags tags;
  configwalk walk(con, cfg, false);
  walk.tags = &tags;
  if (!walk.file(0, why)) return fail(con, why);
  tags.settle();
  std::set<std::string> listed;  // the tags defined more than once, in lower case
  sqcfg r;
  auto each = [&](std::string_view line, lineplace where) {
    if (!r.seeset(line)) return;
    tagreading area = tags.of(r, where);
    if (area.lines > 1 && !listed.insert(lower(r.areatag)).second) return;
    ++areas;
    std::string type = area.passthru ? "pass-through" : basetypename(area.type);
    if (!area.squish()) {
      rows.add({r.areatag, type, "-", "-", "-"});
      return;
    }
    ++squish;
    std::vector<std::string> row = {r.areatag, type};
    for (std::string& cell : limitcells(r.areatag, area, notes, flagged)) row.push_back(std::move(cell));
    baseheader base;
    std::string sqd;
    // Squish opens the base its tag's last line names.
    basestate state = lookbase(fs, area.path.empty() ? r.areapath : area.path, folder, sqd, base);
    if (state != basestate::ok) {
      row.push_back(basestatename(state));
      std::string note = basestatenote(state, base);
      if (state == basestate::missing) note = "no base at " + sqd;
      if (!note.empty()) notes += r.areatag + ": " + note + "\n";
    } else {
      ++found;
      messages += base.messages;
      bytes += base.bytes;
      bool same = base.number == area.number && base.keep == area.keep && base.days == area.days;
      differ += same ? 0 : 1;
      row.insert(row.end(), {same ? "found" : "DIFFERS", number(base.number), number(base.keep),
                             number(base.days), number(base.messages), number(base.bytes)});
    }
    rows.add(row);
  };
  // A line too long to hold at once comes in pieces; it is listed too,
  // read whole.
  auto whole = [&](std::string_view head, dosreader& reader, lineplace where) {
    std::string line(head);
    for (std::string_view piece; reader.more(piece);) line.append(piece);
    each(line, where);
  };
  if (!readlines(cfg, each, why, whole)) return fail(con, why);
  con.write(rows.text());
  auto counted = [](uint64_t n, const char* one, const char* many) { return number(n) + (n == 1 ? one : many); };
  con.write("\n" + counted(areas, " area, ", " areas, ") + counted(squish, " Squish area, ", " Squish areas, ") +
            counted(found, " base found, ", " bases found, ") + counted(messages, " message, ", " messages, ") +
            counted(bytes, " byte", " bytes") + "\n");
  if (differ > 0) con.write("DIFFERS: the base holds other limits than the configuration gives\n");
  if (flagged) con.write("!: a limit Squish mishandles; the configuration holds it, Morvil never sets it\n");
  if (!notes.empty()) con.write("\n" + notes);
  return exitok;
}
