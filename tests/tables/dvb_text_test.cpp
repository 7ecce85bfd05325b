// Names with the character-table prefix libdvbv5 and VDR decode.
#include <gtest/gtest.h>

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
}  // namespace

TEST(DvbText, TheFirstAnnexATableThatHoldsTheName) {
  EXPECT_EQ(dvbText("Das Erste"), bytes({}, "Das Erste"));   // ASCII: no selector
  EXPECT_EQ(dvbText(""), bytes({}));
  EXPECT_EQ(dvbText("Ö1"), bytes({0x10, 0x00, 0x01, 0xD6, '1'}));          // ISO 8859-1
  EXPECT_EQ(dvbText("ÿ"), bytes({0x10, 0x00, 0x01, 0xFF}));
  EXPECT_EQ(dvbText("Ö €"), bytes({0x0B, 0xD6, ' ', 0xA4}));                // 8859-15 has the euro
  EXPECT_EQ(dvbText("Łódź"), bytes({0x10, 0x00, 0x02, 0xA3, 0xF3, 'd', 0xBC}));   // 8859-2
  EXPECT_EQ(dvbText("ТНТ"), bytes({0x01, 0xC2, 0xBD, 0xC2}));               // 8859-5
  EXPECT_EQ(dvbText("ΕΡΤ").front(), 0x03);                                   // 8859-7
  EXPECT_EQ(dvbText("中文"), bytes({0x13, 0xD6, 0xD0, 0xCE, 0xC4}));        // GB2312
  EXPECT_EQ(dvbText("한국"), bytes({0x12, 0xC7, 0xD1, 0xB1, 0xB9}));        // KS C 5601
  EXPECT_EQ(dvbText("Ö ТНТ"), bytes({0x15}, "Ö ТНТ"));    // no one table holds both: UTF-8
  EXPECT_EQ(dvbText("A\xF0\x9F\x93\xBA"), bytes({0x15}, "A\xF0\x9F\x93\xBA"));
}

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
  EXPECT_EQ(dvbText("中文", 4), bytes({0x13, 0xD6, 0xD0}));   // not half of a two-byte character
  EXPECT_EQ(dvbText("Ö ТНТ", 7), bytes({0x15}, "Ö Т"));     // 1 + 2 + 1 + 2, the next needs 2 more
  EXPECT_EQ(dvbText("ÖÖÖ", 4), bytes({0x10, 0x00, 0x01, 0xD6}));
  EXPECT_EQ(dvbText("ÖÖÖ", 3), bytes({}));   // no room after the prefix
  EXPECT_EQ(dvbText("abc", 0), bytes({}));
}
