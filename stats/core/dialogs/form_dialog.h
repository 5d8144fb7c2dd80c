// A modal dialog of the resource file addressed by control id: the base of the selection, calculator,
// help and missing-value dialogs. Subclasses (or the closures bFill and bCommand) fill the controls when the
// dialog starts and answer its commands; the helpers read and set texts, combos, lists and radios.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "source/classes/dialog.h"

namespace kv::controls {
class TGet;
}

namespace kv::stats::dialogs {

using kv::win::HWND;
using kv::win::LPARAM;
using kv::win::LRESULT;
using kv::win::UINT;
using kv::win::WPARAM;

// The font every dialog of this module takes instead of its template's (nullptr: the template's). Layout
// tests set the fake-metrics face so that pictures of the dialogs hold on any machine.
void SETDIALOGFONT(std::shared_ptr<kv::classes::TFont> oFont);

class TFormDialog : public kv::classes::TDialog {
 public:
  // Filled when the dialog starts; a command answered true is handled (false: the dialog's own way).
  std::function<void(TFormDialog&)> bFill;
  std::function<bool(TFormDialog&, int nId, int nCode)> bCommand;

  // A dialog of the resource file by name, in the object given (a subclass or TFormDialog itself).
  template <class T>
  static std::shared_ptr<T> Make(const std::string& cResName) {
    auto d = std::make_shared<T>();
    d->Setup(cResName);
    return d;
  }
  // Runs it modally; answers the end code (1 OK, 2 cancel).
  int Run();

  bool Initiate(HWND hFocus, HWND hDlg) override;
  kv::classes::Reply Command(WPARAM nWParam, LPARAM nLParam) override;
  kv::classes::Reply CtlColor(HWND hCtl, kv::win::HDC hDC) override;
  // Text controls drawn in their own colour on the button face (id, 0x00BBGGRR).
  std::vector<std::pair<int, kv::gdi::COLORREF>> aTextColors;
  virtual void Fill();
  virtual bool OnCommand(int nId, int nCode);

  // Controls by id.
  LRESULT Send(int nId, UINT nMsg, WPARAM w = 0, LPARAM l = 0);
  std::string Text(int nId);
  double Number(int nId);
  void SetText(int nId, const std::string& cText);
  void Enable(int nId, bool lOn);
  void Items(int nId, const std::vector<std::string>& aItems, int nSel);  // a combo box; nSel 0-based, -1 none
  std::string Combo(int nId);
  int ComboPos(int nId);  // 1-based, 0 none
  void ListItems(int nId, const std::vector<std::string>& aItems);
  std::vector<std::string> ListTexts(int nId);
  std::vector<std::string> Marked(int nId);
  void MarkAll(int nId, bool lOn);
  void Check(std::initializer_list<int> aIds, int nChecked);
  int Radio(std::initializer_list<int> aIds);  // position of the checked one, 1 when none

  // A number entry that edits through its picture, made over the template's edit before the dialog starts:
  // only what the picture allows can be typed, and the first digit typed replaces the number shown (a 5
  // typed before "0.000" is 5, not 50). Number reads its value; it is drawn as the template's other edits.
  void Picture(int nId, const std::string& cPict, double nStart);
  kv::controls::TGet* Pictured(int nId);

 private:
  std::vector<std::pair<int, std::shared_ptr<kv::controls::TGet>>> aPictures;
  void Setup(const std::string& cResName);
};

}  // namespace kv::stats::dialogs
