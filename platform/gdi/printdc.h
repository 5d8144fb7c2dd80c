// The functions the printer, preview and metafile classes call by the system's names: job and page control
// on a printer context, the window and viewport mapping, recording, opening, measuring, playing and
// releasing enhanced metafiles (with palette care on palette devices), an old-style metafile made
// enhanced, and a line with its own pen. Handles travel as the drawing layer's handles; files are CP949.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/emf.h"
#include "platform/gdi/gdi.h"

namespace kv::gdi {

void KVSETWORG(HDC hDC, int nX, int nY);
void KVSETWEXT(HDC hDC, int nX, int nY);
void KVSETVEXT(HDC hDC, int nX, int nY);

// Print jobs: the platform's results passed back unchanged (a job number above 0 from STARTDOC32).
int STARTDOC32(HDC hDC, const std::string& cDocName);
int ENDDOC32(HDC hDC);
int STPAGE32(HDC hDC);
int _ENDPAGE32(HDC hDC);

// Plays the file into (nLeft, nTop, nRight, nBottom); a right or bottom of 0 takes the file's bounds' own.
// Answers the number of the handle it used (already released), 0 when the file does not open.
std::uintptr_t KVPLAYMETA(HDC hDC, const std::string& cFile, int nLeft, int nTop, int nRight, int nBottom);
// The file's bounds (nFlag 1, device units) or frame (any other flag, 0.01 mm); 0 when it does not open.
int METAVSIZE(const std::string& cFile, int nFlag);
int METAHSIZE(const std::string& cFile, int nFlag);
int METATOP(const std::string& cFile, int nFlag);
int METALEFT(const std::string& cFile, int nFlag);
// cEmfFile written as the enhanced form of the old-style metafile cWmfFile for reference device hDC;
// the number of the converted metafile (released), 0 on failure.
std::uintptr_t KVMCHANGE(HDC hDC, const std::string& cWmfFile, const std::string& cEmfFile);

HDC CREATEENHMETAFILE(HDC hDCRef, const std::string& cFile);
HENHMETAFILE CLOSEENHMETAFILE(HDC hDC);
bool DELETEENHMETAFILE(HENHMETAFILE hMeta);
HENHMETAFILE GETENHMETAFILE(const std::string& cFile);
void PLAYENHMETAFILE(HDC hDC, HENHMETAFILE hMeta, int nLeft, int nTop, int nRight, int nBottom);

void KVMOVETO(HDC hDC, int nX, int nY);
// A line to (nX, nY) with its own pen, the background transparent for the line only.
void KVLINETO(HDC hDC, int nX, int nY, COLORREF nClr, int nWidth, int nStyle);

// Palette care: the palette KVPLAYMETA realises on hDC for the metafile (empty on a device of more than
// 8 bits per pixel): the file's own palette when it has 1 to 255 entries, else the default one.
std::vector<PALETTEENTRY> MetafilePlayPalette(HDC hDC, HENHMETAFILE hMeta);
// The default palette: 31 greys, then the 6 x 6 x 6 colour cube, red slowest.
std::vector<PALETTEENTRY> DefaultMetafilePalette();

}  // namespace kv::gdi
