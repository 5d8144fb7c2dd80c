// Kv95HTab: an owner-drawn strip of slanted 3D tabs on a dialog's control item. Each tab has a prompt (an
// "&" marks its hot key) and may have a small picture; the selected tab pops out and shows its text
// embossed. A click, the arrow keys or a hot-key letter change the selection and run the change block.
//
// Geometry, with w(i) the width of tab i (prompt length without the "&", plus 2 with a picture, times the
// average character width of the prompt font) and S(i) the sum of the widths of tabs 1..i:
//   drawn from x = (2i - 1) * 15 + S(i - 1) to (2i - 1) * 15 + S(i) along its narrow edge, with 15-pixel
//   slanted ends reaching out on both sides along its wide edge;
//   clicked from x = (i - 1) * 30 + S(i - 1) to i * 30 + S(i) (the wide edge), rows height - 25 to height - 1
//   (tabs along the bottom, style 0) or 1 to 25 (along the top, style 1).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"

namespace kv::controls {

class Kv95HTab : public classes::TControl {
 public:
  std::string ClassName() const override { return "KV95HTAB"; }
  std::vector<std::string> aPrompt{"Kv", "Library"};  // CP949
  std::vector<std::string> aBmp;                       // per tab a file or resource name, or ""
  std::vector<bool> aTransparent;
  int nTabStyle = 0;  // 0 tabs along the bottom edge pointing up, 1 along the top edge pointing down
  int nPopSize = 5;
  std::shared_ptr<classes::TFont> oUFont;  // the hot-key font (oFont underlined)
  std::vector<std::array<int, 2>> aHotKey;  // {upper-case letter code, tab number}
  std::vector<int> aTabLen;
  std::vector<std::array<int, 4>> aArea;    // click rectangles {top, left, bottom, right}
  int nOption = 1, nOldOption = 1;
  std::function<void(Kv95HTab& self)> bChange;
  std::function<void(int nRow, int nCol)> bLDblClick;
  bool lStarted = true;

  // Binds the strip to the item nId of the dialog. cStyle "UP" (default) gives style 0, anything else 1.
  static std::shared_ptr<Kv95HTab> Redefine(int nId, const std::shared_ptr<classes::TDialog>& oWnd,
                                            std::function<void(int, int)> bLDblClick = {},
                                            std::function<void(Kv95HTab&)> bChange = {},
                                            std::vector<std::string> aPrompt = {}, std::vector<std::string> aBmp = {},
                                            std::string cStyle = "UP", int nPopSize = 5);

  // Hot keys, widths and click areas (done at the first paint; public so that they can be read at once).
  void Geometry();
  // The narrow-edge x range of tab n (1-based).
  std::array<int, 2> TabSpan(int n) const;

  classes::Reply Paint() override;
  classes::Reply Display() override { return PaintSelf(); }
  classes::Reply EraseBkGnd(classes::HDC) override { return classes::Reply::Num(1); }
  void DrawTab95(classes::HDC hDC, int nTop, int nLeft, int nBottom, int nRight, const std::string& cPrompt,
                 bool lSelected, int nTab);
  void DrawOption(int nNew);
  void KvSay(classes::HDC hDC, int nTop, int nLeft, const std::string& cText, classes::COLORREF nColour, bool lEmboss,
             bool lTransparent, bool lUnderline);
  void TabBmp(classes::HDC hDC, int nTop, int nLeft, const std::string& cBitmap, int nTab);
  classes::Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  classes::Reply LDblClick(int nRow, int nCol, int nKeyFlags) override;
  classes::Reply KeyDown(int nKey, int nFlags) override;
  classes::Reply GetDlgCode(int nKey) override;
  void ExcuteChange();
  void Destroy() override;

 private:
  std::array<int, 2> Rows() const;  // top and bottom of an unselected tab
  void Select(int n);
};

// The sum of the first n widths (0 for n = 0).
int NGETTABLEN(const std::vector<int>& aTabLen, int n);
// 1 when bit 7 of the code is set (a byte of a double-byte character), else 0.
int ISHAN(int nCode);

}  // namespace kv::controls
