#include "listing.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "arealines.h"
#include "baselook.h"
#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "journal.h"
#include "jsonline.h"
#include "limitrange.h"
#include "recovery.h"
#include "sqbase.h"
#include "sqcfg.h"
#include "text.h"
#include "textwidth.h"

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
    for (std::string& cell : row) cell = printable(cell);
    for (size_t c = 0; c < row.size(); ++c) atleast(c, row[c]);
    rows.push_back(std::move(row));
  }
  size_t size() const { return rows.size(); }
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

// The type of an area as the table shows it, with the other keywords than
// EchoArea that declare it, short so that the table keeps its width:
// "Squish/Dupe".
std::string typetext(const tagreading& area) {
  std::string type = area.passthru ? "pass-through" : basetypename(area.type);
  const char* names[] = {"", "Net", "Bad", "Dupe"};
  for (int k = 1; k < 4; ++k)
    if (area.kinds & (1u << k)) type += "/" + std::string(names[k]);
  return type;
}

// What the next toss and pack remove, over every base walked whole.
struct outlooktotals {
  uint64_t bases = 0, tossbases = 0, toss = 0, tossunsent = 0;
  uint64_t packbases = 0, pack = 0, packunsent = 0, givenback = 0;
  uint32_t oldest = 0;
  void add(const baselook& look) {
    ++bases;
    tossbases += look.now.toss > 0;
    toss += look.now.toss;
    tossunsent += look.now.tossunsent;
    packbases += look.now.pack > 0;
    pack += look.now.pack;
    packunsent += look.now.packunsent;
    givenback += look.givenback();
    if (look.now.oldest != 0 && (oldest == 0 || look.now.oldest < oldest)) oldest = look.now.oldest;
  }
};

}  // namespace

int listareas(console& con, filesystem& fs, const runsettings& run) {
  configfiles cfg(fs, false);
  std::string why;
  if (!cfg.openmain(run.cfgpath, why)) return nofile(con, why);
  // The listing takes no lock, so it finishes nothing itself.
  bool waiting = false;
  for (const std::string& journal : journalnames(fs, cfg.files[0].target))
    waiting = waiting || earlierwaiting(fs, journal);
  if (waiting)
    con.report("morvil: a publish of " + run.cfgpath +
               " was cut short; the next run that locks it (any run but --list) will finish it");
  table rows({false, false, true, true, true, false, true, true, true, true, true});
  rows.add({"Tag", "Type", "Number", "Keep", "Days", "Base", "Number", "Keep", "Days", "Messages", "Bytes"});
  // What the Base column can say, whatever the bases hold, sets its width.
  for (const char* word : {"found", "DIFFERS"}) rows.atleast(5, word);
  for (basestate state : {basestate::missing, basestate::notsquish, basestate::noindex, basestate::refused,
                          basestate::longpath, basestate::inuse, basestate::readonly, basestate::ioerror})
    rows.atleast(5, basestatename(state));
  // What goes from each base walked, in a table of its own below.
  table fates({false, false, true, true, true, true, true, true, false});
  fates.add({"Tag", "Walk", "Toss", "Unsent", "Pack", "Unsent", "Aged", "Freed", "Oldest"});
  std::string breaks;
  outlooktotals totals;
  // Bases by their file's identity: a base that several areas name is
  // counted once in the totals.
  std::set<std::pair<uint64_t, uint64_t>> totalled;
  std::string folder = folderof(run.cfgpath);
  std::time_t now = std::time(nullptr);
  uint64_t areas = 0, squish = 0, found = 0, messages = 0, bytes = 0, differ = 0;
  bool flagged = false;  // some limit is marked with "!"
  std::string notes;  // what is wrong with an area's limits or its base, area by area
  // A tag defined on several lines is one area to Squish: one row, at its
  // first line, with what Squish merges from all of them.
  auto each = [&](const sqcfg& r, const tagreading& area, lineplace, bool first) {
    if (!first) return;
    ++areas;
    std::string type = typetext(area);
    jsonline json;
    json.add("type", "area").add("tag", r.areatag).add("areatype", type);
    if (!area.squish()) {
      rows.add({r.areatag, type, "-", "-", "-"});
      if (run.jsonflag) con.write(json.text());
      return;
    }
    json.add("number", uint64_t{area.number}).add("keep", uint64_t{area.keep}).add("days", uint64_t{area.days});
    ++squish;
    std::vector<std::string> row = {r.areatag, type};
    for (std::string& cell : limitcells(r.areatag, area, notes, flagged)) row.push_back(std::move(cell));
    std::string sqd;
    baseheader opened;
    // Squish opens the base its tag's last line names, if it can open it
    // at all; only then is it walked.
    basestate opens = lookbase(fs, area.path.empty() ? r.areapath : area.path, folder, sqd, opened);
    baselook look;
    if (opens == basestate::ok) look = lookatbase(fs, sqd, {area.number, area.keep, area.days}, now);
    // A base in use is listed as read; only the walk's counts are left out.
    basestate state = opens != basestate::ok                     ? opens
                      : look.walk.state == basestate::inuse ? basestate::ok
                                                            : look.walk.state;
    const walkheader& base = look.walk.header;
    if (state != basestate::ok) {
      row.push_back(basestatename(state));
      rows.add(row);
      std::string note = state == basestate::missing ? "no base at " + sqd : basestatenote(state, opened);
      if (!note.empty()) notes += r.areatag + ": " + note + "\n";
      json.add("base", basestatename(state));
      if (!note.empty()) json.add("note", note);
      if (run.jsonflag) con.write(json.text());
      return;
    }
    ++found;
    messages += base.messages;
    bytes += look.walk.bytes;
    bool same = base.number == area.number && base.keep == area.keep && base.days == area.days;
    differ += same ? 0 : 1;
    row.insert(row.end(), {same ? "found" : "DIFFERS", number(base.number), number(base.keep), number(base.days),
                           number(base.messages), number(look.walk.bytes)});
    rows.add(row);
    json.add("base", same ? "found" : "differs").add("path", sqd).add("base_number", uint64_t{base.number});
    json.add("base_keep", uint64_t{base.keep}).add("base_days", uint64_t{base.days});
    json.add("messages", uint64_t{base.messages}).add("bytes", look.walk.bytes);

    json.add("walk", look.state());
    if (!look.walk.broken.empty()) json.add("broken", look.walk.broken);
    if (!look.walk.why.empty()) json.add("error", look.walk.why);
    if (look.whole()) {
      const outlook& o = look.now;
      json.add("toss", o.toss).add("toss_unsent", o.tossunsent).add("pack", o.pack).add("pack_unsent", o.packunsent);
      json.add("aged", o.aged).add("freed", look.givenback()).add("oldest", datetext(o.oldest));
    }
    if (run.jsonflag) con.write(json.text());
    if (!look.whole()) {
      fates.add({r.areatag, look.state()});
      if (!look.walk.broken.empty()) breaks += printable(r.areatag + ": " + sqd + ": " + look.walk.broken) + "\n";
      if (!look.walk.why.empty()) breaks += printable(r.areatag + ": " + sqd + ": " + look.walk.why) + "\n";
      return;
    }
    if (totalled.emplace(look.walk.volume, look.walk.file).second) totals.add(look);
    const outlook& o = look.now;
    fates.add({r.areatag, look.state(), number(o.toss), number(o.tossunsent), number(o.pack), number(o.packunsent),
               number(o.aged), number(look.givenback()), datetext(o.oldest)});
  };
  if (!eacharealine(con, cfg, each, why)) return fail(con, why);
  if (run.jsonflag) {
    jsonline json;
    json.add("type", "totals").add("areas", areas).add("squish_areas", squish).add("bases_found", found);
    json.add("messages", messages).add("bytes", bytes).add("differ", differ).add("walked_whole", totals.bases);
    json.add("toss", totals.toss).add("toss_unsent", totals.tossunsent).add("toss_bases", totals.tossbases);
    json.add("pack", totals.pack).add("pack_unsent", totals.packunsent).add("pack_bases", totals.packbases);
    json.add("freed", totals.givenback).add("oldest", datetext(totals.oldest));
    con.write(json.text());
    return exitok;
  }
  con.write(rows.text());
  auto counted = [](uint64_t n, const char* one, const char* many) { return number(n) + (n == 1 ? one : many); };
  con.write("\n" + counted(areas, " area, ", " areas, ") + counted(squish, " Squish area, ", " Squish areas, ") +
            counted(found, " base found, ", " bases found, ") + counted(messages, " message, ", " messages, ") +
            counted(bytes, " byte", " bytes") + "\n");
  if (differ > 0) con.write("DIFFERS: the base holds other limits than the configuration gives\n");
  if (flagged) con.write("!: a limit Squish mishandles; the configuration holds it, Morvil never sets it\n");
  if (!notes.empty()) con.write("\n" + notes);
  if (fates.size() == 1) return exitok;
  con.write("\n" + fates.text() + breaks);
  con.write("\nToss, Pack: the messages the next toss and the next pack remove; Unsent: of those, local\n"
            "mail not yet sent; Aged: of the pack's, those older than Days; Freed: the bytes it gives back\n");
  con.write("The next toss removes " + counted(totals.toss, " message (", " messages (") + number(totals.tossunsent) +
            " unsent) in " + number(totals.tossbases) + " of " + counted(totals.bases, " base", " bases") +
            " walked whole\n");
  con.write("The next pack removes " + counted(totals.pack, " message (", " messages (") + number(totals.packunsent) +
            " unsent) in " + counted(totals.packbases, " base", " bases") + " and frees " +
            counted(totals.givenback, " byte", " bytes") + "\n");
  con.write("The oldest message: " + datetext(totals.oldest) + "\n");
  return exitok;
}
