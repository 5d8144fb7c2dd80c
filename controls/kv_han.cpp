// Korean/English input-mode switching over the input-method calls.
//
// Every wrapper "loads the library" first: a failed load shows the alert and answers nothing, so a caller
// then reads alphanumeric mode. KV_HAN32 switches the active window's context whatever window it is given,
// and KV_ISHAN32 answers the whole low byte of the mode; callers rely on both as they are.
#include "controls/kv_han.h"

#include <cstring>

#include "platform/win/msgbox.h"
#include "platform/win/window.h"

namespace kv::controls {
namespace {

ImmLoader& Loader() {
  static ImmLoader l;
  return l;
}
std::function<HWND()>& DefaultWindow() {
  static std::function<HWND()> f;
  return f;
}

// Loads the library for one call; false after the alert when that fails.
bool Load() {
  std::intptr_t handle = Loader() ? Loader()(kImmLibrary) : 0x7E000000;
  if (handle > 32) return true;
  win::MessageBox(0, "Error code: " + std::to_string(handle) + " loading " + kImmLibrary, "Alert",
                  win::MB_OK | win::MB_ICONEXCLAMATION);
  return false;
}

// A by-reference buffer: the value written into its first four bytes, the buffer grown if it is shorter.
void Put(std::string& buf, DWORD v) {
  if (buf.size() < 4) buf.resize(4, ' ');
  for (int i = 0; i < 4; ++i) buf[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

void SetImmLoader(ImmLoader loader) { Loader() = std::move(loader); }
void SetDefaultWindowSource(std::function<HWND()> source) { DefaultWindow() = std::move(source); }

std::optional<HIMC> IMMGCONTXT(HWND hWnd) {
  if (!Load()) return std::nullopt;
  return win::ImmGetContext(hWnd);
}

std::optional<bool> IMMRESCONTXT(HWND hWnd, HIMC hImc) {
  if (!Load()) return std::nullopt;
  return win::ImmReleaseContext(hWnd, hImc);
}

std::optional<bool> IMMGCONSTAT(HIMC hImc, std::string& conversion, std::string& sentence) {
  if (!Load()) return std::nullopt;
  DWORD conv = 0, sent = 0;
  bool ok = win::ImmGetConversionStatus(hImc, &conv, &sent);
  if (ok) {
    Put(conversion, conv);
    Put(sentence, sent);
  }
  return ok;
}

std::optional<bool> IMMSCONSTAT(HIMC hImc, DWORD conversion, DWORD sentence) {
  if (!Load()) return std::nullopt;
  return win::ImmSetConversionStatus(hImc, conversion, sentence);
}

std::optional<std::intptr_t> IMMGCOMSTR(HIMC hImc, DWORD index, std::string& buffer, DWORD length) {
  if (!Load()) return std::nullopt;
  // Never past the caller's buffer, whatever length it claims.
  DWORD room = std::min<DWORD>(length, static_cast<DWORD>(buffer.size()));
  return win::ImmGetCompositionStringA(hImc, index, room ? buffer.data() : nullptr, room);
}

std::optional<bool> IMMSCOMSTR(HIMC hImc, DWORD index, std::string& composition, DWORD length, std::string& reading,
                               DWORD readingLength) {
  if (!Load()) return std::nullopt;
  DWORD n = std::min<DWORD>(length, static_cast<DWORD>(composition.size()));
  DWORD r = std::min<DWORD>(readingLength, static_cast<DWORD>(reading.size()));
  return win::ImmSetCompositionStringA(hImc, index, composition.data(), n, reading.data(), r);
}

std::optional<bool> IMMSIMHOT(HWND hWnd, DWORD hotKey) {
  if (!Load()) return std::nullopt;
  return win::ImmSimulateHotKey(hWnd, hotKey);
}

std::optional<HWND> IMMGETWND(HWND hWnd) {
  if (!Load()) return std::nullopt;
  return win::ImmGetDefaultIMEWnd(hWnd);
}

int KV_ISHAN32(std::optional<HWND> hWnd) {
  HWND h = hWnd ? *hWnd : (DefaultWindow() ? DefaultWindow()() : 0);
  HIMC imc = IMMGCONTXT(h).value_or(0);
  std::string conversion(10, ' '), sentence(10, ' ');
  IMMGCONSTAT(imc, conversion, sentence);
  IMMRESCONTXT(h, imc);
  std::string_view t = Trim(conversion);
  return t.empty() ? 0 : static_cast<unsigned char>(t.front());
}

void KV_HAN32(HWND) {
  HWND h = win::GetActiveWindow();
  HIMC imc = IMMGCONTXT(h).value_or(0);
  IMMSCONSTAT(imc, win::IME_CMODE_HANGUL, win::IME_SMODE_NONE);
  IMMRESCONTXT(h, imc);
}

void KV_ENG32(HWND window) {
  HWND h = window ? window : win::GetActiveWindow();
  if (!h) return;
  HIMC imc = IMMGCONTXT(h).value_or(0);
  IMMSCONSTAT(imc, win::IME_CMODE_ALPHANUMERIC, win::IME_SMODE_NONE);
  IMMRESCONTXT(h, imc);
}

bool KV_CHANGETXT(TCaptionHolder& oWnd, std::string_view cText) {
  oWnd.SetCaptionText(cText);
  return KV_CHANGETXT(oWnd.CaptionWindow(), cText);
}

bool KV_CHANGETXT(HWND hWnd, std::string_view cText) { return hWnd && win::SetWindowText(hWnd, cText); }

}  // namespace kv::controls
