// When each section of a transponder goes out: every section repeats at its interval; sections of
// one table (same pid and table_id) start kSectionGapMs apart so they never arrive back to back.
#pragma once
#include <cstdint>
#include <vector>

#include "emulator/tables/tables.h"

namespace emu::tables {

class Carousel {
 public:
  // Times in milliseconds on any clock; `start_ms` is when the transponder locked.
  explicit Carousel(std::vector<Section> sections, uint64_t start_ms = 0);

  // Sections due at or before `now_ms` and not yet given, oldest due first; a section that
  // missed several turns comes once (a late reader sees the table once, not a burst).
  std::vector<const Section*> due(uint64_t now_ms);
  // When the next section falls due; none (UINT64_MAX) without sections.
  uint64_t nextDueMs() const;
  const std::vector<Section>& sections() const { return sections_; }

 private:
  std::vector<Section> sections_;
  std::vector<uint64_t> next_ms_;
};

}  // namespace emu::tables
