// Code 39 and the file helpers (see barcode.h).
#include "results/barcode.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/sys/cp949.h"
#include "platform/sys/user_file.h"

namespace kv::results {

namespace fs = std::filesystem;

namespace {

// A character's position in kSet selects its pattern in kPatterns, so both must keep the same
// order; kSet holds '*', but the check order below does not.
constexpr std::string_view kSet = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";

// The nine elements of each character, bar first, 'w' wide and 'n' narrow, in the order of kSet.
constexpr std::array<std::string_view, 44> kPatterns = {
    "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn", "nnnwnnwnw", "wnnwnnwnn",
    "nnwwnnwnn", "nnnwwnwnn",  // 1-9, 0
    "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw", "wnnnwwnnn", "nnwnwwnnn", "nnnnnwwnw", "wnnnnwwnn",
    "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww", "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww", "wnnnwnnwn", "nnwnwnnwn",
    "nnnnnnwww", "wnnnnnwwn", "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw", "wwwnnnnnn", "nwnnwnnnw",
    "wwnnwnnnn", "nwwnwnnnn",  // A-Z
    "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnnwnwnn", "nwnwnwnnn", "nwnwnnnwn", "nwnnnwnwn", "nnnwnwnwn",
};

// The standard check values: 0-9, A-Z, then - . space $ / + %.
int CheckValue(char c) {
  // A character's position in this order is its check value: '0' is 0, 'A' is 10 and '%' is 42;
  // any character outside the order gives -1.
  constexpr std::string_view order = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
  const std::size_t at = order.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string Modules(char c) {
  const std::size_t at = kSet.find(c);
  if (at == std::string_view::npos) return "";
  std::string out;
  // Even-numbered elements are bars ('1') and odd ones are spaces ('0'); a wide element gives
  // three modules and a narrow one gives one, so a pattern starting "wn" begins "1110".
  for (std::size_t i = 0; i < 9; ++i) out += std::string(kPatterns[at][i] == 'w' ? 3 : 1, i % 2 == 0 ? '1' : '0');
  // The trailing '0' is the one-module gap before the next character.
  return out + "0";
}

}  // namespace

std::string CODE39MODULES(const std::string& cText, bool lCheck) {
  std::string text;
  // The text is cut to 32 bytes before it is upper-cased.
  for (char c : cText.substr(0, 32)) text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string out = Modules('*');
  int sum = 0;
  for (char c : text) {
    // A "*" inside the text would read as the end of the symbol: it is left out like any character
    // outside the set.
    if (c == '*') continue;
    const std::string m = Modules(c);
    if (m.empty()) continue;
    out += m;
    // Only characters that were actually drawn add to the check sum.
    sum += CheckValue(c);
  }
  if (lCheck) {
    constexpr std::string_view order = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    // For "A1" the sum is 10 + 1 = 11, and order[11] is 'B'.
    out += Modules(order[static_cast<std::size_t>(sum % 43)]);
  }
  return out + Modules('*');
}

void KV_3OF9(int nRow, int nCol, const std::string& cText, TPrinter& oPrn, bool lCheck, COLORREF nColor,
             bool lHorizontal, double nBarWidth, double nHeight) {
  if (!oPrn.hDCOut) return;
  // Ten times pixels per millimetre of device size gives pixels per centimetre; the result is 0
  // when the device reports no size.
  const double pxPerCmH = oPrn.nHorzSize() > 0 ? 10.0 * oPrn.nHorzRes() / oPrn.nHorzSize() : 0;
  const double pxPerCmV = oPrn.nVertSize() > 0 ? 10.0 * oPrn.nVertRes() / oPrn.nVertSize() : 0;
  // At 236 pixels per cm, the default 0.025 cm module rounds to 6 pixels; a module or bar that
  // rounds to 0 makes the function return without drawing.
  const int module = static_cast<int>(std::lround(nBarWidth * (lHorizontal ? pxPerCmH : pxPerCmV)));
  const int bar = static_cast<int>(std::lround(nHeight * (lHorizontal ? pxPerCmV : pxPerCmH)));
  if (module <= 0 || bar <= 0) return;
  HBRUSH brush = gdi::CreateSolidBrush(nColor);
  int x = nCol, y = nRow;
  for (char m : CODE39MODULES(cText, lCheck)) {
    // The position moves one module before each module is tested, and only '1' modules are
    // painted.
    if (lHorizontal) x += module;
    else y += module;
    if (m != '1') continue;
    if (lHorizontal) oPrn.FillRect(y, x, y + bar, x + module, brush);
    else oPrn.FillRect(y, x, y + module, x + bar, brush);
  }
  gdi::DeleteObject(brush);
}

bool KV_COPY32(const std::string& cSource, const std::string& cTarget) {
  std::error_code ec;
  const std::string to = kv::sys::Cp949ToUtf8(cTarget);
  // A target its owner made read-only is replaced too, and the copy can be written again.
  if (fs::exists(to, ec)) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  if (kv::sys::CopyUserFile(kv::sys::Cp949ToUtf8(cSource), to) != 0) return false;
  // The owner permissions are added again so that the copy itself stays writable; errors collected
  // in ec are ignored, and only the copy result decides the return value.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return true;
}

void KVMETACLS() {
  // These are relative names, so the files are those of the current folder; a missing file is not
  // reported.
  std::remove("Kv_Tmpx1.emf");
  std::remove("Kv_Tmpx2.emf");
}

bool KV_COPYFILE(const std::string& cSource, const std::string& cTarget) {
  return kv::sys::CopyUserFile(kv::sys::Cp949ToUtf8(cSource), kv::sys::Cp949ToUtf8(cTarget)) == 0;
}

// The name is converted from CP949 to UTF-8, and the result is true only when remove reports
// success.
bool KV_DELFILE(const std::string& cFile) { return std::remove(kv::sys::Cp949ToUtf8(cFile).c_str()) == 0; }

}  // namespace kv::results
