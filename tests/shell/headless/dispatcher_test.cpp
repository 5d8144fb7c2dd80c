// The dispatcher's key table and the run around a procedure.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/order_list.h"
#include "platform/xbase/strings.h"
#include "shell/headless/dispatcher.h"
#include "tests/stats/core/run_fixture.h"

namespace kv::stats::testing {
namespace {

// Every test here takes Table, Reply, dir_, requests_, pages_, boxes_ and StrayIndexes from
// RunFixture as they stand; this class adds nothing of its own.
class DispatcherTest : public RunFixture {};

// The 115 keys in their order of comparison, each with the call the menus document; the probability-table
// and sample-size keys alone refresh lightly.
TEST_F(DispatcherTest, KeyTableInItsOrder) {
  // The pairs are matched to STATKEYS by position, so a key inserted or moved anywhere shifts
  // every later index and fails each comparison from there on; the raw strings keep the calls'
  // inner quotes without escapes.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Desc-Num", R"(DESC("Number"))"}, {"Desc-Group", R"(DESC("Group"))"}, {"Desc2", R"(DESC2())"},
      {"GroupDesc", R"(GROUPDESC())"}, {"GroupDes2", R"(TWOWAY2("GrpDes2"))"},
      {"Med-Num", R"(DESC3("Number"))"}, {"Med-Group", R"(DESC3("Group"))"}, {"CI-Num", R"(DESC4("Number"))"},
      {"CI-Group", R"(DESC4("Group"))"}, {"Freq", R"(FREQ())"}, {"Freq2", R"(FREQ2(KVXASK("freq2")))"},
      {"Freq3", R"(FREQ3(KVXASK("freq3")))"}, {"FreqClass", R"(FREQCLASS())"}, {"Comp", R"(COMP())"},
      {"One t", R"(ONE_T())"}, {"One z", R"(ONE_Z())"}, {"One WXS", R"(ONE_WXS())"},
      {"One Sign", R"(ONE_SIGN())"}, {"Cox Stuart", R"(COX_STUART())"}, {"Runs", R"(ONE_RUN())"},
      {"KS", R"(ONE_KS())"}, {"One Chi", R"(ONE_CHI())"}, {"Two Ind", R"(TWO_T(.F.))"},
      {"Two t", R"(TWO_T())"}, {"Two Pair", R"(TWO_PAIR())"}, {"Two WXS", R"(TWO_WXS())"},
      {"Two Sign", R"(TWO_SIGN())"}, {"Two MW", R"(TWO_MW())"}, {"One Way 1", R"(ONEWAY1())"},
      {"One Way 2", R"(ONEWAY2())"}, {"Two Way 0", R"(TWOWAY0())"}, {"Two Way 1", R"(TWOWAY1())"},
      {"Two Way 2", R"(TWOWAY2("Twoway2"))"}, {"RANOVA1", R"(RANOVA1())"}, {"RANOVA2", R"(RANOVA2())"},
      {"NANOVA", R"(NANOVA())"}, {"NANOVA2", R"(NANOVA2())"}, {"MANOVA", R"(MANOVA())"},
      {"MANOVA2", R"(MANOVA2())"}, {"ANCOVA", R"(ANCOVAR())"}, {"KW 1", R"(KW1())"}, {"KW 2", R"(KW2())"},
      {"JK 1", R"(JK1())"}, {"JK 2", R"(JK2())"}, {"FM", R"(FM())"}, {"KDW", R"(KDW())"},
      {"Chi-Square", R"(CHI_SQUARE())"}, {"G Test", R"(CHI_SQUARE("G Test"))"},
      {"X2 Trend", R"(CHI_SQUARE("trend"))"}, {"MH Trend", R"(CHI_SQUARE("MH Trend"))"},
      {"Fisher", R"(FISHER())"}, {"McNemar", R"(MCNEMAR())"}, {"Binomial", R"(BINOMIAL())"},
      {"Cochran", R"(ASKCOCHRAN())"}, {"MH", R"(MH())"}, {"MHT", R"(MH(2))"}, {"DXN", R"(DX())"},
      {"DX", R"(DX(2))"}, {"DXT", R"(DX(3))"}, {"DXSS", R"(DX(4))"}, {"PD", R"(PD())"}, {"PDT", R"(PD(2))"},
      {"Odds", R"(ODDS())"}, {"RR", R"(RR())"}, {"ROC", R"(ROC())"}, {"ROC2", R"(ROC(2))"},
      {"ROC3", R"(ROC(3))"}, {"Kappa", R"(KAPPA())"}, {"BA Method", R"(BA())"}, {"ConCorr", R"(CONCORR())"},
      {"IntCorr", R"(INTRACORR())"}, {"Corr", R"(CORR())"}, {"Corr_K", R"(CORRMANY())"},
      {"Corr_P", R"(CORRPART())"}, {"Pearson", R"(PEARSON())"}, {"YCorr", R"(YCORR())"}, {"SM", R"(SM())"},
      {"KD", R"(KD())"}, {"Regr", R"(REGR())"}, {"RegDx", R"(REGDX())"}, {"MRegr", R"(MREGR())"},
      {"MRegDx", R"(MREGDX())"}, {"Dscr", R"(DSCR())"}, {"Logistic", R"(BINFIT(frame))"},
      {"MLRDx", R"(MLRDX(frame))"}, {"HCluster", R"(HCLUST())"}, {"KCluster", R"(KCLUST())"},
      {"PCA", R"(PCOA())"}, {"Factor", R"(FACTOR())"}, {"Life", R"(LIFETABLE())"}, {"KM", R"(KM())"},
      {"Hazard", R"(HAZARD())"}, {"Cox", R"(COX())"}, {"CoxDx", R"(HAZARD("PH"))"}, {"LogRank", R"(MHLR())"},
      {"Reliability", R"(RELIABILITY())"}, {"Normal", R"(DIST(1))"}, {"Normal2", R"(DIST(11))"},
      {"Variance", R"(DIST(5))"}, {"Variance2", R"(DIST(51))"}, {"Outlier", R"(DIST(6))"},
      {"Outlier2", R"(DIST(61))"}, {"Fit", R"(DIST(2))"}, {"Symmetry", R"(DIST(3))"}, {"Random", R"(DIST(4))"},
      {"N-Table", R"(STATABLE(1))"}, {"T-Table", R"(STATABLE(2))"}, {"F-Table", R"(STATABLE(3))"},
      {"X-Table", R"(STATABLE(4))"}, {"Sample Mean Two", R"(SAMPLE("Sample Mean Two"))"},
      {"Sample Mean Pair", R"(SAMPLE("Sample Mean Pair"))"}, {"Sample Percent", R"(SAMPLE("Sample Percent"))"},
      {"Sample Corr", R"(SAMPLE("Sample Corr"))"}, {"Sample LogRank", R"(SAMPLE("Sample LogRank"))"},
      {"Sample Dx", R"(SAMPLE("Sample Dx"))"}
  };
  const auto& keys = kv::shell::STATKEYS();
  // ASSERT rather than EXPECT, so the indexed loop below never reads past the end of the shorter
  // vector.
  ASSERT_EQ(keys.size(), expected.size());
  std::set<std::string> names;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].cKey, expected[i].first) << i;
    EXPECT_EQ(keys[i].cCall, expected[i].second) << keys[i].cKey;
    const std::string k = keys[i].cKey;
    // The light-refresh flag is derived from the name: "N-Table" has 7 characters and ends in
    // "-Table", so it is true; "Sample Dx" starts with "Sample ", so it is true; "Desc2" has 5
    // characters, so it is false. The length test comes first so that substr never gets a start
    // past the end of a key shorter than six characters, which would throw.
    const bool star = k.size() > 6 && (k.substr(k.size() - 6) == "-Table" || k.rfind("Sample ", 0) == 0);
    EXPECT_EQ(keys[i].lStar, star) << k;
    names.insert(k);
  }
  // The set only grows on new names, so an equal size means no two keys share a name.
  EXPECT_EQ(names.size(), keys.size());
}

// Each key that has its procedure in this build asks its own question: the first dialog it opens names
// the keyword (or the option dialog) of the procedure behind it. Every question is cancelled, so
// nothing runs further and the table is untouched.
TEST_F(DispatcherTest, BuiltKeysAskTheirOwnQuestion) {
  // The table has two records, with four numeric fields (X, Y, Z, W) and three character fields
  // (G, H, K).
  kv::xbase::TWorkArea& area =
      Table("X:N:8:2,Y:N:8:2,Z:N:8:2,G:C:4:0,H:C:4:0,K:C:4:0,W:N:8:2",
            {{"1", "2", "3", "a", "p", "u", "4"}, {"2", "3", "1", "b", "q", "v", "7"}});
  // Record 2 is made current so that the check after all runs shows that no key moved the record
  // pointer.
  area.GoTo(2);
  // Each row gives the key and the keyword and dialog that its first request must carry.
  struct {
    const char* key;
    const char* keyword;  // KVXASK's keyword, or the option dialog's name
    const char* dialog;
  } const rows[] = {
      {"Desc-Num", "desc", "AskBox"},          {"Desc-Group", "ManyGroup", "AskMany2"},
      {"Desc2", "desc", "AskBox"},             {"GroupDesc", "grpdes", "AskBox2"},
      {"GroupDes2", "GrpDes2", "Anova2Way"},   {"Med-Num", "desc", "AskBox"},
      {"Med-Group", "ManyGroup", "AskMany2"},  {"CI-Num", "desc", "AskBox"},
      {"CI-Group", "ManyGroup", "AskMany2"},   {"One t", "AskCompOne", "AskCompOne"},
      {"One z", "AskOne_Z", "AskOne_Z"},       {"One WXS", "AskCompOne", "AskCompOne"},
      {"One Sign", "AskCompOne", "AskCompOne"}, {"Cox Stuart", "Stuart", "AskOne"},
      {"Two Ind", "twoPair", "AskPair"},       {"Two t", "TwoCN", "AskTwo2"},
      {"Two Pair", "twoPair", "AskPair"},      {"Two WXS", "twoN", "AskPair"},
      {"Two Sign", "twoN", "AskPair"},         {"Two MW", "TwoCN", "AskTwo2"},
      {"One Way 1", "Oneway1", "AskMany"},     {"One Way 2", "Oneway2", "AskMany2"},
      {"Two Way 0", "Twoway0", "AskMany"},     {"Freq", "freq", "AskBox"},
      {"Freq2", "freq2", "AskFreq2"},          {"Freq3", "freq3", "AskFreq3"},
      {"FreqClass", "Class", "Class"},
      {"KW 1", "KW1", "AskMany"},              {"KW 2", "KW2", "AskMany2"},
      {"JK 1", "JK1", "AskMany"},              {"JK 2", "JK2", "AskMany2"},
      {"FM", "FM", "AskMany"},                 {"KDW", "FM", "AskMany"},
      {"Normal", "ManyNum", "AskMany"},        {"Normal2", "ManyGroup", "AskMany2"},
      {"Outlier", "ManyNum", "AskMany"},       {"Outlier2", "ManyGroup", "AskMany2"},
      {"Variance", "ManyNum", "AskMany"},      {"Variance2", "ManyGroup", "AskMany2"},
      {"KS", "ks", "AskOne"},
      {"Chi-Square", "chi2", "AskTwoC"},       {"G Test", "G Test", "AskTwoC"},
      {"X2 Trend", "trend", "AskTwoC"},        {"MH Trend", "MH Trend", "AskTwoC"},
      {"Fisher", "Fisher", "AskTwoC"},         {"McNemar", "McNemar", "AskTwoC"},
      {"Binomial", "binom", "AskTwoC"},        {"Cochran", "Cochran", "Cochran"},
      {"Fit", "one x2", "AskOne"},             {"One Chi", "one x2", "AskOne"},
      {"Symmetry", "symmetry", "AskBox"},      {"Random", "runs", "AskOne"},
      {"Runs", "runs", "AskOne"},              {"MH", "MH", "AskMH"},
      {"MHT", "MHT", "ASKMH2"},                {"YCorr", "YCorr", "AskCorr3"},
      {"Corr", "corr", "AskCorr"},             {"Corr_K", "Corr_K", "AskMany"},
      {"Corr_P", "Corr_P", "AskPCor"},         {"Pearson", "regr", "AskTwo"},
      {"SM", "SM", "AskPair"},                 {"KD", "KD", "AskPair"},
      {"Regr", "regr", "AskTwo"},              {"MRegr", "mregr", "AskLogit"},
      {"RegDx", "regr", "AskTwo"},             {"MRegDx", "mregr_dx", "AskMR"},
      {"PCA", "PCA", "AskPCA"},                {"Factor", "Factor", "AskFactor"},
      {"HCluster", "HClust", "AskHClust"},     {"KCluster", "KClust", "AskKClust"},
      {"Dscr", "dscr", "AskBox2"},
      {"Logistic", "Logit", "AskLogit"},       {"MLRDx", "Logit", "AskLogit"},
      {"Two Way 1", "Twoway1", "Ask2WayN"},    {"Two Way 2", "Twoway2", "Anova2Way"},
      {"RANOVA1", "Twoway0", "AskMany"},       {"RANOVA2", "ranova", "Ask2WayR"},
      {"NANOVA", "manova", "Ask2WayN"},        {"NANOVA2", "Nest", "AskNest"},
      {"MANOVA", "manova", "Ask2WayN"},        {"MANOVA2", "manova2", "AskManova2"},
      {"ANCOVA", "ancova", "Ancova"},
      {"Kappa", "Kappa", "AskMany"},           {"BA Method", "twoPair", "AskPair"},
      {"ConCorr", "twoPair", "AskPair"},       {"IntCorr", "Pearson", "AskMany"},
      {"Reliability", "Reliable", "AskMany"},
      {"Comp", "comp", "AskBox"},
      {"DXN", "DXN", "AskDxN"},                {"DX", "DX", "AskDx"},
      {"DXT", "DXT", "ASKDX2"},                {"DXSS", "DXSS", "AskDxComp"},
      {"PD", "PD", "AskPD"},                   {"PDT", "PDT", "ASKPD2"},
      {"Odds", "Odd", "ASKDX2"},               {"RR", "Odd", "ASKDX2"},
      {"Life", "Life", "AskLife"},             {"KM", "KM", "AskKM"},
      {"Hazard", "KM", "AskKM"},               {"CoxDx", "KM", "AskKM"},
      {"LogRank", "LogRank", "AskSV"},
      {"ROC", "ROC", "AskROC"},                {"ROC2", "ROC2", "AskROC2"},
      {"ROC3", "ROC3", "AskROC3"},             {"Cox", "COX", "AskCox2"},
  };
  // A key counts as built when its fn is set; only these keys are run below.
  std::set<std::string> built;
  for (const auto& k : kv::shell::STATKEYS()) {
    if (k.fn) built.insert(k.cKey);
  }
  // Only the counts are compared: the number of rows must equal the number of built keys.
  EXPECT_EQ(built.size(), std::size(rows));
  for (const auto& r : rows) {
    // Cleared before each key, so requests_[0] is this key's first question and not one left over
    // from the key before.
    requests_.clear();
    // No Reply is queued in this test, yet STATON still returns true for each key listed. The
    // table argument is a name, a flag for an indexed window that is off, no index file and no
    // refresh callback.
    EXPECT_TRUE(kv::shell::STATON(r.key, {"T", false, "", nullptr})) << r.key;
    ASSERT_FALSE(requests_.empty()) << r.key;
    EXPECT_EQ(requests_[0].cKeyword, r.keyword) << r.key;
    EXPECT_EQ(requests_[0].cDialog, r.dialog) << r.key;
    // AVAR must be empty again after each key's run, and not only at the end.
    EXPECT_TRUE(kv::common::AVAR.empty()) << r.key;
  }
  // After every key has run, there is no page or box, the record pointer is unchanged, no order is
  // open and no index file is left behind.
  EXPECT_TRUE(pages_.empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(area.RecNo(), 2);
  EXPECT_EQ(kv::xbase::OrdCount(area), 0);
  EXPECT_TRUE(StrayIndexes().empty());
}

TEST_F(DispatcherTest, RefreshAndUnknownKeys) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2", {{"1"}, {"2"}, {"3"}});
  area.GoTo(2);
  std::vector<bool> refreshes;
  // The callback records the flag of each refresh, so the order of the calls can be checked as a
  // sequence.
  kv::shell::TStatTable t{"T", false, "", [&](bool full) { refreshes.push_back(full); }};
  // One queued answer, X, is used by Desc2's question; the two later calls do not use it.
  Reply({"X"});
  EXPECT_TRUE(kv::shell::STATON("Desc2", t));
  EXPECT_FALSE(kv::shell::STATON("desc2", t));     // keys are case-sensitive: nothing runs
  EXPECT_TRUE(kv::shell::STATON("N-Table", t));    // a calculator, on no table: light refresh
  // true for Desc2's full refresh, then false for N-Table's light one; the lowercase key adds no
  // entry.
  EXPECT_EQ(refreshes, (std::vector<bool>{true, false}));
  // Two pages: one from Desc2 and one from the calculator.
  EXPECT_EQ(pages_.size(), 2u);
  EXPECT_EQ(area.RecNo(), 2);
}

// A compound index whose controlling tag is not its first, beside a second index file: every file and
// the controlling order come back after a procedure replaced the list with its temporary indexes.
TEST_F(DispatcherTest, IndexFilesAndControllingTagComeBack) {
  // The records' G values are b, a and c, so G's order starts at record 2 and natural order starts
  // at record 1.
  kv::xbase::TWorkArea& area = Table("X:N:8:2,G:C:4:0", {{"3", "b"}, {"1", "a"}, {"2", "c"}});
  // Both tags go into the one bag MULTI.CDX; BYX is created first, so BYG, made controlling below,
  // is not the bag's first tag.
  for (const char* tag : {"BYX", "BYG"}) {
    kv::xbase::TIndexCreate spec;
    spec.bag = (dir_ / "MULTI.CDX").string();
    spec.tag = tag;
    spec.key = tag == std::string("BYX") ? "X" : "G";
    ASSERT_TRUE(kv::xbase::OrdCreate(area, spec));
  }
  // A second index file on G that is given no tag.
  kv::xbase::TIndexCreate ntx;
  ntx.bag = (dir_ / "BYXG.NTX").string();
  ntx.key = "G";
  ASSERT_TRUE(kv::xbase::OrdCreate(area, ntx));
  kv::xbase::OrdSetFocus(area, std::string("BYG"));
  // Record 3 is made current so that a change to the record pointer would show after the run.
  area.GoTo(3);
  // The count is taken from the area rather than written in, so the check does not depend on how
  // OrdCount counts a bag's tags.
  const int count = kv::xbase::OrdCount(area);
  Reply({"X"});
  // Med-Num's first question takes the queued X.
  ASSERT_TRUE(kv::shell::STATON("Med-Num", {"T", false, "", nullptr}));
  EXPECT_EQ(kv::xbase::OrdCount(area), count);
  EXPECT_EQ(kv::xbase::OrdName(area), "BYG");
  EXPECT_EQ(area.RecNo(), 3);
  area.GoTop();
  // Natural order would put record 1 first, so an index order is in control again; the check above
  // this one confirms by name that it is BYG.
  EXPECT_EQ(area.RecNo(), 2);  // "a" first in the controlling order
}

// The window's own index file is in force after every run: a page, a refusal, or a window whose list had
// lost its file (the file is opened again, as the window says its table is indexed).
TEST_F(DispatcherTest, WindowIndexFileAfterEveryRun) {
  kv::xbase::TWorkArea& area = Table("X:N:8:2,Z:N:8:2", {{"3", "1"}, {"1", "0"}, {"2", "0"}});
  kv::xbase::TIndexCreate ntx;
  ntx.bag = (dir_ / "BYX.NTX").string();
  ntx.key = "X";
  ASSERT_TRUE(kv::xbase::OrdCreate(area, ntx));
  // The window says its table is indexed, by BYX.NTX, with no refresh callback.
  const kv::shell::TStatTable window{"T", true, ntx.bag, nullptr};
  struct {
    const char* var;
    bool dropList;  // the list is empty before the run
    std::size_t pages;
  } const runs[] = {{"X", false, 1}, {"Z", false, 1}, {"X", true, 2}};  // Z: one value present, refused
  for (const auto& r : runs) {
    // OrdListClear empties the order list before the third run only, so that run must open the
    // window's file again.
    if (r.dropList) kv::xbase::OrdListClear(area);
    area.GoTo(3);
    Reply({r.var});
    ASSERT_TRUE(kv::shell::STATON("Desc2", window));
    EXPECT_EQ(pages_.size(), r.pages) << r.var;
    // Exactly one order after each run: no temporary index stays open, and the dropped file is
    // back.
    ASSERT_EQ(kv::xbase::OrdCount(area), 1) << r.var;
    // The bag name is compared in upper case, so the check holds whatever case the name comes back
    // in.
    EXPECT_NE(kv::xbase::UPPER(kv::xbase::OrdBagName(area, 1)).find("BYX"), std::string::npos);
    EXPECT_EQ(area.RecNo(), 3);
    area.GoTop();
    // In BYX's order, X = 1 (record 2) comes first; in natural order record 1 would.
    EXPECT_EQ(area.RecNo(), 2) << r.var;  // X = 1 first: the window's order controls
  }
  // BYX.NTX is the only index file on disk, so no temporary index survives any of the three runs.
  EXPECT_TRUE(StrayIndexes().size() == 1 && StrayIndexes()[0] == "BYX.NTX");
}

TEST_F(DispatcherTest, StatNeedsAnActiveWindow) {
  Table("X:N:8:2", {{"1"}, {"2"}, {"3"}});
  Reply({"X"});
  // While no table provider is set, STAT runs nothing, not even with the reply queued.
  kv::shell::STAT("Desc2");  // no registry plugged in: nothing happens
  EXPECT_TRUE(pages_.empty());
  // With a provider that returns a non-indexed table named T, the same call runs Desc2 and takes
  // the queued X.
  kv::shell::SetStatTable([] { return std::optional<kv::shell::TStatTable>(kv::shell::TStatTable{"T", false, "", nullptr}); });
  kv::shell::STAT("Desc2");
  // The provider is reset before the assertion, so a failing check cannot leave it plugged in for
  // later tests.
  kv::shell::SetStatTable(nullptr);
  EXPECT_EQ(pages_.size(), 1u);
}

}  // namespace
}  // namespace kv::stats::testing
