/*
 * Writes the files a scan produces beside its report: the channel list and the spectrum CSV.
 * checkScanOutputs runs before the scan and rejects clashing or unwritable names. startScanOutputs
 * then clears the tuner's request log and, when a spectrum is wanted, hooks a streaming writer
 * onto it. writeScanOutputs, at the end, stops that stream, builds and writes the channel list,
 * and returns the lines to print. The spectrum writer is one function-local static, so each start
 * must be paired with a finish within one scan.
 */
#include "emulator/app/outputs/scan_outputs.h"

#include <cstdio>
#include <memory>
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
  // Adds the plural s for every count except one: counted(0, "service") gives "0 services".
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

ChannelFormat exportFormatOf(const ScanOptions& o) {
  // A format named on the command line wins over the one the export path implies; with neither,
  // the list is written for VDR.
  if (!o.exportFormat.empty()) return *channelFormatByName(o.exportFormat);
  return channelFormatOfPath(o.exportPath).value_or(ChannelFormat::Vdr);
}
}  // namespace

std::string checkScanOutputs(const ScanOptions& o) {
  // One file named twice would end as whichever was written last.
  const std::pair<const char*, const std::string*> named[] = {
      {"--export", &o.exportPath}, {"--spectrum", &o.spectrum}, {"--report", &o.report}};
  // Each pair is compared once, and a pair is skipped when its first name is empty, so two unset
  // options never count as a clash.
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

// The spectrum CSV as it is taken: each reading is written beside the file when the
// tuner serves it (a whole-band search takes tens of millions), put in place at the end.
struct SpectrumStream {
  std::unique_ptr<OutputFile> file;
  long rows = 0;

  void start(const std::string& path) {
    rows = 0;
    file = std::make_unique<OutputFile>(path);
    if (FILE* f = file->stream()) {
      // A 64 KiB full buffer held in one static array, so it outlives the file it serves and is
      // reused by every start.
      static char buffer[1 << 16];
      std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    }
    file->write(spectrumCsvHeader());
    // Every request the tuner serves reaches this callback; requests for which spectrumCsvRow
    // returns nothing (all but the plug-in's readings) are neither written nor counted.
    emu::box().tuner().requests().streamTo([this](const emu::RequestRecord& r) {
      std::string row = spectrumCsvRow(r);
      if (row.empty()) return;
      ++rows;
      file->write(row);
    });
  }

  // Ends the stream and puts the file in place; throws when it could not be written.
  void finish() {
    // The callback is unhooked before the file is moved out, so no later request writes through an
    // empty pointer.
    emu::box().tuner().requests().streamTo(nullptr);
    if (!file) return;   // finished before
    // Moving into a local leaves file empty even when finish throws, so a second call returns at
    // once.
    std::unique_ptr<OutputFile> f = std::move(file);
    f->finish();
  }
};

SpectrumStream& spectrumStream() {
  static SpectrumStream s;
  return s;
}

}  // namespace

void startScanOutputs(const ScanOptions& o) {
  emu::RequestLog& log = emu::box().tuner().requests();
  // Clearing drops the records of any earlier scan, and logging stays on only while a spectrum is
  // asked for.
  log.clear();
  log.enable(!o.spectrum.empty());
  if (!o.spectrum.empty()) spectrumStream().start(o.spectrum);
}

std::string writeScanOutputs(const ScanOptions& o, const FoundLog& log) {
  std::string lines, spectrumError;
  // The stream ends first, whatever happens to the other files.
  if (!o.spectrum.empty()) try {
      spectrumStream().finish();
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
