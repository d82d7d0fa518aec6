#include <string>
#include <vector>

#include "morvil.h"
#include "termconsole.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  termconsole con;
  return morvil(con, args);
}
