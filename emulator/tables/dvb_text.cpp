#include "emulator/tables/dvb_text.h"

#include <iconv.h>

#include <cerrno>

namespace emu::tables {

namespace {

// Code points of `s`, or none when it is not well-formed UTF-8.
bool decodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0)) return false;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

void appendUtf8(uint32_t cp, std::vector<uint8_t>& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<uint8_t>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | cp >> 6));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<uint8_t>(0xE0 | cp >> 12));
    out.push_back(static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xF0 | cp >> 18));
    out.push_back(static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// ISO/IEC 8859-1 is the first 256 code points: mapped here, since a C library may come
// without converters (a cross runtime under qemu-user has no gconv modules).
const std::vector<uint8_t> kLatin1Selector = {0x10, 0x00, 0x01};

bool latin1(const std::vector<uint32_t>& cps, std::vector<std::vector<uint8_t>>& chars) {
  for (uint32_t cp : cps)
    if (cp > 0xFF) return false;
  for (uint32_t cp : cps) chars.push_back({static_cast<uint8_t>(cp)});
  return true;
}

// Annex A tables tried in turn, after Latin-1, for a name that is not ASCII, with the selector
// bytes each takes. Single-byte and EUC-like tables first: their bytes never fall in 0x80-0x9F,
// which libdvbv5 takes for control codes whatever the table (it garbles UTF-8 such as "П", D0 9F).
// A table the C library has no converter for is passed over.
struct Table {
  const char* iconv_name;
  std::vector<uint8_t> selector;
};
const Table kTables[] = {
    {"ISO-8859-15", {0x0B}}, {"ISO-8859-2", {0x10, 0x00, 0x02}},
    {"ISO-8859-5", {0x01}},  {"ISO-8859-7", {0x03}},  {"ISO-8859-9", {0x05}},  {"ISO-8859-6", {0x02}},
    {"ISO-8859-8", {0x04}},  {"ISO-8859-4", {0x10, 0x00, 0x04}}, {"ISO-8859-13", {0x09}},
    {"ISO-8859-3", {0x10, 0x00, 0x03}}, {"ISO-8859-10", {0x06}}, {"ISO-8859-14", {0x0A}},
    {"ISO-8859-11", {0x07}}, {"GB2312", {0x13}}, {"EUC-KR", {0x12}}, {"BIG5", {0x14}},
};

// `utf8` in table `to`, character by character so a cut lands between characters; none when the
// table lacks one of them.
bool convert(const char* to, const std::vector<uint32_t>& cps, std::vector<std::vector<uint8_t>>& chars) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool ok = true;
  for (size_t i = 0; i < cps.size() && ok; ++i) {
    std::vector<uint8_t> in;
    appendUtf8(cps[i], in);
    char out[8];
    char* inp = reinterpret_cast<char*>(in.data());
    char* outp = out;
    size_t inleft = in.size(), outleft = sizeof out;
    ok = iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && inleft == 0;
    if (ok) chars.emplace_back(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(outp));
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

std::vector<uint8_t> dvbText(const std::string& text, size_t max_bytes) {
  std::vector<uint32_t> cps;
  if (!decodeUtf8(text, cps)) {
    cps.clear();
    for (char c : text) cps.push_back(static_cast<uint8_t>(c));
  }
  bool ascii = true;
  for (uint32_t& cp : cps) {
    // C0 and C1 codes are the tables' selectors and controls; DEL likewise means nothing in a name.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = ' ';
    ascii = ascii && cp < 0x80;
  }
  std::vector<uint8_t> out;
  std::vector<std::vector<uint8_t>> chars;
  if (ascii) {
    for (uint32_t cp : cps) chars.push_back({static_cast<uint8_t>(cp)});
  } else {
    bool found = latin1(cps, chars);
    if (found) {
      out = kLatin1Selector;
    } else {
      for (const Table& t : kTables) {
        chars.clear();
        if ((found = convert(t.iconv_name, cps, chars))) {
          out = t.selector;
          break;
        }
      }
    }
    if (!found) {   // no single table holds it all
      out = {0x15};
      chars.clear();
      for (uint32_t cp : cps) {
        chars.emplace_back();
        appendUtf8(cp, chars.back());
      }
    }
  }
  if (out.size() >= max_bytes) return {};
  for (const std::vector<uint8_t>& one : chars) {
    if (out.size() + one.size() > max_bytes) break;
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

}  // namespace emu::tables
