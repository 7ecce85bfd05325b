// The plug-in's two v1 devices served by a real DVB API v5 frontend (--tuner):
// each request goes through translate.h to the adapter. Once the adapter has gone
// (ENODEV: a USB tuner pulled) every request fails with ENODEV without reaching it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "emulator/bridge/translate.h"
#include "emulator/bridge/v5_device.h"

namespace emu::bridge {

// "0", "3", "/dev/dvb/adapter2" (and "/dev/dvb/adapter2/") name an adapter; -1 otherwise.
int adapterNumber(const std::string& arg);
std::string frontendPath(int adapter);   // /dev/dvb/adapterN/frontend0

struct BridgeHooks {
  std::function<uint64_t()> now_us;                     // wall time, microseconds
  std::function<void(int ms)> sleep_ms;                 // the SEC sequence's waits
  std::function<void(const std::string&)> log;          // one line each
  std::function<uint64_t(uint32_t symbol_rate)> attempt_timeout_us;
  uint32_t if_min_khz = 950000, if_max_khz = 2150000;   // FE_SET_FRONTEND refuses others (EINVAL)
  // A reading takes at least this long, as the box driver's register reads over I2C
  // did: the plug-in bounds its status wait by a count of reads, not by time.
  uint64_t read_floor_us = 0;
  std::function<void(uint64_t us)> sleep_us;
};
// Wall clock, real sleeps, the box's log, its search time-outs and IF window.
BridgeHooks boxHooks();

class Bridge {
public:
  Bridge(std::unique_ptr<V5Device> device, int adapter, BridgeHooks hooks);

  // A v1 request the box's driver implements, on frontend0 or sec0: 0 or -errno.
  int frontendRequest(unsigned long request, void* arg);
  int secRequest(unsigned long request, void* arg);

  // The host's frontend object.
  uint16_t snr();
  uint16_t signalStrength();
  uint32_t ber();
  uint32_t status();

  int adapter() const { return adapter_; }
  bool gone() const { return gone_.load(); }

private:
  int setFrontend(const FrontendParameters& p);
  int getFrontend(FrontendParameters* p);
  int sendSequence(const secCmdSequence& seq);
  int readStatus(uint32_t* v1);
  int readSnr(uint16_t* v);
  int readStrength(uint16_t* v);
  int readBer(uint32_t* v);
  int readUncorrected(uint32_t* v);
  // A device answer: ENODEV marks the adapter gone (said once).
  int seen(int r);
  void logOnce(const std::string& line);

  std::unique_ptr<V5Device> device_;
  int adapter_;
  BridgeHooks hooks_;
  std::mutex m_;                      // the device and everything below
  uint64_t tuned_at_us_ = 0;
  uint64_t attempt_timeout_us_ = 0;
  bool tuned_ = false;
  FrontendParameters set_{};          // the last tuning set
  Stat prev_errors_, prev_total_;
  uint32_t last_ber_ = 0;
  std::atomic<bool> gone_{false};
  std::mutex log_m_;
  std::set<std::string> logged_;
};

// The process's bridge, when --tuner gave one; installed before the plug-in starts.
Bridge* active();
void install(std::unique_ptr<Bridge> b);

}  // namespace emu::bridge
