// The deductive searches (by symbol rate and by AGC): plateaus of high AGC, their
// quality and centre, the skip test, the known rates and the by-AGC sweep, called
// directly on a prepared window; the skip question through Exec.
#include "scan_fixture.h"
#include "host/gui/elabel.h"
#include "widgets/e_grafico.h"

namespace scantest {
namespace {

using Campioni = std::vector<std::pair<int, int>>;   // frequency (MHz), 65535 - AGC

void riempiePiano(scan4transp& w, const Campioni& c) {
  for (size_t i = 0; i < c.size(); ++i) {
    w.campioniDeduttivi[i][0] = c[i].first;
    w.campioniDeduttivi[i][1] = c[i].second;
  }
  w.numCampioniDeduttivi = int(c.size());
}

// Consecutive frequencies from `da` with the given inverted AGC values.
Campioni consecutivi(int da, const std::vector<int>& inv) {
  Campioni c;
  for (int v : inv) c.push_back({da++, v});
  return c;
}

std::vector<int> noti(const scan4transp& w) {
  return std::vector<int>(w.srConosciuti, w.srConosciuti + w.numSRconosciuti);
}

Parametri deduttiva(int tipo, int srStart = 27500, int srEnd = 27600) {
  Parametri p;
  p.freqStart = 10900;
  p.freqEnd = 11200;
  p.tipo = tipo;
  p.srStart = srStart;
  p.srEnd = srEnd;
  return p;
}

// --- quality class --------------------------------------------------------------

struct CasoClasse {
  const char* nome;
  std::vector<int> inv;
  int classe;
};

class ClasseQualita : public ScanTest, public ::testing::WithParamInterface<CasoClasse> {};

TEST_P(ClasseQualita, CountsTheFullScaleSamplesFromTheFirstOneOn) {
  carica(banda());
  scan4transp& w = preparata(deduttiva(RICERCA_BY_AGC));
  riempiePiano(w, consecutivi(11000, GetParam().inv));
  EXPECT_EQ(w.calcolaQualitaSegnaleRicDeduttiva(), GetParam().classe);
}

const std::vector<int> pieni(int n) { return std::vector<int>(size_t(n), 0); }

INSTANTIATE_TEST_SUITE_P(
    Casi, ClasseQualita,
    ::testing::Values(CasoClasse{"nessunCampione", {}, 1}, CasoClasse{"nessunPieno", {300, 200, 100}, 1},
                      CasoClasse{"quattro", pieni(4), 1}, CasoClasse{"cinque", pieni(5), 2},
                      CasoClasse{"sette", pieni(7), 2}, CasoClasse{"otto", pieni(8), 3},
                      CasoClasse{"quattordici", pieni(14), 3}, CasoClasse{"quindici", pieni(15), 4},
                      // Samples before the first full-scale one are not looked at.
                      CasoClasse{"iniziaDopoDueNonPieni", {700, 700, 0, 0, 0, 0, 0}, 2},
                      // One non-full sample between full ones is tolerated...
                      CasoClasse{"unBucoTollerato", {0, 0, 0, 300, 0, 0}, 2},
                      // ...the second in a row stops the count.
                      CasoClasse{"dueBuchiFermano", {0, 0, 0, 0, 300, 300, 0, 0, 0, 0}, 1}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- the plateau threshold --------------------------------------------------------

struct CasoSoglia {
  const char* nome;
  int agc;              // the exact AGC reading away from any carrier
  int primaN;           // samples already in the list
  int dopoN;            // samples afterwards
  bool esaminato;       // the plateau was examined: by SymbolRate leaves the cursor at its end
};

class SogliaPiano : public ScanTest, public ::testing::WithParamInterface<CasoSoglia> {};

TEST_P(SogliaPiano, AnAgcOf55536ExtendsAPlateauAnd55535EndsIt) {
  const CasoSoglia& c = GetParam();
  emu::box().knobs().agc_noise_sd = 0;
  emu::box().knobs().agc_floor = c.agc;   // nothing in the window: the reading is the floor
  carica(banda());
  scan4transp& w = preparata(deduttiva(RICERCA_BY_SR));
  const int F = 11100;
  Campioni prima;
  for (int i = 0; i < c.primaN; ++i) prima.push_back({F - c.primaN + i, 0});
  riempiePiano(w, prima);
  w.freqCorrente = F;
  EXPECT_EQ(w.applicaRicercaDeduttiva(), 0);
  ASSERT_EQ(w.numCampioniDeduttivi, c.dopoN);
  if (c.dopoN > 0) {
    EXPECT_EQ(w.campioniDeduttivi[c.dopoN - 1][0], F);
    EXPECT_EQ(w.campioniDeduttivi[c.dopoN - 1][1], 65535 - c.agc);
  }
  EXPECT_EQ(w.freqCorrente, c.esaminato ? F - 1 : F);
  EXPECT_EQ(w.srCorrente, 2000);   // no known rate to try: the walking rate stays
  if (!c.esaminato) {
    EXPECT_EQ(std::string(w.lStatus->getText()), "Scan in progress......");
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, SogliaPiano,
                         ::testing::Values(CasoSoglia{"avvia", 55536, 0, 1, false},
                                           CasoSoglia{"prosegue", 55536, 2, 3, false},
                                           CasoSoglia{"nonAvvia", 55535, 0, 0, false},
                                           CasoSoglia{"chiude", 55535, 2, 0, true},
                                           CasoSoglia{"unaSolaFrequenzaScartata", 55535, 1, 0, false},
                                           CasoSoglia{"listaPienaRicomincia", 55536, 150, 1, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- centre and skip window --------------------------------------------------------

// One carrier: 11005 H, 27500 kS/s, 12 dB; 27500 is a known rate. A plateau given by
// hand is examined at 11060, far from it: by SymbolRate then locks at the centre
// (the first frequency it tries), so the result tells the centre.
class CentroPiano : public ScanTest {
protected:
  scan4transp& conPortante() {
    carica(banda().carrier(11005, Polarisation::Horizontal, 27500, 3, 12));
    scan4transp& w = preparata(deduttiva(RICERCA_BY_SR));
    w.srConosciuti[0] = 27500;
    w.numSRconosciuti = 1;
    return w;
  }
  static constexpr int F = 11060;
};

struct CasoCentro {
  const char* nome;
  Campioni piano;
  int centro;
};

class SceltaCentro : public CentroPiano, public ::testing::WithParamInterface<CasoCentro> {};

TEST_P(SceltaCentro, IsTheStrongestSampleTheMiddleOneWinningAmongEquals) {
  scan4transp& w = conPortante();
  riempiePiano(w, GetParam().piano);
  w.freqCorrente = F;
  EXPECT_EQ(w.applicaRicercaDeduttiva(), GetParam().centro);
  EXPECT_EQ(w.freqCorrente, F);
  EXPECT_EQ(w.srCorrente, 27500);
  EXPECT_EQ(w.numCampioniDeduttivi, 0);
  EXPECT_EQ(w.flagRicerca & (FLAG_TEST_SR_NOTI | FLAG_RICERCA_SR), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, SceltaCentro,
    ::testing::Values(CasoCentro{"medianoTraIPiuForti", consecutivi(11003, {900, 300, 300, 800}), 11004},
                      CasoCentro{"ilPiuForte", consecutivi(11003, {900, 800, 300, 300}), 11005},
                      CasoCentro{"primoDeiPiuForti", consecutivi(11003, {100, 500, 500, 100}), 11003},
                      CasoCentro{"dueCampioni", consecutivi(11004, {0, 0}), 11004},
                      CasoCentro{"cinqueUguali", consecutivi(11003, {0, 0, 0, 0, 0}), 11004},
                      CasoCentro{"setteUguali", consecutivi(11002, {0, 0, 0, 0, 0, 0, 0}), 11004}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoSalto {
  const char* nome;
  std::vector<int> daSaltare;   // offsets from the centre 11004
  int saltata;                  // index of the entry that skips, -1 none
};

class FinestraSalto : public CentroPiano, public ::testing::WithParamInterface<CasoSalto> {};

TEST_P(FinestraSalto, ACentreWithin2MHzOfAnEntryIsSkippedAndTheCrossDrawnAtTheEntry) {
  const CasoSalto& c = GetParam();
  const int C = 11004;
  scan4transp& w = conPortante();
  for (int d : c.daSaltare) w.freqDaSaltare[w.numFreqDaSaltare++] = C + d;
  riempiePiano(w, consecutivi(11003, {900, 300, 300, 800}));
  std::shared_ptr<gImage> bitmap = std::atomic_load(&w.grafico->immagine);
  ASSERT_TRUE(bitmap);
  const uint8_t bianco = uint8_t(int(w.coloreBianco));
  w.freqCorrente = F;
  const int r = w.applicaRicercaDeduttiva();
  EXPECT_EQ(w.numFreqDaSaltare, int(c.daSaltare.size()));
  if (c.saltata < 0) {
    EXPECT_EQ(r, C);
    EXPECT_EQ(std::string(w.lStatus->getText()), "Test SR noti...(red to skip)");
    for (int d : c.daSaltare) EXPECT_NE(*bitmap->pixel(C + d - 10706, 4), bianco) << d;
    return;
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(std::string(w.lStatus->getText()), "Scan in progress......");
  EXPECT_EQ(w.srCorrente, 2000);   // no known rate was tried
  const int voce = C + c.daSaltare[size_t(c.saltata)];
  EXPECT_EQ(*bitmap->pixel(voce - 10706, 4), bianco);   // top left corner of the cross
  EXPECT_EQ(*bitmap->pixel(voce - 10694, 4), bianco);   // top right
  if (voce != C) {
    EXPECT_NE(*bitmap->pixel(C - 10706, 4), bianco);
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, FinestraSalto,
                         ::testing::Values(CasoSalto{"listaVuota", {}, -1}, CasoSalto{"treSotto", {-3}, -1},
                                           CasoSalto{"dueSotto", {-2}, 0}, CasoSalto{"alCentro", {0}, 0},
                                           CasoSalto{"dueSopra", {2}, 0}, CasoSalto{"treSopra", {3}, -1},
                                           CasoSalto{"secondaVoce", {900, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- known symbol rates ----------------------------------------------------------

struct Portante {
  int offset;   // MHz from the centre
  int sr;       // kS/s
};

struct CasoNoti {
  const char* nome;
  int tipo, srStart, srEnd;
  std::vector<int> noti;
  std::vector<Portante> portanti;
  int esito;
  int offsetFinale;   // freqCorrente afterwards, from the centre
  int srFinale;
};

class SRconosciuti : public ScanTest, public ::testing::WithParamInterface<CasoNoti> {};

TEST_P(SRconosciuti, TriesTheKnownRatesOfTheRangeAtTheCentreThenAboveThenBelow) {
  const CasoNoti& c = GetParam();
  const int C = 11050;
  testsupport::ScenarioBuilder b = banda();
  for (const Portante& p : c.portanti) b.carrier(C + p.offset, Polarisation::Horizontal, p.sr, 3, 12);
  carica(b);
  scan4transp& w = preparata(deduttiva(c.tipo, c.srStart, c.srEnd));
  for (int sr : c.noti) w.srConosciuti[w.numSRconosciuti++] = sr;
  w.freqCorrente = C;
  w.srCorrente = 2000;
  EXPECT_EQ(w.provaSRconosciuti(), c.esito);
  EXPECT_EQ(w.freqCorrente, C + c.offsetFinale);
  EXPECT_EQ(w.srCorrente, c.srFinale);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, SRconosciuti,
    ::testing::Values(
        CasoNoti{"fuoriDalRange", RICERCA_BY_AGC, 20000, 25000, {22000, 27500}, {{0, 27500}}, 0, 0, 22000},
        CasoNoti{"nelRange", RICERCA_BY_AGC, 20000, 30000, {22000, 27500}, {{0, 27500}}, 1, 0, 27500},
        CasoNoti{"estremiInclusi", RICERCA_BY_AGC, 22000, 27500, {27500}, {{0, 27500}}, 1, 0, 27500},
        // By SymbolRate works on 2000..45000 whatever the user gave.
        CasoNoti{"bySRsotto2000", RICERCA_BY_SR, 1000, 1500, {1500}, {{0, 1500}}, 0, 0, 2000},
        CasoNoti{"bySR2000", RICERCA_BY_SR, 1000, 1500, {1500, 2000}, {{0, 2000}}, 1, 0, 2000},
        CasoNoti{"sopra", RICERCA_BY_AGC, 2000, 45000, {6000}, {{1, 6000}}, 1, 1, 6000},
        CasoNoti{"sotto", RICERCA_BY_AGC, 2000, 45000, {6000}, {{-1, 6000}}, 1, -1, 6000},
        CasoNoti{"sopraPrimaDiSotto", RICERCA_BY_AGC, 1000, 45000, {2000}, {{-1, 2000}, {1, 2000}}, 1, 1, 2000},
        CasoNoti{"dueMHzLontano", RICERCA_BY_AGC, 2000, 45000, {6000}, {{2, 6000}}, 0, 0, 6000}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ScanTest, BySymbolRateWithoutALockLeavesTheCursorAtThePlateausEnd) {
  carica(banda().carrier(11005, Polarisation::Horizontal, 27500, 3, 12));
  scan4transp& w = preparata(deduttiva(RICERCA_BY_SR));
  w.srConosciuti[0] = 30000;
  w.srConosciuti[1] = 22000;
  w.numSRconosciuti = 2;
  riempiePiano(w, consecutivi(11003, {0, 0, 0, 0}));
  w.freqCorrente = 11060;
  EXPECT_EQ(w.applicaRicercaDeduttiva(), 0);
  EXPECT_EQ(w.freqCorrente, 11006);   // the next step probes 11007
  EXPECT_EQ(w.srCorrente, 22000);     // the last known rate tried
  EXPECT_EQ(w.flagRicerca & (FLAG_TEST_SR_NOTI | FLAG_RICERCA_SR), 0);
}

// --- a walk over a real carrier --------------------------------------------------

struct CasoCammino {
  const char* nome;
  int tipo;
  int portante, srPortante;
  double esno;
  int srStart, srEnd;
  std::vector<int> notiPrima, notiDopo;
  const char* stato;      // the status line after the lock
};

class Cammino : public ScanTest, public ::testing::WithParamInterface<CasoCammino> {};

TEST_P(Cammino, WalksThePlateauAndLocksItsCentreWhenItEnds) {
  const CasoCammino& c = GetParam();
  carica(banda().carrier(c.portante, Polarisation::Horizontal, c.srPortante, 3, c.esno));
  scan4transp& w = preparata(deduttiva(c.tipo, c.srStart, c.srEnd));
  for (int sr : c.notiPrima) w.srConosciuti[w.numSRconosciuti++] = sr;
  int trovata = 0, F = c.portante - 30;
  for (; F < c.portante + 30 && !trovata; ++F) {   // as the loop does, one MHz at a time
    w.freqCorrente = F;
    trovata = w.applicaRicercaDeduttiva();
    ASSERT_EQ(w.freqCorrente, F);
  }
  --F;
  // The lock came at the first frequency after the plateau, on the carrier.
  EXPECT_GT(F, c.portante);
  EXPECT_LE(std::abs(trovata - c.portante), 1);
  EXPECT_EQ(w.srCorrente, c.srPortante);
  EXPECT_EQ(noti(w), c.notiDopo);
  EXPECT_EQ(std::string(w.lStatus->getText()), c.stato);
  EXPECT_EQ(w.flagRicerca & (FLAG_TEST_SR_NOTI | FLAG_RICERCA_SR), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Cammino,
    ::testing::Values(
        // A wide full-scale plateau: the best class.
        CasoCammino{"byAGCampio", RICERCA_BY_AGC, 11005, 27500, 12, 27500, 27600, {}, {27500},
                    "[q=O] Ricerca SR....(red to skip)"},
        CasoCammino{"bySRconNoto", RICERCA_BY_SR, 11005, 27500, 12, 0, 0, {22000, 27500}, {22000, 27500},
                    "Test SR noti...(red to skip)"}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoPrefisso {
  int pieni;             // full-scale samples, centred so that the centre is 11004
  const char* prefisso;
};

class PrefissoClasse : public CentroPiano, public ::testing::WithParamInterface<CasoPrefisso> {};

TEST_P(PrefissoClasse, TheSweepShowsTheClassOfThePlateauAndLocksAtItsCentre) {
  carica(banda().carrier(11005, Polarisation::Horizontal, 27500, 3, 12));
  scan4transp& w = preparata(deduttiva(RICERCA_BY_AGC, 27500, 27600));
  const int n = GetParam().pieni;
  riempiePiano(w, consecutivi(11004 - (n / 2 - 1), pieni(n)));
  w.freqCorrente = F;
  EXPECT_EQ(w.applicaRicercaDeduttiva(), 11004);
  EXPECT_EQ(std::string(w.lStatus->getText()), std::string(GetParam().prefisso) + "Ricerca SR....(red to skip)");
  EXPECT_EQ(noti(w), std::vector<int>{27500});
  EXPECT_EQ(w.srCorrente, 27500);
  EXPECT_EQ(w.freqCorrente, F);
}

INSTANTIATE_TEST_SUITE_P(Casi, PrefissoClasse,
                         ::testing::Values(CasoPrefisso{4, "[q=S] "}, CasoPrefisso{5, "[q=M] "},
                                           CasoPrefisso{8, "[q=B] "}, CasoPrefisso{15, "[q=O] "}));

TEST_F(ScanTest, BySymbolRateWithoutAKnownRateNeverSweeps) {
  carica(banda().carrier(11005, Polarisation::Horizontal, 27500, 3, 12));
  scan4transp& w = preparata(deduttiva(RICERCA_BY_SR));
  for (int F = 10975; F < 11035; ++F) {
    w.freqCorrente = F;
    ASSERT_EQ(w.applicaRicercaDeduttiva(), 0) << F;
  }
  EXPECT_EQ(w.numSRconosciuti, 0);
  EXPECT_EQ(w.srCorrente, 2000);
}

TEST_F(ScanTest, ASweepWithoutSignalTestsThePlateauAtRateZeroAndGivesUpAfterThreeSeconds) {
  // Equal SNR readings everywhere: the last frequency of the plateau wins the test.
  emu::box().knobs().nir_jitter = 0;
  emu::box().knobs().nir_unlocked_min = emu::box().knobs().nir_unlocked_max = 16000;
  carica(banda());
  scan4transp& w = preparata(deduttiva(RICERCA_BY_AGC, 27500, 27600));
  riempiePiano(w, consecutivi(11100, {0, 0, 0, 0, 0}));
  w.freqCorrente = 11105;
  const uint64_t inizio = emu::box().clock().now();
  EXPECT_EQ(w.applicaRicercaDeduttiva(), 0);
  EXPECT_GE(emu::box().clock().now() - inizio, 3000000u);
  const emu::TunerState stato = emu::box().tuner().state();
  EXPECT_EQ(stato.symbol_rate, 0u);
  EXPECT_EQ(stato.if_khz, 11104000u - 9750000u);
  EXPECT_EQ(std::string(w.lStatus->getText()), "Test best freq....");
  EXPECT_EQ(w.srCorrente, 2000);
  EXPECT_EQ(w.freqCorrente, 11105);
  EXPECT_EQ(w.numSRconosciuti, 0);
  EXPECT_EQ(w.flagRicerca & FLAG_RICERCA_SR, 0);
}

// --- plotting ----------------------------------------------------------------------

TEST_F(ScanTest, EveryFifthDeductivePlotRepaintsTheGraph) {
  carica(banda());
  scan4transp& w = preparata(deduttiva(RICERCA_BY_AGC, 27500, 27600));
  scan4transp::contaGraficoDeduttiva = 0;
  std::vector<bool> ridisegni;
  for (int F = 10910; F < 10920; ++F) {   // no carrier: every call only measures and plots
    w.freqCorrente = F;
    const unsigned prima = emu::repaintCount(w.grafico);
    ASSERT_EQ(w.applicaRicercaDeduttiva(), 0);
    ridisegni.push_back(emu::repaintCount(w.grafico) > prima);
  }
  EXPECT_EQ(ridisegni, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true}));
  EXPECT_EQ(scan4transp::contaGraficoDeduttiva, 0);
}

// --- a close request outlives no candidate ----------------------------------------

struct CasoRichiesta {
  const char* nome;
  int tipo;
  std::vector<int> noti;
};

class RichiestaPendente : public ScanTest, public ::testing::WithParamInterface<CasoRichiesta> {};

// A request made while the known rates were tried (which do not read it) is still
// pending when one of them locks; the next candidate must not be skipped for it.
TEST_P(RichiestaPendente, ALockAtTheKnownRatesClearsTheRequestOfItsCandidate) {
  const CasoRichiesta& c = GetParam();
  carica(banda()
             .carrier(11005, Polarisation::Horizontal, 27500, 3, 12)
             .carrier(11100, Polarisation::Horizontal, 22000, 3, 12));
  scan4transp& w = preparata(deduttiva(c.tipo, 22000, 28000));
  for (int sr : c.noti) w.srConosciuti[w.numSRconosciuti++] = sr;
  std::vector<int> trovate;
  for (int F = 10975; F < 11130; ++F) {
    w.freqCorrente = F;
    if (trovate.empty()) w.richiestaInterruzione = 1;   // the user asked during the first candidate
    const int trovata = w.applicaRicercaDeduttiva();
    if (!trovata) continue;
    trovate.push_back(trovata);
    EXPECT_EQ(w.srCorrente, trovate.size() == 1 ? 27500 : 22000);
    // Asserted here: left pending, the next sweep would ask the skip question on this thread.
    ASSERT_EQ(w.richiestaInterruzione, 0) << "after the lock at " << trovata;
  }
  ASSERT_EQ(trovate.size(), 2u);
  EXPECT_LE(std::abs(trovate[0] - 11005), 1);
  EXPECT_LE(std::abs(trovate[1] - 11100), 1);
  EXPECT_EQ(w.numFreqDaSaltare, 0);
  EXPECT_EQ(w.flagRicerca & (FLAG_TEST_SR_NOTI | FLAG_RICERCA_SR), 0);
}

INSTANTIATE_TEST_SUITE_P(Casi, RichiestaPendente,
                         ::testing::Values(CasoRichiesta{"byAGC", RICERCA_BY_AGC, {27500}},
                                           CasoRichiesta{"bySR", RICERCA_BY_SR, {27500, 22000}}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A second close request made after the sweep took the first, before the skip question
// showed, is answered by that question: the next carrier is swept, not skipped and asked
// about again.
TEST_F(ScanTest, TheSkipQuestionIsAskedOnceForOneCarrier) {
  // A feed whose rate the range never reaches, then a carrier 63 MHz higher.
  carica(banda()
             .carrier(11060, Polarisation::Horizontal, 6000, 3, 8)
             .carrier(11123, Polarisation::Horizontal, 22000, 3, 12));
  scan4transp& w = preparata(deduttiva(RICERCA_BY_AGC, 20000, 23000));
  std::atomic<bool> fine{false};
  std::atomic<int> domande{0};
  std::atomic<bool> seconda{false};
  std::thread persona([&] {
    // What exit does during the sweep, twice: the second time once the sweep has taken
    // the first request and before the question is answered.
    if (!emu::waitUntil([&] { return (w.flagRicerca & FLAG_RICERCA_SR) != 0; })) return;
    w.richiestaInterruzione = 1;
    if (!emu::waitUntil([&] { return w.richiestaInterruzione == 0; })) return;
    w.richiestaInterruzione = 1;
    seconda = true;
    while (!fine) {
      emu::MessageBoxInfo m = emu::currentMessageBox();
      if (m.open && m.caption == "Frequenze da saltare") {
        ++domande;
        premi("red");
        emu::waitUntil([] { return !emu::currentMessageBox().open; }, 5000);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<int> saltate;   // candidates whose sweep ended with the question
  for (int F = 11040; F < 11150; ++F) {
    w.freqCorrente = F;
    const int prima = domande;
    w.applicaRicercaDeduttiva();
    if (domande != prima) saltate.push_back(F);
    w.freqCorrente = F;
  }
  fine = true;
  persona.join();
  ASSERT_TRUE(seconda) << "the sweep never took the first request";
  EXPECT_EQ(domande, 1) << "questions asked; the last one at " << (saltate.empty() ? 0 : saltate.back()) << " MHz";
  EXPECT_EQ(w.richiestaInterruzione, 0);
  EXPECT_EQ(w.numFreqDaSaltare, 0);
  EXPECT_EQ(w.flagRicerca & (FLAG_TEST_SR_NOTI | FLAG_RICERCA_SR), 0);
}

// --- the user's skip during the sweep --------------------------------------------

struct CasoDomanda {
  const char* nome;
  const char* tasto;
  int giaInLista;   // entries of the skip file for 19.2E H, far from the carrier
  bool aggiunta;
};

class DomandaSalto : public ScanTest, public ::testing::WithParamInterface<CasoDomanda> {};

TEST_P(DomandaSalto, ACloseRequestDuringTheSweepSkipsTheCandidateAndMayRememberIt) {
  const CasoDomanda& c = GetParam();
  // A feed whose rate the user's range never reaches: the sweep runs long.
  carica(banda().carrier(11060, Polarisation::Horizontal, 6000, 3, 8));
  {
    std::ofstream skip(file("scrutafasci.skip"));
    skip << "#192\n";
    for (int i = 0; i < c.giaInLista; ++i) skip << 12000 + i << " H\n";
  }
  Parametri p = deduttiva(RICERCA_BY_AGC, 10000, 45000);
  p.freqStart = 11050;
  p.freqEnd = 11070;
  scan4transp& w = finestra(p);
  std::string testoDomanda;
  esegui(w, [&] {
    if (!emu::waitUntil([&] { return (w.flagRicerca & FLAG_RICERCA_SR) != 0; }) || !premi("exit") ||
        !boxAperto("Frequenze da saltare"))
      return false;
    testoDomanda = emu::currentMessageBox().text;
    return premi(c.tasto) && boxAperto("Finito") && premi("exit") &&
           testo("Scansione terminata...have fun!") && premi("exit");
  });
  EXPECT_EQ(testoDomanda, "Si desidera aggiungere questa frequenza\na quelle da saltare automaticamente?");
  EXPECT_EQ(w.richiestaInterruzione, 0);
  EXPECT_EQ(w.flagRicerca & FLAG_RICERCA_SR, 0);
  EXPECT_GT(w.freqCorrente, 11070);   // the scan went on to the end of the range
  EXPECT_TRUE(emu::receiver().handOvers().empty());
  ASSERT_EQ(w.numFreqDaSaltare, c.giaInLista + (c.aggiunta ? 1 : 0));
  const std::string scritto = leggeFile(file("scrutafasci.skip"));
  if (c.aggiunta) {
    const int centro = w.freqDaSaltare[w.numFreqDaSaltare - 1];
    EXPECT_GE(centro, 11057);
    EXPECT_LE(centro, 11063);
    EXPECT_NE(scritto.find(std::to_string(centro) + " H\n"), std::string::npos) << scritto;
  } else {
    EXPECT_EQ(scritto.find("110"), std::string::npos) << scritto;
  }
}

// Green accepts; red (8) declines; exit leaves the box without an answer (-1).
INSTANTIATE_TEST_SUITE_P(Casi, DomandaSalto,
                         ::testing::Values(CasoDomanda{"verde", "green", 0, true},
                                           CasoDomanda{"rosso", "red", 0, false},
                                           CasoDomanda{"uscita", "exit", 0, false},
                                           CasoDomanda{"verdeUltimoPosto", "green", 99, true},
                                           CasoDomanda{"verdeListaPiena", "green", 100, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace scantest
