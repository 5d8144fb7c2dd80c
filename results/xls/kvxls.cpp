// The BIFF2 worksheet writer (layout in kvxls.h).
#include "results/xls/kvxls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text_out.h"

namespace kv::results {
namespace {

// A font table entry: size in twips (points × 20), and equality over every field, so that XLSFONT
// can reuse identical fonts.
struct TFont {
  std::string face;
  int twips;
  bool bold, italic, underline, strikeout;
  bool operator==(const TFont& o) const {
    return face == o.face && twips == o.twips && bold == o.bold && italic == o.italic && underline == o.underline &&
           strikeout == o.strikeout;
  }
};
// Process-wide tables shared by every book; TKvXls::New copies them into the file when it starts,
// so fonts and formats must be registered before New, and XLSRESETTABLES empties them.
std::vector<TFont>& Fonts() {
  static std::vector<TFont> f;
  return f;
}
std::vector<std::string>& Formats() {
  static std::vector<std::string> f;
  return f;
}

// Little-endian 16-bit field: 0x0409 becomes the bytes 09 04.
std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string U8(unsigned v) { return std::string(1, static_cast<char>(v & 0xFF)); }
std::string F64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);  // little-endian machines only, as the format is
  return s;
}
// A text as a 1-byte-length field: cut to 255 bytes at a character boundary.
std::string Text255(const std::string& t) {
  if (t.size() <= 255) return t;
  // For example, 254 single-byte characters followed by a two-byte CP949 character at offset 254
  // stop with i + 2 = 256 > 255, so the text is cut to 254 bytes.
  size_t cut = 0;
  for (size_t i = 0; i < t.size();) {
    size_t n = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
    if (i + n > 255) break;
    i += n;
    cut = i;
  }
  return t.substr(0, cut);
}
std::string DefaultFace() { return kv::sys::KO("굴림체"); }

}  // namespace

// Returns a 1-based index, and a duplicate font returns its existing index; 10.5 points is stored
// as 210 twips, and an empty face means the default face.
int XLSFONT(const std::string& cFace, double nPoints, bool lBold, bool lItalic, bool lUnderline, bool lStrikeout) {
  TFont f{cFace.empty() ? DefaultFace() : cFace, static_cast<int>(std::lround(nPoints * 20)), lBold, lItalic,
          lUnderline, lStrikeout};
  auto& t = Fonts();
  auto it = std::find(t.begin(), t.end(), f);
  if (it != t.end()) return static_cast<int>(it - t.begin()) + 1;
  t.push_back(f);
  return static_cast<int>(t.size());
}

// Also 1-based, with duplicates reused; New writes General first and then these in order, so entry
// k follows General in the file.
int KV_XLSFORMAT(const std::string& cFormat) {
  auto& t = Formats();
  auto it = std::find(t.begin(), t.end(), cFormat);
  if (it != t.end()) return static_cast<int>(it - t.begin()) + 1;
  t.push_back(cFormat);
  return static_cast<int>(t.size());
}

void XLSRESETTABLES() {
  Fonts().clear();
  Formats().clear();
}

// Each BIFF record is a 2-byte number and a 2-byte length, followed by the data; a short write
// sets failed_, which END reports. Once END has cleared hFile, this does nothing.
void TKvXls::Record(unsigned nNumber, const std::string& cData) {
  if (!hFile) return;
  const std::string head = U16(nNumber) + U16(static_cast<unsigned>(cData.size()));
  if (std::fwrite(head.data(), 1, head.size(), hFile) != head.size() ||
      std::fwrite(cData.data(), 1, cData.size(), hFile) != cData.size())
    failed_ = true;
}

std::unique_ptr<TKvXls> TKvXls::New(const std::string& cName, bool lAutoCalc, int nIterations, bool lProtect,
                                    bool lAutoexec) {
  // Returns nullptr when the file cannot be begun; the writer object goes away with x.
  auto x = std::unique_ptr<TKvXls>(new TKvXls());
  x->cName = cName.empty() ? "KvXls.xls" : cName;
  x->lProtect = lProtect;
  x->lAutoexec = lAutoexec;
  x->cDefaultFont = DefaultFace();
  x->oWrite_ = std::make_unique<kv::sys::TUserFileWrite>(kv::sys::NativeName(x->cName));
  if (x->oWrite_->Begin() != 0 || !(x->hFile = x->oWrite_->Stream())) return nullptr;
  x->Record(0x0009, U16(0x0005) + U16(0x0010));
  // Texts are CP949: readers decode them by this record, not by guessing.
  x->Record(0x0042, U16(949));
  x->Record(0x000D, U16(lAutoCalc ? 1 : 0));
  // With nIterations 0, a count of 1 is written and the iteration flag in 0x0011 is off.
  x->Record(0x000C, U16(nIterations == 0 ? 1 : static_cast<unsigned>(nIterations)));
  x->Record(0x000F, U16(1));
  x->Record(0x0011, U16(nIterations != 0 ? 1 : 0));
  x->Record(0x0010, F64(0.001));
  x->Record(0x000E, U16(1));
  x->Record(0x0022, U16(0));
  x->Record(0x0025, U16(0x80FF));
  const std::string face = Text255(x->cDefaultFont);
  // The first font record is the default face at 200 twips (10 points) with no attributes.
  const std::string first = U16(200) + U16(0) + U8(static_cast<unsigned>(face.size())) + face;
  x->Record(0x0031, first);
  // Exactly three more font slots follow, because PutAttributes can address only fonts 0 to 3 in
  // two bits; empty slots repeat the default font.
  for (size_t i = 0; i < 3; ++i) {
    if (i < Fonts().size()) {
      const TFont& f = Fonts()[i];
      const unsigned attr = (f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strikeout ? 8 : 0);
      const std::string fc = Text255(f.face);
      x->Record(0x0031, U16(static_cast<unsigned>(f.twips)) + U8(attr) + U8(0) + U8(static_cast<unsigned>(fc.size())) + fc);
    } else {
      x->Record(0x0031, first);
    }
  }
  x->Record(0x0040, U16(0));
  x->Record(0x001F, U16(1));
  x->Record(0x001E, U8(7) + "General");
  // Registered formats are written after the built-in General format, cut to 255 bytes each.
  for (const auto& f : Formats()) {
    const std::string t = Text255(f);
    x->Record(0x001E, U8(static_cast<unsigned>(t.size())) + t);
  }
  return x;
}

TKvXls::~TKvXls() = default;  // a book never ended leaves the old file (oWrite_ removes its scratch)

namespace {
// The function that opens a finished book when lAutoexec is set; it stays empty until SETXLSOPENER
// is called.
std::function<void(const std::string&)>& XlsOpener() {
  static std::function<void(const std::string&)> fn;
  return fn;
}
}  // namespace

void SETXLSOPENER(std::function<void(const std::string& cFile)> fn) { XlsOpener() = std::move(fn); }

// Writes the break lists, the protection flag and the closing record, then commits through the
// writer. Clearing hFile makes later Record calls no-ops, and a second END returns false.
bool TKvXls::END() {
  if (!hFile) return false;
  std::string h = U16(static_cast<unsigned>(aHBreaks.size()));
  // Break positions are stored 0-based; AddBreak has already sorted them and removed duplicates.
  for (int r : aHBreaks) h += U16(static_cast<unsigned>(r - 1));
  Record(0x001B, h);
  std::string v = U16(static_cast<unsigned>(aVbreaks.size()));
  for (int c : aVbreaks) v += U16(static_cast<unsigned>(c - 1));
  Record(0x001A, v);
  Record(0x0012, U16(lProtect ? 1 : 0));
  Record(0x000A, {});
  hFile = nullptr;
  if (failed_ || oWrite_->Commit() != 0) failed_ = true;
  oWrite_.reset();
  // With lAutoexec the finished file opens in the desktop's spreadsheet program, handed the file name as
  // its one argument (never through a command line).
  if (lAutoexec && !failed_ && XlsOpener()) XlsOpener()(cName);
  return !failed_;
}

std::string TKvXls::PutCoors(int nRow, int nCol) {
  // Converts the 1-based row and column to 0-based: row 1, column 1 is written as 0, 0.
  return U16(static_cast<unsigned>(nRow - 1)) + U16(static_cast<unsigned>(nCol - 1));
}

// Packs the three cell attribute bytes. nFont goes into the top two bits (3 and above all become
// 0xC0), and nXF, nFormat, nAlign and nBorder are ORed in unmasked, so their values must stay
// clear of those flag bits; for example nFont 2 with nFormat 3 gives 0x83.
std::string TKvXls::PutAttributes(const TXlsAttr& a) {
  const unsigned b1 = (a.lHidden ? 0x80u : 0u) | (a.lLocked ? 0x40u : 0u) | static_cast<unsigned>(a.nXF);
  const unsigned font = a.nFont == 0 ? 0x00u : a.nFont == 1 ? 0x40u : a.nFont == 2 ? 0x80u : 0xC0u;
  const unsigned b2 = font | static_cast<unsigned>(a.nFormat);
  const unsigned b3 = (a.lShaded ? 0x80u : 0u) | static_cast<unsigned>(a.nAlign) | static_cast<unsigned>(a.nBorder);
  return U8(b1) + U8(b2) + U8(b3);
}

void TKvXls::SetDisplay(int nTop, int nLeft, int nBottom, int nRight, bool lHidden, bool lFormulas, bool lGrid,
                        bool lHeaders, bool lNoZero) {
  // Each position is multiplied by 20, and the extent is the inclusive span: nLeft 10 and nRight
  // 29 give a width of 400.
  Record(0x003D, U16(static_cast<unsigned>(nLeft * 20)) + U16(static_cast<unsigned>(nTop * 20)) +
                     U16(static_cast<unsigned>((nRight - nLeft + 1) * 20)) +
                     U16(static_cast<unsigned>((nBottom - nTop + 1) * 20)) + U8(lHidden ? 1 : 0));
  // lNoZero is inverted: a byte of 1 means zeros are shown.
  Record(0x003E, U8(lFormulas ? 1 : 0) + U8(lGrid ? 1 : 0) + U8(lHeaders ? 1 : 0) + U8(0) + U8(lNoZero ? 0 : 1) +
                     U16(0) + U16(0) + U8(1) + std::string(4, '\0'));
}

void TKvXls::SetPrinter(const std::string& cHeader, const std::string& cFooter, double nLeft, double nRight,
                        double nTop, double nBottom, bool lPrintHeaders, bool lPrintGrid) {
  auto text = [](const std::string& t) {
    // An empty header or footer is written as a record with no data.
    if (t.empty()) return std::string();
    const std::string c = Text255(t);
    return U8(static_cast<unsigned>(c.size())) + c;
  };
  Record(0x0014, text(cHeader));
  Record(0x0015, text(cFooter));
  Record(0x0026, F64(nLeft));
  Record(0x0027, F64(nRight));
  Record(0x0028, F64(nTop));
  Record(0x0029, F64(nBottom));
  Record(0x002A, U16(lPrintHeaders ? 1 : 0));
  Record(0x002B, U16(lPrintGrid ? 1 : 0));
}

void TKvXls::_Row(int nRow, double nHeight) {
  // The height is stored in twentieths, so 12.75 becomes 255.
  Record(0x0008, U16(static_cast<unsigned>(nRow - 1)) + U16(0) + U16(0) +
                     U16(static_cast<unsigned>(std::lround(nHeight * 20))) + std::string(8, '\0'));
}

void TKvXls::_Col(int nFirst, int nLast, double nWidth) {
  // nLast of 0 means a single column; the column numbers are single bytes, so only columns 1 to
  // 256 fit.
  if (nLast == 0) nLast = nFirst;
  // The width is stored in 1/256 character units with 0.72 added: a width of 10 gives lround(10.72
  // × 256) = 2744.
  Record(0x0024, U8(static_cast<unsigned>(nFirst - 1)) + U8(static_cast<unsigned>(nLast - 1)) +
                     U16(static_cast<unsigned>(std::lround((nWidth + 0.72) * 256))));
}

void TKvXls::Blank(int nRow, int nCol, const TXlsAttr& a) { Record(0x0001, PutCoors(nRow, nCol) + PutAttributes(a)); }

void TKvXls::Number(int nRow, int nCol, double nValue, const TXlsAttr& a) {
  // Whole numbers from 0 to 65535 use the 2-byte integer record (42 gives 0x0002); anything else,
  // such as 42.5, -1 or NaN, uses the 8-byte double record 0x0003.
  if (nValue >= 0 && nValue <= 65535 && nValue == std::floor(nValue))
    Record(0x0002, PutCoors(nRow, nCol) + PutAttributes(a) + U16(static_cast<unsigned>(nValue)));
  else
    Record(0x0003, PutCoors(nRow, nCol) + PutAttributes(a) + F64(nValue));
}

void TKvXls::_String(int nRow, int nCol, const std::string& cText, const TXlsAttr& a) {
  const std::string t = Text255(cText);
  Record(0x0004, PutCoors(nRow, nCol) + PutAttributes(a) + U8(static_cast<unsigned>(t.size())) + t);
}

void TKvXls::_Date(int nRow, int nCol, const kv::xbase::Value& dDate, const TXlsAttr& a) {
  // The date is written as its DTOC text, not as a serial number, so the sheet holds it as text.
  _String(nRow, nCol, kv::xbase::DTOC(dDate), a);
}

void TKvXls::Boolean(int nRow, int nCol, bool lValue, const TXlsAttr& a) {
  Record(0x0005, PutCoors(nRow, nCol) + PutAttributes(a) + U8(lValue ? 1 : 0) + U8(0));
}

void TKvXls::Say(int nRow, int nCol, const kv::xbase::Value& xIn, const TXlsAttr& a) {
  // A code block is evaluated first, and its result decides the cell type; types not listed in the
  // switch write no cell at all.
  const kv::xbase::Value x = xIn.IsBlock() ? xIn.Eval() : xIn;
  switch (x.Type()) {
    case kv::xbase::VType::Num: Number(nRow, nCol, x.Num(), a); break;
    case kv::xbase::VType::Char: case kv::xbase::VType::Memo: _String(nRow, nCol, x.Str(), a); break;
    case kv::xbase::VType::Date: _Date(nRow, nCol, x, a); break;
    case kv::xbase::VType::Logic: Boolean(nRow, nCol, x.Bool(), a); break;
    case kv::xbase::VType::Nil: Blank(nRow, nCol, a); break;
    default: break;
  }
}

void TKvXls::Note(int nRow, int nCol, const std::string& cText) {
  const std::string t = cText.substr(0, 2048);  // a note record holds at most 2048 characters
  Record(0x001C, PutCoors(nRow, nCol) + U16(static_cast<unsigned>(t.size())) + t);
}

void TKvXls::AddBreak(const std::string& cKind, const std::vector<int>& aPositions) {
  // An empty kind or "HORIZONTAL" selects row breaks and "VERTICAL" selects column breaks; any
  // other kind is ignored.
  std::vector<int>* list = cKind.empty() || cKind == "HORIZONTAL" ? &aHBreaks : cKind == "VERTICAL" ? &aVbreaks : nullptr;
  if (!list) return;
  for (int p : aPositions)
    if (std::find(list->begin(), list->end(), p) == list->end()) list->push_back(p);
  std::sort(list->begin(), list->end());
}

bool KV_DBF2XLS(const std::string& cFile, kv::xbase::TWorkArea* area, bool lHeader,
                const std::vector<std::string>& aNames, std::string* why, TXlsSaveNotes* notes) {
  namespace xb = kv::xbase;
  // Stores the reason when the caller asked for one, and returns false so every check can return
  // through it.
  auto fail = [&](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  if (!area || !area->Used()) return fail("no table");
  const int n = area->FieldCount();
  // 256 is the limit because _Col stores column numbers in one byte.
  if (n > 256) return fail("A sheet holds at most 256 columns");
  // Deleted records are passed over here, whatever SET DELETED says, and counted.
  struct TDeletedShown {
    // Clearing the deleted setting makes Skip visit deleted records, so the export loop can count
    // them itself; the destructor restores the setting on every return.
    bool was = xb::Settings().deleted;
    TDeletedShown() { xb::Settings().deleted = false; }
    ~TDeletedShown() { xb::Settings().deleted = was; }
  } shown;
  // Count first, so that a table too long for a sheet writes nothing.
  {
    const int64_t here = area->RecNo();
    int64_t rows = lHeader ? 1 : 0;
    // Counting starts at the current record, as the export does, and stops once the count passes
    // 65536. With a header, 65535 data rows make 65536 and pass, while 65536 data rows make 65537
    // and fail.
    for (; !area->Eof() && rows <= 65536; area->Skip(1)) rows += area->Deleted() ? 0 : 1;
    // The record pointer goes back to where it was, so the export starts from the same record.
    area->GoTo(here);
    if (rows > 65536) return fail("A sheet holds at most 65536 rows");
  }
  auto x = TKvXls::New(cFile);
  if (!x) return fail("cannot create the file");
  std::vector<std::string> names = aNames;
  // Field names are used only when a header is wanted and no names were given; a shorter list of
  // names leaves the remaining header cells unwritten.
  if (names.empty() && lHeader)
    for (int i = 1; i <= n; ++i) names.push_back(area->FieldName(i));
  std::vector<char> types;
  for (int i = 1; i <= n; ++i) {
    const auto fi = area->FieldInfoAt(i);
    types.push_back(fi.type);
    // Dates and logicals get width 8 and other fields their length; a header widens every column
    // to at least 12, so a 5-character field gets 12.
    double w = fi.type == 'D' || fi.type == 'L' ? 8 : fi.len;
    if (lHeader) w = std::max(w, 12.0);
    x->_Col(i, i, w);
  }
  int row = 0;
  if (lHeader) {
    ++row;
    for (int i = 1; i <= n && i <= static_cast<int>(names.size()); ++i) x->_String(row, i, names[static_cast<size_t>(i - 1)]);
  }
  TXlsSaveNotes got;
  // Per column, the number of values longer than 255 bytes, which _String cuts down through
  // Text255.
  std::vector<int64_t> cut(static_cast<size_t>(n), 0);
  for (; !area->Eof(); area->Skip(1)) {
    if (area->Deleted()) {
      ++got.nDeleted;
      continue;
    }
    ++row;
    ++got.nRows;
    for (int i = 1; i <= n; ++i) {
      // A value that holds none (a missing number, a blank logical) is an empty cell, not 0 or FALSE.
      if (xb::FieldNoValue(*area, i)) {
        x->Blank(row, i);
        continue;
      }
      const xb::Value v = area->FieldGet(i);
      switch (types[static_cast<size_t>(i - 1)]) {
        case 'D':
          // The date's text with its century (the import reads it back as the day); no date: an empty cell.
          if (v.Julian() == 0) x->Blank(row, i);
          else x->_String(row, i, xb::DateTextWithCentury(v));
          break;
        case 'C': case 'M': {
          bool inner = false;
          // Values that held NUL bytes are counted in nNulValues, one per value however many NULs
          // it had.
          const std::string t = xb::EveryNulAsBlank(v.Str(), &inner);
          got.nNulValues += inner ? 1 : 0;
          if (t.size() > 255) ++cut[static_cast<size_t>(i - 1)];
          x->_String(row, i, t);
          break;
        }
        // Numbers, logicals and any other type go through Say, which picks the record from the
        // value's type.
        default: x->Say(row, i, v);
      }
    }
  }
  if (!x->END()) {
    // A book that could not be finished is removed by its native name, so no partial file is left.
    std::remove(kv::sys::NativeName(cFile).c_str());
    return fail("cannot write the file");
  }
  for (int i = 1; i <= n; ++i)
    if (cut[static_cast<size_t>(i - 1)]) got.aCut.emplace_back(area->FieldName(i), cut[static_cast<size_t>(i - 1)]);
  // Notes are filled in only on success.
  if (notes) *notes = got;
  return true;
}

}  // namespace kv::results
