// The probability tables, the sample-size calculators, the no-method help and the missing-value dialog.
#include "stats/core/dialogs/calc_dialogs.h"

#include <vector>

#include "platform/win/controls.h"
#include "platform/win/msgbox.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/strings.h"
#include "common/globals.h"
#include "common/lang.h"
#include "stats/core/calculators.h"
#include "source/classes/font.h"
#include "source/classes/handles.h"
#include "stats/core/dialogs/form_dialog.h"
#include "stats/core/sample_size.h"
#include "stats/core/ui_hooks.h"

namespace kv::stats::dialogs {

namespace xb = kv::xbase;

namespace {

// One probability table (n as STATABLE numbers them).
void ProbabilityTable(int n) {
  // The template depends on the table number: 1 and 3 have their own, while 2 and 4 share
  // "Statable2". The t and chi-square tables therefore differ only in the n that reaches PROBTEXT.
  const char* name = n == 1 ? "Statable1" : n == 3 ? "Statable3" : "Statable2";
  auto d = TFormDialog::Make<TFormDialog>(name);
  // The normal table's template numbers its Compute and Close buttons 501 and 502, and the other
  // tables use ids 1 and 2. For those tables Close is id 2, which this handler takes before
  // TFormDialog::Command sees it as Cancel.
  const int compute = n == 1 ? 501 : 1, close = n == 1 ? 502 : 2;
  d->bFill = [n](TFormDialog& f) {
    // Field 101 starts as a whole number for the normal table and with four decimals otherwise.
    // Field 102 is set only beyond the normal table and 103 only for the F table, matching how
    // many numbers PROBTEXT reads below.
    f.SetText(101, n == 1 ? "0" : "0.0000");
    if (n != 1) f.SetText(102, "0");
    if (n == 3) f.SetText(103, "0");
  };
  d->bCommand = [n, compute, close](TFormDialog& f, int id, int code) {
    // Only plain clicks (code 0) are handled; returning false hands every other notification back
    // to TFormDialog::Command.
    if (code != 0) return false;
    if (id == compute) {
      // PROBTEXT always gets three numbers, and the unused ones are 0. For example, the t table (n
      // 2) with 2.0 in 101 and 10 in 102 calls PROBTEXT(2, 2.0, 10, 0). The dialog stays open for
      // the next value.
      f.SetText(104, PROBTEXT(n, f.Number(101), n == 1 ? 0 : f.Number(102), n == 3 ? f.Number(103) : 0));
      return true;
    }
    if (id == close) {
      // Close ends with 2, the same result Cancel gives, so Run returns 2 however a table is left.
      f.End(2);
      return true;
    }
    return false;
  };
  d->Run();
}

// One sample-size calculator by its dialog resource.
void SampleDialog(const std::string& dlg) {
  auto d = TFormDialog::Make<TFormDialog>(dlg);
  // Each pair is a control id and its text colour. These are the result labels written by the OK
  // branch below, and TFormDialog::CtlColor paints them.
  d->aTextColors = {{200, 255}, {170, 255}, {180, 255}, {190, 255}, {300, 255}, {310, 255}, {320, 255}};  // red
  // The numbers are typed through their pictures, starting at their defaults.
  struct TEntry {
    int nId;
    const char* cPict;
    double nStart;
  };
  // A 9 in a picture is one digit place, so "9.99" holds values such as 0.05 and "99999.999"
  // allows five whole digits and three decimals. Sample_Dx gets no 160 entry, and its DX_CALC call
  // takes no drop value.
  std::vector<TEntry> entries = {{110, "9.99", 0.05}, {120, "9.99", 0.2}};
  if (dlg != "Sample_Dx") entries.push_back({160, "9.9", 0});
  if (dlg == "Sample_Mean" || dlg == "Sample_Pair") {
    entries.insert(entries.end(), {{130, "99999.999", 0}, {140, "99999.999", 0}, {210, "999.9999", 0}});
    if (dlg == "Sample_Mean") entries.push_back({150, "9.9", 1});
  } else if (dlg == "Sample_Pct") {
    entries.insert(entries.end(), {{130, "999.9999", 0}, {140, "999.9999", 0}, {150, "9.9", 1}, {210, "999.9999", 0}});
  } else if (dlg == "Sample_Corr") {
    entries.push_back({130, "999.9999", 0});
  } else if (dlg == "Sample_LogRank") {
    entries.insert(entries.end(), {{130, "999.99", 0}, {140, "999.99", 0}, {150, "9.9", 1}});
  } else {
    entries.insert(entries.end(), {{130, "9.99", 0}, {140, "9.99", 0}, {150, "9.999999", 0}});
  }
  // Picture ties each id to a TGet, after which Number reads that id through the TGet rather than
  // parsing its text. Ids left out are read as plain text.
  for (const TEntry& e : entries) d->Picture(e.nId, e.cPict, e.nStart);
  d->bFill = [dlg](TFormDialog& f) {
    // Only the listed four dialogs preset a design button. For Sample_Corr and Sample_LogRank none
    // is checked, and Radio then falls back to 1.
    f.Check({101, 102}, 102);
    if (dlg == "Sample_Mean" || dlg == "Sample_Pair" || dlg == "Sample_Pct" || dlg == "Sample_Dx") f.Check({201, 202, 203}, 201);
    // The result labels are blanked with 20 spaces so the template's text does not show before the
    // first OK.
    for (int id : {200, 170, 180, 190, 300, 310, 320}) f.SetText(id, std::string(20, ' '));
  };
  d->bCommand = [dlg](TFormDialog& f, int id, int code) {
    // Only OK (1) and Cancel (2) clicks are taken here; any other id goes back to
    // TFormDialog::Command.
    if (code != 0 || (id != 1 && id != 2)) return false;
    if (id == 2) {
      f.End(2);
      return true;
    }
    // Radio gives a 1-based position, so 102 checked gives 2 sides.
    const int sides = f.Radio({101, 102});
    const double a = f.Number(110), b = f.Number(120), x = f.Number(130), y = f.Number(140);
    const double drop = f.Number(160);
    const int design = f.Radio({201, 202, 203});
    if (dlg == "Sample_Mean") {
      // The mean, paired and percent calculators close the dialog with 1 only when their call
      // returns true. Otherwise the window stays open with the typed values.
      if (MEAN_CALC(sides, a, b, x, y, f.Number(150), drop, design, f.Number(210))) f.End(1);
    } else if (dlg == "Sample_Pair") {
      if (MEAN_PAIR(sides, a, b, x, y, drop, design, f.Number(210))) f.End(1);
    } else if (dlg == "Sample_Pct") {
      if (PERCENT_CALC(sides, a, b, x, y, f.Number(150), drop, design, f.Number(210))) f.End(1);
    } else if (dlg == "Sample_Corr") {
      // Label 200 changes only when CORR_CALC returns a value; otherwise it keeps its earlier
      // text.
      if (const auto n = CORR_CALC(sides, a, b, x, drop)) f.SetText(200, CorrText(*n));
    } else if (dlg == "Sample_LogRank") {
      const double k = f.Number(150);
      // The ratio k from 150 goes both into the calculation and into the text formatting, and the
      // three labels come from that one result.
      const TLogRankTexts t = LogRankTexts(LOGRANK_CALC(sides, a, b, x, y, k, drop), k);
      f.SetText(190, t.cControl);
      f.SetText(180, t.cTreatment);
      f.SetText(170, t.cTotal);
    } else {
      const double prev = f.Number(150);
      const auto n = DX_CALC(sides, a, b, x, y, prev, design);
      // Without a DX_CALC result, DxTexts gets 0 and only the prevalence label 320 is rewritten,
      // while 310 and 300 keep their earlier texts.
      const TDxTexts t = DxTexts(n ? *n : 0, prev);
      f.SetText(320, t.cPrevalence);
      if (n) {
        f.SetText(310, t.cN);
        f.SetText(300, t.cScreened);
      }
    }
    // OK is always claimed, so TFormDialog::Command never ends the dialog for it.
    return true;
  };
  d->Run();
}

}  // namespace

void NTABLE() { ProbabilityTable(1); }
// true selects table 2 and false table 4, which share one template.
void TXTABLE(bool lT) { ProbabilityTable(lT ? 2 : 4); }
void FTABLE() { ProbabilityTable(3); }

void STATABLE(int n) {
  // Any n outside 1 to 4 opens nothing.
  if (n == 1) NTABLE();
  else if (n == 2) TXTABLE(true);
  else if (n == 3) FTABLE();
  else if (n == 4) TXTABLE(false);
}

void SAMPLE_MEAN() { SampleDialog("Sample_Mean"); }
void SAMPLE_PAIR() { SampleDialog("Sample_Pair"); }
void SAMPLE_PCT() { SampleDialog("Sample_Pct"); }
void SAMPLE_CORR() { SampleDialog("Sample_Corr"); }
void SAMPLE_LOGRANK() { SampleDialog("Sample_LogRank"); }
void SAMPLE_DX() { SampleDialog("Sample_Dx"); }

void SAMPLE(const std::string& cKey) {
  // Keys must match exactly, and an unknown key opens nothing.
  if (cKey == "Sample Mean Two") SAMPLE_MEAN();
  else if (cKey == "Sample Mean Pair") SAMPLE_PAIR();
  else if (cKey == "Sample Percent") SAMPLE_PCT();
  else if (cKey == "Sample Corr") SAMPLE_CORR();
  else if (cKey == "Sample LogRank") SAMPLE_LOGRANK();
  else if (cKey == "Sample Dx") SAMPLE_DX();
}

void STATCALC(const std::string& cKey) {
  // The four table keys go to STATABLE, and every other key falls through to SAMPLE.
  if (cKey == "N-Table") return STATABLE(1);
  if (cKey == "T-Table") return STATABLE(2);
  if (cKey == "F-Table") return STATABLE(3);
  if (cKey == "X-Table") return STATABLE(4);
  SAMPLE(cKey);
}

void MSGDLG(const std::string& cText, const std::string& cTitle) {
  auto d = TFormDialog::Make<TFormDialog>("HelpErr");
  d->cCaption = cTitle;
  // The pair is control 100 and its text colour.
  d->aTextColors = {{100, 16711680}};  // blue
  kv::classes::TFont::Args fa;
  fa.cFaceName = "ARIAL";
  fa.nHeight = 20;
  auto font = kv::classes::TFont::New(fa);
  // The lambda holds its own copy of the font pointer, keeping the font alive while the dialog
  // fills. WM_SETFONT's last argument 1 asks control 100 to redraw.
  d->bFill = [cText, font](TFormDialog& f) {
    f.Send(100, kv::win::WM_SETFONT, kv::classes::WFromFont(font->hFont), 1);
    std::string text = cText;
    // Each carriage return becomes a line feed, so a "\r\n" pair turns into two line feeds.
    for (char& c : text)
      if (c == '\r') c = '\n';
    f.SetText(101, text);
    f.SetText(100, "Korvex Version 4.0");
  };
  d->bCommand = [](TFormDialog& f, int id, int code) {
    if (code != 0 || id != 1) return false;
    f.End(1);
    return true;
  };
  d->Run();
  // Clearing bFill destroys the lambda together with its copy of the font pointer before the font
  // is ended.
  d->bFill = nullptr;
  font->End();
}

// Both arguments are ignored; every call gives the same MessageBeep(0).
void TONE(int, int) { kv::win::MessageBeep(0); }

void MISSVAL() {
  auto d = TFormDialog::Make<TFormDialog>("MissVal");
  // The current code is shown with two decimals and trimmed, so a code of -9 appears as "-9.00".
  d->bFill = [](TFormDialog& f) { f.SetText(110, xb::ALLTRIM(xb::STR(xb::Value::Num(kv::common::SYS_MIS, 2), 10, 2))); };
  d->bCommand = [](TFormDialog& f, int id, int code) {
    // When field 110 gains focus, EM_SETSEL(0, 0) leaves the caret at the start with nothing
    // selected.
    if (id == 110 && code == kv::win::EN_SETFOCUS) {
      f.Send(110, kv::win::EM_SETSEL, 0, 0);
      return true;
    }
    if (code != 0 || id != 1) return false;
    // The code is read before End, and MISSVALOK runs only on OK. Cancel returns false here and is
    // ended by TFormDialog::Command without calling MISSVALOK.
    const double code_ = f.Number(110);
    f.End(1);
    MISSVALOK(code_);
    return true;
  };
  d->Run();
}

}  // namespace kv::stats::dialogs
