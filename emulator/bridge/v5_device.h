// A DVB API v5 frontend as the bridge uses it: a few requests, each 0 or -errno.
// LinuxV5Device speaks to /dev/dvb/adapterN/frontend0; tests give their own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/bridge/v5_types.h"

namespace emu::bridge {

class V5Device {
public:
  virtual ~V5Device() = default;
  virtual int setProperties(const std::vector<Property>& props) = 0;
  // Reads the properties named by cmd, in place.
  virtual int getProperties(std::vector<Property>* props) = 0;
  // The first (whole-signal) layer of a DTV_STAT_* property.
  virtual int readStat(uint32_t cmd, Stat* out) = 0;
  virtual int readStatus(uint32_t* v5_status) = 0;
  // The legacy reads: FE_READ_SNR, FE_READ_SIGNAL_STRENGTH, FE_READ_BER, FE_READ_UNCORRECTED_BLOCKS.
  virtual int legacySnr(uint16_t* v) = 0;
  virtual int legacyStrength(uint16_t* v) = 0;
  virtual int legacyBer(uint32_t* v) = 0;
  virtual int legacyUncorrected(uint32_t* v) = 0;
  virtual int setVoltage(int v5_voltage) = 0;
  virtual int setTone(int v5_tone) = 0;
  virtual int sendMasterCommand(const uint8_t* msg, int len) = 0;
};

// Opens /dev/dvb/adapterN/frontend0 for reading and writing. nullptr with *err the
// errno (EBUSY: another program holds it; ENOENT: no such adapter).
std::unique_ptr<V5Device> openLinuxFrontend(const std::string& path, int* err);

}  // namespace emu::bridge
