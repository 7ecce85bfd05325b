/*
 * Builds the front that presses the remote's keys during a command, and holds the fronts
 * themselves. chooseFront picks the autopilot when a scan is given, otherwise the terminal or the
 * key script; for those two it wraps the front in WindowLinked when a window is open. With a scan,
 * the window reaches the autopilot through its hooks instead. Each front runs drive once on the
 * driver's thread and reports through references it was handed: ScriptState for the script and
 * terminal, AutopilotOutcome for the autopilot. Because the fronts keep references rather than
 * copies, those objects and the options must outlive the front.
 */
#include "emulator/app/fronts/front.h"

#include "emulator/app/messages.h"
#include "emulator/window/window_front.h"

namespace app {

// Only a failure touches the state, so a success leaves any earlier status as it was.
void shootScreen(Driver& d, const std::string& file, ScriptState& st) {
  std::string err;
  if (!d.screenshot(file, &err)) {
    say("screenshot %s failed: %s", file.c_str(), err.c_str());
    st.status = kExitFailure;
  }
}

namespace {

// Replays the parsed steps in order and stops at the first failing one, leaving the reason in
// st_.status. Steps left over once the plug-in has returned are not run.
class KeyScriptFront : public Front {
public:
  KeyScriptFront(std::vector<ScriptStep> steps, const RunOptions& o, ScriptState& st)
      : steps_(std::move(steps)), o_(o), st_(st) {}

  void drive(Driver& d) override {
    for (const ScriptStep& s : steps_) {
      if (d.pluginDone()) {
        say("the plug-in returned before the end of the key script");
        return;
      }
      switch (s.kind) {
        case ScriptStep::Key:
          // A key the loop did not handle counts as a timeout only while the plug-in still runs. A
          // key lost because the plug-in returned just then is caught by the pluginDone check at
          // the next step instead.
          if (!d.press(s.key) && !d.pluginDone()) {
            say("key %s was not handled in time", s.name.c_str());
            st_.status = kExitTimeout;
            return;
          }
          break;
        case ScriptStep::Wait:
          d.sleepMs(s.waitMs);
          break;
        case ScriptStep::Until: {
          // A step's own bound wins: until:"Done":30 waits 30 s, while plain until:Done waits
          // o_.until_bound_s.
          double bound = s.boundS > 0 ? s.boundS : o_.until_bound_s;
          if (!d.waitFor([&] { return d.textOnScreen(s.name); }, bound)) {
            say("\"%s\" did not appear on screen within %.0f s", s.name.c_str(), bound);
            st_.status = kExitTimeout;
            return;
          }
          break;
        }
        case ScriptStep::Shot:
          // shotTaken is set for a bare shot whether or not the write succeeded; a failed write
          // shows only in status.
          shootScreen(d, s.name.empty() ? o_.screenshot : s.name, st_);
          if (s.name.empty()) st_.shotTaken = true;
          break;
      }
    }
  }

private:
  std::vector<ScriptStep> steps_;
  // The options and the state belong to the caller and must outlive the front.
  const RunOptions& o_;
  ScriptState& st_;
};

class TerminalKeysFront : public Front {
public:
  TerminalKeysFront(TerminalFrontOptions o, ScriptState& st) : o_(std::move(o)), st_(st) {}
  void drive(Driver& d) override {
    // Only a false result from runTerminalFront marks the run failed.
    if (!runTerminalFront(d, o_)) st_.status = kExitFailure;
  }

private:
  TerminalFrontOptions o_;
  ScriptState& st_;
};

// Hands the whole drive to an Autopilot built on this driver and stores its result in the caller's
// outcome.
class AutopilotFront : public Front {
public:
  AutopilotFront(const ScanOptions& o, AutopilotHooks hooks, AutopilotOutcome& out)
      : o_(o), hooks_(std::move(hooks)), out_(out) {}
  void drive(Driver& d) override {
    Autopilot pilot(d, o_, hooks_);
    out_ = pilot.run();
  }

private:
  const ScanOptions& o_;
  AutopilotHooks hooks_;
  AutopilotOutcome& out_;
};

// After the front's own part, `run` with a window waits until the plug-in returns by
// itself or the window is closed (the autopilot watches the close itself).
class WindowLinked : public Front {
public:
  WindowLinked(std::unique_ptr<Front> inner, win::WindowFront& window) : inner_(std::move(inner)), window_(window) {}
  void drive(Driver& d) override {
    inner_->drive(d);
    // With a bound of 1e9 s, the wait ends only on a close request or when the plug-in returns,
    // polling every 10 ms.
    d.waitFor([&] { return window_.closeRequested(); }, 1e9, 10);
  }

private:
  std::unique_ptr<Front> inner_;
  win::WindowFront& window_;
};

}  // namespace

// c is taken by value so that its script, terminal options and hooks can be moved out. The
// pointers used by the chosen branch are dereferenced and must point at live objects.
std::unique_ptr<Front> chooseFront(FrontChoice c) {
  if (c.scan) {
    if (c.window) {
      win::WindowFront* w = c.window;
      // These hooks let the autopilot watch the window itself, which is why a scan front is not
      // wrapped in WindowLinked. They capture the raw pointer, so the window must outlive the
      // front.
      c.hooks.closeRequested = [w] { return w->closeRequested(); };
      c.hooks.windDown = [w] { w->windDown(); };
    }
    return std::make_unique<AutopilotFront>(*c.scan, std::move(c.hooks), *c.outcome);
  }
  std::unique_ptr<Front> f;
  if (c.terminal) f = std::make_unique<TerminalKeysFront>(std::move(c.terminalOptions), *c.scriptState);
  else f = std::make_unique<KeyScriptFront>(std::move(c.script), *c.run, *c.scriptState);
  if (c.window) f = std::make_unique<WindowLinked>(std::move(f), *c.window);
  return f;
}

}  // namespace app
