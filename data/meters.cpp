// PROGBAR, GOMETER, FORMETER.
#include "data/meters.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/win/controls.h"
#include "platform/win/msgbox.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/expr.h"
#include "source/classes/stock/meter.h"

namespace kv::data {
namespace {

// One PROGBAR run kept between calls; meter holds only the sink's id, compared to tell meters
// apart and never used to reach the meter.
struct ProgRun {
  bool active = false;
  const void* meter = nullptr;
  int total = 0, count = 0, step = 1;
};
// A function-local static, so every PROGBAR caller in the program shares this one run.
ProgRun& Prog() {
  static ProgRun r;
  return r;
}

// FORMETER's run also keeps the condition's text, so a different condition starts a new run, and
// its compiled form, so it is compiled once per run.
struct ForRun {
  bool active = false;
  const void* meter = nullptr;
  long total = 0, count = 0, step = 1;
  std::string text;
  std::optional<kv::xbase::TExpr> cond;
};
ForRun& For() {
  static ForRun r;
  return r;
}

void Set(const TMeterSink& m, int n) {
  if (m.set) m.set(n);
}

}  // namespace

// A null meter gives a sink with empty set and setTotal: the loops still count and test, but
// nothing is drawn.
TMeterSink METERSINK(kv::classes::TMeter* oMeter) {
  TMeterSink s;
  s.id = oMeter;
  if (!oMeter) return s;
  s.set = [oMeter](int n) { oMeter->Set(n); };
  s.setTotal = [oMeter](int n) { oMeter->SetTotal(n); };
  return s;
}

bool PROGBAR(const TMeterSink& oMeter, int nStart, int nTotal, bool lBeep) {
  ProgRun& r = Prog();
  if (r.active && (r.meter != oMeter.id || r.total != nTotal)) r = {};
  if (!r.active) {
    r.active = true;
    r.meter = oMeter.id;
    r.total = nTotal;
    r.count = nStart;
    // With nTotal 250 the step is 2 and the meter moves at counts 2, 4, …; with nTotal 50 the step
    // is 1.
    r.step = std::max(1, nTotal / 100);
    if (oMeter.setTotal) oMeter.setTotal(nTotal);
  }
  ++r.count;
  if (r.count % r.step == 0) Set(oMeter, r.count);
  if (r.count >= r.total) {
    // The run is cleared before pending messages run, so a later call starts a new run.
    r = {};
    Set(oMeter, nTotal);
    kv::win::PumpPending();
    Set(oMeter, 0);
    if (lBeep) {
      kv::win::MessageBeep(0);
      Set(oMeter, 0);
    }
  }
  return true;
}

void PROGBARRESET() { Prog() = {}; }

void GOMETER(const TMeterSink& oMeter) {
  for (int i = 0; i < 100; ++i) PROGBAR(oMeter, 0, 100, true);
}

bool FORMETER(const TMeterSink& oMeter, long nTotal, std::string_view cFor) {
  ForRun& r = For();
  if (r.active && (r.meter != oMeter.id || r.total != nTotal || r.text != cFor)) r = {};
  if (!r.active) {
    r.active = true;
    r.meter = oMeter.id;
    r.total = nTotal;
    r.count = 0;
    r.step = std::max(1L, nTotal / 100);
    r.text = std::string(cFor);
    // An empty cFor leaves cond empty, and every record then answers true.
    if (!cFor.empty()) r.cond = kv::xbase::CompileExpr(cFor, &kv::xbase::WorkAreas());
  }
  ++r.count;
  if (r.count % r.step == 0) {
    Set(oMeter, static_cast<int>(r.count));
    kv::win::PumpPending();
  }
  const bool value = r.cond ? r.cond->EvalBool() : true;
  // The run ends once the total is reached, but this record's value is still returned.
  if (r.count >= r.total) r = {};
  return value;
}

void FORMETERRESET() { For() = {}; }

std::function<void(uint32_t)> DLGMETER(kv::win::HWND hDlg, int nId, int64_t nTotal) {
  namespace w = kv::win;
  const w::HWND meter = w::GetDlgItem(hDlg, nId);
  if (!meter) return {};
  // At least 1, so the range is never empty; positions past it are clamped to it in the answer.
  const int64_t total = std::max<int64_t>(1, nTotal);
  w::SendMessage(meter, w::PBM_SETRANGE32, 0, static_cast<w::LPARAM>(total));
  w::SendMessage(meter, w::PBM_SETPOS, 0);
  return [meter, total](uint32_t done) {
    w::SendMessage(meter, w::PBM_SETPOS, static_cast<w::WPARAM>(std::min<int64_t>(done, total)));
    w::UpdateWindow(meter);
  };
}

}  // namespace kv::data
