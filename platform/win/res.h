// The resource file: dialog templates, string lists, menus, bitmaps, cursors and icons, read from a text
// file of our own (an RC-like format, see res_loader.cpp for the grammar) into a resource module. Several
// modules may be loaded at once (the program's own and the print preview's); one of them is current, and a
// lookup with module 0 goes to the current one. Names compare without regard to case.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace kv::win {

// A malformed resource file: the file, the line (1-based) and what was wrong.
struct ResourceError : std::runtime_error {
  ResourceError(std::string file, int line, const std::string& what);
  std::string file;
  int line;
};

// One control of a dialog template. Coordinates are dialog units.
struct DlgItemTemplate {
  std::string className;  // a registered class name (case-insensitive)
  std::string text;       // CP949
  int id = 0;             // 65535 for labels
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  int line = 0;           // where it stands in the source, for the validator's messages
  std::string english;    // CP949: the English member of a text pair; empty: `text` in both languages
};

// A dialog template. Coordinates are dialog units of the template's font.
struct DlgTemplate {
  std::string name;
  std::string caption;    // CP949
  std::string captionEnglish;  // CP949: the English member of a caption pair; empty: `caption` in both
  DWORD style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  int fontSize = 0;       // points; 0: the system's dialog font
  std::string fontFace;   // CP949
  std::string className;  // empty: "#32770"
  std::string menu;       // a menu resource's name, or empty
  std::vector<DlgItemTemplate> items;  // in tab order
  std::string file;
  int line = 0;
};

// One item of a menu resource; popups hold their items.
struct MenuTemplateItem {
  std::string text;       // CP949; empty with MF_SEPARATOR
  UINT id = 0;
  UINT flags = 0;         // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_MENUBREAK, MF_HELP, MF_BITMAP ...
  std::string bitmap;     // with MF_BITMAP: the bitmap resource shown instead of the text
  std::vector<MenuTemplateItem> items;
};

struct CursorResource {
  std::string path;  // a .bmp picture, absolute
  POINT hotSpot;
};

struct ResourceModule {
  std::string file;
  std::map<std::string, DlgTemplate> dialogs;              // key: upper-case name
  std::map<std::string, std::vector<MenuTemplateItem>> menus;
  std::map<std::string, std::string> bitmaps;              // name -> absolute .bmp path
  std::map<std::string, CursorResource> cursors;
  std::map<std::string, std::string> icons;                // name -> absolute .bmp path
  std::map<std::string, std::map<UINT, std::string>> stringLists;  // list name -> id -> CP949 text
};

// Parses resource text (UTF-8; texts become CP949). Relative picture paths are taken from `baseDir`.
// Throws ResourceError naming `fileName` and the line.
std::shared_ptr<ResourceModule> ParseResources(std::string_view text, const std::string& fileName,
                                               const std::string& baseDir);

// Loads a resource file (path in UTF-8, as the file system holds it) as a module: its handle, or 0 with
// `error` set to "file:line: what". The first module loaded becomes current.
HINSTANCE LoadResourceFile(const std::string& path, std::string* error = nullptr);
HINSTANCE AddResourceModule(std::shared_ptr<ResourceModule> module);  // for modules built in memory
bool FreeResourceModule(HINSTANCE module);
// The current module; switching answers the previous one (0 when `module` is not loaded: nothing changes).
HINSTANCE GetCurrentResources();
HINSTANCE SetCurrentResources(HINSTANCE module);
const ResourceModule* FindResourceModule(HINSTANCE module);  // 0: the current one
void FreeAllResources();

// The language of the templates' text pairs: `english` answers, each time a dialog is built, whether it
// shows the English members; without it (or when it answers false) dialogs show the first (Korean) ones.
void SetTemplateLanguage(std::function<bool()> english);
bool TemplatesInEnglish();
// The member of a pair a dialog shows: `english` when asked for English and the pair has one, else `text`.
const std::string& TemplateText(const std::string& text, const std::string& english, bool inEnglish);

// Lookups: module 0 means the current module; nullptr when missing. A name "#123" or "123" also finds
// a resource written with the number 123.
const DlgTemplate* FindDialogTemplate(HINSTANCE module, std::string_view name);
const std::vector<MenuTemplateItem>* FindMenuTemplate(HINSTANCE module, std::string_view name);
std::string FindBitmapPath(HINSTANCE module, std::string_view name);
const CursorResource* FindCursorResource(HINSTANCE module, std::string_view name);
std::string FindIconPath(HINSTANCE module, std::string_view name);
// A string of a string list; false when the list or the id is missing.
bool LoadResString(HINSTANCE module, std::string_view list, UINT id, std::string& out);

// Problems the loader lets pass but a release must not have: two controls of one dialog with the same id
// (labels with 65535 may repeat), a picture file that does not exist, a dialog naming a menu that does not
// exist, a menu item naming a bitmap that does not exist. One line each, "file:line: what" (menu items
// name only the file).
std::vector<std::string> ValidateResources(const ResourceModule& module);
// Checks that each named dialog exists and holds the given control ids: one line per missing dialog or id.
std::vector<std::string> CheckFixedIds(const ResourceModule& module,
                                       const std::map<std::string, std::vector<int>>& required);

// Style names the resource text may use, with their Windows values (WS_*, DS_*, BS_*, ES_*, SS_*, LBS_*,
// CBS_*, SBS_*); false for an unknown name.
bool LookupStyleName(std::string_view name, DWORD& value);

}  // namespace kv::win

namespace kv::win {

// Pictures of a resource module as drawing objects (module 0: the current one). A bitmap is a new object the
// caller deletes; 0 when the name is missing or the file cannot be read as a BMP. A cursor is registered
// under its name on first use, so LoadCursor(instance, 0, name) finds it too; icons are bitmaps here.
HBITMAP LoadResBitmap(HINSTANCE module, std::string_view name);
HCURSOR LoadResCursor(HINSTANCE module, std::string_view name);
HBITMAP LoadResIcon(HINSTANCE module, std::string_view name);

}  // namespace kv::win
