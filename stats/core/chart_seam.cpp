// The chart hand-over: recorded when someone listens, otherwise nothing is drawn.
#include "stats/core/chart_seam.h"

#include <utility>

namespace kv::stats {

namespace xb = kv::xbase;

namespace {
// The installed recorder lives in a function-local static, so it exists before its first use. An
// empty function means no seam is installed.
ChartFn& Slot() {
  static ChartFn fn;
  return fn;
}
}  // namespace

// The old recorder is moved out before the new one goes in. A caller can later restore it by
// passing this answer back.
ChartFn SetChartSeam(ChartFn fn) {
  ChartFn old = std::move(Slot());
  Slot() = std::move(fn);
  return old;
}

// With no recorder installed, the call does nothing and its arguments are simply dropped.
void XLCHART(const std::string& cBuilder, xb::ValueArray aArgs) {
  if (Slot()) Slot()(TChartCall{cBuilder, std::move(aArgs)});
}

xb::Value CHARTTEXT(const std::string& c) { return xb::Value::Char(c); }
xb::Value CHARTNUM(double x) { return xb::Value::Num(x, 4); }
xb::Value CHARTTEXTS(const std::vector<std::string>& a) {
  xb::ValueArray out;
  for (const std::string& s : a) out.push_back(xb::Value::Char(s));
  return xb::Value::Array(std::move(out));
}
xb::Value CHARTNUMS(const std::vector<double>& a) {
  xb::ValueArray out;
  for (double x : a) out.push_back(CHARTNUM(x));
  return xb::Value::Array(std::move(out));
}
xb::Value CHARTLIST(xb::ValueArray a) { return xb::Value::Array(std::move(a)); }

}  // namespace kv::stats
