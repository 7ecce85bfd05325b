/*
 * Reads list files into numbered lines and gives the list readers small parsers over them: blank
 * trimming, word and field splitting, whole-string numbers, polarisation letters checked against
 * the satellite's kind, and scaling of MHz/kHz and kS/s/S/s values into 32-bit units. Only
 * readLines throws; every parser answers none or 0 instead, so a reader can note a bad entry and
 * go on.
 */
#include <emulator/scenario/text.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <emulator/scenario/error.h>

namespace emu::text {

std::vector<Line> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path, 0, std::string("cannot open: ") + std::strerror(errno));
  std::vector<Line> lines;
  std::string s;
  int n = 0;
  while (std::getline(in, s)) {
    ++n;
    // A line ending in CR LF loses its CR, so files with either line end read the same.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (n == 1 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    lines.push_back({n, std::move(s)});
  }
  // bad() means a failed read, not end of file; the error names the last line read, 0 if none was.
  if (in.bad()) throw ScenarioError(path, n, "read error");
  return lines;
}

// Blank is what isspace says in the C locale, for trim and words alike: a line of
// carriage returns is blank for both, never a line without words.
std::string trim(const std::string& s) {
  const char* blanks = " \t\n\v\f\r";
  size_t b = s.find_first_not_of(blanks);
  // An empty or all-blank string gives empty here, before find_last_not_of is asked.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t b = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // Only non-empty runs are kept, so leading, trailing or doubled blanks give no empty words,
    // and an all-blank string gives none.
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    size_t e = s.find(sep, b);
    // With no separator left the rest is taken whole: "a,,b," gives "a", "", "b", "", and an empty
    // string gives one empty field.
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

bool startsWith(const std::string& s, const char* prefix) {
  // compare takes only what s has, so a prefix longer than s never matches.
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::optional<uint64_t> toUnsigned(const std::string& s) {
  // At most 19 digits, so v * 10 + digit cannot wrap: nineteen nines stay below 2^64, twenty could
  // pass it. Signs fail the digit test.
  if (s.empty() || s.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

std::optional<double> toDouble(const std::string& s) {
  // strtod alone would skip leading blanks and take '+' or words such as inf or nan; here only a
  // digit, '-' or '.' may start.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.')) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  // errno catches out-of-range values, the end check trailing text, isfinite anything infinite
  // that remains.
  if (errno || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Polarisation> toPolarisation(const std::string& s) {
  std::string u = upper(trim(s));
  if (u == "H" || u == "HORIZONTAL") return Polarisation::Horizontal;
  if (u == "V" || u == "VERTICAL") return Polarisation::Vertical;
  return std::nullopt;
}

std::optional<Polarisation> toPolarisation(const std::string& s, PolarisationKind k, bool* other_kind) {
  if (other_kind) *other_kind = false;
  std::string u = upper(trim(s));
  std::optional<Polarisation> linear = toPolarisation(u), circular;
  if (u == "L" || u == "LEFT") circular = Polarisation::Horizontal;
  if (u == "R" || u == "RIGHT") circular = Polarisation::Vertical;
  std::optional<Polarisation> mine = k == PolarisationKind::Circular ? circular : linear;
  std::optional<Polarisation> other = k == PolarisationKind::Circular ? linear : circular;
  // Both readings are tried: "L" on a linear satellite gives none with *other_kind true, while "X"
  // gives none with it false.
  if (!mine && other && other_kind) *other_kind = true;
  return mine;
}

std::string otherKindReason(PolarisationKind k) {
  return k == PolarisationKind::Circular ? "linear polarisation on a circular satellite"
                                         : "circular polarisation on a linear satellite";
}

std::optional<uint32_t> thousandths(double value) {
  double v = std::round(value * 1000);
  // !(v > 0) also turns NaN away; 27.5 gives 27500.
  if (!(v > 0) || v > 4.0e9) return std::nullopt;
  return static_cast<uint32_t>(v);
}

uint32_t frequencyKhz(double value) {
  // Values under 100000 count as MHz: 11727.5 gives 11727500 kHz, while 11727500 stays as it is.
  // Zero, negative or too large gives 0.
  double khz = value < 100000 ? value * 1000 : value;
  return khz > 0 && khz < 4.0e9 ? static_cast<uint32_t>(std::lround(khz)) : 0;
}

uint32_t symbolRate(double value) {
  // Told apart the same way: 27500 kS/s gives 27500000, and 27500000 stays.
  double sps = value < 100000 ? value * 1000 : value;
  return sps > 0 && sps < 4.0e9 ? static_cast<uint32_t>(std::lround(sps)) : 0;
}

}  // namespace emu::text
