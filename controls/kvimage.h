// The image control TKvImage (a bitmap control that also shows image files through the image loader), the
// common-control progress bar "msctls_progress32", and TKvMeta, a small modeless progress dialog with a
// text, a meter or a progress bar and an optional Cancel button.
//
// The image loader stands where the outside image library stood: NVIEWLIBLOAD turns an image file (.bmp or
// .png) into a bitmap, 0 when it cannot (missing, damaged or too large). The loader is replaceable, so that
// a failing library can be shown: a load failure alerts "Error code: <code> loading KvImage32.dll".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "source/classes/bitmap.h"
#include "source/classes/dialog.h"
#include "source/classes/stock/meter.h"
#include "source/classes/stock/statics.h"

namespace kv::controls {

using classes::PWindow;
using classes::Reply;
using gdi::COLORREF;
using gdi::HBITMAP;

constexpr const char* kImageLibrary = "KvImage32.dll";
// Loading the library answers a code; 32 or less is a failure (the alert), above it the library is there.
using ImageLibLoader = std::function<long(std::string_view library)>;
void SetImageLibLoader(ImageLibLoader loader);  // empty: the default, always there

HBITMAP NVIEWLIBLOAD(std::string_view cp949File, int nProgress);
inline HBITMAP NVIEWLIB32(std::string_view cp949File, int nProgress) { return NVIEWLIBLOAD(cp949File, nProgress); }
int PBMPHEIGHT(HBITMAP hBmp);
int PBMPWIDTH(HBITMAP hBmp);

class TKvImage : public classes::TBitmap {
 public:
  std::string ClassName() const override { return "TKVIMAGE"; }
  int nProgress = 1;
  static std::shared_ptr<TKvImage> New(const classes::TBitmap::Args& a);
  static std::shared_ptr<TKvImage> Define(std::string_view cResName, std::string_view cFile,
                                          const PWindow& oWnd = nullptr);
  bool LoadImage(std::string_view cResName, std::string_view cFile);
  void Progress(bool lShow) { nProgress = lShow ? 1 : 0; }
  Reply Paint() override;
};

class msctls_progress32 : public classes::TControl {
 public:
  std::string ClassName() const override { return "MSCTLS_PROGRESS32"; }
  int nMin = 0, nMax = 100, nPos = 0, nStep = 10;
  struct Args {
    int nRow = 0, nCol = 0;
    PWindow oWnd;
    int nClrFore = -1, nClrBack = -1;
    bool lPixel = false, lDesign = false;
    int nWidth = 200, nHeight = 21;
    std::string cMsg;
  };
  static std::shared_ptr<msctls_progress32> New(const Args& a);
  static std::shared_ptr<msctls_progress32> ReDefine(int nIdItem, const std::shared_ptr<classes::TDialog>& oDlg);
  void SetRange(int nMinOf, int nMaxOf);
  void SetPos(int n);
  int nPosition() const { return nPos; }
  void DeltaPos(int n);
  void SetStep(int n);
  void StepIt();
  win::DlgItemTemplate cToChar(std::string_view = {}) override {
    return classes::TControl::cToChar("msctls_progress32");
  }
};

class TKvMeta {
 public:
  std::shared_ptr<classes::TDialog> oDlg;
  std::shared_ptr<classes::TFont> oFont;
  std::shared_ptr<classes::TMeter> oMeter;
  std::shared_ptr<msctls_progress32> oProgress;
  std::shared_ptr<classes::TSay> oTxt;
  int nType = 1;
  int nTotal = 10;

  struct Args {
    std::string cTitle, cText;
    int nTotal = 10, nStart = 0;
    std::optional<int> nRow, nCol;  // where the dialog opens; none: centred, titled cTitle
    bool lCancel = false;
    std::function<void()> bCancel;
    int nType = 1;  // 1 the kit's meter, 2 the progress bar
  };
  static std::unique_ptr<TKvMeta> New(const Args& a);
  void SetTotal(int n);
  void SetData(int n);
  void End();
  ~TKvMeta();
};

}  // namespace kv::controls
