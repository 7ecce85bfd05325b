// Satellites behind single-oscillator, C-band and circular LNBs: the host's records give
// their oscillators, hand-overs follow each LNB's reach, and the host's scan locks through them.
#include "receiver_fixture.h"

using rxtest::ReceiverTest;

namespace {

// 192: the universal satellite of the small scenario; 1010 W (port 2) single 11250 MHz, circular;
// 1310 W (port 3) C band 5150 MHz.
emu::Scenario withLnbKinds() {
  emu::Scenario s = rxtest::smallScenario(false);
  testsupport::ScenarioBuilder b;
  b.satellite(-1010, 2, "DBS")
      .lnb(emu::singleLnb(11250000), emu::PolarisationKind::Circular)
      .carrier(12224, emu::Polarisation::Vertical, 20000, 2, 12)
      .satellite(-1310, 3, "C band")
      .lnb(emu::cbandLnb())
      .carrier(3840, emu::Polarisation::Horizontal, 27500, 3, 12);
  emu::Scenario extra = b.build();
  for (auto& sat : extra.satellites) {
    sat.carriers[0].services = {emu::Service{"On " + sat.name, "P", 1, 0, false}};
    s.satellites.push_back(sat);
  }
  return s;
}

}  // namespace

TEST_F(ReceiverTest, SatelliteRecordsGiveEachLnbsOscillators) {
  emu::receiver().load(withLnbKinds());
  struct {
    int pos;
    unsigned lo, hi;
  } cases[] = {{192, 9750000, 10600000}, {-1010, 11250000, 11250000}, {-1310, 5150000, 5150000}};
  for (const auto& c : cases) {
    eSatellite* s = eTransponderList::instance->findSatellite(c.pos);
    ASSERT_NE(s, nullptr) << c.pos;
    EXPECT_EQ(s->getLNB()->getLOFLo(), c.lo) << c.pos;
    EXPECT_EQ(s->getLNB()->getLOFHi(), c.hi) << c.pos;
  }
  // A single oscillator's threshold lies above its reach: the tone stays off.
  EXPECT_GE(eTransponderList::instance->findSatellite(-1010)->getLNB()->getLOFThreshold(), 13400000u);
}

TEST_F(ReceiverTest, HandOversFollowTheSatellitesLnb) {
  emu::receiver().load(withLnbKinds());
  eDVB::instance->setMode(1);
  eDVBScanController* sc = eDVB::instance->getScanAPI();
  ASSERT_NE(sc, nullptr);
  struct {
    uint32_t khz;
    int pos, accepted;
  } cases[] = {{12224000, -1010, 1}, {11836000, -1010, 0}, {13400000, -1010, 1}, {3840000, -1310, 1},
               {4300000, -1310, 0},  {11836000, -1310, 0}, {3840000, 192, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.khz) + " at " + std::to_string(c.pos));
    EXPECT_EQ(sc->addTransponder(transponder(c.khz, 0, 27500000, c.pos)), c.accepted);
    EXPECT_EQ(emu::receiver().handOvers().back().why, c.accepted ? "" : "outside the band");
  }
}

TEST_F(ReceiverTest, TheHostScanLocksThroughSingleAndCBandLnbs) {
  emu::receiver().load(withLnbKinds());
  ASSERT_TRUE(scanFromWorker(transponder(12224000, 1, 20000000, -1010)));   // right hand: 13 V
  ASSERT_EQ(found.size(), 1u);
  found.clear();
  ASSERT_TRUE(scanFromWorker(transponder(3840000, 0, 27500000, -1310)));
  ASSERT_EQ(found.size(), 1u);
  found.clear();
  // The other hand finds nothing there.
  ASSERT_TRUE(scanFromWorker(transponder(12224000, 0, 20000000, -1010)));
  EXPECT_TRUE(found.empty());
}

// A satellite of DVB-S2 carriers alone (several lists of dtv-scan-tables) is reached all the
// same: the receiver tunes one of them and locks nothing, as a DVB-S box would.
TEST_F(ReceiverTest, ASatelliteOfDvbS2CarriersAloneIsReached) {
  emu::Scenario s = rxtest::smallScenario(false);
  testsupport::ScenarioBuilder b;
  b.satellite(980, 2, "S2 only").carrier(12380, emu::Polarisation::Vertical, 27500, 2, 12, emu::DeliverySystem::DvbS2);
  s.satellites.push_back(b.build().satellites.front());
  emu::receiver().load(s);
  ASSERT_TRUE(emu::receiver().retune(980));
  EXPECT_EQ(eDVB::instance->getServiceAPI()->transponder->satellite.orbital_position, 980);
  EXPECT_FALSE(emu::box().tuner().lockedCarrier().valid());
}
