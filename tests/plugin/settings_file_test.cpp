// The settings file read into the table, the record a launch stores into, and the
// rewrite, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <plugin/file_conf.h>
#include "emulator/box/box.h"
#include <support/skinned_root.h>

namespace {

using Valori = std::array<int, NUM_CHIAVI>;
using testsupport::SkinnedRoot;

// The header line that starts each record block in the settings file.
const char* const HEADER = "# --------------- SATELLITE ----------------\n";
// The key names in the same order as a record's valore indices; the reader fills every record's
// chiave with them.
const char* const KEYS[NUM_CHIAVI] = {"satellite",       "tipoRicerca",   "freqStart",
                                      "freqEnd",         "stepFrequenza", "polarita",
                                      "startSymbolRate", "endSymbolRate", "stepSymbolRate",
                                      "ritardoScansione", "sogliaAggancio"};

// The exact text that the writer produces for one record: the header, then one "key=value" line
// per key.
std::string block(const Valori& v) {
  std::string s = HEADER;
  for (int k = 0; k < NUM_CHIAVI; k++) s += std::string(KEYS[k]) + "=" + std::to_string(v[k]) + "\n";
  return s;
}

// The values a new record gets for a position: type and polarity 0, and the window's initial
// numbers in between.
Valori initial(int position) { return {position, 0, 10700, 12750, 3, 0, 27500, 27500, 1, 10, 53}; }

// Copies a record's values into an array so that whole records compare in one EXPECT_EQ.
Valori values(const datiSatellite& d) {
  Valori v;
  for (int k = 0; k < NUM_CHIAVI; k++) v[k] = d.valore[k];
  return v;
}

// Three sample records at positions 192, 130 and 282.
const Valori A = {192, 1, 10800, 11800, 2, 1, 22000, 27500, 5, 20, 60};
const Valori B = {130, 2, 10900, 12500, 4, 0, 2000, 30000, 3, 15, 40};
const Valori C = {282, 0, 11000, 12000, 1, 1, 27500, 27500, 1, 10, 53};

// Blocks of initial values for the positions first to first+count-1; blocks(1, 60) fills the whole
// table.
std::string blocks(int first, int count) {
  std::string s;
  for (int p = first; p < first + count; p++) s += block(initial(p));
  return s;
}

// newFileIsFolder puts a directory where the writer's temporary file goes. readOnlyFolder makes
// the box report EROFS for the plug-in folder.
enum class Fault { none, newFileIsFolder, readOnlyFolder };

// One scenario: the file on disk, the lookup for the tuned position, the record stored at launch,
// and the file expected afterwards.
struct Case {
  const char* name;
  std::optional<std::string> file;       // the settings file before the start
  int position;                          // orbital position of the receiver
  std::optional<Valori> applied;         // the record the window applies, if any
  Valori stored;                         // what the launch stores
  int storedAt;                          // record chosen by the launch, -1: none
  std::string after;                     // the file after the launch
  Fault fault = Fault::none;
};

std::vector<Case> cases() {
  std::string noFinalLf = block(A);
  // Drops the final line feed, so the last value line ends the file.
  noFinalLf.pop_back();
  // Negative values of all sorts are kept both on reading and on writing.
  Valori negative = {-50, 0, -1, 12750, 3, 1, -27500, 27500, 1, 0, 53};
  Valori negativeStored = {-50, 1, 10700, -12750, 3, 0, 27500, 27500, 1, 10, 53};
  Valori a2 = {192, 2, 11000, 12000, 1, 0, 5000, 30000, 1, 10, 60};
  // Key names are not compared; a blank line is a value 0; block B lacks its
  // polarita line, so B and C after it are read shifted.
  std::string positional = std::string(HEADER) +
                           "XXXXXXXXX=192\ntipoRicerca=1\nfreqStart=10800\n\nstepFrequenza=2\n"
                           "polarita=1\nstartSymbolRate=22000\nendSymbolRate=27500\n"
                           "stepSymbolRate=5\nritardoScansione=20\nsogliaAggancio=60\n" +
                           HEADER +
                           "satellite=130\ntipoRicerca=2\nfreqStart=10900\nfreqEnd=12500\n"
                           "stepFrequenza=4\nstartSymbolRate=2000\nendSymbolRate=30000\n"
                           "stepSymbolRate=3\nritardoScansione=15\nsogliaAggancio=40\n" +
                           block(C);
  // The blank line leaves freqEnd 0, and the line named XXXXXXXXX still gives the satellite. B's
  // last six values read as 0. C is not read as a record, so 282 finds nothing and takes the free
  // index 2.
  Valori aRead = {192, 1, 10800, 0, 2, 1, 22000, 27500, 5, 20, 60};
  Valori bRead = {130, 2, 10900, 12500, 4, 0, 0, 0, 0, 0, 0};
  // C's values with B's position; storing them replaces B at index 1.
  Valori c130 = C;
  c130[K_SATELLITE] = 130;
  // The record for position 60, with one field changed, goes to index 59, the table's last slot.
  Valori sixtieth = initial(60);
  sixtieth[K_FREQ_START] = 11111;

  // Duplicates: lookup returns A at index 0, while storing overwrites a2 at index 2. Position 0:
  // lookup returns a free, all-zero record, and the stored record is not written out. Full table:
  // storing returns -1 and no write happens.
  return {
      {"no file: initial values, a new record", std::nullopt, 192, std::nullopt, initial(192), 0,
       block(initial(192))},
      {"last line without line feed is read whole", noFinalLf, 192, A, a2, 0, block(a2)},
      {"negative values round trip", block(negative), -50, negative, negativeStored, 0,
       block(negativeStored)},
      {"duplicate position: first applied, last overwritten", block(A) + block(B) + block(a2), 192,
       A, initial(192), 2, block(A) + block(B) + block(initial(192))},
      {"position 0 applies a free record and stores nothing", block(A), 0,
       Valori{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, initial(0), NUM_SATELLITI - 1, block(A)},
      {"keys by position shift the blocks that follow", positional, 282, std::nullopt,
       initial(282), 2, block(aRead) + block(bRead) + block(initial(282))},
      {"other satellites are rewritten unchanged", block(A) + block(B), 130, B, c130, 1,
       block(A) + block(c130)},
      {"unwritable file: old file kept, table updated", block(A), 130, std::nullopt, initial(130),
       1, block(A), Fault::newFileIsFolder},
      {"read-only plug-in folder: old file kept", block(A) + block(B), 130, B, c130, 1,
       block(A) + block(B), Fault::readOnlyFolder},
      {"value lines before the first header are ignored",
       "satellite=999\nfreqStart=1\n\n" + block(A) + block(B), 130, B, initial(130), 1,
       block(A) + block(initial(130))},
      {"headers past the 60th are ignored", blocks(1, 60) + block(A) + HEADER + "satellite=5\n", 60,
       initial(60), sixtieth, 59, blocks(1, 59) + block(sixtieth)},
      {"full table: nothing stored, file kept", blocks(1, 60), 61, std::nullopt, initial(61), -1,
       blocks(1, 60)},
  };
}

TEST(SettingsFile, EdgeCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A fresh temporary root for each case, so no file carries over.
    SkinnedRoot box;
    const std::string path = PERCORSO_FILE_CONF;   // reaches the root through the seam
    if (c.file) box.write("scrutafasci.conf", *c.file);
    if (c.fault == Fault::newFileIsFolder)
      std::filesystem::create_directory(box.plugins("scrutafasci.conf.new"));
    if (c.fault == Fault::readOnlyFolder) emu::box().faults().setReadOnlyPlugins(EROFS);

    datiSatellite table[NUM_SATELLITI];
    // leggeTabella returns 1 when it opened a file and 0 when there was none; either way the table
    // is filled.
    EXPECT_EQ(leggeTabella(path.c_str(), table), c.file ? 1 : 0);
    // Key names are set in every record, even with no file or with oddly named lines.
    for (const datiSatellite& d : table)
      for (int k = 0; k < NUM_CHIAVI; k++) ASSERT_EQ(d.chiave[k], KEYS[k]);

    // The index of the record to apply for this position, or -1.
    int r = trovaRecordDaApplicare(table, c.position);
    if (c.applied) {
      ASSERT_GE(r, 0);
      EXPECT_EQ(values(table[r]), *c.applied);
    } else {
      EXPECT_EQ(r, -1);
    }

    // A copy, to check that memorizzaRecord changes only the record it reports.
    datiSatellite before[NUM_SATELLITI];
    for (int i = 0; i < NUM_SATELLITI; i++) before[i] = table[i];
    // The index written to, or -1 when no record is free.
    int at = memorizzaRecord(table, c.stored.data());
    EXPECT_EQ(at, c.storedAt);
    for (int i = 0; i < NUM_SATELLITI; i++) {
      if (i == at) EXPECT_EQ(values(table[i]), c.stored);
      else EXPECT_EQ(values(table[i]), values(before[i])) << "record " << i;
    }
    // The file is rewritten only when a record was stored, as a launch does.
    if (at >= 0) {
      int ok = scriveTabella(path.c_str(), table);
      // Both faults make the write return 0.
      EXPECT_EQ(ok, c.fault == Fault::none ? 1 : 0);
    }
    // The fault is cleared first, so reading the file back is not affected by it.
    emu::box().faults().clear();
    EXPECT_EQ(box.read("scrutafasci.conf"), c.after);
    // The directory the case created is still there, so the leftover check does not apply.
    if (c.fault != Fault::newFileIsFolder) {
      EXPECT_FALSE(box.exists("scrutafasci.conf.new"));
    }
  }
}

// Records 3 and 40 are set in an otherwise zeroed table. The output has exactly their two blocks,
// in index order, and the zero records are skipped.
TEST(SettingsFile, WrittenBytesAndReadBack) {
  SkinnedRoot box;
  const std::string path = box.plugins("scrutafasci.conf");
  datiSatellite table[NUM_SATELLITI];
  azzeraTabella(table);
  // Values are written as they are, with no range check: endSymbolRate is below startSymbolRate,
  // and the second record's satellite is negative.
  const int first[NUM_CHIAVI] = {192, 1, 10700, 12750, 3, 1, 27500, 22000, 1, 10, 53};
  const int second[NUM_CHIAVI] = {-70, 0, 1, 2, 3, 0, 4, 5, 6, 7, 8};
  for (int k = 0; k < NUM_CHIAVI; k++) {
    table[3].valore[k] = first[k];
    table[40].valore[k] = second[k];
  }
  ASSERT_EQ(scriveTabella(path.c_str(), table), 1);
  EXPECT_EQ(box.read("scrutafasci.conf"),
            "# --------------- SATELLITE ----------------\n"
            "satellite=192\ntipoRicerca=1\nfreqStart=10700\nfreqEnd=12750\nstepFrequenza=3\n"
            "polarita=1\nstartSymbolRate=27500\nendSymbolRate=22000\nstepSymbolRate=1\n"
            "ritardoScansione=10\nsogliaAggancio=53\n"
            "# --------------- SATELLITE ----------------\n"
            "satellite=-70\ntipoRicerca=0\nfreqStart=1\nfreqEnd=2\nstepFrequenza=3\n"
            "polarita=0\nstartSymbolRate=4\nendSymbolRate=5\nstepSymbolRate=6\n"
            "ritardoScansione=7\nsogliaAggancio=8\n");

  // Read back, the used records move up to the lowest indices.
  datiSatellite again[NUM_SATELLITI];
  ASSERT_EQ(leggeTabella(path.c_str(), again), 1);
  for (int k = 0; k < NUM_CHIAVI; k++) {
    EXPECT_EQ(again[0].valore[k], first[k]);
    EXPECT_EQ(again[1].valore[k], second[k]);
  }
  // Nothing fills the records past the two that were read back.
  for (int i = 2; i < NUM_SATELLITI; i++) EXPECT_EQ(again[i].valore[K_SATELLITE], 0);
}

TEST(SettingsFile, LongLineIsReadInPieces) {
  SkinnedRoot box;
  // 127 characters go to the satellite key; the rest of the line is the next value.
  std::string line = "satellite=130" + std::string(114, ' ');
  ASSERT_EQ(line.size(), 127u);
  box.write("scrutafasci.conf", std::string(HEADER) + line + "1\n");
  datiSatellite table[NUM_SATELLITI];
  leggeTabella(box.plugins("scrutafasci.conf").c_str(), table);
  EXPECT_EQ(table[0].valore[K_SATELLITE], 130);
  EXPECT_EQ(table[0].valore[K_TIPO_RICERCA], 0);   // "1" is shorter than "tipoRicerca="
}

// A write that fails half way (the file size limit is reached) leaves the old file
// whole and no half-written file beside it.
TEST(SettingsFile, InterruptedWriteKeepsOldFile) {
  // PERCORSO_FILE_CONF is used so the writer works on the real path inside the temporary root.
  SkinnedRoot box;
  const std::string path = PERCORSO_FILE_CONF;
  const std::string old = block(A) + block(B);
  box.write("scrutafasci.conf", old);

  datiSatellite table[NUM_SATELLITI];
  leggeTabella(path.c_str(), table);
  // Forty new records, for positions 1 to 40, are added next to A and B, so the rewrite is far
  // longer than the limit.
  for (int p = 1; p <= 40; p++) {
    Valori v = initial(p);
    memorizzaRecord(table, v.data());
  }

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
  // ending the test process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;   // well below the 40 blocks, above nothing already written
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int ok = scriveTabella(path.c_str(), table);
  // Limit and handler are restored before any assertion, so later tests write normally.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ok, 0);
  EXPECT_EQ(box.read("scrutafasci.conf"), old);
  // The failed rewrite leaves no temporary file behind.
  EXPECT_FALSE(box.exists("scrutafasci.conf.new"));

  // Without the limit the same table goes through.
  EXPECT_EQ(scriveTabella(path.c_str(), table), 1);
  // The successful rewrite replaces the old content.
  EXPECT_NE(box.read("scrutafasci.conf"), old);
}

}  // namespace
