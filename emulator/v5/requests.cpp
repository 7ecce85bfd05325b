/*
 * Holds one static row per known DVB frontend or demux ioctl, and looks rows up by code or by
 * name. Each row records the node the request belongs to and whether it is answered. Through
 * writesOf, evaluated at compile time, it also records whether a read-only frontend refuses it.
 * Lookups scan the table in order and return pointers into it, valid for the whole run.
 */
#include "emulator/v5/requests.h"

#include <linux/dvb/dmx.h>
#include <sys/ioctl.h>
#include <linux/dvb/frontend.h>

#include <cstring>
#include <iterator>

namespace v5 {

namespace {
// The kernel's rule for a read-only frontend: only requests that read, and of
// those not FE_GET_EVENT and FE_DISEQC_RECV_SLAVE_REPLY (dvb_frontend.c).
constexpr bool writesOf(unsigned long code) {
  return _IOC_DIR(code) != _IOC_READ || code == FE_GET_EVENT || code == FE_DISEQC_RECV_SLAVE_REPLY;
}

// #code turns the macro argument into the row's name, so requestByName matches the constant's own
// spelling, such as "FE_READ_BER".
#define ROW(code, device, supported) {code, #code, Node::device, supported, writesOf(code)}
const Request kRequests[] = {
    ROW(FE_GET_INFO, Frontend, true),
    ROW(FE_GET_PROPERTY, Frontend, true),
    ROW(FE_SET_PROPERTY, Frontend, true),
    ROW(FE_READ_STATUS, Frontend, true),
    ROW(FE_READ_BER, Frontend, true),
    ROW(FE_READ_SNR, Frontend, true),
    ROW(FE_READ_SIGNAL_STRENGTH, Frontend, true),
    ROW(FE_READ_UNCORRECTED_BLOCKS, Frontend, true),
    ROW(FE_SET_FRONTEND, Frontend, true),
    ROW(FE_GET_FRONTEND, Frontend, true),
    ROW(FE_GET_EVENT, Frontend, true),
    ROW(FE_SET_VOLTAGE, Frontend, true),
    ROW(FE_SET_TONE, Frontend, true),
    ROW(FE_ENABLE_HIGH_LNB_VOLTAGE, Frontend, true),
    ROW(FE_DISEQC_SEND_MASTER_CMD, Frontend, true),
    ROW(FE_DISEQC_SEND_BURST, Frontend, true),
    ROW(FE_DISEQC_RESET_OVERLOAD, Frontend, true),
    ROW(FE_SET_FRONTEND_TUNE_MODE, Frontend, true),
    ROW(FE_DISEQC_RECV_SLAVE_REPLY, Frontend, false),
    ROW(FE_DISHNETWORK_SEND_LEGACY_CMD, Frontend, false),
    ROW(DMX_START, Demux, true),
    ROW(DMX_STOP, Demux, true),
    ROW(DMX_SET_FILTER, Demux, true),
    ROW(DMX_SET_PES_FILTER, Demux, true),
    ROW(DMX_SET_BUFFER_SIZE, Demux, true),
    ROW(DMX_GET_PES_PIDS, Demux, false),
    ROW(DMX_GET_STC, Demux, false),
    ROW(DMX_ADD_PID, Demux, false),
    ROW(DMX_REMOVE_PID, Demux, false),
};
#undef ROW
}  // namespace

// Linear scan: the first row with an equal code wins, and an unknown code gives nullptr.
const Request* requestByCode(unsigned long code) {
  for (const Request& r : kRequests)
    if (r.code == code) return &r;
  return nullptr;
}

const Request* requestByName(const char* name) {
  for (const Request& r : kRequests)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

// count must point at writable storage; it receives the row count, and the returned pointer is the
// first row.
const Request* requestTable(int* count) {
  *count = static_cast<int>(std::size(kRequests));
  return kRequests;
}

}  // namespace v5
