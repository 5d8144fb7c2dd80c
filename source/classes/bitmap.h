// TBitmap: a control that shows a bitmap from the resource file or a .bmp file (stretched, zoomed, scrolled
// with scroll bars and keys, with text items over it), and, made with Define, a bitmap holder without a
// window (wallpapers, logos, tooltips, pictures drawn by SayBitmap). TKvSayItems: a text item over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"
#include "source/classes/natives.h"

namespace kv::classes {

class TBitmap;

class TKvSayItems {
 public:
  int nRow = 0, nCol = 0;
  std::string cPrompt;
  TWindow* oWnd = nullptr;
  COLORREF nColor = 0;
  long long nId = 0;
  std::shared_ptr<TFont> oFont;
  void Paint(HDC hDC);
  void Refresh();
};

class TBitmap : public TControl {
 public:
  std::string ClassName() const override { return "TBITMAP"; }
  int nX = 0, nY = 0, nOldX = 0, nOldY = 0;  // drawing offset: nX vertical, nY horizontal (0 or negative)
  HBITMAP hBitmap{};
  HPALETTE hPalette{};
  std::string cBmpFile, cResName;
  bool lScroll = false, lStretch = false;
  int nVStep = 1, nHStep = 1;
  int nZoom = 1;
  bool lTransparent = false;
  std::vector<std::shared_ptr<TKvSayItems>> aSayItems;
  std::function<void()> bLClickedNoArgs;

  struct Args {
    int nTop = 0, nLeft = 0, nWidth = 0, nHeight = 0;
    std::string cResName, cBmpFile;
    bool lNoBorder = false;
    PWindow oWnd;
    std::function<void()> bLClicked;
    BMouseSelf bRClicked;
    bool lScroll = false, lStretch = false;
    std::shared_ptr<TCursor> oCursor;
    bool lUpdate = false;
    BLogical bWhen;
    bool lPixel = false;
    BLogical bValid;
    bool lDesign = false;
  };
  static std::shared_ptr<TBitmap> New(const Args& a);
  static std::shared_ptr<TBitmap> Define(std::string_view cResName = {}, std::string_view cBmpFile = {},
                                         const PWindow& oWnd = nullptr);
  static std::shared_ptr<TBitmap> ReDefine(int nIdItem, std::string_view cResName, std::string_view cBmpFile,
                                           const std::shared_ptr<TDialog>& oDlg, bool lScroll = false,
                                           bool lStretch = false, bool lTransparent = false);
  ~TBitmap() override;

  bool LoadImage(std::optional<std::string> cRes = {}, std::optional<std::string> cFile = {});
  bool ReLoad(std::optional<std::string> cRes = {}, std::optional<std::string> cFile = {});
  bool SetBMP(std::string_view cRes) { return ReLoad(std::string(cRes)); }
  bool LoadBMP(std::string_view cFile);
  // The bitmap onto the clipboard; a bitmap on the clipboard in its place (without palette). False when
  // there is nothing to copy or the clipboard holds no bitmap.
  // The design-time editor of a property: for "cBmpFile", a closure that asks for a .bmp file ("Select a
  // BMP file") and loads it; nothing for other names.
  std::function<bool()> Inspect(std::string_view cProperty);
  bool CopyToClipboard();
  bool LoadFromClipboard();
  int Zoom(int n = 0);
  void Center();
  bool End() override;
  void Destroy() override;
  void FreeBitmap();
  // The bitmap's size times the zoom (0 without a bitmap); the control's own size is its window's.
  int nHeight() const;
  int nWidth() const;
  int nXExtra() const;
  int nYExtra() const;
  std::shared_ptr<TKvSayItems> AddSay(int nRow, int nCol, std::string_view cPrompt, COLORREF nColor = 0,
                                      const std::shared_ptr<TFont>& oFont = nullptr);

  Reply Paint() override;
  Reply Display() override { return PaintSelf(); }
  Reply Command(WPARAM nWParam, LPARAM nLParam) override;
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  Reply KeyDown(int nKey, int nFlags) override;
  Reply VScroll(WPARAM nWParam, LPARAM nLParam) override;
  Reply HScroll(WPARAM nWParam, LPARAM nLParam) override;
  Reply ReSize(int nSizeType = 0, int nWidth = 0, int nHeight = 0) override;
  void Initiate(HWND hDlg) override;
  void Default() override;
  void ScrollUp();
  void ScrollDown();
  void ScrollLeft();
  void ScrollRight();
  void PageUp();
  void PageDown();
  void PageLeft();
  void PageRight();
  void ScrollAdjust();
  void AdjControls(bool lReverse = false);

 protected:
  // New's construction on this object (subclasses of the bitmap control build on it).
  void Build(const Args& a);

 private:
  int UsableHeight() const;
  int UsableWidth() const;
  bool HorizontalRange() const;
  bool VerticalRange() const;
};

// The wallpaper painter: the bitmap in one of seven layouts inside the part of the window's client area
// that the menu, the button bar and the message bar leave free (1 left column, 2 top row, 3 right column,
// 4 bottom row, 5 centred, 6 tiled, 7 top-left corner). Nothing without a bitmap.
void KV_WALL(HDC hDC, const std::shared_ptr<TBitmap>& oBitmap, const TWindow& oWnd, int nStyle);
// The logo centred in the window, through its mask when it has one.
void __DRAWLOGO(const TWindow& oWnd, HDC hDC, const std::shared_ptr<TBitmap>& oLogo, HBITMAP hMask);

}  // namespace kv::classes
