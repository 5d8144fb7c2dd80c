// Inside the desktop backend: what its window part and its dialogs share. Not for other folders.
#pragma once

#include <gtk/gtk.h>

#include "platform/win/backend.h"

namespace kv::win::desktop {

// The native window of h's top-level window, nullptr when it has none.
GtkWindow* NativeWindowOf(Backend& b, HWND h);
// The desktop's own dialog (a chooser) running modally now, nullptr when none: a window of ours opened
// meanwhile without an owner (its refusal box) belongs above it.
GtkWindow* RunningNativeDialog();
// Ends the backend's wait at its next chance (a native dialog answered).
void WakeLoop(Backend& b);

// The common dialogs, GTK's own, run modally inside our message loop (gtk_dialogs.cpp).
bool RunFileDialog(Backend& b, OpenFileName& ofn, bool save);
bool RunFontDialog(Backend& b, ChooseFontData& cf);
bool RunColorDialog(Backend& b, ChooseColorData& cc);
bool RunPrintDialog(Backend& b, PrintDlgData& pd);

}  // namespace kv::win::desktop
