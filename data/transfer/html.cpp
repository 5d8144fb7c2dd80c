// The HTML writer of the table export (texts in html.h).
#include "data/transfer/html.h"

#include "platform/sys/cp949.h"

namespace kv::data {
namespace {

const char* kCrLf = "\r\n";
// Wraps a value in double quotes exactly as it stands; nothing inside it is escaped.
std::string Q(const std::string& s) { return "\"" + s + "\""; }
// The font face Td and Say use when given none, turned into the system's code page by KO.
std::string DefaultFace() { return kv::sys::KO("굴림체"); }

}  // namespace

std::string HTMLTEXT(const std::string& cText) {
  std::string out;
  for (size_t i = 0; i < cText.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cText[i]);
    // A CP949 lead byte with a byte after it is copied together with that byte, so the pair passes
    // through unchanged. A lead byte at the very end falls to the switch and is copied alone.
    if (kv::sys::IsCp949LeadByte(c) && i + 1 < cText.size()) {
      out.push_back(cText[i]);
      out.push_back(cText[++i]);  // a trail byte is never markup
      continue;
    }
    // For example, "a<b c" becomes "a&lt;b&nbsp;c".
    switch (c) {
      case ' ': out += "&nbsp;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::unique_ptr<TKvHtml> TKvHtml::New(const std::string& cTitle, const std::string& cFileIn) {
  std::string cFile = cFileIn;
  // The dot is looked for in the name's UTF-8 form. "report" becomes "report.htm", while "a.txt"
  // is kept as it is.
  if (kv::sys::Cp949ToUtf8(cFile).find('.') == std::string::npos) cFile += ".htm";
  std::unique_ptr<TKvHtml> h(new TKvHtml());
  h->oWrite_ = std::make_unique<kv::sys::TUserFileWrite>(kv::sys::NativeName(cFile));
  // When Begin fails or no stream comes back, the writer is dropped with the object and the caller
  // gets nullptr.
  if (h->oWrite_->Begin() != 0 || !(h->nFP = h->oWrite_->Stream())) return nullptr;
  h->cHTML = std::string("<!DOCTYPE HTML PUBLIC ") + Q("-//W3C//DTD HTML 4.0//EN") + ">" + kCrLf + "<html>" + kCrLf +
             "<head>" + kCrLf + "<meta http-equiv=" + Q("Content-Type") + " content=" + Q("text/html; charset=euc-kr") +
             ">" + kCrLf + "<title>" + cTitle + "</title>" + kCrLf + "<meta name=" + Q("generator") +
             " content=" + Q("Kv.Web charset=ks_c_5601-1987") + ">" + kCrLf + "</head>" + kCrLf + "<body bgcolor=" +
             Q("white") + " text=" + Q("black") + " link=" + Q("blue") + " vlink=" + Q("purple") + " alink=" +
             Q("red") + ">" + kCrLf;
  // A failed write of the head is only recorded in failed_, and Gen reports it.
  h->W(h->cHTML);
  return h;
}

TKvHtml::~TKvHtml() = default;  // a page never finished leaves the old file (oWrite_ removes its scratch)

void TKvHtml::W(const std::string& cText) {
  // Once Gen has cleared nFP, W writes nothing. A short write sets failed_, and it stays set for
  // every later write.
  if (nFP && std::fwrite(cText.data(), 1, cText.size(), nFP) != cText.size()) failed_ = true;
}

void TKvHtml::Table(int nBorder, int nPadding) {
  cHTML = "<TABLE border= " + Q(std::to_string(nBorder));
  // The padding attribute is written only when nPadding is 0 or more; the default of -1 leaves it
  // out.
  if (nPadding >= 0) cHTML += " cellpandding = " + std::to_string(nPadding) + " ";
  cHTML += std::string(">") + kCrLf;
  W(cHTML);
}

void TKvHtml::EndTable() { W(cHTML = std::string("</TABLE>") + kCrLf); }
void TKvHtml::Tr() { W(cHTML = std::string("     <TR>") + kCrLf); }
void TKvHtml::EndTr() { W(cHTML = std::string("     </TR>") + kCrLf); }

void TKvHtml::Td(int nWidth, int nHeight, const std::string& cText, const std::string& cAlign,
                 const std::string& cColor, const std::string& cBgColor, const std::string& cFace) {
  cHTML = "<td ";
  // A negative width or height is left out, so Td(120) writes only width = "120".
  if (nWidth >= 0) cHTML += "width = " + Q(std::to_string(nWidth)) + " ";
  if (nHeight >= 0) cHTML += " height = " + Q(std::to_string(nHeight)) + " ";
  cHTML += " bgcolor = " + Q(cBgColor) + " ";
  cHTML += " >";
  cHTML += "<p";
  cHTML += " align = " + Q(cAlign) + ">";
  cHTML += "<font ";
  cHTML += "face =" + Q(cFace.empty() ? DefaultFace() : cFace) + " color=" + Q(cColor) + " " + ">";
  // An empty text is written as one blank, which becomes &nbsp;, so the cell still shows.
  cHTML += HTMLTEXT(cText.empty() ? " " : cText);
  cHTML += "</font> ";
  cHTML += " </td>";
  cHTML += kCrLf;
  W(cHTML);
}

void TKvHtml::Say(const std::string& cText, const std::string& cAlign, const std::string& cColor,
                  const std::string& cBgColor, const std::string& cFace, int nSize, bool lBold, bool lItalic,
                  bool lUnderline) {
  (void)cBgColor;
  cHTML = "<p align = " + Q(cAlign) + "><font face =" + Q(cFace.empty() ? DefaultFace() : cFace);
  if (nSize >= 0) cHTML += "size = " + Q(std::to_string(nSize)) + " ";
  cHTML += " color=" + Q(cColor) + " >";
  if (lBold) cHTML += "<B>";
  if (lItalic) cHTML += "<I>";
  if (lUnderline) cHTML += "<U>";
  cHTML += HTMLTEXT(cText.empty() ? " " : cText);
  if (lBold) cHTML += "</B>";
  if (lItalic) cHTML += "</I>";
  if (lUnderline) cHTML += "</U>";
  cHTML += std::string("</font> ") + " </td>" + kCrLf;
  W(cHTML);
}

void TKvHtml::HanJool(int n) {
  cHTML.clear();
  // With n of 0 or less, cHTML stays empty and W writes nothing.
  for (int i = 0; i < n; ++i) cHTML += std::string("<P> &nbsp;</P>") + kCrLf;
  W(cHTML);
}

void TKvHtml::Center() { W(cHTML = std::string("<center>") + kCrLf); }
// Unlike the other closers, this one ends without CR LF.
void TKvHtml::EndCenter() { W(cHTML = " </center>"); }
void TKvHtml::Line() { W(cHTML = std::string("<p>&nbsp;<hr>&nbsp;</p>") + kCrLf); }
void TKvHtml::EndHtml() { W(cHTML = std::string("</body>") + kCrLf + "</html>"); }

bool TKvHtml::Gen() {
  if (!nFP) return false;
  // nFP is cleared before the commit, so any later W, and any second Gen call, does nothing.
  nFP = nullptr;
  // A write that failed earlier skips the commit, so the scratch file never replaces the target.
  if (failed_ || oWrite_->Commit() != 0) failed_ = true;
  oWrite_.reset();
  return !failed_;
}

}  // namespace kv::data
