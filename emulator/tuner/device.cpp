/*
 * Emulates the tuner's frontend and SEC device files. deviceAt maps a path to a kind, openDevice
 * builds a handle that records whether it was opened for writing, and deviceIoctl serves requests
 * through the request table. Each request passes, in order, the table lookup, the support check,
 * injected faults and the write check, then goes to a real adapter through the bridge or to the
 * emulated Tuner. Errors are returned as negative errno values.
 */
#include "emulator/tuner/device.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "emulator/box/box.h"
#include "emulator/bridge/bridge.h"
#include "emulator/tuner/request_table.h"

namespace emu {

struct Device {
  DeviceKind kind;
  bool writable;
};

namespace {
constexpr const char kFrontendPath[] = "/dev/dvb/card0/frontend0";
constexpr const char kSecPath[] = "/dev/dvb/card0/sec0";

const char* nameOf(DeviceKind k) { return k == DeviceKind::Frontend ? "frontend0" : "sec0"; }

// Unsupported and unknown requests are worth one line each, not one per call.
void logOnce(DeviceKind kind, unsigned long request, const char* what) {
  static std::mutex m;
  // Holds (kind, request) pairs already logged; a failed insert means a duplicate, which returns
  // without logging.
  static std::set<std::pair<int, unsigned long>>* seen = new std::set<std::pair<int, unsigned long>>;
  {
    std::lock_guard<std::mutex> l(m);
    // The mutex covers only the set; formatting and logging happen outside it.
    if (!seen->insert({static_cast<int>(kind), request}).second) return;
  }
  char line[160];
  const char* name = requestName(request);
  if (name)
    std::snprintf(line, sizeof line, "%s: %s (0x%08lx) %s", nameOf(kind), name, request, what);
  else
    std::snprintf(line, sizeof line, "%s: request 0x%08lx %s", nameOf(kind), request, what);
  box().log(line);
}

}  // namespace

DeviceKind deviceAt(const char* path) {
  // Relative paths and paths without "dvb" are rejected before the path is folded; the comparison
  // uses the folded form.
  if (!path || path[0] != '/' || !std::strstr(path, "dvb")) return DeviceKind::None;
  std::string f = foldPath(path);
  if (f == kFrontendPath) return DeviceKind::Frontend;
  if (f == kSecPath) return DeviceKind::Sec;
  return DeviceKind::None;
}

Device* openDevice(DeviceKind kind, int flags, int* err) {
  if (kind == DeviceKind::None) {
    *err = ENODEV;
    return nullptr;
  }
  // An injected open error comes before the handle is created.
  if (int e = box().faults().openError(kind == DeviceKind::Frontend ? kFrontendPath : kSecPath)) {
    *err = e;
    return nullptr;
  }
  int mode = flags & O_ACCMODE;
  // Only O_WRONLY and O_RDWR opens may use writing requests.
  return new Device{kind, mode == O_WRONLY || mode == O_RDWR};
}

void closeDevice(Device* d) { delete d; }

int deviceIoctl(Device* d, unsigned long request, void* arg) {
  if (!d) return -EBADF;
  Box& b = box();
  Tuner& t = b.tuner();
  const RequestRow* row = requestRow(d->kind, request);
  if (!row) {
    logOnce(d->kind, request, "unknown to this driver (ENOTTY)");
    return -ENOTTY;
  }
  if (!row->supported) {
    logOnce(d->kind, request, "not supported by this driver (EOPNOTSUPP)");
    // An unsupported request still costs the box time named by its row, read through a pointer to
    // a member of the knobs.
    b.clock().advance(b.knobs().*(row->cost));
    return -EOPNOTSUPP;
  }
  if (int e = b.faults().requestError(request)) {
    // An injected request error costs other_request_us.
    b.clock().advance(b.knobs().other_request_us);
    return -e;
  }
  // Checked before the bridge, so a read-only handle cannot send writing requests to a real
  // adapter either; no time is charged.
  if (row->writes && !d->writable) return -EPERM;
  // --tuner: a real adapter serves what the box's driver implements.
  if (bridge::Bridge* br = bridge::active())
    return d->kind == DeviceKind::Frontend ? br->frontendRequest(request, arg) : br->secRequest(request, arg);
  RequestOriginScope origin(RequestOrigin::Device);
  // The two SEC settings take their value in place of a pointer, as in API v1.
  if (request == SEC_SET_TONE) return t.setTone(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
  if (request == SEC_SET_VOLTAGE) return t.setVoltage(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
  if (!arg) return -EFAULT;
  // The supported rows of request_table.cpp, served.
  switch (request) {
    // The status passes through the fault filter before the caller sees it.
    case FE_READ_STATUS: *static_cast<uint32_t*>(arg) = b.faults().statusRead(t.status()); return 0;
    case FE_READ_BER: *static_cast<uint32_t*>(arg) = t.ber(); return 0;
    case FE_READ_SIGNAL_STRENGTH: *static_cast<uint16_t*>(arg) = t.signalStrength(); return 0;
    case FE_READ_SNR: *static_cast<uint16_t*>(arg) = t.snr(); return 0;
    case FE_READ_UNCORRECTED_BLOCKS: *static_cast<uint32_t*>(arg) = t.uncorrectedBlocks(); return 0;
    case FE_SET_FRONTEND: return t.setFrontend(*static_cast<const FrontendParameters*>(arg));
    case FE_GET_FRONTEND: return t.getFrontend(static_cast<FrontendParameters*>(arg));
    case SEC_SEND_SEQUENCE: return t.sendSequence(*static_cast<const secCmdSequence*>(arg));
  }
  // A supported row without a case here still answers ENOTTY.
  return -ENOTTY;
}

}  // namespace emu
