// The clipboard's pictures and formats: a bitmap copied in and out, CF_DIB as packed DIB bytes both ways
// (the bytes checked field by field), damaged DIBs refused without touching the contents, availability,
// the order EnumClipboardFormats gives, the open rule, and a backend whose desktop clipboard holds the picture.
// Text conversion and the open/close rule for text are covered with the EDIT and dropped-file tests.
#include <cstring>

#include "ctl_fixture.h"

namespace kv::win::testing {
namespace {

using Clip = CtlTest;

// Little-endian writers for building packed DIBs in the tests.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A 2 x 2 24-bit DIB, rows bottom-up, each row 6 bytes of colour and 2 of padding:
//   offset size field
//        0    4 biSize 40
//        4    4 biWidth 2
//        8    4 biHeight 2 (positive: the first row stored is the bottom one)
//       12    2 biPlanes 1
//       14    2 biBitCount 24
//       16    4 biCompression 0 (RGB)
//       20   20 sizeImage, resolution, colour counts: 0
//       40    8 bottom row: blue (B G R = FF 00 00), white (FF FF FF), padding
//       48    8 top row:    red (00 00 FF), green (00 FF 00), padding
std::vector<std::uint8_t> SmallDib() {
  std::vector<std::uint8_t> b(56, 0);
  Put32(b, 0, 40);
  Put32(b, 4, 2);
  Put32(b, 8, 2);
  Put16(b, 12, 1);
  Put16(b, 14, 24);
  const std::uint8_t rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
  std::memcpy(b.data() + 40, rows, sizeof rows);
  return b;
}

void Place(const std::function<void()>& put) {
  ASSERT_TRUE(OpenClipboard(0));
  ASSERT_TRUE(EmptyClipboard());
  put();
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clip, BitmapGoesInAsACopyAndComesOutAsBitmapOrDib) {
  gdi::Image img(3, 2);
  img.At(0, 0) = 0xFF0000;  // red, top left
  img.At(2, 0) = 0x00FF00;  // green, top right
  img.At(0, 1) = 0x0000FF;  // blue, bottom left
  img.At(2, 1) = 0x123456;
  HBITMAP bmp = gdi::CreateBitmapFromImage(img);
  Place([&] { EXPECT_TRUE(SetClipboardBitmap(bmp)); });
  gdi::DeleteObject(bmp);  // the clipboard holds its own copy
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardBitmap(), nullptr);  // not open

  ASSERT_TRUE(OpenClipboard(0));
  HBITMAP out = GetClipboardBitmap();
  ASSERT_NE(out, nullptr);
  gdi::Image back = gdi::GetBitmapImage(out);
  EXPECT_EQ(gdi::CountDifferentPixels(back, img, 0), 0);
  gdi::DeleteObject(out);

  auto dib = GetClipboardDib();
  ASSERT_TRUE(dib.has_value());
  ASSERT_EQ(dib->size(), 40u + 2 * 12);  // rows of 9 colour bytes padded to 12
  EXPECT_EQ(Get32(*dib, 0), 40u);
  EXPECT_EQ(Get32(*dib, 4), 3u);
  EXPECT_EQ(Get32(*dib, 8), 2u);
  EXPECT_EQ((*dib)[14], 24);
  // The first row stored is the bottom one: blue at its start, 0x123456 at its end (B G R).
  const std::uint8_t bottom[9] = {0xFF, 0, 0, 0, 0, 0, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(dib->data() + 40, bottom, 9), 0);
  const std::uint8_t top[9] = {0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0};
  EXPECT_EQ(std::memcmp(dib->data() + 52, top, 9), 0);
  CloseClipboard();
}

TEST_F(Clip, DibGoesInAndComesOutAsABitmap) {
  Place([] { EXPECT_TRUE(SetClipboardDib(SmallDib())); });
  ASSERT_TRUE(OpenClipboard(0));
  HBITMAP out = GetClipboardBitmap();
  ASSERT_NE(out, nullptr);
  gdi::Image img = gdi::GetBitmapImage(out);
  ASSERT_EQ(img.width, 2);
  ASSERT_EQ(img.height, 2);
  EXPECT_EQ(img.At(0, 0) & 0xFFFFFF, 0xFF0000u);  // red, top left
  EXPECT_EQ(img.At(1, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img.At(0, 1) & 0xFFFFFF, 0x0000FFu);  // blue, bottom left
  EXPECT_EQ(img.At(1, 1) & 0xFFFFFF, 0xFFFFFFu);
  gdi::DeleteObject(out);
  CloseClipboard();
}

TEST_F(Clip, DamagedDibIsRefusedAndTheContentsStay) {
  Place([] { SetClipboardText("kept"); });
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"header cut short", [](auto& b) { b.resize(20); }},
      {"pixels cut short", [](auto& b) { b.resize(50); }},
      {"header size wild", [](auto& b) { Put32(b, 0, 0x7FFFFFFF); }},
      {"width huge", [](auto& b) { Put32(b, 4, 0x40000000); }},
      {"zero width", [](auto& b) { Put32(b, 4, 0); }},
      {"bit count 7", [](auto& b) { Put16(b, 14, 7); }},
      {"nothing at all", [](auto& b) { b.clear(); }},
  };
  ASSERT_TRUE(OpenClipboard(0));
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = SmallDib();
    c.damage(b);
    EXPECT_FALSE(SetClipboardDib(b)) << c.what;
  }
  EXPECT_FALSE(SetClipboardBitmap(0));  // not a bitmap
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(GetClipboardText(), "kept");
  EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_TEXT));
  CloseClipboard();
  EXPECT_FALSE(SetClipboardDib(SmallDib()));  // closed
}

TEST_F(Clip, FormatsAreEnumeratedPlacedFirstThenMade) {
  HBITMAP bmp = gdi::CreateBitmap(2, 2, 1, 32);
  auto formats = [] {
    std::vector<UINT> all;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) all.push_back(f);
    return all;
  };
  struct Case {
    const char* what;
    std::function<void()> put;
    std::vector<UINT> want;
  } cases[] = {
      {"nothing", [] {}, {}},
      {"text", [] { SetClipboardText("a"); }, {CF_TEXT}},
      {"text, bitmap", [&] { SetClipboardText("a"); SetClipboardBitmap(bmp); }, {CF_TEXT, CF_BITMAP, CF_DIB}},
      {"dib, text", [] { SetClipboardDib(SmallDib()); SetClipboardText("a"); }, {CF_DIB, CF_TEXT, CF_BITMAP}},
      {"bitmap, then dib", [&] { SetClipboardBitmap(bmp); SetClipboardDib(SmallDib()); }, {CF_BITMAP, CF_DIB}},
  };
  for (const Case& c : cases) {
    Place(c.put);
    EXPECT_EQ(EnumClipboardFormats(0), 0u) << c.what << ": not open";
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(formats(), c.want) << c.what;
    EXPECT_EQ(EnumClipboardFormats(CF_HDROP), 0u) << c.what << ": a format not there";
    CloseClipboard();
  }
  gdi::DeleteObject(bmp);
}

// A desktop clipboard that holds the picture; the text stays in the process.
struct PictureDesk : HeadlessBackend {
  PictureDesk() : HeadlessBackend(640, 480) {}
  std::optional<gdi::Image> desk;
  int cleared = 0;
  void ClearClipboard() override {
    ++cleared;
    desk.reset();
    Backend::ClearClipboard();
  }
  void PutClipboardPicture(const gdi::Image& img) override { desk = img; }
  std::optional<gdi::Image> ClipboardPicture() override { return desk; }
};

TEST_F(Clip, TheBackendsClipboardHoldsThePicture) {
  auto owned = std::make_unique<PictureDesk>();
  PictureDesk& backend = *owned;
  SetBackend(std::move(owned));
  std::optional<gdi::Image>& desk = backend.desk;
  Place([] { SetClipboardDib(SmallDib()); });
  ASSERT_TRUE(desk.has_value());
  EXPECT_EQ(desk->width, 2);
  desk->At(0, 0) = 0x010203;  // changed on the desktop
  ASSERT_TRUE(OpenClipboard(0));
  HBITMAP out = GetClipboardBitmap();
  EXPECT_EQ(gdi::GetBitmapImage(out).At(0, 0) & 0xFFFFFF, 0x010203u);
  gdi::DeleteObject(out);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_GE(backend.cleared, 2);
}

}  // namespace
}  // namespace kv::win::testing
