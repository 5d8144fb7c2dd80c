// The meter steps of record loops: PROGBAR moves a meter by whole hundredths of a total, FORMETER does the
// same while it tests a FOR condition on each record, GOMETER runs a meter once from empty to full.
//
// Each keeps one run between calls, as the loops that use them expect. A run ends when its count reaches
// its total; a call for another meter, another total or (FORMETER) another condition starts a new run,
// so a loop that stopped short never leaves its condition to the next one (which would delete or replace
// the wrong records). PROGBARRESET and FORMETERRESET end a run explicitly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace kv::classes {
class TMeter;
}

namespace kv::data {

// What a loop moves: the meter's value and total (a TMeter, a progress dialog, a test's recorder).
struct TMeterSink {
  std::function<void(int)> set;
  std::function<void(int)> setTotal;
  const void* id = nullptr;  // tells two meters apart
};
TMeterSink METERSINK(kv::classes::TMeter* oMeter);

// One step: the first call of a run sets the count to nStart, the step to max(1, nTotal / 100) and the
// meter's total; every call adds 1 and sets the meter at multiples of the step; at the total the meter is
// filled, pending messages run, the meter goes back to 0 (and beeps with lBeep) and the run ends.
// Always true, so that it can stand in a loop's condition.
bool PROGBAR(const TMeterSink& oMeter, int nStart, int nTotal, bool lBeep = false);
void PROGBARRESET();
// PROGBAR(oMeter, 0, 100, true) a hundred times.
void GOMETER(const TMeterSink& oMeter);

// The FOR condition of the current record (an empty condition is true) while the meter moves as in
// PROGBAR from 0 over nTotal records (a grid's logical record count). Pending messages run at each step.
bool FORMETER(const TMeterSink& oMeter, long nTotal, std::string_view cFor = {});
void FORMETERRESET();

// The progress control nId of a dialog over nTotal records (at least 1), set to 0: the answer sets it to
// the records done so far (at most nTotal) and draws it at once. Nothing when the dialog has no such control.
std::function<void(uint32_t)> DLGMETER(kv::win::HWND hDlg, int nId, int64_t nTotal);

}  // namespace kv::data
