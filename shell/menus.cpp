// The main frame's menu bar, tool bar, recent-tables list and read-me dialog.
#include "shell/menus.h"

#include <cctype>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "controls/grid/browse.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/cp949.h"
#include "platform/win/commdlg.h"
#include "platform/win/mdi.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "common/config.h"
#include "common/error_report.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "shell/headless/dispatcher.h"
#include "shell/frame.h"
#include "shell/menu_actions.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "source/classes/font.h"
#include "stats/core/dialogs/form_dialog.h"

namespace kv::shell {

using kv::common::DIRPRG;
using kv::common::GETINI;
using kv::common::KORVEXINI;
using kv::common::SETLANG;

namespace {

namespace w = kv::win;
namespace c = kv::classes;

// ---- the menu tree as data ----

enum class TRule { None, Table, MenuPaste };

// Decides whether an item's enabling rule holds right now. None always holds. Table needs at least
// one open work area (COUNTAREAS nonzero). MenuPaste also needs the menu copy flag, which in this
// file only the Edit > Copy Record action sets and only RESETMENUS clears. The trailing return
// covers a value outside the enum.
bool RuleHolds(TRule r) {
  switch (r) {
    case TRule::None: return true;
    case TRule::Table: return COUNTAREAS() != 0;
    case TRule::MenuPaste: return COUNTAREAS() != 0 && MENUCOPYFLAG();
  }
  return true;
}

// Gives the text the menu dump prints after "when=". DumpMenu never prints the empty text of None,
// because it skips that case before calling here.
const char* RuleName(TRule r) {
  switch (r) {
    case TRule::None: return "";
    case TRule::Table: return "table";
    case TRule::MenuPaste: return "table+menu copy";
  }
  return "";
}

struct TNode {
  std::string en, ko;       // prompts (UTF-8)
  std::string cKey;         // the key's text
  bool lLabel = false;      // the key's text is shown after a TAB
  int nMod = 0, nVk = 0;    // a key registered with the frame
  // The entry's own enabling rule. AddNodes uses it to grey the item out, and also appends it to
  // the rule chain that every descendant's key action checks.
  TRule rule = TRule::None;
  // bmp is the item's resource name. msgEn/msgKo is its message, which AddNodes passes on only
  // when msgEn is non-empty.
  std::string bmp, msgEn, msgKo;
  // What choosing the item does. An entry with no act gets no action at all, which is usual for
  // entries that only open a popup.
  std::function<void()> act;
  std::string cStat;        // the dispatcher's key of a statistics item
  std::vector<TNode> sub;
  // A separator entry: AddNodes emits a separator for it and ignores every other field.
  bool sep = false;

  // Each setter returns a changed copy, so calls chain on temporaries. K only shows the key text
  // after a TAB in the prompt and gives the item no key. For example, Close shows "Ctrl+F4" but
  // gets nVk 0, so it is never dumped as a registered key.
  TNode K(std::string t) const { TNode n = *this; n.cKey = std::move(t); n.lLabel = true; return n; }
  // Shows the key text like K and also hands the modifier and virtual key to the item. For
  // example, A(kCtrl, 'N', "Ctrl+N") yields nMod=FCONTROL and nVk='N', and the prompt gains
  // "\tCtrl+N".
  TNode A(int mod, int vk, std::string t) const {
    TNode n = K(std::move(t));
    n.nMod = mod, n.nVk = vk;
    return n;
  }
  // Hands the key to the item like A but leaves it out of the prompt. Save as > DBASE File uses it
  // because its parent, Save as, already shows "Ctrl+S".
  TNode AN(int mod, int vk, std::string t) const {
    TNode n = A(mod, vk, std::move(t));
    n.lLabel = false;
    return n;
  }
  // Marks the entry as needing an open table, through TRule::Table.
  TNode T() const { TNode n = *this; n.rule = TRule::Table; return n; }
  TNode B(std::string b) const { TNode n = *this; n.bmp = std::move(b); return n; }
  TNode M(std::string e, std::string k) const { TNode n = *this; n.msgEn = std::move(e); n.msgKo = std::move(k); return n; }
  TNode Do(std::function<void()> f) const { TNode n = *this; n.act = std::move(f); return n; }
  // The dispatcher with a statistics key.
  TNode S(std::string key) const {
    // Runs the statistics dispatcher with this key when chosen. It also keeps the key in cStat so
    // the menu dump can print it as stat="...".
    TNode n = Do([key] { STAT(key); });
    n.cStat = std::move(key);
    return n;
  }
  // Attaches child entries, which make this entry a popup when AddNodes builds it.
  TNode Sub(std::vector<TNode> s) const { TNode n = *this; n.sub = std::move(s); return n; }
};

// Starts an entry with only its English and Korean prompts set. Every other field keeps its
// default, so the entry has no key, no rule and no action until a setter adds them.
TNode I(std::string en, std::string ko) {
  TNode n;
  n.en = std::move(en), n.ko = std::move(ko);
  return n;
}
// A separator entry; its prompts and every other field stay empty.
TNode Sep() {
  TNode n;
  n.sep = true;
  return n;
}

// Modifier flags passed as the first argument of A and AN. Zero means the plain key, as with F4,
// F7 or F8.
constexpr int kCtrl = w::FCONTROL, kAlt = w::FALT;

// ---- module state ----

struct TState {
  // The menu bar built by the last BUILDMENU. This whole struct is the module state shared by
  // BUILDMENU, BUILDBAR, the accessors, DockBar and the copy and paste actions.
  c::PMenu oMenu;
  // The popup of top-level entry index 10, which is Windows in MenuTree's order. It is null when
  // the bar has 10 or fewer entries.
  c::PMenu oWindowMenu;
  // The recent-tables list, built onto the File popup by BUILDMENU.
  std::shared_ptr<c::TMru> oMru;
  // The tool bar stored by BUILDBAR. DockBar does nothing while it is null.
  std::shared_ptr<c::TBar> oBar;
  // lCopyMenu is set by Edit > Copy Record and enables the menu's Paste through MenuPaste.
  // lCopyBar is set by the bar's Copy button and gates the bar's Paste. Each source arms only its
  // own paste.
  bool lCopyMenu = false, lCopyBar = false;
};
// A function-local static, created on first use and shared by the whole module. RESETMENUS
// replaces its contents with a fresh TState.
TState& State() {
  static TState s;
  return s;
}

// ---- actions ----

std::function<void()> Call(std::string name, std::string arg = {}) {
  // Captures name and arg by value, so the action outlives the strings it was built from. Whatever
  // RUNMENUACTION answers is ignored.
  return [name, arg] { RUNMENUACTION(name, arg); };
}
// A procedure called outside the dispatcher (the Graphs menu) runs on the current work area: the active
// table's area is made current first, so the chart is never drawn from another table.
std::function<void()> CallOnTable(std::string name, std::string arg = {}) {
  // A zero from AreaOf, meaning the window's alias has no work area, leaves the current area as it
  // was before the procedure runs. With no table open the area is not touched at all.
  return [name, arg] {
    if (auto self = GETOSELF(); self && COUNTAREAS() != 0) {
      auto& areas = kv::xbase::WorkAreas();
      if (int n = areas.AreaOf(self->cAlias)) areas.Select(n);
    }
    RUNMENUACTION(name, arg);
  };
}
// A call after which the menu opens the table it answers. A command on the open table that was given up
// (Esc in the structure editor) answers nothing and nothing more happens; with lNoAsk false the file
// dialog asks for a table to open instead (a new table's structure given up).
std::function<void()> CallBrowse(std::string name, std::string arg = {}, bool lNoAsk = true) {
  // FBROWSE runs only when the action answers with a value. lNoAsk is passed through unchanged, so
  // true opens only the answered file.
  return [name, arg, lNoAsk] {
    if (auto file = RUNMENUACTION(name, arg)) FBROWSE(*file, lNoAsk);
  };
}
// The call only while a database window is active.
std::function<void()> CallActive(std::string name) {
  // GETOSELF is null when no database window is active. In that case the action is skipped without
  // any message.
  return [name] {
    if (GETOSELF()) RUNMENUACTION(name);
  };
}

// The answer has the form "file<TAB>field". For example, "a.dbf\tNAME" gives file "a.dbf" and
// field "NAME", while an answer without a TAB is all file with an empty field. The table is
// browsed before FIELDREP runs, so the replace acts on that file's window.
void FieldCopy() {
  auto answer = RUNMENUACTION("FIELDCOPY");
  if (!answer) return;
  const size_t tab = answer->find('\t');
  const std::string file = answer->substr(0, tab);
  const std::string field = tab == std::string::npos ? std::string() : answer->substr(tab + 1);
  if (file.empty()) return;  // given up: the table stays as it is, no file is asked for
  FBROWSE(file, true);
  RUNMENUACTION("FIELDREP", field);
}

// Closes the active window first, then scans areas 1 through kMaxAreas. STARTMENU runs only when
// none of them is in use any longer, so the start-up menu comes back after the last table closes.
void CloseTable() {
  CLOSEACTWND();
  auto& areas = kv::xbase::WorkAreas();
  for (int i = 1; i <= kv::xbase::TWorkAreas::kMaxAreas; ++i)
    if (auto* a = areas.Area(i); a && a->Used()) return;
  STARTMENU();
}

// Shows the wait cursor while the insert runs. Afterwards it puts back the previous cursor, or the
// arrow when there was none before.
void InsertRecord() {
  if (!GETOSELF()) return;
  w::HCURSOR old = w::SetCursor(w::LoadCursor(w::HINSTANCE{}, w::IDC_WAIT));
  RUNMENUACTION("InsRec");
  w::SetCursor(old ? old : w::LoadCursor(w::HINSTANCE{}, w::IDC_ARROW));
}

// Calls the given TWBrowse member on the current browse window. Nothing happens when there is no
// browse window or it is not a TWBrowse.
void Navigate(void (kv::controls::TWBrowse::*move)()) {
  if (auto grid = std::dynamic_pointer_cast<kv::controls::TWBrowse>(GETWNDBRW())) ((*grid).*move)();
}

// Returns the frame's MDI client handle, or a null HWND when the frame or its client is missing.
// Every caller tests the result before using it.
w::HWND ClientWnd() {
  auto frame = GETWNDMAIN();
  return frame && frame->oWndClient ? frame->oWndClient->hWnd : w::HWND{};
}

// Collects the client's child windows through GW_CHILD and then GW_HWNDNEXT before any message is
// sent. This lets EachChild close windows without walking a chain that changes under it. With no
// client the list is empty.
std::vector<w::HWND> Children() {
  std::vector<w::HWND> out;
  if (w::HWND client = ClientWnd())
    for (w::HWND h = w::GetWindow(client, w::GW_CHILD); h; h = w::GetWindow(h, w::GW_HWNDNEXT)) out.push_back(h);
  return out;
}

// Passes the direction to the frame; Options > Toolbar docking always tiles horizontally
// afterwards.
void Tile(bool lHorizontal) {
  if (auto frame = GETWNDMAIN()) frame->Tile(lHorizontal);
}
void Cascade() {
  if (auto frame = GETWNDMAIN()) frame->Cascade();
}
// WM_MDINEXT with lParam 1 activates the previous child and with 0 the next one.
void NextChild(bool lPrevious) {
  w::HWND client = ClientWnd();
  if (!client) return;
  w::SendMessage(client, w::WM_MDINEXT, 0, lPrevious ? 1 : 0);
}
// Sends the system command, for example SC_MINIMIZE or SC_CLOSE, to each child collected by
// Children.
void EachChild(w::WPARAM nCommand) {
  for (w::HWND h : Children()) w::SendMessage(h, w::WM_SYSCOMMAND, nCommand);
}
// Each child is restored through the MDI client, with the child's handle as wParam, rather than by
// messaging the child itself.
void RestoreAll() {
  w::HWND client = ClientWnd();
  for (w::HWND h : Children()) w::SendMessage(client, w::WM_MDIRESTORE, w::ToWParam(h));
}
void ArrangeIcons() {
  if (w::HWND client = ClientWnd()) w::SendMessage(client, w::WM_MDIICONARRANGE);
}

// Side 1 docks the bar at the top, 2 at the left, and any other value at the right. The frame is
// then resized to its current client size so its layout is worked out again. Last, the children
// are tiled horizontally. Nothing happens without a bar.
void DockBar(int nSide) {
  auto bar = State().oBar;
  if (!bar) return;
  if (nSide == 1) bar->GoTop();
  else if (nSide == 2) bar->GoLeft();
  else bar->GoRight();
  if (auto frame = GETWNDMAIN()) {
    w::RECT rc;
    w::GetClientRect(frame->hWnd, rc);
    frame->ReSize(w::SIZE_RESTORED, rc.right, rc.bottom);
  }
  Tile(true);
}

void SendMail() {
  // Without a usable address the mail handler is told nothing to open and says so.
  const std::string address = SUPPORTMAIL();
  RUNMENUACTION("MAILTO", address.empty() ? std::string() : "mailto:" + address);
}

// ---- the tree ----

std::vector<TNode> FileMenu() {
  // In the File popup, Close, Save as and Print need a table. New runs DBFBUILD with "NEW" and
  // lNoAsk false, so giving up the new structure opens the file dialog instead.
  return {
      I("&New", "새 파일(&N)").A(kCtrl, 'N', "Ctrl+N").Do(CallBrowse("DBFBUILD", "NEW", false)).B("M_NEW")
          .M("Create a new database", "새로운 데이터베이스 생성"),
      I("&Open", "파일 열기(&O)").A(kCtrl, 'O', "Ctrl+O").Do(Call("DBFOPEN")).B("M_OPEN")
          .M("Open a database", "Database 파일 열기"),
      I("C&lose", "파일 닫기(&L)").K("Ctrl+F4").Do(CloseTable).T().B("M_SAVE")
          .M("Close active database", "Database 파일 닫기"),
      Sep(),
      I("&Save as...", "파일 저장(&S)").K("Ctrl+S").T().B("M_EXPORT")
          .M("Save to a different DBF or Export Spreadsheet/Text File", "DBF/Excel/Text 파일로 저장")
          .Sub({
              I("&DBASE File", "&DBASE File").AN(kCtrl, 'S', "Ctrl+S").Do(Call("DBF2DBF")).T().B("M_DBF")
                  .M("Save to disk with a different name", "다른 이름으로 저장"),
              I("&Excel File", "&Excel File").Do(Call("DBF2XLS")).T().B("B16_Excel2")
                  .M("Export to Excel", "엑셀 파일로 저장"),
              I("&Text File", "&Text File").Do(Call("DBF2TXT")).T().B("M_DLG")
                  .M("Export Free, Delimited Text", "데이터베이스 파일을 텍스트 파일로 변환"),
              I("&HTML File", "&HTML File").Do(Call("DBF2HTML")).T().B("B16_Html")
                  .M("Export Internet HTML File", "데이터베이스 파일을 HTML 파일로 변환"),
              Sep(),
              I("&MySQL", "MySql(&M)").Do(Call("TMySQLExport")).T().B("B16_MySQL")
                  .M("Export to a table on a MySQL server", "MySQL 서버의 테이블로 저장"),
          }),
      I("&Import", "파일 전환(&I)").K("Ctrl+I").B("M_IMPORT")
          .Sub({
              I("&Excel File", "&Excel File").Do(Call("XLS2DBF")).B("B16_Excel"),
              I("&Text File", "&Text File").Do(Call("TEXT2DBF")).T().B("M_DLG")
                  .M("Import Free, Delimited Text", "텍스트 파일을 데이터베이스 파일로 전환"),
              Sep(),
              I("&MySql", "&MySql").Do(Call("TMySQLImport")).B("B16_MySQL"),
          }),
      Sep(),
      I("&Print", "파일 인쇄(&P)").A(kCtrl, 'P', "Ctrl+P").Do(Call("WBREPORT")).T().B("M_PRINTER")
          .M("Print the current database", "사용 중인 데이터베이스 인쇄"),
      I("P&rinter Setup", "인쇄 기종(&R)").A(kAlt, 'P', "Alt+P").Do(Call("PRINTERSETUP")).B("M_PROPERTY")
          .M("Setup the printer", "인쇄기종 설정"),
      Sep(),
      I("&Connect Network Drive", "네트워크 연결(&C)").Do(Call("WNETCONNECT")).B("NETCONNE")
          .M("Connect to a network drive", "네트워크 드라이브에 연결"),
      I("&Disconnect Network Drive", "네트워크 해제(&D)").Do(Call("WNETDISCONNECTDIALOG")).B("NETDISCO")
          .M("Disconnect from a network drive", "네트워크 드라이브 연결끊기"),
      Sep(),
      I("E&xit...", "종료(&X)").A(kAlt, 'X', "Alt+X").Do(KORVEXEXIT).B("M_Exit")
          .M("Finishing with Korvex", "Korvex 마침"),
  };
}

// Paste is built apart because its rule must be MenuPaste, which no setter gives; T() would set
// Table. MenuPaste keeps Paste disabled until a record has been copied through the menu.
std::vector<TNode> EditMenu() {
  TNode paste = I("&Paste Record", "붙여 넣기(&P)").A(kCtrl, 'V', "Ctrl+V").Do(Call("PASTEREC")).B("M_PASTE")
                    .M("Paste record from the Clipboard", "레코드를 클립보드로부터 붙여넣기");
  paste.rule = TRule::MenuPaste;
  return {
      I("&Copy Record", "자료 복사(&C)").A(kCtrl, 'C', "Ctrl+C")
          .Do([] {
            // The flag is set after COPYREC returns, whatever it answered, so Paste stays armed
            // from the first copy on.
            RUNMENUACTION("COPYREC");
            State().lCopyMenu = true;
          })
          .B("M_COPY").M("Copy record to the Clipboard", "레코드를 클립보드로 복사"),
      paste,
      Sep(),
      I("&Add Record", "자료 추가(&A)").A(kAlt, 'A', "Alt+A").Do(CallActive("APPREC")).B("b16_Newtable")
          .M("Append record", "새로운 레코드 추가"),
      I("&Insert Record", "자료 삽입(&I)").K("Ins").Do(InsertRecord).B("M_FUNC")
          .M("Insert record", "새로운 레코드 삽입"),
      I("&Delete Record", "자료 삭제(&D)").K("Delete").Do(CallActive("DELREC")).B("M_DEL")
          .M("Delete actual record", "현재 레코드 삭제"),
      I("&Edit Record", "자료 편집(&E)").K("Ctrl+Enter").Do(CallActive("EditRec")).B("M_EDIT")
          .M("Edit actual record (all fields)", "현재 레코드 편집"),
      I("Edit &Field", "필드 편집(&F)").A(0, w::VK_F4, "F4").Do(CallBrowse("DBFBUILD")).B("M_CONFIG")
          .M("Modify the current database fields", "테이터베이스 필드 변경"),
  };
}

// Directory works without a table. Every other item or popup here is marked T. F8 is a registered
// key, so it runs only while a table is open.
std::vector<TNode> DataMenu() {
  return {
      I("Direc&tory...", "디렉토리(&T)").Do(Call("WORKDIR")).B("B16_DIR")
          .M("Setup the Database Directory", "기본 디렉토리 설정"),
      Sep(),
      I("&Filters...", "자료 선택(&F)").T().B("M_FILTER")
          .Sub({
              I("Filters &On", "선택 시작(&O)").Do(Call("FILTER")).B("On")
                  .M("Set Filter On by a certain criteria", "조건에 맞는 자료 선택"),
              I("Filters O&ff", "선택 마침(&F)").Do(Call("FILTEROFF")).B("Off")
                  .M("Set Filter Off", "원래의 자료로 복귀"),
          }),
      I("&Index...", "인덱스(&I)").T().B("M_INDEX")
          .Sub({
              I("&Build Index", "인덱스 생성(&B)").Do(Call("BUILDINDEX")).B("ON")
                  .M("Create index", "새로운 인덱스 생성"),
              I("&Close index", "인덱스 닫기(&C)").Do(Call("CLOSEINDEX")).B("OFF").M("Close index", "인덱스 닫기"),
          }),
      Sep(),
      I("&Replace", "자료 변환(&R)").Do(Call("REPLACEFOR")).T().B("M_SCRIPT")
          .M("Transform database records", "데이터베이스 자료 변환"),
      I("&Append from...", "자료 병합(&A)").Do(Call("APPENDFROM")).T().B("B16_AddRec")
          .M("Append records from another file", "다른 파일과 병합"),
      I("&Copy to...", "자료 복사(&C)").Do(Call("COPYTO")).T().B("M_COPY")
          .M("Copy records to another file", "다른 파일로 복사"),
      Sep(),
      I("&Delete...", "자료 삭제(&D)").Do(Call("DELETEFOR")).T().B("M_DEL")
          .M("Delete all records matching a certain criteria", "조건에 맞는 자료 삭제"),
      I("&Zap", "자료 말소(&Z)").Do(Call("ZAP")).T().B("B16_trash")
          .M("Delete every record in the database", "데이터베이스의 모든 자료 삭제"),
      Sep(),
      I("Dummy Variable", "가변수(&U)").Do(Call("DUMMY")).T().B("Logic").M("Create dummy variable", "가변수 설정"),
      I("&Z score", "표준화(&Z)").Do(Call("ZSCORE")).T().B("B16_Class").M("Standardize", "자료척도 표준화"),
      Sep(),
      I("Missing &Value", "결측값(&V)").A(0, w::VK_F8, "F8").Do(Call("MISSVAL")).T().B("MISSING")
          .M("Controls of missing value", "통계 결측값 설정"),
      Sep(),
      I("Re&port...", "보고서(&P)").Do(Call("DBREPORT")).T().B("M_REPORT")
          .M("Design a new report", "새로운 보고서 작성"),
  };
}

// The Field popup is marked T at the top level in MenuTree, so its registered key F4 runs only
// with a table. Structural changes use CallBrowse so the reworked table is opened again.
std::vector<TNode> FieldMenu() {
  return {
      I("Field &Head", "필드 정보(&H)").Do(Call("COLINFO")).B("M_INFO").M("Field information", "필드 정보"),
      I("&New Field", "필드 생성(&N)").Do(CallBrowse("FIELDNEW")).B("B16_NewTable")
          .M("Create a new database field", "새로운 필드 생성"),
      I("&Insert Field", "필드 삽입(&I)").Do(CallBrowse("FIELDINS")).B("XTAB")
          .M("Insert a new database field", "새로운 필드 삽입"),
      I("&Copy Field", "필드 복사(&C)").Do(FieldCopy).B("M_COPY").M("Copy a database field", "데이터베이스 필드 복사"),
      I("&Move Field", "필드 이동(&M)").Do(CallBrowse("FIELDMOVE")).B("M_CREATE")
          .M("Move a database field", "데이터베이스 필드 이동"),
      I("&Delete Field", "필드 삭제(&D)").Do(CallBrowse("FIELDDEL")).B("M_DEL")
          .M("Delete a database field", "데이터베이스 필드 삭제"),
      I("Field &Length", "필드 길이(&L)").Do(CallBrowse("_FIELDLEN")).B("SIZE")
          .M("Change a database field length", "데이터베이스 필드 길이 변경"),
      I("Field &Type", "필드 형태(&T)").Do(CallBrowse("_FIELDTYPE")).B("CHAIN")
          .M("Change a database field type", "데이터베이스 필드 형태 변경"),
      Sep(),
      I("M&odify Structure", "자료 구조(&O)").A(0, w::VK_F4, "F4").Do(CallBrowse("DBFBUILD")).B("M_CONFIG")
          .M("Modify the current database fields", "테이터베이스 필드 구조 변경"),
      I("Select &Fields", "필드 선택(&F)").Do(CallBrowse("FIELDSET")).B("M_PROPERTY")
          .M("Select the current database fields", "데이터베이스 필드 선택"),
      Sep(),
      I("Field &Statistics", "필드 통계(&S)").Do(Call("SUMMARY")).B("M_STATICS")
          .M("Statistics calculations of all numeric fields", "숫자 필드 통계치 계산"),
  };
}

// The four move keys here are only shown in their prompts (K), not given to the items. Go to and
// the two locate keys are handed to their items through A. Each move calls the TWBrowse member on
// the current grid.
std::vector<TNode> NavigationMenu() {
  using B = kv::controls::TWBrowse;
  return {
      I("&Top", "처음(&T)").K("Ctrl+PgUp").Do([] { Navigate(&B::GoTop); }).B("M_TOP")
          .M("Go to first record", "처음 자료로 이동"),
      I("&Next", "다음(&N)").K("Down").Do([] { Navigate(&B::GoDown); }).B("M_NEXT")
          .M("Go to next record", "다음 자료로 이동"),
      I("&Previous", "이전(&P)").K("Up").Do([] { Navigate(&B::GoUp); }).B("M_PREV")
          .M("Go to previous record", "이전 자료로 이동"),
      I("&Bottom", "최종(&B)").K("Ctrl+PgDn").Do([] { Navigate(&B::GoBottom); }).B("M_BOTTOM")
          .M("Go to bottom record", "마지막 자료로 이동"),
      Sep(),
      I("&Go to", "번호 찾기(&G)").A(kCtrl, 'G', "Ctrl+G").Do(Call("JUMPTO")).B("M_LUPA")
          .M("Jump to a record by its record no.", "레코드 번호로 이동"),
      Sep(),
      I("&Locate", "자료 검색(&L)").A(0, w::VK_F7, "F7").Do(Call("LOCATE")).B("M_SEARCH")
          .M("Locate record", "조건에 맞는 레코드로 이동"),
      I("&Continue", "다음 검색(&C)").A(kCtrl, w::VK_F7, "Ctrl+F7").Do(Call("LOCATE", "CONTINUE")).B("M_REPEAT")
          .M("Locate next record", "다음 검색 레코드로 이동"),
  };
}

// "Data Variables" / "Data and Group" pairs recur throughout the Statistics menu.
std::vector<TNode> DataGroup(const char* k1, const char* k2) {
  // Builds the recurring pair of statistics entries. For example, DataGroup("Normal", "Normal2")
  // gives Data Variables running STAT("Normal") and Data and Group running STAT("Normal2").
  return {I("&Data Variables", "자료변수(&D)").S(k1), I("Data and &Group", "집단변수(&G)").S(k2)};
}
std::vector<TNode> RegrDx(const char* k1, const char* k2) {
  // Builds the pair of an analysis and its diagnostics, each running its own statistics key.
  return {I("&Regression Analysis", "회귀분석(&R)").S(k1),
          I("Regression &Diagnostics", "회귀진단(&D)").S(k2)};
}

std::vector<TNode> StatisticsMenu() {
  // Most leaves run the dispatcher through S. A few, such as Means and SD or Independent
  // Correlation Coefficients, call a menu action instead. Several keys, like "Chi-Square",
  // "Fisher" and "JK 1", are reached from more than one path, so one analysis appears in several
  // places.
  return {
      I("&Descriptive", "기술통계(&D)").T().B("M_STATICS").M("Descriptive statistics", "기술통계 분석")
          .Sub({
              I("&Wizard", "마법사(&W)").B("B16_Magic").Sub(DataGroup("Desc-Num", "Desc-Group")),
              Sep(),
              I("&Means and SDs", "평균/표준편차(&M)").S("Desc2"),
              I("Means and &SDs by Group", "1집단별 평균/표준편차(&S)").S("GroupDesc"),
              I("Means and SDs by &Groups", "2집단별 평균/표준편차(&G)").S("GroupDes2"),
              I("&Percentiles", "백분위수(&P)").Sub(DataGroup("Med-Num", "Med-Group")),
              I("&Confidence Intervals", "신뢰구간(&C)").Sub(DataGroup("CI-Num", "CI-Group")),
              I("&Z score", "표준화(&Z)").Do(Call("ZSCORE")),
          }),
      I("&Frequency", "빈도분석(&F)").T().B("B16_Histogram")
          .Sub({
              I("&One-way\t(Frequency)", "1차 빈도표(&O)").S("Freq"),
              I("&Two-way\t(Cross Tabulation)", "교차분할표(&T)").S("Freq2"),
              I("T&hree-way\t(By Group)", "3차 분할표(&H)").S("Freq3"),
              I("&Class\t(Grouping)", "도수분포표(&C)").S("FreqClass"),
          }),
      I("D&istribution", "분포분석(&I)").T().B("B16_STAT")
          .Sub({
              I("&Normality", "정규분포(&N)").Sub(DataGroup("Normal", "Normal2")),
              I("&Variance", "등분산(&V)").Sub(DataGroup("Variance", "Variance2")),
              I("&Outliers", "이상점(&O)").Sub(DataGroup("Outlier", "Outlier2")),
              I("&Goodness of Fit (GOF)", "적합도(&G)").S("Fit"),
              I("&Symmetry", "대칭성(&S)").S("Symmetry"),
              I("&Random", "임의성(&R)").S("Random"),
          }),
      Sep(),
      I("&Comparison", "비교통계(&C)").T().B("B16_BoxPlot")
          .Sub({
              I("&Wizard", "마법사(&W)").S("Comp").B("B16_Magic"),
              Sep(),
              I("&One Sample", "일 표본(&O)").Sub({
                  I("&t Test", "t 검정(&T)").S("One t"),
                  I("&z Test", "z 검정(&Z)").S("One z"),
                  Sep(),
                  I("&Wilcoxon Signed-Rank", "윌콕슨 부호순위검정(&W)").S("One WXS"),
                  I("&Sign Test", "부호검정(&S)").S("One Sign"),
                  I("&Runs Test", "런 검정(&R)").S("Runs"),
                  Sep(),
                  I("&Kolmogorov-Smirnov (GOF)", "콜모고로프-스미르노프 검정(&K)").S("KS"),
                  I("&Chi-square (GOF)", "카이제곱 적합도검정(&C)").S("One Chi"),
              }),
              I("&Two Samples", "두 표본(&T)").Sub({
                  I("&Two-Sample t Test", "독립 표본 t 검정(&T)").Sub(DataGroup("Two Ind", "Two t")),
                  I("&Paired t Test", "짝 표본 t 검정(&P)").S("Two Pair"),
                  Sep(),
                  I("&Mann-Whitney Test", "맨-휘트니 검정(&M)").S("Two MW"),
                  I("&Wilcoxon Signed-Rank", "윌콕슨 부호순위검정(&W)").S("Two WXS"),
                  I("&Sign Test", "부호검정(&S)").S("Two Sign"),
                  Sep(),
                  I("&Chi-Square Test", "카이제곱 검정(&C)").S("Chi-Square"),
                  I("&Fisher's Exact Test", "피셔 정확확률검정(&F)").S("Fisher"),
                  I("&Log-Likelihood Ratio Test", "로그 우도비검정(&L)").S("G Test"),
                  Sep(),
                  I("Mc&Nemar's Test", "맥네마 검정(&N)").S("McNemar"),
                  I("&Binomial Test", "이항검정(&B)").S("Binomial"),
              }),
              I("&Many Samples", "다 표본(&M)").Sub({
                  I("ANOVA (&One-Way)", "일원 분산분석(&O)").Sub(DataGroup("One Way 1", "One Way 2")),
                  I("ANOVA (Randomized &Block)", "분산분석 (블록별 랜덤배치)(&B)").S("Two Way 0"),
                  I("ANOVA (&Two-Way)", "이원 분산분석(&T)").Sub({
                      I("&Data and One Group", "1집단변수(&D)").S("Two Way 1"),
                      I("Data and &Two Groups", "2집단변수(&T)").S("Two Way 2"),
                  }),
                  I("Repeated Measures ANOVA", "반복측정 분산분석(&R)").Sub({
                      I("Repeated Measures ANOVA (One-Way)", "일원 분산분석(&O)").S("RANOVA1"),
                      I("Repeated Measures ANOVA (Two-Way)", "이원 분산분석(&T)").S("RANOVA2"),
                  }),
                  I("&Nested ANOVA", "계층적 분산분석(&N)").Sub({
                      I("&Data and One Group", "1집단변수(&D)").S("NANOVA"),
                      I("Data and &Two Groups", "2집단변수(&T)").S("NANOVA2"),
                  }),
                  I("MANOVA", "다변량분산분석(&M)").Sub({
                      I("MANOVA (One-Way)", "일원 분산분석(&O)").S("MANOVA"),
                      I("MANOVA (Two-Way)", "이원 분산분석(&T)").S("MANOVA2"),
                  }),
                  I("&ANCOVA Test", "공분산분석(&A)").S("ANCOVA"),
                  Sep(),
                  I("&Kruskal-Wallis Test", "크루스칼-왈리스 검정(&K)").Sub(DataGroup("KW 1", "KW 2")),
                  I("Jonckheere-Terpstra Test", "죤키어 검정(&J)").Sub(DataGroup("JK 1", "JK 2")),
                  I("&Friedman Rank Test", "프리드만 검정(&F)").S("FM"),
                  I("&Cochran Test", "코크란 검정(&C)").S("Cochran"),
                  I("&Mantel-Haenszel Test", "맨틀-헨첼 검정(&M)").Sub({
                      I("&Group Variables", "집단변수(&G)").S("MH"),
                      I("2 x 2 Tables", "교차분할표(&T)").S("MHT"),
                  }),
              }),
              I("&Counts and Proportions", "비율 검정(&C)").Sub({
                  I("&Chi-Square Test", "카이제곱 검정(&C)").S("Chi-Square"),
                  I("&Fisher's Exact Test", "피셔 정확확률검정(&F)").S("Fisher"),
                  I("&Log-Likelihood Ratio Test", "로그 우도비검정(&L)").S("G Test"),
                  Sep(),
                  I("Mc&Nemar's Test", "맥네마 검정(&N)").S("McNemar"),
                  I("&Binomial Test", "이항검정(&B)").S("Binomial"),
                  I("Coch&ran Test", "코크란 검정(&R)").S("Cochran"),
                  I("&Mantel-Haenszel Test", "맨틀-헨첼 검정(&M)").Sub({
                      I("&Group Variables", "집단변수(&G)").S("MH"),
                      I("2 x 2 Tables", "교차분할표(&T)").S("MHT"),
                  }),
              }),
              I("&Before and After", "사전 사후 검정(&B)").Sub({
                  I("&Paired t Test", "짝 표본 t 검정(&P)").S("Two Pair"),
                  I("&Wilcoxon Signed-Rank", "윌콕슨 부호순위검정(&W)").S("Two WXS"),
                  I("Mc&Nemar's Test", "맥네마 검정(&N)").S("McNemar"),
              }),
              I("&Means and SD", "평균 검정(&S)").Do(Call("TMkMean")),
          }),
      I("C&orrelation", "상관분석(&O)").T().B("B16_Corr")
          .Sub({
              I("&Wizard", "마법사(&W)").S("Corr").B("B16_Magic"),
              Sep(),
              I("&Pearson", "피어슨(&P)").S("Pearson"),
              I("&Spearman", "스피어맨(&S)").S("SM"),
              I("&Kendall", "켄달(&K)").S("KD"),
              I("&Multiple", "다중상관(&M)").S("Corr_K"),
              I("&Partial", "편상관(&R)").S("Corr_P"),
              Sep(),
              I("&Comparing Correlation Coefficients", "상관계수 비교(&S)").Sub({
                  I("&Independent Correlation Coefficients", "독립집단(&I)").Do(Call("TMkCorr")),
                  I("&Dependent Correlation Coefficients", "종속집단(&D)").S("YCorr"),
              }),
          }),
      I("&Regression", "회귀분석(&R)").T().B("B16_Regr")
          .Sub({
              I("&Simple", "단순회귀(&S)").Sub(RegrDx("Regr", "RegDx")),
              I("&Multiple", "다중회귀(&M)").Sub(RegrDx("MRegr", "MRegDx")),
              I("&Logistic Regression", "로지스틱회귀(&L)").Sub(RegrDx("Logistic", "MLRDx")),
          }),
      I("&Trend Analysis", "추세분석(&T)").T().B("B16_Trend")
          .Sub({
              I("Cox and Stuart Test for Trend", "Cox-Stuart 추세검정(&X)").S("Cox Stuart"),
              I("&Cochran-Armitage Test for Trend", "Cochran-Armitage 추세검정(&C)").S("X2 Trend"),
              I("&Mantel-Haenszel Trend Test", "맨틀-헨첼 추세검정(&M)").S("MH Trend"),
              I("Jonckheere-Terpstra Test", "죤키어 검정(&J)").Sub(DataGroup("JK 1", "JK 2")),
          }),
      I("C&lassification", "분류분석(&L)").T().B("B16_category")
          .Sub({
              I("&Discriminant Analysis", "판별분석(&D)").S("Dscr"),
              I("&Logistic Regression", "로지스틱분석(&L)").Sub(RegrDx("Logistic", "MLRDx")),
              I("&Hierachial Cluster Analysis", "계층적 군집분석(&H)").S("HCluster"),
              I("&K-Means Cluster Analysis", "K-평균 군집분석(&K)").S("KCluster"),
          }),
      I("&Data Reduction", "자료축소(&D)").T().B("B16_Compress")
          .Sub({
              I("&Principal Component Analysis", "주성분분석(&P)").S("PCA"),
              I("&Factor Analysis", "요인분석(&F)").S("Factor"),
          }),
      I("&Survival Analysis", "생존분석(&S)").T().B("B16_MAN")
          .Sub({
              I("&Life-Table Method", "생명표법(&L)").S("Life"),
              I("&Kaplan-Meier", "Kaplan-Meier(&K)").S("KM"),
              I("&Comparison", "생존비교(&C)").S("LogRank"),
              I("&Hazard Analysis", "Hazard 분석(&H)").S("Hazard"),
              I("Cox &Regression", "Cox 회귀분석(&R)").Sub(RegrDx("Cox", "CoxDx")),
          }),
      Sep(),
      I("&Decision Statistics", "진단 통계(&D)").T().B("B16_Dx")
          .Sub({
              I("&Sensitivity-Specificity", "민감도-특이도(&S)").Sub({
                  I("&Data Variable", "자료변수(&D)").S("DXN"),
                  I("&Group Variable", "집단변수(&G)").S("DX"),
                  I("2 x 2 Tables", "교차분할표(&T)").S("DXT"),
                  Sep(),
                  I("&Comparing Sensitivity-Specificity", "민감도-특이도 비교(&C)").S("DXSS"),
              }),
              I("&Predictive value", "예측도(&P)").Sub({
                  I("&Group Variables", "집단변수(&G)").S("PD"),
                  I("2 x 2 Tables", "교차분할표(&T)").S("PDT"),
              }),
              I("&Odds Ratio", "승산비(&O)").S("Odds"),
              I("Relative Risk", "비교위험도(&K)").S("RR"),
              I("&ROC", "ROC(&R)").Sub({
                  I("&ROC Curve", "&ROC Curve").S("ROC"),
                  I("ROC &Comparison", "RO&C 비교").Sub({
                      I("&Paired Data", "짝표본(&P)").S("ROC2"),
                      I("Independent Data", "독립표본(&I)").S("ROC3"),
                  }),
              }),
          }),
      I("Agreement", "일치도 분석(&A)").T().B("B16_reliable")
          .Sub({
              I("&Kappa Test", "카파 검정(&K)").S("Kappa"),
              I("Kendall Coefficient of &Concordance Test", "켄달 일치도 분석(&C)").S("KDW"),
              I("&Intraclass Correlation", "&Intraclass Correlation").S("IntCorr"),
              I("&Concordance Correlation", "&Concordance Correlation").S("ConCorr"),
              I("&Bland-Altman Method", "&Bland-Altman Method").S("BA Method"),
          }),
      I("Reliability", "신뢰도 분석(&B)").S("Reliability").T().B("B16_rel"),
      Sep(),
      I("Cross &Tabulation", "교차분할표(&X)").Do(Call("TMkCross")).B("B16_XTAB"),
      Sep(),
      I("&Probability Tables", "확률계산(&P)").B("STAT_TABLE")
          .Sub({
              I("&Normal", "정규분포(&N)").S("N-Table"),
              I("Student &t", "t 분포(&T)").S("T-Table"),
              I("&F", "F 분포(&F)").S("F-Table"),
              I("&Chi-square", "카이제곱분포(&C)").S("X-Table"),
          }),
      Sep(),
      I("Dummy Variable", "가변수(&U)").Do(Call("DUMMY")).T().M("Create dummy variable", "가변수 설정").B("Logic"),
      I("Missing &Value", "결측값(&V)").Do(Call("MISSVAL")).T().A(0, w::VK_F8, "F8")
          .M("Controls of missing value", "통계 결측값 설정").B("MISSING"),
      Sep(),
      I("Report...", "통계 결과").Do(Call("VIEWLOG")).A(0, w::VK_F9, "F9").M("Statistical report", "통계 결과 보기")
          .B("M_NOTE"),
  };
}

std::vector<TNode> SampleSizeMenu() {
  // The whole popup is marked T at the top level in MenuTree. Every entry runs the dispatcher with
  // its sample-size key.
  return {
      I("&Mean Difference", "평균 비교 (&M)").B("M_STATICS").Sub({
          I("&Two Samples", "독립 표본(&T)").S("Sample Mean Two"),
          I("&One Sample", "대응 표본(&O)").S("Sample Mean Pair"),
      }),
      I("&Percent Difference", "비율 비교 (&P)").S("Sample Percent").B("B16_Histogram"),
      Sep(),
      I("&Correlation", "상관분석 (&C)").S("Sample Corr").B("B16_Scatter"),
      I("Survival Analysis", "생존분석(&S)").S("Sample LogRank").B("B16_MAN"),
      Sep(),
      I("&Decision Statistics", "진단통계(&D)").S("Sample Dx").B("B16_Dx"),
  };
}

std::vector<TNode> GraphsMenu() {
  // The four charts and the Box-Plot and Error Bar items go through CallOnTable, so the active
  // table's area is selected first. The wizard and Use items run on whatever area is current.
  return {
      I("&Chart Wizard", "&Chart Wizard").Do(Call("CHARTWIZ")).T().B("B16_GraphWiz")
          .M("Create a new graph using chart wizard", "챠트 마법사 사용"),
      I("&Use", "그래프 사용(&U)").Do(Call("GETXLCHART")).B("B16_GraphOption").M("Open a graph", "그래프 사용"),
      Sep(),
      I("&Bar Chart", "막대도표(&B)").Do(CallOnTable("FREQ")).T().B("B16_Histogram"),
      I("&Pie Chart", "원도표(&P)").Do(CallOnTable("FREQ", "1")).T().B("B16_Pie2D"),
      I("&Line Chart", "선도표(&L)").Do(CallOnTable("FREQ", "2")).T().B("B16_Line"),
      I("&Scatter", "산점도(&S)").Do(CallOnTable("PEARSON")).T().B("B16_Scatter"),
      Sep(),
      I("Box-&Plot", "상자도표(&P)").Do(CallOnTable("DESC", "Number")).B("B16_BoxPlot"),
      I("&Error Bar", "오차막대(&E)").Do(CallOnTable("RANOVA1", "10")).B("B16_ErrorBar"),
  };
}

std::vector<TNode> ToolsMenu() {
  // Each tool passes a program name to WINEXEC as its argument; none needs a table.
  return {
      I("&Explorer", "탐색기(&E)").Do(Call("WINEXEC", "Explorer.exe")).B("B16_forms"),
      I("&Wordpad", "워드패드(&W)").Do(Call("WINEXEC", "Write")).B("M_NOTEPAD")
          .M("Open a text file", "텍스트 파일 편집"),
      I("&Calculator", "계산기(&C)").Do(Call("WINEXEC", "Calc")).B("M_CALC"),
  };
}

std::vector<TNode> OptionsMenu() {
  // The Toolbar side items pass 1, 2 and 3, which DockBar reads as top, left and right.
  return {
      I("&Toolbar", "도구막대(&T)").B("M_TOOL").Sub({
          I("&Top", "상단(&T)").Do([] { DockBar(1); }),
          I("&Left", "좌측(&L)").Do([] { DockBar(2); }),
          I("&Right", "우측(&R)").Do([] { DockBar(3); }),
      }),
      Sep(),
      I("Screen &Color", "화면 배색(&C)").Do(SCREENCOLOR).B("M_COLOR"),
      I("&Fonts", "글꼴 설정(&F)").Do(Call("SELECTFONT")).B("A16"),
      I("C&onfiguration", "기타 설정(&O)").Do(Call("APPCONFIG")).B("M_DESIGN")
          .M("Program Configuration", "프로그램 기본 설정"),
  };
}

std::vector<TNode> WindowsMenu() {
  // Vertical Mosaic tiles with lHorizontal false. Minimize and Close send their system command to
  // every child, while Restore goes through the MDI client.
  return {
      I("&Vertical Mosaic", "수직 배열(&V)").Do([] { Tile(false); }).B("M_MOSVRWND"),
      I("&Horizontal Mosaic", "수평 배열(&H)").Do([] { Tile(true); }).B("M_MOSHRWND"),
      I("&Cascade", "계단식 배열(&C)").Do(Cascade).B("M_CASCAWND"),
      I("&Minimize Windows", "최소화(&M)").Do([] { EachChild(w::SC_MINIMIZE); }).B("M_MINIMWND"),
      I("&Restore All Windows", "복구(&R)").Do(RestoreAll).B("M_MAXIMWND"),
      I("C&lose Windows", "닫기(&L)").Do([] { EachChild(w::SC_CLOSE); }).B("M_CLOSEWND"),
      I("&Organize Icons", "아이콘 정렬(&O)").Do(ArrangeIcons).B("M_MULTFILE"),
  };
}

// The web page item passes the path of a file under the program directory, built from DIRPRG when
// chosen. About passes a fixed argument to MSGLOGO.
std::vector<TNode> HelpMenu() {
  return {
      I("&Using Help", "도움말 사용법(&U)").Do(Call("WINHELP", "Winhelp.hlp")).B("M_HELP"),
      I("&Index", "도움말 목차(&I)").K("F1").Do(Call("HELPINDEX")).B("M_IDX")
          .M("Shows the Help contents", "도움말 내용 보기"),
      I("&Readme Text File", "&Readme 파일").Do(README).B("M_DOC"),
      Sep(),
      I("&Web Page (Internet)", "Korvex 홈페이지(&W)")
          .Do([] { RUNMENUACTION("WEBPAGE", DIRPRG() + "/korvex.url"); })
          .B("b16_home"),
      I("&Send Mail", "E-mail 보내기(&S)").Do(SendMail).B("M_MAIL"),
      Sep(),
      I("&About Korvex", "Korvex 정보(&A)").Do(Call("MSGLOGO", "Start_QX")).B("M_INFO")
          .M("More information about the program", "Korvex 프로그램 정보"),
  };
}

std::vector<TNode> MenuTree() {
  // The order is relied on: BUILDMENU takes index 0 as File for the recent-tables list and index
  // 10 as Windows. Adding or moving a top-level entry before Windows changes what GETWINDOWMENU
  // returns.
  return {
      I("&File", "파일(&F)").Sub(FileMenu()),
      I("&Edit", "편집(&E)").T().Sub(EditMenu()),
      I("&Data", "자료(&D)").Sub(DataMenu()),
      I("F&ield", "필드(&I)").T().Sub(FieldMenu()),
      I("&Navigation", "이동(&N)").T().Sub(NavigationMenu()),
      I("&Statistics", "통계(&S)").Sub(StatisticsMenu()),
      I("&Sample Size", "표본크기(&S)").T().Sub(SampleSizeMenu()),
      I("&Graphs", "그래프(&G)").Sub(GraphsMenu()),
      I("&Tools", "도구(&T)").Sub(ToolsMenu()),
      I("&Options", "설정(&O)").Sub(OptionsMenu()),
      I("&Windows", "창(&W)").Sub(WindowsMenu()),
      I("&Help", "도움(&H)").Sub(HelpMenu()),
  };
}

// What the dump shows of an item beyond the kit's fields.
struct TItemInfo {
  // Stored in each built item's Cargo. The dumps read it back with static_pointer_cast, so items
  // built here must carry exactly this type.
  std::string cBmp, cKey, cStat;
  // True only for entries with a nonzero virtual key, set through A or AN. Only these are printed
  // as key= and listed by ACCELDUMP.
  bool lRegistered = false;
  TRule rule = TRule::None;
};

// Ignores the modifier and virtual key and returns the given text unchanged. For example,
// (FCONTROL, 'N', "Ctrl+N") gives "Ctrl+N".
std::string KeyName(int nMod, int nVk, const std::string& cText) {
  (void)nMod, (void)nVk;
  return cText;
}

// How the error report names a menu item or a tool-bar button the user chose: "MENU:" or "BAR:" and its
// English text without the accelerator's "&", the key after a TAB or a closing "...".
std::string TraceName(const char* cWhere, const std::string& cEnglish) {
  // For example, "&Save as..." loses its "&" and its trailing dots, giving "MENU:Save as".
  // "&One-way\t(Frequency)" is cut at the TAB and gives "MENU:One-way".
  std::string t;
  for (char ch : cEnglish.substr(0, cEnglish.find('\t')))
    if (ch != '&') t += ch;
  while (!t.empty() && (t.back() == '.' || t.back() == ' ')) t.pop_back();
  return std::string(cWhere) + ":" + t;
}

// Walks the tree depth first and adds items in order. Each popup's children are added between
// MENUBEGIN and MENUEND right after their parent item. rules holds the rules of all ancestors.
void AddNodes(const std::vector<TNode>& nodes, const std::vector<TRule>& rules) {
  for (const TNode& n : nodes) {
    if (n.sep) {
      c::MENUSEPARATOR();
      continue;
    }
    // A fresh copy for each node, so a node's rule reaches its own descendants but never its
    // siblings.
    std::vector<TRule> chain = rules;
    if (n.rule != TRule::None) chain.push_back(n.rule);
    c::TMenuItem::Args a;
    // SETLANG is given the Korean prompt first and the English one second.
    a.cPrompt = SETLANG(n.ko, n.en);
    if (n.lLabel) a.cPrompt += "\t" + n.cKey;
    if (!n.msgEn.empty()) a.cMsg = SETLANG(n.msgKo, n.msgEn);
    a.cResName = n.bmp;
    a.nVKState = n.nMod;
    a.nVirtKey = n.nVk;
    // The greying rule uses only the item's own rule. The key action below checks the whole chain,
    // because a key can fire while an ancestor popup is disabled.
    if (n.rule != TRule::None) {
      const TRule r = n.rule;
      a.bWhen = [r] { return RuleHolds(r); };
    }
    if (n.act) {
      // A key runs the item only where the menu would let the user choose it.
      a.bAction = [chain, act = n.act, trace = TraceName("MENU", n.en)](c::TMenuItem&) {
        for (TRule r : chain)
          if (!RuleHolds(r)) return;
        KV_TRACE(trace);
        act();
      };
    }
    // The item's Cargo then gets the extra data that only the dumps read.
    c::PMenuItem item = c::MENUADDITEM(a);
    auto info = std::make_shared<TItemInfo>();
    info->cBmp = n.bmp;
    info->cKey = KeyName(n.nMod, n.nVk, n.cKey);
    // Only a nonzero virtual key counts as registered; a key shown through K has nVk 0.
    info->lRegistered = n.nVk != 0;
    info->rule = n.rule;
    info->cStat = n.cStat;
    item->Cargo = info;
    // An empty sub adds a plain item; a non-empty one adds the children under a popup with the
    // chain extended.
    if (!n.sub.empty()) {
      c::MENUBEGIN();
      AddNodes(n.sub, chain);
      c::MENUEND();
    }
  }
}

// The dumps convert each item's stored prompt and message from CP949 to UTF-8 through this helper.
std::string Utf8(const std::string& cp949) { return kv::sys::Cp949ToUtf8(cp949); }

// Writes each TAB as the two characters "\t", so a prompt such as "&Open\tCtrl+O" stays on one
// dump line as "&Open\\tCtrl+O".
std::string Escaped(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\t') out += "\\t";
    else out += ch;
  }
  return out;
}

// Writes one line per item, indented two spaces per level. Separators print as "----". An item
// prints as its quoted prompt, its id, then key=, when=, disabled, stat=, bmp= and msg= when each
// applies. Popups recurse one level deeper.
void DumpMenu(const c::TMenu& m, int depth, std::ostringstream& out) {
  for (const c::PMenuItem& o : m.aItems) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ');
    if (o->lSeparator) {
      out << "----\n";
      continue;
    }
    // Cargo may be empty, and every use below checks info first.
    auto info = std::static_pointer_cast<TItemInfo>(o->Cargo);
    out << '"' << Escaped(Utf8(o->cPrompt)) << '"';
    out << " id=" << o->nId;
    if (info && info->lRegistered) out << " key=" << info->cKey;
    if (info && info->rule != TRule::None) out << " when=" << RuleName(info->rule);
    // "disabled" is printed when the item is not active.
    out << (o->lActive ? "" : " disabled");
    if (info && !info->cStat.empty()) out << " stat=\"" << info->cStat << '"';
    if (info && !info->cBmp.empty()) out << " bmp=" << info->cBmp;
    if (!o->cMsg.empty()) out << " msg=\"" << Utf8(o->cMsg) << '"';
    out << '\n';
    if (o->oSubMenu) DumpMenu(*o->oSubMenu, depth + 1, out);
  }
}

// Lists registered keys with the menu path joined by " > ", in menu order. Each prompt is cut at
// its TAB and keeps its "&" marks. In English the New item gives "Ctrl+N  &File > &New".
void DumpKeys(const c::TMenu& m, const std::string& path, std::ostringstream& out) {
  for (const c::PMenuItem& o : m.aItems) {
    if (o->lSeparator) continue;
    std::string prompt = Utf8(o->cPrompt);
    if (size_t tab = prompt.find('\t'); tab != std::string::npos) prompt.resize(tab);
    const std::string here = path.empty() ? prompt : path + " > " + prompt;
    auto info = std::static_pointer_cast<TItemInfo>(o->Cargo);
    if (info && info->lRegistered) out << info->cKey << "  " << here << '\n';
    if (o->oSubMenu) DumpKeys(*o->oSubMenu, here, out);
  }
}

// ---- the tool bar ----

struct TButton {
  // The button's resource name. The remaining fields are handed to each bar button by BUILDBAR in
  // this order.
  const char* bmp;
  bool lGroup;
  const char* tipEn;
  const char* tipKo;
  const char* msgEn;
  const char* msgKo;
  // The button's action, wrapped by BUILDBAR so the click is traced first.
  std::function<void()> act;
};

// The action only while a table is open.
std::function<void()> WithTable(std::function<void()> f) {
  // Wraps an action so it runs only while at least one work area is open; otherwise the click does
  // nothing.
  return [f = std::move(f)] {
    if (COUNTAREAS() != 0) f();
  };
}

std::vector<TButton> BarButtons() {
  // Buttons are added in this order. Paste runs only after the bar's own Copy has set lCopyBar. A
  // copy through the menu does not arm it, just as a bar copy does not arm the menu's Paste.
  return {
      {"M_New", false, "New", "새 파일", "Creates a new database", "새로운 데이터베이스 생성",
       CallBrowse("DBFBUILD", "NEW", false)},
      {"M_Open", false, "Open", "열기", "Open a database", "데이터베이스 파일 열기", Call("DBFOPEN")},
      {"Floppy", false, "Save", "저장", "Save to disk", "데이터베이스 파일 새 이름으로 저장", WithTable(Call("DBF2DBF"))},
      {"Printer2", true, "Printer", "인쇄", "Setup printer", "인쇄기종 설정", Call("PRINTERSETUP")},
      {"M_NOTE", false, "Report", "통계결과", "Statistical report", "통계결과 보기", Call("VIEWLOG")},
      {"B18_Cut", true, "Delete", "삭제", "Delete records", "데이터베이스 자료 삭제", WithTable(Call("DELETEFOR"))},
      // Copying needs a table like every other record action: without one the button does nothing and
      // leaves Paste unarmed.
      {"M_Copy", false, "Copy", "복사", "Copy record to the Clipboard", "레코드를 클립보드로 복사", WithTable([] {
         // The flag is set after COPYREC returns, whatever it answered.
         RUNMENUACTION("COPYREC");
         State().lCopyBar = true;
       })},
      {"M_Paste", false, "Paste", "붙임", "Paste record from the Clipboard", "레코드를 클립보드로부터 붙여넣기",
       WithTable([] {
         // Without an earlier bar copy the click does nothing.
         if (State().lCopyBar) RUNMENUACTION("PASTEREC");
       })},
      {"B16_Find", true, "Find", "검색", "Filter records", "자료 선택", WithTable(Call("FILTER"))},
      {"B18_Export", false, "Replace", "변환", "Transform database records", "데이터베이스 자료 변환",
       WithTable(Call("REPLACEFOR"))},
      {"B20_Config", false, "Modify structure", "자료구조", "Modify database structure", "자료구조 변경",
       WithTable(CallBrowse("DBFBUILD"))},
      {"B16_StatWiz", true, "Statistics", "통계", "Statistics calculations of all numeric fields",
       "숫자 필드 통계치 계산", WithTable(Call("SUMMARY"))},
      {"B16_GraphWiz", false, "Graph", "그래프", "Create a new graph using chart wizard", "챠트 마법사 사용",
       WithTable(Call("CHARTWIZ"))},
      {"M_NOTEPAD", true, "Editor", "편집기", "Open a text file", "텍스트 파일 편집", Call("WINEXEC", "Write")},
      {"M_Calc", false, "Calculator", "계산기", "Windows Calculator", "윈도우용 계산기", Call("WINEXEC", "Calc")},
      {"b16_PrevWnd", true, "Previous", "이전 창", "Go to previous window", "이전 창으로 이동",
       [] { NextChild(true); }},
      {"b16_NextWnd", false, "Next", "다음 창", "Go to next window", "다음 창으로 이동", [] { NextChild(false); }},
      {"b16_HWnd", false, "Cascade", "창 배열", "&Cascade", "계단식 배열(&C)", Cascade},
      {"M_Info", true, "Help", "정보", "Information about Korvex", "Korvex 정보 보기", Call("MSGLOGO", "Start_QX")},
      {"b16_exit", false, "End", "마침", "Exit from Korvex", "Korvex 마침", KORVEXEXIT},
  };
}

}  // namespace

// Resets the menu builder and builds the whole tree, with no rules above the top level. It then
// keeps the bar, the Windows popup and a recent-tables list of up to 10 files stored under
// "MRU-Databases" in the program's ini file. Choosing a recent file runs DBFOPEN with that file.
c::PMenu BUILDMENU() {
  auto& s = State();
  c::ResetMenuBuilder();
  c::PMenu bar = c::MENUBEGIN();
  AddNodes(MenuTree(), {});
  c::MENUEND();
  s.oMenu = bar;
  // Index 10 is Windows in MenuTree. A shorter bar leaves the Windows menu null.
  s.oWindowMenu = bar->aItems.size() > 10 ? bar->aItems[10]->oSubMenu : nullptr;
  // The recent tables follow File > Exit.
  c::PMenu file = bar->aItems.empty() ? nullptr : bar->aItems[0]->oSubMenu;
  // The list is attached to the File popup, or to nullptr when the bar is empty. Its prompt is the
  // same text in both languages.
  s.oMru = c::TMru::New(KORVEXINI(), "MRU-Databases", 10, SETLANG("Browse this database", "Browse this database"),
                        [](const std::string& cFile, c::TMru&) { RUNMENUACTION("DBFOPEN", cFile); }, file);
  return bar;
}

// Each accessor returns what the last BUILDMENU or BUILDBAR stored. Before those calls and after
// RESETMENUS it returns null or false.
c::PMenu GETMAINMENU() { return State().oMenu; }
c::PMenu GETWINDOWMENU() { return State().oWindowMenu; }
std::shared_ptr<c::TMru> GETMRU() { return State().oMru; }
std::shared_ptr<c::TBar> GETBAR() { return State().oBar; }
// Read by RuleHolds for the Paste Record item's MenuPaste rule.
bool MENUCOPYFLAG() { return State().lCopyMenu; }
bool BARCOPYFLAG() { return State().lCopyBar; }

// Destroys the menu only when no window still holds it (its weak oWnd has expired). It then drops
// every piece of state, including both copy flags, so menu and bar Paste are disarmed again.
void RESETMENUS() {
  auto& s = State();
  if (s.oMenu && !s.oMenu->oWnd.lock()) s.oMenu->Destroy();
  s = TState{};
}

// Creates a bar of 28 by 28 buttons docked at the top. Each button's action records "BAR:" and its
// English tip in the error report before running. The bar is stored for DockBar and GETBAR.
std::shared_ptr<c::TBar> BUILDBAR(const std::shared_ptr<c::TMdiFrame>& oFrame) {
  auto bar = c::TBar::New(oFrame, 28, 28, true, "TOP");
  // A right click on the bar offers nothing.
  bar->bRClicked = [](int, int, int, c::TWindow&) { return c::Reply::Num(0); };
  for (const TButton& b : BarButtons()) {
    c::TBtnBmp::BarArgs a;
    a.cResName1 = b.bmp;
    a.lGroup = b.lGroup;
    a.cToolTip = SETLANG(b.tipKo, b.tipEn);
    a.cMsg = SETLANG(b.msgKo, b.msgEn);
    // The trace name is worked out once here, for example "BAR:Modify structure", not on each
    // click.
    a.bAction = [act = b.act, trace = TraceName("BAR", b.tipEn)](c::TBtnBmp&) {
      KV_TRACE(trace);
      act();
    };
    a.oBar = bar;
    c::TBtnBmp::NewBar(a);
  }
  State().oBar = bar;
  return bar;
}

// Runs the "ReadMe" dialog resource, owned by the main frame when one exists. Control 100 gets a
// text color, a 20-high Arial font and the version line, and button 1 closes the dialog with 1.
void README() {
  auto d = kv::stats::dialogs::TFormDialog::Make<kv::stats::dialogs::TFormDialog>("ReadMe");
  if (auto frame = GETWNDMAIN()) d->oWnd = frame;
  d->aTextColors = {{100, 16711680}};
  kv::classes::TFont::Args fa;
  fa.cFaceName = "ARIAL";
  fa.nHeight = 20;
  auto font = kv::classes::TFont::New(fa);
  // The button holds the dialog only weakly, so the dialog's own button does not keep it alive. A
  // click after the dialog is gone does nothing.
  std::weak_ptr<kv::stats::dialogs::TFormDialog> weak = d;
  c::TBtnBmp::ReDefine(1, "Btn_Yes", "", [weak](c::TBtnBmp&) {
    if (auto dlg = weak.lock()) dlg->End(1);
  }, d);
  d->bFill = [font](kv::stats::dialogs::TFormDialog& f) {
    f.Send(100, w::WM_SETFONT, c::WFromFont(font->hFont), 1);
    f.SetText(100, "Korvex for Windows Version 5.0");
  };
  d->Run();
  // bFill is cleared after Run so it no longer captures the font. The font is then ended, after
  // the dialog no longer uses it.
  d->bFill = nullptr;
  font->End();
}

// Accepts the configured address only with exactly one "@" that is neither first nor last, and
// only letters, digits and ". _ % + - @". For example, "x@y" passes, while "@y", "x@", "x@y@z" and
// "x y@z" all give an empty string, as does a missing setting.
std::string SUPPORTMAIL() {
  const std::string address = GETINI("Configuration", "Support Mail", "");
  const size_t at = address.find('@');
  if (address.empty() || at == 0 || at == std::string::npos || at + 1 >= address.size() ||
      address.find('@', at + 1) != std::string::npos)
    return {};
  for (unsigned char ch : address)
    if (!std::isalnum(ch) && ch != '.' && ch != '_' && ch != '%' && ch != '+' && ch != '-' && ch != '@') return {};
  return address;
}

// Gives the indented menu tree as text. A null menu gives an empty string.
std::string MENUDUMP(const c::PMenu& oMenu) {
  std::ostringstream out;
  if (oMenu) DumpMenu(*oMenu, 0, out);
  return out.str();
}

// Gives one line for each registered key with its menu path. A null menu gives an empty string.
std::string ACCELDUMP(const c::PMenu& oMenu) {
  std::ostringstream out;
  if (oMenu) DumpKeys(*oMenu, "", out);
  return out.str();
}

}  // namespace kv::shell
