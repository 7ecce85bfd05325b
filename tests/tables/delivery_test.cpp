// The satellite delivery descriptor's BCD fields and codes.
#include <gtest/gtest.h>

#include "emulator/tables/delivery.h"

using namespace emu::tables;

TEST(Bcd, PacksDecimalDigits) {
  // toBcd puts one decimal digit into each nibble and keeps only the lowest `digits` digits, so
  // 12345 with 4 digits gives 0x2345.
  const struct { uint64_t value; int digits; uint32_t bcd; } cases[] = {
      {0, 4, 0x0000},           {9, 1, 0x9},          {192, 4, 0x0192},
      {1800, 4, 0x1800},        {12345, 4, 0x2345},   // higher digits are cut off
      {1183600, 8, 0x01183600}, {99999999, 8, 0x99999999},
  };
  for (const auto& c : cases) EXPECT_EQ(toBcd(c.value, c.digits), c.bcd) << c.value;
}

TEST(Bcd, DescriptorFieldsInTheirUnits) {
  // The frequency field has eight BCD digits in units of 10 kHz, rounded to nearest: 10700005 kHz
  // is 1070000.5 units, which rounds up to 0x01070001.
  const struct { uint32_t khz; uint32_t field; } frequencies[] = {
      {11836000, 0x01183600}, {10714250, 0x01071425}, {12750000, 0x01275000},
      {11081700, 0x01108170}, {10700004, 0x01070000}, {10700005, 0x01070001},   // to nearest 10 kHz
      {19700000, 0x01970000},   // Ka band
  };
  for (const auto& f : frequencies) EXPECT_EQ(frequencyField(f.khz), f.field) << f.khz;
  // The symbol rate field has seven BCD digits in units of 100 S/s, rounded to nearest: 1000050
  // S/s is 10000.5 units, which gives 0x0010001, while 1000049 gives 0x0010000.
  const struct { uint32_t rate; uint32_t field; } rates[] = {
      {27500000, 0x0275000}, {22000000, 0x0220000}, {4340000, 0x0043400}, {2963000, 0x0029630},
      {45000000, 0x0450000}, {67500000, 0x0675000}, {99999900, 0x0999999}, {120000000, 0x1200000}, {1000049, 0x0010000},
      {1000050, 0x0010001},
  };
  for (const auto& r : rates) EXPECT_EQ(symbolRateField(r.rate), r.field) << r.rate;
  // The orbital position field holds the absolute value in tenths of a degree, so -50 and 50 share
  // 0x0050 and the side goes into the west_east flag instead.
  const struct { int position; uint16_t field; } positions[] = {
      {192, 0x0192}, {130, 0x0130}, {-50, 0x0050}, {-300, 0x0300}, {1800, 0x1800}, {-1800, 0x1800}, {0, 0x0000},
  };
  for (const auto& p : positions) EXPECT_EQ(orbitalPositionField(p.position), p.field) << p.position;
}

TEST(DeliveryDescriptor, PayloadAsEn300468LaysItOut) {
  const struct {
    int position;
    DeliveryPolarisation pol;
    bool s2;
    double rolloff;
    emu::Modulation modulation;
    const char* fec;
    // For 192, Horizontal, DVB-S, QPSK, 0x81 is binary 1 00 00 0 01: east, polarisation 0,
    // roll-off 0, DVB-S and modulation type 1.
    uint8_t flags;   // west_east(1) polarisation(2) roll_off(2) modulation_system(1) modulation_type(2)
    uint8_t fec_code;
  } cases[] = {
      {192, DeliveryPolarisation::Horizontal, false, 0.35, emu::Modulation::Qpsk, "3/4", 0x81, 3},
      {-50, DeliveryPolarisation::Vertical, false, 0.25, emu::Modulation::Qpsk, "7/8", 0x21, 5},   // DVB-S says 0.35
      {130, DeliveryPolarisation::CircularLeft, true, 0.20, emu::Modulation::Psk8, "9/10", 0xD6, 9},
      {-300, DeliveryPolarisation::CircularRight, true, 0.25, emu::Modulation::Qpsk, "3/5", 0x6D, 7},
      {1800, DeliveryPolarisation::Horizontal, true, 0.35, emu::Modulation::Other, "AUTO", 0x84, 0},
  };
  for (const auto& c : cases) {
    SatelliteDelivery d;
    // 12603000 kHz gives the frequency field 0x01260300, which is bytes 0 to 3 below. 45000000 S/s
    // gives 0x0450000, which fills bytes 7 and 8 and the high nibble of byte 9, leaving the low
    // nibble of byte 10 for the FEC code.
    d.frequency_khz = 12603000;
    d.orbital_position = c.position;
    d.polarisation = c.pol;
    d.dvb_s2 = c.s2;
    d.rolloff = c.rolloff;
    d.modulation = c.modulation;
    d.symbol_rate = 45000000;
    d.fec = c.fec;
    std::array<uint8_t, 11> p = deliveryDescriptorPayload(d);
    SCOPED_TRACE(c.position);
    EXPECT_EQ(p[0], 0x01);
    EXPECT_EQ(p[1], 0x26);
    EXPECT_EQ(p[2], 0x03);
    EXPECT_EQ(p[3], 0x00);
    EXPECT_EQ(p[4] << 8 | p[5], orbitalPositionField(c.position));
    EXPECT_EQ(p[6], c.flags);
    EXPECT_EQ(p[7], 0x04);
    EXPECT_EQ(p[8], 0x50);
    EXPECT_EQ(p[9], 0x00);
    EXPECT_EQ(p[10], 0x00 | c.fec_code);
  }
}

TEST(DeliveryDescriptor, CodeRatesAndRollOffs) {
  const struct { const char* fec; uint8_t code; } fecs[] = {
      {"1/2", 1}, {"2/3", 2}, {"3/4", 3}, {"5/6", 4}, {"7/8", 5}, {"8/9", 6}, {"3/5", 7}, {"4/5", 8},
      {"9/10", 9}, {"NONE", 15}, {"AUTO", 0}, {"6/7", 0}, {"", 0}, {"garbage", 0}};
  for (const auto& f : fecs) EXPECT_EQ(fecInnerCode(f.fec), f.code) << f.fec;
  EXPECT_EQ(rolloffCode(0.35), 0);
  EXPECT_EQ(rolloffCode(0.25), 1);
  EXPECT_EQ(rolloffCode(0.20), 2);
  // A roll-off of 0.10 has no code of its own and gets 0, the same as 0.35.
  EXPECT_EQ(rolloffCode(0.10), 0);   // not in the descriptor: the default
  // Without fec_text the numeric fec gives the text, so 4 reads as "4/5"; a set fec_text takes
  // precedence, as "9/10" shows.
  emu::Carrier c;
  c.fec = 4;
  EXPECT_EQ(fecTextOf(c), "4/5");
  c.fec_text = "9/10";
  EXPECT_EQ(fecTextOf(c), "9/10");
}
