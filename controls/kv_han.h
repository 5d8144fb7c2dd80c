// Korean/English input-mode switching: the wrappers over the input-method calls (one per call, loaded by
// name each time as the input-method library is) and the mode functions the entry fields, grid editors and
// multi-line edits use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/ime_imm.h"

namespace kv::controls {

using win::DWORD;
using win::HIMC;
using win::HWND;

// The library the calls come from. Loading answers a handle; 32 or less is a failure, which shows the alert
// "Error code: <handle> loading IMM32.DLL" and makes the call answer nothing. On Linux the calls are in
// the process, so the default loader always succeeds; tests install one that fails.
constexpr const char* kImmLibrary = "IMM32.DLL";
using ImmLoader = std::function<std::intptr_t(std::string_view library)>;
void SetImmLoader(ImmLoader loader);  // empty: the default

// One wrapper per input-method call; the arguments as the call takes them. Buffers passed by reference are
// byte strings written back (the conversion and sentence modes into the first four bytes, little-endian).
std::optional<HIMC> IMMGCONTXT(HWND hWnd);
std::optional<bool> IMMRESCONTXT(HWND hWnd, HIMC hImc);
std::optional<bool> IMMGCONSTAT(HIMC hImc, std::string& conversion, std::string& sentence);
std::optional<bool> IMMSCONSTAT(HIMC hImc, DWORD conversion, DWORD sentence);
std::optional<std::intptr_t> IMMGCOMSTR(HIMC hImc, DWORD index, std::string& buffer, DWORD length);
std::optional<bool> IMMSCOMSTR(HIMC hImc, DWORD index, std::string& composition, DWORD length, std::string& reading,
                               DWORD readingLength);
std::optional<bool> IMMSIMHOT(HWND hWnd, DWORD hotKey);
std::optional<HWND> IMMGETWND(HWND hWnd);

// The window KV_ISHAN32 reads when called without one: the default window object's, 0 when there is none.
// The window classes install their default window here.
void SetDefaultWindowSource(std::function<HWND()> source);

// The low byte of hWnd's conversion mode (1 Hangul, 0 alphanumeric; a full-shape Hangul mode reads 9).
// 0 when the mode cannot be read.
int KV_ISHAN32(std::optional<HWND> hWnd = std::nullopt);
// Hangul input (conversion 1, sentence 0) through the ACTIVE window's context; the argument is not used.
void KV_HAN32(HWND window = 0);
// Alphanumeric input (conversion 0, sentence 0) for the window, or the active one when 0; nothing when no
// window results.
void KV_ENG32(HWND window = 0);
inline void KV_HAN(HWND window = 0) { KV_HAN32(window); }
inline void KV_ENG(HWND window = 0) { KV_ENG32(window); }

// What a window object keeps of its caption. The window classes implement it, so that KV_CHANGETXT changes
// the caption they remember as well as the one on screen.
class TCaptionHolder {
 public:
  virtual ~TCaptionHolder() = default;
  virtual HWND CaptionWindow() const = 0;                   // 0 while the window does not exist
  virtual void SetCaptionText(std::string_view cText) = 0;  // CP949
};
// Sets a window's caption (CP949) in the window object and on screen. The object takes it even when its
// window is not there (yet); answers whether the window took it.
bool KV_CHANGETXT(TCaptionHolder& oWnd, std::string_view cText);
// The same for a window known only by its handle.
bool KV_CHANGETXT(HWND hWnd, std::string_view cText);

}  // namespace kv::controls
