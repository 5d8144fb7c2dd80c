// TKv3DText: a static text drawn as raised, sunken or shadowed 3D text over a background that is a snapshot
// of what lies behind it (so it looks transparent), a gradient or a bitmap, optionally framed; it can act as
// a link or a button (a click runs its action, the pointer is a hand over it).
// Of the timer-driven caption effects, which no window of the system switches on, blinking, the captions
// moving (styles 1-14), the rotating list of captions, gradient or bitmap letters and the head presets are
// built.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/value.h"
#include "source/classes/control.h"
#include "source/classes/stock/meter.h"

namespace kv::controls {

using classes::PWindow;
using classes::Reply;
using gdi::COLORREF;
using gdi::HBITMAP;
using gdi::HDC;
using win::HWND;
using win::WPARAM;
using gdi::RECT;

class TKv3DText : public classes::TControl {
 public:
  std::string ClassName() const override { return "TKV3DTEXT"; }
  std::string cCaptionText;
  COLORREF nStClr = 0, nEndClr = 0;
  int nLineDepth = 1, nTextMode = 2, nFadeMode = 0;
  COLORREF nClrFade = 16777215;
  bool lText3D = true, lBorder = true, lCenter = true;
  int nTextPos = 1;
  COLORREF nBtClr = 16777215, nBbClr = 8421504;
  std::function<void()> bAction, bShiftAction;
  bool lBlink = false;
  int nCapStyle = 0, nTxtSpeed = 2, nTry = 1;
  std::vector<std::string> aCaption;  // a rotating list: the next one after every nTry passes
  int nOffX = 0, nOffY = 0, nPasses = 0, nListPos = 0;
  int nBKspeed = 300;
  bool lBlinkShown = true;  // the blinking caption's phase
  std::shared_ptr<classes::TTimer> oTimer;
  int nTextGap = 10;
  int nDirX = 0, nDirY = 0;  // the present direction of a bouncing or random movement
  bool lGradeTxt = false, lBmpTxt = false;
  COLORREF nStClrTxt = 65280, nEndClrTxt = 255;
  HBITMAP hTxtBmp{};  // the fill of bitmap letters: the caller's, kept while the control shows it
  bool lBlackHead = false, lBlueHead = false, lRedHead = false, lGreenHead = false;
  bool lButtonLook = false, lPushButton = false, lCheckOn = false, lBlackBorder = false, lNoFocus = false,
       lMovement = false;

  struct Args {
    int nRow = 0, nCol = 0, nWidth = 100, nHeight = 20;
    PWindow oWnd;
    bool lPixel = false;
    xbase::Value cCaption;  // numbers, dates and logicals show as text
    std::shared_ptr<classes::TFont> oFont;
    COLORREF nClrText = 0;
    int nClrBack = -1;  // -1: the button face
    int nLineDepth = 1;
  };
  static std::shared_ptr<TKv3DText> New(const Args& a);
  static std::shared_ptr<TKv3DText> Redefine(int nIdItem, const std::shared_ptr<classes::TDialog>& oDlg,
                                             const xbase::Value& cCaption = {},
                                             const std::shared_ptr<classes::TFont>& oFont = nullptr,
                                             COLORREF nClrText = 0, int nClrBack = -1, int nLineDepth = 1);
  ~TKv3DText() override;

  void SetText(const xbase::Value& uText);
  void Reset();  // the cached background is built again at the next paint
  // Blinking: the caption alternates with the bare background every nBKspeed milliseconds.
  void SetBlink(bool lOn, int nSpeed = 300);
  // Styles 1-4: the caption moves left, right, up or down by nTxtSpeed pixels a tick and comes back in from
  // the other side; 5-8 the same on the diagonals (up-left, up-right, down-left, down-right); 9 bounces
  // between the sides, 10 between top and bottom, 11 and 12 off all four edges (starting down-right and
  // up-left); 13 takes one of the eight directions at random for each pass; 14 scrolls the caption list
  // upwards as lines nTextGap apart.
  void SetCapTionStyle(int nStyle, int nSpeed = 2);
  // A list of captions turns over one caption after every nTry passes.
  void SetText(const std::vector<std::string>& aList, int nTryOf = 1);
  // One tick of the effect timer.
  void Tick();
  // Letters filled with a left-to-right gradient of the two colours, or (lOn false) plain letters again.
  void SetTxtGrade(bool lOn, COLORREF nFrom = 65280, COLORREF nTo = 255);
  // Letters filled with the bitmap (0: plain letters); the bitmap stays the caller's.
  void SetTxtBmp(HBITMAP hFill);
  void SetTxtPos(int nPos) { nTextPos = nPos, Refresh(false); }
  void SetTxtRowGap(int nGap) { nTextGap = nGap, Refresh(false); }
  // A background gradient of style 1-10 between two colours.
  void SetBkGrdClr(int nStyle, COLORREF nFrom, COLORREF nTo);
  // The head presets: black text, not centred, on a gradient from black, blue, red or green to white.
  void SetHead(bool lBlack, bool lBlue, bool lRed, bool lGreen);
  void AddText(std::string_view cText) { aCaption.emplace_back(cText); }
  // The check-mark look: a sunken black and white frame instead of the control's own.
  void CheckOn() { lCheckOn = true, Reset(), Refresh(false); }
  void CheckOFF() { lCheckOn = false, Reset(), Refresh(false); }
  // Draw over whatever the owner paints: a hollow brush, and the snapshot taken again.
  void Transparent();
  Reply GotFocus(HWND hPrev) override;
  Reply LostFocus(HWND hNext) override;
  Reply RButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply Paint() override;
  Reply Display() override { return PaintSelf(); }
  Reply EraseBkGnd(HDC) override { return Reply::Num(1); }
  Reply MouseMove(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply LButtonUp(int nRow, int nCol, int nKeyFlags) override;
  Reply KeyDown(int nKey, int nFlags) override;
  Reply GetDlgCode(int nKey) override;
  void Initiate(HWND hDlg) override;
  void Destroy() override;

  static std::string CaptionOf(const xbase::Value& v);

 private:
  void KvInit();
  void Step(const RECT& r, gdi::SIZE text);
  gdi::SIZE TextSize() const;
  unsigned nRand_ = 1;
  HBITMAP hBack_{};
  bool lFirst_ = true;
};

}  // namespace kv::controls
