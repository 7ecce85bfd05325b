/*
 * Maps box paths under /var/tuxbox into a per-user root folder, owns the process-wide Box with its
 * scenario, knobs, clock and tuner, routes device log lines, and fills in missing Es/N0 values
 * from the scenario's seed. load applies the scenario's knobs, then draws Es/N0, then points the
 * tuner at the new scenario before the old one is dropped, then tunes. boxPath folds a path
 * lexically and keeps it only when it lies under the box folder; mapPath prefixes that with
 * root(), which is filled lazily under its mutex.
 */
#include "emulator/box/box.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emulator/box/say.h"
#include "emulator/tuner/prng.h"

namespace emu {

namespace {
// Takes XDG_STATE_HOME, then HOME, each only when absolute; a relative value falls through to the
// next choice, and the last resort is a fixed folder under /tmp.
std::string defaultRoot() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/scrutafasci";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/scrutafasci";
  return "/tmp/scrutafasci-state";
}

// Creates each prefix ending at a slash or at the path's end, like mkdir -p: "/a/b" tries "/a"
// then "/a/b". EEXIST is tolerated at every level, so a file standing in the way is caught only by
// the final stat.
bool makeDirs(const std::string& path) {
  std::string part;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // Set by hand so the caller reads a meaningful errno here too, as it does after a failing
    // mkdir.
    errno = ENOTDIR;
    return false;
  }
  return true;
}

constexpr const char kBoxFolder[] = "/var/tuxbox";
}  // namespace

// Splits on runs of slashes; ".." at the top is dropped rather than refused, so
// "/../var/./tuxbox//x" folds to "/var/tuxbox/x". Null or relative input gives an empty string;
// folding everything away gives "/".
std::string foldPath(const char* path) {
  if (!path || path[0] != '/') return std::string();
  std::vector<std::string> parts;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* s = p;
    while (*p && *p != '/') ++p;
    std::string part(s, p);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string Box::boxPath(const char* path) {
  if (!path || path[0] != '/') return std::string();
  // Fast path: most paths are nowhere near the box folder.
  if (std::strstr(path, "tuxbox") == nullptr) return std::string();
  std::string f = foldPath(path);
  size_t n = sizeof kBoxFolder - 1;
  // n is 11 for "/var/tuxbox"; requiring a slash or the end right after it keeps "/var/tuxboxes"
  // out.
  if (f.compare(0, n, kBoxFolder) == 0 && (f.size() == n || f[n] == '/')) return f;
  return std::string();
}

// tuner_ takes clock_ and knobs_ by reference, which works because both are declared before it;
// the reset points it at the empty default scenario.
Box::Box() : scenario_(std::make_shared<Scenario>()), tuner_(clock_, knobs_) {
  tuner_.reset(scenario_.get());
}

void Box::load(Scenario s) {
  // The scenario's knobs first: its Es/N0 draws read them.
  for (const auto& [name, value] : s.knobs) {
    std::string why;
    if (!setKnob(knobs_, name, value, &why)) log("scenario knob " + name + " " + why + ": left as it was");
  }
  assignEsNo(s, knobs_);
  auto next = std::make_shared<const Scenario>(std::move(s));
  tuner_.reset(next.get());
  // The old scenario is dropped only now that the tuner no longer points into it.
  scenario_ = next;
  const Tuned& t = scenario_->tuned;
  // A zero frequency means the scenario sets no initial tuning, so no tune is made.
  if (t.frequency_khz) {
    TuneRequest r;
    r.orbital_position = t.orbital_position;
    r.frequency_khz = t.frequency_khz;
    r.polarisation = t.polarisation;
    r.symbol_rate = t.symbol_rate;
    tuner_.tune(r);
  }
}

std::string Box::root() const {
  std::lock_guard<std::mutex> l(root_mutex_);
  // Filled on first use, so a setRoot before that wins; the members are mutable so this const
  // method can fill them.
  if (root_.empty()) root_ = defaultRoot();
  return root_;
}

void Box::setRoot(const std::string& dir) {
  // Trailing slashes are trimmed, "/x//" becoming "/x"; a lone "/" stays.
  std::string r = dir;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  std::lock_guard<std::mutex> l(root_mutex_);
  root_ = r;
}

bool Box::makePluginsFolder(const std::string& root) { return makeDirs(root + "/var/tuxbox/plugins"); }

bool Box::mapPath(const char* path, std::string* out) const {
  std::string b = boxPath(path);
  if (b.empty()) return false;
  *out = root() + b;
  return true;
}

void Box::setLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> l(log_mutex_);
  log_sink_ = std::move(sink);
}

void Box::log(const std::string& line) {
  // The sink is called with the lock held, so lines from two threads never interleave; a sink must
  // not call log itself.
  std::lock_guard<std::mutex> l(log_mutex_);
  if (log_sink_)
    log_sink_(line);
  else
    say("%s", line.c_str());
}

Box& box() {
  static Box* b = new Box;   // never destroyed: the seam may run during exit
  return *b;
}

void assignEsNo(Scenario& s, const Knobs& k) {
  // Dish gain relative to the reference, e.g. a 120 cm dish against 60 cm gives about +6.02 dB.
  double dish_db = s.dish_cm > 0 ? 20 * std::log10(s.dish_cm / k.dish_reference_cm) : 0;
  for (Satellite& sat : s.satellites) {
    for (Carrier& c : sat.carriers) {
      if (c.esno_given) continue;
      // Adding 10000 keeps orbital positions above -10000 non-negative before the unsigned cast.
      uint64_t h = hashOf({s.seed, 0xE5E5ull, static_cast<uint64_t>(sat.orbital_position + 10000),
                           c.frequency_khz, static_cast<uint64_t>(c.polarisation)});
      // The clamp acts before the backoff and the dish gain, so the final value can leave the
      // min..max range.
      double full = std::clamp(k.esno_mean_db + k.esno_sd_db * gaussianOf(h), k.esno_min_db, k.esno_max_db);
      if (!c.listed)
        full -= k.feed_backoff_min_db + (k.feed_backoff_max_db - k.feed_backoff_min_db) * unitOf(mix64(h));
      c.esno_db = full + dish_db;
    }
  }
}

}  // namespace emu
