// Reading the resource text into a resource module, and the table of loaded modules.
//
// The text is UTF-8; every caption, control text, menu text and string becomes CP949 as it is read.
// `//` starts a comment to the end of the line. Blocks open with BEGIN or `{` and close with END or `}`.
//
//   DIALOG name x, y, cx, cy                  dialog units of the template's font
//     STYLE expr   EXSTYLE expr   CAPTION "text"   FONT points, "face"   CLASS "class"   MENU name
//   BEGIN
//     CONTROL "text", id, "class", style-expr, x, y, cx, cy [, exstyle-expr]
//     A caption or a control's text may be a pair "Korean" | "English": the dialog shows the member of the
//     interface language (SetTemplateLanguage); a single text is shown in both.
//     LTEXT|CTEXT|RTEXT|PUSHBUTTON|DEFPUSHBUTTON|GROUPBOX|AUTOCHECKBOX|AUTORADIOBUTTON
//                    "text", id, x, y, cx, cy [, style-expr]
//     EDITTEXT|LISTBOX|COMBOBOX  id, x, y, cx, cy [, style-expr]
//   END
//   MENU name BEGIN  POPUP "text" BEGIN ... END   MENUITEM "text", id [, GRAYED|CHECKED|...]
//                    MENUITEM SEPARATOR  END
//     An item may show a bitmap of the module instead of a text: MENUITEM BITMAP name, id [, options] and
//     POPUP BITMAP name [, options] BEGIN ... END (our addition: RC has no way to say this).
//     Keywords are matched as words, so an item whose text is "Bitmap" in quotes is an ordinary item.
//   STRINGTABLE name BEGIN  id, "text"  ...  END
//   BITMAP name "file.bmp"     ICON name "file.bmp"     CURSOR name "file.bmp" [, hotX, hotY]
//
// A line `#line N "file"` (written by the build when it joins several sources into korvex.res) says that the
// next line is line N of that source, so errors name the file a person edits.
// A style expression joins numbers and style names with `|`; `NOT name` takes bits away, as RC does.
// Ids are numbers or IDOK, IDCANCEL, IDC_STATIC (65535); -1 is 65535. Every control gets WS_CHILD and
// WS_VISIBLE; the short forms add the styles RC gives them.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/sys/cp949.h"
#include "platform/win/res.h"

namespace kv::win {

// The message reads "file:line: what", the form LoadResourceFile passes on as its error.
ResourceError::ResourceError(std::string f, int l, const std::string& what)
    : std::runtime_error(f + ":" + std::to_string(l) + ": " + what), file(std::move(f)), line(l) {}

namespace {

// Menu flag bits that the parser ORs into MenuTemplateItem.flags.
constexpr DWORD kMF_GRAYED = 0x1, kMF_DISABLED = 0x2, kMF_BITMAP = 0x4, kMF_CHECKED = 0x8, kMF_POPUP = 0x10,
                kMF_MENUBARBREAK = 0x20, kMF_MENUBREAK = 0x40, kMF_OWNERDRAW = 0x100, kMF_SEPARATOR = 0x800,
                kMF_HELP = 0x4000;
constexpr DWORD kDS_SETFONT = 0x40;

struct StyleName {
  const char* name;
  DWORD value;
};
// Searched one entry after another by LookupStyleName. Some names share a value (WS_GROUP and
// WS_MINIMIZEBOX are both 0x00020000), so a style number cannot be turned back into a single name.
constexpr StyleName kStyles[] = {
    {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_TOPMOST", 0x8}, {"WS_EX_ACCEPTFILES", 0x10},
    {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100},
    {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_CONTROLPARENT", 0x10000},
    {"WS_EX_STATICEDGE", 0x20000},
    {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_3DLOOK", 0x4},
    {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CONTEXTHELP", 0x2000},
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_AUTORADIOBUTTON", 0x9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_BITMAP", 0x80},
    {"BS_MULTILINE", 0x2000},
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000}, {"ES_NUMBER", 0x2000},
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_BITMAP", 0xE},
    {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80},
    {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_STANDARD", 0x00A00003},
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_SORT", 0x100},
    {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
    {"CBS_UPPERCASE", 0x2000},
    {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1},
};

// Only ASCII letters change; every other byte, multi-byte UTF-8 included, passes as it is.
std::string ResUpper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Numbered names are found however they were written: "#12", "12" and "012" are one name.
std::string Key(std::string_view name) {
  std::string_view n = name;
  if (!n.empty() && n[0] == '#') n.remove_prefix(1);
  if (!n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::size_t i = 0;
    while (i + 1 < n.size() && n[i] == '0') ++i;
    return "#" + std::string(n.substr(i));
  }
  return ResUpper(name);
}

struct Token {
  enum Kind { End, Word, String, Punct } kind = End;
  std::string text;
  int line = 0;
};

// Keeps one token of lookahead in tok_. The constructor reads the first token; each helper checks
// tok_, consumes it and calls Next. Every error throws ResourceError with the current token's line
// unless another line is given.
class Parser {
 public:
  Parser(std::string_view text, std::string file, std::string baseDir)
      : src_(text), file_(std::move(file)), base_(std::move(baseDir)) {
    Next();
  }

  // Each resource starts with a keyword, read in any case, followed by its own syntax. The
  // keyword's line is kept so that a duplicate is reported where the resource begins.
  std::shared_ptr<ResourceModule> Run() {
    auto mod = std::make_shared<ResourceModule>();
    mod->file = file_;
    while (tok_.kind != Token::End) {
      if (tok_.kind != Token::Word) Fail("a resource keyword expected, found '" + tok_.text + "'");
      std::string kw = ResUpper(tok_.text);
      int line = tok_.line;
      Next();
      if (kw == "DIALOG" || kw == "DIALOGEX") {
        DlgTemplate d = Dialog(line);
        Put(mod->dialogs, d.name, std::move(d), line, "dialog");
      } else if (kw == "MENU") {
        std::string name = Name();
        Put(mod->menus, name, MenuBlock(), line, "menu");
      } else if (kw == "STRINGTABLE") {
        std::string name = Name();
        Put(mod->stringLists, name, Strings(), line, "string list");
      } else if (kw == "BITMAP" || kw == "ICON") {
        std::string name = Name();
        std::string path = Path(Str("a file name"));
        Put(kw == "BITMAP" ? mod->bitmaps : mod->icons, name, std::move(path), line,
            kw == "BITMAP" ? "bitmap" : "icon");
      } else if (kw == "CURSOR") {
        std::string name = Name();
        CursorResource c;
        c.path = Path(Str("a file name"));
        if (Accept(",")) {
          c.hotSpot.x = Number();
          Expect(",");
          c.hotSpot.y = Number();
        }
        Put(mod->cursors, name, std::move(c), line, "cursor");
      } else {
        Fail("unknown resource keyword '" + kw + "'", line);
      }
    }
    return mod;
  }

 private:
  [[noreturn]] void Fail(const std::string& what, int line = 0) {
    throw ResourceError(file_, line ? line : tok_.line, what);
  }

  template <class Map, class V>
  void Put(Map& m, const std::string& name, V&& v, int line, const char* kind) {
    // Keys go through Key, so "#12" and "12" are one name, and a second resource of the same kind
    // under either spelling is an error.
    if (!m.emplace(Key(name), std::forward<V>(v)).second)
      Fail(std::string("a second ") + kind + " named '" + name + "'", line);
  }

  // Skips blanks, `//` comments and #line directives, counting newlines in line_, then reads one
  // token: a quoted text, one punctuation character or a word. At the end of the text it leaves a
  // token of kind End.
  void Next() {
    // Blanks and comments.
    for (;;) {
      while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) {
        if (src_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (src_.substr(pos_, 2) == "//") {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
        continue;
      }
      // A directive is recognised only at the start of a line; anywhere else '#' is a word
      // character, so "#12" reads as a word.
      if (src_.substr(pos_, 6) == "#line " && (pos_ == 0 || src_[pos_ - 1] == '\n')) {
        LineDirective();
        continue;
      }
      break;
    }
    tok_ = Token{};
    tok_.line = line_;
    if (pos_ >= src_.size()) return;
    char c = src_[pos_];
    if (c == '"') {
      tok_.kind = Token::String;
      ++pos_;
      for (;;) {
        // A text may not run past the end of its line.
        if (pos_ >= src_.size() || src_[pos_] == '\n') Fail("a text is not closed with '\"'", tok_.line);
        char ch = src_[pos_++];
        if (ch == '"') {
          if (pos_ < src_.size() && src_[pos_] == '"') {  // "" stands for one quote, as in RC
            tok_.text += '"';
            ++pos_;
            continue;
          }
          break;
        }
        if (ch == '\\' && pos_ < src_.size()) {
          char e = src_[pos_++];
          switch (e) {
            case 'n': tok_.text += '\n'; break;
            case 't': tok_.text += '\t'; break;
            case '\\': tok_.text += '\\'; break;
            case '"': tok_.text += '"'; break;
            default: Fail(std::string("unknown escape '\\") + e + "' in a text", tok_.line);
          }
          continue;
        }
        tok_.text += ch;
      }
      return;
    }
    // Only these four characters stand alone; BEGIN and END are words.
    if (c == ',' || c == '|' || c == '{' || c == '}') {
      tok_.kind = Token::Punct;
      tok_.text = std::string(1, c);
      ++pos_;
      return;
    }
    // Words take '-', '.' and '#', so "-1", "0x10" and "#12" are single words, and bytes from 0x80
    // up let unquoted names hold non-ASCII letters. A '|' ends a word, so "WS_CHILD|WS_VISIBLE" is
    // three tokens.
    auto wordChar = [](char ch) {
      return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '#' || ch == '-' || ch == '.' ||
             static_cast<unsigned char>(ch) >= 0x80;
    };
    if (!wordChar(c)) Fail(std::string("unexpected character '") + c + "'", line_);
    tok_.kind = Token::Word;
    while (pos_ < src_.size() && wordChar(src_[pos_])) tok_.text += src_[pos_++];
  }

  void LineDirective() {
    std::size_t end = src_.find('\n', pos_);
    if (end == std::string_view::npos) end = src_.size();
    std::string_view d = src_.substr(pos_ + 6, end - pos_ - 6);
    std::size_t q1 = d.find('"'), q2 = d.rfind('"');
    int n = 0;
    std::size_t i = 0;
    while (i < d.size() && d[i] == ' ') ++i;
    bool digits = false;
    for (; i < d.size() && d[i] >= '0' && d[i] <= '9'; ++i, digits = true) {
      // Refusing a value above 99999999 before multiplying keeps the result within 999999999, well
      // inside int.
      if (n > 99999999) Fail("a #line number is too large", line_);
      n = n * 10 + (d[i] - '0');
    }
    if (!digits || q1 == std::string_view::npos || q2 <= q1) Fail("a #line needs a number and a file in quotes", line_);
    file_ = std::string(d.substr(q1 + 1, q2 - q1 - 1));
    line_ = n - 1;  // the newline that ends the directive counts the next line as n
    // pos_ stops on the newline itself, so the blank-skipping loop in Next counts it.
    pos_ = end;
  }

  bool Is(const char* punctOrWord) const {
    // The text is upper-cased before comparing, so keywords match in any case. A quoted text never
    // matches, which keeps an item whose text is "Bitmap" or "SEPARATOR" an ordinary text.
    return tok_.kind != Token::End && tok_.kind != Token::String && ResUpper(tok_.text) == punctOrWord;
  }
  bool Accept(const char* p) {
    if (!Is(p)) return false;
    Next();
    return true;
  }
  void Expect(const char* p) {
    if (!Accept(p)) Fail(std::string("'") + p + "' expected, found '" + Shown() + "'");
  }
  std::string Shown() const { return tok_.kind == Token::End ? "end of file" : tok_.text; }
  void Begin() {
    if (!Accept("BEGIN") && !Accept("{")) Fail("BEGIN expected, found '" + Shown() + "'");
  }
  // Reaching the end of the file inside a block is an error, so every loop that waits for AtEnd
  // stops.
  bool AtEnd() {
    if (tok_.kind == Token::End) Fail("END missing at the end of the file");
    return Accept("END") || Accept("}");
  }

  std::string Name() {
    // A name may be a word or a quoted text; the empty text "" is refused.
    if (tok_.kind != Token::Word && tok_.kind != Token::String) Fail("a name expected, found '" + Shown() + "'");
    std::string n = tok_.text;
    if (n.empty()) Fail("an empty name");
    Next();
    return n;
  }
  std::string Str(const char* what) {
    if (tok_.kind != Token::String) Fail(std::string(what) + " in quotes expected, found '" + Shown() + "'");
    std::string s = tok_.text;
    Next();
    return s;
  }
  std::string Text() { return sys::Utf8ToCp949(Str("a text")); }
  // A text or a pair "Korean" | "English"; `english` gets the second member (empty for a single text).
  std::string TextPair(std::string& english) {
    // An empty English member is refused, because an empty `english` means the text has no pair.
    std::string korean = Text();
    if (Accept("|")) {
      english = sys::Utf8ToCp949(Str("the English text of the pair"));
      if (english.empty()) Fail("an empty English text in a pair");
    }
    return korean;
  }
  // A relative path is joined to the base directory, and an absolute one is kept. Normalising is
  // lexical only, with no file-system access; with an empty base a relative path stays relative.
  std::string Path(const std::string& p) {
    std::filesystem::path fp(p);
    if (fp.is_relative() && !base_.empty()) fp = std::filesystem::path(base_) / fp;
    return fp.lexically_normal().string();
  }

  long Number() {
    if (tok_.kind != Token::Word) Fail("a number expected, found '" + Shown() + "'");
    const std::string& t = tok_.text;
    std::size_t used = 0;
    long v = 0;
    try {
      // Base 0 takes the prefix into account: "12" is 12, "0x10" is 16, and "010" is 8.
      v = std::stol(t, &used, 0);
    } catch (...) {
      used = 0;
    }
    // The whole word must be read: "12px" fails. A value out of range for long throws inside stol
    // and is reported as not a number.
    if (used != t.size() || t.empty()) Fail("'" + t + "' is not a number");
    Next();
    return v;
  }

  int Id() {
    if (tok_.kind == Token::Word) {
      std::string u = ResUpper(tok_.text);
      static const std::map<std::string, int> named{{"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4},
                                                    {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
                                                    {"IDC_STATIC", 65535}};
      if (auto it = named.find(u); it != named.end()) {
        Next();
        return it->second;
      }
    }
    int line = tok_.line;
    long v = Number();
    // -1 stands for 65535 (IDC_STATIC); any other value must lie within 0 to 65535.
    if (v == -1) return 65535;
    if (v < 0 || v > 65535) Fail("id " + std::to_string(v) + " is outside 0 to 65535", line);
    return static_cast<int>(v);
  }

  DWORD StyleTerm(bool& negate) {
    negate = Accept("NOT");
    if (tok_.kind != Token::Word) Fail("a style expected, found '" + Shown() + "'");
    DWORD v;
    if (LookupStyleName(tok_.text, v)) {
      Next();
      return v;
    }
    // A word that is not a style name must look like a number, starting with a digit or '-';
    // Number then checks the rest.
    if (!std::isdigit(static_cast<unsigned char>(tok_.text[0])) && tok_.text[0] != '-')
      Fail("unknown style '" + tok_.text + "'");
    return static_cast<DWORD>(Number());
  }
  // `base` holds the default bits the expression starts from.
  DWORD Style(DWORD base) {
    DWORD v = base;
    do {
      bool neg;
      DWORD t = StyleTerm(neg);
      // Terms apply from left to right, and NOT covers only its own term: "WS_TABSTOP | NOT
      // WS_TABSTOP" ends without the bit.
      v = neg ? (v & ~t) : (v | t);
    } while (Accept("|"));
    return v;
  }

  // After the name and four numbers, the optional clauses may come in any order; a repeated clause
  // replaces the earlier one. The first word that is not a clause ends the header, and BEGIN must
  // follow.
  DlgTemplate Dialog(int line) {
    DlgTemplate d;
    d.line = line;
    d.file = file_;
    d.name = Name();
    d.x = Number(); Expect(",");
    d.y = Number(); Expect(",");
    d.cx = Number(); Expect(",");
    d.cy = Number();
    if (d.cx < 0 || d.cy < 0) Fail("a dialog with a negative size", line);
    bool styled = false;
    DWORD style = 0;
    for (;;) {
      if (Accept("STYLE")) { style = Style(0); styled = true; }
      else if (Accept("EXSTYLE")) d.exStyle = Style(0);
      else if (Accept("CAPTION")) d.caption = TextPair(d.captionEnglish);
      else if (Accept("FONT")) {
        int fl = tok_.line;
        long pts = Number();
        if (pts <= 0 || pts > 72) Fail("font size " + std::to_string(pts) + " is outside 1 to 72", fl);
        d.fontSize = static_cast<int>(pts);
        Expect(",");
        d.fontFace = Text();
      } else if (Accept("CLASS")) d.className = Str("a class name");
      else if (Accept("MENU")) d.menu = Name();
      else break;
    }
    // Without STYLE the dialog gets a default style, while a STYLE clause replaces that default
    // completely. A caption still adds WS_CAPTION and a font adds DS_SETFONT, even when STYLE
    // leaves them out.
    if (!styled) style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (!d.caption.empty()) style |= WS_CAPTION;
    if (d.fontSize) style |= kDS_SETFONT;
    d.style = style;
    Begin();
    while (!AtEnd()) d.items.push_back(Item());
    return d;
  }

  DlgItemTemplate Item() {
    struct Short {
      const char* kw;
      const char* cls;
      DWORD style;
      bool hasText;
    };
    // The class style in the low bits matches the table above: LTEXT is SS_LEFT (0), CTEXT
    // SS_CENTER (1), DEFPUSHBUTTON BS_DEFPUSHBUTTON (1), GROUPBOX BS_GROUPBOX (7), LISTBOX
    // LBS_NOTIFY (1) and COMBOBOX CBS_SIMPLE (1).
    static const Short kShort[] = {
        {"LTEXT", "STATIC", 0x0 | WS_GROUP, true},
        {"CTEXT", "STATIC", 0x1 | WS_GROUP, true},
        {"RTEXT", "STATIC", 0x2 | WS_GROUP, true},
        {"PUSHBUTTON", "BUTTON", 0x0 | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "BUTTON", 0x1 | WS_TABSTOP, true},
        {"GROUPBOX", "BUTTON", 0x7, true},
        {"AUTOCHECKBOX", "BUTTON", 0x3 | WS_TABSTOP, true},
        {"AUTORADIOBUTTON", "BUTTON", 0x9, true},
        {"EDITTEXT", "EDIT", WS_BORDER | WS_TABSTOP, false},
        {"LISTBOX", "LISTBOX", 0x1 | WS_BORDER | WS_VSCROLL | WS_TABSTOP, false},
        {"COMBOBOX", "COMBOBOX", 0x1 | WS_TABSTOP, false},
    };
    DlgItemTemplate it;
    it.line = tok_.line;
    if (tok_.kind != Token::Word) Fail("a control expected, found '" + Shown() + "'");
    std::string kw = ResUpper(tok_.text);
    Next();
    if (kw == "CONTROL") {
      it.text = TextPair(it.english); Expect(",");
      it.id = Id(); Expect(",");
      it.className = Str("a class name"); Expect(",");
      // WS_CHILD and WS_VISIBLE are ORed in after the expression, so a CONTROL cannot remove them
      // with NOT.
      it.style = Style(0) | WS_CHILD | WS_VISIBLE; Expect(",");
      Rect(it);
      if (Accept(",")) it.exStyle = Style(0);
      return it;
    }
    for (const Short& s : kShort) {
      if (kw != s.kw) continue;
      it.className = s.cls;
      if (s.hasText) {
        it.text = TextPair(it.english);
        Expect(",");
      }
      it.id = Id(); Expect(",");
      Rect(it);
      // For short forms these bits are added before the style expression, which continues from
      // them. NOT can therefore take away any default, WS_VISIBLE included. Only CONTROL reads an
      // extended style.
      DWORD style = s.style | WS_CHILD | WS_VISIBLE;
      if (Accept(",")) style = Style(style);
      it.style = style;
      return it;
    }
    // Fail never returns, so the function needs no return after it.
    Fail("unknown control '" + kw + "'", it.line);
  }

  void Rect(DlgItemTemplate& it) {
    int line = tok_.line;
    it.x = Number(); Expect(",");
    it.y = Number(); Expect(",");
    it.cx = Number(); Expect(",");
    it.cy = Number();
    // Negative sizes are refused; negative positions are allowed.
    if (it.cx < 0 || it.cy < 0) Fail("a control with a negative size", line);
  }

  // POPUP reads its block by recursion, so menus nest to any depth. A popup keeps id 0.
  std::vector<MenuTemplateItem> MenuBlock() {
    std::vector<MenuTemplateItem> items;
    Begin();
    while (!AtEnd()) {
      MenuTemplateItem m;
      if (Accept("MENUITEM")) {
        if (Accept("SEPARATOR")) {
          m.flags = kMF_SEPARATOR;
        } else {
          ItemLabel(m);
          Expect(",");
          m.id = static_cast<UINT>(Id());
          m.flags |= MenuFlags();
        }
      } else if (Accept("POPUP")) {
        ItemLabel(m);
        m.flags |= kMF_POPUP | MenuFlags();
        m.items = MenuBlock();
      } else {
        Fail("MENUITEM or POPUP expected, found '" + Shown() + "'");
      }
      items.push_back(std::move(m));
    }
    return items;
  }
  // A text, or BITMAP and the name of a bitmap resource.
  void ItemLabel(MenuTemplateItem& m) {
    if (Accept("BITMAP")) {
      m.bitmap = Name();
      m.flags |= kMF_BITMAP;
    } else {
      m.text = Text();
    }
  }
  // Reads any number of comma-separated options. Each is read with Name, so a quoted option is
  // accepted too; INACTIVE and DISABLED set the same bit.
  UINT MenuFlags() {
    UINT f = 0;
    while (Accept(",")) {
      int line = tok_.line;
      std::string w = ResUpper(Name());
      if (w == "GRAYED") f |= kMF_GRAYED;
      else if (w == "INACTIVE" || w == "DISABLED") f |= kMF_DISABLED;
      else if (w == "CHECKED") f |= kMF_CHECKED;
      else if (w == "MENUBREAK") f |= kMF_MENUBREAK;
      else if (w == "MENUBARBREAK") f |= kMF_MENUBARBREAK;
      else if (w == "HELP") f |= kMF_HELP;
      else if (w == "OWNERDRAW") f |= kMF_OWNERDRAW;
      else Fail("unknown menu option '" + w + "'", line);
    }
    return f;
  }

  std::map<UINT, std::string> Strings() {
    std::map<UINT, std::string> list;
    Begin();
    while (!AtEnd()) {
      int line = tok_.line;
      UINT id = static_cast<UINT>(Id());
      // The comma between the id and the text may be left out.
      Accept(",");
      std::string text = Text();
      if (!list.emplace(id, std::move(text)).second) Fail("string " + std::to_string(id) + " given twice", line);
    }
    return list;
  }

  // A view into the caller's text. The parser lives only within ParseResources, while that text
  // exists.
  std::string_view src_;
  std::string file_, base_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
};

// Handles start at 0x400000 and step by 0x10000 (the first module gets 0x400000, the second
// 0x410000). `next` only grows, so a freed handle is never given out again, and 0 is never a
// handle, which lets 0 stand for the current module.
struct Modules {
  std::map<HINSTANCE, std::shared_ptr<ResourceModule>> loaded;
  HINSTANCE current = 0;
  HINSTANCE next = 0x400000;
};
Modules& M() {
  static Modules* m = new Modules;
  return *m;
}

template <class Map>
const typename Map::mapped_type* FindIn(HINSTANCE module, Map ResourceModule::*member, std::string_view name) {
  const ResourceModule* mod = FindResourceModule(module);
  if (!mod) return nullptr;
  auto& m = mod->*member;
  auto it = m.find(Key(name));
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace

bool LookupStyleName(std::string_view name, DWORD& value) {
  std::string u = ResUpper(name);
  for (const StyleName& s : kStyles)
    if (u == s.name) {
      value = s.value;
      return true;
    }
  return false;
}

std::shared_ptr<ResourceModule> ParseResources(std::string_view text, const std::string& fileName,
                                               const std::string& baseDir) {
  return Parser(text, fileName, baseDir).Run();
}

// Only the first module loaded while none is current becomes current; later ones leave the current
// module as it is.
HINSTANCE AddResourceModule(std::shared_ptr<ResourceModule> module) {
  if (!module) return 0;
  Modules& m = M();
  HINSTANCE h = m.next;
  m.next += 0x10000;
  m.loaded[h] = std::move(module);
  if (!m.current) m.current = h;
  return h;
}

// The file is read whole as raw bytes. Relative picture paths resolve against the resource file's
// own directory. Only ResourceError is turned into an error text; any other exception reaches the
// caller.
HINSTANCE LoadResourceFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": the resource file cannot be read";
    return 0;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  try {
    std::string dir = std::filesystem::path(path).parent_path().string();
    return AddResourceModule(ParseResources(buf.str(), path, dir));
  } catch (const ResourceError& e) {
    if (error) *error = e.what();
    return 0;
  }
}

bool FreeResourceModule(HINSTANCE module) {
  Modules& m = M();
  if (!m.loaded.erase(module)) return false;
  // When the current module is freed, the remaining module with the lowest handle becomes current,
  // or 0 when none is left.
  if (m.current == module) m.current = m.loaded.empty() ? 0 : m.loaded.begin()->first;
  return true;
}

void FreeAllResources() {
  M().loaded.clear();
  M().current = 0;
}

HINSTANCE GetCurrentResources() { return M().current; }

HINSTANCE SetCurrentResources(HINSTANCE module) {
  Modules& m = M();
  // While any module is loaded, `current` is never 0, so a return of 0 means only that the call
  // failed.
  if (!m.loaded.count(module)) return 0;
  HINSTANCE old = m.current;
  m.current = module;
  return old;
}

const ResourceModule* FindResourceModule(HINSTANCE module) {
  Modules& m = M();
  // When no module is loaded, the current handle is 0, which is never a key, so the lookup gives
  // nullptr.
  auto it = m.loaded.find(module ? module : m.current);
  return it == m.loaded.end() ? nullptr : it->second.get();
}

namespace {
std::function<bool()>& EnglishSource() {
  static std::function<bool()> english;
  return english;
}
}  // namespace

void SetTemplateLanguage(std::function<bool()> english) { EnglishSource() = std::move(english); }
// The source is asked on each call, and an empty function counts as false.
bool TemplatesInEnglish() { return EnglishSource() && EnglishSource()(); }

// The reference points to one of the arguments, so it must not outlive them.
const std::string& TemplateText(const std::string& text, const std::string& english, bool inEnglish) {
  return inEnglish && !english.empty() ? english : text;
}

const DlgTemplate* FindDialogTemplate(HINSTANCE module, std::string_view name) {
  return FindIn(module, &ResourceModule::dialogs, name);
}
const std::vector<MenuTemplateItem>* FindMenuTemplate(HINSTANCE module, std::string_view name) {
  return FindIn(module, &ResourceModule::menus, name);
}
std::string FindBitmapPath(HINSTANCE module, std::string_view name) {
  auto* p = FindIn(module, &ResourceModule::bitmaps, name);
  return p ? *p : std::string();
}
const CursorResource* FindCursorResource(HINSTANCE module, std::string_view name) {
  return FindIn(module, &ResourceModule::cursors, name);
}
std::string FindIconPath(HINSTANCE module, std::string_view name) {
  auto* p = FindIn(module, &ResourceModule::icons, name);
  return p ? *p : std::string();
}
bool LoadResString(HINSTANCE module, std::string_view list, UINT id, std::string& out) {
  auto* l = FindIn(module, &ResourceModule::stringLists, list);
  if (!l) return false;
  auto it = l->find(id);
  if (it == l->end()) return false;
  // `out` is written only on success.
  out = it->second;
  return true;
}

// For each dialog: repeated control ids, with labels (65535) skipped, each repeat naming the line
// of the first use, and a named menu that is missing. Then bitmaps named by menu items at any
// depth, and picture files that are missing. A dialog's location uses the file its #line gave,
// otherwise the module's file.
std::vector<std::string> ValidateResources(const ResourceModule& module) {
  std::vector<std::string> out;
  for (const auto& entry : module.dialogs) {
    const DlgTemplate& d = entry.second;
    auto at = [&](int line) { return (d.file.empty() ? module.file : d.file) + ":" + std::to_string(line) + ": "; };
    std::map<int, int> seen;  // id -> line of first use
    for (const DlgItemTemplate& it : d.items) {
      if (it.id == 65535) continue;
      auto [pos, fresh] = seen.emplace(it.id, it.line);
      if (!fresh)
        out.push_back(at(it.line) + "dialog '" + d.name + "': id " + std::to_string(it.id) +
                      " is used again (first at line " + std::to_string(pos->second) + ")");
    }
    if (!d.menu.empty() && !module.menus.count(Key(d.menu)))
      out.push_back(at(d.line) + "dialog '" + d.name + "' names menu '" + d.menu + "', which does not exist");
  }
  // A std::function is needed so the lambda can call itself for popups.
  std::function<void(const std::string&, const std::vector<MenuTemplateItem>&)> menuBitmaps =
      [&](const std::string& menu, const std::vector<MenuTemplateItem>& items) {
        for (const MenuTemplateItem& it : items) {
          if (!it.bitmap.empty() && !module.bitmaps.count(Key(it.bitmap)))
            out.push_back(module.file + ": menu '" + menu + "' names bitmap '" + it.bitmap + "', which does not exist");
          menuBitmaps(menu, it.items);
        }
      };
  for (const auto& [name, items] : module.menus) menuBitmaps(name, items);
  // A path the file system cannot even look at (too long, a bad component) is as missing as an absent file.
  auto present = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  };
  auto files = [&](const std::map<std::string, std::string>& m, const char* kind) {
    for (const auto& [name, path] : m)
      if (!present(path)) out.push_back(module.file + ": " + kind + " '" + name + "': file " + path + " is missing");
  };
  files(module.bitmaps, "bitmap");
  files(module.icons, "icon");
  for (const auto& [name, c] : module.cursors)
    if (!present(c.path)) out.push_back(module.file + ": cursor '" + name + "': file " + c.path + " is missing");
  return out;
}

std::vector<std::string> CheckFixedIds(const ResourceModule& module,
                                       const std::map<std::string, std::vector<int>>& required) {
  std::vector<std::string> out;
  for (const auto& [name, ids] : required) {
    // The dialog name is normalised with Key, so "#12" finds a dialog written with the number 12.
    auto it = module.dialogs.find(Key(name));
    if (it == module.dialogs.end()) {
      out.push_back(module.file + ": dialog '" + name + "' is missing");
      continue;
    }
    for (int id : ids) {
      bool found = std::any_of(it->second.items.begin(), it->second.items.end(),
                               [&](const DlgItemTemplate& i) { return i.id == id; });
      // Each missing id gets its own line, placed at the dialog's line.
      if (!found)
        out.push_back((it->second.file.empty() ? module.file : it->second.file) + ":" +
                      std::to_string(it->second.line) + ": dialog '" + name + "' has no control " +
                      std::to_string(id));
    }
  }
  return out;
}

}  // namespace kv::win
