// The chart control "GraphsLib.Graph" (see graph_control.h).
#include "results/graph_control.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/dib.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/image.h"
#include "platform/gdi/region.h"
#include "platform/ole/variant.h"
#include "platform/sys/cp949.h"
#include "platform/sys/restrict_alarm.h"
#include "platform/sys/user_file.h"
#include "platform/win/window.h"
#include "results/charts/graph_settings.h"
#include "results/printer.h"

namespace kv::results {

namespace ole = kv::ole;
namespace gdi = kv::gdi;
namespace ch = kv::charts;

namespace {

// Keys whose value ends with its own line break in the file (an empty line follows).
bool DataKey(const std::string& k) {
  // SettingsText writes an extra "\r\n" after the value of each of these five keys, so a blank
  // line follows them; every other key ends with a single line break.
  return k == "GraphData" || k == "XPosData" || k == "EBarGraphDataMinus" || k == "EBarGraphDataPlus" ||
         k == "ExtraData";
}

std::string NumberText(double d) {
  // Whole numbers below 1e15 in size are written without a point or exponent, so 3.0 gives "3" and
  // -12.0 gives "-12". The isfinite test keeps NaN and infinities out of the long long cast.
  // Everything else goes through %.10g, so 0.1 gives "0.1" and 1e20 gives "1e+20".
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", d);
  return b;
}

// A string variant is converted from its wide text. Any other variant goes through ToUtf8, so a
// number given to a text property is stored as its text form.
std::string Text(const ole::TVariant& v) { return v.IsString() ? ole::FromWide(v.Deref().str) : v.ToUtf8(); }

// Every numeric setter converts through here. A value that cannot be converted raises "Type
// mismatch" before SetKey runs, so the key keeps its old value.
double Number(const ole::TVariant& v) {
  double d = 0;
  if (!v.ToNumber(d)) throw ole::TOleException{"Type mismatch"};
  return d;
}

std::string Extension(const std::string& cFile) {
  // The extension is taken from the native form of the name and upper-cased byte by byte.
  // "chart.Jpg" gives ".JPG", and a name without a dot gives an empty string, which WriteImage
  // writes as PNG.
  std::string e = std::filesystem::path(kv::sys::NativeName(cFile)).extension().string();
  for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return e;
}

// The chart drawn on a white picture of the given size.
std::shared_ptr<gdi::Image> Picture(const ch::TChartData& c, int w, int h) {
  auto img = std::make_shared<gdi::Image>(w, h, false, 0xFFFFFF);
  // The region covers the whole image, so DRAWCHART may paint anywhere in it. The surface DC is
  // deleted before the image is returned.
  const gdi::Region all(gdi::RECT{0, 0, w, h});
  gdi::HDC dc = gdi::CreateSurfaceDC(img, {0, 0}, all);
  ch::DRAWCHART(dc, gdi::RECT{0, 0, w, h}, c);
  gdi::DeleteDC(dc);
  return img;
}

bool WriteJpeg(const gdi::Image& img, const std::string& cFile, std::string& why) {
  kv::sys::TUserFileWrite out(kv::sys::NativeName(cFile), ".jpg");
  // The stream is only taken when Begin returns 0. The outcome of the whole write is decided later
  // by Commit.
  FILE* f = out.Begin() == 0 ? out.Stream() : nullptr;
  if (!f) {
    why = "cannot create the file";
    return false;
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // jpeg_std_error has to be installed before jpeg_create_compress. The colour space must be set
  // before jpeg_set_defaults, because that call reads it, and quality is set after the defaults.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(img.width);
  cinfo.image_height = static_cast<JDIMENSION>(img.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 92, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(img.width) * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Each pixel is read as 0xRRGGBB: bits 16-23 go to red, 8-15 to green and 0-7 to blue. For
      // example, 0x336699 is written as the bytes 0x33, 0x66 and 0x99.
      const std::uint32_t p = img.At(x, y);
      row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>((p >> 16) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>((p >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(p & 0xFF);
    }
    // The one row buffer is reused, and each image line is handed to libjpeg as a single scanline.
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The reason is only filled in when Commit fails; the stream was already checked at Begin.
  const bool ok = out.Commit() == 0;
  if (!ok) why = "cannot write the file";
  return ok;
}

}  // namespace

void REGISTERGRAPHCONTROL() {
  // Each creation under this ProgID makes a new TGraphControl with its own empty key list.
  ole::RegisterControl(kGraphProgId, "{0842D103-1E19-101B-9AAF-1A1626551E7C}",
                       [] { return std::make_shared<TGraphControl>(); });
}

KV_RESTRICT_ALARM_OFF  // strings built from a literal and another string (restrict_alarm.h)
TGraphControl::TGraphControl() : TActiveXControl("Graph") {
  // Texts, kept as written.
  for (const char* k : {"GraphTitle", "BottomTitle", "LeftTitle"})
    Member(k, [this, k](ole::TCall&) { return ole::TVariant::Str(ole::ToWide(Key(k))); },
           [this, k](ole::TCall&, const ole::TVariant& v) { SetKey(k, Text(v)); });
  // Numbers kept as keys of the settings.
  // The grid lines: without a setting, the ones the chart shows (so the options dialog keeps them).
  Member("GridStyle",
         [this](ole::TCall&) {
           // An empty key counts as never set, and then the grid of the last drawn chart is
           // returned. A key holding "0" returns 0, not the chart's value.
           const std::string v = Key("GridStyle");
           return ole::TVariant::R8(v.empty() ? oChart_.grid : std::atof(v.c_str()));
         },
         [this](ole::TCall&, const ole::TVariant& v) { SetKey("GridStyle", NumberText(Number(v))); });
  // These numbers are read back with atof, so an absent or non-numeric key reads as 0. The setters
  // store NumberText, so 4.0 is stored as "4".
  for (const char* k : {"GraphType", "GraphStyle", "PrintStyle", "Toolbar", "RandomData", "NumSets",
                        "NumPoints", "TickStyle", "ThickLines"})
    Member(k, [this, k](ole::TCall&) { return ole::TVariant::R8(std::atof(Key(k).c_str())); },
           [this, k](ole::TCall&, const ole::TVariant& v) { SetKey(k, NumberText(Number(v))); });
  // Colours: the first number of the key; the rest of the key (the colours of the control's other parts)
  // stays.
  for (const char* k : {"Foreground", "Background"})
    Member(k, [this, k](ole::TCall&) { return ole::TVariant::R8(std::atof(Key(k).c_str())); },
           [this, k](ole::TCall&, const ole::TVariant& v) {
             // Only the text before the first '~' is replaced. For example, "255~16777215~0" set
             // to 128 becomes "128~16777215~0". A key without '~' becomes the bare number.
             const std::string old = Key(k);
             const size_t rest = old.find('~');
             SetKey(k, NumberText(Number(v)) + (rest == std::string::npos ? "" : old.substr(rest)));
           });
  // Both file names are fields, not keys, so they never appear in SettingsText or in a saved
  // settings file.
  Member("GraphFile", [this](ole::TCall&) { return ole::TVariant::Str(ole::ToWide(cGraphFile_)); },
         [this](ole::TCall&, const ole::TVariant& v) { cGraphFile_ = Text(v); });
  Member("ImageFile", [this](ole::TCall&) { return ole::TVariant::Str(ole::ToWide(cImageFile_)); },
         [this](ole::TCall&, const ole::TVariant& v) { cImageFile_ = Text(v); });
  // The value is truncated toward zero. AddText treats any nonzero value as on.
  Member("AutoInc", [this](ole::TCall&) { return ole::TVariant::I4(nAutoInc_); },
         [this](ole::TCall&, const ole::TVariant& v) { nAutoInc_ = static_cast<int>(Number(v)); });
  // The getter always returns 0, and each assignment acts once. Several codes overlap: 8 erases
  // all seven data and text keys and resets both list positions.
  Member("DataReset", [](ole::TCall&) { return ole::TVariant::I4(0); },
         [this](ole::TCall&, const ole::TVariant& v) {
           const int n = static_cast<int>(Number(v));
           if (n == 1 || n == 8) EraseKey("GraphData"), EraseKey("XPosData"), EraseKey("ExtraData");
           // Clearing a list also resets its position, so the next AutoInc text starts again at
           // the first item.
           if (n == 4 || n == 8) EraseKey("LabelText"), nLabelAt_ = 0;
           if (n == 5 || n == 8) EraseKey("LegendText"), nLegendAt_ = 0;
           if (n == 8) EraseKey("EBarGraphDataMinus"), EraseKey("EBarGraphDataPlus");
         });
  // Rows of tab-separated numbers, each ended by a line break: the data as sets of points.
  Member("QuickData", [](ole::TCall&) { return ole::TVariant::Str(u""); },
         [this](ole::TCall&, const ole::TVariant& v) {
           // Example: "1\t2\r\n\r\n3\t4" gives "1~2^3~4". A trailing "\r" is dropped, a blank line
           // is skipped, and the last line is read even without a line break.
           std::vector<std::string> rows;
           std::istringstream in(Text(v));
           for (std::string line; std::getline(in, line);) {
             if (!line.empty() && line.back() == '\r') line.pop_back();
             if (line.find_first_not_of(" \t") == std::string::npos) continue;
             std::string row;
             std::istringstream cells(line);
             for (std::string cell; std::getline(cells, cell, '\t');) {
               const size_t b = cell.find_first_not_of(' ');
               // The cell is trimmed of spaces at both ends before it is added; tabs were already
               // used as separators. For example, "1\t \t3" gives "1~~3".
               row += (row.empty() ? "" : "~") + (b == std::string::npos ? std::string() : cell.substr(b, cell.find_last_not_of(' ') - b + 1));
             }
             rows.push_back(row);
           }
           std::string data;
           // Rows are joined with '^' in the order they came in.
           for (size_t i = 0; i < rows.size(); ++i) data += (i ? "^" : "") + rows[i];
           SetKey("GraphData", data);
         });
  Member("LabelText", [this](ole::TCall&) { return ole::TVariant::Str(ole::ToWide(Key("LabelText"))); },
         [this](ole::TCall&, const ole::TVariant& v) { AddText("LabelText", Text(v), nLabelAt_); });
  Member("LegendText", [this](ole::TCall&) { return ole::TVariant::Str(ole::ToWide(Key("LegendText"))); },
         [this](ole::TCall&, const ole::TVariant& v) { AddText("LegendText", Text(v), nLegendAt_); });
  Member("DrawMode", [this](ole::TCall&) { return ole::TVariant::I4(nDrawMode_); },
         [this](ole::TCall&, const ole::TVariant& v) {
           // The mode is stored before it acts, so the getter returns it even when the action
           // below throws.
           nDrawMode_ = static_cast<int>(Number(v));
           std::string why;
           switch (nDrawMode_) {
             case 2:
             // Modes 2 and 3 both rebuild oChart_ from the keys and invalidate the control.
             case 3: Redraw(); break;
             case 5:
               // Only a failure that comes with a reason raises the exception.
               if (!PrintChart(why) && !why.empty()) throw ole::TOleException{why};
               break;
             case 6:
               // The file name is converted from CP949 only for the message; WriteImage gets it as
               // stored.
               if (!WriteImage(cImageFile_, why)) throw ole::TOleException{kv::sys::Cp949ToUtf8(cImageFile_) + ": " + why};
               break;
             case 9: {
               if (cGraphFile_.empty()) {  // no file: an empty chart with the settings kept
                 // Only the data and text keys go; settings keys such as GraphType stay as they
                 // are.
                 EraseKey("GraphData"), EraseKey("XPosData"), EraseKey("ExtraData"), EraseKey("LabelText"),
                     EraseKey("LegendText"), EraseKey("EBarGraphDataMinus"), EraseKey("EBarGraphDataPlus");
                 Redraw();
                 break;
               }
               // The whole file is read into memory. aKeys_ is only replaced after the stream and
               // READGRAPHSETTINGS have both succeeded, so a bad file leaves the current chart
               // untouched.
               std::ifstream in(kv::sys::NativeName(cGraphFile_), std::ios::binary);
               std::ostringstream s;
               s << in.rdbuf();
               ch::TChartData c;
               if (!in || !ch::READGRAPHSETTINGS(s.str(), c))
                 throw ole::TOleException{kv::sys::Cp949ToUtf8(cGraphFile_) + ": not a chart settings file"};
               aKeys_.clear();
               std::istringstream lines(s.str());
               for (std::string line; std::getline(lines, line);) {
                 if (!line.empty() && line.back() == '\r') line.pop_back();
                 const size_t eq = line.find('=');
                 // Each line is split at its first '=', so "GraphTitle=a=b" gives the value "a=b".
                 // The "[Graph]" header and blank lines have no '=' and are skipped. Duplicate
                 // keys are kept in order, and Key returns the first one.
                 if (eq != std::string::npos) aKeys_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
               }
               // With AutoInc on, the next label or legend text now starts a new list instead of
               // extending the loaded one.
               nLabelAt_ = nLegendAt_ = 0;
               Redraw();
               break;
             }
             case 11: {
               // The current keys are written through SettingsText. Any nonzero result from
               // WriteUserFile raises the exception.
               if (kv::sys::WriteUserFile(kv::sys::NativeName(cGraphFile_), SettingsText()) != 0) throw ole::TOleException{kv::sys::Cp949ToUtf8(cGraphFile_) + ": cannot be written"};
               break;
             }
             default: break;
           }
         });
  // The first chart is built from an empty key list, which is just the "[Graph]" header line.
  Redraw();
}
KV_RESTRICT_ALARM_ON

std::string TGraphControl::Key(const std::string& k) const {
  // This is a linear search that returns the first match. A missing key gives an empty string,
  // which the numeric getters read as 0.
  for (const auto& [key, value] : aKeys_)
    if (key == k) return value;
  return {};
}

// An existing key is updated in place, so its position in SettingsText is kept. A new key is added
// at the end.
void TGraphControl::SetKey(const std::string& k, const std::string& v) {
  for (auto& [key, value] : aKeys_)
    if (key == k) {
      value = v;
      return;
    }
  aKeys_.emplace_back(k, v);
}

void TGraphControl::EraseKey(const std::string& k) {
  // Every pair with this key is removed, including duplicates that came from a loaded file.
  aKeys_.erase(std::remove_if(aKeys_.begin(), aKeys_.end(), [&](const auto& p) { return p.first == k; }), aKeys_.end());
}

// One more text of a list ("~" between texts): the next while AutoInc is on, else the first. A text cannot
// split the list or end the line.
void TGraphControl::AddText(const std::string& key, const std::string& text, int& at) {
  std::string t = text;
  for (char& c : t)
    if (c == '~' || c == '\r' || c == '\n') c = ' ';
  std::vector<std::string> items;
  const std::string old = Key(key);
  // With AutoInc on and the position at 0, the old list is ignored, so the first text starts a
  // fresh list. Example: "a" and then "b" give "a" and then "a~b". With AutoInc off, the old list
  // is split and its first item is replaced, so "a~b" with "c" gives "c~b".
  if (at > 0 || !nAutoInc_) {
    std::string cur;
    for (char c : old) {
      if (c == '~') items.push_back(cur), cur.clear();
      else cur += c;
    }
    // An empty value gives no items. Otherwise the text after the last '~' is kept, so "a~" splits
    // into "a" and "".
    if (!old.empty()) items.push_back(cur);
  }
  const size_t slot = nAutoInc_ ? static_cast<size_t>(at) : 0;
  // Skipped slots are filled with empty items. With the position at 3 and the list "a", adding "d"
  // gives "a~~~d".
  if (items.size() <= slot) items.resize(slot + 1);
  items[slot] = t;
  if (nAutoInc_) ++at;
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) joined += (i ? "~" : "") + items[i];
  SetKey(key, joined);
}

std::string TGraphControl::SettingsText() const {
  // The header comes first, then each pair in aKeys_ order as key=value followed by CRLF.
  std::string s = "[Graph]\r\n";
  for (const auto& [key, value] : aKeys_) s += key + "=" + value + (DataKey(key) ? "\r\n\r\n" : "\r\n");
  return s;
}

void TGraphControl::Redraw() {
  ch::TChartData c;
  // The parse result is not checked; oChart_ takes whatever the parse left in c.
  ch::READGRAPHSETTINGS(SettingsText(), c);
  oChart_ = std::move(c);
  Invalidate();
}

void TGraphControl::Draw(gdi::HDC hDC, const gdi::RECT& rc) {
  // Too small to draw a chart: the ground alone.
  gdi::HBRUSH b = gdi::CreateSolidBrush(oChart_.back);
  // The ground is filled with the chart's back colour before the chart is drawn, and the brush is
  // deleted right after.
  gdi::FillRect(hDC, rc, b);
  gdi::DeleteObject(gdi::HGDIOBJ(b));
  ch::DRAWCHART(hDC, rc, oChart_);
}

bool TGraphControl::PrintChart(std::string& why) {
  // PrintStyle 0 and 2 print grey (c.grey). Any style of 2 or more also gets a frame.
  const int style = std::atoi(Key("PrintStyle").c_str());
  auto p = TPrinter::New("Korvex Chart");
  if (!p->hDC) return false;  // the printer object has said why
  p->SetLandscape();
  p->StartPage();
  const int w = p->nHorzRes(), h = p->nVertRes();
  // The chart is inset by a twentieth of the page on each side. For example, a 6600×5100 page
  // gives {330, 255, 6270, 4845}.
  const gdi::RECT rc{w / 20, h / 20, w - w / 20, h - h / 20};
  // The chart is printed from a copy, so the grey flag does not change the chart shown on screen.
  ch::TChartData c = oChart_;
  c.grey = style == 0 || style == 2;
  ch::DRAWCHART(p->hDCOut, rc, c);
  if (style >= 2) {
    // The pen is w/400 wide but at least 1, which gives 16 on a 6600-wide page. The frame sits
    // w/100 and h/100 outside rc, and the null brush keeps it from covering the chart.
    gdi::HPEN pen = gdi::CreatePen(gdi::PS_SOLID, std::max(1, w / 400), gdi::RGB(0, 0, 0));
    gdi::HGDIOBJ oldPen = gdi::SelectObject(p->hDCOut, gdi::HGDIOBJ(pen));
    gdi::HGDIOBJ oldBrush = gdi::SelectObject(p->hDCOut, gdi::GetStockObject(gdi::NULL_BRUSH));
    gdi::Rectangle(p->hDCOut, rc.left - w / 100, rc.top - h / 100, rc.right + w / 100, rc.bottom + h / 100);
    // The old pen and brush are selected back in before the pen is deleted.
    gdi::SelectObject(p->hDCOut, oldPen);
    gdi::SelectObject(p->hDCOut, oldBrush);
    gdi::DeleteObject(gdi::HGDIOBJ(pen));
  }
  p->EndPage();
  p->End();
  (void)why;
  // The result is the printer's lFailed flag after End.
  return !p->lFailed;
}

bool TGraphControl::WriteImage(const std::string& cFile, std::string& why) {
  if (cFile.empty()) {
    why = "no file name";
    return false;
  }
  // The size the chart has on screen, or a page-like default when it is not shown.
  int w = 960, h = 600;
  // The host window's client size is used only when it is larger than 20 in both directions.
  if (hSite) {
    kv::win::RECT r;
    kv::win::GetClientRect(hSite, r);
    if (r.right > 20 && r.bottom > 20) w = r.right, h = r.bottom;
  }
  const std::string ext = Extension(cFile);
  if (ext == ".WMF" || ext == ".EMF") {
    // One enhanced metafile serves both metafile extensions. For .WMF it is converted by
    // GetWinMetaFileBits.
    gdi::HDC dc = gdi::CreateEnhMetaFile(0, "");
    if (!dc) {
      why = "cannot make the metafile";
      return false;
    }
    ch::DRAWCHART(dc, gdi::RECT{0, 0, w, h}, oChart_);
    gdi::HENHMETAFILE m = gdi::CloseEnhMetaFile(dc);
    if (!m) {
      why = "cannot make the metafile";
      return false;
    }
    const std::vector<std::uint8_t> bytes = ext == ".WMF" ? gdi::GetWinMetaFileBits(m) : gdi::GetEnhMetaFileBits(m);
    // The bytes are already in the vector, so the handle can be released before the write.
    gdi::DeleteEnhMetaFile(m);
    if (!gdi::WriteWholeFile(cFile, bytes)) {
      why = "cannot write the file";
      return false;
    }
    return true;
  }
  // Raster formats draw to a white picture of the same size. Any extension other than BMP, JPG or
  // JPEG is written as PNG, with the name converted to UTF-8 for WritePng.
  const auto img = Picture(oChart_, w, h);
  if (ext == ".BMP") return gdi::WriteBmpFile(*img, cFile, &why);
  if (ext == ".JPG" || ext == ".JPEG") return WriteJpeg(*img, cFile, why);
  return gdi::WritePng(*img, kv::sys::Cp949ToUtf8(cFile), &why);
}

}  // namespace kv::results
