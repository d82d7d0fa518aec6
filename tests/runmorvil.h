// One run of the whole program over the fake file system with a scripted
// console: its exit status and what it wrote to each stream.
#ifndef MORVIL_RUNMORVIL_H
#define MORVIL_RUNMORVIL_H

#include <string>
#include <vector>

#include "fakeconsole.h"
#include "fakefs.h"
#include "morvil.h"

struct outcome {
  int status;
  std::string out, errors;
};

// input is what the operator types; while lostoutput is set, standard
// output fails with that reason.
inline outcome runon(fakefs& fs, const std::vector<std::string>& args, const std::string& input = "4 2 3",
                     const std::string& lostoutput = "") {
  fakeconsole con(input);
  con.failwrites = lostoutput;
  int status = morvil(con, fs, args);
  return {status, con.out, con.errors};
}

// text with every run of blanks one blank, so that a table's row reads by
// its cells whatever the widths of its columns.
inline std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

#endif
