// The GUI kit's meter (TMeter: a bar of nActual out of nTotal with the percentage written over it), timer
// (TTimer: an action every nInterval milliseconds on a window) and message bar (TMsgBar: the line of text at
// the bottom of a frame that shows the message of the control under the mouse, or its default text, with
// optional items at its right end: the keyboard state, the date and the clock).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"

namespace kv::classes {

class TMeter : public TControl {
 public:
  std::string ClassName() const override { return "TMETER"; }
  int nTotal = 100, nActual = 0;
  COLORREF nClrBar = 16776960, nClrBarText = 0;
  struct Args {
    int nRow = 0, nCol = 0;
    int nTotal = 100;
    PWindow oWnd;
    int nWidth = 150, nHeight = 10;
    bool lPixel = false;
    COLORREF nClrPane = 16777215, nClrText = 0, nClrBar = 16776960, nClrBarText = 0;
    std::shared_ptr<TFont> oFont;
  };
  static std::shared_ptr<TMeter> New(const Args& a);
  void Set(int n);
  void SetTotal(int n);
  Reply Paint() override;
  Reply Display() override { return PaintSelf(); }
  Reply EraseBkGnd(HDC) override { return Reply::Num(1); }
  void Default() override;
};

class TTimer : public std::enable_shared_from_this<TTimer> {
 public:
  int nInterval = 0;
  std::function<void()> bAction;
  HWND hWndOwner{};
  bool lActive = false;
  unsigned nId = 0;
  static std::shared_ptr<TTimer> New(int nIntervalMs, std::function<void()> bAction, const PWindow& oWnd);
  void Activate();
  void DeActivate();
  void End() { DeActivate(); }
  ~TTimer();
};

class TMsgBar;
// The message bar oWnd's messages reach (its own, a bar at its bottom, else its parent's), or nothing.
std::shared_ptr<TMsgBar> MSGBAROF(const PWindow& oWnd);
// After a command: the bar's idle text comes back when the bar still shows cBefore, the text it showed when
// the command started (an item's or a button's description outlives what it described), never over a text
// the command itself put there.
void RESTOREMSG(const std::shared_ptr<TMsgBar>& oBar, const std::string& cBefore);

class TMsgBar : public TWindow {
 public:
  std::string ClassName() const override { return "TMSGBAR"; }
  std::string cMsgDef, cMsg;
  // A notice the bar keeps as its idle text until the next message of a window or command: a mouse moving
  // over windows without a text of their own, or the focus coming back, leave it standing ("" none).
  std::string cNotice;
  bool lClock = false, lDate = false, lKbd = false;
  // The bar's height in pixels: the font's text height and a margin, at least 22.
  static std::shared_ptr<TMsgBar> New(const PWindow& oWnd, std::string_view cMsgDef = {},
                                      const std::shared_ptr<TFont>& oFont = nullptr, bool lClock = false,
                                      bool lDate = false, bool lKbd = false);
  void SetMsgText(std::string_view cText, bool lDefault) override;
  void SetNotice(std::string_view cText);
  void Adjust() override;
  Reply Paint() override;
  // The items at the right end, from left to right: "Caps", "Num" and "Ins" (blank while the key's state
  // is off), the date under the date format, the time as hh:mm:ss. Their boxes in the bar's client area.
  std::vector<std::string> ItemTexts() const;
  std::vector<RECT> ItemRects() const;
  // Redraws the items when one of them changed (the timer does it every second).
  void UpdateItems();
  void Destroy() override;

 private:
  std::shared_ptr<TTimer> oTimer_;
  std::vector<std::string> aShown_;
};

}  // namespace kv::classes
