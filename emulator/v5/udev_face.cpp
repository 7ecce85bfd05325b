// libudev as libdvbv5 uses it: an enumeration of the "dvb" subsystem lists the
// emulated adapter's three nodes (sysname dvb0.TYPE0, DVB_DEVICE_TYPE, devnode,
// a parent on the "platform" bus); every other query goes to the real libudev.
#include <libudev.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <mutex>
#include <set>

#include "emulator/v5/adapter.h"
#include "emulator/v5/system.h"

namespace {

// One emulated udev device. A pointer to a row is itself the udev_device handle handed out, so
// rows are static and never freed.
struct FakeDevice {
  const char* syspath;
  const char* sysname;
  const char* devnode;   // nullptr for the parent
  const char* type;      // DVB_DEVICE_TYPE
  const char* subsystem;
  const FakeDevice* parent;
  unsigned minor;
};

// An enumeration list node; next links the three device syspaths in table order.
struct FakeEntry {
  const char* name;
  FakeEntry* next;
};

const FakeDevice kParent = {"/sys/devices/platform/scrutafasci", "scrutafasci", nullptr, nullptr, "platform",
                            nullptr, 0};
// All three DVB nodes name kParent as their parent; minor feeds udev_device_get_devnum.
const FakeDevice kDevices[] = {
    {"/sys/devices/platform/scrutafasci/dvb/dvb0.frontend0", "dvb0.frontend0", "/dev/dvb/adapter0/frontend0",
     "frontend", "dvb", &kParent, 0},
    {"/sys/devices/platform/scrutafasci/dvb/dvb0.demux0", "dvb0.demux0", "/dev/dvb/adapter0/demux0", "demux", "dvb",
     &kParent, 3},
    {"/sys/devices/platform/scrutafasci/dvb/dvb0.dvr0", "dvb0.dvr0", "/dev/dvb/adapter0/dvr0", "dvr", "dvb",
     &kParent, 4},
};
// The list returned for a marked enumeration: frontend, demux, dvr, then nullptr to end the walk.
FakeEntry g_entries[] = {{kDevices[0].syspath, &g_entries[1]}, {kDevices[1].syspath, &g_entries[2]},
                         {kDevices[2].syspath, nullptr}};

// Guards g_dvb_enumerates, which add_match, scan, get_list_entry and unref may touch from several
// threads.
std::mutex g_mutex;
std::set<const void*> g_dvb_enumerates;   // enumerations that asked for "dvb"

// Identifies a fake handle by its address alone, without dereferencing d, so real libudev handles
// pass through untouched; anything not in kParent or kDevices gives nullptr.
const FakeDevice* fake(const udev_device* d) {
  if (d == reinterpret_cast<const udev_device*>(&kParent)) return &kParent;
  for (const FakeDevice& f : kDevices)
    if (d == reinterpret_cast<const udev_device*>(&f)) return &f;
  return nullptr;
}

FakeEntry* fakeEntry(udev_list_entry* e) {
  for (FakeEntry& f : g_entries)
    if (e == reinterpret_cast<udev_list_entry*>(&f)) return &f;
  return nullptr;
}

// The const_cast serves only the handle type; no exported function here writes through a fake
// handle.
udev_device* asDevice(const FakeDevice* f) { return reinterpret_cast<udev_device*>(const_cast<FakeDevice*>(f)); }

bool dvbEnumerate(const udev_enumerate* e) {
  std::lock_guard<std::mutex> l(g_mutex);
  return g_dvb_enumerates.count(e) != 0;
}

// Resolves the real libudev function of that name after this library; nullptr when none is loaded.
template <typename Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(v5::sys::next(name));
}

}  // namespace

// Each expansion keeps its own static function pointer, resolved on first use; when resolution
// fails, the call returns fallback instead.
#define PASS(ret, name, fallback, ...)                          \
  static auto fn = real<decltype(&name)>(#name);               \
  return fn ? fn(__VA_ARGS__) : fallback

extern "C" {

// Marks the enumeration only while an adapter exists, then still forwards the match to the real
// libudev.
__attribute__((visibility("default"))) int udev_enumerate_add_match_subsystem(udev_enumerate* e, const char* s) {
  if (e && s && std::strcmp(s, "dvb") == 0 && v5::adapter()) {
    std::lock_guard<std::mutex> l(g_mutex);
    g_dvb_enumerates.insert(e);
  }
  PASS(int, udev_enumerate_add_match_subsystem, -ENOSYS, e, s);
}

// A marked enumeration needs no scan: its result is the fixed g_entries list.
__attribute__((visibility("default"))) int udev_enumerate_scan_devices(udev_enumerate* e) {
  if (dvbEnumerate(e)) return 0;
  PASS(int, udev_enumerate_scan_devices, -ENOSYS, e);
}

__attribute__((visibility("default"))) udev_list_entry* udev_enumerate_get_list_entry(udev_enumerate* e) {
  if (dvbEnumerate(e)) return reinterpret_cast<udev_list_entry*>(&g_entries[0]);
  PASS(udev_list_entry*, udev_enumerate_get_list_entry, nullptr, e);
}

// Unmarks before the real unref, so an enumeration later allocated at the same address starts
// unmarked.
__attribute__((visibility("default"))) udev_enumerate* udev_enumerate_unref(udev_enumerate* e) {
  {
    std::lock_guard<std::mutex> l(g_mutex);
    g_dvb_enumerates.erase(e);
  }
  PASS(udev_enumerate*, udev_enumerate_unref, nullptr, e);
}

// Fake entries chain among themselves; the last one's next is nullptr.
__attribute__((visibility("default"))) udev_list_entry* udev_list_entry_get_next(udev_list_entry* e) {
  if (FakeEntry* f = fakeEntry(e)) return reinterpret_cast<udev_list_entry*>(f->next);
  PASS(udev_list_entry*, udev_list_entry_get_next, nullptr, e);
}

__attribute__((visibility("default"))) const char* udev_list_entry_get_name(udev_list_entry* e) {
  if (FakeEntry* f = fakeEntry(e)) return f->name;
  PASS(const char*, udev_list_entry_get_name, nullptr, e);
}

__attribute__((visibility("default"))) const char* udev_list_entry_get_value(udev_list_entry* e) {
  if (fakeEntry(e)) return nullptr;
  PASS(const char*, udev_list_entry_get_value, nullptr, e);
}

// A fake syspath yields a static handle, with u unused. Any other path, or no loaded adapter, goes
// to the real libudev.
__attribute__((visibility("default"))) udev_device* udev_device_new_from_syspath(udev* u, const char* path) {
  if (path && v5::adapterIfLoaded()) {
    if (std::strcmp(path, kParent.syspath) == 0) return asDevice(&kParent);
    for (const FakeDevice& f : kDevices)
      if (std::strcmp(path, f.syspath) == 0) return asDevice(&f);
  }
  PASS(udev_device*, udev_device_new_from_syspath, nullptr, u, path);
}

// Fake handles carry no reference count: ref returns the same pointer, and unref drops nothing and
// returns nullptr, as after a last unref.
__attribute__((visibility("default"))) udev_device* udev_device_ref(udev_device* d) {
  if (fake(d)) return d;
  PASS(udev_device*, udev_device_ref, nullptr, d);
}

__attribute__((visibility("default"))) udev_device* udev_device_unref(udev_device* d) {
  if (fake(d)) return nullptr;
  PASS(udev_device*, udev_device_unref, nullptr, d);
}

__attribute__((visibility("default"))) udev_device* udev_device_get_parent(udev_device* d) {
  if (const FakeDevice* f = fake(d)) return f->parent ? asDevice(f->parent) : nullptr;
  PASS(udev_device*, udev_device_get_parent, nullptr, d);
}

// Only the direct parent is offered. It is returned when subsystem equals its subsystem, for
// example "platform", and devtype is null; kParent has no parent and gives nullptr.
__attribute__((visibility("default"))) udev_device* udev_device_get_parent_with_subsystem_devtype(
    udev_device* d, const char* subsystem, const char* devtype) {
  if (const FakeDevice* f = fake(d)) {
    const FakeDevice* p = f->parent;
    return p && subsystem && std::strcmp(subsystem, p->subsystem) == 0 && !devtype ? asDevice(p) : nullptr;
  }
  PASS(udev_device*, udev_device_get_parent_with_subsystem_devtype, nullptr, d, subsystem, devtype);
}

// (void)f, expr evaluates expr with f in scope, yet keeps f used when expr ignores it, as in the
// nullptr fields.
#define FIELD(name, expr)                                                         \
  __attribute__((visibility("default"))) const char* name(udev_device* d) {      \
    if (const FakeDevice* f = fake(d)) return (void)f, expr;                      \
    PASS(const char*, name, nullptr, d);                                          \
  }
// Each line defines one exported getter. devpath is the syspath past its first four characters,
// "/sys", and sysnum is "0" for the three nodes and nullptr for the parent.
FIELD(udev_device_get_devnode, f->devnode)
FIELD(udev_device_get_sysname, f->sysname)
FIELD(udev_device_get_syspath, f->syspath)
FIELD(udev_device_get_subsystem, f->subsystem)
FIELD(udev_device_get_devpath, f->syspath + 4)
FIELD(udev_device_get_devtype, nullptr)
FIELD(udev_device_get_driver, nullptr)
FIELD(udev_device_get_action, nullptr)
FIELD(udev_device_get_sysnum, f->devnode ? "0" : nullptr)
#undef FIELD

__attribute__((visibility("default"))) const char* udev_device_get_property_value(udev_device* d, const char* key) {
  // Only the three nodes have properties; the parent, a null key and any unlisted key give
  // nullptr.
  if (const FakeDevice* f = fake(d)) {
    if (!key || !f->devnode) return nullptr;
    if (std::strcmp(key, "DVB_DEVICE_TYPE") == 0) return f->type;
    // Adapter and device numbers are both "0" for each node, matching the 0 in the sysnames.
    if (std::strcmp(key, "DVB_ADAPTER_NUM") == 0 || std::strcmp(key, "DVB_DEVICE_NUM") == 0) return "0";
    if (std::strcmp(key, "DEVNAME") == 0) return f->devnode;
    if (std::strcmp(key, "SUBSYSTEM") == 0) return f->subsystem;
    return nullptr;
  }
  PASS(const char*, udev_device_get_property_value, nullptr, d, key);
}

__attribute__((visibility("default"))) const char* udev_device_get_sysattr_value(udev_device* d, const char* attr) {
  if (fake(d)) return nullptr;
  PASS(const char*, udev_device_get_sysattr_value, nullptr, d, attr);
}

__attribute__((visibility("default"))) dev_t udev_device_get_devnum(udev_device* d) {
  // Major 212 with the row's minor for the nodes; the parent has no device number.
  if (const FakeDevice* f = fake(d)) return f->devnode ? makedev(212, f->minor) : 0;
  PASS(dev_t, udev_device_get_devnum, 0, d);
}

__attribute__((visibility("default"))) int udev_device_get_is_initialized(udev_device* d) {
  if (fake(d)) return 1;
  PASS(int, udev_device_get_is_initialized, 0, d);
}

__attribute__((visibility("default"))) udev* udev_device_get_udev(udev_device* d) {
  // Fake devices belong to no udev context and have no property, sysattr, devlink or tag lists.
  if (fake(d)) return nullptr;
  PASS(udev*, udev_device_get_udev, nullptr, d);
}

__attribute__((visibility("default"))) udev_list_entry* udev_device_get_properties_list_entry(udev_device* d) {
  if (fake(d)) return nullptr;
  PASS(udev_list_entry*, udev_device_get_properties_list_entry, nullptr, d);
}

__attribute__((visibility("default"))) udev_list_entry* udev_device_get_sysattr_list_entry(udev_device* d) {
  if (fake(d)) return nullptr;
  PASS(udev_list_entry*, udev_device_get_sysattr_list_entry, nullptr, d);
}

__attribute__((visibility("default"))) udev_list_entry* udev_device_get_devlinks_list_entry(udev_device* d) {
  if (fake(d)) return nullptr;
  PASS(udev_list_entry*, udev_device_get_devlinks_list_entry, nullptr, d);
}

__attribute__((visibility("default"))) udev_list_entry* udev_device_get_tags_list_entry(udev_device* d) {
  if (fake(d)) return nullptr;
  PASS(udev_list_entry*, udev_device_get_tags_list_entry, nullptr, d);
}

}  // extern "C"
