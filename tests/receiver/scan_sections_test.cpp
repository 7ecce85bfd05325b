// The emulated box's service scan reads the tables its transponder carries, with the parser a
// real adapter's scan uses: what it reports is what is on the air, judged new against the lists.
#include "receiver_fixture.h"

#include "emulator/bridge/air_services.h"

using namespace rxtest;

TEST_F(ReceiverTest, TwoListEntriesWithOneServiceIdAreOneServiceOnTheAir) {
  if (!emu::bridge::sectionsReadHere()) GTEST_SKIP() << "the lists are reported directly on this host";
  // A faulty list gives two services of 11836 H the same id: a transport stream carries one.
  emu::Scenario s = smallScenario();
  auto& services = s.satellites[0].carriers[0].services;
  for (size_t i = 0; i < services.size(); ++i) services[i].service_id = 700 + static_cast<int>(i);
  services[2].service_id = services[1].service_id;
  emu::receiver().load(s);
  ASSERT_TRUE(scanFromWorker(transponder(11836000, 0)));
  ASSERT_EQ(found.size(), 3u);
  const int want_ids[] = {700, 701, 703};
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].ref.getServiceID(), want_ids[i]);
  // The lists find the first of the two.
  EXPECT_EQ(eTransponderList::instance->searchService(found[1].ref)->service_name, "Bayern 3");
  auto h = emu::receiver().handOvers();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].services, 3);
}

TEST_F(ReceiverTest, AScenarioWithoutIdsLoadedStraightIntoTheBoxKnowsWhatItsAirCarries) {
  // Made in code and loaded without the loader's id completion: the air completes the ids, and
  // the lists must give the same ones or every service would look new.
  emu::box().load(smallScenario());
  ASSERT_TRUE(scanFromWorker(transponder(11836000, 0)));
  ASSERT_EQ(found.size(), 4u);
  const bool want_new[] = {false, true, true, true};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].is_new, want_new[i]) << i;
    EXPECT_NE(found[i].ref.getServiceID(), 0);
  }
  EXPECT_EQ(eTransponderList::instance->searchService(found[1].ref)->service_name, "Bayern 3");
}
