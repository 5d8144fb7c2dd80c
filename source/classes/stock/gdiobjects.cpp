// TBrush, TCursor, TIcon.
#include "source/classes/stock/gdiobjects.h"

#include <cctype>
#include <filesystem>

#include "platform/gdi/dib.h"
#include "platform/sys/cp949.h"
#include "platform/win/res.h"

namespace kv::classes {

// The brush is made here and deleted by End.
std::shared_ptr<TBrush> TBrush::New(COLORREF nColor) {
  auto b = std::make_shared<TBrush>();
  b->nRGBColor = nColor;
  b->hBrush = gdi::CreateSolidBrush(nColor);
  return b;
}

// The name is compared in upper case, so "hollow" also works; any name other than NULL, HOLLOW or
// BLACK gives the white brush. lStock keeps End from deleting it.
std::shared_ptr<TBrush> TBrush::Stock(std::string_view cName) {
  auto b = std::make_shared<TBrush>();
  std::string up(cName);
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  b->lStock = true;
  b->hBrush = static_cast<HBRUSH>(gdi::GetStockObject(up == "NULL" || up == "HOLLOW" ? gdi::NULL_BRUSH
                                                      : up == "BLACK"                  ? gdi::BLACK_BRUSH
                                                                                       : gdi::WHITE_BRUSH));
  return b;
}

void TBrush::End() {
  // The handle is cleared, so a second End, such as the destructor's after an explicit one,
  // deletes nothing.
  if (hBrush && !lStock) gdi::DeleteObject(hBrush);
  hBrush = HBRUSH{};
}

std::shared_ptr<TCursor> TCursor::New(std::string_view cName) {
  auto c = std::make_shared<TCursor>();
  std::string up(cName);
  for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Std {
    const char* name;
    win::UINT_PTR id;
  };
  static const Std kStd[] = {{"ARROW", win::IDC_ARROW},       {"IBEAM", win::IDC_IBEAM},
                             {"WAIT", win::IDC_WAIT},         {"HAND", win::IDC_HAND},
                             {"SIZENWSE", win::IDC_SIZENWSE}, {"SIZENS", win::IDC_SIZENS},
                             {"SIZENESW", win::IDC_SIZENESW}, {"SIZEWE", win::IDC_SIZEWE},
                             {"CROSS", win::IDC_CROSS}};
  // A cursor of the resource file comes first (the program's "HAND"), then the standard ones.
  if ((c->hCursor = win::LoadResCursor(HINSTANCE{}, cName))) return c;
  for (const Std& s : kStd)
    if (up == s.name) {
      c->hCursor = win::LoadCursor(HINSTANCE{}, s.id);
      return c;
    }
  c->hCursor = win::LoadCursor(HINSTANCE{}, win::IDC_ARROW);
  return c;
}

std::shared_ptr<TIcon> TIcon::New(std::string_view cFileOrResource) {
  auto i = std::make_shared<TIcon>();
  i->cName = std::string(cFileOrResource);
  std::error_code ec;
  // An existing file that cannot be read leaves hIcon 0 without trying the resource file; an empty
  // name goes straight to the resource lookup.
  if (!cFileOrResource.empty() && std::filesystem::exists(sys::Cp949ToUtf8(cFileOrResource), ec)) {
    gdi::Dib dib;
    if (gdi::ReadBmpFile(cFileOrResource, dib)) i->hIcon = gdi::CreateBitmapFromImage(dib.image);
  } else {
    i->hIcon = win::LoadResIcon(HINSTANCE{}, cFileOrResource);
  }
  return i;
}

void TIcon::End() {
  if (hIcon) gdi::DeleteObject(hIcon);
  hIcon = HBITMAP{};
}

}  // namespace kv::classes
