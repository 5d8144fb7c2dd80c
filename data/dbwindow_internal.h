// What the database window's files share: the window's hooks and seams, the module's state (the record copy,
// the last locate condition) and the small helpers every part of the window uses. Not for use outside
// data/dbwindow*.cpp and data/record_edit.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/lang.h"
#include "data/ops/bulk_ops.h"
#include "data/dbwindow.h"
#include "platform/win/window.h"
#include "platform/xbase/dbf_workarea.h"
#include "platform/xbase/error.h"
#include "source/classes/font.h"

namespace kv::data::detail {

namespace w = kv::win;
namespace x = kv::xbase;
namespace g = kv::gdi;
using kv::classes::kNil;
using kv::classes::PWindow;
using kv::classes::Reply;
using kv::controls::TCBrowse;
using kv::controls::TCColumn;
using kv::common::SETLANG;
using x::Value;

TDbfWindowHooks& Hooks();
TConditionAsk& ConditionAsk();
// An expression from the expression builder titled cTitle, preset with cExpr, of type cType ("" any);
// the installed condition question answers instead when there is one. "" when given up. lAllRecords: it is
// tried on every record before it is accepted (EXPBUILDER).
std::string AskExpression(TDBFOpen& o, const std::string& cTitle, const std::string& cExpr = {},
                          const std::string& cType = {}, bool lAllRecords = false);
TFilterSaveAsk& FilterSaveAsk();
TWorkbookOpen& WorkbookOpen();
// The record kept by the record copy, and the last locate condition.
std::vector<Value>& CopiedRecord();
std::string& LastLocate();

void Moment(const std::string& cText);
// A record loop's step that moves the dialog's meter by whole hundredths of nTotal records (its range set
// to 0..100 here); always true, so the loop goes on.
std::function<bool(x::TWorkArea&)> METERSTEP(w::HWND hMeter, int64_t nTotal);
int Box(const std::string& cText, const std::string& cCaption, w::UINT type);
// The window's work area, nothing when it is closed.
x::TWorkArea* AreaOf(const TDBFOpen& o);
int Digits(long long n);
// Width in pixels of "B" repeated n times in a font; a font's average character width.
int BWidth(const std::shared_ptr<kv::classes::TFont>& oFont, int n);
int TextWidth(const std::shared_ptr<kv::classes::TFont>& oFont, const std::string& cText);
int AvgCharWidth(const std::shared_ptr<kv::classes::TFont>& oFont);
void ShowError(const x::KvError& e);
// Opens the table of the window again in its work area (exclusively or shared), with the index the index
// builder opened, the filter in force and the record it stood on. False when the open failed.
bool ReopenArea(TDBFOpen& o, const std::string& path, bool lExclusive, const std::string& cDriver, bool lQuiet);
std::string TitleOf(const TDBFOpen& o);
void RunChange(TDBFOpen& o);
void RedrawBoth(TDBFOpen& o);
// The window's resize action when the record count gained or lost a digit.
void ResizeIfDigits(TDBFOpen& o, long long nBefore);
// Invalid field names: editing is refused with its message.
// A table opened read-only (the user may not write its file or folder): says so and answers true. Every
// command that would write the table asks it first (EditRefused and EXCLUSIVE do).
bool ReadOnlyRefused(TDBFOpen& o);
void READONLYSAID();  // the message ReadOnlyRefused gives
bool EditRefused(TDBFOpen& o);
// An edit of field cField that could not be taken (grid or record window): a value typed past the end of
// the field gets the data-width message, an impossible date its own message, each naming the field in the
// interface's language. The field keeps its value.
void TYPEDREFUSAL(const std::string& cField, bool lBadDate);
// Whether the value v typed into b's cell editor for field nField is refused: a text typed past the field's
// end, a date that is no date, a number the field cannot hold. A refusal is said (TYPEDREFUSAL).
bool TYPEDREFUSED(const kv::xbase::TWorkArea& wa, int nField, const TCBrowse& b, const kv::xbase::Value& v);
// The value a numeric field's editor starts from: its value with room for more integer digits than the
// field has, so that a number typed too wide reaches the write whole and is refused there, never with a
// digit dropped or moved into the decimals.
kv::xbase::Value WIDEEDITNUMBER(const kv::xbase::Value& v, int nDec);
bool FilteredOrIndexed(TDBFOpen& o);
// Runs a bulk command on the window's table as the window holds it: alone, on the table; shared, under the
// file lock (waited for as FILELOCK waits, given back afterwards). A command that answers lNeedsAlone runs
// again with the table alone (TAloneForCommand), cWhatStays told when that is refused.
ops::TBulkResult RUNHELD(TDBFOpen& o, const std::function<ops::TBulkResult(x::TWorkArea&)>& run,
                         const std::string& cWhatStays);
// The records marked deleted packed away when the window can have the table alone for it (shared again
// afterwards); refused, they stay marked and hidden, as the message says after cMarked (what was marked).
// True when packed.
bool PACKMARKED(TDBFOpen& o, const std::string& cMarked = {});
// A condition as the table's filter, with the message-bar item of that text (a filter or a query); one that
// matches nothing leaves the table unfiltered with the no-records message. True when filtered.
bool ApplyFilter(TDBFOpen& o, const std::string& cond, const std::string& cItemText);
// The grid font of the configuration's [FONT] group.
std::shared_ptr<kv::classes::TFont> GridFont();
// The items of a context menu added to the menu being built.
void AddPopupItems(const std::vector<TPopupItem>& items);

}  // namespace kv::data::detail
