// The scanner of a sheet part's markup (xl_markup.cpp), and what it hands on (TMarkupSink, which the sheet walk
// of xl_sheet_walk.h is): the elements a walk reads, their attributes, and the text inside them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ole::xl::detail {

// The elements of a sheet the walk reads, by their local name.
enum class TEl { Other, Row, C, V, F, Is, T };

// The attributes of a row or cell the walk reads, each the first of its local name, decoded; absent ones
// have no data.
struct TCellAttrs {
  std::string_view r, t, s;
};

// The element a local name stands for.
TEl ElementOf(std::string_view local);

// What the scanner hands the markup it reads to: text inside an element, an element's start (with the
// attributes read) and end, and the plainest cells in one go. A sink that sets `why` stops the scan.
class TMarkupSink {
 public:
  std::string why;
  // Whether text met now is wanted (inside a value); other text is not handed on.
  virtual bool WantsText() const = 0;
  virtual void Text(const char* t, size_t len) = 0;
  virtual void Start(TEl n, const TCellAttrs& a) = 0;
  virtual void End(TEl n) = 0;
  // A cell read in one go: its attributes and the text of its `value` (V: a <v>'s, T: an inline <is><t>'s,
  // Other: none), to be taken as its elements one by one would be; t points into the scanner's bytes.
  virtual void PlainCell(const TCellAttrs& a, TEl value, const char* t, size_t len) = 0;

 protected:
  ~TMarkupSink() = default;
};

// The markup of a sheet read by a scanner of its own: a sheet is most of a workbook's bytes, and its markup
// is a small part of XML. It takes elements (prefixed or not, self-closing or not) with their attributes,
// text with the five named entities and character references, CDATA sections, comments and processing
// instructions; a document type (whose entities could multiply the text) is refused, as are text beside the
// root, a character XML does not allow in a value, tags that do not match and markup left open at the end.
// What it holds between pieces is bounded: one tag, comment or section (kMaxMarkupBytes); text goes on to the
// walk as it comes.
class TSheetScanner {
 public:
  static constexpr size_t kMaxMarkupBytes = 1u << 20;

  explicit TSheetScanner(TMarkupSink& walk) : walk_(walk) {}
  // The next piece of the part; false when the markup is damaged or the walk stopped.
  bool Feed(const char* data, size_t n);
  // The end of the part; false unless the markup closed.
  bool Finish();

 private:
  size_t Scan(const char* b, const char* e, bool last);
  // Each returns past what it read, nullptr when its markup is not all there yet (bad_ set when damaged).
  const char* Markup(const char* p, const char* e, bool last);
  // A cell in the plainest form writers give it, read in one go (see its definition).
  const char* QuickCell(const char* p, const char* e);
  const char* StartTag(const char* p, const char* e);
  const char* EndTag(const char* p, const char* e);
  // A run of text (decoded unless `raw`, a CDATA section's) to the walk; false when damaged.
  bool TextRun(const char* b, const char* e, bool raw);
  // Where text ending the data may be cut: before a reference, a character or a line end still coming.
  static const char* TextCut(const char* b, const char* e);
  // Text with its references and line ends read into out (attribute values: white space as blanks).
  bool Decode(const char* b, const char* e, std::string& out, bool attr);
  // Whether [b, e) is UTF-8 of characters XML allows; `plain` tells whether it holds no '&' and no CR.
  static bool CheckText(const char* b, const char* e, bool& plain);
  const char* Fail() {
    bad_ = true;
    return nullptr;
  }

  TMarkupSink& walk_;
  std::string pending_, names_, text_, attr_[3];
  // Each open element: where its name begins in names_, and what it is to the walk.
  struct TOpen {
    size_t at;
    TEl el;
  };
  std::vector<TOpen> open_;
  bool bad_ = false, begun_ = false, rootDone_ = false;
};

}  // namespace kv::ole::xl::detail
