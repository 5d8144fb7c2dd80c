// .xls in and out, read here record by record against what the file holds (every cell comes from a record
// of the file, so a sheet costs what its records hold, whatever cell addresses they name; the record stream
// comes from the file a piece at a time and is never whole in memory), and the server's own .xls save, a
// BIFF 2 sheet of values.
//
// BIFF 2 sheets (the system's own writer makes them, without a code-page record, in the system's code page)
// are a bare record stream. BIFF 3 and 4 sheets are bare record streams too; BIFF 5 and 8 workbooks are the
// stream "Book" (5) or "Workbook" (8) of a compound file (compound.h): the workbook's globals, then one
// part per sheet, each opened by a BOF and closed by an EOF record.
//
// Records: 2-byte number, 2-byte length, data; little-endian; row and column 0-based.
// BIFF 2:
//   0x0001 BLANK    row 2, col 2, attributes 3
//   0x0002 INTEGER  row 2, col 2, attributes 3, value 2 (unsigned)
//   0x0003 NUMBER   row 2, col 2, attributes 3, value 8 (IEEE double)
//   0x0004 LABEL    row 2, col 2, attributes 3, length 1, text
//   0x0005 BOOLERR  row 2, col 2, attributes 3, value 1, 1 when an error code
//   0x0006 FORMULA  row 2, col 2, attributes 3, result 8, ...
//   0x001E FORMAT   length 1, text (the n-th is number format n; attributes byte 2, low 6 bits)
//   0x000A EOF
// BIFF 3 to 8 (a cell opens with row 2, col 2, XF index 2):
//   0x0809 (8, 5), 0x0409 (4), 0x0209 (3) BOF  version 2 (0x0600 BIFF 8), type 2 (5 globals, 0x10 worksheet)
//   0x0085 BOUNDSHEET  offset of the sheet's BOF in the stream 4, visibility 1, kind 1 (0 worksheet), name
//   0x0042 CODEPAGE    the code page of 8-bit texts (BIFF 3-5; BIFF 8 texts are UTF-16 or Latin-1)
//   0x0022 DATEMODE    1 when serials count from 1904
//   0x002F FILEPASS    the workbook is encrypted
//   0x041E FORMAT      BIFF 5/8: number format id 2, text; BIFF 4: 2 unused, text (ids in order);
//   0x001E FORMAT      BIFF 3: text (ids in order)
//   0x00E0 XF          BIFF 5/8: font 2, format id 2; 0x0443 (4), 0x0243 (3): font 1, format id 1
//   0x00FC SST         total 4, count 4, texts; continued by 0x003C CONTINUE records
//   0x00FD LABELSST    cell, text index 4
//   0x0204 LABEL, 0x00D6 RSTRING   cell, text
//   0x0203 NUMBER      cell, double 8
//   0x027E RK          cell, RK number 4
//   0x00BD MULRK       row 2, first col 2, (XF 2, RK 4) per cell, last col 2
//   0x0205 BOOLERR     cell, value 1, 1 when an error code
//   0x0006 (5/8), 0x0406 (4), 0x0206 (3) FORMULA   cell, result 8 (bytes 6-7 0xFFFF: byte 0 says text (0,
//                      in the STRING record 0x0207 that follows), logical (1, value in byte 2), error (2),
//                      empty text (3); else a double), ...
//   0x000A EOF
// A text of BIFF 8: character count (1 or 2 bytes), flags 1 (1 UTF-16, else Latin-1 bytes; 4 extended data
// of the size in 4 bytes; 8 formatting runs, their count in 2 bytes), the characters, 4 bytes per run, the
// extended data. Where a CONTINUE record cuts a text's characters, it opens with a fresh flags byte.
// Texts of BIFF 3 to 5: length (1 or 2 bytes), bytes in the workbook's code page.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/ole/compound.h"
#include "platform/ole/variant.h"
#include "platform/ole/xl_book.h"
#include "platform/sys/cp949.h"
#include "platform/xbase/text_out.h"

namespace kv::ole::xl {
namespace {

constexpr int kBiff2Cols = 256;

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A BIFF 2 sheet's records read from its file one at a time (the file is never whole in memory): each cell to
// `visit` (none: the records are only checked); false with the reason when the file is damaged or the visit
// stopped.
bool WalkBiff2(const std::string& path, const TCellVisit* visit, std::string& why) {
  std::FILE* f = std::fopen(kv::sys::NativeName(path).c_str(), "rb");
  if (!f) {
    why = "the workbook file can no longer be read";
    return false;
  }
  struct TClose {
    std::FILE* f;
    ~TClose() { std::fclose(f); }
  } close{f};
  std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
  std::vector<std::string> formats;
  unsigned char head[4];
  std::vector<unsigned char> data;
  bool sawEof = false;
  TCell c;
  while (std::fread(head, 1, 4, f) == 4) {
    const uint16_t num = U16(head), len = U16(head + 2);
    data.resize(len);
    if (len > 0 && std::fread(data.data(), 1, len, f) != len) {
      why = "the workbook is damaged (a record runs past the end of the file)";
      return false;
    }
    const unsigned char* r = data.data();
    if (num == 0x000A) {
      sawEof = true;
      break;
    }
    bool pastLastColumn = false, stopped = false;
    auto place = [&]() -> bool {
      if (len < 7) return false;
      const int row = U16(r) + 1, col = U16(r + 2) + 1;
      // A BIFF 2 sheet has 256 columns: a cell past them is damage, refused before anything is sized by it.
      if (col > kBiff2Cols) return !(pastLastColumn = true);
      const unsigned fmt = r[5] & 0x3F;
      if (c.kind == TCell::Number && fmt >= 1 && fmt <= formats.size() && IsDateFormat(formats[fmt - 1]))
        c.kind = TCell::Date;
      if (!visit) return true;
      if (col > visit->maxCols) {
        why = ColumnsPastFields(col, row, visit->maxCols);
        return !(stopped = true);
      }
      if (!visit->cell(row, col, c, {})) {
        if (why.empty()) why = "the sheet could not be written";
        return !(stopped = true);
      }
      return true;
    };
    c.kind = TCell::Empty, c.num = 0;
    c.text.clear();
    bool ok = true;
    switch (num) {
      case 0x0002:
        if (len < 9) ok = false;
        else c.kind = TCell::Number, c.num = U16(r + 7), ok = place();
        break;
      case 0x0003:
      case 0x0006:
        if (len < 15) ok = false;
        else {
          c.kind = TCell::Number;
          std::memcpy(&c.num, r + 7, 8);
          ok = place();
        }
        break;
      case 0x0004:
        if (len < 8 || 8u + r[7] > len) ok = false;
        else {
          c.kind = TCell::Text;
          c.text = kv::sys::Cp949ToUtf8(std::string(reinterpret_cast<const char*>(r + 8), r[7]));
          ok = place();
        }
        break;
      case 0x0005:
        if (len < 9) ok = false;
        else if (r[8] == 0) c.kind = TCell::Logical, c.num = r[7] ? 1 : 0, ok = place();
        break;
      case 0x001E:
        if (len >= 1 && 1u + r[0] <= len) formats.emplace_back(reinterpret_cast<const char*>(r + 1), r[0]);
        break;
      default: break;
    }
    if (stopped) return false;
    if (pastLastColumn) {
      why = "the workbook is damaged (a cell lies past the last column of its sheet)";
      return false;
    }
    if (!ok) {
      why = "the workbook is damaged (a cell record is too short)";
      return false;
    }
  }
  if (std::ferror(f)) {
    why = "the workbook file can no longer be read";
    return false;
  }
  if (!sawEof) {
    why = "the workbook is damaged (no end-of-file record)";
    return false;
  }
  return true;
}

// A BIFF 2 sheet still in its file, read from it a record at a time whenever its cells are wanted.
struct TBiff2Sheet : TSheetSource {
  std::string path;
  bool Walk(const TCellVisit& visit, std::string& why) const override { return WalkBiff2(path, &visit, why); }
};

// Whether the file opens as a BIFF 2 sheet (a BOF record of that version).
bool IsBiff2File(const std::string& path) {
  unsigned char d[4] = {};
  std::FILE* f = std::fopen(kv::sys::NativeName(path).c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(d, 1, 4, f);
  std::fclose(f);
  return n == 4 && d[0] == 0x09 && d[1] == 0x00;
}

// ---- BIFF 3 to 8 -------------------------------------------------------------------------------------

constexpr int kBiffCols = 256;

uint32_t U32(const unsigned char* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }

bool Damaged(std::string& why, const char* what) {
  why = std::string("the workbook is damaged (") + what + ")";
  return false;
}

// Bytes of a record and the CONTINUE records after it, read across their seams.
class TPieces {
 public:
  void Add(std::string_view piece) { pieces_.push_back(piece); }
  bool U8(unsigned& v) {
    if (!Step()) return false;
    v = static_cast<unsigned char>(pieces_[i_][at_++]);
    return true;
  }
  bool U16(unsigned& v) {
    unsigned lo, hi;
    if (!U8(lo) || !U8(hi)) return false;
    v = lo | (hi << 8);
    return true;
  }
  bool U32(uint32_t& v) {
    unsigned lo, hi;
    if (!U16(lo) || !U16(hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      if (!Step()) return false;
      const size_t k = static_cast<size_t>(std::min<uint64_t>(n, pieces_[i_].size() - at_));
      at_ += k, n -= k;
    }
    return true;
  }
  // A BIFF 8 text whose character count is `countBytes` wide, as UTF-8.
  bool Text(int countBytes, std::string& out) {
    unsigned count, flags, runs = 0;
    uint32_t ext = 0;
    if (!(countBytes == 1 ? U8(count) : U16(count)) || !U8(flags)) return false;
    if ((flags & 0x08) && !U16(runs)) return false;
    if ((flags & 0x04) && !U32(ext)) return false;
    std::u16string units;
    bool wide = flags & 0x01;
    while (units.size() < count) {
      if (at_ == pieces_[i_].size()) {
        // The characters go on in the next piece, which tells afresh how wide they are.
        if (i_ + 1 == pieces_.size()) return false;
        ++i_, at_ = 0;
        unsigned f;
        if (!U8(f)) return false;
        wide = f & 0x01;
        continue;
      }
      const std::string_view p = pieces_[i_];
      if (wide) {
        if (at_ + 2 > p.size()) return false;
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[at_]) | (static_cast<unsigned char>(p[at_ + 1]) << 8)));
        at_ += 2;
      } else {
        units.push_back(static_cast<unsigned char>(p[at_++]));
      }
    }
    out = WideToUtf8(units);
    return Skip(4ull * runs + ext);
  }

 private:
  // The next byte is in pieces_[i_][at_]; false past the last piece.
  bool Step() {
    while (at_ == pieces_[i_].size()) {
      if (i_ + 1 == pieces_.size()) return false;
      ++i_, at_ = 0;
    }
    return true;
  }
  std::vector<std::string_view> pieces_;
  size_t i_ = 0, at_ = 0;
};

// 8-bit texts of BIFF 3 to 5 in the workbook's code page, to UTF-8; a byte that is no character becomes '?'.
std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
  if (codePage == 949) return kv::sys::Cp949ToUtf8(bytes);
  std::string name = codePage == 367 ? "ASCII" : codePage == 10000 || codePage == 32768 ? "MACINTOSH"
                   : codePage == 32769 || codePage == 0 ? "CP1252" : "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::u16string latin1(bytes.begin(), bytes.end());
    for (char16_t& u : latin1) u &= 0xFF;
    return WideToUtf8(latin1);
  }
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size(), outLeft = out.size();
  char* to = out.data();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1)) break;
    if (outLeft == 0) break;
    *to++ = '?', --outLeft;  // a byte that is no character (or a character cut off at the end)
    ++in, --inLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A workbook's shared texts (its SST), read once when the workbook is opened and kept for the walks of its
// sheets: each text as UTF-8, and whether it is ASCII (then it is spelled the same in the system's code page).
struct TSharedTexts {
  std::vector<std::string> texts;
  std::vector<bool> ascii;
};

// The reading of one BIFF 3-8 record stream: into the book (its sheets and their cells), through it only to
// find its sheets and refuse it if damaged (no cell kept), or the cells of one of its sheets to a visit.
class TBiffReader {
 public:
  TBiffReader(kv::ole::TFileStream& stream, TBook& book, bool keepCells = true)
      : file_(&stream), s_(stream.Bytes()), book_(&book), keep_(keepCells),
        textLeft_(std::max<uint64_t>(kMinPartCap, stream.FileSize() * kMaxPartRatio)),
        own_(std::make_shared<TSharedTexts>()), shared_(own_) {}
  // The cells of the worksheet numbered `sheet` (from 0, in the stream's order) to `visit`.
  // shared: the stream's shared texts as an earlier reading found them (not read again), or null.
  TBiffReader(kv::ole::TFileStream& stream, int sheet, const TCellVisit& visit, std::shared_ptr<const TSharedTexts> shared)
      : file_(&stream), s_(stream.Bytes()), visit_(&visit), wanted_(sheet),
        textLeft_(std::max<uint64_t>(kMinPartCap, stream.FileSize() * kMaxPartRatio)),
        own_(shared ? nullptr : std::make_shared<TSharedTexts>()), shared_(shared ? std::move(shared) : own_) {}
  bool Read(std::string& why);
  // The shared texts the reading found (or was given).
  std::shared_ptr<const TSharedTexts> SharedTexts() const { return shared_; }
  // Where the workbook's globals end in the stream (0 when there were none), and the hash of their bytes.
  size_t GlobalsEnd() const { return globalsEnd_; }
  size_t GlobalsHash() const { return globalsHash_; }

 private:
  struct TRecord {
    unsigned id = 0;
    std::string_view data;
    size_t at = 0;  // where the record starts in the stream
  };
  // The next record, made ready in the stream. pass: the bytes before it are not wanted any more (once the
  // globals have been read: they are hashed whole at their end).
  bool Next(TRecord& r, std::string& why, bool pass = true);
  bool Ready(size_t from, size_t to, std::string& why) {
    if (file_->Ready(from, to)) return true;
    why = "the workbook file can no longer be read";
    return false;
  }
  // The record's data with the CONTINUE records that follow it.
  bool Continued(const TRecord& r, TPieces& pieces, std::string& why);
  std::string ByteText(std::string_view bytes) const { return CodePageToUtf8(bytes, codePage_); }
  // A cell's text (BIFF 8: UTF-16 or Latin-1; earlier: the code page) from the record's data at `at`.
  bool CellText(const TRecord& r, size_t at, std::string& text) const;
  bool Globals(const TRecord& r, std::string& why);
  bool Cell(const TRecord& r, std::string& why);
  // Places a cell of the current sheet; its XF index decides whether a number is a date. A shared text is
  // given by its index, its TCell's text left empty until a copy is wanted.
  bool Place(unsigned row, unsigned col, unsigned xf, TCell& c, std::string& why, int64_t sharedText = -1);
  // The cell record's TCell, one for every cell (its strings' room kept from cell to cell).
  TCell& Fresh(TCell::Kind kind, double num = 0) {
    cell_.kind = kind, cell_.num = num;
    cell_.text.clear(), cell_.numberFormat.clear();
    return cell_;
  }
  static double Rk(uint32_t rk) {
    double v;
    if (rk & 2) {
      v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
      const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
      std::memcpy(&v, &bits, 8);
    }
    return rk & 1 ? v / 100 : v;
  }

  kv::ole::TFileStream* file_;
  std::string_view s_;  // the stream's bytes; those from at_ on are read only once made ready
  size_t at_ = 0;
  TBook* book_ = nullptr;
  bool keep_ = false;                        // the book keeps its sheets' cells
  const TCellVisit* visit_ = nullptr;
  int wanted_ = -1, sheets_ = 0;             // the worksheet visited; worksheets met so far
  int biff_ = 8;
  unsigned codePage_ = 1252;
  bool date1904_ = false;
  std::map<unsigned, std::string> formats_;  // by number format id
  std::vector<unsigned> xfFormat_;           // number format id of each XF
  std::vector<int8_t> xfIsDate_;             // whether each XF shows dates (-1: not asked yet)
  std::map<size_t, std::string> sheetNames_;  // by the offset of the sheet's BOF
  TSheet* sheet_ = nullptr;                  // the book's sheet being read
  bool inSheet_ = false;                     // a worksheet whose cells are read is being read
  int depth_ = 0;                            // parts open (a chart inside a sheet opens one more)
  bool sawGlobals_ = false;
  bool inGlobals_ = false;                   // the part being read is the globals
  size_t globalsEnd_ = 0, globalsHash_ = 0;
  bool formulaText_ = false;                 // a FORMULA just said its text follows in a STRING record
  TCellKey formulaCell_{};
  unsigned formulaXf_ = 0;
  uint64_t textLeft_;                        // the cells' texts may add up to this many bytes
  std::shared_ptr<TSharedTexts> own_;        // the SST's texts as this reading finds them
  std::shared_ptr<const TSharedTexts> shared_;  // those, or the ones an earlier reading found
  TCell cell_;
};

bool TBiffReader::Next(TRecord& r, std::string& why, bool pass) {
  if (pass && globalsEnd_ > 0) file_->Pass(at_);
  if (at_ + 4 > s_.size() || !Ready(at_, at_ + 4, why)) return false;
  const auto* d = reinterpret_cast<const unsigned char*>(s_.data() + at_);
  const unsigned len = U16(d + 2);
  if (at_ + 4 + len > s_.size()) return Damaged(why, "a record runs past the end of the file");
  if (!Ready(at_ + 4, at_ + 4 + len, why)) return false;
  r.id = U16(d), r.at = at_, r.data = s_.substr(at_ + 4, len);
  at_ += 4u + len;
  return true;
}

bool TBiffReader::Continued(const TRecord& r, TPieces& pieces, std::string& why) {
  pieces.Add(r.data);
  TRecord c;
  while (at_ + 4 <= s_.size()) {
    if (!Ready(at_, at_ + 4, why)) return false;
    if (U16(reinterpret_cast<const unsigned char*>(s_.data() + at_)) != 0x003C) break;
    if (!Next(c, why, false)) return false;
    pieces.Add(c.data);
  }
  return true;
}

bool TBiffReader::CellText(const TRecord& r, size_t at, std::string& text) const {
  if (biff_ == 8) {
    TPieces p;
    p.Add(r.data.substr(std::min(at, r.data.size())));
    return p.Text(2, text);
  }
  const auto* d = reinterpret_cast<const unsigned char*>(r.data.data());
  if (at + 2 > r.data.size() || at + 2 + U16(d + at) > r.data.size()) return false;
  text = ByteText(r.data.substr(at + 2, U16(d + at)));
  return true;
}

bool TBiffReader::Globals(const TRecord& r, std::string& why) {
  const auto* d = reinterpret_cast<const unsigned char*>(r.data.data());
  const size_t len = r.data.size();
  switch (r.id) {
    case 0x002F:
      why = "the workbook is protected by a password";
      return false;
    case 0x0042:
      if (len >= 2) codePage_ = U16(d);
      break;
    case 0x0022:
      if (len >= 2) date1904_ = U16(d) == 1;
      break;
    case 0x041E:
    case 0x001E: {
      xfIsDate_.clear();
      std::string text;
      if (biff_ == 8 && len >= 2) {
        TPieces p;
        p.Add(r.data.substr(2));
        if (p.Text(2, text)) formats_[U16(d)] = text;
      } else if (biff_ == 5 && len >= 3 && 3u + d[2] <= len) {
        formats_[U16(d)] = ByteText(r.data.substr(3, d[2]));
      } else {
        // BIFF 3 and 4 number their formats in the order they come.
        const size_t skip = r.id == 0x041E ? 2 : 0;
        if (len >= skip + 1 && skip + 1 + d[skip] <= len) {
          const unsigned id = static_cast<unsigned>(formats_.size());
          formats_[id] = ByteText(r.data.substr(skip + 1, d[skip]));
        }
      }
      break;
    }
    case 0x00E0:
      if (len >= 4) xfFormat_.push_back(U16(d + 2)), xfIsDate_.clear();
      break;
    case 0x0443:
    case 0x0243:
      if (len >= 2) xfFormat_.push_back(d[1]), xfIsDate_.clear();
      break;
    case 0x0085:
      if (len >= 6) {
        std::string name;
        if (biff_ == 8) {
          TPieces p;
          p.Add(r.data.substr(6));
          if (!p.Text(1, name)) name.clear();
        } else if (len >= 7 && 7u + d[6] <= len) {
          name = ByteText(r.data.substr(7, d[6]));
        }
        sheetNames_[U32(d)] = name;
      }
      break;
    case 0x00FC: {
      if (!own_) break;  // read when the workbook was opened
      TPieces p;
      if (!Continued(r, p, why)) return false;
      uint32_t total, count;
      if (!p.U32(total) || !p.U32(count)) return Damaged(why, "its shared texts are cut short");
      for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (!p.Text(2, text)) return Damaged(why, "its shared texts are cut short");
        own_->ascii.push_back(std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
        own_->texts.push_back(std::move(text));
      }
      break;
    }
    default: break;
  }
  return true;
}

bool TBiffReader::Place(unsigned row, unsigned col, unsigned xf, TCell& c, std::string& why, int64_t sharedText) {
  if (col >= kBiffCols) return Damaged(why, "a cell lies past the last column of its sheet");
  if (c.kind == TCell::Text) {
    const size_t size = sharedText >= 0 ? shared_->texts[static_cast<size_t>(sharedText)].size() : c.text.size();
    if (size == 0) return true;
    if (size > textLeft_) return Damaged(why, "its cells repeat more text than a workbook of its size holds");
    textLeft_ -= size;
  }
  if (!visit_ && !keep_) return true;  // a reading that only checks the workbook
  if (c.kind == TCell::Number && xf < xfFormat_.size()) {
    // Whether an XF shows dates is asked of its format once (the answers go when a format or XF record comes).
    if (xfIsDate_.size() != xfFormat_.size()) xfIsDate_.assign(xfFormat_.size(), -1);
    const unsigned id = xfFormat_[xf];
    const auto f = keep_ || !visit_->textOnly || xfIsDate_[xf] < 0 ? formats_.find(id) : formats_.end();
    if (f != formats_.end() && !(visit_ && visit_->textOnly)) c.numberFormat = f->second;
    if (xfIsDate_[xf] < 0)
      xfIsDate_[xf] = f != formats_.end() ? IsDateFormat(f->second) : BuiltinFormatShowsDate(static_cast<int>(id));
    if (xfIsDate_[xf]) {
      const double serial = kv::xbase::ModelSerialOf(c.num + (date1904_ ? 1462 : 0));
      if (serial != 0) c.kind = TCell::Date, c.num = serial;
    }
  }
  const int r = static_cast<int>(row) + 1, k = static_cast<int>(col) + 1;
  if (visit_) {
    if (k > visit_->maxCols) {
      why = ColumnsPastFields(k, r, visit_->maxCols);
      return false;
    }
    // A shared text that is ASCII is spelled the same in the code page: handed on as that text, not copied.
    std::string_view text;
    if (sharedText >= 0) {
      const size_t i = static_cast<size_t>(sharedText);
      if (visit_->textOnly && shared_->ascii[i]) text = shared_->texts[i];
      else c.text = shared_->texts[i];
    }
    if (!visit_->cell(r, k, c, text)) {
      if (why.empty()) why = "the sheet could not be written";
      return false;
    }
  } else {
    if (sharedText >= 0) c.text = shared_->texts[static_cast<size_t>(sharedText)];
    sheet_->cells[{r, k}] = std::move(c);
  }
  return true;
}

bool TBiffReader::Cell(const TRecord& r, std::string& why) {
  const auto* d = reinterpret_cast<const unsigned char*>(r.data.data());
  const size_t len = r.data.size();
  const bool afterFormula = formulaText_;
  formulaText_ = false;
  auto cut = [&] { return Damaged(why, "a cell record is too short"); };
  switch (r.id) {
    case 0x0203:
      if (len < 14) return cut();
    {
      double v;
      std::memcpy(&v, d + 6, 8);
      return Place(U16(d), U16(d + 2), U16(d + 4), Fresh(TCell::Number, v), why);
    }
    case 0x027E:
      if (len < 10) return cut();
      return Place(U16(d), U16(d + 2), U16(d + 4), Fresh(TCell::Number, Rk(U32(d + 6))), why);
    case 0x00BD: {
      if (len < 6 || (len - 6) % 6 != 0) return cut();
      const unsigned first = U16(d + 2);
      for (size_t i = 0; 4 + 6 * (i + 1) <= len - 2; ++i) {
        TCell& n = Fresh(TCell::Number, Rk(U32(d + 4 + 6 * i + 2)));
        if (!Place(U16(d), first + static_cast<unsigned>(i), U16(d + 4 + 6 * i), n, why)) return false;
      }
      return true;
    }
    case 0x0204:
    case 0x00D6: {
      TCell& c = Fresh(TCell::Text);
      if (len < 8 || !CellText(r, 6, c.text)) return cut();
      return Place(U16(d), U16(d + 2), U16(d + 4), c, why);
    }
    case 0x00FD: {
      if (len < 10) return cut();
      const uint32_t i = U32(d + 6);
      if (i >= shared_->texts.size()) return Damaged(why, "a cell names a shared text the workbook does not hold");
      return Place(U16(d), U16(d + 2), U16(d + 4), Fresh(TCell::Text), why, i);
    }
    case 0x0205:
      if (len < 8) return cut();
      if (d[7] != 0) return true;  // an error code: the cell stays empty
      return Place(U16(d), U16(d + 2), U16(d + 4), Fresh(TCell::Logical, d[6] ? 1 : 0), why);
    case 0x0006:
    case 0x0206:
    case 0x0406:
      if (len < 14) return cut();
      if (U16(d + 12) != 0xFFFF) {
        double v;
        std::memcpy(&v, d + 6, 8);
        return Place(U16(d), U16(d + 2), U16(d + 4), Fresh(TCell::Number, v), why);
      }
      if (d[6] == 1) return Place(U16(d), U16(d + 2), U16(d + 4), Fresh(TCell::Logical, d[8] ? 1 : 0), why);
      if (d[6] == 0) {
        formulaText_ = true;
        formulaCell_ = {U16(d), U16(d + 2)};
        formulaXf_ = U16(d + 4);
      }
      return true;
    case 0x0207: {
      if (!afterFormula) return true;
      TCell& c = Fresh(TCell::Text);
      if (biff_ == 8) {
        TPieces p;
        if (!Continued(r, p, why)) return false;
        if (!p.Text(2, c.text)) return cut();
      } else if (!CellText(r, 0, c.text)) {
        return cut();
      }
      return Place(static_cast<unsigned>(formulaCell_.row), static_cast<unsigned>(formulaCell_.col), formulaXf_, c, why);
    }
    case 0x04BC:  // a shared formula,
    case 0x0221:  // an array formula
    case 0x0021:
    case 0x0236:  // or a table may stand between a formula and its text
      formulaText_ = afterFormula;
      return true;
    default: return true;
  }
}

bool TBiffReader::Read(std::string& why) {
  if (book_) book_->sheets.clear();
  TRecord r;
  while (Next(r, why)) {
    const auto* d = reinterpret_cast<const unsigned char*>(r.data.data());
    if (r.id == 0x0809 || r.id == 0x0409 || r.id == 0x0209) {
      if (r.data.size() < 4) return Damaged(why, "a part opens with a record too short");
      if (depth_++ > 0) continue;  // a chart inside a sheet
      biff_ = r.id == 0x0209 ? 3 : r.id == 0x0409 ? 4 : U16(d) == 0x0600 ? 8 : 5;
      const unsigned type = U16(d + 2);
      sheet_ = nullptr;
      inSheet_ = false;
      inGlobals_ = type == 0x0005;
      if (type == 0x0005) {
        sawGlobals_ = true;
      } else if (type == 0x0010) {
        const auto name = sheetNames_.find(r.at);
        if (book_) sheet_ = &book_->AddSheet(name != sheetNames_.end() ? name->second : std::string());
        inSheet_ = !visit_ || sheets_ == wanted_;
        ++sheets_;
      }
      continue;
    }
    if (depth_ == 0) {
      if (!sawGlobals_ && sheets_ == 0) return Damaged(why, "it does not open with a BOF record");
      continue;  // between parts
    }
    if (r.id == 0x000A) {
      if (--depth_ == 0) {
        if (inGlobals_ && globalsEnd_ == 0) {
          globalsEnd_ = at_;
          globalsHash_ = std::hash<std::string_view>()(s_.substr(0, globalsEnd_));
        }
        inGlobals_ = false;
        // A visit ends with the sheet visited.
        if (visit_ && inSheet_) return true;
        sheet_ = nullptr;
        inSheet_ = false;
      }
      continue;
    }
    if (depth_ > 1) continue;
    if (!Globals(r, why)) return false;
    if (inSheet_ && !Cell(r, why)) return false;
  }
  if (!why.empty()) return false;
  if (depth_ > 0) return Damaged(why, "no end-of-file record");
  if (visit_) {
    why = "the workbook changed while it was read";
    return false;
  }
  if (sheets_ == 0) {
    why = "the workbook has no sheet";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The file's record stream (a compound file's workbook stream, else the file itself), opened to be read as it is
// walked; BIFF 2 when `biff2` (its records are read by WalkBiff2).
bool OpenRecordStream(const std::string& path, kv::ole::TFileStream& stream, bool& biff2, std::string& why) {
  biff2 = false;
  if (!stream.Open(kv::sys::NativeName(path), {"Workbook", "Book"}, why)) {
    if (why.empty()) why = "the file is not a workbook";
    return false;
  }
  if (stream.Compound()) return true;
  if (!stream.Ready(0, 4)) {
    why = "the file is not a workbook";
    return false;
  }
  const std::string_view b = stream.Bytes();
  const auto* d = reinterpret_cast<const unsigned char*>(b.data());
  biff2 = b.size() >= 4 && d[0] == 0x09 && d[1] == 0x00;
  if (biff2 || (b.size() >= 4 && d[0] == 0x09 && (d[1] == 0x02 || d[1] == 0x04 || d[1] == 0x08))) return true;
  why = "the file is not a workbook";
  return false;
}

// A worksheet of an .xls still in its file: the file's record stream walked to the sheet again. The workbook's
// shared texts, read when it was opened, are not read again while its globals are the bytes they were.
struct TXlsSheet : TSheetSource {
  std::string path;
  int sheet = 0;
  std::shared_ptr<const TSharedTexts> shared;
  size_t globalsEnd = 0;
  size_t globalsHash = 0;
  bool Walk(const TCellVisit& visit, std::string& why) const override {
    kv::ole::TFileStream stream;
    bool biff2 = false;
    if (!OpenRecordStream(path, stream, biff2, why) || biff2) {
      if (biff2) why = "the workbook file can no longer be read";
      return false;
    }
    const std::string_view bytes = stream.Bytes();
    if (!stream.Ready(0, globalsEnd)) {
      why = "the workbook file can no longer be read";
      return false;
    }
    const bool same = globalsEnd > 0 && bytes.size() >= globalsEnd &&
                      std::hash<std::string_view>()(bytes.substr(0, globalsEnd)) == globalsHash;
    return TBiffReader(stream, sheet, visit, same ? shared : nullptr).Read(why);
  }
};

}  // namespace

bool ReadXls(const std::string& path, TBook& book, std::string& why, bool lazy) {
  if (IsBiff2File(path)) {
    // Read from the file a record at a time: checked through once, its cells kept in the file when lazy.
    book.sheets.clear();
    TSheet& sheet = book.AddSheet();
    auto src = std::make_shared<TBiff2Sheet>();
    src->path = path;
    if (lazy && !WalkBiff2(path, nullptr, why)) return false;
    sheet.pending = std::move(src);
    return lazy || LoadSheet(sheet, why);
  }
  kv::ole::TFileStream stream;
  bool biff2 = false;
  if (!OpenRecordStream(path, stream, biff2, why)) return false;
  if (biff2) {
    why = "the workbook file can no longer be read";
    return false;
  }
  TBiffReader reader(stream, book, !lazy);
  if (!reader.Read(why)) return false;
  if (lazy) {
    // Each sheet's cells stay in the file, read again a row at a time when they are wanted.
    const size_t globalsHash = reader.GlobalsHash();
    for (size_t i = 0; i < book.sheets.size(); ++i) {
      auto src = std::make_shared<TXlsSheet>();
      src->path = path;
      src->sheet = static_cast<int>(i);
      src->shared = reader.SharedTexts();
      src->globalsEnd = reader.GlobalsEnd();
      src->globalsHash = globalsHash;
      book.sheets[i]->pending = std::move(src);
    }
  }
  return true;
}

bool WriteXlsBiff2(const TSheet& sheet, const std::string& path, std::string& why) {
  std::string out;
  auto rec = [&](uint16_t num, const std::string& data) {
    const uint16_t len = static_cast<uint16_t>(data.size());
    out.push_back(static_cast<char>(num & 0xFF));
    out.push_back(static_cast<char>(num >> 8));
    out.push_back(static_cast<char>(len & 0xFF));
    out.push_back(static_cast<char>(len >> 8));
    out += data;
  };
  auto u16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
  rec(0x0009, u16(0x0005) + u16(0x0010));
  rec(0x0042, u16(949));  // the texts' code page (CP949), so that readers decode them
  for (const auto& [k, c] : sheet.cells) {
    if (k.row > 65536 || k.col > kBiff2Cols) continue;  // beyond what a BIFF 2 sheet can address
    const std::string head = u16(static_cast<unsigned>(k.row - 1)) + u16(static_cast<unsigned>(k.col - 1)) + std::string(3, '\0');
    switch (c.kind) {
      case TCell::Empty: break;
      case TCell::Number: {
        std::string v(8, '\0');
        std::memcpy(v.data(), &c.num, 8);
        rec(0x0003, head + v);
        break;
      }
      case TCell::Logical: rec(0x0005, head + std::string{static_cast<char>(c.num != 0), 0}); break;
      case TCell::Text: case TCell::Date: {
        std::string t = kv::sys::Utf8ToCp949(CellText(c));
        if (t.size() > 255) {
          size_t cut = 0;
          for (size_t i = 0; i < t.size();) {
            const size_t n = kv::sys::IsCp949LeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
            if (i + n > 255) break;
            i += n;
            cut = i;
          }
          t.resize(cut);
        }
        rec(0x0004, head + static_cast<char>(t.size()) + t);
        break;
      }
    }
  }
  rec(0x000A, {});
  return WriteWhole(path, out, why);
}

}  // namespace kv::ole::xl
