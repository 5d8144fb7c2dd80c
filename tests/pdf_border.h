// The words of a PDF that reach into the paper's unprintable border (pdftotext -bbox): what a printer with
// that border would cut.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

// Every word of every page lying less than nMm millimetres from an edge of its page (10 mm: the PDF
// printer's border), as "page N: word at (x0, y0)-(x1, y1) on W x H" in points; empty when all keep it.
// cScratch is a file the tool's output may be written to.
inline std::vector<std::string> WordsInBorder(const std::string& cPdf, const std::string& cScratch, double nMm = 10) {
  if (std::system(("pdftotext -bbox '" + cPdf + "' '" + cScratch + "'").c_str()) != 0) return {"pdftotext failed on " + cPdf};
  std::ifstream in(cScratch, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), {});
  const double b = nMm / 25.4 * 72 - 0.5;  // half a point for the glyph boxes' rounding
  auto number = [&](std::size_t at, const char* key) {
    const std::size_t k = s.find(key, at);
    return k == std::string::npos ? 0.0 : std::atof(s.c_str() + k + std::char_traits<char>::length(key));
  };
  std::vector<std::string> out;
  double pw = 0, ph = 0;
  int page = 0;
  for (std::size_t at = 0; (at = s.find('<', at)) != std::string::npos; ++at) {
    if (s.compare(at, 6, "<page ") == 0) {
      ++page;
      pw = number(at, "width=\"");
      ph = number(at, "height=\"");
    } else if (s.compare(at, 6, "<word ") == 0) {
      const double x0 = number(at, "xMin=\""), y0 = number(at, "yMin=\""), x1 = number(at, "xMax=\""), y1 = number(at, "yMax=\"");
      if (x0 >= b && y0 >= b && x1 <= pw - b && y1 <= ph - b) continue;
      const std::size_t gt = s.find('>', at);
      std::ostringstream o;
      o << "page " << page << ": " << s.substr(gt + 1, s.find("</word>", gt) - gt - 1) << " at (" << x0 << ", " << y0
        << ")-(" << x1 << ", " << y1 << ") on " << pw << " x " << ph;
      out.push_back(o.str());
    }
  }
  return out;
}

}  // namespace kvtest
