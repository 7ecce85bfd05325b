// The skip-frequency file: reading one section and polarisation, rewriting it.
#include <gtest/gtest.h>
#include <knowledge/routine_di_servizio.h>
#include <string>
#include <vector>
#include "cartella_temporanea.h"
#include "emulator/box/box.h"
#include "support/temp_root.h"

namespace {

// Sample skip file: sections 130 and 192, each line a frequency then V or H.
const std::string esempio = "#130\n11778 V\n11800 H\n#192\n12000 V\n";

// Builds quante lines of consecutive frequencies; e.g. voci(11000, 2, "V") gives "11000 V\n11001
// V\n".
std::string voci(int da, int quante, const char* lettera) {
  std::string s;
  for (int i = 0; i < quante; ++i) s += std::to_string(da + i) + " " + lettera + "\n";
  return s;
}

// The consecutive integers from primo that match what voci wrote.
std::vector<int> da(int primo, int quanti) {
  std::vector<int> v;
  for (int i = 0; i < quanti; ++i) v.push_back(primo + i);
  return v;
}

// One read case: file contents, polarity (0 selects H, any other value V), section number, the
// most entries to read, and the frequencies expected.
struct CasoLettura {
  const char* nome;
  std::string contenuto;
  int polarita;
  int posizione;
  int massimo;
  std::vector<int> atteso;
};

class LetturaSkip : public ::testing::TestWithParam<CasoLettura> {};

TEST_P(LetturaSkip, ReadsTheEntriesOfOneSectionAndPolarisation) {
  const CasoLettura& c = GetParam();
  CartellaTemporanea d;
  d.write("scrutafasci.skip", c.contenuto);
  // 150 slots exceed every massimo used, so reading past massimo would show as extra entries
  // rather than overwrite the stack.
  int freq[150] = {0};
  int n = 0;
  std::string p = d.path("scrutafasci.skip");
  // The path goes in as a writable char pointer into the string's own buffer.
  routineDiServizio().leggeFileFreqToSkip(&p[0], c.polarita, c.posizione, &n, freq, c.massimo);
  EXPECT_EQ(std::vector<int>(freq, freq + n), c.atteso);
}

// Only lines under the matching #section header count, and lines before the first header belong to
// no section, not even 0. Frequencies outside 10700..12750 inclusive are dropped. The header
// number is read past spaces and before trailing text. massimo caps the count, and a last line
// without a newline still counts.
INSTANTIATE_TEST_SUITE_P(
    Casi, LetturaSkip,
    ::testing::Values(
        CasoLettura{"s130V", esempio, 1, 130, 100, {11778}},
        CasoLettura{"s130H", esempio, 0, 130, 100, {11800}},
        CasoLettura{"s192V", esempio, 1, 192, 100, {12000}},
        CasoLettura{"s192H", esempio, 0, 192, 100, {}},
        CasoLettura{"nessunaSezione", esempio, 1, 235, 100, {}},
        CasoLettura{"polaritaNonZeroEVerticale", esempio, 2, 130, 100, {11778}},
        CasoLettura{"limitiDiBanda", "#130\n10699 V\n10700 V\n12750 V\n12751 V\n", 1, 130, 100, {10700, 12750}},
        CasoLettura{"righePrimaDellIntestazione", "11000 V\n#0\n11100 V\n", 1, 0, 100, {11100}},
        CasoLettura{"righeMalformate", "#130\nabc V\n V\n11000 X\n11000V\n 11050 V\n\n", 1, 130, 100,
                    {11000, 11050}},
        CasoLettura{"intestazioneConSpazi", "# 130\n11000 H\n", 0, 130, 100, {11000}},
        CasoLettura{"intestazioneConCoda", "#130abc\n11000 H\n", 0, 130, 100, {11000}},
        CasoLettura{"centoventiVoci", "#130\n" + voci(11000, 120, "V"), 1, 130, 100, da(11000, 100)},
        CasoLettura{"massimoPiccolo", "#130\n" + voci(11000, 5, "H"), 0, 130, 2, {11000, 11001}},
        CasoLettura{"senzaACapoFinale", "#130\n11000 H", 0, 130, 100, {11000}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Entries are appended after the n already in freq; a missing file returns 0 and leaves n and the
// list as they were.
TEST(LetturaSkip, AppendsAfterTheCountAndKeepsTheListWhenTheFileIsMissing) {
  CartellaTemporanea d;
  int freq[100] = {11111};
  int n = 1;
  std::string manca = d.path("manca.skip");
  EXPECT_EQ(routineDiServizio().leggeFileFreqToSkip(&manca[0], 1, 130, &n, freq, 100), 0);
  EXPECT_EQ(n, 1);
  d.write("f.skip", esempio);
  std::string p = d.path("f.skip");
  routineDiServizio().leggeFileFreqToSkip(&p[0], 1, 130, &n, freq, 100);
  EXPECT_EQ(std::vector<int>(freq, freq + n), (std::vector<int>{11111, 11778}));
}

// One rewrite case: the file before (absent when esiste is false), polarity, section, its new
// list, and the exact file expected after.
struct CasoRiscrittura {
  const char* nome;
  std::string prima;   // "" with esiste false: no file
  bool esiste;
  int polarita;
  int posizione;
  std::vector<int> elenco;
  std::string dopo;
};

class RiscritturaSkip : public ::testing::TestWithParam<CasoRiscrittura> {};

TEST_P(RiscritturaSkip, RewritesOnlyTheListOfThatSectionAndPolarisation) {
  const CasoRiscrittura& c = GetParam();
  CartellaTemporanea d;
  if (c.esiste) d.write("scrutafasci.skip", c.prima);
  std::vector<int> v = c.elenco;
  std::string p = d.path("scrutafasci.skip");
  // A rewrite returns 1 on success and leaves no .skip1 temporary behind.
  EXPECT_EQ(routineDiServizio().scriveFileFreqToSkip(&p[0], c.polarita, c.posizione, int(v.size()), v.data()), 1);
  EXPECT_EQ(d.read("scrutafasci.skip"), c.dopo);
  EXPECT_FALSE(d.exists("scrutafasci.skip1"));
}

// The new list opens the section, and the other polarity's entries follow in their old order. An
// empty list just removes the old entries. A missing section is appended with its header even when
// empty, and a missing file is created. Out-of-band and malformed lines go only from the list
// being rewritten. Lines before any header stay, and a missing final newline is added.
INSTANTIATE_TEST_SUITE_P(
    Casi, RiscritturaSkip,
    ::testing::Values(
        CasoRiscrittura{"sezioneEsistente", esempio, true, 0, 130, {11800, 11900},
                        "#130\n11800 H\n11900 H\n11778 V\n#192\n12000 V\n"},
        CasoRiscrittura{"elencoVuoto", esempio, true, 1, 192, {}, "#130\n11778 V\n11800 H\n#192\n"},
        CasoRiscrittura{"sezioneNuova", esempio, true, 1, 235, {12100}, esempio + "#235\n12100 V\n"},
        CasoRiscrittura{"sezioneNuovaVuota", esempio, true, 0, 235, {}, esempio + "#235\n"},
        CasoRiscrittura{"fileMancante", "", false, 1, 130, {11000}, "#130\n11000 V\n"},
        CasoRiscrittura{"fuoriBandaSpariscono", "#130\n10600 V\n11000 H\n", true, 1, 130, {}, "#130\n11000 H\n"},
        CasoRiscrittura{"fuoriBandaDellAltraRestano", "#130\n10600 V\n11000 H\n", true, 0, 130, {},
                        "#130\n10600 V\n"},
        CasoRiscrittura{"righePrimaDellIntestazione", "intro\n\n#130\n11000 V\n", true, 1, 0, {11500},
                        "intro\n\n#130\n11000 V\n#0\n11500 V\n"},
        CasoRiscrittura{"malformateNellaSezione", "#130\ngarbage\n\n11000 V\n12000 H\n", true, 1, 130, {},
                        "#130\n12000 H\n"},
        CasoRiscrittura{"senzaACapoFinale", "#130\n11000 H", true, 1, 130, {11778}, "#130\n11778 V\n11000 H\n"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Lines of any length outside the rewritten list come back whole, scan after scan.
class RigaLunga : public ::testing::TestWithParam<size_t> {};

// Long lines outside the list being rewritten must come back byte for byte, and three rewrites in
// a row must give the same file.
TEST_P(RigaLunga, SurvivesEveryRewriteUnchanged) {
  const std::string lunga(GetParam(), 'x');
  // One of the other polarisation inside the rewritten section, one in another section.
  const std::string prima = "#130\n" + lunga + " V\n11778 V\n#192\n" + lunga + "\n12000 V\n";
  CartellaTemporanea d;
  d.write("scrutafasci.skip", prima);
  std::string p = d.path("scrutafasci.skip");
  int v[] = {11800};
  for (int scansione = 1; scansione <= 3; ++scansione) {
    // Each pass sets section 130's H list to {11800}; an unchanged result every time shows nothing
    // grows, splits or moves.
    ASSERT_EQ(routineDiServizio().scriveFileFreqToSkip(&p[0], 0, 130, 1, v), 1);
    EXPECT_EQ(d.read("scrutafasci.skip"), "#130\n11800 H\n" + lunga + " V\n11778 V\n#192\n" + lunga + "\n12000 V\n")
        << "after scan " << scansione;
  }
  // Nor does a long line read as entries.
  int freq[100] = {0};
  int n = 0;
  // The long "x... V" line is not a frequency, so 11778 is the only vertical entry of 130.
  routineDiServizio().leggeFileFreqToSkip(&p[0], 1, 130, &n, freq, 100);
  EXPECT_EQ(std::vector<int>(freq, freq + n), std::vector<int>{11778});
}

// Around the 128-byte buffer the lines were once read in, and far past it.
INSTANTIATE_TEST_SUITE_P(Lunghezze, RigaLunga, ::testing::Values(125, 126, 127, 128, 200, 5000));

// A NUL byte inside a line: the line is judged by all its bytes and copied with all of
// them, so a rewrite changes no other list and the stored bytes survive.
struct CasoNul {
  const char* nome;
  std::string prima;
  int polarita;
  int posizione;
  std::vector<int> elenco;
  std::string dopo;
};

// Lets gtest name a failing case by nome instead of printing its bytes, NULs included.
void PrintTo(const CasoNul& c, std::ostream* os) { *os << c.nome; }

class RigaConNul : public ::testing::TestWithParam<CasoNul> {};

// Reads one polarity's list of one section, up to 100 entries.
std::vector<int> elencoDi(std::string& percorso, int polarita, int posizione) {
  int freq[100] = {0};
  int n = 0;
  routineDiServizio().leggeFileFreqToSkip(&percorso[0], polarita, posizione, &n, freq, 100);
  return std::vector<int>(freq, freq + n);
}

TEST_P(RigaConNul, LeavesEveryOtherListAndTheLineItselfAsTheyWere) {
  const CasoNul& c = GetParam();
  CartellaTemporanea d;
  d.write("scrutafasci.skip", c.prima);
  std::string p = d.path("scrutafasci.skip");
  const int posizioni[] = {0, 130, 192};
  // Snapshot of all six lists (two polarities by sections 0, 130 and 192) before the rewrite.
  std::vector<int> prima[2][3];
  for (int pol = 0; pol < 2; ++pol)
    for (int i = 0; i < 3; ++i) prima[pol][i] = elencoDi(p, pol, posizioni[i]);
  std::vector<int> v = c.elenco;
  ASSERT_EQ(routineDiServizio().scriveFileFreqToSkip(&p[0], c.polarita, c.posizione, int(v.size()), v.data()), 1);
  EXPECT_EQ(d.read("scrutafasci.skip"), c.dopo);
  for (int pol = 0; pol < 2; ++pol)
    for (int i = 0; i < 3; ++i) {
      // Only the rewritten list changes, to exactly the new list; the other five read as before.
      if (pol == c.polarita && posizioni[i] == c.posizione) EXPECT_EQ(elencoDi(p, pol, posizioni[i]), c.elenco);
      else EXPECT_EQ(elencoDi(p, pol, posizioni[i]), prima[pol][i]) << "polarity " << pol << ", #" << posizioni[i];
    }
}

using namespace std::string_literals;

// The s suffix makes each literal a std::string whose length counts its embedded NULs.
INSTANTIATE_TEST_SUITE_P(
    Casi, RigaConNul,
    ::testing::Values(
        // Found by the fuzz target: "##1" heads section 0, whose vertical 10950 ends after the NULs.
        CasoNul{"daFuzz", "#192[10 V[H\n##1\0\0\0\0\0\0\0\x03 H\n10950 \0\0\0\0\0\0\0\0\0\0\0V\n"s, 0, 0, {10708},
                "#192[10 V[H\n##1\0\0\0\0\0\0\0\x03 H\n10708 H\n10950 \0\0\0\0\0\0\0\0\0\0\0V\n"s},
        // Cut at its NUL, 192's horizontal 11500 would turn vertical.
        CasoNul{"altraSezione", "#130\n11000 H\n#192\n11500 V\0 H\n12000\0 V\n"s, 0, 130, {11100},
                "#130\n11100 H\n#192\n11500 V\0 H\n12000\0 V\n"s},
        CasoNul{"primaDellIntestazione", "\0#130 V\n#130\n11000 H\n"s, 1, 130, {11200},
                "\0#130 V\n#130\n11200 V\n11000 H\n"s}),
    [](const auto& info) { return std::string(info.param.nome); });

// A .skip1 left over from before is deleted first, and its #999 content never reaches the result.
TEST(RiscritturaSkip, ALeftoverTemporaryIsRemovedFirst) {
  CartellaTemporanea d;
  d.write("scrutafasci.skip", esempio);
  d.write("scrutafasci.skip1", "#999\n11111 V\n");
  int v[] = {11500};
  std::string p = d.path("scrutafasci.skip");
  // Section 192's vertical list becomes {11500}, replacing 12000 V.
  routineDiServizio().scriveFileFreqToSkip(&p[0], 1, 192, 1, v);
  EXPECT_EQ(d.read("scrutafasci.skip"), "#130\n11778 V\n11800 H\n#192\n11500 V\n");
  EXPECT_FALSE(d.exists("scrutafasci.skip1"));
}

// The hard link keeps the old bytes after the rewrite, which shows a new file replaced the name
// rather than the shared file being edited.
TEST(RiscritturaSkip, TheOldFileIsReplacedWholeNotRewrittenInPlace) {
  CartellaTemporanea d;
  d.write("scrutafasci.skip", esempio);
  ASSERT_EQ(link(d.path("scrutafasci.skip").c_str(), d.path("testimone").c_str()), 0);
  int v[] = {11500};
  std::string p = d.path("scrutafasci.skip");
  routineDiServizio().scriveFileFreqToSkip(&p[0], 1, 130, 1, v);
  EXPECT_EQ(d.read("scrutafasci.skip"), "#130\n11500 V\n11800 H\n#192\n12000 V\n");
  EXPECT_EQ(d.read("testimone"), esempio);
}

TEST(RiscritturaSkip, WhenTheTemporaryCannotBeWrittenTheFileStaysAsItWas) {
  CartellaTemporanea d;
  d.write("scrutafasci.skip", esempio);
  // A non-empty directory named .skip1 blocks the temporary, so the call returns 0 and the file
  // stays as it was.
  ASSERT_EQ(mkdir(d.path("scrutafasci.skip1").c_str(), 0700), 0);
  d.write("scrutafasci.skip1/dentro", "x");   // a folder that remove() cannot take away
  int v[] = {11500};
  std::string p = d.path("scrutafasci.skip");
  EXPECT_EQ(routineDiServizio().scriveFileFreqToSkip(&p[0], 1, 130, 1, v), 0);
  EXPECT_EQ(d.read("scrutafasci.skip"), esempio);
}

// The read stops at 100 of the 120 V entries, and writing those back drops the other 20 but keeps
// the H line.
TEST(RiscritturaSkip, ReadingAtMost100AndRewritingKeepsOnlyThose) {
  CartellaTemporanea d;
  d.write("scrutafasci.skip", "#130\n" + voci(11000, 120, "V") + "11000 H\n");
  int freq[100] = {0};
  int n = 0;
  std::string p = d.path("scrutafasci.skip");
  routineDiServizio r;
  r.leggeFileFreqToSkip(&p[0], 1, 130, &n, freq, 100);
  ASSERT_EQ(n, 100);
  r.scriveFileFreqToSkip(&p[0], 1, 130, n, freq);
  EXPECT_EQ(d.read("scrutafasci.skip"), "#130\n" + voci(11000, 100, "V") + "11000 H\n");
}

class LetturaInterrotta : public ::testing::TestWithParam<size_t> {};

// A read of the old file that fails part-way: a copy cut short would replace the whole
// file and lose its tail, so the old file stays whole and no temporary is left.
TEST_P(LetturaInterrotta, KeepsTheOldFileWhole) {
  // The file is written through the root's plugins folder, then named by its path inside the
  // emulated box so the read fault applies to it.
  testsupport::TempRoot root;
  const std::string vecchio = "#130\n11778 V\n11800 H\n#192\n12000 V\n12100 H\n";
  { std::ofstream(root.plugins("scrutafasci.skip"), std::ios::binary) << vecchio; }
  char percorso[] = "/var/tuxbox/plugins/scrutafasci.skip";
  emu::box().faults().clear();
  // Reads of this path fail after the given number of bytes, and the clear() before drops faults
  // left from earlier tests.
  emu::box().faults().failReadAfter(percorso, GetParam());
  int v[] = {11900};
  EXPECT_EQ(routineDiServizio().scriveFileFreqToSkip(percorso, 0, 130, 1, v), 0);
  emu::box().faults().clear();
  CartellaTemporanea letto;
  // Reuses CartellaTemporanea's read and exists on the root's plugins folder.
  letto.dir = root.plugins();
  EXPECT_EQ(letto.read("scrutafasci.skip"), vecchio);
  EXPECT_FALSE(letto.exists("scrutafasci.skip1"));
  // Emptying dir keeps letto from removing the folder that root owns.
  letto.dir.clear();   // the root removes itself
  // Read whole, the same rewrite goes through.
  EXPECT_EQ(routineDiServizio().scriveFileFreqToSkip(percorso, 0, 130, 1, v), 1);
}

// Before the first byte, inside the section rewritten, after it, at the last byte.
INSTANTIATE_TEST_SUITE_P(Dopo, LetturaInterrotta, ::testing::Values(0, 8, 26, 41));

}  // namespace
