// Which sections go out when.
#include <gtest/gtest.h>

#include <map>

#include "emulator/tables/carousel.h"
#include "fixture.h"

using namespace emu::tables;

// A section that is sent more than once must be sent at exactly its own interval, and consecutive
// sections of one table on one PID must be at least kSectionGapMs apart.
TEST(Carousel, EverySectionAtItsIntervalAndSectionsOfATable25MsApart) {
  emu::Scenario scenario = tabletest::fixtureScenario();
  std::vector<Section> sections = sectionsOf(scenario, 0, tabletest::kBig);
  const uint64_t start = 1000000;
  Carousel carousel(sections, start);
  std::map<const Section*, std::vector<uint64_t>> sent;
  std::map<std::pair<uint16_t, uint8_t>, uint64_t> last_of_table;
  const uint64_t span = 3000;
  // Polling every millisecond from start to start + 3000 records each time a section comes out.
  for (uint64_t t = start; t <= start + span; ++t) {   // a reader polling every millisecond
    for (const Section* s : carousel.due(t)) {
      sent[s].push_back(t);
      auto key = std::make_pair(s->pid, s->table_id);
      auto it = last_of_table.find(key);
      if (it != last_of_table.end()) {
        EXPECT_GE(t - it->second, kSectionGapMs) << "pid " << s->pid;
      }
      last_of_table[key] = t;
    }
  }
  ASSERT_EQ(sent.size(), sections.size());
  for (const Section& s : carousel.sections()) {
    const std::vector<uint64_t>& at = sent[&s];
    EXPECT_LT(at.front() - start, s.interval_ms) << "first turn late, pid " << s.pid;
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], s.interval_ms);
    // The number of sends is whatever fits into the span after the first one: with an interval of
    // 500 and a first send at offset 100, sends fall at 100, 600 up to 2600, which is (3000 - 100)
    // / 500 + 1 = 6.
    EXPECT_EQ(at.size(), (span - (at.front() - start)) / s.interval_ms + 1);
  }
  // After the loop the next send lies beyond the span but no more than one PAT interval past it.
  EXPECT_GT(carousel.nextDueMs(), start + span);
  EXPECT_LE(carousel.nextDueMs(), start + span + kPatIntervalMs);
}

TEST(Carousel, ALateReaderGetsEachSectionOnceNotABurst) {
  emu::Scenario scenario = tabletest::fixtureScenario();
  Carousel carousel(sectionsOf(scenario, 0, tabletest::kPlain), 0);
  size_t n = carousel.sections().size();
  // The first poll at 10000 returns each section once, not every turn missed since time 0, and a
  // second poll at the same time returns nothing.
  EXPECT_EQ(carousel.due(10000).size(), n);
  EXPECT_TRUE(carousel.due(10000).empty());
  uint64_t next = carousel.nextDueMs();
  EXPECT_GT(next, 10000u);
  EXPECT_LE(next, 10000u + kPatIntervalMs);
  EXPECT_FALSE(carousel.due(next).empty());
  // An empty carousel never has anything due and reports UINT64_MAX as its next time.
  Carousel none({}, 0);
  EXPECT_TRUE(none.due(5).empty());
  EXPECT_EQ(none.nextDueMs(), UINT64_MAX);
}
