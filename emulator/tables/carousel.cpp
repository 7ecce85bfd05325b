/*
 * Schedules the repeats of a transponder's sections: the constructor staggers the first turns of
 * one table's sections, due() hands out those whose time has come and moves each on, and
 * nextDueMs() says when to ask again.
 */
#include "emulator/tables/carousel.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

namespace emu::tables {

Carousel::Carousel(std::vector<Section> sections, uint64_t start_ms) : sections_(std::move(sections)) {
  std::map<std::pair<uint16_t, uint8_t>, uint64_t> place;   // (pid, table_id) -> sections so far
  next_ms_.reserve(sections_.size());
  // place counts each table's sections so far, so its third section starts at start_ms + 2 *
  // kSectionGapMs.
  for (const Section& s : sections_) next_ms_.push_back(start_ms + kSectionGapMs * place[{s.pid, s.table_id}]++);
}

std::vector<const Section*> Carousel::due(uint64_t now_ms) {
  std::vector<size_t> ready;
  for (size_t i = 0; i < sections_.size(); ++i)
    if (next_ms_[i] <= now_ms) ready.push_back(i);
  std::stable_sort(ready.begin(), ready.end(), [this](size_t a, size_t b) { return next_ms_[a] < next_ms_[b]; });
  std::vector<const Section*> out;
  for (size_t i : ready) {
    out.push_back(&sections_[i]);
    // An interval of 0 counts as 1 ms, so the division below never divides by zero.
    uint64_t step = std::max<uint32_t>(sections_[i].interval_ms, 1);
    // The next turn after now, on the section's own grid.
    next_ms_[i] += step * ((now_ms - next_ms_[i]) / step + 1);
  }
  return out;
}

uint64_t Carousel::nextDueMs() const {
  uint64_t next = std::numeric_limits<uint64_t>::max();
  for (uint64_t t : next_ms_) next = std::min(next, t);
  return next;
}

}  // namespace emu::tables
