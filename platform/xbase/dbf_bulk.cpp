// COPY TO, APPEND FROM, COPY STRUCTURE and SORT TO.
#include "platform/xbase/dbf_file.h"
#include "platform/xbase/dbf_bulk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/xbase/dates.h"
#include "platform/xbase/dbf_error.h"
#include "platform/xbase/dbf_fields.h"
#include "platform/xbase/error.h"
#include "platform/xbase/file_replace.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/scratch_files.h"
#include "platform/xbase/strings.h"
#include "platform/xbase/text_out.h"

namespace kv::xbase {

namespace {

constexpr char kCtrlZ = 0x1A;

std::vector<int> ResolveFields(TWorkArea& area, const std::vector<std::string>& names, const char* op) {
  std::vector<int> out;
  if (names.empty()) {
    for (int i = 1; i <= area.FieldCount(); ++i) out.push_back(i);
    return out;
  }
  for (const auto& n : names) {
    int pos = area.FieldPos(n);
    if (!pos) {
      KvError e(EG_NOVAR, 1003, "Variable does not exist: " + n, op, kDbfSubsystem);
      throw e;
    }
    out.push_back(pos);
  }
  return out;
}

// The structure entry a copy of field pos gets: the types our tables write (VFP types as their values).
TFieldSpec CopySpec(TWorkArea& area, int pos) {
  const auto st = area.Struct();
  TFieldSpec f = st[pos - 1];
  switch (f.type) {
    case 'C': case 'N': case 'F': case 'D': case 'L': case 'M': break;
    case 'I': f = {f.name, 'N', 11, 0}; break;
    case 'B': f = {f.name, 'N', 20, std::min(f.dec, 18)}; break;
    case 'Y': f = {f.name, 'N', 20, 4}; break;
    case 'T': f = {f.name, 'D', 8, 0}; break;
    case 'V': case 'Q': f.type = 'C'; f.dec = 0; break;
    default: f = {f.name, 'M', 10, 0}; break;
  }
  return f;
}

std::string WithDefaultExt(const std::string& path, const char* ext) { return ResolveFilePath(path, ext); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(OsName(a).c_str(), &sa) != 0 || ::stat(OsName(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string ScratchPath(const std::string& target) { return ScratchPathBeside(target, ".dbf"); }

// A table being written under a scratch name; Commit renames it (and its memo) over the target.
class TScratchTable {
 public:
  TScratchTable(const std::string& target, const std::vector<TFieldSpec>& specs, const std::string& driver)
      : target_(target), scratch_(ScratchPath(target)) {
    DbCreate(scratch_, specs, driver);
    memoKind_ = std::any_of(specs.begin(), specs.end(), [](const TFieldSpec& f) { return f.type == 'M'; })
                    ? MemoKindOfDriver(driver)
                    : MemoKind::None;
    TOpenOptions o;
    o.shared = false;
    o.driver = driver;
    area_.Open(scratch_, "_KVCOPY_", o);
  }
  ~TScratchTable() {
    if (committed_) return;
    try {
      area_.Close();
    } catch (...) {
    }
    std::remove(OsName(scratch_).c_str());
    if (memoKind_ != MemoKind::None) std::remove(OsName(ReplaceExtension(scratch_, MemoExtension(memoKind_))).c_str());
  }
  TWorkArea& Area() { return area_; }
  // The memo file goes first: cut short between the two renames, the old table sits beside the new memo
  // file, whose pair id differs from the table's, so the open refuses the pair with a corruption error
  // instead of showing the new memos under the old records. An old table without an id (another
  // program's) gets one first, shared with its memo file, so that the two ids differ there too.
  void Commit() {
    area_.Close();
    if (memoKind_ != MemoKind::None) {
      std::string memoTarget = FindMemoFile(target_, memoKind_);
      MarkUnmarkedPair(target_, memoTarget);
      if (memoTarget.empty()) memoTarget = ReplaceExtension(target_, MemoExtension(memoKind_));
      std::string memoScratch = ReplaceExtension(scratch_, MemoExtension(memoKind_));
      ReplacePairByRename(memoScratch, memoTarget, scratch_, target_);
    } else {
      ReplaceByRename(scratch_, target_);
    }
    committed_ = true;
  }

 private:
  std::string target_, scratch_;
  MemoKind memoKind_ = MemoKind::None;
  TWorkArea area_{nullptr, 0};
  bool committed_ = false;
};

// A text file written under a scratch name and renamed over the target when complete.
class TScratchText {
 public:
  explicit TScratchText(const std::string& target) : target_(target), scratch_(ScratchPath(target) + ".txt") {
    file_ = TRawFile::CreateNew(scratch_);
  }
  ~TScratchText() {
    if (!committed_) {
      file_.Close();
      std::remove(OsName(scratch_).c_str());
    }
  }
  void Write(std::string& buf, bool force) {
    if (buf.size() < (1u << 20) && !force) return;
    Write(buf.data(), buf.size());
    buf.clear();
  }
  void Write(const char* p, size_t n) {
    file_.WriteAt(pos_, p, n);
    pos_ += n;
  }
  void Commit() {
    file_.Close();
    ReplaceByRename(scratch_, target_);
    committed_ = true;
  }

 private:
  std::string target_, scratch_;
  TRawFile file_;
  uint64_t pos_ = 0;
  bool committed_ = false;
};

Value NonNil(const Value& v, const TFieldSpec& f) {
  if (!v.IsNil()) return v;
  return EmptyFieldValue(f.type == 'F' ? 'N' : f.type, f.len, f.dec);
}

// Copies field sp of the current record of s into field t of the current record of o (of spec f): the
// stored bytes where both fields store alike, nothing for a number that holds no value (the new record
// is blank), else the value.
void CopyField(TWorkArea& s, int sp, TWorkArea& o, int t, const TFieldSpec& f) {
  std::string_view bytes;
  char type = 0;
  if (StoredAlike(s.FieldDescAt(sp), o.FieldDescAt(t)) && s.FieldBytes(sp, bytes, type)) {
    o.FieldPutStored(t, bytes);
    return;
  }
  if (s.FieldBlank(sp)) return;
  o.FieldPut(t, NonNil(s.FieldGet(sp), f));
}

void AppendTextField(std::string& out, const Value& v, const FieldInfo& fi, const TTextOptions& opt) {
  bool sdf = opt.format == TFileFormat::Sdf;
  switch (fi.type) {
    case 'C': {
      // NUL padding (R's NA) leaves as blanks, and so does a NUL inside the text (a text file holds none);
      // such a value is counted.
      bool inner = false;
      const std::string blanked = v.IsNil() ? std::string() : EveryNulAsBlank(v.Str(), &inner);
      if (inner && opt.nulValues) ++*opt.nulValues;
      std::string_view text = blanked;
      if (sdf) {
        size_t n = std::min(text.size(), static_cast<size_t>(fi.len));
        out.append(text.data(), n);
        out.append(static_cast<size_t>(fi.len) - n, ' ');
        return;
      }
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      if (opt.delimiter) out.push_back(opt.delimiter);
      out.append(text);
      if (opt.delimiter) out.push_back(opt.delimiter);
      return;
    }
    case 'N':
      if (sdf) out += FormatNum(v.Num(), fi.len, fi.dec);
      else AppendNumText(out, v.Num(), fi.len, fi.dec);
      return;
    case 'D': {
      std::string text = DTOS(v);
      if (!sdf) text = TRIM(text);
      out += text;
      return;
    }
    case 'L':
      out.push_back(v.Bool() ? 'T' : 'F');
      return;
    default:
      return;
  }
}

// A field of a text copy that can be written from its stored bytes: the text equals what the value's
// path (decode, then format) would give, without making the value. Numbers qualify only in the
// canonical form our own writer stores (optional minus, no leading zero, exactly `dec` decimals, at most
// 15 digits, so the double gives the same digits back); anything else takes the value's path.
bool CanonicalNumberText(std::string_view t, int dec) {
  size_t i = 0;
  bool neg = i < t.size() && t[i] == '-';
  if (neg) ++i;
  size_t intStart = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  size_t intDigits = i - intStart;
  if (intDigits == 0 || (intDigits > 1 && t[intStart] == '0')) return false;
  size_t fracDigits = 0;
  if (dec > 0) {
    if (i >= t.size() || t[i] != '.') return false;
    ++i;
    size_t f = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    fracDigits = i - f;
    if (fracDigits != static_cast<size_t>(dec)) return false;
  }
  if (i != t.size() || intDigits + fracDigits > 15) return false;
  if (neg) {  // "-0.00" prints without its sign
    bool nonZero = false;
    for (size_t k = intStart; k < t.size(); ++k) nonZero = nonZero || (t[k] >= '1' && t[k] <= '9');
    if (!nonZero) return false;
  }
  return true;
}

// Blank trimming and digit tests eight bytes at a time: a copy touches every field of every record, and
// byte loops of varying length are mostly mispredicted branches.
static_assert(std::endian::native == std::endian::little, "the word scans below read bytes little-endian");
constexpr uint64_t kBlanks = 0x2020202020202020ull;

uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The length of p[0, n) without its trailing blanks.
size_t TrimmedEnd(const char* p, size_t n) {
  while (n >= 8) {
    uint64_t x = Load8(p + n - 8) ^ kBlanks;
    if (x) return n - 8 + static_cast<size_t>((63 - std::countl_zero(x)) / 8) + 1;
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// The number of leading blanks of p[0, n).
size_t LeadingBlanks(const char* p, size_t n) {
  size_t a = 0;
  while (a + 8 <= n) {
    uint64_t x = Load8(p + a) ^ kBlanks;
    if (x) return a + static_cast<size_t>(std::countr_zero(x) / 8);
    a += 8;
  }
  while (a < n && p[a] == ' ') ++a;
  return a;
}

// memcpy for the short runs of a field: two overlapping word moves instead of a call.
void CopyShort(char* d, const char* p, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a = Load8(p), b = Load8(p + n - 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) d[i] = p[i];
  } else {
    std::memcpy(d, p, n);
  }
}

bool ValidStoredDate(const uint8_t* p) {
  uint64_t w = Load8(reinterpret_cast<const char*>(p));
  // Every byte '0'..'9': below '0' borrows into the high bit, above '9' carries into it.
  if (((w - 0x3030303030303030ull) | (w + 0x4646464646464646ull)) & 0x8080808080808080ull) return false;
  int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
  int m = (p[4] - '0') * 10 + (p[5] - '0');
  int d = (p[6] - '0') * 10 + (p[7] - '0');
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  if (d <= kDays[m - 1]) return true;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap && d == 29;
}

// Writes a DELIMITED field from the record bytes at w (room for its length + 2); answers the end, or
// nullptr when the value's path must do it.
char* WriteDelimitedFromBytes(char* w, const TFieldDesc& f, const uint8_t* rec, const TTextOptions& opt) {
  const char* p = reinterpret_cast<const char*>(rec + f.offset);
  size_t a = 0, b = f.len;
  switch (f.type) {
    case 'C':
      b = TrimmedEnd(p, b);
      if (std::memchr(p, 0, b)) return nullptr;  // NUL padding: the value's path writes it as blanks
      if (opt.delimiter) *w++ = opt.delimiter;
      CopyShort(w, p, b);
      w += b;
      if (opt.delimiter) *w++ = opt.delimiter;
      return w;
    case 'N': case 'F':
      a = LeadingBlanks(p, b);
      b = a + TrimmedEnd(p + a, b - a);
      if (!CanonicalNumberText(std::string_view(p + a, b - a), f.dec)) return nullptr;
      CopyShort(w, p + a, b - a);
      return w + (b - a);
    case 'D':
      if (!ValidStoredDate(rec + f.offset)) return nullptr;
      CopyShort(w, p, 8);
      return w + 8;
    case 'L':
      if (IsBlankLogicalByte(static_cast<uint8_t>(p[0]))) return w;  // no value: an empty field
      *w++ = p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y' ? 'T' : 'F';
      return w;
    default:
      return nullptr;
  }
}

// The fields of a text line, as the target's structure reads them; FOR and WHILE of a text append are
// evaluated on this.
class TLineSource final : public TRecordSource {
 public:
  explicit TLineSource(TWorkArea& target, const std::vector<int>& positions) : target_(target), positions_(positions) {
    values_.resize(positions.size());
  }
  int FieldCount() const override { return static_cast<int>(positions_.size()); }
  int FieldPos(std::string_view name) const override {
    int p = target_.FieldPos(name);
    for (size_t i = 0; i < positions_.size(); ++i)
      if (positions_[i] == p) return static_cast<int>(i + 1);
    return 0;
  }
  FieldInfo FieldInfoAt(int pos) const override { return target_.FieldInfoAt(positions_[pos - 1]); }
  Value FieldGet(int pos) override { return pos >= 1 && pos <= FieldCount() ? values_[pos - 1] : Value::Nil(); }
  int64_t RecNo() const override { return line_; }
  int64_t LastRec() const override { return line_; }
  bool Deleted() const override { return false; }
  bool Eof() const override { return false; }

  std::vector<Value> values_;
  int64_t line_ = 0;

 private:
  TWorkArea& target_;
  std::vector<int> positions_;
};

Value ParseTextValue(std::string_view text, const FieldInfo& fi) {
  switch (fi.type) {
    case 'C': return Value::Char(std::string(text));
    case 'N': return Value::FieldNum(VAL(ALLTRIM(text)).Num(), fi.len, fi.dec);
    case 'D': return STOD(ALLTRIM(text));
    case 'L': {
      std::string t = ALLTRIM(text);
      return Value::Logical(!t.empty() && std::string_view("TtYy").find(t[0]) != std::string_view::npos);
    }
    default: return Value::Nil();
  }
}

// Splits a DELIMITED line into its texts.
std::vector<std::string> SplitDelimited(std::string_view line, const TTextOptions& opt) {
  std::vector<std::string> out;
  size_t i = 0;
  if (opt.delimiter == 0) {
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ') ++j;
      if (j > i) out.emplace_back(line.substr(i, j - i));
      i = j;
    }
    return out;
  }
  while (i <= line.size()) {
    if (i < line.size() && line[i] == opt.delimiter) {
      // Enclosed: up to a closing delimiter followed by the separator or the end of the line.
      size_t j = i + 1;
      for (;;) {
        size_t q = line.find(opt.delimiter, j);
        if (q == std::string_view::npos) {
          out.emplace_back(line.substr(i + 1));
          return out;
        }
        if (q + 1 == line.size() || line[q + 1] == opt.separator) {
          out.emplace_back(line.substr(i + 1, q - i - 1));
          i = q + 2;
          break;
        }
        j = q + 1;
      }
      if (i > line.size()) break;
    } else {
      size_t j = line.find(opt.separator, i);
      if (j == std::string_view::npos) j = line.size();
      out.emplace_back(line.substr(i, j - i));
      i = j + 1;
    }
  }
  return out;
}

int64_t AppendFromText(TWorkArea& area, const std::string& source, const std::vector<int>& positions,
                       const TScope& scope, const TTextOptions& opt) {
  std::string path = WithDefaultExt(source, ".txt");
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowOs(EG_OPEN, "open", path, errno ? errno : ENOENT);

  std::vector<int> textFields;  // memo fields take no text
  for (int p : positions)
    if (area.FieldInfoAt(p).type != 'M') textFields.push_back(p);
  std::vector<FieldInfo> infos;
  for (int p : textFields) infos.push_back(area.FieldInfoAt(p));
  TLineSource line(area, textFields);
  TSingleAreaContext ctx(&line, "TEXT");
  std::optional<TExpr> forExpr, whileExpr;
  if (!scope.forText.empty()) forExpr.emplace(CompileExpr(scope.forText, &ctx, CompileOptions{false}));
  if (!scope.whileText.empty()) whileExpr.emplace(CompileExpr(scope.whileText, &ctx, CompileOptions{false}));

  std::vector<char> blank(infos.size(), 0);  // a number or logical whose text is empty: left blank, not 0 or F
  int64_t done = 0, seen = 0;
  std::string text;
  while (std::getline(in, text)) {
    size_t z = text.find(kCtrlZ);
    bool last = z != std::string::npos;
    if (last) text.resize(z);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (last && text.empty()) break;
    ++seen;
    line.line_ = seen;
    if (scope.kind == TScope::Kind::Record && seen != scope.count) {
      if (last) break;
      continue;
    }
    if (opt.format == TFileFormat::Sdf) {
      size_t at = 0;
      for (size_t i = 0; i < infos.size(); ++i) {
        std::string_view part;
        if (at < text.size()) part = std::string_view(text).substr(at, static_cast<size_t>(infos[i].len));
        at += static_cast<size_t>(infos[i].len);
        line.values_[i] = ParseTextValue(part, infos[i]);
        blank[i] = (infos[i].type == 'N' || infos[i].type == 'L') && ALLTRIM(part).empty();
      }
    } else {
      auto parts = SplitDelimited(text, opt);
      for (size_t i = 0; i < infos.size(); ++i) {
        const std::string_view part = i < parts.size() ? std::string_view(parts[i]) : std::string_view();
        line.values_[i] = ParseTextValue(part, infos[i]);
        blank[i] = (infos[i].type == 'N' || infos[i].type == 'L') && ALLTRIM(part).empty();
      }
    }
    if (scope.onRecord && !scope.onRecord(area)) break;
    if (whileExpr && !whileExpr->EvalBool()) break;
    if (!forExpr || forExpr->EvalBool()) {
      if (!area.AppendBlank()) ThrowTable(EG_APPENDLOCK, "Append lock failed", area.FileName(), "APPEND FROM");
      for (size_t i = 0; i < infos.size(); ++i)
        if (!blank[i]) area.FieldPut(textFields[i], line.values_[i]);
      ++done;
    }
    if (last || (scope.kind == TScope::Kind::Next && seen >= scope.count) || scope.kind == TScope::Kind::Record) break;
  }
  area.Commit();
  return done;
}

}  // namespace

int64_t DbCopyTo(TWorkArea& area, const std::string& target, const std::vector<std::string>& fields,
                 const TScope& scope, const TTextOptions& opt) {
  if (!area.Used()) ThrowTable(EG_NOTABLE, "Work area not in use", target, "COPY TO");
  std::vector<int> positions = ResolveFields(area, fields, "COPY TO");
  if (opt.format == TFileFormat::Dbf) {
    std::string file = WithDefaultExt(target, ".dbf");
    if (SameFile(file, area.FileName())) ThrowTable(EG_CREATE, "A table cannot be copied onto itself", file, "COPY TO");
    std::vector<TFieldSpec> specs;
    for (int p : positions) specs.push_back(CopySpec(area, p));
    TScratchTable out(file, specs, area.Driver());
    TWorkArea& o = out.Area();
    int64_t n = DbEval(area, scope, [&](TWorkArea& a) {
      o.AppendBlank();
      for (size_t i = 0; i < positions.size(); ++i) CopyField(a, positions[i], o, static_cast<int>(i + 1), specs[i]);
      if (a.Deleted()) o.Delete();
    });
    out.Commit();
    return n;
  }
  std::string file = WithDefaultExt(target, ".txt");
  if (SameFile(file, area.FileName())) ThrowTable(EG_CREATE, "A table cannot be copied onto itself", file, "COPY TO");
  std::vector<FieldInfo> infos;
  for (int p : positions) infos.push_back(area.FieldInfoAt(p));
  // DELIMITED fields of a table without NULL flags may be written from their stored bytes, straight into
  // the output buffer (room for the longest line made first).
  std::vector<const TFieldDesc*> raw(positions.size(), nullptr);
  size_t room = 2 + positions.size();
  if (opt.format == TFileFormat::Delimited && area.Table()->Header().nullFlagsField < 0)
    for (size_t i = 0; i < positions.size(); ++i) {
      raw[i] = &area.FieldDescAt(positions[i]);
      room += raw[i]->len + 2;
    }
  for (size_t i = 0; i < positions.size(); ++i) room += raw[i] ? 0 : static_cast<size_t>(infos[i].len) + 3;
  // Lines are written straight into a chunk that goes to the file when it passes 1 MB; a field the bytes
  // cannot give is made by the value's path in a side string and copied in.
  constexpr size_t kChunk = 1u << 20;
  TScratchText out(file);
  std::vector<char> chunk(kChunk + room);
  char* w = chunk.data();
  std::string side;
  int64_t n = DbEval(area, scope, [&](TWorkArea& a) {
    bool first = true;
    for (size_t i = 0; i < positions.size(); ++i) {
      if (infos[i].type == 'M') continue;
      if (!first && opt.format == TFileFormat::Delimited) *w++ = opt.separator;
      first = false;
      if (raw[i]) {
        if (char* end = WriteDelimitedFromBytes(w, *raw[i], a.RecordBuffer().data(), opt)) {
          w = end;
          continue;
        }
      }
      side.clear();
      // A number or logical that holds no value is written blank (SDF) or empty, not as 0 or F.
      if ((infos[i].type == 'N' || infos[i].type == 'L') && FieldNoValue(a, positions[i])) {
        if (opt.format == TFileFormat::Sdf) side.assign(static_cast<size_t>(infos[i].len), ' ');
      } else {
        AppendTextField(side, a.FieldGet(positions[i]), infos[i], opt);
      }
      size_t used = static_cast<size_t>(w - chunk.data());
      if (used + side.size() + room > chunk.size()) {
        chunk.resize(used + side.size() + room);
        w = chunk.data() + used;
      }
      std::memcpy(w, side.data(), side.size());
      w += side.size();
    }
    *w++ = '\r';
    *w++ = '\n';
    if (static_cast<size_t>(w - chunk.data()) >= kChunk) {
      out.Write(chunk.data(), static_cast<size_t>(w - chunk.data()));
      w = chunk.data();
    }
  });
  *w++ = kCtrlZ;
  out.Write(chunk.data(), static_cast<size_t>(w - chunk.data()));
  out.Commit();
  return n;
}

int64_t DbAppendFrom(TWorkArea& area, const std::string& source, const std::vector<std::string>& fields,
                     const TScope& scope, const TTextOptions& opt) {
  if (!area.Used()) ThrowTable(EG_NOTABLE, "Work area not in use", source, "APPEND FROM");
  std::vector<int> positions = ResolveFields(area, fields, "APPEND FROM");
  if (opt.format != TFileFormat::Dbf) return AppendFromText(area, source, positions, scope, opt);

  std::string file = WithDefaultExt(source, ".dbf");
  if (SameFile(file, area.FileName())) ThrowTable(EG_OPEN, "A table cannot be appended to itself", file, "APPEND FROM");
  TWorkArea src(area.Areas(), 0);
  TOpenOptions o;
  o.shared = true;
  o.readOnly = true;
  std::string alias = AliasFromPath(file);
  src.Open(file, IsValidAlias(alias) ? alias : "_KVSOURCE", o);
  // Fields matched by name; a pair whose types differ (other than C with M) is left out.
  std::vector<std::pair<int, int>> pairs;
  for (int t : positions) {
    int s = src.FieldPos(area.FieldName(t));
    if (!s) continue;
    char tt = area.FieldInfoAt(t).type, st = src.FieldInfoAt(s).type;
    bool text = (tt == 'C' || tt == 'M') && (st == 'C' || st == 'M');
    if (tt == st || text) pairs.emplace_back(t, s);
  }
  const auto targetStruct = area.Struct();
  int64_t n = DbEval(src, scope, [&](TWorkArea& s) {
    if (!area.AppendBlank()) ThrowTable(EG_APPENDLOCK, "Append lock failed", area.FileName(), "APPEND FROM");
    for (const auto& [t, sp] : pairs) {
      const TFieldSpec& f = targetStruct[t - 1];
      if (f.type != 'C' && f.type != 'M') {
        CopyField(s, sp, area, t, f);
        continue;
      }
      Value v = s.FieldGet(sp);
      if (v.IsMemo() && f.type == 'C') v = Value::Char(v.Str());
      else if (v.IsChar() && f.type == 'M') v = Value::Memo(v.Str());
      area.FieldPut(t, NonNil(v, f));
    }
    if (s.Deleted()) area.Delete();
  });
  area.Commit();
  src.Close();
  return n;
}

void DbCopyStructure(TWorkArea& area, const std::string& target, const std::vector<std::string>& fields) {
  if (!area.Used()) ThrowTable(EG_NOTABLE, "Work area not in use", target, "COPY STRUCTURE");
  std::string file = WithDefaultExt(target, ".dbf");
  if (SameFile(file, area.FileName())) ThrowTable(EG_CREATE, "A table cannot be copied onto itself", file, "COPY STRUCTURE");
  std::vector<TFieldSpec> specs;
  for (int p : ResolveFields(area, fields, "COPY STRUCTURE")) specs.push_back(CopySpec(area, p));
  DbCreate(file, specs, area.Driver());
}

int64_t DbSort(TWorkArea& area, const std::string& target, const std::vector<TSortKey>& keys, const TScope& scope) {
  if (!area.Used()) ThrowTable(EG_NOTABLE, "Work area not in use", target, "SORT");
  if (keys.empty()) ThrowTable(EG_ARG, "SORT needs at least one key field", target, "SORT");
  std::string file = WithDefaultExt(target, ".dbf");
  if (SameFile(file, area.FileName())) ThrowTable(EG_CREATE, "A table cannot be sorted onto itself", file, "SORT");
  std::vector<int> keyPos;
  for (const auto& k : keys) {
    int p = area.FieldPos(k.field);
    if (!p) {
      KvError e(EG_NOVAR, 1003, "Variable does not exist: " + k.field, "SORT", kDbfSubsystem);
      throw e;
    }
    if (area.FieldInfoAt(p).type == 'M') ThrowTable(EG_DATATYPE, "A memo field cannot be a sort key", file, "SORT");
    keyPos.push_back(p);
  }
  struct Row {
    std::vector<Value> key;
    int64_t recno;
  };
  std::vector<Row> rows;
  DbEval(area, scope, [&](TWorkArea& a) {
    Row r{{}, a.RecNo()};
    for (size_t i = 0; i < keyPos.size(); ++i) {
      Value v = a.FieldGet(keyPos[i]);
      if (keys[i].caseless && v.IsText()) v = Value::Char(UPPER(v.Str()));
      r.key.push_back(std::move(v));
    }
    rows.push_back(std::move(r));
  });
  auto cmp = [](const Value& a, const Value& b) -> int {
    if (a.IsText() || b.IsText()) return a.Str().compare(b.Str()) < 0 ? -1 : (a.Str() == b.Str() ? 0 : 1);
    if (a.IsDate() || b.IsDate()) return a.Julian() < b.Julian() ? -1 : a.Julian() > b.Julian();
    if (a.IsLogical() || b.IsLogical()) return static_cast<int>(a.Bool()) - static_cast<int>(b.Bool());
    return a.Num() < b.Num() ? -1 : a.Num() > b.Num();
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
    for (size_t i = 0; i < keys.size(); ++i) {
      int c = cmp(x.key[i], y.key[i]);
      if (c != 0) return keys[i].descending ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<int> all = ResolveFields(area, {}, "SORT");
  std::vector<TFieldSpec> specs;
  for (int p : all) specs.push_back(CopySpec(area, p));
  TScratchTable out(file, specs, area.Driver());
  TWorkArea& o = out.Area();
  for (const auto& r : rows) {
    area.GoTo(r.recno);
    o.AppendBlank();
    for (size_t i = 0; i < all.size(); ++i) CopyField(area, all[i], o, static_cast<int>(i + 1), specs[i]);
    if (area.Deleted()) o.Delete();
  }
  out.Commit();
  area.GoTop();
  return static_cast<int64_t>(rows.size());
}

}  // namespace kv::xbase
