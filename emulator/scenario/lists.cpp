// Reading a list in whichever format it comes.
#include <emulator/scenario/lists.h>
#include <emulator/scenario/text.h>

namespace emu {

namespace {

// True when s ends with suffix; an empty suffix matches everything, which is why detectFormat
// tests the first character of each row's suffix before calling this.
bool endsWith(const std::string& s, const char* suffix) {
  std::string x(suffix);
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

// A list that gave nothing is refused: a typo in a path or a format mix-up must not pass unseen.
void requireEntries(const ListReport& r, const char* what) {
  // A list that produced at least one carrier or service passes, even when most of its lines were
  // dropped.
  if (r.carriers > 0 || r.services > 0) return;
  if (!r.problems.empty()) {
    const ListProblem& first = r.problems.front();
    // Problem texts begin with the file path and ": "; the search starts past the path so only the
    // reason after it is quoted.
    std::string why = first.text.substr(first.text.find(": ", r.file.size()) + 2);
    throw ScenarioError(r.file, first.line, std::string("no ") + what + " could be used (" +
                        std::to_string(r.skipped) + " unreadable, " + std::to_string(r.left_out) +
                        " left out); first: " + why);
  }
  throw ScenarioError(r.file, 0, std::string("holds no ") + what);
}

}  // namespace

ListFormat detectFormat(const std::string& path) {
  for (const ListFormatRow& row : listFormats()) {
    // The file name ending wins over content; a companion file such as a .services file given
    // alone is refused instead of being read as a table.
    if (*row.extension && endsWith(path, row.extension)) return row.format;
    if (*row.companion && endsWith(path, row.companion))
      throw ScenarioError(path, 0, std::string("a ") + row.companion + " file is read together with its " +
                                       row.extension + " table (give both)");
  }
  for (const auto& line : text::readLines(path)) {
    std::string t = text::trim(line.text);
    // Lines starting with ':' are skipped as VDR group separators, so the first real entry decides
    // the format.
    if (t.empty() || t[0] == '#' || t[0] == ':') continue;
    if (text::words(t).empty()) continue;
    // The first row, in listFormats order, whose recognises accepts the line wins; rows without
    // recognises are passed over.
    for (const ListFormatRow& row : listFormats())
      if (row.recognises && row.recognises(t)) return row.format;
    throw ScenarioError(path, line.number, "cannot tell the list format from this line; give 'format'");
  }
  throw ScenarioError(path, 0, "empty list");
}

ListResult readList(const ListRequest& rq) {
  ListResult out;
  const ListFormatRow* row = formatRow(rq.format == ListFormat::Auto ? detectFormat(rq.file) : rq.format);
  if (!row) throw ScenarioError(rq.file, 0, "no reader for this list format");
  if (!rq.services.empty() && !*row->companion)
    throw ScenarioError(rq.file, 0, "a services file only goes with a .tpl table");
  ListReport r;
  r.file = rq.file;
  r.reception = rq.reception;
  // The table is read first because readServiceTable attaches its services to out.carriers.
  out.carriers = row->read(rq, r);
  requireEntries(r, "transponders");
  out.reports.push_back(std::move(r));
  if (!rq.services.empty()) {
    ListReport s;
    s.file = rq.services;
    s.reception = rq.reception;
    readServiceTable(rq.services, out.carriers, rq.unmatched, out.feeds, s);
    requireEntries(s, "services");
    out.reports.push_back(std::move(s));
  }
  return out;
}

}  // namespace emu
