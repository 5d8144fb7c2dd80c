// The input method: our stand-in for the input-method manager calls (ImmGetContext, ImmSetConversionStatus,
// ...) and the Hangul composition behind them.
//
// One input context belongs to each top-level window and is shared by all its children, as the default
// context is on Windows; it holds the conversion mode (low byte 1 Hangul, 0 alphanumeric), the sentence
// mode and the composition in progress. In Hangul mode a window procedure hands its typed characters to
// ImeProcessChar, which composes Hangul with the 2-set (dubeolsik) layout and delivers to that window:
//   WM_IME_STARTCOMPOSITION             when a composition begins;
//   WM_IME_COMPOSITION(ch, GCS_COMPSTR)  each time the syllable in progress changes (ch its two bytes),
//   then WM_INTERIM(ch, 1)               the Korean input method's interim character, for the same syllable;
//   WM_IME_COMPOSITION(ch, GCS_RESULTSTR) then WM_IME_CHAR(lead << 8 | trail) per finished syllable;
//   WM_IME_ENDCOMPOSITION               when nothing is left in progress.
// All texts are CP949; a syllable or a lone jamo is one double-byte character.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace kv::win {

using HIMC = std::uintptr_t;

enum : DWORD { IME_CMODE_ALPHANUMERIC = 0x0, IME_CMODE_NATIVE = 0x1, IME_CMODE_HANGUL = 0x1,
               IME_CMODE_FULLSHAPE = 0x8 };
enum : DWORD { IME_SMODE_NONE = 0x0 };
enum : DWORD { GCS_COMPSTR = 0x8, GCS_RESULTSTR = 0x800, SCS_SETSTR = 0x9 };
enum : DWORD { NI_COMPOSITIONSTR = 0x15, CPS_COMPLETE = 0x1, CPS_CANCEL = 0x4 };
enum : LONG_PTR { IMM_ERROR_NODATA = -1, IMM_ERROR_GENERAL = -2 };

// The context of h's top-level window; 0 for a bad handle or when no input method is installed.
HIMC ImmGetContext(HWND h);
bool ImmReleaseContext(HWND h, HIMC imc);
bool ImmGetConversionStatus(HIMC imc, DWORD* conversion, DWORD* sentence);
// Leaving Hangul mode completes a composition in progress; a switch between Hangul and alphanumeric is told
// to the backend (Backend::InputModeChanged).
bool ImmSetConversionStatus(HIMC imc, DWORD conversion, DWORD sentence);
// GCS_COMPSTR: the composition in progress (CP949). With len 0 answers the size in bytes; otherwise copies
// at most len bytes (no terminator) and answers how many. Other indexes answer IMM_ERROR_GENERAL.
LONG_PTR ImmGetCompositionStringA(HIMC imc, DWORD index, void* buf, DWORD len);
// SCS_SETSTR: the given CP949 text becomes the composition in progress of the window that has the focus
// (or the context's top-level window), delivered as the composition messages above. The reading string is
// ignored.
bool ImmSetCompositionStringA(HIMC imc, DWORD index, const void* comp, DWORD compLen, const void* read,
                              DWORD readLen);
// NI_COMPOSITIONSTR with CPS_COMPLETE finishes the composition (the text is delivered as a result),
// CPS_CANCEL drops it.
bool ImmNotifyIME(HIMC imc, DWORD action, DWORD index, DWORD value);
// Not called by the system; present so the wrappers over them have something to call.
bool ImmSimulateHotKey(HWND h, DWORD hotKeyId);
HWND ImmGetDefaultIMEWnd(HWND h);

// Whether an input method is installed (default yes). Without one every ImmGetContext answers 0.
void ImeSetInstalled(bool installed);

// For window procedures. Answers true when the input method took the character: in Hangul mode letters
// compose, and Backspace takes back the last jamo of a composition. Any other character first completes a
// composition in progress and answers false, so the window then handles it itself.
bool ImeProcessChar(HWND h, unsigned ch);
// Answers true for the Hangul key (VK_HANGUL), which toggles the context's mode.
bool ImeProcessKeyDown(HWND h, int vk);
// Completes the composition in progress, if h is the window composing (focus loss, caret moves).
void ImeComplete(HWND h);

}  // namespace kv::win
