// TFolder and TPages: containers showing one of several page dialogs at a time. A folder paints a strip of
// tabs across its top (FOLDPAINT) with one page per tab below it; TPages has no tabs and switches its pages
// by number (wizard-like dialogs). Pages are modeless child dialogs made once and hidden or shown, so their
// controls keep their values while hidden; a page refuses to close while its container lives.
// The tab widths the painter draws and the ones a click is measured against come from one function
// (FolderTabRects), so what is seen is what is hit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/classes/control.h"
#include "source/classes/dialog.h"

namespace kv::classes {

class TFolder : public TControl {
 public:
  std::string ClassName() const override { return "TFOLDER"; }
  std::vector<std::string> aPrompts;  // CP949, "&" marks the hot key
  std::vector<std::shared_ptr<TDialog>> aDialogs;
  int nOption = 1, nTabSize = 0, nFdHeight = 22;
  std::shared_ptr<TFont> oFont2;  // the selected tab's bold font
  std::vector<bool> aEnable;
  bool lAllWidth = true, lWin95Look = true;
  std::function<void(int nNew, int nOld)> bFolderChange;

  struct Args {
    int nTop = 0, nLeft = 0;
    std::vector<std::string> aPrompts{"&One", "&Two", "T&hree"};
    PWindow oWnd;
    int nOption = 1;
    bool lPixel = false;
    int nWidth = 100, nHeight = 100;
    bool lAllWidth = true;
    std::shared_ptr<TFont> oFont;
  };
  static std::shared_ptr<TFolder> New(const Args& a);
  // A folder on the item nId of a dialog; each page from the dialog resource of its name (none: in memory).
  static std::shared_ptr<TFolder> ReDefine(int nId, std::vector<std::string> aPrompts,
                                           std::vector<std::string> aDialogNames, const std::shared_ptr<TDialog>& oDlg,
                                           int nOption = 1);
  void Initiate(HWND hDlg) override;
  // Pages again from the named resources, the tabs taking the names; bPageInit(folder, i) for each.
  void LoadPages(const std::vector<std::string>& aNames,
                 std::function<void(TFolder&, int)> bPageInit = {});
  std::vector<std::string> aDialogNames;

  void SetOption(int n);
  int GetHotPos(int nChar) const;
  void AddItem(const std::string& cPrompt);
  void DelItem();
  void DelPages();
  void Refresh();
  void TabSize(bool lNoTabs);
  // The strip's tabs as {left, right} (right exclusive), x from 0.
  std::vector<std::pair<int, int>> TabRects() const;

  Reply Paint() override;
  Reply Display() override { return PaintSelf(); }
  Reply LButtonDown(int nRow, int nCol, int nKeyFlags) override;
  Reply GotFocus(HWND hPrev) override;
  Reply ReSize(int nSizeType = 0, int nWidth = 0, int nHeight = 0) override;
  void Destroy() override;

 private:
  std::shared_ptr<TDialog> MakePage(int n);
  void StartPage(const std::shared_ptr<TDialog>& d);
};

class TPages : public TControl {
 public:
  std::string ClassName() const override { return "TPAGES"; }
  int nOption = 1;
  std::vector<std::shared_ptr<TDialog>> aDialogs;
  std::function<void(int nCount, int nPage)> bClose;
  std::function<void(int n)> bSetOption;
  std::function<void(int nNew, int nOld)> bPagesChange;

  static std::shared_ptr<TPages> New(int nTop = 0, int nLeft = 0, int nBottom = 100, int nRight = 100,
                                     const PWindow& oWnd = nullptr);
  // The container on the item nId of a dialog, with one page per named dialog resource (KV_FONT(9) for the
  // container); the pages start when the dialog does.
  static std::shared_ptr<TPages> Redefine(int nId, const std::shared_ptr<TDialog>& oDlg,
                                          std::vector<std::string> aDialogNames, int nOption = 1,
                                          std::function<void(int nNew, int nOld)> bChange = {},
                                          const std::shared_ptr<TFont>& oPageFont = nullptr);
  std::vector<std::string> aDialogNames;
  void Initiate(HWND hDlg) override;
  // Every page started (modeless, refusing to close, at the container's origin) and hidden; the current
  // page shown.
  void Default() override;
  void AddPage(const std::shared_ptr<TDialog>& oDlg);
  void DelPage(int n = 0);
  void SetOption(int n);
  void GoNext() { if (nOption < static_cast<int>(aDialogs.size())) SetOption(nOption + 1); }
  void GoPrev() { if (nOption > 1) SetOption(nOption - 1); }
  Reply GotFocus(HWND hPrev) override;
  void Destroy() override;
 private:
  std::shared_ptr<TFont> pageFont_;  // the pages' font given to Redefine (none: the resource's)
};

// The tab strip's tabs: with the later look each tab is its text width (the prompt without "&", in the
// folder's font) + 13, else nTabSize; {left, right} from x 0.
std::vector<std::pair<int, int>> FolderTabRects(HFONT hFont, const std::vector<std::string>& aPrompts, int nTabSize,
                                                bool lWin95Look);
// Draws the strip: the tabs (the selected one raised, in the bold font), disabled tabs greyed.
void FOLDPAINT(HWND hWnd, HDC hDC, const std::vector<std::string>& aPrompts, HFONT hFont, HFONT hBold,
               COLORREF nBack, int nOption, const std::vector<bool>& aEnable, int nTabSize, bool lWin95Look,
               int nFdHeight);
// Lets pending window messages run until nSeconds have passed (a monotonic clock: midnight changes nothing).
void SYSWAIT(double nSeconds = 0.1);

}  // namespace kv::classes
