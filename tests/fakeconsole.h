// A scripted console: input comes from a string, output is recorded, and
// screen clears and spinner frames are recorded as markers.
#ifndef MORVIL_FAKECONSOLE_H
#define MORVIL_FAKECONSOLE_H

#include <string>

#include "console.h"

class fakeconsole : public console {
 public:
  explicit fakeconsole(const std::string& input = "") : script(input) {}

  // Text written while failwrites is set is lost, and that reason is
  // what takeoutputerror() gives.
  void write(const std::string& text) override {
    if (failwrites.empty()) {
      out += text;
    } else {
      lost = true;
    }
  }
  std::string takeoutputerror() override {
    std::string why = lost ? failwrites : "";
    lost = false;
    return why;
  }
  void report(const std::string& message) override { errors += message + "\n"; }
  void clearscreen() override { out += "<clear>"; }
  bool interactive() const override { return terminal; }
  bool terminal = false;  // input as from a terminal
  void drawinplace(char c) override { frames += c; }
  void pause(int milliseconds) override { paused += milliseconds; }

  std::string out, errors, frames;
  std::string failwrites;
  int paused = 0;

 protected:
  bool fill() override {
    if (script.empty()) return false;
    inbuf += script;
    script.clear();
    return true;
  }

 private:
  std::string script;
  bool lost = false;
};

#endif
