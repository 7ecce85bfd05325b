// The table of list formats: name, detection and reader of each.
#include <emulator/scenario/lists.h>
#include <emulator/scenario/text.h>

namespace emu {

namespace {

// Counts colons; the vdr and zap rows tell their lines apart by this number.
size_t colonsIn(const std::string& line) {
  size_t n = 0;
  for (char c : line) n += c == ':';
  return n;
}

// Compares the first whitespace-separated word exactly, case included.
bool firstWordIs(const std::string& line, std::initializer_list<const char*> words) {
  auto w = text::words(line);
  if (w.empty()) return false;
  for (const char* x : words)
    if (w[0] == x) return true;
  return false;
}

}  // namespace

// Rows are searched top to bottom, so vdr's twelve or more colons are tested before zap's exactly
// seven. The tpl row has no line test and carries only its two suffix strings.
const std::vector<ListFormatRow>& listFormats() {
  // Detection tries the rows from the top: a dvbv5 section header or a scan line may hold colons.
  static const std::vector<ListFormatRow> rows = {
      {ListFormat::TransponderTable, "tpl", ".tpl", ".services", nullptr,
       [](const ListRequest& rq, ListReport& r) { return readTransponderTable(rq.file, r); }},
      {ListFormat::Dvbv5, "dvbv5", "", "", [](const std::string& line) { return line[0] == '['; },
       [](const ListRequest& rq, ListReport& r) { return readDvbv5(rq.file, r); }},
      {ListFormat::ScanFile, "scan", "", "", [](const std::string& line) { return firstWordIs(line, {"S", "S1", "S2"}); },
       [](const ListRequest& rq, ListReport& r) { return readScanFile(rq.file, r); }},
      {ListFormat::VdrChannels, "vdr", "", "", [](const std::string& line) { return colonsIn(line) >= 12; },
       [](const ListRequest& rq, ListReport& r) { return readVdrChannels(rq.file, rq.orbital_position, r); }},
      {ListFormat::ZapChannels, "zap", "", "", [](const std::string& line) { return colonsIn(line) == 7; },
       [](const ListRequest& rq, ListReport& r) { return readZapChannels(rq.file, rq.zap_satellite, r); }},
  };
  // Built on first use and kept, so row pointers returned by formatRow stay valid.
  return rows;
}

const ListFormatRow* formatRow(ListFormat f) {
  for (const ListFormatRow& row : listFormats())
    if (row.format == f) return &row;
  return nullptr;
}

std::string formatNames() {
  // "auto" heads the list but has no row: formatRow(Auto) finds nothing and formatName falls back
  // to "auto". The result reads "auto, tpl, dvbv5, scan, vdr, zap".
  std::string out = formatName(ListFormat::Auto);
  for (const ListFormatRow& row : listFormats()) out += std::string(", ") + row.name;
  return out;
}

const char* formatName(ListFormat f) {
  const ListFormatRow* row = formatRow(f);
  return row ? row->name : "auto";
}

std::optional<ListFormat> formatByName(const std::string& name) {
  // The inverse of formatName: "auto" or a row name, anything else gives nullopt.
  if (name == formatName(ListFormat::Auto)) return ListFormat::Auto;
  for (const ListFormatRow& row : listFormats())
    if (name == row.name) return row.format;
  return std::nullopt;
}

}  // namespace emu
