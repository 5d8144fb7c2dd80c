// The resource dialog addressed by control id.
#include "stats/core/dialogs/form_dialog.h"

#include <algorithm>
#include <map>

#include "controls/kvget.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/controls.h"
#include "platform/win/dlg.h"
#include "platform/win/window.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "source/classes/handles.h"
#include "common/globals.h"

namespace kv::stats::dialogs {

namespace win = kv::win;
using kv::classes::Reply;

namespace {

// One font is shared by every TFormDialog. It is created empty on first use and stays empty until
// SETDIALOGFONT sets it; until then Initiate keeps each dialog's own font.
std::shared_ptr<kv::classes::TFont>& DialogFont() {
  static std::shared_ptr<kv::classes::TFont> f;
  return f;
}

// The English texts of the templates' captions, labels, radios and buttons (the templates hold the Korean).
const std::pair<const char*, const char*> kEnglish[] = {
    {"2 x 2 교차표", "2 x 2 Table"},
    {"2 x 2 교차표 입력", "2 x 2 Tables"},
    {"2 x 2 예측도", "2 x 2 Predictive Values"},
    {"2 x 2 진단표", "2 x 2 Diagnostic Table"},
    {"Cochran Q 검정", "Cochran Q Test"},
    {"Cox 회귀분석", "Cox Regression"},
    {"F 분포", "F Distribution"},
    {"K-평균 군집분석", "K-Means Clustering"},
    {"Kaplan-Meier 생존분석", "Kaplan-Meier Survival"},
    {"Mantel-Haenszel 검정", "Mantel-Haenszel Test"},
    {"ROC 곡선", "ROC Curve"},
    {"t / 카이제곱 분포", "t / Chi-square Distribution"},
    {"검사 1", "Test 1"},
    {"검사 1, 양성", "Test 1, positive"},
    {"검사 2", "Test 2"},
    {"검사 2, 양성", "Test 2, positive"},
    {"검사 변수", "Test fields"},
    {"검사 변수(&T)", "&Test field"},
    {"검사 변수, 양성", "Test, positive"},
    {"검정값(&H)", "&Hypothesis"},
    {"결측값", "Missing Value"},
    {"결측값 코드(&M)", "&Missing code"},
    {"계급 구간", "Classes"},
    {"계급 수(&N)", "&Number"},
    {"계급 폭(&W)", "&Width"},
    {"계산", "&Compute"},
    {"계층적 군집분석", "Hierarchical Clustering"},
    {"공변량(&C)", "&Covariate"},
    {"공분산", "Covariance"},
    {"공분산 분석", "Analysis of Covariance"},
    {"공분산행렬", "Covariance matrix"},
    {"관찰 기간", "Time span"},
    {"구간 폭", "Interval width"},
    {"군집 수", "Clusters"},
    {"군집 수 없음", "No clusters"},
    {"군집 수 지정", "Clusters given"},
    {"군집 수(&K)", "Clusters (&K)"},
    {"기대빈도(&E)", "&Expected"},
    {"기준 시간", "Time limit"},
    {"기준값(&V)", "Cut-off (&V)"},
    {"다시(&R)", "&Reset"},
    {"단순 회귀", "Simple Regression"},
    {"단측 검정", "One-sided"},
    {"닫기", "C&lose"},
    {"대응", "Paired"},
    {"대응 평균", "Paired Means"},
    {"대응 표본(&P)", "&Paired samples"},
    {"대조군", "Control"},
    {"대조군 비율(%)", "Control (%)"},
    {"대조군 생존율", "Control survival"},
    {"도움말", "Help"},
    {"독립", "Independent"},
    {"독립 변수", "Predictors"},
    {"독립 표본(&I)", "&Independent samples"},
    {"동등성 한계", "Equivalence"},
    {"동등성/우월성", "Equality"},
    {"두 ROC 곡선 비교", "Two ROC Curves"},
    {"두 독립 평균", "Two Means"},
    {"두 변수 선택", "Two Fields"},
    {"두 비율", "Two Proportions"},
    {"두 진단 검사 비교", "Two Diagnostic Tests"},
    {"두 집단 ROC 비교", "ROC of Two Groups"},
    {"두 집단 변수 선택", "Two Group Fields"},
    {"두 집단 비교", "Two Groups"},
    {"마지막 변수", "Last field"},
    {"마침", "E&xit"},
    {"모두", "All"},
    {"모든 변수(&A)", "&All fields"},
    {"모평균(&M)", "Population &mean"},
    {"모표준편차(&S)", "Population &SD"},
    {"반복 측정 변수", "Repeated Measures"},
    {"반복 측정 분산분석", "Repeated Measures ANOVA"},
    {"반응 변수(&R)", "&Response"},
    {"방향 1", "Direction 1"},
    {"방향 2", "Direction 2"},
    {"방향 3", "Direction 3"},
    {"방향 4", "Direction 4"},
    {"배정 비율", "Ratio"},
    {"배치 1", "Layout 1"},
    {"배치 2", "Layout 2"},
    {"범위(&R)", "&Range"},
    {"변수 1", "Field 1"},
    {"변수 1(&1)", "Field &1"},
    {"변수 2", "Field 2"},
    {"변수 2(&2)", "Field &2"},
    {"변수 3", "Field 3"},
    {"변수 선택", "Select Fields"},
    {"변수(&V)", "&Variables"},
    {"변화 검정(&C)", "Test of &change"},
    {"분모 자유도", "Denominator df"},
    {"분자 자유도", "Numerator df"},
    {"비교(&C)", "&Comparison"},
    {"비열등성", "Non-inferiority"},
    {"빈도", "Counts"},
    {"삼원 교차표", "Three-way Table"},
    {"상관 분석", "Correlation"},
    {"상관계수", "Correlation"},
    {"상관계수 r", "Correlation r"},
    {"상관행렬", "Correlation matrix"},
    {"생명표", "Life Table"},
    {"생존 변수, 사건", "Status, event"},
    {"생존 분석 (로그순위)", "Survival (Log-rank)"},
    {"생존 비교", "Survival Comparison"},
    {"선택 변수(&S)", "&Selected"},
    {"선택 제외(&E)", "All &except"},
    {"설계 1", "Design 1"},
    {"설계 2", "Design 2"},
    {"설계 3", "Design 3"},
    {"성공 값(&S)", "&Success value"},
    {"숫자 공변량", "Numeric covariates"},
    {"숫자 변수", "Numeric fields"},
    {"숫자 변수(&N)", "&Numeric field"},
    {"숫자 변수(&V)", "Numeric &field"},
    {"시간 변수(&T)", "&Time field"},
    {"시작값(&S)", "&Start"},
    {"시험군", "Treatment"},
    {"시험군 비율(%)", "Treatment (%)"},
    {"시험군 생존율", "Treatment survival"},
    {"실행", "E&xecute"},
    {"양측 검정", "Two-sided"},
    {"양측 확률", "Two-tailed P"},
    {"연결법(&L)", "&Linkage"},
    {"열 백분율", "Column %"},
    {"열 변수(&C)", "&Column field"},
    {"열 변수, 값", "Column, value"},
    {"예측도", "Predictive Values"},
    {"요인 A", "Factor A"},
    {"요인 B", "Factor B"},
    {"요인 B (지분)", "Factor B (nested)"},
    {"유병률", "Prevalence"},
    {"유병률(&P)", "&Prevalence"},
    {"유의수준 α", "Alpha"},
    {"이원 교차표", "Two-way Table"},
    {"이원 다변량 분산분석", "Two-way MANOVA"},
    {"이원 분산분석", "Two-way ANOVA"},
    {"인자 분석", "Factor Analysis"},
    {"인자 수", "Factors"},
    {"인자 수 지정", "Factors given"},
    {"일 표본 z 검정", "One Sample z Test"},
    {"일 표본 검정", "One Sample Test"},
    {"일치도(&A)", "&Agreement"},
    {"일표본 Chi-square", "One Sample Chi-square"},
    {"자동", "Automatic"},
    {"자동 초기값", "Automatic start"},
    {"자유도", "df"},
    {"전체", "Total"},
    {"전체 백분율", "Total %"},
    {"전체 수", "Screened"},
    {"정규 분포", "Normal Distribution"},
    {"제2종 오류 β", "Beta"},
    {"종속 변수(&D)", "&Dependent"},
    {"종속 상관계수 비교", "Dependent Correlations"},
    {"주성분 분석", "Principal Components"},
    {"지분 분산분석", "Nested ANOVA"},
    {"진단 검사", "Diagnostic Test"},
    {"진단 검사 (숫자 검사)", "Diagnostic Test (numeric)"},
    {"질병 변수, 양성", "Disease, positive"},
    {"집단 1", "Group 1"},
    {"집단 2", "Group 2"},
    {"집단 A, 값", "Group A, value"},
    {"집단 B, 값", "Group B, value"},
    {"집단 공변량", "Group covariates"},
    {"집단 목록", "Groups"},
    {"집단 변수", "Group fields"},
    {"집단 변수(&G)", "&Group field"},
    {"집단 선택", "Select Groups"},
    {"집단 없음", "No grouping"},
    {"집단(&V)", "Groups (&V)"},
    {"집단별", "By group"},
    {"집단별 변수 선택", "Fields by Group"},
    {"처음 변수", "First field"},
    {"초기 레코드", "Start records"},
    {"추가(&A)", "&Add"},
    {"추천(&M)", "Suggest (&M)"},
    {"추출 방법(&E)", "&Extraction"},
    {"취소", "Cancel"},
    {"층 변수(&L)", "&Layer field"},
    {"층 변수(&S)", "&Stratum"},
    {"층화 로그순위 검정", "Stratified Log-rank"},
    {"탈락률", "Drop out"},
    {"통계량", "Statistic"},
    {"통제 변수", "Control field"},
    {"편상관 계수", "Partial Correlation"},
    {"평균 차이", "Mean difference"},
    {"표본 크기", "Sample size"},
    {"표준편차", "SD"},
    {"필드 목록", "Fields"},
    {"행 백분율", "Row %"},
    {"행 변수(&R)", "&Row field"},
    {"행 변수, 값", "Row, value"},
    {"허용 한계", "Margin"},
    {"허용 한계(%)", "Margin (%)"},
    {"확률", "P"},
    {"확인", "OK"},
    {"환자 수", "Patients"},
    {"회귀 모형", "Regression Model"},
    {"회귀 진단", "Regression Diagnostics"},
    {"회전(&R)", "&Rotation"},
};

// In English the dialog's caption and every child's text that the table knows are shown in English.
void ToEnglish(HWND hDlg) {
  // The map is built once, on the first call. Its keys are converted to CP949 so they compare
  // equal to the texts read back from the windows. If a Korean text appeared twice in kEnglish,
  // its last English text would win.
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> m;
    for (const auto& [ko, en] : kEnglish) m[kv::sys::Utf8ToCp949(ko)] = en;
    return m;
  }();
  // Only an exact match is replaced. A text that differs in spacing or accelerator mark stays in
  // Korean.
  const auto put = [&](HWND h) {
    const auto it = table.find(win::GetWindowText(h));
    if (it != table.end()) win::SetWindowText(h, it->second);
  };
  put(hDlg);
  // The walk follows GW_CHILD and then GW_HWNDNEXT, so only direct children of the dialog are
  // translated.
  for (HWND c = win::GetWindow(hDlg, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) put(c);
}

}  // namespace

void SETDIALOGFONT(std::shared_ptr<kv::classes::TFont> oFont) { DialogFont() = std::move(oFont); }

// Setup calls shared_from_this, so the dialog must already be owned by a shared_ptr when it runs.
// nResult starts at 0, and Run returns it as it stands after Activate.
void TFormDialog::Setup(const std::string& cName) {
  cResName = cName;
  lModify = true;
  lVisible = false;
  nResult = 0;
  lResultSet = true;
  nStyle = win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
  SetColor(0, gdi::GetSysColor(gdi::COLOR_BTNFACE));
  Register(win::CS_VREDRAW | win::CS_HREDRAW);
  kv::classes::SETWNDDEFAULT(shared_from_this());
}

int TFormDialog::Run() {
  // Callers in these dialogs read 1 as OK and 2 as cancelled; any other value is whatever End last
  // set.
  Activate();
  return nResult;
}

// The shared font is assigned before the base initialisation creates the controls. Translation
// runs once the children exist, and Fill runs last, so the texts Fill sets are the ones left on
// screen.
bool TFormDialog::Initiate(HWND hFocus, HWND hDlg) {
  if (DialogFont()) oFont = DialogFont();
  const bool focus = TDialog::Initiate(hFocus, hDlg);
  if (kv::common::NOW_LANG == 2) ToEnglish(hWnd);
  Fill();
  return focus;
}

void TFormDialog::Fill() {
  if (bFill) bFill(*this);
}

// Without bCommand every command falls through to Command's own handling.
bool TFormDialog::OnCommand(int nId, int nCode) { return bCommand && bCommand(*this, nId, nCode); }

// The handler gets the first say, so it can claim id 2 itself, as the probability tables' Close
// does. An unclaimed id 2 with code 0, such as Escape, ends the dialog with 2, and everything else
// goes to TDialog.
Reply TFormDialog::Command(WPARAM w, LPARAM l) {
  const int code = win::HIWORD(w), id = win::LOWORD(w);
  if (OnCommand(id, code)) return Reply::Log(true);
  if (code == 0 && id == 2) {  // Cancel, Escape and the close box
    End(2);
    return Reply::Log(true);
  }
  return TDialog::Command(w, l);
}

Reply TFormDialog::CtlColor(HWND hCtl, kv::win::HDC hDC) {
  const int id = win::GetDlgCtrlID(hCtl);
  // A pictured entry has no colours of its own: answering it here would paint it black, and grey while
  // disabled is the template's way.
  if (Pictured(id)) return kv::classes::kNil;
  // The first entry with a matching id wins. Its background is the button face colour that Setup
  // gave the dialog, so the label blends in.
  for (const auto& [nId, nColor] : aTextColors) {
    if (nId != id) continue;
    gdi::SetTextColor(hDC, nColor);
    gdi::SetBkColor(hDC, gdi::GetSysColor(gdi::COLOR_BTNFACE));
    return Reply::Num(kv::classes::AnswerFromBrush(gdi::GetSysColorBrush(gdi::COLOR_BTNFACE)));
  }
  return TDialog::CtlColor(hCtl, hDC);
}

LRESULT TFormDialog::Send(int nId, UINT nMsg, WPARAM w, LPARAM l) { return win::SendDlgItemMessage(hWnd, nId, nMsg, w, l); }
std::string TFormDialog::Text(int nId) { return win::GetDlgItemText(hWnd, nId); }
double TFormDialog::Number(int nId) {
  // Assign pushes the editor's current text into the bound value before it is read, so a number
  // typed but not yet left is still seen.
  if (kv::controls::TGet* get = Pictured(nId)) {
    get->Assign();
    return get->Value().Num();
  }
  return kv::xbase::VAL(kv::xbase::ALLTRIM(Text(nId))).Num();
}

void TFormDialog::Picture(int nId, const std::string& cPict, double nStart) {
  // The value lives in a shared_ptr captured by the block, so it lasts as long as the TGet keeps
  // the block. Calling the block with a value stores it, and calling it with null reads it.
  auto value = std::make_shared<kv::xbase::Value>(kv::xbase::Value::Num(nStart, 0));
  const auto block = [value](const kv::xbase::Value* p) { return p ? (*value = *p) : *value; };
  aPictures.emplace_back(
      nId, kv::controls::TGet::ReDefine(nId, block, std::static_pointer_cast<kv::classes::TDialog>(shared_from_this()), cPict));
}

kv::controls::TGet* TFormDialog::Pictured(int nId) {
  // The first registration of an id wins. The null result tells Number and CtlColor that the id
  // has no picture.
  for (auto& [id, get] : aPictures)
    if (id == nId) return get.get();
  return nullptr;
}
void TFormDialog::SetText(int nId, const std::string& cText) { win::SetDlgItemText(hWnd, nId, cText); }
void TFormDialog::Enable(int nId, bool lOn) {
  // An id missing from the template is ignored.
  if (HWND h = win::GetDlgItem(hWnd, nId)) win::EnableWindow(h, lOn);
}

void TFormDialog::Items(int nId, const std::vector<std::string>& aItems, int nSel) {
  Send(nId, win::CB_RESETCONTENT);
  for (const std::string& s : aItems) Send(nId, win::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // nSel is 0-based. An out-of-range index, such as 3 with three items or -1, sends -1 and leaves
  // no item selected.
  Send(nId, win::CB_SETCURSEL, static_cast<WPARAM>(nSel >= 0 && nSel < static_cast<int>(aItems.size()) ? nSel : -1));
}

std::string TFormDialog::Combo(int nId) {
  const LRESULT i = Send(nId, win::CB_GETCURSEL);
  // With no selection CB_GETCURSEL is negative, and the result is an empty string.
  if (i < 0) return {};
  const LRESULT n = Send(nId, win::CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
  if (n < 0) return {};
  // One extra byte holds the terminating NUL written by CB_GETLBTEXT, and the resize then trims
  // it.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  Send(nId, win::CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}

// The position is 1-based, so no selection (-1) gives 0 and the first item gives 1.
int TFormDialog::ComboPos(int nId) { return static_cast<int>(Send(nId, win::CB_GETCURSEL)) + 1; }

void TFormDialog::ListItems(int nId, const std::vector<std::string>& aItems) {
  Send(nId, win::LB_RESETCONTENT);
  for (const std::string& s : aItems) Send(nId, win::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

std::vector<std::string> TFormDialog::ListTexts(int nId) {
  std::vector<std::string> out;
  const LRESULT n = Send(nId, win::LB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i) {
    // An error length is clamped to 0, so that row becomes an empty string.
    const LRESULT len = std::max<LRESULT>(Send(nId, win::LB_GETTEXTLEN, static_cast<WPARAM>(i)), 0);
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    Send(nId, win::LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(len));
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> TFormDialog::Marked(int nId) {
  std::vector<std::string> out;
  const std::vector<std::string> all = ListTexts(nId);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (Send(nId, win::LB_GETSEL, static_cast<WPARAM>(i)) > 0) out.push_back(all[i]);
  return out;
}

void TFormDialog::MarkAll(int nId, bool lOn) {
  const LRESULT n = Send(nId, win::LB_GETCOUNT);
  // Each index is set separately, one message per item.
  for (LRESULT i = 0; i < n; ++i) Send(nId, win::LB_SETSEL, lOn ? 1 : 0, static_cast<LPARAM>(i));
}

void TFormDialog::Check(std::initializer_list<int> aIds, int nChecked) {
  // At most one button ends up checked. An nChecked outside the list leaves all of them unchecked.
  for (int id : aIds) Send(id, win::BM_SETCHECK, id == nChecked ? win::BST_CHECKED : win::BST_UNCHECKED);
}

// The result is the 1-based position of the first checked id, so {201, 202, 203} with 203 checked
// gives 3. With none checked it returns 1, the same as when the first is checked.
int TFormDialog::Radio(std::initializer_list<int> aIds) {
  int pos = 1;
  for (int id : aIds) {
    if (Send(id, win::BM_GETCHECK) == win::BST_CHECKED) return pos;
    ++pos;
  }
  return 1;
}

}  // namespace kv::stats::dialogs
