// A transponder the plug-in handed over, as the receiver recorded it, with the
// services the receiver reported for it: what the scan's results are made of.
#pragma once
#include <string>
#include <vector>

#include "emulator/receiver/receiver.h"

namespace app {

struct ReportedHandOver {
  emu::HandOver handOver;
  struct Service {
    std::string name, provider;
    int type = 0;          // DVB service_type
    bool isNew = false;
  };
  std::vector<Service> services;

  // The symbol rate in whole kS/s, as the reports give it.
  int srKsps() const { return static_cast<int>(handOver.symbol_rate / 1000); }
  // 0 horizontal (or left), 1 vertical (or right), as in the scan's settings.
  int polarisation() const { return static_cast<int>(handOver.polarisation); }
};

}  // namespace app
