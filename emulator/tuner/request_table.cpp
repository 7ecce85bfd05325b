/*
 * Holds the one static table of frontend and SEC requests and the lookups over it. The dispatch
 * finds a row by code, optionally checked against the asking device. Fault rules and logs find a
 * row by name. The markdown generator renders every row, naming each cost by its knob.
 */
#include "emulator/tuner/request_table.h"

#include "host/dvbapi/frontend.h"
#include "host/dvbapi/sec.h"

namespace emu {

namespace {
// Short aliases keep each row on one line.
constexpr DeviceKind FE = DeviceKind::Frontend;
constexpr DeviceKind SEC = DeviceKind::Sec;
}  // namespace

const std::vector<RequestRow>& requestTable() {
  // code, name, device, supported, writes, cost
  static const std::vector<RequestRow> rows = {
      {FE_READ_STATUS, "FE_READ_STATUS", FE, true, false, &Knobs::read_us},
      {FE_READ_BER, "FE_READ_BER", FE, true, false, &Knobs::read_us},
      {FE_READ_SIGNAL_STRENGTH, "FE_READ_SIGNAL_STRENGTH", FE, true, false, &Knobs::read_us},
      {FE_READ_SNR, "FE_READ_SNR", FE, true, false, &Knobs::read_us},
      {FE_READ_UNCORRECTED_BLOCKS, "FE_READ_UNCORRECTED_BLOCKS", FE, true, false, &Knobs::read_us},
      {FE_GET_NEXT_FREQUENCY, "FE_GET_NEXT_FREQUENCY", FE, false, false, &Knobs::other_request_us},
      {FE_GET_NEXT_SYMBOL_RATE, "FE_GET_NEXT_SYMBOL_RATE", FE, false, false, &Knobs::other_request_us},
      {FE_SET_FRONTEND, "FE_SET_FRONTEND", FE, true, true, &Knobs::set_frontend_us},
      {FE_GET_FRONTEND, "FE_GET_FRONTEND", FE, true, false, &Knobs::get_frontend_us},
      {FE_GET_INFO, "FE_GET_INFO", FE, false, false, &Knobs::other_request_us},
      {FE_GET_EVENT, "FE_GET_EVENT", FE, false, false, &Knobs::other_request_us},
      {SEC_GET_STATUS, "SEC_GET_STATUS", SEC, false, false, &Knobs::other_request_us},
      {SEC_RESET_OVERLOAD, "SEC_RESET_OVERLOAD", SEC, false, false, &Knobs::other_request_us},
      {SEC_SEND_SEQUENCE, "SEC_SEND_SEQUENCE", SEC, true, true, &Knobs::sec_sequence_us},
      {SEC_SET_TONE, "SEC_SET_TONE", SEC, true, true, &Knobs::sec_write_us},
      {SEC_SET_VOLTAGE, "SEC_SET_VOLTAGE", SEC, true, true, &Knobs::sec_write_us},
  };
  return rows;
}

// Linear search over sixteen rows where the first match wins, so each code must appear once.
const RequestRow* requestRow(unsigned long code) {
  for (const RequestRow& r : requestTable())
    if (r.code == code) return &r;
  return nullptr;
}

const RequestRow* requestRow(DeviceKind device, unsigned long code) {
  const RequestRow* r = requestRow(code);
  // A code known only to the other device gives nullptr, e.g. SEC_SET_TONE asked of frontend0.
  return r && r->device == device ? r : nullptr;
}

// Compares by content, since operator== takes the std::string against the C string.
const RequestRow* requestRow(const std::string& name) {
  for (const RequestRow& r : requestTable())
    if (name == r.name) return &r;
  return nullptr;
}

std::string requestTableMarkdown() {
  std::string out = "| Request | Device | Served | Needs write | Cost |\n|---|---|---|---|---|\n";
  for (const RequestRow& r : requestTable()) {
    // The cost cell names the uint64_t knob through knobName, which gives "" for a knob not in the
    // registry.
    out += std::string("| ") + r.name + " | " + (r.device == FE ? "frontend0" : "sec0") + " | " +
           (r.supported ? "yes" : "EOPNOTSUPP") + " | " + (r.writes ? "yes" : "no") + " | `" +
           knobName(r.cost) + "` |\n";
  }
  return out;
}

}  // namespace emu
