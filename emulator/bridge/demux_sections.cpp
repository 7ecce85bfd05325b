#include "emulator/bridge/demux_sections.h"

#ifdef SCRUTA_HAVE_DVBV5

#include <libdvbv5/dvb-demux.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>

namespace emu::bridge {

namespace {

// The kernel's section filter flags (linux/dvb/dmx.h), which the v1 headers do not name.
constexpr unsigned kCheckCrc = 1;
constexpr unsigned kImmediateStart = 4;
// A section is at most 4096 bytes (private sections; PSI and SI stay within 1024).
constexpr size_t kMaxSection = 4096;

}  // namespace

std::vector<emu::tables::Section> readTableSections(int fd, uint16_t pid, uint8_t table_id, unsigned timeout_s) {
  unsigned char filter[1] = {table_id}, mask[1] = {0xFF}, mode[1] = {0};
  if (dvb_set_section_filter(fd, pid, 1, filter, mask, mode, kCheckCrc | kImmediateStart) < 0) return {};
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(timeout_s);
  std::map<int, std::vector<uint8_t>> got;   // by section_number
  int version = -1, last = -1;
  std::vector<uint8_t> buf(kMaxSection);
  bool whole = false;
  while (!whole) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0) {
      // A full kernel buffer (EOVERFLOW) loses sections, not the filter; a timeout bit or an
      // interruption just asks again. Anything else (ENODEV: the adapter went) ends the read.
      if (errno == EINTR || errno == EAGAIN || errno == EOVERFLOW || errno == ETIMEDOUT) continue;
      break;
    }
    if (n < 12) continue;
    size_t length = 3 + ((buf[1] & 0x0Fu) << 8 | buf[2]);
    if (buf[0] != table_id || length != static_cast<size_t>(n)) continue;
    if (!(buf[5] & 0x01)) continue;   // next, not current
    int v = (buf[5] >> 1) & 0x1F, number = buf[6], last_number = buf[7];
    if (number > last_number) continue;
    if (v != version || last_number != last) {
      got.clear();
      version = v;
      last = last_number;
    }
    got[number].assign(buf.begin(), buf.begin() + n);
    whole = static_cast<int>(got.size()) == last + 1;
  }
  dvb_dmx_stop(fd);
  std::vector<emu::tables::Section> out;
  if (!whole) return out;
  for (auto& entry : got) {
    emu::tables::Section s;
    s.pid = pid;
    s.table_id = table_id;
    s.bytes = std::move(entry.second);
    out.push_back(std::move(s));
  }
  return out;
}

AirTables readAirServices(int adapter, const AirTimeouts& t) {
  AirTables out;
  int fd = dvb_dmx_open(adapter, 0);
  if (fd < 0) {
    out.problem = "the demux does not open";
    return out;
  }
  std::vector<emu::tables::Section> sections =
      readTableSections(fd, emu::tables::kPatPid, emu::tables::kPatTableId, t.pat_s);
  std::vector<emu::tables::Section> sdt =
      readTableSections(fd, emu::tables::kSdtPid, emu::tables::kSdtActualTableId, t.sdt_s);
  sections.insert(sections.end(), sdt.begin(), sdt.end());
  if (sdt.empty() && !sections.empty()) {
    // Without the SDT, the NIT's entry for this transport stream gives the network.
    std::vector<emu::tables::Section> nit =
        readTableSections(fd, emu::tables::kNitPid, emu::tables::kNitActualTableId, t.nit_s);
    sections.insert(sections.end(), nit.begin(), nit.end());
  }
  dvb_dmx_close(fd);
  return servicesOfSections(sections);
}

}  // namespace emu::bridge

#else

namespace emu::bridge {

std::vector<emu::tables::Section> readTableSections(int, uint16_t, uint8_t, unsigned) { return {}; }

AirTables readAirServices(int, const AirTimeouts&) {
  AirTables out;
  out.problem = "built without libdvbv5: no tables read";
  return out;
}

}  // namespace emu::bridge

#endif
