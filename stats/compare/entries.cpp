// Menu entries of the comparison procedures: ask, then run.
#include "stats/compare/entries.h"

#include <sstream>

#include "platform/sys/cp949.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"
#include "common/globals.h"
#include "stats/compare/anova_designs.h"
#include "stats/compare/compare.h"
#include "stats/compare/manova.h"
#include "stats/compare/rank_many.h"
#include "stats/core/data_pass.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"

namespace kv::stats::compare {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// The numeric fields the option dialogs list.
std::vector<std::string> NumericFields(xb::TWorkArea& area) {
  std::vector<std::string> out;
  for (int i = 1; i <= area.FieldCount(); ++i) {
    const std::string name = area.FieldName(i);
    if (FIELDTYPE(area, name) == 'N' && ISSAFEFIELDNAME(name)) out.push_back(name);
  }
  return out;
}

// One numeric field and the text of the extra entry, through the dialog seam. OK needs a field, and the
// field must pass STATONE for cOption; a dialog on the screen stays open on a refusal, a reply from a seam
// that does not ask (kvrun, tests) is checked once when it comes back.
std::optional<std::pair<std::string, std::string>> AskOneField(const std::string& cDialog,
                                                               const std::string& cTitle = "",
                                                               const std::string& cOption = "") {
  AVAR.clear();
  kv::common::VAR_NUM = 0;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return std::nullopt;
  const std::vector<std::string> offered = NumericFields(*area);
  if (offered.empty()) {
    MSGALERT(L("선택할 변수가 없습니다.", "No fields to select"), SELECTTITLE());
    return std::nullopt;
  }
  // Whoever answers the selection dialogs answers this one too.
  AskFn ask = CurrentAskSeam();
  if (!ask) return std::nullopt;
  const auto fieldOf = [&](const TAskReply& r) {
    std::string field;
    if (!r.aVar.empty()) {
      for (const std::string& f : offered) {
        if (kv::sys::UpperLatin(f) == kv::sys::UpperLatin(xb::ALLTRIM(r.aVar[0]))) field = f;
      }
    }
    return field;
  };
  const auto check = [&](const TAskReply& r) {
    const std::string field = fieldOf(r);
    if (field.empty()) {
      MSGALERT(L("선택된 변수가 없습니다.", "No fields selected"), SELECTTITLE());
      return false;
    }
    return STATONE(field, cOption);
  };
  bool passed = false;
  TAskRequest req{cDialog, cDialog, "N", offered};
  req.cTitle = cTitle;
  req.bOk = [&](const TAskReply& r) { return passed = check(r); };
  const auto reply = ask(req);
  if (!reply) return std::nullopt;
  if (!passed && !check(*reply)) return std::nullopt;
  const std::string field = fieldOf(*reply);
  AVAR = {field};
  kv::common::VAR_NUM = 1;
  return std::make_pair(field, reply->cAnswer);
}


}  // namespace

std::optional<double> ASKONEN(const std::string& cTitle, const std::string& cOption) {
  const auto r = AskOneField("AskCompOne", cTitle, cOption);
  if (!r) return std::nullopt;
  return xb::VAL(r->second).Num();
}

std::optional<std::pair<double, double>> ASKONEZ() {
  const auto r = AskOneField("AskOne_Z");
  if (!r) return std::nullopt;
  std::istringstream in(r->second);
  std::string mu, sd;
  in >> mu >> sd;
  return std::make_pair(xb::VAL(mu).Num(), xb::VAL(sd).Num());
}

void ONE_T_ENTRY() {
  if (const auto mu = ASKONEN("One Sample t Test", "T")) ONE_T(AVAR[0], *mu);
}
void ONE_Z_ENTRY() {
  if (const auto ms = ASKONEZ()) ONE_Z(AVAR[0], ms->first, ms->second);
}
void ONE_WXS_ENTRY() {
  if (const auto mu = ASKONEN("Wilcoxon Signed Rank Test", "WXS")) ONE_WXS(AVAR[0], *mu);
}
void ONE_SIGN_ENTRY() {
  if (const auto mu = ASKONEN("Sign Test", "SIGN")) ONE_SIGN(AVAR[0], *mu);
}
void COX_STUART_ENTRY() {
  KVXASK("Stuart");
  if (!AVAR.empty()) COX_STUART(AVAR[0]);
}

void TWO_T_ENTRY(bool lFlag) {
  const xb::Value v = KVXASK(lFlag ? "TwoCN" : "twoPair");
  if (AVAR.size() < 2) return;
  if (v.IsArray() && !v.Items().empty()) {
    TWO_T({AVAR[0]}, AVAR[1], ANSWERTEXTS(v));
  } else {
    TWO_T(AVAR);
  }
}

void TWO_PAIR_ENTRY() {
  KVXASK("twoPair");
  if (AVAR.size() == 2) TWO_PAIR(AVAR);
}

void TWO_WXS_ENTRY() {
  // The tests read the complete pairs themselves: the check's count is all they need of it.
  KVXASK("twoN", TCaseIndex::CountOnly);
  if (AVAR.size() == 2) TWO_WXS(AVAR);
}

void TWO_SIGN_ENTRY() {
  // The tests read the complete pairs themselves: the check's count is all they need of it.
  KVXASK("twoN", TCaseIndex::CountOnly);
  if (AVAR.size() == 2) TWO_SIGN(AVAR);
}

void TWO_MW_ENTRY() {
  const xb::Value v = KVXASK("TwoCN");
  if (AVAR.size() < 2) return;
  if (v.IsArray() && !v.Items().empty()) {
    TWO_MW({AVAR[0]}, AVAR[1], ANSWERTEXTS(v));
  } else {
    TWO_MW(AVAR);
  }
}

void ONEWAY1() {
  KVXASK("Oneway1");
  if (!AVAR.empty()) ANOVA(AVAR, "", {}, "N");
}

void ONEWAY2() {
  const xb::Value v = KVXASK("Oneway2");
  if (!v.IsArray() || v.Items().size() < 3) return;
  const auto& it = v.Items();
  ANOVA({it[0].Str()}, it[1].Str(), ANSWERTEXTS(it[2]), "");
}

void TWOWAY0() {
  KVXASK("Twoway0");
  if (!AVAR.empty()) ANOVA(AVAR, "", {}, "Y");
}

namespace {

// Set G's answer {numeric field, group field, {values}} as three parts; nothing when it is not one.
struct TGroupAnswer {
  std::string cNum, cGroup;
  std::vector<std::string> aValues;
};
std::optional<TGroupAnswer> GroupAnswer(const xb::Value& v) {
  if (!v.IsArray() || v.Items().size() < 3) return std::nullopt;
  const auto& it = v.Items();
  return TGroupAnswer{it[0].Str(), it[1].Str(), ANSWERTEXTS(it[2])};
}

}  // namespace

void TWOWAY1() {
  const xb::Value v = KVXASK("Twoway1");
  if (!v.IsArray() || v.Items().size() < 3) return;
  const auto& it = v.Items();
  ANOVA2N(ANSWERTEXTS(it[0]), it[1].Str(), ANSWERTEXTS(it[2]));
}

void TWOWAY2() {
  // {numeric, {row field, column field}, column values, row values, ...}
  const xb::Value v = KVXASK("Twoway2");
  if (!v.IsArray() || v.Items().size() < 4) return;
  const auto& it = v.Items();
  ANOVA2(it[0].Str(), ANSWERTEXTS(it[1]), ANSWERTEXTS(it[2]), ANSWERTEXTS(it[3]));
}

void RANOVA1_ENTRY() {
  KVXASK("Twoway0");
  if (!AVAR.empty()) RANOVA1(AVAR);
}

void EBARCHART() {
  KVXASK("desc");
  if (!AVAR.empty()) RANOVA1(AVAR, 10, false);
}

void RANOVA2_ENTRY() {
  const xb::Value v = KVXASK("ranova");
  if (!v.IsArray() || v.Items().size() < 4) return;
  const auto& it = v.Items();
  RANOVA2(ANSWERTEXTS(it[0]), it[1].Str(), ANSWERTEXTS(it[2]), static_cast<int>(it[3].Num()));
}

void NANOVA_ENTRY() {
  const xb::Value v = KVXASK("manova");
  if (!v.IsArray() || v.Items().size() < 3) return;
  const auto& it = v.Items();
  NANOVA(ANSWERTEXTS(it[0]), it[1].Str(), ANSWERTEXTS(it[2]));
}

void NANOVA2_ENTRY() {
  // {numeric, {group field, subgroup field}, subgroup values, group values}
  const xb::Value v = KVXASK("Nest");
  if (!v.IsArray() || v.Items().size() < 4) return;
  const auto& it = v.Items();
  NANOVA2(it[0].Str(), ANSWERTEXTS(it[1]), ANSWERTEXTS(it[2]), ANSWERTEXTS(it[3]));
}

void MANOVA_ENTRY() {
  const xb::Value v = KVXASK("manova");
  if (!v.IsArray() || v.Items().size() < 3) return;
  const auto& it = v.Items();
  MANOVA(ANSWERTEXTS(it[0]), it[1].Str(), ANSWERTEXTS(it[2]));
}

void MANOVA2_ENTRY() {
  // AVAR = {factor 1, factor 2}; the answer {numeric fields, factor 2 values}. The factor 1 values are
  // every value of its field.
  const xb::Value v = KVXASK("manova2");
  if (!v.IsArray() || v.Items().size() < 2 || AVAR.size() != 2) return;
  const std::vector<std::string> factors = AVAR;
  const std::vector<std::string> values1 = SHOWNGROUPS(factors[0]);
  if (values1.empty()) return;
  MANOVA2(ANSWERTEXTS(v.Items()[0]), factors, {values1, ANSWERTEXTS(v.Items()[1])});
}

void ANCOVAR() {
  const xb::Value v = KVXASK("ancova");
  if (!v.IsArray() || v.Items().size() < 4) return;
  const auto& it = v.Items();
  ANCOVA(it[0].Str(), it[1].Str(), it[2].Str(), ANSWERTEXTS(it[3]));
}

void KW1() {
  KVXASK("KW1");
  if (!AVAR.empty()) KW(AVAR);
}
void KW2() {
  if (const auto a = GroupAnswer(KVXASK("KW2"))) KW({a->cNum}, a->cGroup, a->aValues);
}
void JK1() {
  KVXASK("JK1");
  if (!AVAR.empty()) JK(AVAR);
}
void JK2() {
  if (const auto a = GroupAnswer(KVXASK("JK2"))) JK({a->cNum}, a->cGroup, a->aValues);
}
void FM() {
  KVXASK("FM");
  if (!AVAR.empty()) FRIEDMAN(AVAR);
}
void KDW() {
  KVXASK("FM");
  if (!AVAR.empty()) KD_W(AVAR);
}

}  // namespace kv::stats::compare
