// The PIDs a carrier's services are on the air with: the ones the lists gave, the others made up,
// stable for the same carrier. The channel export and the emulated tables both ask here, so an
// exported list and what the tuner carries agree.
#pragma once
#include <vector>

#include <emulator/scenario/scenario.h>

namespace emu {

struct ServicePids {
  int pmt = 0;
  int video = 0;   // 0: the service has no video stream
  int audio = 0;   // 0: no audio stream
};

// PIDs reserved for tables (0x0000-0x001F) and the null PID are never given out.
constexpr int kFirstElementaryPid = 0x0020;
constexpr int kLastElementaryPid = 0x1FFE;

// One entry per service of `carrier`, in its order. An elementary PID a list gave is kept unless
// it is reserved or out of range (8191 included); services may share one. A given PMT PID is kept
// when it is unique and no stream's. Missing ones come from blocks of four PIDs upward of 0x0100
// (PMT, video, audio), skipping any a list gave. What no longer fits the PID space gets 0.
std::vector<ServicePids> servicePids(const Carrier& carrier);

// TV-like service types carry video, those and radio types carry audio.
bool serviceHasVideo(int service_type);
bool serviceHasAudio(int service_type);

}  // namespace emu
