// The PIDs a carrier's services are on the air with, from the lists or made up.
#include <gtest/gtest.h>

#include <set>

#include "emulator/scenario/lists.h"
#include "emulator/scenario/service_pids.h"
#include "temp_files.h"

using namespace emu;

namespace {

Service service(int type, int pmt = 0, int video = 0, int audio = 0) {
  Service s;
  s.service_type = type;
  s.pmt_pid = pmt;
  s.video_pid = video;
  s.audio_pid = audio;
  return s;
}

}  // namespace

TEST(ServicePids, GivenOnesKeptMissingOnesMadeUpInBlocks) {
  Carrier c;
  c.services = {service(kServiceTypeTv), service(kServiceTypeRadio), service(kServiceTypeData),
                service(kServiceTypeTv, 0, 0x0104, 0x0105),   // the list's PIDs sit where a block would go
                service(kServiceTypeTv)};
  std::vector<ServicePids> p = servicePids(c);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ((std::vector<int>{p[0].pmt, p[0].video, p[0].audio}), (std::vector<int>{0x100, 0x101, 0x102}));
  EXPECT_EQ((std::vector<int>{p[1].pmt, p[1].video, p[1].audio}), (std::vector<int>{0x106, 0, 0x107}));
  EXPECT_EQ((std::vector<int>{p[2].pmt, p[2].video, p[2].audio}), (std::vector<int>{0x108, 0, 0}));
  EXPECT_EQ((std::vector<int>{p[3].pmt, p[3].video, p[3].audio}), (std::vector<int>{0x10C, 0x104, 0x105}));
  EXPECT_EQ((std::vector<int>{p[4].pmt, p[4].video, p[4].audio}), (std::vector<int>{0x110, 0x111, 0x112}));
  // The same carrier gives the same PIDs: the export and the tables ask separately.
  std::vector<ServicePids> again = servicePids(c);
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(again[i].pmt, p[i].pmt);
}

TEST(ServicePids, UnusableOrCollidingPidsAreReplaced) {
  Carrier c;
  c.services = {
      service(kServiceTypeTv, 0x0011, 8191, 0x0010),   // table PIDs and the null PID: not streams
      service(kServiceTypeTv, 0x0200, 0x0300, 0x0301),
      service(kServiceTypeTv, 0x0200, 0x0300, 0x0302),   // shares the video (allowed), not the PMT PID
      service(kServiceTypeRadio, 0x0301, 0, 0x0303),    // its PMT PID is another service's stream
      service(kServiceTypeTv, 0x2000, 0x1FFF, 0)};      // beyond 13 bits
  std::vector<ServicePids> p = servicePids(c);
  EXPECT_EQ(p[1].pmt, 0x0200);
  EXPECT_EQ(p[2].video, 0x0300);
  EXPECT_NE(p[2].pmt, 0x0200);
  EXPECT_NE(p[3].pmt, 0x0301);
  std::set<int> pmts, streams;
  for (const ServicePids& s : p) {
    EXPECT_TRUE(pmts.insert(s.pmt).second) << s.pmt;
    for (int pid : {s.pmt, s.video, s.audio}) {
      if (!pid) continue;   // a radio service has no video
      EXPECT_GE(pid, kFirstElementaryPid);
      EXPECT_LE(pid, kLastElementaryPid);
      if (pid != s.pmt) streams.insert(pid);
    }
  }
  EXPECT_EQ(p[3].video, 0);
  for (int pmt : pmts) EXPECT_FALSE(streams.count(pmt)) << pmt;
  EXPECT_NE(p[0].video, 0);   // a TV service always gets its streams
  EXPECT_NE(p[4].audio, 0);
}

TEST(ServicePids, ACarrierBeyondThePidSpaceGetsZeroNotACollision) {
  Carrier c;
  c.services.assign(2100, service(kServiceTypeTv));
  std::vector<ServicePids> p = servicePids(c);
  std::set<int> seen;
  int without = 0;
  for (const ServicePids& s : p) {
    if (!s.pmt) ++without;
    for (int pid : {s.pmt, s.video, s.audio})
      if (pid) {
        EXPECT_TRUE(seen.insert(pid).second) << pid;
      }
  }
  EXPECT_GT(without, 0);
  EXPECT_NE(p[1900].pmt, 0);
}

TEST(ServicePids, ListsGiveThem) {
  TempDir dir;
  ListReport r;
  auto vdr = readVdrChannels(dir.write("c.conf", "Das Erste;ARD:11836:HC34M2S0:S19.2E:27500:101=2:102=deu@3,103=mis@4;106=deu@106:0:0:28106:1:1101:0\n"
                                                   "Radio:11836:HC34M2S0:S19.2E:27500:0:8191:0:0:28107:1:1101:0\n"),
                             192, r);
  ASSERT_EQ(vdr.size(), 1u);
  ASSERT_EQ(vdr[0].services.size(), 2u);
  EXPECT_EQ(vdr[0].services[0].video_pid, 101);
  EXPECT_EQ(vdr[0].services[0].audio_pid, 102);
  EXPECT_EQ(vdr[0].services[1].audio_pid, 8191);
  std::vector<ServicePids> p = servicePids(vdr[0]);
  EXPECT_EQ(p[0].video, 101);
  EXPECT_NE(p[1].audio, 8191);   // what the export writes for "unknown" is made up here
  EXPECT_NE(p[1].audio, 0);

  auto zap = readZapChannels(dir.write("c.zap", "ZDF:11953:h:0:27500:110:120:28006\n"), 0, r);
  ASSERT_EQ(zap.size(), 1u);
  EXPECT_EQ(zap[0].services[0].video_pid, 110);
  EXPECT_EQ(zap[0].services[0].audio_pid, 120);

  auto v5 = readDvbv5(dir.write("c.dvbv5", "[3sat]\n\tSERVICE_ID = 28007\n\tVIDEO_PID = 210\n\tAUDIO_PID = 220 221\n"
                                           "\tPMT_PID = 200\n\tFREQUENCY = 11953000\n\tPOLARIZATION = HORIZONTAL\n"
                                           "\tSYMBOL_RATE = 27500000\n\tDELIVERY_SYSTEM = DVBS\n"),
                      r);
  ASSERT_EQ(v5.size(), 1u);
  EXPECT_EQ(v5[0].services[0].pmt_pid, 200);
  EXPECT_EQ(v5[0].services[0].video_pid, 210);
  EXPECT_EQ(v5[0].services[0].audio_pid, 220);
}
