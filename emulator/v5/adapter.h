// The emulated DVB adapter 0 of one process: the box (scenario, clock at real time,
// fault plan, tuner) with the second-generation demodulator, the descriptors the
// program opened on it and the thread that plays the tables of the locked
// transponder into the demux descriptors. Created on first use; never destroyed,
// so a late call at exit finds it whole.
//
// Every emulated descriptor is one end of a socket pair (SEQPACKET for frontend and
// demux, one section or event per message; a stream for dvr0); the adapter keeps the
// other end and writes into it, so read, poll and select work natively.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/tuner/gen2_demod.h"
#include "emulator/v5/requests.h"
#include "emulator/v5/tables_link.h"

#include "emulator/tuner/clock.h"
#include "emulator/tuner/fault_plan.h"
#include "emulator/tuner/knobs.h"

namespace emu {
class Box;
}

namespace v5 {

// The kernel's section filter: bytes 0 and 3..17 of a section; mode bits set mean
// "must differ" (dmx.h's mode, inverted by dmxdev.c).
struct SectionFilter {
  uint16_t pid = 0;
  uint8_t value[16] = {}, mask[16] = {}, mode[16] = {};
  uint32_t flags = 0;
  bool matches(const uint8_t* section, size_t length) const;
};

struct Descriptor {
  Node node = Node::None;
  int fd = -1;           // the program's end
  int peer = -1;         // the adapter's end
  ino_t inode = 0;       // of fd, to tell a reused number
  int flags = 0;         // open() flags
  // demux
  bool section_filter = false, pes_filter = false, started = false;
  SectionFilter filter;
  uint16_t pes_pid = 0;
  int pes_output = 0;
  // frontend events
  bool events = false;
};

struct Adapter {
  std::mutex mutex;                     // one request at a time, and the feeder
  bool ready = false;                   // scenario loaded
  emu::Box* box = nullptr;               // its parts below, for the files that speak the v5 API
  const emu::Scenario* scenario = nullptr;
  const emu::Knobs* knobs = nullptr;
  emu::VirtualClock* clock = nullptr;
  emu::FaultPlan* faults = nullptr;
  std::unique_ptr<emu::Gen2Demod> demod;
  std::map<int, Descriptor> open;
  bool feeder_running = false;
  std::string devtree;                  // a real folder standing for /dev/dvb's tree

  // The tables being played: of this carrier, on the box clock (ms).
  int satellite = -1, carrier = -1;
  std::unique_ptr<emu::tables::Carousel> carousel;
  std::map<uint16_t, uint8_t> continuity;

  // Frontend cache of the v5 properties (set by FE_SET_PROPERTY, used at DTV_TUNE).
  uint32_t delivery_system = 0, frequency = 0, symbol_rate = 0, inner_fec = 0, modulation = 0,
           inversion = 0, rolloff = 0, pilot = 0, stream_id = 0, voltage = 0, tone = 0;
  bool tuned_once = false;
};

// The adapter, loaded from the environment on first call; nullptr when no scenario is
// configured or it cannot be read (then every call passes through to the system).
Adapter* adapter();
// The adapter if a call has loaded it already (no loading: for close and ioctl).
Adapter* adapterIfLoaded();

// Which node a path names: "/dev/dvb/adapter0/frontend0"..., after folding. A
// path under /dev/dvb that names nothing of adapter 0 gives None with *other set.
Node nodeAt(const char* path, bool* under_dvb);

// The descriptor, if fd is an emulated one that is still open (caller holds the mutex).
Descriptor* find(Adapter& a, int fd);

// Open, close and requests: 0 / fd or -errno.
int openNode(Adapter& a, Node node, int flags);
int closeNode(Adapter& a, int fd);
int request(Adapter& a, int fd, unsigned long code, void* arg);

// The device handlers (frontend.cpp, demux.cpp); caller holds the mutex.
int frontendRequest(Adapter& a, Descriptor& d, unsigned long code, void* arg);
int demuxRequest(Adapter& a, Descriptor& d, unsigned long code, void* arg);
// The frontend's v5 property cache at its defaults (DVB-S, auto); the status bits of a reading.
void resetFrontend(Adapter& a);
uint32_t statusOf(const emu::Gen2Reading& r);
// Drops every section waiting in a descriptor (a new filter or a stop).
void flush(Descriptor& d);
// Starts the table thread if it is not running (after a fork too).
void startFeeder(Adapter& a);

}  // namespace v5
