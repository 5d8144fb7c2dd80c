// The comparison wizard: the decision table from the selected fields to the procedure, and its option
// dialogs answered through the selection seam.
#include "stats/compare/comp_wizard.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/value.h"
#include "common/globals.h"
#include "stats/compare/anova_designs.h"
#include "stats/compare/compare.h"
#include "stats/compare/counts.h"
#include "stats/compare/manova.h"
#include "stats/compare/rank_many.h"
#include "stats/core/crosstab.h"
#include "stats/core/data_pass.h"
#include "stats/core/method_help.h"
#include "stats/core/msg_box.h"
#include "stats/core/proc_run.h"
#include "stats/core/report_lines.h"
#include "stats/core/run_status.h"
#include "stats/core/select_checks.h"
#include "stats/core/select_keywords.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats::compare {

namespace xb = kv::xbase;
using kv::common::AVAR;

namespace {

// The entries of an option dialog, or nothing for Cancel.
class TOption {
 public:
  // cKeyword tells the questions that share one template apart (empty: the dialog's name); bOk is the
  // dialog's own check, which keeps it open on a refusal.
  static std::optional<TOption> Ask(const std::string& cDialog, const std::vector<std::string>& aOffered = {},
                                    const std::string& cKeyword = {},
                                    std::function<bool(const TOption&)> bOk = nullptr) {
    AskFn ask = CurrentAskSeam();
    if (!ask) return std::nullopt;
    TAskRequest req{cKeyword.empty() ? cDialog : cKeyword, cDialog, "", aOffered};
    if (bOk) req.bOk = [bOk](const TAskReply& r) { return bOk(Of(r)); };
    const auto reply = ask(req);
    if (!reply) return std::nullopt;
    return Of(*reply);
  }
  static TOption Of(const TAskReply& r) {
    TOption o;
    o.cWhole_ = xb::ALLTRIM(r.cAnswer);
    for (const std::string& t : ANSWERTOKENS(r.cAnswer)) {
      if (!t.empty()) o.aTokens_.push_back(t);
    }
    return o;
  }
  // Radio group n (0-based in the dialog's order): 2 when the entry says 2, else the first radio.
  int Radio(std::size_t n) const { return Text(n) == "2" ? 2 : 1; }
  double Number(std::size_t n) const { return xb::VAL(Text(n)).Num(); }
  std::string Text(std::size_t n) const { return n < aTokens_.size() ? aTokens_[n] : std::string(); }
  // The whole answer, for a dialog whose one entry is a value that may hold blanks.
  const std::string& Whole() const { return cWhole_; }

 private:
  std::vector<std::string> aTokens_;
  std::string cWhole_;
};

void GroupOnlyOne(const std::string& cKo, const std::string& cEn) { MSGALERT(L(cKo, cEn), MSG(57)); }

// One numeric field: t or z, Wilcoxon or sign against a hypothesised value.
void OneNumeric(xb::TWorkArea& area, const std::string& cField) {
  const std::size_t n = FIELDVALUES(area, cField).size();
  // The dialog's own check: it stays open when the sample cannot be used (a front end that never calls it
  // has the answer refused here instead).
  const auto usable = [n](const TOption& a) {
    const bool param = a.Radio(0) == 1;
    if (param && n <= 1) return ALERTSTAT(42), false;
    if (!param && n > static_cast<std::size_t>(kMaxSample)) return ALERTSTAT(43), false;
    return true;
  };
  const auto o = TOption::Ask("AskComp1N", {}, {}, usable);
  if (!o || !usable(*o)) return;
  const double mu = o->Number(2);
  const bool parametric = o->Radio(0) == 1;
  if (parametric) {
    if (o->Radio(3) == 1) {
      ONE_T(cField, mu);
    } else {
      ONE_Z(cField, mu, o->Number(4));
    }
  } else if (o->Radio(1) == 1) {
    ONE_WXS(cField, mu);
  } else {
    ONE_SIGN(cField, mu);
  }
}

// One character field: goodness of fit or runs.
void OneCharacter(const std::string& cField, const TOneCharTests& oOneChar) {
  const auto o = TOption::Ask("AskComp1C");
  if (!o) return;
  const bool runs = o->Radio(0) == 2;
  const std::vector<std::string> groups = SHOWNGROUPS(cField);
  if (groups.size() < 2) {
    return GroupOnlyOne("집단이 하나이므로 비교할 수 없습니다.", "Group numbers should be more than one.");
  }
  if (runs && groups.size() != 2) return GroupOnlyOne("런검정은 집단이 둘이어야 합니다.", "Group numbers should be two.");
  AVAR = {cField};
  if (runs) {
    if (oOneChar.fnRuns) oOneChar.fnRuns();
  } else if (oOneChar.fnFit) {
    oOneChar.fnFit(groups);
  }
}

// Two fields of which at least one is numeric.
void TwoFields(xb::TWorkArea& area, const std::vector<std::string>& aFields, bool lNum0, bool lNum1) {
  if (lNum0 && lNum1) {
    const auto o = TOption::Ask("AskComp2N");
    if (!o) return;
    const bool parametric = o->Radio(0) == 1, paired = o->Radio(1) == 2;
    if (!parametric && paired && COMPLETEROWS(area, aFields).size() > static_cast<std::size_t>(kMaxSample)) {
      return ALERTSTAT(43);
    }
    if (parametric) {
      if (paired) TWO_PAIR(aFields);
      else TWO_T(aFields);
    } else if (paired) {
      if (o->Radio(2) == 1) TWO_WXS(aFields);
      else TWO_SIGN(aFields);
    } else {
      TWO_MW(aFields);
    }
    return;
  }
  const std::string num = lNum0 ? aFields[0] : aFields[1], grp = lNum0 ? aFields[1] : aFields[0];
  const std::vector<std::string> groups = SHOWNGROUPS(grp);
  if (groups.size() <= 1) return GroupOnlyOne("집단이 하나이므로 비교할 수 없습니다.", "Error: The group number is only one!");
  const auto o = TOption::Ask("AskComp2N", {}, "Comp2M");
  if (!o) return;
  const bool parametric = o->Radio(0) == 1;
  if (groups.size() == 2) {
    if (parametric) TWO_T({num}, grp, groups);
    else TWO_MW({num}, grp, groups);
  } else if (parametric) {
    ANOVA({num}, grp, groups, "");
  } else {
    KW({num}, grp, groups);
  }
}

// Three or more character fields: Cochran's Q of the success value chosen among the first field's two.
void ManyCharacters(const std::vector<std::string>& aFields) {
  const std::vector<std::string> first = SHOWNGROUPS(aFields[0]);
  if (first.size() != 2) return GroupOnlyOne("집단의 수가 둘이어야 합니다.", "Group numbers should be two.");
  const auto o = TOption::Ask("AskComp3C", first);
  if (!o) return;
  const std::string success = o->Whole().empty() ? first[0] : o->Whole();
  for (std::size_t i = 1; i < aFields.size(); ++i) {
    if (SHOWNGROUPS(aFields[i]).size() != 2) return SYSHELP();
  }
  COCHRAN(aFields, success);
}

}  // namespace

void COMP(const TOneCharTests& oOneChar) {
  KVXASK("comp");
  if (AVAR.empty()) return;
  xb::TWorkArea* area = ACTIVEAREA();
  if (area == nullptr) return;
  TAreaState keep(*area);
  const std::vector<std::string> fields = AVAR;
  std::vector<std::string> nums, chars;
  for (const std::string& f : fields) {
    const char t = FIELDTYPE(*area, f);
    if (t == 'N') nums.push_back(f);
    else if (t == 'C') chars.push_back(f);
  }
  if (nums.size() + chars.size() != fields.size()) return SYSHELP();
  const std::size_t n = fields.size();
  if (n == 1) {
    if (nums.size() == 1) return OneNumeric(*area, fields[0]);
    return OneCharacter(fields[0], oOneChar);
  }
  if (n == 2 && chars.size() == 2) {
    const auto g0 = SHOWNGROUPS(chars[0]), g1 = SHOWNGROUPS(chars[1]);
    bool paired = false;
    if (g0.size() == 2 && g1.size() == 2) {
      const auto o = TOption::Ask("AskComp2C");
      if (!o) return;
      paired = o->Radio(0) == 2;
    }
    CROS(chars[0], chars[1], paired ? "Y" : "N", "Nominal Comparison", "");
    return;
  }
  if (n == 2) return TwoFields(*area, fields, FIELDTYPE(*area, fields[0]) == 'N', FIELDTYPE(*area, fields[1]) == 'N');
  if (nums.empty()) return ManyCharacters(chars);
  if (chars.empty()) {
    const auto o = TOption::Ask("AskComp2N", {}, "Comp3N");
    if (!o) return;
    const bool parametric = o->Radio(0) == 1, paired = o->Radio(1) == 2;
    if (parametric && paired) RANOVA1(nums);
    else if (parametric) ANOVA(nums, "", {}, "N");
    else if (paired) FRIEDMAN(nums);
    else KW(nums);
    return;
  }
  if (chars.size() == 2 && nums.size() == 1) {
    const auto g0 = SHOWNGROUPS(chars[0]), g1 = SHOWNGROUPS(chars[1]);
    if (g0.size() <= 1 || g1.size() <= 1) {
      return GroupOnlyOne("집단이 하나이므로 비교할 수 없습니다.", "The group number is only one.");
    }
    // The field with at least as many values as the other (the first on a tie) is the row factor.
    const bool firstRows = g0.size() >= g1.size();
    ANOVA2(nums[0], firstRows ? chars : std::vector<std::string>{chars[1], chars[0]}, firstRows ? g1 : g0,
           firstRows ? g0 : g1);
    return;
  }
  if (chars.size() == 1) {
    const auto groups = SHOWNGROUPS(chars[0]);
    if (groups.size() <= 1) return GroupOnlyOne("집단이 하나이므로 비교할 수 없습니다.", "The group number is only one.");
    const auto o = TOption::Ask("AskCmp3CN", nums);
    if (!o) return;
    if (o->Radio(1) == 2) {
      // The covariance analysis takes exactly two numeric fields: the chosen covariate and the other.
      if (nums.size() != 2) return SYSHELP();
      const std::string chosen = o->Text(2) == nums[1] ? nums[1] : nums[0];
      ANCOVA(chosen, chosen == nums[0] ? nums[1] : nums[0], chars[0], groups);
    } else if (o->Radio(0) == 1) {
      RANOVA2(nums, chars[0], groups, 1);
    } else {
      MANOVA(nums, chars[0], groups);
    }
    return;
  }
  if (chars.size() == 2) {
    const auto g0 = SHOWNGROUPS(chars[0]), g1 = SHOWNGROUPS(chars[1]);
    if (g0.size() <= 1 || g1.size() <= 1) {
      return GroupOnlyOne("집단이 하나이므로 비교할 수 없습니다.", "The group number is only one.");
    }
    MANOVA2(nums, chars, {g0, g1});
    return;
  }
  SYSHELP();
}

}  // namespace kv::stats::compare
