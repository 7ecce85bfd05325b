#include "emulator/window/box_tempo.h"

#include <algorithm>
#include <chrono>

#include "emulator/toolkit/emu.h"
#include "emulator/tuner/clock.h"

namespace win {

namespace {
int stepIndex(unsigned speed) {
  for (int i = 0; i < 4; ++i)
    if (BoxTempo::steps[i] == speed) return i;
  return 0;
}
// How long the box clock must stand still, at full speed, before it jumps to a timer.
constexpr auto kIdle = std::chrono::milliseconds(2);
// At a set speed, how often the clock follows the wall clock when no timer is due sooner
// (what reads the box clock sees it move with the wall clock).
constexpr std::chrono::microseconds kFollow{20000};
// At full speed without a running timer, how soon a newly started one is looked for.
constexpr std::chrono::microseconds kLookForTimer{20000};
}  // namespace

BoxTempo::BoxTempo(emu::VirtualClock& clock, unsigned speed) : clock_(clock) {
  clock_.setSpeed(speed);
  thread_ = std::thread([this] { tick(); });
}

BoxTempo::~BoxTempo() {
  {
    std::lock_guard<std::mutex> l(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BoxTempo::wake() {
  { std::lock_guard<std::mutex> l(mutex_); }
  changed_.notify_all();
}

void BoxTempo::tick() {
  uint64_t last = clock_.now();
  auto stillSince = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> l(mutex_);
  while (!stop_.load()) {
    // Paused: nothing moves until the pause ends (or the window goes).
    if (clock_.paused()) {
      changed_.wait(l);
      continue;
    }
    uint64_t due = emu::nextTimerDue();
    if (unsigned speed = clock_.speed()) {
      uint64_t now = clock_.follow();
      if (due <= now) emu::wakeLoop();
      // Until the next timer is due on the wall clock, at most a frame away (the box
      // time shown moves on meanwhile).
      auto wait = kFollow;
      if (due != UINT64_MAX && due > now)
        wait = std::min<std::chrono::microseconds>(wait, std::chrono::microseconds((due - now) / speed + 1));
      changed_.wait_for(l, wait);
      continue;
    }
    // Full speed: box time moves only by what the box does; when everyone waits for a
    // timer, the timer's moment comes at once. Without a timer running there is
    // nothing to jump to: look again a frame later.
    if (due == UINT64_MAX) {
      changed_.wait_for(l, kLookForTimer);
      continue;
    }
    changed_.wait_for(l, std::chrono::milliseconds(1));
    uint64_t now = clock_.now();
    auto wall = std::chrono::steady_clock::now();
    if (now != last) {
      last = now;
      stillSince = wall;
      if (due <= now) emu::wakeLoop();
      continue;
    }
    if (wall - stillSince < kIdle) continue;
    if (due > now) last = clock_.advanceTo(due);
    emu::wakeLoop();
    stillSince = wall;
  }
}

void BoxTempo::faster() {
  int i = stepIndex(speed());
  if (i < 3) setSpeed(steps[i + 1]);
}

void BoxTempo::slower() {
  int i = stepIndex(speed());
  if (i > 0) setSpeed(steps[i - 1]);
}

void BoxTempo::togglePause() {
  clock_.setPaused(!clock_.paused());
  wake();
}
void BoxTempo::setSpeed(unsigned speed) {
  clock_.setSpeed(speed);
  wake();
}
unsigned BoxTempo::speed() const { return clock_.speed(); }
bool BoxTempo::paused() const { return clock_.paused(); }

std::string BoxTempo::speedName(unsigned speed) { return speed ? "x" + std::to_string(speed) : "max"; }

std::string BoxTempo::label() const { return speedName(speed()) + (paused() ? " paused" : ""); }

}  // namespace win
