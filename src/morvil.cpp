#include "morvil.h"

#include <cstring>
#include <unistd.h>

#include "console.h"
#include "dostext.h"
#include "sqcfg.h"
#include "swirly.h"

int16_t allflag = 0, writeflag = 0, secretflag = 0;
int16_t num = 0, kep = 0, dys = 0;

namespace {

const char scratchname[] = "squish.zel";
const char batchname[] = "setsq.bat";

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// contains() for a lower-case part, the case of text's letters aside.
bool containsnocase(const std::string& text, const std::string& part) {
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (equalnocase(text, i, part)) return true;
  return false;
}

bool iswhite(int c) { return c > 0 && std::strchr(" \t\n\v\f\r", c); }

// The value of c as a digit in base, or -1.
int digitvalue(int c, int base) {
  int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  return v < base ? v : -1;
}

int fail(console& con, const std::string& why) {
  con.report("morvil: " + why);
  return exitfailed;
}

}  // namespace

void help(console& con) {
  con.write(std::string("\n\n\n") + "MORVIL v1.0 by the Morvil project - a Squishing Utility\n\n" +
            "Use one of these formats:\n\n" +
            "   Syntax:   Morvil squish.cfg\n" +
            "   Syntax:   Morvil x:\\pathto\\squish.cfg\n" +
            "   Syntax:   Morvil squish.cfg all\n" +
            "   Syntax:   Morvil squish.cfg AREATAG -w\n\n" +
            "Adding '-w' to any of the above will result in\n" +
            "changes to your squish.cfg file reflecting those\n" +
            "requested via the various prompts - see morvil.txt\n" +
            "for detailed information...........\n\n\n\n");
}

bool readformatted(console& con, int16_t& value) {
  con.flush();
  while (iswhite(con.peekbyte())) con.getbyte();
  int sign = con.peekbyte();
  size_t ahead = sign == '+' || sign == '-' ? 1 : 0;
  if (digitvalue(con.peekbyte(ahead), 10) < 0) return false;
  int base = 10;
  if (con.peekbyte(ahead) == '0') {
    int x = con.peekbyte(ahead + 1);
    bool hex = (x == 'x' || x == 'X') && digitvalue(con.peekbyte(ahead + 2), 16) >= 0;
    base = hex ? 16 : 8;
    if (hex) ahead += 2;
  }
  while (ahead-- > 0) con.getbyte();
  uint32_t v = 0;
  for (int d; (d = digitvalue(con.peekbyte(), base)) >= 0; con.getbyte())
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  if (sign == '-') v = 0u - v;
  value = static_cast<int16_t>(static_cast<uint16_t>(v & 0xffffu));
  return true;
}

void getuniv(console& con, int areact) {
  allflag = 1;
  con.write(" \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\n");
  con.write("Number: ");
  bool more = readformatted(con, num);
  con.write("  Keep: ");
  more = more && readformatted(con, kep);
  con.write("  Days: ");
  more = more && readformatted(con, dys);
  con.write("\n");
  con.write("Resetting for " + std::to_string(areact) + "  frigging areas.....");
}

int countarea(const std::string& sqpath, console& con, std::string& why) {
  swirly whoosh;
  int counter = 1;
  dosreader cfg;
  if (!cfg.open(sqpath)) {
    why = cfg.error();
    return 0;
  }
  std::string line;
  while (cfg.next(line)) {
    whoosh.spinit(con);
    con.pause(1);
    if (line[0] != ';' && containsnocase(line, "echoarea")) ++counter;
  }
  if (cfg.failed()) {
    why = cfg.error();
    return 0;
  }
  con.write(" \n\n");
  return counter;
}

bool rewrite(doswriter& newcfg, const std::string& line) { return newcfg.write(line); }

int configpass(console& con, const std::string& cfgpath, const std::string& tag) {
  // The scratch copy and the batch file are created afresh; neither may be
  // the configuration itself.
  for (const char* name : {scratchname, batchname})
    if (samefile(cfgpath, name))
      return fail(con, cfgpath + ": is the file morvil writes as " + name + "; run morvil elsewhere");

  dosreader cfg;
  doswriter zel, bat;
  if (!cfg.open(cfgpath)) return fail(con, cfg.error());
  if (!zel.open(scratchname, false)) return fail(con, zel.error());

  // Everything handled so far reaches both files before the operator is
  // asked anything.
  auto flushed = [&] { return zel.flush() && (!bat.isopen() || bat.flush()); };
  auto failedfile = [&] { return fail(con, !zel.error().empty() ? zel.error() : bat.error()); };

  swirly whoosh;
  int escape = 0;
  bool done = false;
  std::string buffer;
  sqcfg r;  // one record serves every area in turn
  while (escape != console::escape && cfg.next(buffer)) {
    r.univset(0, 0, 0);  // a limit the line does not set is absent
    bool area = containsnocase(buffer, "echoarea") && !contains(buffer, "-0") && buffer[0] != ';' &&
                r.seeset(buffer) && (allflag != 2 || containsnocase(buffer, tag));
    if (!area) {
      if (!rewrite(zel, buffer)) return failedfile();
      continue;
    }
    if (allflag == 1) {
      r.univset(num, kep, dys);
    } else {
      if (!flushed()) return failedfile();
      r.showcurrent(con);
      r.newset(con);
    }
    // setsq.bat starts afresh with the first area this run writes.
    if (!bat.isopen() && !bat.open(batchname, false)) return fail(con, bat.error());
    if (!r.writeit(bat, zel)) return failedfile();
    if (allflag == 1) {
      whoosh.spinit(con);
    } else if (allflag == 2) {
      done = true;
      escape = console::escape;
    } else {
      if (!flushed()) return failedfile();
      con.write(writeflag == 1
                    ? "\nEscape to exit and write bat and config files - any key to continue\n"
                    : "\nEscape to exit and write bat file - any key to continue...\n");
      escape = con.readkey();
    }
  }
  // After an early stop the rest of the configuration is copied unchanged.
  while (cfg.next(buffer))
    if (!rewrite(zel, buffer)) return failedfile();
  if (cfg.failed()) return fail(con, cfg.error());
  if (!zel.close() || !bat.close()) return failedfile();
  cfg.close();

  if (writeflag == 1) {
    std::string why;
    if (!replacefile(cfgpath, scratchname, why))
      return fail(con, "cannot replace " + cfgpath + " (" + why + "); the new configuration is in " +
                           scratchname);
    ::unlink(scratchname);
  } else if (secretflag != 1) {
    ::unlink(scratchname);
  }

  if (allflag == 2 && !done) {
    con.write("\n\nAreaTag:  " + upper(tag) + " was NOT found.\n" + "please check your " + cfgpath +
              ".  Thankyou....\n\n");
  } else {
    con.write("\n\n................Thankyou for Using Morvil................\n");
    con.write("Run SETSQ.BAT to reset the *.sqd files for selected areas\n\n");
  }
  return exitok;
}

int morvil(console& con, const std::vector<std::string>& args) {
  allflag = writeflag = secretflag = 0;
  num = kep = dys = 0;
  if (args.size() == 1 && args[0] == "--help") {
    help(con);
    return exitok;
  }
  if (args.size() == 1 && args[0] == "--version") {
    con.write(std::string(titleline) + "\n");
    return exitok;
  }

  con.clearscreen();
  if (args.empty() || (args.size() >= 2 && args[1].size() < 2)) {
    help(con);
    return exitusage;
  }
  const std::string& cfgpath = args[0];
  con.write(titleblock() + "\nReading " + cfgpath + "  ");
  std::string why;
  int areact = countarea(cfgpath, con, why);
  if (areact == 0) {
    con.write("FILE NOT FOUND\n\n");
    help(con);
    con.report("morvil: " + why);
    return exitusage;
  }

  std::string tag;
  if (args.size() >= 2 && args.size() <= 3) {
    std::string mode = lower(args[1]);
    if (mode == "all") {
      getuniv(con, areact);
    } else if (mode[0] == '-' && mode[1] == 'a') {
      allflag = 0, writeflag = 0, secretflag = 1;
    } else if (mode[0] == '-' && mode[1] == 'w') {
      allflag = 0, writeflag = 1;
    } else {
      allflag = 2, tag = mode;
    }
  }
  if (args.size() >= 3 && args[2].size() >= 2) {
    char option = lower(args[2])[1];
    if (option == 'w') writeflag = 1;
    if (option == 'a') secretflag = 1;
  }
  return configpass(con, cfgpath, tag);
}
