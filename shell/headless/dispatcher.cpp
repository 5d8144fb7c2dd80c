// The statistics dispatcher and its key table.
#include "shell/headless/dispatcher.h"

#include <utility>

#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/order_list.h"
#include "common/error_report.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_keywords.h"
#include "stats/clinical/clinical.h"
#include "stats/compare/comp_wizard.h"
#include "stats/compare/counts.h"
#include "stats/compare/entries.h"
#include "stats/descriptive/descriptive.h"
#include "stats/descriptive/freq.h"
#include "stats/descriptive/fit.h"
#include "stats/descriptive/normality.h"
#include "stats/descriptive/stratified.h"
#include "stats/model/model.h"

namespace kv::shell {

namespace {

namespace st = kv::stats;
namespace cmp = kv::stats::compare;
namespace ds = kv::stats::descriptive;
namespace md = kv::stats::model;
namespace cl = kv::stats::clinical;

// The provider of the active table. While it is empty, STAT returns at once.
StatTableFn& TableSlot() {
  static StatTableFn fn;
  return fn;
}

// The calculator seam, which is used only for lStar keys. While it is empty, those keys do
// nothing.
CalcFn& CalcSlot() {
  static CalcFn fn;
  return fn;
}

// Collects Str() of each item of an array. Any non-array value gives an empty vector rather than
// an error.
std::vector<std::string> Texts(const kv::xbase::Value& a) {
  std::vector<std::string> out;
  if (a.IsArray()) {
    for (const kv::xbase::Value& v : a.Items()) out.push_back(v.Str());
  }
  return out;
}

// The "GrpDes2" branch of the two-way entry: ask, then the group summary with the first four answers.
void GRPDES2ENTRY() {
  const kv::xbase::Value a = st::KVXASK("GrpDes2");
  // A cancelled answer, or one with fewer than four items, returns without running. For example, a
  // three-item answer does nothing.
  if (!a.IsArray() || a.Items().size() < 4) return;
  // Item 0 is passed as one text. Items 1 to 3 are each passed as a list of texts.
  st::GROUPDES2(a.Items()[0].Str(), Texts(a.Items()[1]), Texts(a.Items()[2]), Texts(a.Items()[3]));
}

// The keys in their order of comparison (the first match wins). A key whose procedure is not built yet
// carries no function and does nothing.
std::vector<TStatKey> MakeKeys() {
  // All the lStar keys share this empty function. Because their fn is empty, STATON sends them to
  // the calculator seam instead.
  const std::function<void()> none;
  // Lookup is a linear first-match scan, so a repeated key name would shadow every later entry
  // with that name.
  return {
      {"Desc-Num", "DESC(\"Number\")", [] { st::DESC("Number"); }},
      {"Desc-Group", "DESC(\"Group\")", [] { st::DESC("Group"); }},
      {"Desc2", "DESC2()", [] { st::DESC2(); }},
      {"GroupDesc", "GROUPDESC()", [] { st::GROUPDESC(); }},
      {"GroupDes2", "TWOWAY2(\"GrpDes2\")", [] { GRPDES2ENTRY(); }},
      {"Med-Num", "DESC3(\"Number\")", [] { st::DESC3("Number"); }},
      {"Med-Group", "DESC3(\"Group\")", [] { st::DESC3("Group"); }},
      {"CI-Num", "DESC4(\"Number\")", [] { st::DESC4("Number"); }},
      {"CI-Group", "DESC4(\"Group\")", [] { st::DESC4("Group"); }},
      {"Freq", "FREQ()", [] { ds::FREQ(); }},
      // "Freq2" and "Freq3" ask here and call their procedure only when the answer is not empty.
      {"Freq2", "FREQ2(KVXASK(\"freq2\"))", ds::FREQ2ENTRY},
      {"Freq3", "FREQ3(KVXASK(\"freq3\"))", ds::FREQ3ENTRY},
      {"FreqClass", "FREQCLASS()", [] { ds::FREQCLASS(); }},
      {"Comp", "COMP()", [] { cmp::COMP({ds::RUNS, ds::ONE_X2}); }},
      {"One t", "ONE_T()", cmp::ONE_T_ENTRY},
      {"One z", "ONE_Z()", cmp::ONE_Z_ENTRY},
      {"One WXS", "ONE_WXS()", cmp::ONE_WXS_ENTRY},
      {"One Sign", "ONE_SIGN()", cmp::ONE_SIGN_ENTRY},
      {"Cox Stuart", "COX_STUART()", cmp::COX_STUART_ENTRY},
      {"Runs", "ONE_RUN()", ds::ONE_RUN},
      {"KS", "ONE_KS()", [] { ds::NORMALITY(); }},
      {"One Chi", "ONE_CHI()", ds::ONE_CHI},
      {"Two Ind", "TWO_T(.F.)", [] { cmp::TWO_T_ENTRY(false); }},
      {"Two t", "TWO_T()", [] { cmp::TWO_T_ENTRY(true); }},
      {"Two Pair", "TWO_PAIR()", cmp::TWO_PAIR_ENTRY},
      {"Two WXS", "TWO_WXS()", cmp::TWO_WXS_ENTRY},
      {"Two Sign", "TWO_SIGN()", cmp::TWO_SIGN_ENTRY},
      {"Two MW", "TWO_MW()", cmp::TWO_MW_ENTRY},
      {"One Way 1", "ONEWAY1()", cmp::ONEWAY1},
      {"One Way 2", "ONEWAY2()", cmp::ONEWAY2},
      {"Two Way 0", "TWOWAY0()", cmp::TWOWAY0},
      {"Two Way 1", "TWOWAY1()", cmp::TWOWAY1},
      {"Two Way 2", "TWOWAY2(\"Twoway2\")", cmp::TWOWAY2},
      {"RANOVA1", "RANOVA1()", cmp::RANOVA1_ENTRY},
      {"RANOVA2", "RANOVA2()", cmp::RANOVA2_ENTRY},
      {"NANOVA", "NANOVA()", cmp::NANOVA_ENTRY},
      {"NANOVA2", "NANOVA2()", cmp::NANOVA2_ENTRY},
      {"MANOVA", "MANOVA()", cmp::MANOVA_ENTRY},
      {"MANOVA2", "MANOVA2()", cmp::MANOVA2_ENTRY},
      {"ANCOVA", "ANCOVAR()", cmp::ANCOVAR},
      {"KW 1", "KW1()", cmp::KW1},
      {"KW 2", "KW2()", cmp::KW2},
      {"JK 1", "JK1()", cmp::JK1},
      {"JK 2", "JK2()", cmp::JK2},
      {"FM", "FM()", cmp::FM},
      {"KDW", "KDW()", cmp::KDW},
      {"Chi-Square", "CHI_SQUARE()", [] { cmp::CHI_SQUARE("chi2"); }},
      {"G Test", "CHI_SQUARE(\"G Test\")", [] { cmp::CHI_SQUARE("G Test"); }},
      {"X2 Trend", "CHI_SQUARE(\"trend\")", [] { cmp::CHI_SQUARE("trend"); }},
      {"MH Trend", "CHI_SQUARE(\"MH Trend\")", [] { cmp::CHI_SQUARE("MH Trend"); }},
      {"Fisher", "FISHER()", cmp::FISHER},
      {"McNemar", "MCNEMAR()", cmp::MCNEMAR},
      {"Binomial", "BINOMIAL()", cmp::BINOMIAL},
      {"Cochran", "ASKCOCHRAN()", cmp::ASKCOCHRAN},
      {"MH", "MH()", [] { ds::MH(); }},
      {"MHT", "MH(2)", [] { ds::MH(2); }},
      {"DXN", "DX()", [] { cl::DX(1); }},
      {"DX", "DX(2)", [] { cl::DX(2); }},
      {"DXT", "DX(3)", [] { cl::DX(3); }},
      {"DXSS", "DX(4)", [] { cl::DX(4); }},
      {"PD", "PD()", [] { cl::PD(1); }},
      {"PDT", "PD(2)", [] { cl::PD(2); }},
      {"Odds", "ODDS()", [] { cl::ODDS(); }},
      {"RR", "RR()", [] { cl::RR(); }},
      {"ROC", "ROC()", [] { cl::ROC(1); }},
      {"ROC2", "ROC(2)", [] { cl::ROC(2); }},
      {"ROC3", "ROC(3)", [] { cl::ROC(3); }},
      {"Kappa", "KAPPA()", md::KAPPA},
      {"BA Method", "BA()", md::BA},
      {"ConCorr", "CONCORR()", md::CONCORR},
      {"IntCorr", "INTRACORR()", md::INTRACORR},
      {"Corr", "CORR()", md::CORR},
      {"Corr_K", "CORRMANY()", md::CORRMANY},
      {"Corr_P", "CORRPART()", md::CORRPART},
      {"Pearson", "PEARSON()", [] { md::PEARSON(); }},
      {"YCorr", "YCORR()", [] { ds::YCORR(); }},
      {"SM", "SM()", md::SM},
      {"KD", "KD()", md::KD},
      {"Regr", "REGR()", md::REGR},
      {"RegDx", "REGDX()", md::REGDX},
      {"MRegr", "MREGR()", md::MREGR},
      {"MRegDx", "MREGDX()", md::MREGDX},
      {"Dscr", "DSCR()", md::DSCR},
      {"Logistic", "BINFIT(frame)", md::BINFIT},
      {"MLRDx", "MLRDX(frame)", md::MLRDX},
      {"HCluster", "HCLUST()", md::HCLUST},
      {"KCluster", "KCLUST()", md::KCLUST},
      {"PCA", "PCOA()", md::PCOA},
      {"Factor", "FACTOR()", md::FACTOR},
      {"Life", "LIFETABLE()", [] { cl::LIFETABLE(); }},
      {"KM", "KM()", [] { cl::KM(); }},
      {"Hazard", "HAZARD()", [] { cl::HAZARD(); }},
      {"Cox", "COX()", [] { cl::COX(); }},
      {"CoxDx", "HAZARD(\"PH\")", [] { cl::HAZARD("PH"); }},
      {"LogRank", "MHLR()", [] { cl::MHLR(); }},
      {"Reliability", "RELIABILITY()", md::RELIABILITY},
      {"Normal", "DIST(1)", [] { ds::DIST(1); }},
      {"Normal2", "DIST(11)", [] { ds::DIST(11); }},
      {"Variance", "DIST(5)", [] { ds::DIST(5); }},
      {"Variance2", "DIST(51)", [] { ds::DIST(51); }},
      {"Outlier", "DIST(6)", [] { ds::DIST(6); }},
      {"Outlier2", "DIST(61)", [] { ds::DIST(61); }},
      {"Fit", "DIST(2)", [] { ds::DIST(2); }},
      {"Symmetry", "DIST(3)", [] { ds::DIST(3); }},
      {"Random", "DIST(4)", [] { ds::DIST(4); }},
      {"N-Table", "STATABLE(1)", none, true},
      {"T-Table", "STATABLE(2)", none, true},
      {"F-Table", "STATABLE(3)", none, true},
      {"X-Table", "STATABLE(4)", none, true},
      {"Sample Mean Two", "SAMPLE(\"Sample Mean Two\")", none, true},
      {"Sample Mean Pair", "SAMPLE(\"Sample Mean Pair\")", none, true},
      {"Sample Percent", "SAMPLE(\"Sample Percent\")", none, true},
      {"Sample Corr", "SAMPLE(\"Sample Corr\")", none, true},
      {"Sample LogRank", "SAMPLE(\"Sample LogRank\")", none, true},
      {"Sample Dx", "SAMPLE(\"Sample Dx\")", none, true},
  };
}

}  // namespace

// Swaps in the new calculator and hands back the previous one, so a caller can put it back.
// Passing nullptr empties the slot.
CalcFn SetCalcSeam(CalcFn fn) {
  CalcFn old = std::move(CalcSlot());
  CalcSlot() = std::move(fn);
  return old;
}

// Swaps in the new provider and returns the previous one. Passing nullptr leaves STAT without an
// active table.
StatTableFn SetStatTable(StatTableFn fn) {
  StatTableFn old = std::move(TableSlot());
  TableSlot() = std::move(fn);
  return old;
}

// The table is built once, on the first call, and the same vector is returned for the rest of the
// program.
const std::vector<TStatKey>& STATKEYS() {
  static const std::vector<TStatKey> keys = MakeKeys();
  return keys;
}

bool STATON(const std::string& cKey, const TStatTable& table) {
  KV_TRACE("STAT");
  kv::xbase::TWorkAreas& areas = kv::xbase::WorkAreas();
  // An alias that cannot be selected answers false before anything runs, is restored or is
  // refreshed.
  if (!areas.Select(table.cAlias)) return false;
  kv::xbase::TWorkArea* area = areas.Current();
  // A selected area with no table in use also answers false, with no refresh.
  if (!area || !area->Used()) return false;
  // The area number is kept so the area can be selected again after a procedure that selects other
  // areas.
  const int nArea = area->Number();

  // Stays null for an unknown key. In that case nothing runs and ran stays false, but the index
  // check after the block still applies.
  const TStatKey* key = nullptr;
  for (const TStatKey& k : STATKEYS()) {
    if (cKey == k.cKey) {  // exact, case-sensitive; the first match wins
      key = &k;
      break;
    }
  }
  bool ran = false;
  {
    // Every open index file and the controlling order come back, not only the window's one file: a
    // table with several index files, or a CDX whose chosen tag is not its first, keeps its order.
    kv::stats::TAreaState keep(*area);
    // A key with a function runs it. Otherwise an lStar key goes to the calculator seam. An lStar
    // key with no seam set leaves ran false.
    if (key && key->fn) {
      // The procedure by the name of its call ("DESC3(\"Group\")" runs as DESC3).
      const std::string call = key->cCall;
      // Traces the procedure name alone. For "DESC3(\"Group\")", find('(') is 5, so substr(0, 5)
      // gives "DESC3". A call without '(' would trace whole.
      KV_TRACE(call.substr(0, call.find('(')));
      key->fn();
      ran = true;
    } else if (key && key->lStar && CalcSlot()) {
      // The calculator receives the menu key, such as "T-Table", not the text in cCall.
      CalcSlot()(cKey);
      ran = true;
    }
    // The remembered area is selected again by number before keep ends its life at the closing
    // brace.
    areas.Select(nArea);
  }
  // Runs after the block, so after keep has been destroyed. When the window reports an index file
  // but the area has no open orders, that file is added back. Any open order leaves the area as it
  // is.
  if (table.lIsIndexed && !table.cIdxFile.empty() && kv::xbase::OrdCount(*area) == 0) {
    kv::xbase::OrdListAdd(*area, table.cIdxFile);
  }
  // Refreshes for any known key, even one that did not run, but only when the window gave a
  // refresh. lStar keys get the light refresh (false), and all other keys get the full one (true).
  if (key && table.refresh) table.refresh(!key->lStar);
  return ran;
}

void STAT(const std::string& cKey) {
  // The provider is asked on every call, so the run uses the window that is active at that moment.
  // With no provider, nothing happens.
  if (!TableSlot()) return;
  // A provider that answers nullopt means there is no active grid, and nothing happens.
  const std::optional<TStatTable> table = TableSlot()();
  if (!table) return;
  // STATON's answer is discarded, so an unknown or unbuilt key is silent here.
  STATON(cKey, *table);
}

}  // namespace kv::shell
