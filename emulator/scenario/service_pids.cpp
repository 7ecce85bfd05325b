#include <emulator/scenario/service_pids.h>

#include <algorithm>
#include <set>

namespace emu {

namespace {

constexpr int kFirstMadeUpPid = 0x0100;
constexpr int kBlock = 4;   // PMT, video, audio and one spare, so blocks stay aligned

bool usable(int pid) { return pid >= kFirstElementaryPid && pid <= kLastElementaryPid; }

}  // namespace

bool serviceHasVideo(int t) {
  // MPEG-2 SD/HD, advanced codec SD/HD/UHD, their NVOD and time-shifted kinds, mosaic
  switch (t) {
    case 0x01: case 0x04: case 0x05: case 0x06: case 0x11: case 0x16: case 0x17: case 0x18:
    case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
      return true;
    default:
      return false;
  }
}

bool serviceHasAudio(int t) { return serviceHasVideo(t) || t == 0x02 || t == 0x07 || t == 0x0A; }

std::vector<ServicePids> servicePids(const Carrier& carrier) {
  std::vector<ServicePids> out(carrier.services.size());
  std::set<int> taken;
  // Given PIDs first. Services may share an elementary stream, as on the air; a PMT PID
  // must be its own and unique, or it is made up.
  for (size_t i = 0; i < carrier.services.size(); ++i) {
    const Service& s = carrier.services[i];
    if (usable(s.video_pid)) taken.insert(out[i].video = s.video_pid);
    if (usable(s.audio_pid)) taken.insert(out[i].audio = s.audio_pid);
  }
  std::set<int> pmts;
  for (size_t i = 0; i < carrier.services.size(); ++i) {
    int pid = carrier.services[i].pmt_pid;
    if (usable(pid) && !taken.count(pid) && pmts.insert(pid).second) out[i].pmt = pid;
  }
  taken.insert(pmts.begin(), pmts.end());
  int next = kFirstMadeUpPid;
  auto fresh = [&taken, &next]() {
    while (next <= kLastElementaryPid && taken.count(next)) ++next;
    if (next > kLastElementaryPid) return 0;
    taken.insert(next);
    return next++;
  };
  for (size_t i = 0; i < carrier.services.size(); ++i) {
    const Service& s = carrier.services[i];
    ServicePids& p = out[i];
    // Each service starts a block of its own, so one service's made-up PIDs stay together.
    next = std::max(next, kFirstMadeUpPid + static_cast<int>(i) * kBlock);
    if (!p.pmt) p.pmt = fresh();
    if (!p.video && (serviceHasVideo(s.service_type) || s.video_pid)) p.video = fresh();
    if (!p.audio && (serviceHasAudio(s.service_type) || s.audio_pid)) p.audio = fresh();
  }
  return out;
}

}  // namespace emu
