// korvex's exported drawing and printing functions, for programs that load them from libkvdraw.so by name:
// DIB objects and palettes, enhanced-metafile composition, print setup, picture conversions and printer
// enumeration. Nothing in korvex itself calls them. Handles (device contexts, windows, bitmaps, palettes,
// metafiles) travel as numbers; texts and file names are CP949; coordinates the functions take as unsigned
// 16-bit values keep only their low 16 bits.
//
// A DIB object is an opaque handle the library hands out; every function checks it against the objects it
// made (an unknown or released one is refused), and KvDibFree gives one back.
#pragma once

#include <cstdint>

extern "C" {

typedef void* KVDIB;

// ---- DIB objects and palettes ----
std::intptr_t KvPalGrays(std::int32_t nEntries);
std::intptr_t KvPalTable(KVDIB pDib);
std::intptr_t KvPalOpt(KVDIB pDib, std::int32_t nBits);
KVDIB KvDibRead(const char* cFile);
std::int32_t KvDibWrite(KVDIB pDib, const char* cFile);
std::int32_t KvDibFree(KVDIB pDib);
std::intptr_t xKvPalBmpDraw(std::intptr_t hDC, std::int32_t nRow, std::int32_t nCol, const char* cFile,
                            std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nRop, std::int32_t nGray);

// ---- enhanced-metafile composition: the number of the metafile made (released), 0 when not made ----
std::intptr_t Kv_MetaBmp(const char* cNew, const char* cBmp, std::int32_t nRow, std::int32_t nCol,
                         std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nRop, std::int32_t nGray);
std::intptr_t Kv_AddBmp(const char* cSource, const char* cNew, const char* cBmp, std::int32_t nRow,
                        std::int32_t nCol, std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nRop,
                        std::int32_t nGray);
std::intptr_t Kv_MetaSay(const char* cNew, const char* cText, std::int32_t nRow, std::int32_t nCol,
                         std::uint32_t nClr, const char* cFace, std::int32_t nSize, std::int32_t nBold,
                         std::int32_t nItalic, std::int32_t nUnderline, std::int32_t nVertical);
std::intptr_t Kv_AddSay(const char* cSource, const char* cNew, const char* cText, std::int32_t nRow,
                        std::int32_t nCol, std::uint32_t nClr, const char* cFace, std::int32_t nSize,
                        std::int32_t nBold, std::int32_t nItalic, std::int32_t nUnderline, std::int32_t nVertical);
std::intptr_t Kv_MetaBox(const char* cNew, std::int32_t nTop, std::int32_t nLeft, std::int32_t nRight,
                         std::int32_t nBottom, std::uint32_t nClr, std::int32_t nWidth, std::int32_t nStyle,
                         std::int32_t nFill, std::uint32_t nFillClr);
std::intptr_t Kv_AddBox(const char* cSource, const char* cNew, std::int32_t nTop, std::int32_t nLeft,
                        std::int32_t nRight, std::int32_t nBottom, std::uint32_t nClr, std::int32_t nWidth,
                        std::int32_t nStyle, std::int32_t nFill, std::uint32_t nFillClr);
std::intptr_t Kv_MetaLin(const char* cNew, std::int32_t nTop, std::int32_t nLeft, std::int32_t nBottom,
                         std::int32_t nRight, std::uint32_t nClr, std::int32_t nWidth, std::int32_t nStyle);
std::intptr_t Kv_AddLine(const char* cSource, const char* cNew, std::int32_t nTop, std::int32_t nLeft,
                         std::int32_t nBottom, std::int32_t nRight, std::uint32_t nClr, std::int32_t nWidth,
                         std::int32_t nStyle);

// ---- print setup, conversions and printers ----
std::int32_t _PRINTERSE(std::intptr_t hWnd);
std::int32_t _PRNLANDSC();
std::int32_t _PRNPORTRA();
std::int32_t _PRNSETCOP(std::int32_t nCopies, std::int32_t nOverride);
std::int32_t _PRNSETPAG(std::int32_t nPaperSize);
std::int32_t _PRNBINSOU(std::int32_t nBin);
std::intptr_t KvEmf2Wmf(std::intptr_t hWnd, const char* cEmf, const char* cWmf);
std::intptr_t KvMetaReSize(std::intptr_t hWnd, std::intptr_t nUnused);
std::intptr_t KvWmf2Bmp(std::intptr_t hWnd, const char* cWmf, const char* cBmp, std::int32_t nPercent);
KVDIB KvFRBmp(const char* cIn, const char* cOut, std::int32_t nMode);
std::int32_t KvBmp2Wmf(std::intptr_t hWnd, const char* cBmp, const char* cWmf);
std::int32_t KvDibShow(std::intptr_t hDC, const char* cBmp);
std::int32_t _GETPRNSU();
const char* _GETPRNNAM(std::int32_t nIndex);
std::intptr_t KVPRNDC();
std::intptr_t _GETPRNDC(const char* cDevice);
const char* _GETDEFPRN();
}
