// The survival, Cox, decision-statistics and ROC dialogs without a window: what each answers for a reply
// (AVAR and the answer, the initial values of entries left out) and the refusals of its OK.
#include "platform/xbase/valuefuncs.h"
#include "stats/core/select_keywords.h"
#include "tests/stats/clinical/clinical_fixture.h"

namespace kv::stats::clinical::testing {
namespace {

class DialogTest : public ClinicalFixture {
 protected:
  // The answer as text: values as NSTR writes them, texts as they are, lists in braces.
  static std::string Shape(const kv::xbase::Value& v) {
    if (v.IsNil()) return "NIL";
    if (v.IsArray()) {
      std::string s = "{";
      for (std::size_t i = 0; i < v.Items().size(); ++i) s += (i ? ", " : "") + Shape(v.Items()[i]);
      return s + "}";
    }
    if (v.IsChar()) return kv::sys::Cp949ToUtf8(v.Str());
    return kv::xbase::NSTR(v);
  }
};

TEST_F(DialogTest, AnswersAndInitialValues) {
  kv::common::SYS_MIS = -9;
  Table("T:N:4:0,X:N:6:2,S:C:4,G:C:2,H:C:2",
        {{"3", "1.5", "사망", "가", "p"}, {"5", "2", "생존", "나", "q"}, {"4", "3", "사망", "가", "q"}});
  struct TCase {
    const char* cKeyword;
    std::vector<std::string> aVars;
    const char* cAnswer;
    const char* cAvar;  // AVAR joined by blanks
    const char* cShape;
  };
  const TCase cases[] = {
      {"Life", {"T", "S"}, "", "T S", "{60, 12, 사망}"},                       // the dialog's initial values
      {"Life", {"T", "S", "G"}, "24 6.5 생존", "T S G", "{24, 6.5, 생존, {가, 나}}"},
      {"KM", {"t", "s", "g"}, "", "T S G", "{0, 사망, {가, 나}}"},             // names without case
      {"LogRank", {"T", "S", "G"}, "사망", "T S G", "{사망, {가, 나}}"},
      {"COX", {"T", "S", "H", "X"}, "생존", "T S X H", "생존"},                // numeric covariates first
      {"DX", {"G", "H"}, "나 q", "G H", "{{가, 나}, {p, q}, 나, q}"},
      {"PD", {"G", "H"}, "가 p 0.2", "G H", "{{가, 나}, {p, q}, 가, p, 0.2}"},
      {"DXN", {"G", "X"}, "가 2 2.5", "G X", "{{가, 나}, 가, 2, 2.5}"},
      {"DXSS", {"G", "H", "S"}, "가 p 사망 2", "G H S", "{{가, 나}, {p, q}, {사망, 생존}, 가, p, 사망, 2}"},
      {"DXT", {}, "1 2 3", "", "{1, 2, 3, 0}"},
      {"PDT", {}, "1 2 3 4 0.1", "", "{1, 2, 3, 4, 0.1}"},
      {"ROC", {"T", "X", "G"}, "나 4", "T X G", "{{가, 나}, 나, 4}"},
      {"ROC2", {"T", "X", "G"}, "", "T X G", "{{가, 나}, 가, 1}"},
      {"ROC3", {"T", "X", "G", "H"}, "나 q", "T X G H", "{{가, 나}, 나, {p, q}, q}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.cKeyword);
    Reply(c.aVars, c.cAnswer);
    boxes_.clear();
    const kv::xbase::Value v = KVXASK(c.cKeyword);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
    std::string avar;
    for (const std::string& f : kv::common::AVAR) avar += (avar.empty() ? "" : " ") + f;
    EXPECT_EQ(avar, c.cAvar);
    EXPECT_EQ(Shape(v), c.cShape);
  }
}

TEST_F(DialogTest, Refusals) {
  kv::common::SYS_MIS = -9;
  Table("T:N:4:0,X:N:6:2,S:C:4,G:C:2,THREE:C:2",
        {{"3", "1.5", "사망", "가", "a"}, {"5", "2", "생존", "나", "b"}, {"4", "3", "사망", "가", "c"}});
  struct TCase {
    const char* cKeyword;
    std::vector<std::string> aVars;
    const char* cAnswer;
    const char* cText;
  };
  const TCase cases[] = {
      {"Life", {"T", "S"}, "12 12 사망", "Select variable fields right."},  // the width must be below the span
      {"Life", {"S", "T"}, "", "Select variable fields right."},            // the time must be numeric
      {"KM", {"T", "S", "S"}, "", "Select variable fields right."},         // the group is not the status
      {"KM", {"T", "S"}, "0 없음", "Select variable fields right."},        // no such event value
      {"LogRank", {"T", "S"}, "사망", "Select variable fields right."},
      {"DX", {"G", "THREE"}, "가 a", "This test requires two groups."},
      {"DX", {"G", "G"}, "가 가", "Select different variables."},
      {"DX", {"G", "S"}, "다 사망", "Select different variables."},        // a value the field does not hold
      {"ROC", {"G"}, "가", "Select variables first"},
      {"ROC2", {"T", "T", "G"}, "가", "Select tow different test variables."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.cKeyword) + " " + c.cAnswer);
    Reply(c.aVars, c.cAnswer);
    boxes_.clear();
    EXPECT_TRUE(KVXASK(c.cKeyword).IsNil());
    EXPECT_TRUE(kv::common::AVAR.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.cText);
  }
  // Cancel: nothing, no box.
  reply_.reset();
  boxes_.clear();
  EXPECT_TRUE(KVXASK("KM").IsNil());
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace kv::stats::clinical::testing
