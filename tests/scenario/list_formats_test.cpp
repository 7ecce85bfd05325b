// The table of list formats: each row's name, detection and reader, one sample file each.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <emulator/scenario/error.h>
#include <emulator/scenario/lists.h>

#include "temp_files.h"

using namespace emu;

namespace {

struct Sample {
  const char* file;        // its name tells the format only for a format with an extension
  std::string text;
  uint32_t frequency_khz;  // the one carrier the reader keeps
};

// One sample per format: the VDR and zap ones also hold a line of another satellite or
// dish that the request's orbital_position (192) or zap_satellite (1) leaves out.
const std::map<std::string, Sample>& samples() {
  static const std::map<std::string, Sample> s = {
      {"tpl", {"a.tpl", "11836 H 27500 3/4 DVB-S\n", 11836000}},
      {"dvbv5", {"a.conf",
                 "[A]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 11954000\n\tPOLARIZATION = HORIZONTAL\n"
                 "\tSYMBOL_RATE = 27500000\n\tINNER_FEC = 3/4\n",
                 11954000}},
      {"scan", {"a.conf", "# freq pol sr fec\nS 12539000 H 27500000 3/4\n", 12539000}},
      {"vdr", {"a.conf",
               "ZDF;ZDFvision:11953:HC34M2S0:S13.0E:27500:110:120:130:0:28006:1:1079:0\n"
               "KiKA;ZDFvision:12110:HC34M2S0:S19.2E:27500:0:120:0:0:28008:1:1079:0\n",
               12110000}},
      {"zap", {"a.conf", "Das Erste:11837:h:0:27500:101:102:28106\nRai 1:11766:v:1:27500:120:121:3401\n", 11766000}},
  };
  return s;
}

}  // namespace

TEST(ListFormats, EveryRowReadsItsSampleByNameAndByDetection) {
  ASSERT_EQ(listFormats().size(), samples().size()) << "a format without a sample here";
  for (const ListFormatRow& row : listFormats()) {
    SCOPED_TRACE(row.name);
    auto it = samples().find(row.name);
    ASSERT_NE(it, samples().end());
    const Sample& sample = it->second;
    TempDir dir;
    ListRequest rq;
    rq.file = dir.write(sample.file, sample.text);
    rq.orbital_position = 192;
    rq.zap_satellite = 1;
    EXPECT_EQ(formatByName(row.name), row.format);
    EXPECT_STREQ(formatName(row.format), row.name);
    EXPECT_EQ(detectFormat(rq.file), row.format);
    for (ListFormat f : {row.format, ListFormat::Auto}) {
      rq.format = f;
      ListResult r = readList(rq);
      ASSERT_EQ(r.carriers.size(), 1u);
      EXPECT_EQ(r.carriers[0].frequency_khz, sample.frequency_khz);
    }
  }
}

TEST(ListFormats, NamesAndRefusals) {
  EXPECT_EQ(formatNames(), "auto, tpl, dvbv5, scan, vdr, zap");
  EXPECT_EQ(formatByName("auto"), ListFormat::Auto);
  EXPECT_FALSE(formatByName("VDR"));
  EXPECT_FALSE(formatByName(""));
  TempDir dir;
  // A companion file alone, and a services file beside a list that takes none.
  std::string services = dir.write("a.services", "11836 H 27500 | T | Das Erste | ARD\n");
  try {
    detectFormat(services);
    ADD_FAILURE() << "a .services file alone was taken";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.reason(), "a .services file is read together with its .tpl table (give both)");
  }
  ListRequest rq;
  rq.file = dir.write("a.scan", samples().at("scan").text);
  rq.services = services;
  try {
    readList(rq);
    ADD_FAILURE() << "a services file went with a scan list";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.reason(), "a services file only goes with a .tpl table");
  }
  rq.file = dir.write("b.conf", "something else entirely\n");
  rq.services.clear();
  try {
    readList(rq);
    ADD_FAILURE() << "an unknown format was read";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.line(), 1);
    EXPECT_NE(e.reason().find("cannot tell the list format"), std::string::npos) << e.what();
  }
}
