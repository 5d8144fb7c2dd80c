// The pages of a print job as a .docx document (see word_export.h).
#include "results/word_export.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/lang.h"
#include "platform/gdi/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "platform/sys/cp949.h"
#include "platform/sys/durable_rename.h"

namespace kv::results {

namespace fs = std::filesystem;
using kv::common::SETLANG;

namespace {

// DrawingML extents are in EMUs (914400 per inch), while page size and margins in the section
// properties are in twips (1440 per inch); both are derived from the same paper inches.
constexpr long long kEmuPerInch = 914400;
constexpr int kTwipsPerInch = 1440;
constexpr double kMarginInches = 0.25;

// Escapes the four characters that matter in XML element content; here it is used only for the
// document title in core.xml.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// One page's paragraph: a page break before every page but the first, then the picture inline.
std::string PictureParagraph(int n, long long cx, long long cy, bool lBreak) {
  // The same number n is used for docPr, cNvPr and the relationship id rIdPage<n>, so it must
  // match the Relationship that WORDEXPORT adds to document.xml.rels for the same page.
  const std::string id = std::to_string(n);
  std::string p = "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>";
  if (lBreak) p += "<w:r><w:br w:type=\"page\"/></w:r>";
  p += "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
       "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>"
       "<wp:docPr id=\"" + id + "\" name=\"Page " + id + "\"/>"
       "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
       "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
       "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
       "<pic:nvPicPr><pic:cNvPr id=\"" + id + "\" name=\"page" + id + ".png\"/><pic:cNvPicPr/></pic:nvPicPr>"
       "<pic:blipFill><a:blip r:embed=\"rIdPage" + id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
       "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
       "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
       "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  return p;
}

// Discards rather than writes the archive, so every early return leaves nothing written by libzip;
// the success path calls release() after zip_close.
struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};

// libzip reads a buffer source only at zip_close, so each string must outlive that call; keep owns
// them through unique_ptr, so their data pointers stay put when the vector grows. The name is
// misleading: the PNG bytes of each page go through here too.
bool AddText(zip_t* z, const char* name, std::vector<std::unique_ptr<std::string>>& keep, std::string text) {
  keep.push_back(std::make_unique<std::string>(std::move(text)));
  zip_source_t* src = zip_source_buffer(z, keep.back()->data(), keep.back()->size(), 0);
  if (!src) return false;
  // When zip_file_add fails, the source is still the caller's to free; on success the archive owns
  // it.
  if (zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(src);
    return false;
  }
  return true;
}

}  // namespace

gdi::Image PAGEPICTURE(const TPrinter& oPrinter, const std::string& cFile, int nDpi) {
  // Scales from the printer's device pixels to nDpi, for example 4960 pixels at 600 per inch and
  // nDpi 150 gives 1240; the max(1) guards keep both the divisor and the bitmap size above zero.
  const int ppi = std::max(1, oPrinter.nLogPixelX());
  const int w = std::max(1, oPrinter.nHorzRes() * nDpi / ppi), h = std::max(1, oPrinter.nVertRes() * nDpi / ppi);
  gdi::HENHMETAFILE mf = OPENPAGE(cFile);
  if (!mf) return {};
  gdi::ENHMETAHEADER hd;
  gdi::GetEnhMetaFileHeader(mf, hd);
  gdi::HDC mem = gdi::CreateCompatibleDC(gdi::HDC{});
  gdi::HBITMAP bits = gdi::CreateBitmap(w, h, 1, 32);
  gdi::HBITMAP old = gdi::SelectObject(mem, bits);
  // The bitmap is painted white first, so any part the metafile does not draw comes out as blank
  // paper.
  gdi::FillRect(mem, gdi::RECT{0, 0, w, h}, gdi::HBRUSH(gdi::GetStockObject(gdi::WHITE_BRUSH)));
  // An empty page has no bounds: white paper.
  if (hd.bounds.right >= hd.bounds.left)
    gdi::PlayEnhMetaFile(mem, mf, gdi::RECT{hd.bounds.left * nDpi / ppi, hd.bounds.top * nDpi / ppi,
                                            hd.bounds.right * nDpi / ppi, hd.bounds.bottom * nDpi / ppi});
  // The bitmap is selected out before the DC is deleted, and its pixels are copied into img before
  // the bitmap itself is deleted.
  gdi::SelectObject(mem, old);
  gdi::DeleteDC(mem);
  gdi::DeleteEnhMetaFile(mf);
  gdi::Image img = gdi::GetBitmapImage(bits);
  gdi::DeleteObject(bits);
  return img;
}

bool WORDEXPORT(const TPrinter& oPrinter, const std::string& cFile, std::string& cError, int nDpi) {
  cError.clear();
  if (oPrinter.aMeta.empty()) {
    cError = SETLANG("내보낼 쪽이 없습니다.", "There are no pages to export.");
    return false;
  }
  const int ppi = std::max(1, oPrinter.nLogPixelX());
  // Paper size in inches, from device pixels divided by the horizontal pixels per inch.
  const double paperW = static_cast<double>(oPrinter.nHorzRes()) / ppi, paperH = static_cast<double>(oPrinter.nVertRes()) / ppi;
  const bool landscape = paperW > paperH;
  // The picture fits inside the margins, its proportions kept (a little room below for the paragraph).
  const double roomW = paperW - 2 * kMarginInches, roomH = paperH - 2 * kMarginInches - 0.1;
  // Letter paper gives roomW 8.0 and roomH 10.4, so scale is min(0.941, 0.945) = 0.941, and the
  // picture is about 8.0 by 10.35 inches (7315200 by about 9466700 EMU).
  const double scale = std::min(roomW / paperW, roomH / paperH);
  const long long cx = static_cast<long long>(paperW * scale * kEmuPerInch), cy = static_cast<long long>(paperH * scale * kEmuPerInch);

  const fs::path target = kv::sys::Cp949ToUtf8(cFile);
  // The scratch archive sits beside the target, so the final rename stays within one directory and
  // the target is replaced only once the archive is complete.
  const fs::path scratch = target.string() + ".kvtmp";
  std::error_code ec;
  // Any scratch file left by an earlier run is removed before a fresh archive is created.
  fs::remove(scratch, ec);
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!z) {
    cError = SETLANG("문서를 만들 수 없습니다: ", "The document cannot be made: ") + cFile;
    return false;
  }
  std::vector<std::unique_ptr<std::string>> keep;
  std::string body, rels, failed;
  // Pages are numbered from 1, and the first page that fails stops the loop; that page's file name
  // becomes the error.
  for (std::size_t i = 0; i < oPrinter.aMeta.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const gdi::Image img = PAGEPICTURE(oPrinter, oPrinter.aMeta[i], nDpi);
    // Each page is written as a PNG file next to the scratch archive, read back into memory and
    // removed, so that only the bytes go into the archive.
    const fs::path png = scratch.string() + "." + std::to_string(n) + ".png";
    std::string why;
    // A width of 0 is how PAGEPICTURE reports a page it could not open.
    if (img.width == 0 || !gdi::WritePng(img, png.string(), &why)) {
      failed = oPrinter.aMeta[i];
      break;
    }
    std::FILE* f = std::fopen(png.c_str(), "rb");
    std::string bytes;
    if (f) {
      char buf[65536];
      for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, got);
      std::fclose(f);
    }
    fs::remove(png, ec);
    const std::string name = "word/media/page" + std::to_string(n) + ".png";
    // An empty read covers both a PNG that could not be opened and one that was empty.
    if (bytes.empty() || !AddText(z.get(), name.c_str(), keep, std::move(bytes))) {
      failed = oPrinter.aMeta[i];
      break;
    }
    // Every page after the first starts with a page break, so each picture lands on a page of its
    // own.
    body += PictureParagraph(n, cx, cy, n > 1);
    rels += "<Relationship Id=\"rIdPage" + std::to_string(n) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/page" +
            std::to_string(n) + ".png\"/>";
  }
  if (!failed.empty()) {
    cError = SETLANG("쪽을 그림으로 만들 수 없습니다: ", "A page cannot be made into a picture: ") + failed;
    // Resetting z discards the unwritten archive before the scratch file is removed.
    z.reset();
    fs::remove(scratch, ec);
    return false;
  }
  // For letter paper this gives 12240 by 15840 twips; the margin is 360.
  const int twW = static_cast<int>(paperW * kTwipsPerInch), twH = static_cast<int>(paperH * kTwipsPerInch);
  const int margin = static_cast<int>(kMarginInches * kTwipsPerInch);
  const std::string m = std::to_string(margin);
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>" +
      body + "<w:sectPr><w:pgSz w:w=\"" + std::to_string(twW) + "\" w:h=\"" + std::to_string(twH) + "\"" +
      (landscape ? " w:orient=\"landscape\"" : "") + "/><w:pgMar w:top=\"" + m + "\" w:right=\"" + m + "\" w:bottom=\"" + m +
      "\" w:left=\"" + m + "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
  const std::string title = Escape(kv::sys::Cp949ToUtf8(oPrinter.cDocument));
  // The && chain stops at the first part that cannot be added, leaving ok false.
  bool ok =
      AddText(z.get(), "[Content_Types].xml", keep,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Default Extension=\"png\" ContentType=\"image/png\"/>"
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
              "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
              "</Types>") &&
      AddText(z.get(), "_rels/.rels", keep,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
              "Target=\"docProps/core.xml\"/></Relationships>") &&
      AddText(z.get(), "docProps/core.xml", keep,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + title + "</dc:title></cp:coreProperties>") &&
      AddText(z.get(), "word/_rels/document.xml.rels", keep,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                  "</Relationships>") &&
      AddText(z.get(), "word/document.xml", keep, document);
  if (ok) {
    // Once zip_close succeeds the handle is gone, so release() keeps ZipCloser from discarding it
    // again; if it fails, the handle is still open and is discarded below.
    ok = zip_close(z.get()) == 0;
    if (ok) z.release();
  }
  // DurableRename reports failure as a nonzero result, hence the negation.
  if (ok) ok = !kv::sys::DurableRename(scratch.string(), target.string());
  if (!ok) {
    z.reset();
    fs::remove(scratch, ec);
    cError = SETLANG("문서를 쓸 수 없습니다: ", "The document cannot be written: ") + cFile;
    return false;
  }
  return true;
}

}  // namespace kv::results
