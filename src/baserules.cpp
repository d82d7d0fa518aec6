/*
 * Works out which messages a base loses at the next toss and at the next pack, and adds them up.
 * The toss takes one run of positions, which tossspan() fixes when a forecast is built; the pack
 * is decided message by message from position, date and cutoff. forecast::see() applies both to
 * each message and keeps only totals. Dates must pass through datekey() before they are compared.
 */
#include "baserules.h"

#include "basewalk.h"

namespace {

const uint32_t unsentmask = 0x100 | 0x8 | 0x10000;  // local, sent, scanned

uint32_t field(uint32_t key, int shift, int bits) { return key >> shift & ((1u << bits) - 1); }

}  // namespace

baselimits tosslimits(const baselimits& configured, const baselimits& header) {
  baselimits l;
  l.number = configured.number != 0 ? configured.number : header.number;
  // msgapi keeps Keep, and the header keeps Days, in 16 bits.
  l.keep = (configured.keep != 0 ? configured.keep : header.keep) & 0xffff;
  // The mask comes after the choice: a configured Days of 65536 is non-zero, so it wins over the
  // header's and then becomes 0.
  l.days = (configured.days != 0 ? configured.days : header.days) & 0xffff;
  return l;
}

span tossspan(uint64_t messages, const baselimits& l) {
  uint64_t number = l.number, keep = l.keep & 0xffff;
  // With 150 messages, Number 100 and Keep 10 the span is 51 messages from position 10: 99 stay,
  // and the new one makes 100.
  if (number == 0 || messages < number || messages <= keep) return {};
  // The oldest after Keep go, leaving Number - 1 for the new message; with
  // Number at or below Keep every message after Keep goes.
  if (number > keep) return {keep, messages - number + 1};
  return {keep, messages - keep};
}

uint32_t datekey(uint32_t dos) {
  // The date lies in the low 16 bits and the time above it, so raw values would sort by time of
  // day first.
  uint32_t day = field(dos, 0, 5), month = field(dos, 5, 4), year = field(dos, 9, 7);
  uint32_t sec2 = field(dos, 16, 5), minute = field(dos, 21, 6), hour = field(dos, 27, 5);
  return year << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | sec2;
}

uint32_t packdate(uint32_t written, uint32_t arrived) {
  return datekey(field(arrived, 9, 7) != 0 ? arrived : written);
}

uint32_t dosdate(int year, int month, int day, int hour, int minute, int second) {
  auto u = [](int v) { return static_cast<uint32_t>(v); };
  return u(day) | u(month) << 5 | u(year - 1980) << 9 | u(second / 2) << 16 | u(minute) << 21 | u(hour) << 27;
}

uint32_t packcutoff(uint32_t days, std::time_t now) {
  int d = static_cast<int16_t>(days & 0xffff);
  uint32_t first = datekey(dosdate(1980, 1, 1));
  // No key is below 0, so a cutoff of 0 removes nothing by age.
  if (d == 0) return 0;
  if (d < 0) return first;
  std::time_t then = now - static_cast<std::time_t>(d) * 86400;
  std::tm local{};
  std::tm* t = std::localtime(&then);
  if (t == nullptr) return first;
  // localtime() returns storage that a later call may overwrite, hence the copy.
  local = *t;
  // A year before 1980 would go negative in dosdate() and wrap.
  if (local.tm_year < 80) return first;
  return datekey(dosdate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec));
}

std::string datetext(uint32_t key) {
  if (key == 0) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980 + field(key, 25, 7), field(key, 21, 4), field(key, 16, 5));
  return text;
}

bool packremovesbyage(uint64_t position, const baselimits& l, uint32_t date, uint32_t cutoff) {
  int32_t p = static_cast<int32_t>(position & 0xffff);
  // Position 65536 counts as 0 again, so a Keep of 1 or more protects it. An undated message has
  // key 0 and is older than any non-zero cutoff.
  return p >= static_cast<int32_t>(l.keep) && (l.days & 0xffff) != 0 && date < cutoff;
}

bool packremoves(uint64_t position, uint32_t messages, const baselimits& l, uint32_t date, uint32_t cutoff) {
  if (packremovesbyage(position, l, date, cutoff)) return true;
  int32_t p = static_cast<int32_t>(position & 0xffff);
  // With 500 messages, Number 100 and Keep 20 the bound is 420: positions 20 to 419 go and 100
  // stay.
  if (p < static_cast<int32_t>(l.keep) || l.number == 0) return false;
  // N - Number + Keep in signed 32 bits, wrapping as SQPACK's sum does.
  return p < static_cast<int32_t>(messages - l.number + l.keep);
}

bool unsentlocal(uint32_t attributes) { return (attributes & unsentmask) == 0x100; }

forecast::forecast(const baselimits& toss, const baselimits& pack, uint32_t messages, uint32_t cutoff)
    : tossing(tossspan(messages, toss)), pack(pack), messages(messages), cutoff(cutoff) {
  out.keptbytes = 256;
}

void forecast::see(const walkedmessage& m) {
  bool unsent = unsentlocal(m.attributes);
  // Toss and pack are judged separately, so one message can count in both.
  if (tossing.holds(m.position)) {
    ++out.toss;
    out.tossunsent += unsent;
  }
  uint32_t date = packdate(m.written, m.arrived);
  if (date != 0 && (out.oldest == 0 || date < out.oldest)) out.oldest = date;
  if (packremoves(m.position, messages, pack, date, cutoff)) {
    ++out.pack;
    out.packunsent += unsent;
    // A message that both age and count would remove is counted as aged.
    out.aged += packremovesbyage(m.position, pack, date, cutoff);
  } else {
    out.keptbytes += 28 + static_cast<uint64_t>(m.msglength);
  }
}
