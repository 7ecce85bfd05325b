// Names with the character-table prefix libdvbv5 and VDR decode.
#include <gtest/gtest.h>
#include <iconv.h>

#include "emulator/tables/dvb_text.h"

using emu::tables::dvbText;

namespace {
std::vector<uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(static_cast<uint8_t>(x));
  return v;
}
std::vector<uint8_t> bytes(const std::vector<uint8_t>& head, const std::string& tail) {
  std::vector<uint8_t> v(head);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

// Whether this machine's C library converts UTF-8 into `table`.
bool hasConverter(const char* table) {
  iconv_t cd = iconv_open(table, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}
}  // namespace

// ASCII, Latin-1 and UTF-8 need no converter from the C library.
TEST(DvbText, TheFirstAnnexATableThatHoldsTheName) {
  EXPECT_EQ(dvbText("Das Erste"), bytes({}, "Das Erste"));   // ASCII: no selector
  EXPECT_EQ(dvbText(""), bytes({}));
  EXPECT_EQ(dvbText("Ö1"), bytes({0x10, 0x00, 0x01, 0xD6, '1'}));          // ISO 8859-1
  EXPECT_EQ(dvbText("ÿ"), bytes({0x10, 0x00, 0x01, 0xFF}));
  EXPECT_EQ(dvbText("\xC2\xA0x"), bytes({0x10, 0x00, 0x01, 0xA0, 'x'}));   // no-break space, first after C1
  EXPECT_EQ(dvbText("Ö ТНТ"), bytes({0x15}, "Ö ТНТ"));    // no one table holds both: UTF-8
  EXPECT_EQ(dvbText("A\xF0\x9F\x93\xBA"), bytes({0x15}, "A\xF0\x9F\x93\xBA"));
}

// Tables beyond Latin-1 come from iconv: checked where the C library has the converter (a cross
// C runtime under qemu-user has none, and such names go out as UTF-8 there).
struct TableCase {
  const char* name;       // for the test's name
  const char* converter;  // iconv's name of the table expected
  std::string text;
  size_t max_bytes;
  std::vector<uint8_t> expected;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.text << " in " << c.converter; }

class DvbTextTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(DvbTextTable, TheFirstTableThatHoldsTheName) {
  const TableCase& c = GetParam();
  if (!hasConverter(c.converter))
    GTEST_SKIP() << "the C library has no " << c.converter << " converter (iconv_open fails): cannot check "
                 << c.text << " in it";
  EXPECT_EQ(dvbText(c.text, c.max_bytes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    DvbText, DvbTextTable,
    ::testing::Values(
        TableCase{"Euro", "ISO-8859-15", "Ö €", 255, bytes({0x0B, 0xD6, ' ', 0xA4})},   // 8859-15 has the euro
        TableCase{"Polish", "ISO-8859-2", "Łódź", 255, bytes({0x10, 0x00, 0x02, 0xA3, 0xF3, 'd', 0xBC})},
        TableCase{"Cyrillic", "ISO-8859-5", "ТНТ", 255, bytes({0x01, 0xC2, 0xBD, 0xC2})},
        TableCase{"Greek", "ISO-8859-7", "ΕΡΤ", 255, bytes({0x03, 0xC5, 0xD1, 0xD4})},
        TableCase{"FirstAboveLatin1", "ISO-8859-4", "Ā", 255, bytes({0x10, 0x00, 0x04, 0xC0})},
        TableCase{"Chinese", "GB2312", "中文", 255, bytes({0x13, 0xD6, 0xD0, 0xCE, 0xC4})},
        TableCase{"Korean", "EUC-KR", "한국", 255, bytes({0x12, 0xC7, 0xD1, 0xB1, 0xB9})},
        TableCase{"ChineseCutAtAWholeCharacter", "GB2312", "中文", 4, bytes({0x13, 0xD6, 0xD0})}),   // not half of one
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(DvbText, BadBytesAndControlsNeverSelectATable) {
  EXPECT_EQ(dvbText("\x15X"), bytes({}, " X"));                  // a leading selector byte
  EXPECT_EQ(dvbText("a\nb\x7F"), bytes({}, "a b "));
  EXPECT_EQ(dvbText("\xC2\x86x"), bytes({}, " x"));              // C1 control
  EXPECT_EQ(dvbText("Caf\xE9"), bytes({0x10, 0x00, 0x01, 'C', 'a', 'f', 0xE9}));   // not UTF-8: Latin-1
  EXPECT_EQ(dvbText("\xC3"), bytes({0x10, 0x00, 0x01, 0xC3}));   // cut sequence
  EXPECT_EQ(dvbText("\xED\xA0\x80"), bytes({0x10, 0x00, 0x01, 0xED, 0xA0, ' '}));   // surrogate
  EXPECT_EQ(dvbText("\xC0\xAF"), bytes({0x10, 0x00, 0x01, 0xC0, 0xAF}));   // overlong
}

TEST(DvbText, CutAtAWholeCharacter) {
  EXPECT_EQ(dvbText("abcdef", 4), bytes({}, "abcd"));
  EXPECT_EQ(dvbText("Ö ТНТ", 7), bytes({0x15}, "Ö Т"));     // 1 + 2 + 1 + 2, the next needs 2 more
  EXPECT_EQ(dvbText("ÖÖÖ", 4), bytes({0x10, 0x00, 0x01, 0xD6}));
  EXPECT_EQ(dvbText("ÖÖÖ", 3), bytes({}));   // no room after the prefix
  EXPECT_EQ(dvbText("abc", 0), bytes({}));
}
