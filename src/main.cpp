/*
 * Runs morvil() on the system's console and files, then turns lost standard output into a failed
 * exit status, even where the run itself succeeded.
 */
#include <string>
#include <vector>

#include "fsys.h"
#include "morvil.h"
#include "process.h"
#include "settings.h"
#include "tempfiles.h"
#include "termconsole.h"

int main(int argc, char** argv) {
  preparestreams();
  catchinterrupts();
  std::vector<std::string> args = programargs(argc, argv);
  termconsole con;
  tempfiles fs(systemfs());
  int status = morvil(con, fs, args);
  std::string lost = con.takeoutputerror();
  if (!lost.empty()) {
    con.report("morvil: standard output: " + lost);
    status = exitfailed;
  }
  return status;
}
