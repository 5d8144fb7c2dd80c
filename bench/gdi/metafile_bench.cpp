// A page of 2,000 primitives (lines, boxes, fills, ellipses, texts in the test face, small bitmaps) drawn
// directly on an 800 x 1100 picture, recorded into a metafile, and played back from the recording.
// The goal: recording and playing back each under twice the direct drawing (compare the three times).
// Besides, a hostile picture of the fuzz corpus (4.6 KB: 20 polygons reaching the 16-bit limits, outlined by
// a pen some 250 pixels wide at the page's scale) played on a 64 x 48 page: it costs what those 3,072 pixels
// cost, milliseconds (it took tens of seconds when every step of every outline was walked and stamped).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/emf.h"
#include "platform/gdi/gdi.h"

namespace {
using namespace kv::gdi;

constexpr int kW = 800, kH = 1100, kPrimitives = 2000;

void DrawPage(HDC dc, HDC bitmapDc) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 120));
  HBRUSH brush = CreateSolidBrush(RGB(240, 220, 150));
  HFONT font = CreateFont(-12, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, kFakeFace);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < kPrimitives; ++i) {
    int x = (i * 37) % (kW - 60), y = (i * 53) % (kH - 40);
    switch (i % 6) {
      case 0:
        MoveToEx(dc, x, y);
        LineTo(dc, x + 50, y + 20);
        break;
      case 1: Rectangle(dc, x, y, x + 40, y + 25); break;
      case 2: FillRect(dc, RECT{x, y, x + 30, y + 12}, brush); break;
      case 3: Ellipse(dc, x, y, x + 24, y + 16); break;
      case 4: TextOut(dc, x, y, "Korvex 123"); break;
      default: BitBlt(dc, x, y, 16, 16, bitmapDc, 0, 0, SRCCOPY); break;
    }
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
}

struct Fixture {
  HDC page, icon;
  HBITMAP pageBmp, iconBmp;
  Fixture() {
    page = CreateCompatibleDC(0);
    pageBmp = CreateBitmap(kW, kH, 1, 32);
    SelectObject(page, pageBmp);
    icon = CreateCompatibleDC(0);
    iconBmp = CreateBitmap(16, 16, 1, 32);
    SelectObject(icon, iconBmp);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) SetPixel(icon, x, y, (x ^ y) & 4 ? RGB(200, 0, 0) : RGB(0, 0, 200));
  }
  void Clear() { FillRect(page, RECT{0, 0, kW, kH}, HBRUSH(GetStockObject(WHITE_BRUSH))); }
};

void BM_DrawDirectly(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.Clear();
    DrawPage(f.page, f.icon);
  }
}
BENCHMARK(BM_DrawDirectly)->Unit(benchmark::kMillisecond);

void BM_Record(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.Clear();  // the same work outside the drawing as the direct case
    HDC rec = CreateEnhMetaFile(0, "");
    DrawPage(rec, f.icon);
    DeleteEnhMetaFile(CloseEnhMetaFile(rec));
  }
}
BENCHMARK(BM_Record)->Unit(benchmark::kMillisecond);

void BM_PlayBack(benchmark::State& state) {
  Fixture f;
  HDC rec = CreateEnhMetaFile(0, "");
  DrawPage(rec, f.icon);
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(mf, h);
  for (auto _ : state) {
    f.Clear();
    PlayEnhMetaFile(f.page, mf, h.bounds);
  }
  DeleteEnhMetaFile(mf);
}
BENCHMARK(BM_PlayBack)->Unit(benchmark::kMillisecond);

void BM_PlayWideOutlinesFarOutside(benchmark::State& state) {
  std::ifstream in(KV_CORPUS_DIR "/fuzz_emf/wide-outlines-far-outside.emf", std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HENHMETAFILE mf = SetEnhMetaFileBits(bytes);
  if (!mf) {
    state.SkipWithError("the corpus picture is missing");
    return;
  }
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bmp = CreateBitmap(64, 48, 1, 32);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (auto _ : state) PlayEnhMetaFile(dc, mf, RECT{0, 0, 63, 47});
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteEnhMetaFile(mf);
}
BENCHMARK(BM_PlayWideOutlinesFarOutside)->Unit(benchmark::kMillisecond);

}  // namespace
