#include "basecheck.h"

#include <ctime>
#include <map>
#include <tuple>

#include "arealines.h"
#include "baselook.h"
#include "cfgfiles.h"
#include "console.h"
#include "dialogue.h"
#include "fshelp.h"
#include "jsonline.h"
#include "limitrange.h"
#include "sqbase.h"
#include "text.h"
#include "textwidth.h"

namespace {

std::string num(uint64_t n) { return std::to_string(n); }
// n with its noun, singular for 1.
std::string count(uint64_t n, const std::string& noun) { return num(n) + " " + noun + (n == 1 ? "" : "s"); }

// The findings of one configuration, each placed at a line.
class checker {
 public:
  checker(filesystem& fs, configfiles& cfg, std::vector<finding>& found) : fs(fs), cfg(cfg), found(found) {}

  // The line findings are placed at from now on; its number is counted
  // only for a line with a finding.
  void at(lineplace where, const std::string& tag) {
    place = where;
    file = cfg.files[where.file].path;
    line = 0;
    this->tag = tag;
  }
  void problem(const char* kind, const std::string& text) { add(true, kind, text); }
  void note(const char* kind, const std::string& text) { add(false, kind, text); }
  void add(bool problem, const char* kind, const std::string& text) {
    if (line == 0) {
      // Numbered on from the line numbered last in the same file, when it
      // is before this one: a reading from the start for each would make
      // --check slow as the square of the configuration's size.
      auto last = numbered.find(file);
      bool after = last != numbered.end() && last->second.first <= place.offset;
      line = after ? lineat(fs, file, place.offset, last->second.first, last->second.second)
                   : lineat(fs, file, place.offset);
      if (line != 0) numbered[file] = {place.offset, line};
    }
    found.push_back({problem, kind, tag, file, line, text});
  }

  // Each limit of the area's that its rule in policy sets to another
  // value, named with the rule's line.
  void policy(const limitpolicy& policy, const std::string& tag, const baselimits& l) {
    const limitrule* rule = policy.ruleof(tag);
    if (!rule) return;
    const limitfield fields[] = {limitfield::number, limitfield::keep, limitfield::days};
    const uint32_t own[] = {l.number, l.keep, l.days};
    for (int i = 0; i < 3; ++i)
      if (rule->sets[i] && rule->values[i] != own[i])
        problem("policy", std::string(limitname(fields[i])) + " " + num(own[i]) + " in the configuration, " +
                              num(rule->values[i]) + " by " + policy.path + " line " + num(rule->line));
  }

  // Limits outside what Squish handles, in the configuration or a header.
  void ranges(const baselimits& l, const std::string& where) {
    const limitfield fields[] = {limitfield::number, limitfield::keep, limitfield::days};
    const uint32_t values[] = {l.number, l.keep, l.days};
    for (int i = 0; i < 3; ++i) {
      std::string refusal = limitrefusal(fields[i], values[i]);
      if (!refusal.empty())
        problem("range", std::string(limitname(fields[i])) + " " + num(values[i]) + " " + where + ": " + refusal);
    }
    if (!keepbelownumber(l.number, l.keep)) problem("keep-number", where + ": " + keepnumbernote(l.number, l.keep));
  }

  // The header's limits beside the configuration's.
  void differences(const baselimits& configured, const baselimits& header) {
    const char* names[] = {"Number", "Keep", "Days"};
    const uint32_t want[] = {configured.number, configured.keep, configured.days};
    const uint32_t have[] = {header.number, header.keep, header.days};
    for (int i = 0; i < 3; ++i) {
      if (want[i] == have[i]) continue;
      if (want[i] == 0) {
        problem("differs", std::string(names[i]) + " " + num(have[i]) +
                               " in the base, which the configuration no longer sets (Squish never clears it)");
      } else {
        problem("differs", std::string(names[i]) + " " + num(have[i]) + " in the base, " + num(want[i]) +
                               " in the configuration");
      }
    }
  }

  // The base at sqd; bases holds the tag of each base met before, by its
  // file's identity, so that two areas on one base show.
  void base(const std::string& sqd, const baselimits& configured, std::time_t now,
            std::map<std::pair<uint64_t, uint64_t>, std::string>& bases) {
    baselook look = lookatbase(fs, sqd, configured, now);
    const basewalk& w = look.walk;
    if (w.state != basestate::missing) {
      auto shared = bases.emplace(std::make_pair(w.volume, w.file), tag);
      if (!shared.second) problem("shared-base", "shares the base " + sqd + " with " + shared.first->second);
    }
    if (w.state == basestate::inuse) return note("in-use", sqd + " changed while it was read (a tosser at work): not checked");
    if (w.state != basestate::ok)
      return problem("unreadable", sqd + ": " + basestatename(w.state) + (w.why.empty() ? "" : " (" + w.why + ")"));
    differences(configured, look.header);
    ranges(look.header, "in the base");
    std::string refusal = w.refusal();
    if (!refusal.empty()) problem("refused", sqd + ": msgapi refuses the header: " + refusal);
    if (!w.broken.empty()) problem("broken", sqd + " does not hold together: " + w.broken);
    if (!w.index) {
      problem("no-index", indexof(sqd) + " is missing: the next toss makes the base afresh, empty (" +
                              count(w.header.messages, "message") + " lost)");
    } else if (w.shortindex()) {
      problem("short-index", indexof(sqd) + " holds " + num(w.indexbytes / 12) + " entries, the count needs " +
                                 num(w.header.messages));
    }
    if (w.header.messages > 65536)
      problem("counter", num(w.header.messages) + " messages: SQPACK's 16-bit counter packs more than 65,536 wrongly");
    if (look.whole() && look.now.aged > 0)
      problem("aged", count(look.now.aged, "message") + " older than Days " + num(look.header.days) +
                          " still in the base (SQPACK has not run since)");
  }

  filesystem& fs;
  configfiles& cfg;
  std::vector<finding>& found;
  lineplace place;
  std::string file, tag;
  uint64_t line = 0;
  std::map<std::string, std::pair<uint64_t, uint64_t>> numbered;  // each file's offset and line numbered last
};

std::string findingline(const finding& f) {
  return printable(f.file + ":" + num(f.line) + ": " + (f.tag.empty() ? "" : f.tag + ": ") + f.text) + "\n";
}

}  // namespace

bool checkareas(console& con, filesystem& fs, const runsettings& run, std::vector<finding>& found, std::string& why) {
  configfiles cfg(fs, false);
  if (!cfg.openmain(run.cfgpath, why)) return false;
  checker c(fs, cfg, found);
  std::string folder = folderof(run.cfgpath);
  std::time_t now = std::time(nullptr);
  // Bases by their file's identity, and the first path of each tag that
  // several lines define, each with the tag that has it.
  std::map<std::pair<uint64_t, uint64_t>, std::string> bases;
  std::map<std::string, std::string> paths;
  auto each = [&](const sqcfg& r, const tagreading& area, lineplace where, bool first) {
    bool placed = false;
    auto here = [&] {
      if (!placed) c.at(where, r.areatag);
      placed = true;
    };
    if (area.passthru && r.given != 0) {
      here();
      c.note("pass-through-limits", "limit words on a pass-through line, which Squish ignores");
    }
    if (area.lines > 1) {
      auto known = paths.emplace(lower(r.areatag), r.areapath);
      if (!known.second && known.first->second != r.areapath) {
        here();
        c.problem("tag-paths", "declared again with the path " + r.areapath + ", first with " + known.first->second);
      }
    }
    if (!first || !area.squish()) return;
    here();
    baselimits configured{area.number, area.keep, area.days};
    if (run.allflag == runmode::policy) c.policy(run.policy, r.areatag, configured);
    c.ranges(configured, "in the configuration");
    // The base Squish opens: that of the tag's last line, at the path as
    // this system reads it.
    const std::string& path = area.path.empty() ? r.areapath : area.path;
    std::string sqd = findbase(fs, path, folder);
    if (sqd.empty()) {
      // Something that is not a file (a folder, a pipe, a device) at the
      // base's name: no toss can make the base there.
      std::string there = basefile(path, folder);
      fileinfo info;
      if (!path.empty() && statusof(fs, there, info))
        return c.problem("not-a-file", there + " is not a file: no toss can make the base there");
      return c.note("no-base", "no base at " + there + " yet (the first toss makes it)");
    }
    c.base(sqd, configured, now, bases);
  };
  return eacharealine(con, cfg, each, why);
}

int checkbases(console& con, filesystem& fs, const runsettings& run) {
  std::vector<finding> found;
  std::string why;
  if (!checkareas(con, fs, run, found, why)) return fail(con, why);
  uint64_t problems = 0, notes = 0;
  if (run.jsonflag) {
    for (const finding& f : found) {
      (f.problem ? problems : notes) += 1;
      jsonline json;
      json.add("type", f.problem ? "problem" : "note").add("kind", f.kind).add("area", f.tag);
      con.write(json.add("file", f.file).add("line", f.line).add("text", f.text).text());
    }
    con.write(jsonline().add("type", "totals").add("problems", problems).add("notes", notes).text());
    return problems > 0 ? exitproblems : exitok;
  }
  for (const finding& f : found)
    if (f.problem) ++problems, con.write(findingline(f));
  for (const finding& f : found)
    if (!f.problem) ++notes, con.write("note: " + findingline(f));
  con.write(count(problems, "problem") + ", " + count(notes, "note") + "\n");
  return problems > 0 ? exitproblems : exitok;
}
