// The requests of the two device nodes, one row each: the device that serves it,
// whether this driver implements it, whether it needs a device opened for writing,
// and the virtual time it costs. The dispatch (device.cpp), the fault plan's rule
// names, the request log and README.md's request table all read these rows; adding
// a request is one row here and one serve function in device.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/tuner/device.h"
#include "emulator/tuner/knobs.h"

namespace emu {

struct RequestRow {
  unsigned long code;       // the ioctl number (host/dvbapi)
  const char* name;         // "FE_READ_STATUS": fault rules, log lines, request records
  DeviceKind device;
  bool supported;           // false: known to the driver, answered EOPNOTSUPP
  bool writes;              // EPERM on a device opened read-only
  uint64_t Knobs::*cost;    // virtual time charged per call (PAUSE commands add to a sequence's)
};

// Every request, frontend0's first, in ioctl number order.
const std::vector<RequestRow>& requestTable();
// The row of a request code, or nullptr when unknown.
const RequestRow* requestRow(unsigned long code);
// The row of a request code on a device, or nullptr when that device does not know it.
const RequestRow* requestRow(DeviceKind device, unsigned long code);
// The row named so, or nullptr.
const RequestRow* requestRow(const std::string& name);

// README.md's request table made from the rows (the README must hold it verbatim).
std::string requestTableMarkdown();

}  // namespace emu
