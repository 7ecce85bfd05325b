// demux0 and dvr0: section and PES filters, and the thread that plays the tables of
// the locked transponder into them at their repetition rates (dmxdev.c's rules).
#include <linux/dvb/dmx.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "emulator/v5/adapter.h"

namespace v5 {

bool SectionFilter::matches(const uint8_t* s, size_t length) const {
  // Filter byte 0 is section byte 0, filter bytes 1..15 are section bytes 3..17.
  bool needs_difference = false, differs = false;
  for (int i = 0; i < 16; ++i) {
    size_t at = i == 0 ? 0 : size_t(i) + 2;
    uint8_t byte = at < length ? s[at] : 0;
    uint8_t x = uint8_t((byte ^ value[i]) & mask[i]);
    if (x & ~mode[i]) return false;   // positive bits must match
    if (mask[i] & mode[i]) {
      needs_difference = true;
      if (x & mode[i]) differs = true;
    }
  }
  return !needs_difference || differs;
}

void flush(Descriptor& d) {
  uint8_t scratch[4096];
  while (recv(d.fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
  }
}

int demuxRequest(Adapter&, Descriptor& d, unsigned long code, void* arg) {
  const int value = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  switch (code) {
    case DMX_SET_BUFFER_SIZE: {
      if (value <= 0) return -EINVAL;
      int size = value;
      setsockopt(d.peer, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
      return 0;
    }
    case DMX_START:
      if (!d.section_filter && !d.pes_filter) return -EINVAL;
      d.started = true;
      return 0;
    case DMX_STOP:
      d.started = false;
      flush(d);
      return 0;
    default: break;
  }
  if (!arg) return -EFAULT;
  switch (code) {
    case DMX_SET_FILTER: {
      auto* p = static_cast<dmx_sct_filter_params*>(arg);
      if (p->pid > 0x1FFF) return -EINVAL;
      d.started = false;
      flush(d);
      d.section_filter = true;
      d.pes_filter = false;
      d.filter.pid = p->pid;
      std::memcpy(d.filter.value, p->filter.filter, 16);
      std::memcpy(d.filter.mask, p->filter.mask, 16);
      std::memcpy(d.filter.mode, p->filter.mode, 16);
      d.filter.flags = p->flags;
      if (p->flags & DMX_IMMEDIATE_START) d.started = true;
      return 0;
    }
    case DMX_SET_PES_FILTER: {
      auto* p = static_cast<dmx_pes_filter_params*>(arg);
      if (p->pid > 0x2000) return -EINVAL;
      d.started = false;
      flush(d);
      d.pes_filter = true;
      d.section_filter = false;
      d.pes_pid = p->pid;
      d.pes_output = p->output;
      if (p->flags & DMX_IMMEDIATE_START) d.started = true;
      return 0;
    }
    default:
      return -ENOTTY;
  }
}

namespace {

// The tables repeat kFaster times as often as on the air, but the sections of one table
// stay a gap apart: more often than TR 101 211 asks is allowed, and a whole-satellite
// scan (a PAT, a PMT per service, SDT and NIT per transponder) takes minutes, not more.
constexpr uint32_t kFaster = 4;

std::vector<emu::tables::Section> fasterTables(std::vector<emu::tables::Section> sections) {
  std::map<std::pair<uint16_t, uint8_t>, uint32_t> count;
  for (const auto& s : sections) ++count[{s.pid, s.table_id}];
  for (auto& s : sections)
    s.interval_ms = std::max(s.interval_ms / kFaster, count[{s.pid, s.table_id}] * emu::tables::kSectionGapMs);
  return sections;
}

void deliver(Adapter& a, const emu::tables::Section& s) {
  std::vector<uint8_t> packets;
  auto tsPackets = [&]() -> const std::vector<uint8_t>& {
    if (packets.empty()) emu::tables::packetize(s, a.continuity[s.pid], packets);
    return packets;
  };
  for (auto& entry : a.open) {
    Descriptor& d = entry.second;
    if (!d.started) continue;
    if (d.node == Node::Demux && d.section_filter && d.filter.pid == s.pid &&
        d.filter.matches(s.bytes.data(), s.bytes.size())) {
      // A full buffer drops the section, as the kernel's demux does.
      send(d.peer, s.bytes.data(), s.bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (d.filter.flags & DMX_ONESHOT) d.started = false;
    }
    if (d.node == Node::Demux && d.pes_filter && (d.pes_pid == s.pid || d.pes_pid == 0x2000)) {
      const std::vector<uint8_t>& ts = tsPackets();
      if (d.pes_output == DMX_OUT_TS_TAP) {
        for (auto& other : a.open)
          if (other.second.node == Node::Dvr)
            send(other.second.peer, ts.data(), ts.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      } else if (d.pes_output == DMX_OUT_TSDEMUX_TAP) {
        send(d.peer, ts.data(), ts.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      }
    }
  }
}

// One turn: frontend events on a status change, then the sections that are due.
void turn(Adapter& a) {
  emu::Gen2Reading r = a.demod->read();
  uint32_t status = statusOf(r);
  bool locked = r.lock;
  static uint32_t last_status = 0;
  if (a.tuned_once && status != last_status) {
    for (auto& entry : a.open)
      if (entry.second.node == Node::Frontend)
        send(entry.second.peer, &status, sizeof status, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  last_status = status;
  if (!locked) {
    a.satellite = a.carrier = -1;
    a.carousel.reset();
    return;
  }
  uint64_t now_ms = a.clock->now() / 1000;
  if (r.satellite != a.satellite || r.carrier_index != a.carrier) {
    a.satellite = r.satellite;
    a.carrier = r.carrier_index;
    a.carousel.reset(new emu::tables::Carousel(fasterTables(emu::tables::sectionsOf(*a.scenario, r.satellite,
                                                                                     r.carrier_index)),
                                               now_ms));
  }
  for (const emu::tables::Section* section : a.carousel->due(now_ms)) deliver(a, *section);
}

}  // namespace

void startFeeder(Adapter& a) {
  if (a.feeder_running) return;
  a.feeder_running = true;
  std::thread([&a] {
    for (;;) {
      usleep(5000);   // 5 ms: finer than any repetition interval
      std::lock_guard<std::mutex> l(a.mutex);
      if (!a.feeder_running) return;
      turn(a);
    }
  }).detach();
}

}  // namespace v5
