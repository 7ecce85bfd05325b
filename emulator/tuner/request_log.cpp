/*
 * Keeps request records behind one mutex, either in a vector or passed one at a time to a sink set
 * by streamTo. Each thread's request origin lives in a thread-local that RequestOriginScope swaps
 * in and restores.
 */
#include "emulator/tuner/request_log.h"

namespace emu {

namespace {
// Threads that never open a scope report Host.
thread_local RequestOrigin t_origin = RequestOrigin::Host;
}

const char* originName(RequestOrigin o) {
  switch (o) {
    case RequestOrigin::Device: return "device";
    case RequestOrigin::Frontend: return "frontend";
    case RequestOrigin::Host: return "host";
  }
  // Reached only for a value outside the enumerators, such as a cast integer.
  return "?";
}

void RequestLog::clear() {
  std::lock_guard<std::mutex> l(mutex_);
  records_.clear();
  // Resetting streamed_ makes size() read 0 after clear() even while a sink stays set.
  streamed_ = 0;
}

void RequestLog::add(const RequestRecord& r) {
  std::lock_guard<std::mutex> l(mutex_);
  if (sink_) {
    sink_(r);
    ++streamed_;
  } else {
    records_.push_back(r);
  }
}

void RequestLog::streamTo(std::function<void(const RequestRecord&)> sink) {
  std::lock_guard<std::mutex> l(mutex_);
  sink_ = std::move(sink);
}

std::vector<RequestRecord> RequestLog::records() const {
  std::lock_guard<std::mutex> l(mutex_);
  return records_;
}

void RequestLog::visit(const std::function<void(const RequestRecord&)>& f) const {
  std::lock_guard<std::mutex> l(mutex_);
  for (const RequestRecord& r : records_) f(r);
}

size_t RequestLog::size() const {
  std::lock_guard<std::mutex> l(mutex_);
  return records_.size() + streamed_;
}

// Saving the previous origin lets scopes nest: a Frontend scope inside a Device scope restores
// Device on exit.
RequestOriginScope::RequestOriginScope(RequestOrigin o) : previous_(t_origin) { t_origin = o; }
RequestOriginScope::~RequestOriginScope() { t_origin = previous_; }
RequestOrigin RequestOriginScope::current() { return t_origin; }

}  // namespace emu
