// Writes Squish test bases to disk with the tests' base writer, for the
// end-to-end scripts and the bench:
//
//   sqdmake PATH NUMBER KEEP DAYS MESSAGES [WORD...]
//
// makes PATH.sqd and PATH.sqi with MESSAGES messages, each arrived a day
// ago, 200 bytes of text. The words change that:
//   old=K       the first K messages arrived 400 days ago
//   undated=K   the first K messages carry no date at all
//   unsent=K    the first K messages are local, neither sent nor scanned
//   free=N      a freed frame of N bytes after the messages
//   slack=N     every message's frame holds N bytes more than it
//   noindex     no .sqi
//   shortindex  a .sqi one entry short
//   backlink    the second message's back link points at itself
//   copies=N    N bases PATH1 ... PATHN instead of one
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

#include "sqdwriter.h"

namespace {

uint32_t daysago(int days) {
  std::time_t t = std::time(nullptr) - std::time_t(days) * 86400;
  std::tm local = *std::localtime(&t);
  return sqdw::dosdate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: sqdmake PATH NUMBER KEEP DAYS MESSAGES [WORD...]\n";
    return 1;
  }
  std::string path = argv[1];
  sqdw::base b;
  b.number = uint32_t(std::strtoul(argv[2], nullptr, 10));
  b.keep = uint32_t(std::strtoul(argv[3], nullptr, 10));
  b.days = uint32_t(std::strtoul(argv[4], nullptr, 10));
  unsigned long messages = std::strtoul(argv[5], nullptr, 10);
  unsigned long old = 0, undated = 0, unsent = 0, freed = 0, slack = 0, copies = 0;
  bool backlink = false, shortindex = false;
  for (int i = 6; i < argc; ++i) {
    std::string word = argv[i];
    size_t eq = word.find('=');
    std::string key = word.substr(0, eq);
    unsigned long value = eq == std::string::npos ? 0 : std::strtoul(word.c_str() + eq + 1, nullptr, 10);
    if (key == "old") old = value;
    else if (key == "undated") undated = value;
    else if (key == "unsent") unsent = value;
    else if (key == "free") freed = value;
    else if (key == "slack") slack = value;
    else if (key == "copies") copies = value;
    else if (key == "noindex") b.index = sqdw::base::noindex;
    else if (key == "shortindex") shortindex = true;
    else if (key == "backlink") backlink = true;
    else return std::cerr << "sqdmake: unknown word " << word << "\n", 1;
  }
  uint32_t recent = daysago(1), ancient = daysago(400);
  for (unsigned long m = 0; m < messages; ++m) {
    uint32_t date = m < undated ? 0 : m < old ? ancient : recent;
    sqdw::frame f = sqdw::message(date, date, m < unsent ? sqdw::attr_local : sqdw::attr_sent);
    f.text.assign(200, 'x');
    f.slack = uint32_t(slack);
    b.frames.push_back(f);
  }
  if (freed > 0) b.frames.push_back(sqdw::freed(uint32_t(freed)));
  if (shortindex) b.index = long(messages) - 1;
  std::string sqd = sqdw::sqd(b), sqi = sqdw::sqi(b);
  if (backlink && messages >= 2) {
    uint32_t second = sqdw::messageoffsets(b)[1];
    sqdw::detail::put(sqd, second + 8, second, 4);
  }
  for (unsigned long c = copies ? 1 : 0; c <= copies; ++c) {
    std::string name = copies ? path + std::to_string(c) : path;
    try {
      auto out = [](const std::string& file, const std::string& bytes) {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f.flush()) throw std::runtime_error("cannot write " + file);
      };
      out(name + ".sqd", sqd);
      if (b.index != sqdw::base::noindex) out(name + ".sqi", sqi);
    } catch (const std::exception& e) {
      std::cerr << "sqdmake: " << e.what() << "\n";
      return 1;
    }
    if (!copies) break;
  }
  return 0;
}
