// The model against what a scan at the default settings must see on a full band.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "emulator/tuner/rf_model.h"
#include "support/box_test.h"
#include "support/frontend_client.h"

using emu::DeliverySystem;
using emu::Polarisation;
using testsupport::FrontendClient;
using testsupport::ScenarioBuilder;

namespace {

// Adds nothing to BoxTest; the tests below use its load() to put a scenario on the box.
class ModelChecksTest : public testsupport::BoxTest {};

// An Astra-like high band: 27500 kS/s every 19.5 MHz, polarisations alternating,
// every third one DVB-S2, levels drawn from the seed, LO errors on.
emu::Scenario highBand(uint64_t seed) {
  // The seed fixes the drawn carrier levels, so each seed gives the same band on every run;
  // loError switches the LO error on.
  ScenarioBuilder b;
  b.seed(seed).loError(800).satellite(192, 0);
  int i = 0;
  // 53 carriers, 11719.5 to 12733.5 MHz; even indices are horizontal and odd ones vertical.
  for (double f = 11719.5; f < 12740; f += 19.5, ++i) {
    b.drawnCarrier(f, i % 2 ? Polarisation::Vertical : Polarisation::Horizontal, 27500, FEC_3_4);
  }
  emu::Scenario s = b.build();
  // Indices 0, 3, 6, ... of the built list become DVB-S2; since 3 and 2 share no factor, both
  // polarisations get every third carrier of their own.
  for (size_t k = 0; k < s.satellites[0].carriers.size(); k += 3)
    s.satellites[0].carriers[k].system = DeliverySystem::DvbS2;
  return s;
}

// The standard search at its defaults: step 3 MHz, 27500 kS/s, threshold 53 %:
// tune, wait, mean of four SNR readings, then up to four lock attempts.
TEST_F(ModelChecksTest, DefaultStandardSearchLocksEveryGoodTransponder) {
  // Three seeds, so a pass cannot rest on one lucky draw of levels.
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    load(highBand(seed));
    const emu::Scenario& sc = emu::box().scenario();
    FrontendClient fc;
    std::set<int> locked;
    // 351 tunes, all with polarisation 0, so only the horizontal carriers are in reach.
    for (int f = 11700; f <= 12750; f += 3) {
      fc.tune(f, 0, 27500);
      fc.waitStatus();
      // Scales the 16-bit mean to a percentage with integer division; a mean of 34800 gives
      // 3480000 / 65536 = 53, which just passes the threshold.
      int p = fc.mean(4, true) * 100 / 65536;
      if (p < 53) continue;
      for (int attempt = 0; attempt < 4; ++attempt) {
        fc.tune(f, 0, 27500);
        // The first attempt that locks ends the retries; a frequency that never locks in four
        // tries adds nothing.
        if (fc.waitStatus() & FE_HAS_LOCK) {
          emu::CarrierRef c = emu::box().tuner().lockedCarrier();
          // A set, so a carrier locked from several neighbouring 3 MHz steps counts once.
          if (c.valid()) locked.insert(c.carrier);
          break;
        }
      }
    }
    int good = 0;
    for (size_t i = 0; i < sc.satellites[0].carriers.size(); ++i) {
      const emu::Carrier& c = sc.satellites[0].carriers[i];
      // A carrier must lock only when it is horizontal, DVB-S and at least 0.5 dB above the QEF
      // figure of its FEC under the box's current knobs.
      bool lockable = c.polarisation == Polarisation::Horizontal && c.system == DeliverySystem::DvbS &&
                      c.esno_db >= emu::qefDb(c.fec, emu::box().knobs()) + 0.5;
      if (lockable) {
        ++good;
        EXPECT_EQ(locked.count(static_cast<int>(i)), 1u) << c.frequency_khz << " at " << c.esno_db << " dB";
      } else if (c.polarisation == Polarisation::Vertical || c.system == DeliverySystem::DvbS2) {
        EXPECT_EQ(locked.count(static_cast<int>(i)), 0u) << c.frequency_khz;
      }
    }
    // Guards against a draw so weak that the checks above pass with almost nothing to check.
    EXPECT_GT(good, 10);
  }
}

// The knob table of the README is the registry's, name by name, with the defaults.
TEST(KnobRegistry, ReadmeHoldsTheTable) {
  // A missing README reads as an empty table, which then fails the comparison.
  std::ifstream in(std::string(SCRUTA_SOURCE_DIR) + "/emulator/tuner/README.md");
  std::string line, table;
  bool inside = false;
  while (std::getline(in, line)) {
    // rfind with position 0 is a starts-with test; the table runs from its header line to the
    // first blank line or the end of the file.
    if (!inside && line.rfind("| Knob |", 0) == 0) inside = true;
    if (!inside) continue;
    if (line.empty()) break;
    table += line + "\n";
  }
  // The texts must match exactly, including the newline after every row.
  EXPECT_EQ(table, emu::knobTableMarkdown())
      << "emulator/tuner/README.md's knob table must be this one:\n" << emu::knobTableMarkdown();
}

// Every field of Knobs is registered once: the registered fields tile the struct,
// leaving only alignment padding between them.
TEST(KnobRegistry, CoversEveryFieldOnce) {
  emu::Knobs k;
  const char* base = reinterpret_cast<const char*>(&k);
  struct Span { size_t offset, size, align; const char* name; };
  std::vector<Span> spans;
  std::set<std::string> names;
  // Each registry entry must have a unique name, be the entry findKnob returns for that name and
  // name a non-empty source.
  for (const emu::KnobEntry& e : emu::knobRegistry()) {
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_EQ(emu::findKnob(e.name), &e);
    EXPECT_STRNE(e.source, "") << e.name;
    // e.field holds a pointer to a member of Knobs; applying it to k gives the field's byte
    // offset, size and alignment.
    std::visit([&](auto field) {
      using T = std::remove_reference_t<decltype(k.*field)>;
      spans.push_back({static_cast<size_t>(reinterpret_cast<const char*>(&(k.*field)) - base), sizeof(T),
                       alignof(T), e.name});
    }, e.field);
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
  size_t end = 0;
  for (const Span& s : spans) {
    // A field may not start before the previous one ends.
    EXPECT_GE(s.offset, end) << s.name << " overlaps the field before it";
    // The gap before a field must be smaller than its alignment; for example, an 8-byte field at
    // offset 16 after one ending at 12 leaves a gap of 4, which is padding, while a gap of 8 could
    // hide a field.
    EXPECT_LT(s.offset - end, s.align) << "an unregistered field sits before " << s.name;
    end = s.offset + s.size;
  }
  // Likewise, the tail after the last registered field must be smaller than the struct's
  // alignment.
  EXPECT_LT(sizeof(emu::Knobs) - end, alignof(emu::Knobs)) << "an unregistered field sits at the end";
}

TEST(KnobRegistry, SetsScalarsByName) {
  const std::pair<const char*, double> cases[] = {
      {"agc_floor", 40000}, {"read_us", 2500}, {"ber_unlocked", 12}, {"sec_max_commands", 8}, {"window_rolloff", 0.2}};
  // Each knob is set by name and must print back as %g prints the value: 40000 as "40000", 0.2 as
  // "0.2".
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    emu::Knobs k;
    ASSERT_TRUE(emu::setKnob(k, name, value));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%g", value);
    EXPECT_EQ(emu::knobText(k, *emu::findKnob(name)), expected);
  }
  emu::Knobs k;
  // An integer knob takes the double and holds it as the unsigned 7.
  EXPECT_TRUE(emu::setKnob(k, "sec_write_us", 7));
  EXPECT_EQ(k.sec_write_us, 7u);
  // setKnob answers false, rather than failing loudly, for an unknown name, a table knob and a
  // negative time.
  EXPECT_FALSE(emu::setKnob(k, "no_such_knob", 1));
  EXPECT_FALSE(emu::setKnob(k, "qef", 1)) << "a row table is not a number";
  EXPECT_FALSE(emu::setKnob(k, "read_us", -1)) << "a time cannot be negative";
}

}  // namespace
