/*
 * Holds the failure rules that tests or the command line set and answers the device layer's
 * queries about them, all under one mutex so rules can change while the box runs. Rules arrive
 * either through the typed setters or as text through add(), which parses a rule and calls the
 * matching setter. Query methods such as requestError, killsAt and statusRead also count calls or
 * use up a budget, so each call to them changes later answers. clear() drops every rule, counter
 * and refused-write record.
 */
#include "emulator/tuner/fault_plan.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "emulator/tuner/request_table.h"
#include "host/dvbapi/frontend.h"
#include "host/dvbapi/sec.h"

namespace emu {

namespace {
struct ErrnoName { const char* name; int value; };
const ErrnoName kErrnos[] = {
    {"EPERM", EPERM},   {"ENOENT", ENOENT}, {"EIO", EIO},       {"ENXIO", ENXIO},
    {"EBADF", EBADF},   {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}, {"EACCES", EACCES},
    {"EBUSY", EBUSY},   {"EEXIST", EEXIST}, {"ENODEV", ENODEV}, {"EINVAL", EINVAL},
    {"EMFILE", EMFILE}, {"ENOSPC", ENOSPC}, {"EROFS", EROFS},   {"ETIMEDOUT", ETIMEDOUT},
    {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOTTY", ENOTTY},
};

// Accepts only a complete unsigned decimal: an empty string, trailing characters, an out-of-range
// value (errno set) or a leading minus all return false. Zero is accepted, and callers that need a
// call number reject it themselves.
bool parseCount(const std::string& s, uint64_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno || *end || s[0] == '-') return false;
  *out = v;
  return true;
}

// "NAME" or a number.
bool parseErrno(const std::string& s, int* out) {
  // Names are tried first; errnoFromName returns -1 for an unknown name, so anything not positive
  // falls through to the number form.
  int e = errnoFromName(s);
  if (e > 0) {
    *out = e;
    return true;
  }
  uint64_t v = 0;
  // Numeric errnos are taken only in 1..4095; "0" or "5000" fails, so no rule can carry err 0.
  if (!parseCount(s, &v) || v == 0 || v > 4095) return false;
  *out = static_cast<int>(v);
  return true;
}
}  // namespace

// Linear search of kErrnos by exact, case-sensitive name, for example "EIO" gives EIO.
int errnoFromName(const std::string& name) {
  for (const auto& e : kErrnos)
    if (name == e.name) return e.value;
  return -1;
}

const char* requestName(unsigned long request) {
  const RequestRow* r = requestRow(request);
  return r ? r->name : nullptr;
}

// Returns 0 for an unknown name, which add() takes as "unknown request".
unsigned long requestFromName(const std::string& name) {
  const RequestRow* r = requestRow(name);
  return r ? r->code : 0;
}

void FaultPlan::failOpen(const std::string& path, int err) {
  std::lock_guard<std::mutex> l(mutex_);
  // An err of 0 removes the rule for the path instead of storing it.
  if (err)
    open_errors_[path] = err;
  else
    open_errors_.erase(path);
}

void FaultPlan::failRequest(unsigned long request, uint64_t nth, uint64_t count, int err) {
  std::lock_guard<std::mutex> l(mutex_);
  // The rule starts with seen 0, so nth counts calls from now on, and nth 0 is treated as 1, the
  // next call.
  request_rules_.push_back({request, nth == 0 ? 1 : nth, count, err, 0});
}

void FaultPlan::failSecSequence(int err) {
  std::lock_guard<std::mutex> l(mutex_);
  sec_error_ = err;
}

void FaultPlan::setReadOnlyPlugins(int err) {
  std::lock_guard<std::mutex> l(mutex_);
  readonly_error_ = err;
}

void FaultPlan::killAt(const std::string& path, uint64_t nth) {
  std::lock_guard<std::mutex> l(mutex_);
  // Setting a path again replaces its call number and restarts its access count at 0.
  kills_[path] = {nth == 0 ? 1 : nth, 0};
}

void FaultPlan::failReadAfter(const std::string& path, uint64_t bytes, int err) {
  std::lock_guard<std::mutex> l(mutex_);
  if (err)
    read_faults_[path] = {bytes, err};
  else
    read_faults_.erase(path);
}

void FaultPlan::dropLocks(uint64_t count) {
  std::lock_guard<std::mutex> l(mutex_);
  locks_to_drop_ = count;
}

void FaultPlan::clear() {
  std::lock_guard<std::mutex> l(mutex_);
  locks_to_drop_ = 0;
  open_errors_.clear();
  request_rules_.clear();
  calls_.clear();
  kills_.clear();
  read_faults_.clear();
  sec_error_ = 0;
  readonly_error_ = 0;
  refused_writes_.clear();
}

void FaultPlan::noteRefusedWrite(const std::string& box_path, int err) {
  std::lock_guard<std::mutex> l(mutex_);
  // Only the first error per box path is kept; later reports for the same path are ignored.
  for (const auto& r : refused_writes_)
    if (r.first == box_path) return;
  refused_writes_.emplace_back(box_path, err);
}

std::vector<std::pair<std::string, int>> FaultPlan::refusedWrites() const {
  std::lock_guard<std::mutex> l(mutex_);
  return refused_writes_;
}

bool FaultPlan::add(const std::string& rule, std::string* error) {
  // The message quotes the whole rule text as the caller passed it.
  auto fail = [&](const std::string& why) {
    if (error) *error = "fault \"" + rule + "\": " + why;
    return false;
  };
  std::string head = rule, value;
  // Splits at the last '=', so "open:/a=b=EIO" has the head "open:/a=b" and the value "EIO"; a
  // rule with no '=' keeps an empty value.
  size_t eq = rule.rfind('=');
  if (eq != std::string::npos) {
    head = rule.substr(0, eq);
    value = rule.substr(eq + 1);
  }
  int err = 0;
  if (head.rfind("open:", 0) == 0) {
    std::string path = head.substr(5);
    if (path.empty() || path[0] != '/') return fail("the path must be absolute");
    // An open rule has no default errno: an empty value fails here.
    if (!parseErrno(value, &err)) return fail("needs =ERRNO, e.g. =ENOENT");
    failOpen(path, err);
    return true;
  }
  if (head.rfind("request:", 0) == 0) {
    // Example: "request:FE_READ_STATUS@3x2=EBUSY" gives name FE_READ_STATUS, nth 3 and count 2, so
    // calls 3 and 4 fail; "@3" alone gives count 1, and "x0" makes it fail for ever.
    std::string rule = head.substr(8);
    uint64_t nth = 1, count = 1;
    size_t at = rule.find('@');
    std::string name = rule.substr(0, at);
    if (at != std::string::npos) {
      std::string when = rule.substr(at + 1);
      size_t x = when.find('x');
      if (!parseCount(when.substr(0, x), &nth) || nth == 0) return fail("bad call number after @");
      if (x != std::string::npos && !parseCount(when.substr(x + 1), &count))
        return fail("bad call count after x");
    }
    unsigned long req = requestFromName(name);
    if (!req) return fail("unknown request " + name);
    err = EIO;
    if (!value.empty() && !parseErrno(value, &err)) return fail("bad errno " + value);
    failRequest(req, nth, count, err);
    return true;
  }
  if (head == "sec") {
    err = EIO;
    if (!value.empty() && !parseErrno(value, &err)) return fail("bad errno " + value);
    failSecSequence(err);
    return true;
  }
  // A kill rule takes no value; with "=..." it matches no branch and ends at the final failure
  // message.
  if (head.rfind("kill:", 0) == 0 && value.empty()) {
    std::string path = head.substr(5);
    uint64_t nth = 1;
    size_t at = path.find('@');
    if (at != std::string::npos) {
      if (!parseCount(path.substr(at + 1), &nth) || nth == 0) return fail("bad access number after @");
      path.resize(at);
    }
    if (path.empty() || path[0] != '/') return fail("the path must be absolute");
    killAt(path, nth);
    return true;
  }
  if (head.rfind("read:", 0) == 0) {
    std::string path = head.substr(5);
    // Without "@N" the byte count stays 0, so reads fail from the first byte.
    uint64_t bytes = 0;
    size_t at = path.find('@');
    if (at != std::string::npos) {
      if (!parseCount(path.substr(at + 1), &bytes)) return fail("bad byte count after @");
      path.resize(at);
    }
    if (path.empty() || path[0] != '/') return fail("the path must be absolute");
    err = EIO;
    if (!value.empty() && !parseErrno(value, &err)) return fail("bad errno " + value);
    failReadAfter(path, bytes, err);
    return true;
  }
  if (head == "readonly") {
    err = EROFS;
    if (!value.empty() && !parseErrno(value, &err)) return fail("bad errno " + value);
    // A read-only folder is modelled only with these two errors, so any other errno is refused.
    if (err != EROFS && err != EACCES) return fail("a read-only folder fails with EROFS or EACCES");
    setReadOnlyPlugins(err);
    return true;
  }
  return fail("expected open:PATH=ERRNO, request:NAME@NxK[=ERRNO], sec[=ERRNO], readonly[=ERRNO], kill:PATH[@N] "
              "or read:PATH[@N][=ERRNO]");
}

int FaultPlan::openError(const std::string& box_path) const {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = open_errors_.find(box_path);
  return it == open_errors_.end() ? 0 : it->second;
}

int FaultPlan::requestError(unsigned long request) {
  std::lock_guard<std::mutex> l(mutex_);
  int err = 0;
  // Every call is counted in calls_, whether or not a rule fails it.
  ++calls_[request];
  // Every matching rule counts the call, but the first rule that fires decides the errno; a later
  // matching rule still advances its own count.
  for (auto& r : request_rules_) {
    if (r.request != request) continue;
    uint64_t call = ++r.seen;
    if (call >= r.nth && (r.count == 0 || call < r.nth + r.count) && !err) err = r.err;
  }
  // The SEC rule applies only when no request rule already failed the call.
  if (!err && request == SEC_SEND_SEQUENCE) err = sec_error_;
  return err;
}

bool FaultPlan::killsAt(const std::string& box_path) {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = kills_.find(box_path);
  // True only at exactly the nth access; the count keeps rising afterwards, so later accesses
  // return false.
  return it != kills_.end() && ++it->second.second == it->second.first;
}

bool FaultPlan::readFault(const std::string& box_path, uint64_t* bytes, int* err) const {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = read_faults_.find(box_path);
  if (it == read_faults_.end()) return false;
  *bytes = it->second.first;
  *err = it->second.second;
  return true;
}

uint64_t FaultPlan::calls(unsigned long request) const {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = calls_.find(request);
  return it == calls_.end() ? 0 : it->second;
}

uint32_t FaultPlan::statusRead(uint32_t status) {
  std::lock_guard<std::mutex> l(mutex_);
  // Only status words that carry FE_HAS_LOCK use up the budget, so unlocked reads leave it
  // untouched.
  if (!(status & FE_HAS_LOCK) || locks_to_drop_ == 0) return status;
  --locks_to_drop_;
  return status & ~uint32_t(FE_HAS_SYNC | FE_HAS_LOCK);
}

int FaultPlan::readOnlyPlugins() const {
  std::lock_guard<std::mutex> l(mutex_);
  return readonly_error_;
}

}  // namespace emu
