// What Squish's own code removes from a base, and when: msgapi when the
// next message is written (the next toss), under the limits the tosser puts
// into the header; SQPACK when it runs (the next pack), under the header's
// limits, by age and by count, with its dates and its 16-bit position
// counter. Pure rules, and an outlook that takes a base's messages one at a
// time, in chain order, and adds up what goes, so that a base of any size
// costs the same memory.
//
// Make an outlook with the limits each run will use, hand it every message
// the walk reads (see()), then read its counts.
#ifndef MORVIL_BASERULES_H
#define MORVIL_BASERULES_H

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

struct walkedmessage;

struct baselimits {
  uint32_t number = 0, keep = 0, days = 0;
  bool operator==(const baselimits& o) const { return number == o.number && keep == o.keep && days == o.days; }
  bool operator!=(const baselimits& o) const { return !(*this == o); }
};

// The limits the tosser puts into the header when it opens the area: each
// non-zero limit of the configuration, the header's own where the
// configuration sets none.
baselimits tosslimits(const baselimits& configured, const baselimits& header);

// The messages msgapi removes when the next message is written to a base
// of `messages` under `l`: `count` of them from position `first` (0 is the
// oldest). Keep is taken as the 16-bit word msgapi keeps.
struct span {
  uint64_t first = 0, count = 0;
  bool holds(uint64_t position) const { return position >= first && position - first < count; }
};
span tossspan(uint64_t messages, const baselimits& l);

// A DOS date as a number that orders dates as SQPACK compares them (to the
// 2-second): year, month, day, hour, minute, second/2. 0 for no date.
uint32_t datekey(uint32_t dos);
// The date SQPACK goes by: the date arrived, unless its year field is 0
// (1980, or no date), then the date written.
uint32_t packdate(uint32_t written, uint32_t arrived);
// SQPACK's cutoff for Days as a signed 16-bit number, from now in local
// time: messages dated before it go by age. Days of 32,768 or more gives
// 1980-01-01, so that only undated messages go.
uint32_t packcutoff(uint32_t days, std::time_t now);
// The DOS date of a local time, for tests and cutoffs: year, month (1-12),
// day, hour, minute, second.
uint32_t dosdate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The date as YYYY-MM-DD; "-" for none.
std::string datetext(uint32_t key);

// Whether SQPACK removes the message at `position` in chain order from a
// base of `messages` with the header's limits `l`: its counter is 16 bits,
// Number and Keep are signed 32-bit numbers, and ages are compared by
// datekey() against `cutoff` (packcutoff()) when Days is set.
bool packremoves(uint64_t position, uint32_t messages, const baselimits& l, uint32_t date, uint32_t cutoff);
// Whether the message goes only by age: SQPACK removes it by Days.
bool packremovesbyage(uint64_t position, const baselimits& l, uint32_t date, uint32_t cutoff);

// Mail the operator has not sent yet: local, neither sent nor scanned.
bool unsentlocal(uint32_t attributes);

// What goes from one base at the next toss and the next pack.
struct outlook {
  uint64_t toss = 0, tossunsent = 0;  // removed at the next toss, and of those unsent
  uint64_t pack = 0, packunsent = 0;  // removed at the next pack, and of those unsent
  uint64_t aged = 0;                  // of the pack's, those that go by age
  uint64_t keptbytes = 0;             // the .sqd after the pack: 256 + each kept frame cut to its message
  uint32_t oldest = 0;                // datekey() of the oldest dated message, 0 when none
};

class forecast {
 public:
  // toss: the limits the tosser will write; pack: the header's; messages:
  // the header's count; cutoff for the pack's Days (packcutoff()).
  forecast(const baselimits& toss, const baselimits& pack, uint32_t messages, uint32_t cutoff);
  void see(const walkedmessage& m);
  const outlook& result() const { return out; }

 private:
  span tossing;
  baselimits pack;
  uint32_t messages, cutoff;
  outlook out;
};

#endif
