// TKvHtml: the small HTML writer of the table export. Every method builds its piece in cHTML and writes
// it at once. Q below is one double quote, CR LF the line end:
//   New(title, file)  <!DOCTYPE HTML PUBLIC Q-//W3C//DTD HTML 4.0//ENQ> CR LF <html> CR LF <head> CR LF
//                     <meta http-equiv=QContent-TypeQ content=Qtext/html; charset=euc-krQ> CR LF
//                     <title>title</title> CR LF <meta name=QgeneratorQ content=QKv.Web charset=ks_c_5601-1987Q>
//                     CR LF </head> CR LF <body bgcolor=QwhiteQ text=QblackQ link=QblueQ vlink=QpurpleQ
//                     alink=QredQ> CR LF
//                     (the page is written in the system's code page, CP949: the first line of the head
//                     declares it, as browsers read it; the generator line names it for the writer's kin)
//   Table(border[, padding])  <TABLE border= QborderQ[ cellpandding = padding ]> CR LF
//   EndTable()        </TABLE> CR LF          Tr() / EndTr()  five blanks <TR> / </TR> CR LF
//   Td(w, h, text, align, color, bgcolor, face)
//                     <td [width = QwQ ][ height = QhQ ] bgcolor = QbgQ  ><p align = QalignQ><font face =QfaceQ
//                     color=QcolorQ >text</font>  </td> CR LF
//   HanJool(n)        n times <P> &nbsp;</P> CR LF       Line()  <p>&nbsp;<hr>&nbsp;</p> CR LF
//   Center() / EndCenter()  <center> CR LF / " </center>"     EndHtml()  </body> CR LF </html>
// In cell and paragraph texts every blank is written as &nbsp;, and the characters that would make the
// text markup (& < > ") as their entities, so a value never turns into live HTML.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/sys/user_file.h"

namespace kv::data {

class TKvHtml {
 public:
  std::string cHTML;
  std::FILE* nFP = nullptr;

  // A file name without a dot gets ".htm"; nothing when the file cannot be created.
  static std::unique_ptr<TKvHtml> New(const std::string& cTitle = "Untitled", const std::string& cFile = "KVHTML.HTM");
  ~TKvHtml();
  void Table(int nBorder = 1, int nPadding = -1);
  void EndTable();
  void EndHtml();
  void Tr();
  void EndTr();
  // nWidth / nHeight below 0: not given. Defaults: text " ", "center", "black", "white", "굴림체".
  void Td(int nWidth = -1, int nHeight = -1, const std::string& cText = " ", const std::string& cAlign = "center",
          const std::string& cColor = "black", const std::string& cBgColor = "white", const std::string& cFace = {});
  void Say(const std::string& cText, const std::string& cAlign = "center", const std::string& cColor = "black",
           const std::string& cBgColor = "white", const std::string& cFace = {}, int nSize = -1, bool lBold = false,
           bool lItalic = false, bool lUnderline = false);
  void HanJool(int n = 1);
  void BinJool(int n = 1) { HanJool(n); }
  void Center();
  void EndCenter();
  void Line();
  // Closes the file; false when a write failed on the way.
  bool Gen();
  void W(const std::string& cText);

 private:
  bool failed_ = false;
  std::unique_ptr<kv::sys::TUserFileWrite> oWrite_;  // the page goes to a scratch file, renamed by Gen
};

// The cell text of the writer: blanks as &nbsp;, markup characters as entities.
std::string HTMLTEXT(const std::string& cText);

}  // namespace kv::data
