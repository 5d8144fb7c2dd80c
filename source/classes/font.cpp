// TFont, the font cache and KV_FONT.
#include "source/classes/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/xbase/error.h"

namespace kv::classes {

namespace {

std::vector<std::shared_ptr<TFont>>& Cache() {
  // The vector is allocated on the heap and never freed, so it is never destroyed and stays usable
  // during static destruction.
  static auto* v = new std::vector<std::shared_ptr<TFont>>;
  return *v;
}

void Uncache(const TFont* f) {
  // Removes the first entry pointing at f, compared by address; nothing happens when f is absent.
  auto& c = Cache();
  for (auto it = c.begin(); it != c.end(); ++it)
    if (it->get() == f) {
      c.erase(it);
      return;
    }
}

std::string FontUpper(std::string_view s) {
  std::string u(s);
  // Uppercases byte by byte through unsigned char, so negative chars never reach toupper.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

long long Num(const FontField& f) {
  // Integers are returned as they are, bools as 1 or 0, and strings as 0.
  if (auto p = std::get_if<long long>(&f)) return *p;
  if (auto b = std::get_if<bool>(&f)) return *b ? 1 : 0;
  return 0;
}
bool Flag(const FontField& f) { return Num(f) != 0; }

gdi::LOGFONT ToLogFont(const FontDesc& d) {
  gdi::LOGFONT lf;
  // Elements map to the LOGFONT fields by position. d[13] must hold a string, or std::get throws
  // std::bad_variant_access. CheckFontDesc guards this for ArrayFont.
  lf.lfHeight = static_cast<int>(Num(d[0]));
  lf.lfWidth = static_cast<int>(Num(d[1]));
  lf.lfEscapement = static_cast<int>(Num(d[2]));
  lf.lfOrientation = static_cast<int>(Num(d[3]));
  lf.lfWeight = static_cast<int>(Num(d[4]));
  lf.lfItalic = Flag(d[5]);
  lf.lfUnderline = Flag(d[6]);
  lf.lfStrikeOut = Flag(d[7]);
  lf.lfCharSet = static_cast<std::uint8_t>(Num(d[8]));
  lf.lfOutPrecision = static_cast<std::uint8_t>(Num(d[9]));
  lf.lfClipPrecision = static_cast<std::uint8_t>(Num(d[10]));
  lf.lfQuality = static_cast<std::uint8_t>(Num(d[11]));
  lf.lfPitchAndFamily = static_cast<std::uint8_t>(Num(d[12]));
  lf.lfFaceName = std::get<std::string>(d[13]);
  return lf;
}

HFONT CreateFromDesc(const FontDesc& d) { return gdi::CreateFontIndirect(ToLogFont(d)); }

// The log of handles that could not be deleted, as the platform keeps it.
void LogFailedDelete(const TFont& f) {
  // Appends to resources.txt in the current directory a line with the handle's number, the count
  // and lDestroy as .T. or .F.
  std::ofstream out("resources.txt", std::ios::app);
  out << "DeleteObject( ::hFont ) failed from TFont:End() " << f.hFont.Number() << ' '
      << f.nCount << ' ' << (f.lDestroy ? ".T." : ".F.") << '\n';
}

// The faces the system names, as the machine has them through the face map: their regular style's
// character set, output and clip precision, quality and pitch-and-family, as font enumeration reports them.
struct InstalledFace {
  const char* utf8Face;
  int charSet, outPrecision, clipPrecision, quality, pitchFamily;
};
// _GETFONT_ looks faces up here by name, case-insensitively; the numbers are copied into the
// description as they stand.
constexpr InstalledFace kInstalled[] = {
    {"굴림체", 129, 3, 2, 1, 49},          {"굴림", 129, 3, 2, 1, 50},          {"돋움체", 129, 3, 2, 1, 49},
    {"돋움", 129, 3, 2, 1, 50},            {"바탕체", 129, 3, 2, 1, 49},        {"바탕", 129, 3, 2, 1, 18},
    {"궁서체", 129, 3, 2, 1, 49},          {"궁서", 129, 3, 2, 1, 18},          {"Arial", 0, 3, 2, 1, 34},
    {"Courier New", 0, 3, 2, 1, 49},       {"Times New Roman", 0, 3, 2, 1, 18}, {"Tahoma", 0, 3, 2, 1, 34},
    {"MS Sans Serif", 0, 1, 2, 1, 34},     {gdi::kFakeFace, 129, 3, 2, 1, 49},
};

// The font chooser's answer as the arguments of a new font (bold: any weight but the normal one).
void FromLogFont(const gdi::LOGFONT& lf, TFont::Args& a) {
  a.cFaceName = lf.lfFaceName;
  a.nHeight = lf.lfHeight;
  a.nWidth = lf.lfWidth;
  a.nEscapement = lf.lfEscapement;
  a.nOrientation = lf.lfOrientation;
  a.nWeight = lf.lfWeight;
  // lBold is true for any weight other than 400, including 0.
  a.lBold = lf.lfWeight != 400;
  a.lItalic = lf.lfItalic;
  a.lUnderline = lf.lfUnderline;
  a.lStrikeOut = lf.lfStrikeOut;
  a.nCharSet = lf.lfCharSet;
  a.nOutPrecision = lf.lfOutPrecision;
  a.nClipPrecision = lf.lfClipPrecision;
  a.nQuality = lf.lfQuality;
  a.nPitchFamily = lf.lfPitchAndFamily;
}

}  // namespace

const std::vector<std::shared_ptr<TFont>>& FontCache() { return Cache(); }

void ResetFontCache() {
  for (auto& f : Cache()) {
    // Every cached handle is deleted and each object's handle and count are zeroed. Objects still
    // held elsewhere stay alive with null handles.
    if (f->hFont) gdi::DeleteObject(f->hFont);  // stock fonts are never cached
    f->hFont = HFONT{};
    f->nCount = 0;
  }
  Cache().clear();
}

int ScreenPixelsPerInch() { return 96; }

std::string CheckFontDesc(const FontDesc& d) {
  // An empty result means valid. Elements 6–8 may be bools or numbers, the other first 13 must be
  // numbers, and element 14 must be the face string. Messages number the elements from 1.
  if (d.size() != 14) return "a font description has 14 elements, this one has " + std::to_string(d.size());
  for (std::size_t i = 0; i < 13; ++i) {
    bool logicalOk = i >= 5 && i <= 7;
    if (std::holds_alternative<std::string>(d[i]) || (!logicalOk && std::holds_alternative<bool>(d[i])))
      return "element " + std::to_string(i + 1) + " of a font description must be a number";
  }
  if (!std::holds_alternative<std::string>(d[13])) return "element 14 of a font description must be the face name";
  return "";
}

std::shared_ptr<TFont> TFont::New(const FontDesc& aDesc) {
  // If ArrayFont finds a cached match, that object is returned and the fresh one is dropped.
  auto f = std::make_shared<TFont>();
  return f->ArrayFont(aDesc);
}

std::shared_ptr<TFont> TFont::ArrayFont(const FontDesc& aDesc) {
  // A malformed description raises an EG_ARG error before any field is read.
  if (std::string why = CheckFontDesc(aDesc); !why.empty())
    xbase::ThrowError(xbase::KvError(xbase::EG_ARG, 1, why, "ArrayFont", "KVWIN"));
  gdi::LOGFONT lf = ToLogFont(aDesc);
  for (auto& c : Cache()) {
    // A cache hit requires all 14 fields to match. It makes the cached font non-deletable, bumps
    // its count and returns it.
    if (c->nInpHeight == lf.lfHeight && c->nInpWidth == lf.lfWidth && c->nEscapement == lf.lfEscapement &&
        c->nOrientation == lf.lfOrientation && c->nWeight == lf.lfWeight && c->lItalic == bool(lf.lfItalic) &&
        c->lUnderline == bool(lf.lfUnderline) && c->lStrikeOut == bool(lf.lfStrikeOut) &&
        c->nCharSet == lf.lfCharSet && c->nOutPrecision == lf.lfOutPrecision &&
        c->nClipPrecision == lf.lfClipPrecision && c->nQuality == lf.lfQuality &&
        c->nPitchFamily == lf.lfPitchAndFamily && c->cFaceName == lf.lfFaceName) {
      c->lDestroy = false;
      ++c->nCount;
      return c;
    }
  }
  nInpHeight = lf.lfHeight;
  nInpWidth = lf.lfWidth;
  nEscapement = lf.lfEscapement;
  nOrientation = lf.lfOrientation;
  nWeight = lf.lfWeight;
  // Weight 0 (the default) and 400 both count as not bold.
  lBold = nWeight != 400 && nWeight != 0;
  lItalic = lf.lfItalic;
  lUnderline = lf.lfUnderline;
  lStrikeOut = lf.lfStrikeOut;
  nCharSet = lf.lfCharSet;
  nOutPrecision = lf.lfOutPrecision;
  nClipPrecision = lf.lfClipPrecision;
  nQuality = lf.lfQuality;
  nPitchFamily = lf.lfPitchAndFamily;
  cFaceName = lf.lfFaceName;
  hFont = gdi::CreateFontIndirect(lf);
  lDestroy = false;
  ++nCount;
  // shared_from_this needs the object to be owned by a shared_ptr, which New guarantees.
  auto self = shared_from_this();
  Cache().push_back(self);
  return self;
}

std::shared_ptr<TFont> TFont::New(const Args& in) {
  Args a = in;
  auto f = std::make_shared<TFont>();
  // "SYSTAHOMA" becomes TAHOMA, with heights -1 to -11 raised to -12. Example: -8 becomes -12; -14
  // is unchanged.
  if (FontUpper(a.cFaceName) == "SYSTAHOMA") {
    a.cFaceName = "TAHOMA";
    if (a.nHeight >= -11 && a.nHeight <= -1) a.nHeight = -12;
  }
  if (a.lFromUser) {
    win::ChooseFontData cf;
    cf.font = ToLogFont(FontDesc{a.nHeight, a.nWidth, a.nEscapement, a.nOrientation, a.nWeight, a.lItalic,
                                 a.lUnderline, a.lStrikeOut, a.nCharSet, a.nOutPrecision, a.nClipPrecision,
                                 a.nQuality, a.nPitchFamily, a.cFaceName});
    // The chooser opens seeded with the given arguments. Cancelling leaves them as given;
    // accepting replaces them with the chosen font.
    a.lFromUser = win::ChooseFont(cf);
    if (a.lFromUser) {
      FromLogFont(cf.font, a);
    }
  }
  if (a.lBold) a.nWeight |= 700;
  f->cFaceName = a.cFaceName;
  f->nInpHeight = a.nHeight;
  f->nInpWidth = a.nWidth;
  f->nEscapement = a.nEscapement;
  f->nOrientation = a.nOrientation;
  f->nWeight = a.nWeight;
  f->lBold = a.lBold;
  f->lItalic = a.lItalic;
  f->lUnderline = a.lUnderline;
  f->lStrikeOut = a.lStrikeOut;
  f->nCharSet = a.nCharSet;
  f->nOutPrecision = a.nOutPrecision;
  f->nClipPrecision = a.nClipPrecision;
  f->nQuality = a.nQuality;
  f->nPitchFamily = a.nPitchFamily;
  f->hFontOld = HFONT{};
  // Height is scaled by dpi/72 and truncated toward zero. Example: 144 dpi with height -10 gives
  // -20.
  if (a.nDevicePixelsPerInch > 0)
    f->nInpHeight = static_cast<int>(a.nDevicePixelsPerInch / 72.0 * f->nInpHeight);
  // This match also compares lBold, unlike ArrayFont's. A hit bumps the count, sets lNew off and
  // drops f.
  for (auto& c : Cache()) {
    if (c->nInpHeight == f->nInpHeight && c->nInpWidth == f->nInpWidth && c->nEscapement == f->nEscapement &&
        c->nOrientation == f->nOrientation && c->nWeight == f->nWeight && c->lItalic == f->lItalic &&
        c->lUnderline == f->lUnderline && c->lBold == f->lBold && c->lStrikeOut == f->lStrikeOut &&
        c->nCharSet == f->nCharSet && c->nOutPrecision == f->nOutPrecision &&
        c->nClipPrecision == f->nClipPrecision && c->nQuality == f->nQuality &&
        c->nPitchFamily == f->nPitchFamily && c->cFaceName == f->cFaceName) {
      ++c->nCount;
      c->lNew = false;
      return c;
    }
  }
  static const char* const kStock[] = {"OEM_FIXED_FONT", "ANSI_FIXED_FONT", "ANSI_VAR_FONT", "SYSTEM_FONT",
                                       "DEVICE_DEFAULT_FONT", "SYSTEM_FIXED_FONT"};
  static const int kStockId[] = {gdi::OEM_FIXED_FONT, gdi::ANSI_FIXED_FONT, gdi::ANSI_VAR_FONT, gdi::SYSTEM_FONT,
                                 gdi::DEVICE_DEFAULT_FONT, gdi::SYSTEM_FIXED_FONT};
  std::string up = FontUpper(f->cFaceName);
  // Stock names match case-insensitively. Stock handles are never cached and have lDestroy off, so
  // End never deletes them. Their real height and width are read back, and bold means weight 700
  // or more.
  for (int i = 0; i < 6; ++i) {
    if (up != kStock[i]) continue;
    f->hFont = static_cast<HFONT>(gdi::GetStockObject(kStockId[i]));
    gdi::LOGFONT lf;
    if (gdi::GetObject(f->hFont, lf)) {
      f->nInpHeight = lf.lfHeight;
      f->nInpWidth = lf.lfWidth;
      f->lBold = lf.lfWeight >= 700;
    }
    f->lDestroy = false;
    ++f->nCount;
    f->lNew = true;
    return f;
  }
  // Any other face gets a new handle that End may delete, and the font enters the cache.
  f->hFont = CreateFromDesc(f->Description());
  f->lDestroy = true;
  ++f->nCount;
  f->lNew = true;
  Cache().push_back(f);
  return f;
}

FontDesc TFont::Description() const {
  // The order matches ToLogFont. lBold is not included; the weight carries it.
  return FontDesc{nInpHeight, nInpWidth, nEscapement, nOrientation, nWeight, lItalic, lUnderline, lStrikeOut,
                  nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchFamily, cFaceName};
}

void TFont::End() {
  // The handle is deleted only when the count drops below 1 and the handle is owned. A failed
  // delete is logged, and the handle and cache entry are kept.
  --nCount;
  if (nCount >= 1 || !hFont || !lDestroy) return;
  if (gdi::DeleteObject(hFont)) {
    Uncache(this);
    hFont = HFONT{};
    nCount = 0;
  } else {
    LogFailedDelete(*this);
  }
}

// hFontOld is a single slot, so each Activate must be paired with DeActivate on the same DC; a
// second Activate in between replaces the saved font.
void TFont::Activate(HDC hDC) { hFontOld = static_cast<HFONT>(gdi::SelectObject(hDC, hFont)); }
void TFont::DeActivate(HDC hDC) {
  gdi::SelectObject(hDC, hFontOld);
  hFontOld = HFONT{};
}

int TFont::nHeight() const { return std::abs(nInpHeight); }
// With no stored width, 0.44 of the height is used: height 16 gives 7.04.
double TFont::nWidth() const { return nInpWidth != 0 ? nInpWidth : nHeight() * 0.44; }

double TFont::nSize() const {
  // Points are -height × 72 / 96, with quarters snapped. Example: -11 gives 8.25 → 8.0, -13 gives
  // 9.75 → 10.0, -14 gives 10.5 → 10.75, and -12 gives exactly 9.
  double v = -static_cast<double>(nInpHeight) * 72.0 / ScreenPixelsPerInch();
  double whole = std::floor(v);
  double frac = v - whole;
  if (frac == 0) return v;
  if (std::abs(frac - 0.25) < 1e-9) return v - 0.25;
  return v + 0.25;
}

void TFont::ReBuild() {
  // Faces named SYSTEM are left alone. Otherwise the count is reset, an owned handle is deleted,
  // and a new handle is made with the positive height and the truncated width. The object keeps
  // its place in the cache.
  if (FontUpper(cFaceName) == "SYSTEM") return;
  nCount = 0;
  if (lDestroy && hFont) gdi::DeleteObject(hFont);
  FontDesc d = Description();
  d[0] = static_cast<long long>(nHeight());
  d[1] = static_cast<long long>(nWidth());
  hFont = CreateFromDesc(d);
  lDestroy = true;
}

std::shared_ptr<TFont> TFont::Choose(COLORREF* pClrText) {
  win::ChooseFontData cf;
  cf.font = ToLogFont(Description());
  if (pClrText) cf.color = *pClrText;
  // Cancelling, or an empty face, returns this font unchanged and leaves pClrText untouched.
  // Otherwise the colour is written back, this font is released, and a new or cached font is
  // returned.
  if (!win::ChooseFont(cf) || cf.font.lfFaceName.empty()) return shared_from_this();
  if (pClrText) *pClrText = cf.color;
  End();
  Args a;
  FromLogFont(cf.font, a);
  return New(a);
}

// ---- the font module's functions ----

FontDesc _GETFONT_(std::string_view cFace) {
  // The CP949 name is converted to UTF-8 for comparison with the table, and the face is returned
  // in CP949. Size is 0 and weight 400. An unknown face gives an empty description.
  std::string utf8 = sys::Cp949ToUtf8(cFace);
  std::string up = FontUpper(utf8);
  for (const InstalledFace& f : kInstalled)
    if (FontUpper(f.utf8Face) == up)
      return FontDesc{0LL, 0LL, 0LL, 0LL, 400LL, false, false, false, f.charSet, f.outPrecision, f.clipPrecision,
                      f.quality, f.pitchFamily, sys::Utf8ToCp949(f.utf8Face)};
  return {};
}

std::pair<int, int> GETFONTINFO(HFONT hFont) {
  // A memory DC compatible with the screen is used; only the height and average character width
  // are returned.
  HDC dc = gdi::CreateCompatibleDC(HDC{});
  gdi::HGDIOBJ old = gdi::SelectObject(dc, hFont);
  gdi::TEXTMETRIC tm;
  gdi::GetTextMetrics(dc, tm);
  gdi::SelectObject(dc, old);
  gdi::DeleteDC(dc);
  return {tm.tmHeight, tm.tmAveCharWidth};
}

namespace {
// The object made from a description takes the measured height and width of its handle.
void TakeMeasures(TFont& f, const FontDesc& d) {
  auto [h, w] = GETFONTINFO(f.hFont);
  // The measured pixel metrics replace the requested height and width, and the count is zeroed.
  f.nInpHeight = h;
  f.nInpWidth = w;
  f.nEscapement = static_cast<int>(Num(d[2]));
  f.nOrientation = static_cast<int>(Num(d[3]));
  f.nWeight = static_cast<int>(Num(d[4]));
  f.lItalic = Flag(d[5]);
  f.lUnderline = Flag(d[6]);
  f.lStrikeOut = Flag(d[7]);
  f.nCharSet = static_cast<int>(Num(d[8]));
  f.nOutPrecision = static_cast<int>(Num(d[9]));
  f.nClipPrecision = static_cast<int>(Num(d[10]));
  f.nQuality = static_cast<int>(Num(d[11]));
  f.nPitchFamily = static_cast<int>(Num(d[12]));
  f.cFaceName = std::get<std::string>(d[13]);
  f.lBold = f.nWeight != 400;
  f.hFontOld = HFONT{};
  f.nCount = 0;
}
}  // namespace

std::shared_ptr<TFont> KV_FONT(int nSize, std::string_view cFace, bool lBold, bool lItalic, bool lUnderline,
                               bool lVertical, int nHeightPct, int nWidthPct) {
  FontDesc d{0LL, 0LL, 0LL, 0LL, 400LL, false, false, false, 129LL, 3LL, 2LL, 1LL, 49LL, std::string()};
  std::string face = cFace.empty() ? sys::KO("굴림체") : std::string(cFace);
  if (lBold) d[4] = 700LL;
  d[5] = lItalic;
  d[6] = lUnderline;
  // Height is -(size + 3): size 9 gives -12.
  d[0] = static_cast<long long>(-(nSize + 3));
  FontDesc inst = _GETFONT_(face);
  // A known face supplies elements 9–14 from the table. An unknown face keeps the defaults except
  // charset 0, pitch 34 and the face as given.
  if (!inst.empty()) {
    for (int i = 8; i < 14; ++i) d[i] = inst[i];
  } else {
    d[8] = 0LL;
    d[12] = 34LL;
    d[13] = face;
  }
  if (lVertical) {
    d[2] = 900LL;
    d[3] = 900LL;
  }
  auto special = [&](long long charSet, long long out, long long clip, long long quality, long long pitch) {
    d[2] = 0LL;
    d[3] = 0LL;
    d[7] = false;
    d[8] = charSet;
    d[9] = out;
    d[10] = clip;
    d[11] = quality;
    d[12] = pitch;
    d[13] = face;
  };
  // "OCR-B-1" matches case-sensitively and the other two case-insensitively. Each resets rotation
  // and strikeout.
  if (face == "OCR-B-1") special(0, 3, 2, 1, 49);
  else if (FontUpper(face) == "3 OF 9 BARCODE") special(0, 0, 0, 0, 82);
  else if (FontUpper(face) == "COMBINUMERALS") special(2, 0, 0, 0, 2);

  // The font comes from the description overload, so it may be a cached object shared with other
  // holders; it then takes the measured metrics.
  auto f = TFont::New(d);
  TakeMeasures(*f, d);
  // Deletes the current handle, drops the font from the cache, makes a handle from d, caches it
  // again and measures again.
  auto remake = [&] {
    f->lDestroy = true;  // the handle made for the first measurement is replaced here
    f->nCount = 0;
    if (f->hFont) gdi::DeleteObject(f->hFont);
    auto it = std::find(Cache().begin(), Cache().end(), f);
    if (it != Cache().end()) Cache().erase(it);
    f->hFont = CreateFromDesc(d);
    f->lDestroy = false;
    Cache().push_back(f);
    TakeMeasures(*f, d);
  };
  if (nHeightPct > 0) {
    // The percentage applies to the measured height: 16 at 150 gives 24. The width percentage uses
    // the width measured after that remake.
    d[0] = static_cast<long long>(f->nInpHeight * nHeightPct / 100);
    remake();
  }
  if (nWidthPct > 0) {
    d[1] = static_cast<long long>(f->nInpWidth * nWidthPct / 100);
    remake();
  }
  f->nCount = 0;
  return f;
}

std::shared_ptr<TFont> KV_REFONT(const std::shared_ptr<TFont>& oFont, int nWidth, int nHeight) {
  if (!oFont) return oFont;
  // A negative argument keeps the current value (width truncated). The handle is replaced in
  // place, so every holder of oFont sees it. The old handle is deleted only after the new one
  // exists.
  int w = nWidth >= 0 ? nWidth : static_cast<int>(oFont->nWidth());
  int h = nHeight >= 0 ? nHeight : oFont->nHeight();
  FontDesc d = oFont->Description();
  d[0] = static_cast<long long>(h);
  d[1] = static_cast<long long>(w);
  HFONT old = oFont->hFont;
  oFont->hFont = CreateFromDesc(d);
  if (old) gdi::DeleteObject(old);
  oFont->nInpWidth = w;
  oFont->nInpHeight = h;
  return oFont;
}

std::shared_ptr<TFont> KV_CLONEFONT(const std::shared_ptr<TFont>& oFont) {
  // A null source yields a plain KV_FONT(9).
  auto f = KV_FONT(9);
  if (!oFont) return f;
  // The handle KV_FONT(9) made (for this object alone) is replaced by one with every attribute of oFont.
  if (f->hFont) gdi::DeleteObject(f->hFont);
  f->hFont = CreateFromDesc(oFont->Description());
  f->nInpHeight = oFont->nInpHeight;
  f->nInpWidth = oFont->nInpWidth;
  f->nEscapement = oFont->nEscapement;
  f->nOrientation = oFont->nOrientation;
  f->nWeight = oFont->nWeight;
  f->lBold = oFont->lBold;
  f->lItalic = oFont->lItalic;
  f->lUnderline = oFont->lUnderline;
  f->lStrikeOut = oFont->lStrikeOut;
  f->nCharSet = oFont->nCharSet;
  f->nOutPrecision = oFont->nOutPrecision;
  f->nClipPrecision = oFont->nClipPrecision;
  f->nQuality = oFont->nQuality;
  f->nPitchFamily = oFont->nPitchFamily;
  f->cFaceName = oFont->cFaceName;
  f->lDestroy = true;
  return f;
}

std::shared_ptr<TFont> KV_CHANGEFONTWIDTH(const std::shared_ptr<TFont>& oFont, int nPct) {
  if (!oFont) return oFont;
  // Example: width 7.04 at 150 gives 10.56, truncated to 10. The height variant passes -1 for the
  // width, so the width is kept.
  return KV_REFONT(oFont, static_cast<int>(oFont->nWidth() * nPct * 0.01));
}

std::shared_ptr<TFont> KV_CHANGEFONTHEIGHT(const std::shared_ptr<TFont>& oFont, int nPct) {
  if (!oFont) return oFont;
  return KV_REFONT(oFont, -1, static_cast<int>(oFont->nHeight() * nPct * 0.01));
}

}  // namespace kv::classes
