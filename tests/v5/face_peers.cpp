// Debian's DVB programs, unmodified, on the emulated satellite through `attach`:
// dvbv5-scan, dvbv5-zap, dvb-fe-tool and VDR, each compared with what the scenario
// holds. Plain builds only: the preloaded library is not instrumented and the
// programs are not (see tests/CMakeLists.txt).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "emulator/scenario/lists.h"
#include "emulator/scenario/loader.h"
#include "emulator/box/box.h"
#include "emulator/tuner/gen2_demod.h"

namespace {

// kEmu runs the emulator; kBuiltin is the scenario that both attach and the tests' own
// expectations load, so the programs and the checks see the same satellites.
const std::string kEmu = SCRUTA_EMU_PATH;
const std::string kBuiltin = SCRUTA_SOURCE_DIR "/scenarios/builtin.toml";

// run fills status with the exit code, or 128 plus the signal number when a signal ended the
// process.
struct Outcome {
  int status = -1;
  // run sets this whenever a signal ended the process, so the time-out's SIGKILL sets it too.
  bool crashed = false;   // ended by a signal it did not ask for (we kill only on time-out)
  std::string output;
  double seconds = 0;
};

// A file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The pid keeps parallel test processes apart, and rm -rf first clears files a previous run may
// have left; the function throws when the shell command fails.
std::string tempDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "v5peers-" + name + "-" + std::to_string(getpid());
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make " + dir);
  return dir;
}

// Starts argv with stdout into log and stderr too, or into errors when given; the process id.
pid_t start(const std::vector<std::string>& argv, const std::string& log, const std::string& errors = "") {
  // The child redirects its streams and execs; the parent only returns the pid.
  pid_t pid = fork();
  if (pid == 0) {
    // Makes the child the leader of its own process group, so run and the VDR test can signal -pid
    // and reach everything it starts.
    setpgid(0, 0);
    // Both files are truncated, so a log holds only this run.
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    if (errors.empty()) {
      dup2(fd, 2);
    } else {
      int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
    }
    // Standard input from /dev/null: a program that reads input sees end of file instead of
    // waiting.
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH for argv[0].
    execvp(args[0], args.data());
    // Reached only when exec fails; 127 is the shell's status for a command not found, and _exit
    // skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  return pid;
}

// Runs argv to its end, killing it (and what it started) after timeout_s.
Outcome run(const std::vector<std::string>& argv, int timeout_s, const std::string& log,
            const std::string& errors = "") {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = start(argv, log, errors);
  Outcome r;
  int status = 0;
  // Polls every 50 ms rather than blocking, so the time-out can be checked.
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(timeout_s)) {
      // Kills the whole process group, then reaps the child so no zombie is left.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // For example, a time-out's SIGKILL (9) gives status 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.crashed = WIFSIGNALED(status);
  // Only the log is read back; when errors was given, stderr stays in that file.
  r.output = slurp(log);
  return r;
}

// True when the shell finds the program on PATH.
bool have(const char* program) {
  std::string cmd = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// For example, attach({"dvb-fe-tool"}, {"--fault", "x"}) gives kEmu attach --scenario kBuiltin
// --fault x -- dvb-fe-tool; the "--" keeps the program's arguments apart from the emulator's
// options.
std::vector<std::string> attach(std::vector<std::string> program, const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {kEmu, "attach", "--scenario", kBuiltin};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("--");
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

// The universal LNB's intermediate frequency of a dish frequency.
uint32_t ifOf(uint32_t khz) { return khz >= 11700000 ? khz - 10600000 : khz - 9750000; }

// libdvbv5's EXTENDED LNB is the universal one over the whole Ku band (10.7-12.75 GHz,
// LO 9.75/10.6 GHz, switching at 11.7 GHz); its UNIVERSAL stops at 10.8 and 12.7 GHz.
// Which carriers of the satellite the v5 demodulator locks when tuned as DVB-S2 on their
// own frequency and rate: the one lock rule, asked of a box of its own.
std::vector<bool> lockable(const emu::Scenario& scenario, int satellite) {
  // A Box of its own, so the probing's tuning and clock advances touch no other box.
  emu::Box box;
  box.load(scenario);
  emu::Gen2Demod demod(box);
  const emu::Satellite& sat = scenario.satellites[size_t(satellite)];
  // The satellite's switch port goes into bits 2 and 3 of the fourth byte; port 2 gives 0xF8.
  uint8_t port[4] = {0xE0, 0x10, 0x38, uint8_t(0xF0 | (sat.diseqc_port << 2))};
  demod.sendDiseqc(port, 4);
  std::vector<bool> out;
  for (const emu::Carrier& c : sat.carriers) {
    // 18 V for horizontal and 13 V for vertical; the tone is on from 11.7 GHz up, the same switch
    // point ifOf uses, so IF and band agree.
    demod.setVoltage(c.polarisation == emu::Polarisation::Horizontal ? 18 : 13);
    demod.setTone(c.frequency_khz >= 11700000);
    emu::Gen2Tuning t;
    // Every carrier is tuned as DVB-S2, whatever its own system.
    t.system = emu::DeliverySystem::DvbS2;
    t.if_khz = ifOf(c.frequency_khz);
    t.symbol_rate = c.symbol_rate;
    demod.tune(t);
    // Lets the box clock run before read(), so lock is judged after the wait and not at the moment
    // of tuning.
    box.clock().advance(5000000);
    // out[i] belongs to sat.carriers[i]; compareWithScenario and the tests index it that way.
    out.push_back(demod.read().lock);
  }
  return out;
}

using ServiceSet = std::set<std::pair<int, std::string>>;   // id, name (the file has no provider)

// Provider is left out, because the dvbv5 channel file has none; equal pairs collapse.
ServiceSet servicesOf(const emu::Carrier& c) {
  ServiceSet s;
  for (const emu::Service& x : c.services) s.insert({x.service_id, x.name});
  return s;
}

// dvbv5-scan prints "Service NAME, provider PROVIDER: KIND" for every service it reads
// from an SDT; its channel file keeps no provider.
std::multiset<std::pair<std::string, std::string>> providersInLog(const std::string& log) {
  std::multiset<std::pair<std::string, std::string>> out;
  std::stringstream ss(log);
  std::string line;
  while (std::getline(ss, line)) {
    // Only lines starting with "Service " are read.
    if (line.rfind("Service ", 0) != 0) continue;
    // rfind takes the last ", provider " and the last ": ", so a comma in the name does not cut
    // it; for example, "Service A, B, provider P: tv" gives ("A, B", "P").
    size_t comma = line.rfind(", provider ");
    size_t colon = line.rfind(": ");
    // Skips lines that lack either marker or have the ": " before the provider marker.
    if (comma == std::string::npos || colon == std::string::npos || colon < comma) continue;
    // 11 is the length of ", provider ".
    std::string provider = line.substr(comma + 11, colon - comma - 11);
    if (provider == "(null)") provider.clear();   // how it prints an SDT entry without a provider
    // A multiset, so a service printed more than once is counted each time.
    out.insert({line.substr(8, comma - 8), provider});
  }
  return out;
}

// Whole MHz, truncated, then the polarisation letter: 11836500 kHz gives "11836" and the letter.
std::string key(const emu::Carrier& c) {
  return std::to_string(c.frequency_khz / 1000) + emu::polarisationLetter(c.polarisation);
}

// Compares a dvbv5-scan output file with the satellite's carriers that should be found:
// every one found (within 2 MHz, same polarisation), nothing else, and every service
// with its id, name and provider.
void compareWithScenario(const std::string& found_path, const std::string& log, const emu::Satellite& sat,
                         const std::vector<bool>& expected, int* found_transponders, int* found_services) {
  emu::ListReport report;
  std::vector<emu::Carrier> found = emu::readDvbv5(found_path, report);
  *found_transponders = int(found.size());
  *found_services = 0;
  std::set<size_t> matched;
  for (const emu::Carrier& f : found) {
    *found_services += int(f.services.size());
    // Matches within 2 MHz and on the same polarisation; ASSERT_NE returns from this function at
    // the first carrier the scenario does not have.
    const emu::Carrier* c = sat.find(f.frequency_khz, f.polarisation, 2000);
    ASSERT_NE(c, nullptr) << "found " << key(f) << ", which the scenario does not have";
    // find answers with a pointer into sat.carriers, so the difference is the index into expected.
    size_t index = size_t(c - sat.carriers.data());
    EXPECT_TRUE(expected[index]) << "found " << key(f) << ", which should not lock";
    matched.insert(index);
    // Symbol rates must match exactly; services are compared as (id, name) sets.
    EXPECT_EQ(f.symbol_rate, c->symbol_rate) << key(f);
    EXPECT_EQ(servicesOf(f), servicesOf(*c)) << "services of " << key(f);
  }
  std::multiset<std::pair<std::string, std::string>> providers;
  // Every expected carrier must have been found, and its services' (name, provider) pairs form the
  // list the log is checked against.
  for (size_t i = 0; i < sat.carriers.size(); ++i) {
    if (!expected[i]) continue;
    EXPECT_TRUE(matched.count(i)) << "missed " << key(sat.carriers[i]);
    for (const emu::Service& x : sat.carriers[i].services) providers.insert({x.name, x.provider});
  }
  std::multiset<std::pair<std::string, std::string>> read = providersInLog(log);
  std::vector<std::pair<std::string, std::string>> only_read, only_scenario;
  // set_difference on sorted multisets counts repeats: a pair read twice but held once leaves one
  // entry in only_read.
  std::set_difference(read.begin(), read.end(), providers.begin(), providers.end(), std::back_inserter(only_read));
  std::set_difference(providers.begin(), providers.end(), read.begin(), read.end(), std::back_inserter(only_scenario));
  for (const auto& p : only_read) ADD_FAILURE() << "dvbv5-scan read '" << p.first << "' of '" << p.second << "'";
  for (const auto& p : only_scenario) ADD_FAILURE() << "the scenario has '" << p.first << "' of '" << p.second << "'";
}

// The scenario is loaded once for the whole suite and completed with completeIds before any test
// compares ids.
class Peers : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    scenario_ = new emu::Scenario(emu::loadScenario(kBuiltin));
    emu::completeIds(*scenario_);
  }
  // Orbital position 192; the built-in scenario must hold it, as the result is dereferenced
  // unchecked.
  static const emu::Satellite& astra() { return *scenario_->satelliteAt(192); }
  // The satellite's index in the scenario, which lockable() takes.
  static int astraIndex() { return int(scenario_->satelliteAt(192) - scenario_->satellites.data()); }
  static emu::Scenario* scenario_;
};
emu::Scenario* Peers::scenario_ = nullptr;

TEST_F(Peers, Dvbv5ScanFromAnInitialFileOfTheScenarioFindsEveryLockableCarrier) {
  if (!have("dvbv5-scan")) {
    GTEST_SKIP() << "dvbv5-scan (dvb-tools) is not installed";
  }
  std::string dir = tempDir("scan-scenario");
  std::ofstream initial(dir + "/initial.conf");
  // Writes one initial channel per Astra carrier with its own system, frequency, polarisation,
  // rate, FEC (AUTO when the scenario has no FEC text) and modulation.
  for (const emu::Carrier& c : astra().carriers) {
    bool s2 = c.system == emu::DeliverySystem::DvbS2;
    initial << "[CHANNEL]\n\tDELIVERY_SYSTEM = " << (s2 ? "DVBS2" : "DVBS") << "\n\tFREQUENCY = " << c.frequency_khz
            << "\n\tPOLARIZATION = " << (c.polarisation == emu::Polarisation::Horizontal ? "HORIZONTAL" : "VERTICAL")
            << "\n\tSYMBOL_RATE = " << c.symbol_rate << "\n\tINNER_FEC = " << (c.fec_text.empty() ? "AUTO" : c.fec_text)
            << "\n\tMODULATION = " << (c.modulation == emu::Modulation::Psk8 ? "PSK/8" : "QPSK") << "\n\n";
  }
  initial.close();
  // The --satellite option goes to attach and the rest to dvbv5-scan; the scan gets 400 s.
  Outcome r = run(attach({"dvbv5-scan", "-l", "EXTENDED", "-o", dir + "/found.conf", dir + "/initial.conf"},
                     {"--satellite", "192"}),
              400, dir + "/scan.log", dir + "/scan.err");
  // On failure, prints the first 2000 characters of the log and of stderr.
  ASSERT_EQ(r.status, 0) << r.output.substr(0, 2000) << slurp(dir + "/scan.err").substr(0, 2000);
  std::vector<bool> expected = lockable(*scenario_, astraIndex());
  int transponders = 0, services = 0;
  compareWithScenario(dir + "/found.conf", r.output, astra(), expected, &transponders, &services);
  int want = 0;
  // The number of carriers the demodulator would lock, printed beside what the scan found.
  for (bool b : expected) want += b;
  std::printf("dvbv5-scan, initial file of the scenario's %zu carriers: %d transponders (%d lockable), %d services, "
              "%.0f s\n", astra().carriers.size(), transponders, want, services, r.seconds);
}

TEST_F(Peers, Dvbv5ScanFromDtvScanTablesAstraFileFollowsTheNit) {
  const std::string astra_file = "/usr/share/dvb/dvb-s/Astra-19.2E";
  if (!have("dvbv5-scan") || access(astra_file.c_str(), R_OK) != 0)
    GTEST_SKIP() << "dvbv5-scan (dvb-tools) or dtv-scan-tables is not installed";
  std::string dir = tempDir("scan-astra");
  Outcome r = run(attach({"dvbv5-scan", "-l", "EXTENDED", "-o", dir + "/found.conf", astra_file}), 400,
                  dir + "/scan.log", dir + "/scan.err");
  ASSERT_EQ(r.status, 0) << r.output.substr(0, 2000) << slurp(dir + "/scan.err").substr(0, 2000);
  // Reachable: the initial transponders, and every listed one the NIT announces.
  emu::ListReport report;
  // The transponders the scan starts from.
  std::vector<emu::Carrier> initial = emu::readDvbv5(astra_file, report);
  std::vector<bool> expected = lockable(*scenario_, astraIndex());
  for (size_t i = 0; i < astra().carriers.size(); ++i) {
    const emu::Carrier& c = astra().carriers[i];
    bool in_initial = false;
    // A carrier counts as an initial one when an entry of the file has its polarisation and lies
    // within 2 MHz; the difference is taken on whichever side is larger, so the unsigned
    // subtraction cannot wrap.
    for (const emu::Carrier& f : initial)
      in_initial |= f.polarisation == c.polarisation &&
                    (f.frequency_khz > c.frequency_khz ? f.frequency_khz - c.frequency_khz
                                                       : c.frequency_khz - f.frequency_khz) <= 2000;
    // Reachable means lockable and either listed or among the initial transponders.
    expected[i] = expected[i] && (c.listed || in_initial);
  }
  int transponders = 0, services = 0;
  compareWithScenario(dir + "/found.conf", r.output, astra(), expected, &transponders, &services);
  int nit_only = 0;
  for (bool b : expected) nit_only += b;
  std::printf("dvbv5-scan, dtv-scan-tables Astra-19.2E (%zu initial): %d transponders of %d reachable, %d services, "
              "%.0f s\n", initial.size(), transponders, nit_only, services, r.seconds);
}

TEST_F(Peers, Dvbv5ZapTunesAnExportedServiceAndADvbS2One) {
  if (!have("dvbv5-zap")) {
    GTEST_SKIP() << "dvbv5-zap (dvb-tools) is not installed";
  }
  std::string dir = tempDir("zap");
  // The emulator's own scan of 11700-11900 MHz horizontal on 19.2E exports the dvbv5 channel file
  // the first zap uses.
  Outcome scan = run({kEmu, "scan", "--quiet", "--scenario", kBuiltin, "--satellite", "192", "--from", "11700", "--to",
                  "11900", "--pol", "H", "--root", dir + "/root", "--export", dir + "/found.dvbv5"},
                 300, dir + "/export.log");
  ASSERT_EQ(scan.status, 0) << scan.output;
  emu::ListReport report;
  std::vector<emu::Carrier> exported = emu::readDvbv5(dir + "/found.dvbv5", report);
  ASSERT_FALSE(exported.empty());
  ASSERT_FALSE(exported[0].services.empty());
  std::string name = exported[0].services[0].name;
  // Zaps the first service of the first exported carrier; its output must show "Lock" and
  // "Signal=".
  Outcome zap = run(attach({"dvbv5-zap", "-l", "EXTENDED", "-c", dir + "/found.dvbv5", "-x", name}), 60,
                dir + "/zap.log");
  EXPECT_EQ(zap.status, 0) << zap.output;
  EXPECT_NE(zap.output.find("Lock"), std::string::npos) << zap.output;
  EXPECT_NE(zap.output.find("Signal="), std::string::npos) << zap.output;

  // A DVB-S2 service the demodulator locks, written as a dvbv5 channel file.
  std::vector<bool> locks = lockable(*scenario_, astraIndex());
  // The first carrier the v5 demodulator locks as DVB-S2 that is itself DVB-S2 and has a service.
  const emu::Carrier* s2 = nullptr;
  for (size_t i = 0; i < astra().carriers.size() && !s2; ++i) {
    const emu::Carrier& c = astra().carriers[i];
    if (locks[i] && c.system == emu::DeliverySystem::DvbS2 && !c.services.empty()) s2 = &c;
  }
  ASSERT_NE(s2, nullptr) << "the built-in Astra has a lockable DVB-S2 carrier with services";
  // A one-service channel file in the same format as the initial file of the scan test.
  std::ofstream f(dir + "/s2.conf");
  f << "[" << s2->services[0].name << "]\n\tSERVICE_ID = " << s2->services[0].service_id
    << "\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = " << s2->frequency_khz << "\n\tPOLARIZATION = "
    << (s2->polarisation == emu::Polarisation::Horizontal ? "HORIZONTAL" : "VERTICAL")
    << "\n\tSYMBOL_RATE = " << s2->symbol_rate << "\n\tINNER_FEC = " << (s2->fec_text.empty() ? "AUTO" : s2->fec_text)
    << "\n\tMODULATION = " << (s2->modulation == emu::Modulation::Psk8 ? "PSK/8" : "QPSK") << "\n";
  f.close();
  Outcome zap2 = run(attach({"dvbv5-zap", "-l", "EXTENDED", "-c", dir + "/s2.conf", "-x", s2->services[0].name}), 60,
                 dir + "/zap2.log");
  EXPECT_EQ(zap2.status, 0) << zap2.output;
  EXPECT_NE(zap2.output.find("Lock"), std::string::npos) << zap2.output;
  std::printf("dvbv5-zap: '%s' (exported, %.1f s) and DVB-S2 '%s' on %s (%.1f s) locked\n", name.c_str(), zap.seconds,
              s2->services[0].name.c_str(), key(*s2).c_str(), zap2.seconds);
}

TEST_F(Peers, DvbFeToolPrintsInformationAndStatistics) {
  if (!have("dvb-fe-tool")) {
    GTEST_SKIP() << "dvb-fe-tool (dvb-tools) is not installed";
  }
  std::string dir = tempDir("fe-tool");
  Outcome info = run(attach({"dvb-fe-tool"}), 30, dir + "/info.log");
  EXPECT_EQ(info.status, 0) << info.output;
  // Each text must appear in dvb-fe-tool's information output.
  for (const char* text : {"Scrutafasci emulated DVB-S/S2", "DVB API Version 5.11", "DVBS2", "950 MHz", "2.15 GHz",
                           "45.0 MBauds", "CAN_2G_MODULATION"})
    EXPECT_NE(info.output.find(text), std::string::npos) << text << " in\n" << info.output;
  // Statistics: a read-only frontend, so the tool cannot tune; it reads what is there.
  Outcome stats = run(attach({"dvb-fe-tool", "-m", "-c", "2"}), 30, dir + "/stats.log");
  EXPECT_EQ(stats.status, 0) << stats.output;
  EXPECT_NE(stats.output.find("Signal="), std::string::npos) << stats.output;
}

TEST_F(Peers, BadInputGivesClearErrors) {
  std::string dir = tempDir("bad");
  // attach without a program must exit with status 2 and print exactly one line.
  Outcome none = run({kEmu, "attach"}, 10, dir + "/none.log");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(std::count(none.output.begin(), none.output.end(), '\n'), 1) << none.output;
  if (access("/sbin/ldconfig", X_OK) == 0) {
    // The test expects attach to refuse /sbin/ldconfig as a statically linked program.
    Outcome stat = run({kEmu, "attach", "--", "/sbin/ldconfig"}, 10, dir + "/static.log");
    EXPECT_EQ(stat.status, 2);
    EXPECT_NE(stat.output.find("statically linked"), std::string::npos) << stat.output;
  }
  // An unknown request name in --fault must be refused with status 2.
  Outcome fault = run({kEmu, "attach", "--fault", "request:FE_NO_SUCH", "--", "true"}, 10, dir + "/fault.log");
  EXPECT_EQ(fault.status, 2) << fault.output;
  // The remaining checks need dvb-fe-tool, and the last one dvbv5-zap; the test returns early
  // without them.
  if (!have("dvb-fe-tool")) return;
  // Adapter 1 is absent: the tool must fail without being ended by a signal.
  Outcome other = run(attach({"dvb-fe-tool", "-a", "1"}), 30, dir + "/adapter1.log");
  EXPECT_NE(other.status, 0) << "adapter 1 is not there: " << other.output;
  EXPECT_FALSE(other.crashed) << "no crash";
  // The frontend's open is made to fail with EBUSY; the tool must fail without being ended by a
  // signal.
  Outcome refused = run(attach({"dvb-fe-tool"}, {"--fault", "open:/dev/dvb/adapter0/frontend0=EBUSY"}), 30,
                    dir + "/busy.log");
  EXPECT_NE(refused.status, 0) << refused.output;
  EXPECT_FALSE(refused.crashed);
  if (!have("dvbv5-zap")) return;
  // Port D of the switch is empty: nothing locks there.
  std::ofstream f(dir + "/das-erste.conf");
  f << "[Das Erste]\n\tSERVICE_ID = 28106\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 11836500\n\tPOLARIZATION = "
       "HORIZONTAL\n\tSYMBOL_RATE = 27500000\n";
  f.close();
  // -S 3 picks the fourth switch input; -t 3 keeps the wait short, so the zap ends well before its
  // 60 s.
  Outcome dark = run(attach({"dvbv5-zap", "-l", "EXTENDED", "-t", "3", "-S", "3", "-c", dir + "/das-erste.conf", "-x", "Das Erste"}),
                 60, dir + "/dark.log");
  // No "Lock " in the output: nothing locked.
  EXPECT_EQ(dark.output.find("Lock "), std::string::npos) << dark.output;
  EXPECT_FALSE(dark.crashed) << "dvbv5-zap gives up by itself";
}

// One SVDRP command to VDR on the port; its reply lines ("250-..." / "250 ..."), empty when
// VDR does not answer (yet).
std::vector<std::string> svdrp(int port, const std::string& command) {
  // Returns no lines when the connection is refused, which happens while VDR is still starting.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<std::string> lines;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return lines;
  }
  // A 10 s receive time-out: a silent VDR ends the read below instead of blocking the test.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string pending;
  bool sent = false;
  char buf[4096];
  for (;;) {
    size_t nl;
    // Splits whatever has arrived into lines and drops the trailing '\r' of each.
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, nl + 1);
      // The first line is VDR's greeting; the command goes out only after it.
      if (!sent) {   // the greeting
        std::string cmd = command + "\r\n";
        if (write(fd, cmd.data(), cmd.size()) < 0) break;
        sent = true;
        continue;
      }
      lines.push_back(line);
      // A reply line with a space after its three-digit code, as in "250 ...", is the last;
      // "250-..." lines continue.
      if (line.size() >= 4 && line[3] == ' ') {
        // The result of QUIT is ignored; the lines are already in hand.
        if (write(fd, "QUIT\r\n", 6) < 0) {
        }
        close(fd);
        return lines;
      }
    }
    ssize_t n = read(fd, buf, sizeof buf);
    // End of file, an error or the time-out: the partial reply is dropped and the caller gets no
    // lines.
    if (n <= 0) break;
    pending.append(buf, size_t(n));
  }
  close(fd);
  return {};
}

// Binds port 0 so the kernel picks an unused loopback port, reads the number back with getsockname
// and closes the socket, leaving the port for VDR to bind.
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// VDR's channel line: "Name;Provider:Freq:Params:Source:SR:VPID:APID:TPID:CA:SID:NID:TID:RID".
struct VdrChannel {
  std::string name;          // up to the ';'
  std::string ids;           // SID:NID:TID
  bool pids_from_pmt = false;  // the audio type is the PMT's: VDR tuned and read the tables
};

// Splits on ':'; a line with fewer than 13 fields gives an empty VdrChannel.
VdrChannel vdrChannel(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, ':')) f.push_back(part);
  VdrChannel c;
  if (f.size() < 13) return c;
  // Field 0 holds the name together with ";Provider".
  c.name = f[0];
  // Fields 9 to 11 are SID, NID and TID in the line format above.
  c.ids = f[9] + ":" + f[10] + ":" + f[11];
  // The PMTs give MPEG-1 audio (stream type 3); VDR's own guess for a bare APID is 4.
  c.pids_from_pmt = f[6].find("=@3") != std::string::npos;
  return c;
}

TEST_F(Peers, VdrStartsWithTheExportedChannelsTunesAndKeepsTheirNames) {
  if (!have("vdr") || access("/etc/vdr/sources.conf", R_OK) != 0) {
    GTEST_SKIP() << "vdr is not installed";
  }
  std::string dir = tempDir("vdr");
  // The emulator's scan exports the horizontal 11700-11900 MHz channels of 19.2E in VDR's channel
  // format.
  Outcome scan = run({kEmu, "scan", "--quiet", "--scenario", kBuiltin, "--satellite", "192", "--from", "11700", "--to",
                      "11900", "--pol", "H", "--root", dir + "/root", "--export", dir + "/channels.conf"},
                     300, dir + "/export.log");
  ASSERT_EQ(scan.status, 0) << scan.output;
  for (const char* sub : {"/conf", "/video", "/cache", "/res", "/plugins"})
    ASSERT_EQ(std::system(("mkdir -p '" + dir + sub + "'").c_str()), 0);
  // VDR reads its channels and sources.conf from the conf directory given with -c.
  ASSERT_EQ(std::system(("cp '" + dir + "/channels.conf' /etc/vdr/sources.conf '" + dir + "/conf/'").c_str()), 0);
  // Lets SVDRP accept connections from loopback.
  std::ofstream(dir + "/conf/svdrphosts.conf") << "127.0.0.1\n";
  std::vector<std::pair<std::string, std::string>> exported;   // name;provider, ids
  {
    std::ifstream in(dir + "/channels.conf");
    std::string line;
    // Lines starting with ':' are group separators, not channels.
    while (std::getline(in, line))
      if (!line.empty() && line[0] != ':') exported.push_back({vdrChannel(line).name, vdrChannel(line).ids});
  }
  ASSERT_FALSE(exported.empty());

  int port = freePort();
  // -p puts SVDRP on the free port; the other options keep VDR's files in the temporary directory.
  std::vector<std::string> vdr = {"vdr", "-c", dir + "/conf", "-v", dir + "/video", "--cachedir=" + dir + "/cache",
                                  "--resdir=" + dir + "/res", "-L", dir + "/plugins", "-E-", "--no-kbd", "-l", "0",
                                  "-w", "0", "-p", std::to_string(port)};
  if (geteuid() == 0) {   // VDR refuses to run as root without a user to switch to
    vdr.push_back("-u");
    vdr.push_back("root");
  }
  auto t0 = std::chrono::steady_clock::now();
  // start and not run: VDR keeps running until the test stops it.
  pid_t pid = start(attach(vdr), dir + "/vdr.log");
  std::vector<std::string> listed;
  bool tuned = false;
  // For up to 90 s, polls LSTC every 500 ms until a listed channel shows PMT-derived audio; when
  // VDR exits on its own, pid becomes -1 and the loop stops.
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(90)) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      break;
    }
    listed = svdrp(port, "LSTC");
    // substr(4) drops the "250-" or "250 " before the channel line; std::min keeps a shorter line
    // from throwing.
    for (const std::string& l : listed) tuned |= vdrChannel(l.substr(std::min<size_t>(l.size(), 4))).pids_from_pmt;
    if (tuned) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The current channel, used only for the printout.
  std::vector<std::string> chan = svdrp(port, "CHAN");
  if (pid > 0) {
    // SIGTERM to the whole group, then the child is reaped.
    kill(-pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
  }
  // pid is -1 only when VDR ended during the wait.
  ASSERT_GT(pid, 0) << "VDR ended by itself: " << slurp(dir + "/vdr.log");
  ASSERT_FALSE(listed.empty()) << "SVDRP did not answer";
  EXPECT_TRUE(tuned) << "VDR read no PMT: it did not tune";
  std::set<std::pair<std::string, std::string>> seen;
  for (const std::string& l : listed) {
    VdrChannel c = vdrChannel(l.substr(std::min<size_t>(l.size(), 4)));
    // After the prefix, the name starts with the channel number and a space, so "1 A;P" becomes
    // "A;P".
    size_t space = c.name.find(' ');   // "250-1 Name;Provider": the number before the name
    seen.insert({space == std::string::npos ? c.name : c.name.substr(space + 1), c.ids});
  }
  // Every exported (name, ids) pair must be listed unchanged; with equal sizes, VDR also lists
  // nothing more.
  for (const auto& e : exported) EXPECT_TRUE(seen.count(e)) << "LSTC lacks or renamed " << e.first << " " << e.second;
  EXPECT_EQ(seen.size(), exported.size());
  std::printf("VDR: %zu exported channels listed unchanged, tables read after %.1f s; CHAN: %s\n", exported.size(),
              seconds, chan.empty() ? "-" : chan.back().c_str());
}

}  // namespace
