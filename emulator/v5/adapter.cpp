/*
 * Builds an emulated DVB adapter inside the host process on first use, and serves the device opens
 * and requests routed to it. The first adapter() call loads the scenario named in the environment
 * into a Box, applies fault rules, points the dish at a satellite, resets the frontend and makes a
 * folder tree. The result goes to g_adapter for the fork handlers and, atomically, to
 * adapterIfLoaded. nodeAt maps paths to nodes; openNode hands out one end of a Unix socket pair
 * and keeps the other as peer; request checks each code against its table row and the fault rules
 * before passing it to the frontend or demux handler.
 */
#include "emulator/v5/adapter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "emulator/scenario/error.h"
#include "emulator/scenario/loader.h"
#include "emulator/box/box.h"
#include "emulator/v5/fault_rules.h"
#include "emulator/v5/system.h"

namespace v5 {

namespace {

// Writes straight to descriptor 2, one write per line, and ignores the result.
void say(const std::string& line) {
  std::string text = "scrutafasci-v5: " + line + "\n";
  ssize_t ignored = ::write(2, text.data(), text.size());
  (void)ignored;
}

// An unset variable and an empty one are treated alike.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// A real folder tree /dev/dvb/adapter0/{frontend0,demux0,dvr0}, for programs that
// list the folders (opendir/readdir work on it natively).
std::string makeDevtree() {
  // An empty string comes back if mkdtemp fails. mkdir results go unchecked, so folders that
  // already exist are reused.
  std::string root;
  if (const char* given = env("SCRUTAFASCI_V5_DEVTREE")) {
    root = given;
  } else {
    char pattern[] = "/tmp/scrutafasci-v5-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    root = pattern;
  }
  std::string dir = root + "/dvb";
  mkdir(dir.c_str(), 0755);
  dir += "/adapter0";
  mkdir(dir.c_str(), 0755);
  for (const char* node : {"frontend0", "demux0", "dvr0"}) {
    // The nodes are empty files that exist only so that listings show them.
    int fd = sys::open((dir + "/" + node).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) sys::close(fd);
  }
  return root + "/dvb";
}

void atforkPrepare();
void atforkParent();
void atforkChild();

// Returns null when no scenario is named, or when loading throws. The error message goes to
// stderr.
Adapter* load() {
  const char* scenario_path = env("SCRUTAFASCI_V5_SCENARIO");
  if (!scenario_path) return nullptr;
  auto box = std::make_unique<emu::Box>();
  try {
    emu::Scenario s = emu::loadScenario(scenario_path);
    if (const char* root = env("SCRUTAFASCI_V5_ROOT")) box->setRoot(root);
    box->setLogSink(say);
    box->load(std::move(s));
  } catch (const std::exception& e) {
    say(e.what());
    return nullptr;
  }
  auto* a = new Adapter;   // never destroyed: calls may come during exit
  a->box = box.release();
  if (const char* faults = env("SCRUTAFASCI_V5_FAULTS")) {
    std::istringstream lines(faults);
    std::string rule, error;
    // One fault rule per line. Empty lines are skipped, and a bad rule is reported without
    // stopping the rest.
    while (std::getline(lines, rule))
      if (!rule.empty() && !addFaultRule(a->box->faults(), rule, &error)) say(error);
  }
  a->demod = std::make_unique<emu::Gen2Demod>(*a->box);
  a->scenario = &a->box->scenario();
  a->knobs = &a->box->knobs();
  a->clock = &a->box->clock();
  a->faults = &a->box->faults();
  // The dish looks at the chosen satellite while no DiSEqC command says otherwise.
  const emu::Scenario& sc = a->box->scenario();
  const emu::Satellite* sat = sc.satellites.empty() ? nullptr : &sc.satellites.front();
  // A position that matches no satellite gives null, and then no switch command is sent.
  if (const char* p = env("SCRUTAFASCI_V5_SATELLITE")) sat = sc.satelliteAt(std::atoi(p));
  if (sat) {
    // The last byte carries the satellite's port, shifted up two bits, over a fixed upper nibble.
    uint8_t cmd[4] = {0xE0, 0x10, 0x38, uint8_t(0xF0 | (sat->diseqc_port << 2))};
    a->demod->sendDiseqc(cmd, 4);
  }
  a->demod->setVoltage(0);
  resetFrontend(*a);
  a->box->clock().setRealtime(true);
  a->devtree = makeDevtree();
  a->ready = true;
  pthread_atfork(atforkPrepare, atforkParent, atforkChild);
  return a;
}

Adapter* g_adapter = nullptr;
std::atomic<Adapter*> g_loaded{nullptr};

// Holding the adapter mutex across fork means the child never inherits it half-changed.
void atforkPrepare() {
  if (g_adapter) g_adapter->mutex.lock();
}
void atforkParent() {
  if (g_adapter) g_adapter->mutex.unlock();
}
void atforkChild() {
  if (!g_adapter) return;
  // In the child, only the forking thread exists, so the feeder is marked as not running before
  // the mutex is released.
  g_adapter->feeder_running = false;   // threads do not survive a fork
  g_adapter->mutex.unlock();
}

}  // namespace

Adapter* adapter() {
  // A static local initialises once, even under concurrent callers. A failed load is kept as null,
  // so it is never retried.
  static Adapter* a = [] {
    Adapter* loaded = g_adapter = load();
    g_loaded.store(loaded, std::memory_order_release);
    return loaded;
  }();
  return a;
}

// Null until the first adapter() call finishes. This never triggers a load itself.
Adapter* adapterIfLoaded() { return g_loaded.load(std::memory_order_acquire); }

// strstr is a quick filter before the path is folded. under_dvb is set for anything under
// /dev/dvb, even paths that match none of the three nodes and so return None.
Node nodeAt(const char* path, bool* under_dvb) {
  *under_dvb = false;
  if (!path || std::strstr(path, "dvb") == nullptr) return Node::None;
  std::string p = emu::foldPath(path);
  if (p != "/dev/dvb" && p.rfind("/dev/dvb/", 0) != 0) return Node::None;
  *under_dvb = true;
  if (p == "/dev/dvb/adapter0/frontend0") return Node::Frontend;
  if (p == "/dev/dvb/adapter0/demux0") return Node::Demux;
  if (p == "/dev/dvb/adapter0/dvr0") return Node::Dvr;
  return Node::None;
}

Descriptor* find(Adapter& a, int fd) {
  auto it = a.open.find(fd);
  if (it == a.open.end()) return nullptr;
  struct stat st;
  // A different inode means the number now names another file. The stale entry and its peer are
  // dropped.
  if (fstat(fd, &st) != 0 || st.st_ino != it->second.inode) {   // closed behind our back, number reused
    sys::close(it->second.peer);
    a.open.erase(it);
    return nullptr;
  }
  return &it->second;
}

// Fault rules are checked by path first. A writable frontend open is refused with EBUSY while
// another writable frontend open exists. A second read-only DVR open is refused. Otherwise, one
// end of a new socket pair goes to the program, and the peer is kept nonblocking for the
// emulator's side.
int openNode(Adapter& a, Node node, int flags) {
  static const char* const paths[] = {"", "/dev/dvb/adapter0/frontend0", "/dev/dvb/adapter0/demux0",
                                      "/dev/dvb/adapter0/dvr0"};
  if (int e = a.box->faults().openError(paths[static_cast<int>(node)])) return -e;
  int access = flags & O_ACCMODE;
  std::vector<int> fds;
  // Keys are copied first, because find may erase stale entries from a.open during the scan.
  for (auto& entry : a.open) fds.push_back(entry.first);
  for (int fd : fds) {
    const Descriptor* other = find(a, fd);
    if (!other || other->node != node) continue;
    const Descriptor& d = *other;
    bool other_rw = (d.flags & O_ACCMODE) != O_RDONLY;
    if (node == Node::Frontend && access != O_RDONLY && other_rw) return -EBUSY;
    if (node == Node::Dvr && access == O_RDONLY && (d.flags & O_ACCMODE) == O_RDONLY) return -EBUSY;
  }
  int sv[2];
  // DVR uses a byte stream; the other nodes use sequenced packets, which keep each message whole.
  int type = (node == Node::Dvr ? SOCK_STREAM : SOCK_SEQPACKET) | SOCK_CLOEXEC;
  if (socketpair(AF_UNIX, type, 0, sv) != 0) return -errno;
  // The socket is created close-on-exec, and the flag is cleared only when the caller did not ask
  // for it. The peer always keeps it.
  if (!(flags & O_CLOEXEC)) fcntl(sv[0], F_SETFD, 0);
  if (flags & O_NONBLOCK) fcntl(sv[0], F_SETFL, O_NONBLOCK);
  fcntl(sv[1], F_SETFL, O_NONBLOCK);
  shutdown(sv[0], SHUT_WR);   // the program only reads
  Descriptor d;
  d.node = node;
  d.fd = sv[0];
  d.peer = sv[1];
  d.flags = flags;
  struct stat st;
  fstat(sv[0], &st);
  d.inode = st.st_ino;
  a.open[sv[0]] = d;
  startFeeder(a);
  return sv[0];
}

// Closes the peer too, when the descriptor is one of ours. Any descriptor is closed either way.
int closeNode(Adapter& a, int fd) {
  auto it = a.open.find(fd);
  if (it != a.open.end()) {
    sys::close(it->second.peer);
    a.open.erase(it);
  }
  return sys::close(fd) == 0 ? 0 : -errno;
}

// An unknown code, or one for another device, gives ENOTTY and is logged once per code.
// DMX_SET_BUFFER_SIZE is accepted on the DVR node and answered with 0. The checks then run in
// order: fault rule, write access on the frontend, and support.
int request(Adapter& a, int fd, unsigned long code, void* arg) {
  Descriptor* d = find(a, fd);
  if (!d) return -EBADF;
  const Request* r = requestByCode(code);
  bool dvr_buffer = d->node == Node::Dvr && r && std::strcmp(r->name, "DMX_SET_BUFFER_SIZE") == 0;
  if (!r || (r->device != d->node && !dvr_buffer)) {
    static std::set<unsigned long> logged;
    if (logged.insert(code).second) {
      char line[96];
      std::snprintf(line, sizeof line, "request 0x%08lx is unknown here: ENOTTY", code);
      say(line);
    }
    return -ENOTTY;
  }
  if (int e = a.box->faults().requestError(code)) return -e;
  if (d->node == Node::Frontend && r->writes && (d->flags & O_ACCMODE) == O_RDONLY) return -EPERM;
  if (!r->supported) return -EOPNOTSUPP;
  startFeeder(a);   // again after a fork
  if (dvr_buffer) return 0;
  return d->node == Node::Frontend ? frontendRequest(a, *d, code, arg) : demuxRequest(a, *d, code, arg);
}

}  // namespace v5
