// Stopping the heuristic search, which no settings window offers: its scan window is
// built here with search type 3 and left by a person (Ctrl-C or q in `run`, a time
// bound) while it searches the whole band.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "emulator/app/fronts/driver.h"
#include "emulator/app/fronts/scan_stopper.h"
#include "emulator/scenario/loader.h"
#include "scan/scan_fixture.h"

namespace {

using scantest::esiste;
using scantest::leggeFile;
using scantest::Parametri;

class HeuristicStop : public scantest::ScanTest {};

int skipEntries(const std::string& text) {
  int n = 0;
  std::regex entry("[0-9]+ [HV]"), line("[^\n]+");
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    if (std::regex_match(it->str(), entry)) ++n;
  return n;
}

double boxSeconds() { return double(emu::box().clock().now()) / 1e6; }

TEST_F(HeuristicStop, LeavingMidBandEndsTheScanWithinOneStepAndAddsNoSkip) {
  carica(emu::loadScenario(emu::builtinScenarioPath()));
  Parametri p;
  p.tipo = RICERCA_EURISTICA;
  p.freqStart = 10700;
  p.freqEnd = 12750;
  p.srStart = 2000;
  p.srEnd = 45000;   // hundreds of rates at each frequency: the band takes hours of box time
  scan4transp& w = finestra(p);
  ASSERT_FALSE(esiste(file("scrutafasci.skip")));

  constexpr double kAskAtBoxS = 3000;   // the time bound the person set
  std::atomic<bool> done{false};
  std::atomic<bool> left{false};
  int freqAsked = 0;
  double boxAsked = 0;
  std::thread person([&] {
    app::Driver d(done);
    d.waitFor([] { return boxSeconds() > kAskAtBoxS; }, 120, 1);
    freqAsked = std::atoi(d.textOf("lFrequenzaValore").c_str());
    boxAsked = boxSeconds();
    app::leaveAsAPerson(d, nullptr, 30);
    left = d.pluginDone();
    // A stopper that failed: end the window anyway, so that the test ends.
    for (int i = 0; i < 400 && !done; ++i) {
      emu::postKey("exit");
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (!done) emu::post([&] {
        if (!done && w.isInExec()) w.close(0);
      });
  });
  w.Exec();
  done = true;
  person.join();
  svuotaCoda();
  const double boxEnd = boxSeconds();

  std::printf("heuristic stopped: asked at %d MHz after %.0f s of box time, ended at %d MHz after %.1f s more\n",
              freqAsked, boxAsked, w.freqCorrente, boxEnd - boxAsked);
  EXPECT_TRUE(left) << "the window was still open 30 s after the person began to leave";
  ASSERT_GT(freqAsked, p.freqStart) << "the scan had not begun";
  // Within one step of the frequency shown when asked (the heuristic steps 3 MHz, a
  // best-rate sweep and ten samples at most beyond).
  EXPECT_LE(w.freqCorrente, freqAsked + 3 + 10);
  EXPECT_LT(w.freqCorrente, p.freqEnd);
  // The partial scan wrote its files, and nothing joined the skip list.
  ASSERT_TRUE(esiste(file("scrutafasci.skip")));
  EXPECT_EQ(skipEntries(leggeFile(file("scrutafasci.skip"))), 0) << leggeFile(file("scrutafasci.skip"));
  EXPECT_EQ(w.inScansione, 0);
}

}  // namespace
