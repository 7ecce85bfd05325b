#include "emulator/app/outputs/scan_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "emulator/app/outputs/channel_export.h"
#include "emulator/app/outputs/output_file.h"
#include "emulator/app/outputs/spectrum_csv.h"
#include "emulator/receiver/receiver.h"
#include "emulator/box/box.h"

namespace app {

namespace {
// "1 transponder", "2 transponders".
std::string counted(size_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

ChannelFormat exportFormatOf(const ScanOptions& o) {
  if (!o.exportFormat.empty()) return *channelFormatByName(o.exportFormat);
  return channelFormatOfPath(o.exportPath).value_or(ChannelFormat::Vdr);
}
}  // namespace

std::string checkScanOutputs(const ScanOptions& o) {
  // One file named twice would end as whichever was written last.
  const std::pair<const char*, const std::string*> named[] = {
      {"--export", &o.exportPath}, {"--spectrum", &o.spectrum}, {"--report", &o.report}};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j)
      if (!named[i].second->empty() && *named[i].second == *named[j].second)
        return std::string(named[i].first) + " and " + named[j].first + " name the same file " + *named[i].second;
  if (!o.exportPath.empty())
    if (std::string why = whyNotWritable(o.exportPath); !why.empty()) return "--export: cannot write " + why;
  if (!o.spectrum.empty())
    if (std::string why = whyNotWritable(o.spectrum); !why.empty()) return "--spectrum: cannot write " + why;
  return {};
}

namespace {

// The spectrum CSV as it is taken: each reading is written to PATH.part when the tuner
// serves it (a whole-band search takes tens of millions), renamed over PATH at the end.
struct SpectrumStream {
  FILE* file = nullptr;
  std::string part;
  long rows = 0;
  int error = 0;   // errno of the first failure, 0 while all is well

  void start(const std::string& path) {
    part = path + ".part";
    rows = 0;
    error = 0;
    file = std::fopen(part.c_str(), "wb");
    if (!file) {
      error = errno;
      return;
    }
    static char buffer[1 << 16];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    if (std::fputs(spectrumCsvHeader(), file) < 0) error = errno ? errno : EIO;
    emu::box().tuner().requests().streamTo([this](const emu::RequestRecord& r) {
      std::string row = spectrumCsvRow(r);
      if (row.empty()) return;
      ++rows;
      if (!error && std::fwrite(row.data(), 1, row.size(), file) != row.size()) error = errno ? errno : EIO;
    });
  }

  // Ends the stream and puts the file in place; throws when it could not be written.
  void finish(const std::string& path) {
    emu::box().tuner().requests().streamTo(nullptr);
    if (!file && !error) return;   // finished before
    if (file) {
      if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
      file = nullptr;
    }
    if (!error && std::rename(part.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
      std::remove(part.c_str());
      int e = error;
      error = 0;
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(e));
    }
  }
};

SpectrumStream& spectrumStream() {
  static SpectrumStream s;
  return s;
}

}  // namespace

void startScanOutputs(const ScanOptions& o) {
  emu::RequestLog& log = emu::box().tuner().requests();
  log.clear();
  log.enable(!o.spectrum.empty());
  if (!o.spectrum.empty()) spectrumStream().start(o.spectrum);
}

std::string writeScanOutputs(const ScanOptions& o, const FoundLog& log) {
  std::string lines, spectrumError;
  // The stream ends first, whatever happens to the other files.
  if (!o.spectrum.empty()) try {
      spectrumStream().finish(o.spectrum);
    } catch (const std::exception& e) {
      spectrumError = e.what();
    }
  if (!o.exportPath.empty()) {
    ChannelList list = buildChannelList(emu::receiver().handOvers(), emu::receiver().reportedServices(), log,
                                        emu::box().scenario());
    ChannelFormat f = exportFormatOf(o);
    writeFileAtomically(o.exportPath, channelsText(list, f));
    size_t services = 0;
    for (const auto& t : list.transponders) services += t.services.size();
    lines += "Channels: " + o.exportPath + " (" + (f == ChannelFormat::Vdr ? "VDR" : "dvbv5") + ", " +
             counted(list.transponders.size(), "transponder") + ", " + counted(services, "service") + ")\n";
    if (f == ChannelFormat::Vdr && namesVdrCuts(list))
      lines += "  " + std::to_string(namesVdrCuts(list)) +
               " names hold a ';', '|' or ',' that VDR reads otherwise (provider, ':', short name)\n";
    if (list.servicesNotPlaced)
      lines += "  " + std::to_string(list.servicesNotPlaced) +
               " services of the found-channel log were reported on no transponder handed over: not exported\n";
  }
  if (!spectrumError.empty()) throw std::runtime_error(spectrumError);
  if (!o.spectrum.empty()) {
    lines += "Spectrum: " + o.spectrum + " (" + std::to_string(spectrumStream().rows) + " readings)\n";
  }
  return lines;
}

}  // namespace app
