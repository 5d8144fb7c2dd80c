// The chart control "GraphsLib.Graph": a control hosted by TKvActiveX that draws one chart with the chart
// renderer. Its chart is a settings file held in memory ("[Graph]" and key=value lines, see
// charts/graph_settings.h): the properties read and write its keys, the data properties fill its data
// keys, and the draw modes act on it:
//   DrawMode 2 (and 3) draw the chart from the settings; 5 prints it on the default printer (PrintStyle 0
//   black and white, 1 colour, 2 and 3 the same with a frame round the chart); 6 writes ImageFile (by its
//   extension: .WMF a Windows metafile, .BMP a bitmap, .JPG a JPEG picture, .EMF an enhanced metafile,
//   anything else a PNG picture); 9 loads the settings file GraphFile; 11 saves the chart to GraphFile.
// The data: DataReset 1 clears the data, 4 the labels, 5 the legend, 8 all of them; QuickData takes rows of
// tab-separated numbers, each row ended by a line break; LabelText and LegendText take one text after the
// other while AutoInc is 1 (else they replace the first).
// A failure (a file that cannot be read or written, a print that fails) raises the control's exception
// with the file and the reason.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/activex/activex.h"
#include "results/charts/chart_render.h"

namespace kv::results {

inline constexpr const char* kGraphProgId = "GraphsLib.Graph";

// Registers the control class under its ProgID (again after a test has cleared the registry).
void REGISTERGRAPHCONTROL();

class TGraphControl : public kv::ole::TActiveXControl {
 public:
  TGraphControl();
  void Draw(kv::gdi::HDC hDC, const kv::gdi::RECT& rc) override;

  // The chart drawn now, and the settings text it was drawn from.
  const kv::charts::TChartData& Chart() const { return oChart_; }
  std::string SettingsText() const;
  std::string Key(const std::string& k) const;
  void SetKey(const std::string& k, const std::string& v);

  // The print and image forms of the draw modes (false with the reason).
  bool PrintChart(std::string& why);
  bool WriteImage(const std::string& cFile, std::string& why);

 private:
  void Redraw();
  void EraseKey(const std::string& k);
  void AddText(const std::string& key, const std::string& text, int& at);
  std::vector<std::pair<std::string, std::string>> aKeys_;
  kv::charts::TChartData oChart_;
  std::string cGraphFile_, cImageFile_;
  int nDrawMode_ = 0, nAutoInc_ = 0, nLabelAt_ = 0, nLegendAt_ = 0;
};

}  // namespace kv::results
