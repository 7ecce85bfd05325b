// V5Device over a real frontend node: plain ioctls of <linux/dvb/frontend.h>.
#include <fcntl.h>
#include <linux/dvb/frontend.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "emulator/bridge/v5_device.h"

namespace emu::bridge {

namespace {

// Owns the descriptor from openLinuxFrontend and closes it on destruction, so each instance needs
// its own descriptor. Every request is one ioctl that reports 0 or the negated errno.
class LinuxV5Device : public V5Device {
public:
  explicit LinuxV5Device(int fd) : fd_(fd) {}
  ~LinuxV5Device() override { ::close(fd_); }

  // Copies each Property into a zeroed kernel dtv_property and hands the whole array to a single
  // FE_SET_PROPERTY, so the driver gets them in the given order, as DTV_TUNE at the end needs.
  int setProperties(const std::vector<Property>& props) override {
    std::vector<dtv_property> p(props.size());
    for (size_t i = 0; i < props.size(); ++i) {
      std::memset(&p[i], 0, sizeof p[i]);
      p[i].cmd = props[i].cmd;
      p[i].u.data = props[i].data;
    }
    dtv_properties all{static_cast<__u32>(p.size()), p.data()};
    return call(FE_SET_PROPERTY, &all);
  }

  // Only cmd is filled on the way in; values are copied back by index and only when the ioctl
  // succeeds, so on failure *props keeps its old data.
  int getProperties(std::vector<Property>* props) override {
    std::vector<dtv_property> p(props->size());
    for (size_t i = 0; i < props->size(); ++i) {
      std::memset(&p[i], 0, sizeof p[i]);
      p[i].cmd = (*props)[i].cmd;
    }
    dtv_properties all{static_cast<__u32>(p.size()), p.data()};
    if (int r = call(FE_GET_PROPERTY, &all)) return r;
    for (size_t i = 0; i < props->size(); ++i) (*props)[i].data = p[i].u.data;
    return 0;
  }

  int readStat(uint32_t cmd, Stat* out) override {
    dtv_property p;
    std::memset(&p, 0, sizeof p);
    p.cmd = cmd;
    dtv_properties all{1, &p};
    if (int r = call(FE_GET_PROPERTY, &all)) return r;
    *out = Stat{};
    // A reply with len 0 leaves *out at its default, scale 0 (not available), for which the
    // converters in translate.cpp return no reading.
    if (p.u.st.len == 0) return 0;   // no layer: not available
    out->scale = p.u.st.stat[0].scale;
    out->svalue = p.u.st.stat[0].svalue;
    out->uvalue = p.u.st.stat[0].uvalue;
    return 0;
  }

  int readStatus(uint32_t* v) override {
    fe_status_t s{};
    int r = call(FE_READ_STATUS, &s);
    if (!r) *v = static_cast<uint32_t>(s);
    return r;
  }
  int legacySnr(uint16_t* v) override { return call(FE_READ_SNR, v); }
  int legacyStrength(uint16_t* v) override { return call(FE_READ_SIGNAL_STRENGTH, v); }
  int legacyBer(uint32_t* v) override { return call(FE_READ_BER, v); }
  int legacyUncorrected(uint32_t* v) override { return call(FE_READ_UNCORRECTED_BLOCKS, v); }
  // Both take their value in place of a pointer.
  int setVoltage(int v) override { return callValue(FE_SET_VOLTAGE, v); }
  int setTone(int t) override { return callValue(FE_SET_TONE, t); }
  int sendMasterCommand(const uint8_t* msg, int len) override {
    dvb_diseqc_master_cmd c;
    std::memset(&c, 0, sizeof c);
    // The length is checked before any copy, so only a message of 3 to 6 bytes reaches the ioctl.
    if (len < 3 || len > 6) return -EINVAL;
    std::memcpy(c.msg, msg, len);
    c.msg_len = static_cast<__u8>(len);
    return call(FE_DISEQC_SEND_MASTER_CMD, &c);
  }

private:
  // errno is read right after the failing ioctl, before anything else can change it.
  int call(unsigned long request, void* arg) { return ::ioctl(fd_, request, arg) < 0 ? -errno : 0; }
  int callValue(unsigned long request, int v) {
    return ::ioctl(fd_, request, static_cast<unsigned long>(v)) < 0 ? -errno : 0;
  }
  int fd_;
};

}  // namespace

std::unique_ptr<V5Device> openLinuxFrontend(const std::string& path, int* err) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return nullptr;
  }
  return std::make_unique<LinuxV5Device>(fd);
}

}  // namespace emu::bridge
