// The input-method stand-in: input contexts per top-level window, their conversion modes, and Hangul
// composition with libhangul's 2-set keyboard, delivered as the input-method messages.
#include "platform/win/ime_imm.h"

#include <hangul.h>

#include <map>
#include <memory>
#include <string>

#include "platform/sys/cp949.h"
#include "platform/win/backend.h"
#include "platform/win/controls.h"
#include "platform/win/window.h"

namespace kv::win {
namespace {

// Lets the unique_ptr in Context free the libhangul context with hangul_ic_delete, so erasing a
// registry entry also frees its composer state.
struct HangulDeleter {
  void operator()(HangulInputContext* ic) const { hangul_ic_delete(ic); }
};

// Composition states: idle (comp empty, composer 0) -> composing (comp holds the syllable in progress, the
// composer window has had WM_IME_STARTCOMPOSITION) -> idle again after WM_IME_ENDCOMPOSITION. A text set
// from outside (SCS_SETSTR) is composing too but is not in libhangul's state: `external` marks it, and the
// next key completes it before composing anew.
struct Context {
  HIMC himc = 0;
  HWND top = 0;
  // Contexts start alphanumeric, so ImeProcessChar passes every character through until the Hangul
  // key or ImmSetConversionStatus sets IME_CMODE_NATIVE.
  DWORD conversion = IME_CMODE_ALPHANUMERIC;
  DWORD sentence = IME_SMODE_NONE;
  std::unique_ptr<HangulInputContext, HangulDeleter> ic;
  // The CP949 text in progress. Deliver sets it, and ImmGetCompositionStringA reads it.
  std::string comp;
  // The window that got WM_IME_STARTCOMPOSITION. It is nonzero only while a composition is open,
  // and Complete and Cancel deliver to it.
  HWND composer = 0;
  bool external = false;
};

struct Registry {
  bool installed = true;
  // Handles only increase from this base, so a context made after another was dropped never takes
  // the old handle.
  HIMC next = 0x7000;
  std::map<HWND, std::unique_ptr<Context>> byTop;
};
Registry& Reg() {
  static Registry r;
  return r;
}

// Answers null for 0 and for a context whose top-level window is gone, but leaves that entry in
// place; only ContextOf erases.
Context* ByHimc(HIMC imc) {
  if (!imc) return nullptr;
  for (auto& [top, c] : Reg().byTop)
    if (c->himc == imc) return IsWindow(top) ? c.get() : nullptr;
  return nullptr;
}

Context* ContextOf(HWND h) {
  Registry& r = Reg();
  if (!r.installed || !IsWindow(h)) return nullptr;
  // Contexts of top-level windows that are gone are dropped here; handles are never reused.
  for (auto it = r.byTop.begin(); it != r.byTop.end();) it = IsWindow(it->first) ? std::next(it) : r.byTop.erase(it);
  // Children share their top-level window's context. A window with no top-level ancestor is its
  // own key.
  HWND top = GetAncestorTopLevel(h);
  if (!top) top = h;
  // operator[] inserts an empty slot the first time a top-level window is seen, and the block
  // below fills it.
  auto& slot = r.byTop[top];
  if (!slot) {
    slot = std::make_unique<Context>();
    slot->himc = r.next++;
    slot->top = top;
    slot->ic.reset(hangul_ic_new("2"));
  }
  return slot.get();
}

// Encodes each code point by range. For example, U+AC00 is at least 0x800 and below 0x10000, so it
// gives the three bytes EA B0 80. A null pointer gives an empty string.
std::string Utf8Of(const ucschar* s) {
  std::string out;
  for (; s && *s; ++s) {
    std::uint32_t c = *s;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
std::string Cp949Of(const ucschar* s) { return sys::Utf8ToCp949(Utf8Of(s)); }

// The first character of a CP949 text as WM_IME_CHAR/WM_IME_COMPOSITION carry it: lead << 8 | trail.
WPARAM CharCode(std::string_view t, std::size_t i = 0) {
  // A lead byte in the last position is answered alone, since it has no trail. For example, bytes
  // B0 A1 give 0xB0A1.
  if (i >= t.size()) return 0;
  auto b = static_cast<unsigned char>(t[i]);
  if (sys::IsCp949LeadByte(b) && i + 1 < t.size()) return (WPARAM(b) << 8) | static_cast<unsigned char>(t[i + 1]);
  return b;
}

// Hands a finished text and the new text in progress to the composing window.
void Deliver(Context& c, HWND h, const std::string& result, const std::string& inProgress) {
  // Taken before anything is sent, so WM_IME_STARTCOMPOSITION goes out at most once, whether a
  // result, a new syllable or both arrive.
  bool wasComposing = c.composer != 0;
  if (!result.empty()) {
    if (!wasComposing) SendMessage(h, WM_IME_STARTCOMPOSITION);
    SendMessage(h, WM_IME_COMPOSITION, CharCode(result), GCS_RESULTSTR);
    for (std::size_t i = 0; i < result.size();) {
      WPARAM ch = CharCode(result, i);
      SendMessage(h, WM_IME_CHAR, ch, 1);
      // A code above 0xFF used a trail byte, so the index moves past both bytes.
      i += ch > 0xFF ? 2 : 1;
    }
  }
  c.comp = inProgress;
  if (!inProgress.empty()) {
    // Sent here only when the result branch above did not already start the composition.
    if (!wasComposing && result.empty()) SendMessage(h, WM_IME_STARTCOMPOSITION);
    c.composer = h;
    SendMessage(h, WM_IME_COMPOSITION, CharCode(inProgress), GCS_COMPSTR);
    // The Korean input method also tells the interim character by itself, after the composition.
    if (IsWindow(h)) SendMessage(h, WM_INTERIM, CharCode(inProgress), 1);
  } else if (wasComposing || !result.empty()) {
    // The composer is cleared before WM_IME_ENDCOMPOSITION, so a handler that calls back into the
    // input method sees it idle.
    c.composer = 0;
    SendMessage(h, WM_IME_ENDCOMPOSITION);
  }
}

// With no composer nothing was ever delivered, so only libhangul's state is reset. External text
// is the composition itself; otherwise the flush returns the unfinished syllable as the result.
void Complete(Context& c) {
  HWND h = c.composer;
  if (!h) {
    hangul_ic_reset(c.ic.get());
    return;
  }
  std::string done = c.external ? c.comp : Cp949Of(hangul_ic_flush(c.ic.get()));
  c.external = false;
  hangul_ic_reset(c.ic.get());
  Deliver(c, h, done, "");
}

// Drops the composition without a result message; the window only hears WM_IME_ENDCOMPOSITION.
void Cancel(Context& c) {
  hangul_ic_reset(c.ic.get());
  c.external = false;
  c.comp.clear();
  if (HWND h = c.composer) {
    c.composer = 0;
    SendMessage(h, WM_IME_ENDCOMPOSITION);
  }
}

bool IsLetter(unsigned ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

}  // namespace

HIMC ImmGetContext(HWND h) {
  Context* c = ContextOf(h);
  return c ? c->himc : 0;
}

bool ImmReleaseContext(HWND h, HIMC imc) { return ByHimc(imc) != nullptr; }

bool ImmGetConversionStatus(HIMC imc, DWORD* conversion, DWORD* sentence) {
  Context* c = ByHimc(imc);
  if (!c) return false;
  if (conversion) *conversion = c->conversion;
  if (sentence) *sentence = c->sentence;
  return true;
}

bool ImmSetConversionStatus(HIMC imc, DWORD conversion, DWORD sentence) {
  Context* c = ByHimc(imc);
  if (!c) return false;
  if ((c->conversion & IME_CMODE_NATIVE) && !(conversion & IME_CMODE_NATIVE)) Complete(*c);
  // True only when the native bit flips, so a change to the sentence mode or other bits does not
  // notify the backend.
  bool switched = (c->conversion ^ conversion) & IME_CMODE_NATIVE;
  c->conversion = conversion;
  c->sentence = sentence;
  if (switched) CurrentBackend().InputModeChanged(c->top, conversion);
  return true;
}

LONG_PTR ImmGetCompositionStringA(HIMC imc, DWORD index, void* buf, DWORD len) {
  Context* c = ByHimc(imc);
  if (!c || index != GCS_COMPSTR) return IMM_ERROR_GENERAL;
  // A size query answers the byte count without a terminator. For example, one syllable answers 2.
  if (len == 0 || !buf) return static_cast<LONG_PTR>(c->comp.size());
  std::size_t n = std::min<std::size_t>(len, c->comp.size());
  c->comp.copy(static_cast<char*>(buf), n);
  return static_cast<LONG_PTR>(n);
}

bool ImmSetCompositionStringA(HIMC imc, DWORD index, const void* comp, DWORD compLen, const void*, DWORD) {
  Context* c = ByHimc(imc);
  if (!c || index != SCS_SETSTR) return false;
  HWND target = GetFocus();
  // When the focus lies outside this context's top-level window, the text goes to the top-level
  // window itself.
  if (!target || GetAncestorTopLevel(target) != c->top) target = c->top;
  // A composition open in another window is finished there before this text starts.
  if (c->composer && c->composer != target) Complete(*c);
  hangul_ic_reset(c->ic.get());
  std::string text = comp ? std::string(static_cast<const char*>(comp), compLen) : std::string();
  c->external = !text.empty();
  // Empty text with nothing open changes nothing. Empty text while composing reaches Deliver,
  // which ends the composition.
  if (text.empty() && !c->composer) return true;
  Deliver(*c, target, "", text);
  return true;
}

bool ImmNotifyIME(HIMC imc, DWORD action, DWORD index, DWORD) {
  Context* c = ByHimc(imc);
  if (!c || action != NI_COMPOSITIONSTR) return false;
  if (index == CPS_COMPLETE) Complete(*c);
  else if (index == CPS_CANCEL) Cancel(*c);
  else return false;
  return true;
}

bool ImmSimulateHotKey(HWND h, DWORD) { return false; }
HWND ImmGetDefaultIMEWnd(HWND) { return 0; }

void ImeSetInstalled(bool installed) { Reg().installed = installed; }

bool ImeProcessChar(HWND h, unsigned ch) {
  Context* c = ContextOf(h);
  if (!c) return false;
  // When the focus has moved, a composition in another window is completed there before this
  // character is handled.
  if (c->composer && c->composer != h) Complete(*c);
  if (!(c->conversion & IME_CMODE_NATIVE)) return false;
  // libhangul does not hold external text, so a letter or Backspace first completes it as a
  // result. Other characters complete it further below.
  if (c->external && (IsLetter(ch) || ch == '\b')) Complete(*c);
  if (ch == '\b') {
    // Backspace with nothing composing is the window's own business.
    if (!c->composer) return false;
    hangul_ic_backspace(c->ic.get());
    Deliver(*c, h, "", Cp949Of(hangul_ic_get_preedit_string(c->ic.get())));
    return true;
  }
  if (!IsLetter(ch)) {
    Complete(*c);
    return false;
  }
  // A false answer from libhangul lets the window handle the character too, while any commit
  // string is still delivered first.
  bool taken = hangul_ic_process(c->ic.get(), static_cast<int>(ch));
  std::string result = Cp949Of(hangul_ic_get_commit_string(c->ic.get()));
  std::string inProgress = Cp949Of(hangul_ic_get_preedit_string(c->ic.get()));
  Deliver(*c, h, result, inProgress);
  return taken;
}

bool ImeProcessKeyDown(HWND h, int vk) {
  if (vk != VK_HANGUL) return false;
  Context* c = ContextOf(h);
  if (!c) return false;
  // Flips only the native bit, through ImmSetConversionStatus, so completion and the backend's
  // notice follow as for any switch.
  ImmSetConversionStatus(c->himc, c->conversion ^ IME_CMODE_NATIVE, c->sentence);
  return true;
}

void ImeComplete(HWND h) {
  Context* c = ContextOf(h);
  // Only the composing window can complete it. Other windows of the same top-level window leave it
  // open.
  if (c && c->composer == h) Complete(*c);
}

}  // namespace kv::win
