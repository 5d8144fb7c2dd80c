// The scanner of a sheet part's markup: the elements, attributes, text, CDATA sections, comments and
// processing instructions of XML 1.0 as a workbook's sheet holds them, in UTF-8, fed in pieces as the part
// inflates. Elements with their r, t and s attributes and the text inside them go to its sink (the sheet
// walk, xl_sheet_walk.h); the plainest cells are read in one go. What it refuses is listed at TSheetScanner.
#include "platform/ole/xl_markup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/ole/utf8_append.h"

namespace kv::ole::xl::detail {
namespace {

// The bytes of markup by what they may be: the first of a name, in a name, text that needs no second look
// (ASCII that is neither a control character nor a reference's '&'; in an attribute's value, where a Tab or
// line end reads as a blank, not those either, and the value's run stops at its quotes and at '<').
struct TByteKinds {
  bool nameStart[256] = {}, name[256] = {}, plain[256] = {}, value[256] = {}, textRun[256] = {};
  constexpr TByteKinds() {
    for (int c = 0; c < 256; ++c) {
      nameStart[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
      name[c] = nameStart[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
      plain[c] = (c >= 0x20 && c < 0x80 && c != '&') || c == '\t' || c == '\n';
      value[c] = c >= 0x20 && c < 0x80 && c != '&' && c != '"' && c != '\'' && c != '<';
      textRun[c] = plain[c] && c != '<';
    }
  }
};
constexpr TByteKinds kByteKinds;
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Past the run of bytes of `kind` from `at`, at most to `end`: four bytes a step while four are at hand.
const char* RunOf(const char* at, const char* end, const bool (&kind)[256]) {
  for (; end - at >= 4; at += 4) {
    if (!kind[static_cast<unsigned char>(at[0])]) return at;
    if (!kind[static_cast<unsigned char>(at[1])]) return at + 1;
    if (!kind[static_cast<unsigned char>(at[2])]) return at + 2;
    if (!kind[static_cast<unsigned char>(at[3])]) return at + 3;
  }
  while (at < end && kind[static_cast<unsigned char>(*at)]) ++at;
  return at;
}
bool NameStart(char c) { return kByteKinds.nameStart[static_cast<unsigned char>(c)]; }
bool NameChar(char c) { return kByteKinds.name[static_cast<unsigned char>(c)]; }
std::string_view LocalOf(const char* b, const char* e) {
  const char* l = b;
  for (const char* p = b; p < e; ++p)
    if (*p == ':') l = p + 1;
  return {l, static_cast<size_t>(e - l)};
}
// The characters XML allows in a document.
bool XmlChar(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}
// A reference's name and its ';' lie within this many bytes of its '&'.
constexpr size_t kMaxReference = 32;

}  // namespace

TEl ElementOf(std::string_view l) {
  switch (l.size()) {
    case 1: return l[0] == 'c' ? TEl::C : l[0] == 'v' ? TEl::V : l[0] == 'f' ? TEl::F : l[0] == 't' ? TEl::T : TEl::Other;
    case 2: return l == "is" ? TEl::Is : TEl::Other;
    case 3: return l == "row" ? TEl::Row : TEl::Other;
    default: return TEl::Other;
  }
}

bool TSheetScanner::Feed(const char* data, size_t n) {
  if (bad_ || !walk_.why.empty()) return false;
  if (!pending_.empty() && pending_[0] == '<' && !std::memchr(data, '>', n)) {
    pending_.append(data, n);  // markup waiting ends at a '>': nothing to read again before one comes
    n = 0;
  }
  // What waited is read with as little of the piece after it as completes it (taken in doubling steps), and the
  // rest of the piece where it lies, never copied.
  while (!pending_.empty() && n > 0) {
    const size_t waited = pending_.size();
    const size_t take = std::min(n, std::max<size_t>(waited, 4096));
    pending_.append(data, take);
    const size_t used = Scan(pending_.data(), pending_.data() + pending_.size(), false);
    if (bad_ || !walk_.why.empty()) return false;
    if (used >= waited) {
      data += used - waited;
      n -= used - waited;
      pending_.clear();
      break;
    }
    pending_.erase(0, used);
    data += take;
    n -= take;
  }
  if (pending_.empty() && n > 0) {
    const size_t used = Scan(data, data + n, false);
    pending_.assign(data + used, n - used);
  }
  // What waits for the next piece is one tag, comment or section, or the end of a text.
  if (pending_.size() > kMaxMarkupBytes) bad_ = true;
  return !bad_ && walk_.why.empty();
}

bool TSheetScanner::Finish() {
  if (bad_ || !walk_.why.empty()) return false;
  const size_t used = Scan(pending_.data(), pending_.data() + pending_.size(), true);
  if (used != pending_.size() || !open_.empty() || !rootDone_) bad_ = true;
  return !bad_ && walk_.why.empty();
}

size_t TSheetScanner::Scan(const char* const b, const char* const e, bool last) {
  const char* p = b;
  if (!begun_) {
    // A byte order mark may begin the part.
    if (e - p < 3 && !last) return 0;
    if (e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    begun_ = true;
  }
  while (p < e && !bad_ && walk_.why.empty()) {
    if (*p != '<') {
      // A cell's text is mostly short: the first bytes are looked at here, the rest by memchr.
      const char* lt = p + 1;
      const char* near = e - p > 32 ? p + 32 : e;
      while (lt < near && *lt != '<') ++lt;
      if (lt == near) lt = static_cast<const char*>(std::memchr(lt, '<', static_cast<size_t>(e - lt)));
      const char* stop = lt ? lt : last ? e : TextCut(p, e);
      if (stop > p && !TextRun(p, stop, false)) break;
      p = stop;
      if (!lt) break;
      continue;
    }
    const char* past = e - p > 2 && p[1] == 'c' ? QuickCell(p, e) : nullptr;
    if (!past) past = Markup(p, e, last);
    if (!past) break;
    p = past;
  }
  return static_cast<size_t>(p - b);
}

// Most of a sheet is cells such as <c r="B2" s="1"><v>36527</v></c> or <c r="A2" t="inlineStr"><is><t>name
// </t></is></c>. A cell of a row in that plainest form (unprefixed names, each attribute after one blank, its
// value in double quotes of printable ASCII but '&', then nothing, a value, or an inline text of printable
// ASCII, Tab or line feed but '&', all within a few kilobytes at hand) is given to the walk here in one call,
// which takes it as the general reading's elements one by one; anything else (nullptr) is left to the general
// reading, nothing done. It saves the general reading's dispatch and its stack of open elements on every cell.
const char* TSheetScanner::QuickCell(const char* p, const char* e) {
  if (open_.empty() || open_.back().el != TEl::Row) return nullptr;
  const char* const end = e - p > 4096 ? p + 4096 : e;
  const char* q = p + 2;
  TCellAttrs attrs;
  while (q < end && *q == ' ') {
    const char* name = ++q;
    while (q < end && ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) ++q;
    if (q == name || end - q < 2 || q[0] != '=' || q[1] != '"') return nullptr;
    const bool oneLetter = q - name == 1;
    const char* valB = q + 2;
    const char* valE = RunOf(valB, end, kByteKinds.value);
    if (valE == end || *valE != '"') return nullptr;
    q = valE + 1;
    // As the general reading: the first of each of r, t and s; other attributes are not read.
    std::string_view* value = !oneLetter ? nullptr : *name == 'r' ? &attrs.r : *name == 't' ? &attrs.t : *name == 's' ? &attrs.s : nullptr;
    if (value && !value->data()) *value = std::string_view(valB, static_cast<size_t>(valE - valB));
  }
  if (q == end) return nullptr;
  // What follows the start tag: "/>", or ">" and the content and "</c>".
  auto opens = [&](const char* at, std::string_view with) {
    return static_cast<size_t>(end - at) >= with.size() && std::memcmp(at, with.data(), with.size()) == 0;
  };
  // A text of plain bytes up to the '<' that ends it.
  auto text = [&](const char* at) -> const char* {
    at = RunOf(at, end, kByteKinds.textRun);
    return at < end && *at == '<' ? at : nullptr;
  };
  if (const size_t empty = opens(q, "/>") ? 2 : opens(q, "></c>") ? 5 : 0) {
    walk_.PlainCell(attrs, TEl::Other, nullptr, 0);
    return q + empty;
  }
  if (*q != '>') return nullptr;
  ++q;
  if (opens(q, "<v>")) {
    const char* t = text(q + 3);
    if (!t || !opens(t, "</v></c>")) return nullptr;
    walk_.PlainCell(attrs, TEl::V, q + 3, static_cast<size_t>(t - q - 3));
    return t + 8;
  }
  if (opens(q, "<is><t>")) {
    const char* t = text(q + 7);
    if (!t || !opens(t, "</t></is></c>")) return nullptr;
    walk_.PlainCell(attrs, TEl::T, q + 7, static_cast<size_t>(t - q - 7));
    return t + 13;
  }
  return nullptr;
}

const char* TSheetScanner::TextCut(const char* b, const char* e) {
  const char* cut = e;
  for (const char* q = e; q > b && e - q < static_cast<ptrdiff_t>(kMaxReference);) {
    --q;
    if (*q == ';') break;
    if (*q == '&') {
      cut = q;
      break;
    }
  }
  for (int k = 1; k <= 3 && cut - k >= b; ++k) {
    const auto c = static_cast<unsigned char>(cut[-k]);
    if ((c & 0xC0) == 0x80) continue;
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (len > k) cut -= k;
    break;
  }
  if (cut > b && cut[-1] == '\r') --cut;
  return cut;
}

bool TSheetScanner::CheckText(const char* b, const char* e, bool& plain) {
  plain = true;
  for (const char* p = b; p < e;) {
    while (p < e && kByteKinds.plain[static_cast<unsigned char>(*p)]) ++p;
    if (p == e) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (c < 0x20) {
        if (c == '\r') plain = false;
        else if (c != '\t' && c != '\n') return false;
      } else if (c == '&') {
        plain = false;
      }
      ++p;
      continue;
    }
    // One UTF-8 character, shortest form, no surrogate, at most U+10FFFF, never U+FFFE or U+FFFF.
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || e - p < len) return false;
    const auto c1 = static_cast<unsigned char>(p[1]);
    if ((c1 & 0xC0) != 0x80) return false;
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
      return false;
    for (int k = 2; k < len; ++k)
      if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80) return false;
    if (c == 0xEF && c1 == 0xBF && static_cast<unsigned char>(p[2]) >= 0xBE) return false;
    p += len;
  }
  return true;
}

bool TSheetScanner::Decode(const char* b, const char* e, std::string& out, bool attr) {
  out.clear();
  for (const char* p = b; p < e;) {
    const char c = *p;
    if (c == '&') {
      const char* end = static_cast<const char*>(std::memchr(p + 1, ';', std::min<size_t>(static_cast<size_t>(e - p - 1), kMaxReference)));
      if (!end) return false;
      const std::string_view name(p + 1, static_cast<size_t>(end - p - 1));
      if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && name[1] == 'x';
        const size_t from = hex ? 2 : 1;
        if (name.size() <= from) return false;
        uint32_t cp = 0;
        for (size_t i = from; i < name.size(); ++i) {
          const char d = name[i];
          uint32_t v;
          if (d >= '0' && d <= '9') v = static_cast<uint32_t>(d - '0');
          else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') v = static_cast<uint32_t>((d | 0x20) - 'a' + 10);
          else return false;
          cp = cp * (hex ? 16 : 10) + v;
          if (cp > 0x10FFFF) return false;
        }
        if (!XmlChar(cp)) return false;
        AppendUtf8(out, cp);
      } else if (name == "amp") {
        out.push_back('&');
      } else if (name == "lt") {
        out.push_back('<');
      } else if (name == "gt") {
        out.push_back('>');
      } else if (name == "quot") {
        out.push_back('"');
      } else if (name == "apos") {
        out.push_back('\'');
      } else {
        return false;  // no other entity is declared: a sheet has no document type
      }
      p = end + 1;
    } else if (c == '\r') {
      // A line end is a line feed, whatever wrote it; in an attribute's value, a blank.
      out.push_back(attr ? ' ' : '\n');
      p += p + 1 < e && p[1] == '\n' ? 2 : 1;
    } else {
      out.push_back(attr && (c == '\t' || c == '\n') ? ' ' : c);
      ++p;
    }
  }
  return true;
}

bool TSheetScanner::TextRun(const char* b, const char* e, bool raw) {
  if (open_.empty()) {
    // Beside the root only white space.
    for (const char* p = b; p < e; ++p)
      if (!IsBlank(*p)) return !(bad_ = true);
    return true;
  }
  if (!walk_.WantsText()) return true;
  bool plain = true;
  if (!CheckText(b, e, plain)) return !(bad_ = true);
  if (plain) {
    walk_.Text(b, static_cast<size_t>(e - b));
    return true;
  }
  if (raw) {
    // A section's text is as written but for its line ends.
    text_.clear();
    for (const char* p = b; p < e; ++p) {
      if (*p != '\r') text_.push_back(*p);
      else if (p + 1 >= e || p[1] != '\n') text_.push_back('\n');
    }
  } else if (!Decode(b, e, text_, false)) {
    return !(bad_ = true);
  }
  walk_.Text(text_.data(), text_.size());
  return true;
}

const char* TSheetScanner::Markup(const char* p, const char* e, bool last) {
  const size_t have = static_cast<size_t>(e - p);
  auto opens = [&](std::string_view with) { return have >= with.size() && std::memcmp(p, with.data(), with.size()) == 0; };
  auto until = [&](size_t from, std::string_view end) -> const char* {
    const std::string_view rest(p + from, have - from);
    const size_t at = rest.find(end);
    return at == std::string_view::npos ? nullptr : p + from + at + end.size();
  };
  const char* past = nullptr;
  if (have >= 2 && NameStart(p[1])) {
    past = StartTag(p, e);
  } else if (have >= 2 && p[1] == '/') {
    past = EndTag(p, e);
  } else if (have >= 2 && p[1] == '?') {
    past = until(2, "?>");
  } else if (opens("<!--")) {
    past = until(4, "-->");
  } else if (opens("<![CDATA[")) {
    if (open_.empty()) return Fail();
    past = until(9, "]]>");
    if (past && !TextRun(p + 9, past - 3, true)) return nullptr;
  } else if (have >= 2 && p[1] == '!') {
    // A document type or anything else after "<!" that a sheet never holds (or the start of a comment or
    // section still coming).
    const std::string_view begun(p, have);
    if (have >= 9 || (std::string_view("<![CDATA[").substr(0, have) != begun && std::string_view("<!--").substr(0, std::min<size_t>(have, 4)) != begun))
      return Fail();
  } else if (have >= 2) {
    past = StartTag(p, e);
  }
  if (!past && !bad_ && last) return Fail();
  // The same bound however the markup came in pieces.
  if (past && static_cast<size_t>(past - p) > kMaxMarkupBytes) return Fail();
  return past;
}

const char* TSheetScanner::StartTag(const char* p, const char* e) {
  const char* q = p + 1;
  if (!NameStart(*q)) return Fail();
  while (q < e && NameChar(*q)) ++q;
  if (q == e) return nullptr;
  const char *nameB = p + 1, *nameE = q;
  const TEl el = ElementOf(LocalOf(nameB, nameE));
  const bool wanted = el == TEl::Row || el == TEl::C;
  TCellAttrs attrs;
  bool closes = false;
  for (;;) {
    const char* blank = q;
    while (q < e && IsBlank(*q)) ++q;
    if (q == e) return nullptr;
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 == e) return nullptr;
      if (q[1] != '>') return Fail();
      q += 2;
      closes = true;
      break;
    }
    if (q == blank || !NameStart(*q)) return Fail();
    const char* attrB = q;
    while (q < e && NameChar(*q)) ++q;
    const char* attrE = q;
    while (q < e && IsBlank(*q)) ++q;
    if (q == e) return nullptr;
    if (*q != '=') return Fail();
    ++q;
    while (q < e && IsBlank(*q)) ++q;
    if (q == e) return nullptr;
    if (*q != '"' && *q != '\'') return Fail();
    const char quote = *q;
    const char* valB = q + 1;
    const char* valE = valB;
    // The run of printable ASCII but '&', quotes and '<' goes first: such a value stands as it is written.
    while (valE < e && kByteKinds.value[static_cast<unsigned char>(*valE)]) ++valE;
    const bool blankValue = valE == e || *valE == quote;
    while (valE < e && *valE != quote && *valE != '<') ++valE;
    if (valE == e) return nullptr;
    if (*valE == '<') return Fail();
    q = valE + 1;
    if (!wanted) continue;
    const std::string_view local = LocalOf(attrB, attrE);
    if (local.size() != 1) continue;
    const int slot = local[0] == 'r' ? 0 : local[0] == 't' ? 1 : local[0] == 's' ? 2 : -1;
    std::string_view& value = slot == 0 ? attrs.r : slot == 1 ? attrs.t : attrs.s;
    if (slot < 0 || value.data()) continue;
    value = std::string_view(valB, static_cast<size_t>(valE - valB));
    if (blankValue) continue;
    bool plain = true;
    if (!CheckText(valB, valE, plain)) return Fail();
    if (!plain || std::find_if(valB, valE, [](char c) { return c == '\t' || c == '\n'; }) != valE) {
      if (!Decode(valB, valE, attr_[slot], true)) return Fail();
      value = std::string_view(attr_[slot].data(), attr_[slot].size());
    }
  }
  if (open_.empty() && rootDone_) return Fail();  // a second root
  if (closes) {
    if (open_.empty()) rootDone_ = true;
    walk_.Start(el, attrs);
    walk_.End(el);
  } else {
    open_.push_back({names_.size(), el});
    names_.append(nameB, static_cast<size_t>(nameE - nameB));
    walk_.Start(el, attrs);
  }
  return q;
}

const char* TSheetScanner::EndTag(const char* p, const char* e) {
  const char* q = p + 2;
  if (q == e) return nullptr;
  if (!NameStart(*q)) return Fail();
  while (q < e && NameChar(*q)) ++q;
  const std::string_view name(p + 2, static_cast<size_t>(q - p - 2));
  while (q < e && IsBlank(*q)) ++q;
  if (q == e) return nullptr;
  if (*q != '>' || open_.empty() || names_.size() - open_.back().at != name.size()) return Fail();
  // Names are short: compared here rather than by a library call.
  for (size_t i = 0; i < name.size(); ++i)
    if (names_[open_.back().at + i] != name[i]) return Fail();
  const TEl el = open_.back().el;
  names_.resize(open_.back().at);
  open_.pop_back();
  if (open_.empty()) rootDone_ = true;
  walk_.End(el);
  return q + 1;
}


}  // namespace kv::ole::xl::detail
