// Stops a running scan as a person who wants it stopped would: the close request
// (exit) is given only where the plug-in takes it as a stop, between two candidates,
// and never where it would only skip a candidate or wait unheard for the next one.
//
// Where the scan stands is read from the box itself: the box is held at its next
// request (the scan then stands still between two requests), the status line is
// read, and the key is given or not before the box moves on. The questions the
// request brings up are answered by the caller (skip: no; stop: yes).
#pragma once
#include <functional>
#include <string>

#include "emulator/app/fronts/driver.h"

namespace app {

// The status lines at which a close request ends the scan: the plain search, the
// measuring between candidates, and the by-AGC sweep (where it skips the candidate
// and the skip question follows; the next request then ends the scan).
bool closeRequestStopsAt(const std::string& status);

class ScanStopper {
public:
  explicit ScanStopper(Driver& d) : d_(d) {}
  // One look at the scan, at most boundS of wall time: gives the close request when
  // the scan stands where it is taken, then waits until it has been seen to act (a new
  // status, a message box, the scan window gone). True when the request was given.
  bool poke(double boundS = 0.5);
  int given() const { return given_; }

private:
  Driver& d_;
  int given_ = 0;
};

// The key a person stopping gives a message box: no to the skip question (nothing joins
// the skip list), yes to stopping the scan, OK to anything else.
const char* stoppingAnswer(const std::string& caption);

// Leaves the plug-in the way a user would: a running scan is stopped where a close
// request stops it, boxes in the way are answered, then exit until the plug-in returns
// (at most boundS of wall time). Each step waits for what the box does next, not for a
// fixed time. afterFirstPress runs once the plug-in has been asked to leave.
void leaveAsAPerson(Driver& d, const std::function<void()>& afterFirstPress, double boundS = 60);

}  // namespace app
