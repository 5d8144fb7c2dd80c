// The MySQL import and export dialogs (File > Import > MySql, File > Save As > MySQL) over the transfers of
// data/mysql_transfer.h, which kvdbf's mysql-import and mysql-export run too with the dialogs' default
// answers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dbfopen.h"
#include "data/mysql_transfer.h"

namespace kv::data {

// The server, database and user last typed into either dialog, which the next one starts with; for the
// program's run only. The password is never kept.
TMySqlLogin& KV_MYSQLLASTLOGIN();

class TMySQLImport {
 public:
  std::string cServer, cUser, cPassword, cDatabase;
  std::shared_ptr<TKvMySQL> oKvMySql;
  std::vector<std::string> aTables;
  std::string cImported;  // the file opened at the end ("" when nothing was imported)
  std::shared_ptr<TDBFOpen> oOpened;  // its database window

  // Shows "D_MYSQL" modally and returns when the import is done or given up. bOpen opens the file in a new
  // database window the way the program opens tables (DBFOPEN when none is given).
  using TOpenTable = std::function<std::shared_ptr<TDBFOpen>(const std::string& cFile)>;
  static std::unique_ptr<TMySQLImport> New(const TOpenTable& bOpen = {});
  bool Connect(kv::win::HWND hDlg);
  bool GetTables();
  void ShowTables();
  bool Import(kv::win::HWND hDlg, const std::string& cTable);
};

class TMySQLExport {
 public:
  std::string cServer, cUser, cPassword, cDatabase, cTable;
  std::shared_ptr<TKvMySQL> oKvMySql;
  std::shared_ptr<TDBFOpen> oBrw;  // the database window whose table is exported
  int64_t nExported = 0;           // the records the last export wrote
  std::string cStoredAs;           // and the name the server stored its table under

  static std::unique_ptr<TMySQLExport> New(const std::shared_ptr<TDBFOpen>& oBrw);
  bool Connect(kv::win::HWND hDlg);
  int AskThree();
};

}  // namespace kv::data
