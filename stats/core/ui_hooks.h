// The two screen services the statistics core calls but does not own: the alert box and the result
// window (VIEWSTAT). The window layers set them at start-up; without them an alert is dropped and a
// page is not shown (headless runs and tests set their own).
#pragma once

#include <functional>
#include <string>

namespace kv::stats {

struct TStatsUi {
  // An alert box: text and title, CP949.
  std::function<void(const std::string& cText, const std::string& cTitle)> alert;
  // Opens a result window on a copy of the page file (the caller deletes the page afterwards).
  std::function<void(const std::string& cPageFile)> viewStat;
};
TStatsUi& STATSUI();

}  // namespace kv::stats
