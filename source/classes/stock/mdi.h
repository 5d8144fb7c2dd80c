// The GUI kit's multiple-document windows: TMdiFrame (the frame with its MDI client, TMdiClient) and
// TMdiChild (a document window inside the client). Their windows answer through the window system's frame
// and child procedures (DefFrameProc, DefMDIChildProc), so activation, cascade and tile, the window list
// and Ctrl+F4 / Ctrl+F6 behave as MDI does; the objects sit on top through the seam as every window does.
#pragma once

#include <memory>
#include <string>

#include "source/classes/window.h"

namespace kv::classes {

class TMdiClient : public TWindow {
 public:
  std::string ClassName() const override { return "MDICLIENT"; }
  // The client's own painting stays the window system's: only the wallpaper and the closures are added.
  Reply Display() override;
};

class TMdiFrame : public TWindow {
 public:
  std::string ClassName() const override { return "TMDIFRAME"; }
  std::shared_ptr<TMdiClient> oWndClient;
  struct Args {
    int nTop = 0, nLeft = 0, nBottom = 400, nRight = 600;  // pixels
    std::string cTitle;
    std::shared_ptr<TMenu> oMenu;
    HMENU hWindowMenu{};  // the popup whose end lists the children
  };
  static std::shared_ptr<TMdiFrame> New(const Args& a);
  // The active child, or nothing.
  PWindow GetActive() const;
  TWindow* ActivateTarget() override { return oWndClient ? static_cast<TWindow*>(oWndClient.get()) : this; }
  void Cascade();
  void Tile(bool lHorizontal = false);
  // The bars keep to their edges and the MDI client fills what lies between the bars (the tool bar on
  // whichever side it is docked, the message bar at the bottom), so none covers the documents.
  Reply ReSize(int nSizeType = 0, int nWidth = 0, int nHeight = 0) override;
  void AdjClient();
  // The frame hands the focus on to its active child, as the window system's frame does: a window that
  // closes over the frame (a dialog, a chart window) leaves the keys with the document in front.
  Reply GotFocus(HWND hPrev) override;
};

class TMdiChild : public TWindow {
 public:
  std::string ClassName() const override { return "TMDICHILD"; }
  struct Args {
    int nTop = 0, nLeft = 0, nBottom = 200, nRight = 300;  // pixels in the client; bottom 32768: default size
    std::string cTitle;
    std::shared_ptr<TMdiFrame> oWnd;
  };
  static std::shared_ptr<TMdiChild> New(const Args& a);
  Reply KeyDown(int nKey, int nFlags) override;
};

}  // namespace kv::classes
