// kvdbf export / import: exports read back by independent readers (xlrd, openpyxl, Python's HTML parser,
// R's foreign::read.dbf), text exports byte for byte, imports of files other programs wrote, and bad
// input (the message, and no table left behind).
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/transfer/import.h"
#include "platform/sys/cp949.h"
#include "tests/tools/kvdbf/kvdbf_cli.h"

namespace kvdbftest {
namespace {

namespace fs = std::filesystem;

class KvdbfTransfer : public KvdbfCli {
 protected:
  void SetUp() override {
    KvdbfCli::SetUp();
    ::setenv("KORVEX_HOME", dir_.c_str(), 1);  // the program folder's work files go to this test's folder
  }
  // The table every export starts from (UTF-8 here; the table holds CP949):
  //   NAME C10 | AGE N3 | SCORE N6.2 | BORN D | OK L | NOTE M
  void MakeTable() {
    ASSERT_EQ(Run({"create", P("t.dbf"), "NAME:C:10,AGE:N:3,SCORE:N:6:2,BORN:D,OK:L,NOTE:M"}).code, 0);
    std::ofstream(P("t.csv")) << "NAME,AGE,SCORE,BORN,OK,NOTE\n"
                                 "김철수,30,12.5,20000101,T,first memo\n"
                                 "\"Lee, \"\"J\"\"\",0,-3.25,,F,\n"
                                 "A B,7,100,19991231,T,x\n";
    TRun r = Run({"load", P("t.dbf"), P("t.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  // Runs a script; false when the interpreter or a module it needs is missing (the test then skips).
  bool Script(const std::string& cmd, std::string& out) {
    const std::string full = cmd + " >" + Q(P("script.out")) + " 2>" + Q(P("script.err"));
    const int st = std::system(full.c_str());
    out = Slurp(P("script.out"));
    if (WIFEXITED(st) && WEXITSTATUS(st) == 77) return false;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << cmd << "\n" << Slurp(P("script.err"));
    return true;
  }
  bool Python(const std::string& module, const std::string& code, std::string& out) {
    std::ofstream(P("check.py")) << "import sys\ntry:\n    import " << module << "\nexcept ImportError:\n    sys.exit(77)\n"
                                 << code;
    // Debian's interpreter, which the python3-xlrd and python3-openpyxl packages serve.
    return Script("/usr/bin/python3 " + Q(P("check.py")), out);
  }
};

TEST_F(KvdbfTransfer, DelimitedTextExportsAreByteExact) {
  MakeTable();
  const std::string name = kv::sys::KO("김철수");
  struct TCase {
    const char* file;
    std::string expected;
  } cases[] = {
      // CSV: a stored 0 is 0, whatever the missing-value code; a quote inside a value is doubled.
      {"o.csv", "\"NAME\",\"AGE\",\"SCORE\",\"BORN\",\"OK\",\"NOTE\"\r\n\"" + name +
                    "\",30,12.50,\"01-01-2000\",\"Y\",\"first memo\"\r\n\"Lee, \"\"J\"\"\",0,-3.25,\" \",\"N\",\" \"\r\n"
                    "\"A B\",7,100.00,\"12-31-1999\",\"Y\",\"x\"\r\n"},
      {"o.txt", "\"NAME\"\t\"AGE\"\t\"SCORE\"\t\"BORN\"\t\"OK\"\t\"NOTE\"\r\n\"" + name +
                    "\"\t30\t12.50\t\"01-01-2000\"\t\"Y\"\t\"first memo\"\r\n\"Lee, \"\"J\"\"\"\t0\t-3.25\t\" \"\t\"N\"\t\" \"\r\n"
                    "\"A B\"\t7\t100.00\t\"12-31-1999\"\t\"Y\"\t\"x\"\r\n"},
      {"o.prn", "\"NAME\" \"AGE\" \"SCORE\" \"BORN\" \"OK\" \"NOTE\"\r\n\"" + name +
                    "\" 30 12.50 \"01-01-2000\" \"Y\" \"first memo\"\r\n\"Lee, \"\"J\"\"\" 0 -3.25 \" \" \"N\" \" \"\r\n"
                    "\"A B\" 7 100.00 \"12-31-1999\" \"Y\" \"x\"\r\n"},
  };
  for (const auto& c : cases) {
    TRun r = Run({"export", P("t.dbf"), P(c.file)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(P(c.file)), c.expected) << c.file;
  }
}

// Numbers another writer stored in other forms print as their values do (the field's decimals).
TEST_F(KvdbfTransfer, CsvExportPrintsStoredNumbersAsValues) {
  MakeTable();
  std::string bytes = Slurp(P("t.dbf"));
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  const char* scores[] = {"  12.5", "012.50", "   1E2"};  // SCORE N(6,2) at offset 14
  for (size_t i = 0; i < 3; ++i) bytes.replace(header + i * record + 14, 6, scores[i]);
  std::ofstream(P("t.dbf"), std::ios::binary) << bytes;
  ASSERT_EQ(Run({"export", P("t.dbf"), P("o.csv")}).code, 0);
  EXPECT_EQ(Slurp(P("o.csv")), "\"NAME\",\"AGE\",\"SCORE\",\"BORN\",\"OK\",\"NOTE\"\r\n\"" + kv::sys::KO("김철수") +
                                   "\",30,12.50,\"01-01-2000\",\"Y\",\"first memo\"\r\n\"Lee, \"\"J\"\"\",0,12.50,\" \",\"N\",\" \"\r\n"
                                   "\"A B\",7,100.00,\"12-31-1999\",\"Y\",\"x\"\r\n");
}

TEST_F(KvdbfTransfer, SpreadsheetExportsReadBackInIndependentReaders) {
  MakeTable();
  ASSERT_EQ(Run({"export", P("t.dbf"), P("o.xls")}).code, 0);
  ASSERT_EQ(Run({"export", P("t.dbf"), P("o.xlsx")}).code, 0);
  std::string out;
  // The text's code page is in the file: no reader is told it.
  if (!Python("xlrd",
              "b = xlrd.open_workbook(sys.argv[1] if len(sys.argv) > 1 else '" + P("o.xls") + "')\n"
              "s = b.sheet_by_index(0)\n"
              "for r in range(s.nrows):\n"
              "    print('|'.join(repr(s.cell_value(r, c)) for c in range(s.ncols)))\n",
              out))
    GTEST_SKIP() << "python3-xlrd is not installed";
  // Character fields keep their width (the field's value), dates are their text in the date format with
  // the century; an empty date is an empty cell.
  EXPECT_EQ(out,
            "'NAME'|'AGE'|'SCORE'|'BORN'|'OK'|'NOTE'\n"
            "'김철수    '|30.0|12.5|'01/01/2000'|1|'first memo'\n"
            "'Lee, \"J\"  '|0.0|-3.25|''|0|''\n"
            "'A B       '|7.0|100.0|'12/31/1999'|1|'x'\n");
  // LibreOffice shows the Korean text as it is (its CSV written in UTF-8).
  if (fs::exists("/usr/bin/soffice")) {
    fs::create_directories(P("lo"));
    const std::string conv = "HOME=" + Q(dir_) + " /usr/bin/soffice --headless --norestore --convert-to " +
                             "'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " + Q(P("lo")) + " " + Q(P("o.xls"));
    ASSERT_TRUE(Script(conv, out));
    const std::string csv = Slurp(P("lo/o.csv"));
    EXPECT_EQ(csv.substr(0, csv.find("\n", csv.find("\n") + 1) + 1), "NAME,AGE,SCORE,BORN,OK,NOTE\n김철수    ,30,12.5,01/01/2000,1,first memo\n");
  }
  if (!Python("openpyxl",
              "b = openpyxl.load_workbook('" + P("o.xlsx") + "')\n"
              "for row in b.active.iter_rows(values_only=True):\n"
              "    print('|'.join(repr(v) for v in row))\n",
              out))
    GTEST_SKIP() << "python3-openpyxl is not installed";
  EXPECT_EQ(out,
            "'NAME'|'AGE'|'SCORE'|'BORN'|'OK'|'NOTE'\n"
            "'김철수'|30|12.5|datetime.datetime(2000, 1, 1, 0, 0)|True|'first memo'\n"
            "'Lee, \"J\"'|0|-3.25|None|False|None\n"
            "'A B'|7|100|datetime.datetime(1999, 12, 31, 0, 0)|True|'x'\n");
}

TEST_F(KvdbfTransfer, HtmlAndDbfExportsReadBackInIndependentReaders) {
  MakeTable();
  ASSERT_EQ(Run({"export", P("t.dbf"), P("o.html")}).code, 0);
  std::string out;
  ASSERT_TRUE(Python("html.parser",
                     "rows, cur, border = [], None, None\n"
                     "class P(html.parser.HTMLParser):\n"
                     "    def handle_starttag(self, tag, attrs):\n"
                     "        global cur, border\n"
                     "        if tag == 'table': border = dict(attrs)['border']\n"
                     "        if tag == 'tr': cur = []; rows.append(cur)\n"
                     "        if tag == 'td': cur.append('')\n"
                     "    def handle_data(self, d):\n"
                     "        if cur is not None and cur and d.strip('\\r\\n'): cur[-1] += d\n"
                     "import html.parser, re\n"
                     "p = P(convert_charrefs=True)\n"
                     "raw = open('" + P("o.html") + "', 'rb').read()\n"
                     // The code page as a browser finds it: declared first thing in the head. Browsers read
                     // euc-kr as the Windows code page 949, the page's.
                     R"py(m = re.match(rb'<!DOCTYPE[^>]*>\r\n<html>\r\n<head>\r\n)py"
                     R"py(<meta http-equiv="Content-Type" content="text/html; charset=([^"]+)">\r\n', raw))py" "\n"
                     "print(m.group(1).decode() if m else 'no code page declared first in the head')\n"
                     "p.feed(raw.decode('cp949'))\n"
                     "print(border)\n"
                     "for r in rows: print('|'.join(c.replace('\\xa0', ' ').strip() for c in r))\n",
                     out));
  EXPECT_NE(Slurp(P("o.html")).find("<meta name=\"generator\" content=\"Kv.Web charset=ks_c_5601-1987\">\r\n"),
            std::string::npos);
  EXPECT_EQ(out,
            "euc-kr\n6\nNAME|AGE|SCORE|BORN|OK|NOTE\n김철수|30|12.50|01/01/2000|.T.|first memo\n"
            "Lee, \"J\"|0|-3.25|/  /|.F.|\nA B|7|100.00|12/31/1999|.T.|x\n");  // KV_ALLTRIM of an empty date
  ASSERT_EQ(Run({"export", P("t.dbf"), P("copy.dbf")}).code, 0);
  std::ofstream(P("check.R")) << "if (!requireNamespace('foreign', quietly = TRUE)) quit(status = 77)\n"
                                 "d <- foreign::read.dbf('" << P("copy.dbf") << "', as.is = TRUE)\n"
                                 "for (i in seq_len(nrow(d))) cat(d$NAME[i], d$AGE[i], format(d$SCORE[i], nsmall = 2),\n"
                                 "  format(d$BORN[i]), d$OK[i], sep = '|', fill = TRUE)\n";
  if (!Script("LANG=C.UTF-8 Rscript --vanilla " + Q(P("check.R")), out)) GTEST_SKIP() << "R's foreign is not installed";
  // read.dbf leaves the text in the table's code page; the date and logical columns are typed.
  EXPECT_EQ(kv::sys::Utf8ToCp949(out).empty(), false);
  EXPECT_NE(out.find("|30|12.50|2000-01-01|TRUE"), std::string::npos) << out;
  EXPECT_NE(out.find("Lee, \"J\"|0|-3.25|NA|FALSE"), std::string::npos) << out;
  EXPECT_NE(out.find("A B|7|100.00|1999-12-31|TRUE"), std::string::npos) << out;
}

// Blank numbers (missing values) and zeros in every numeric column, through every export format and back:
// a blank is an empty cell and comes back blank, a 0 is 0 and comes back 0, whatever the missing-value
// code. On a table korvex wrote and on one R wrote (foreign::write.dbf of survival::lung, NA stored as
// asterisks; tests/fixtures/lung/make_lungna.R).
TEST_F(KvdbfTransfer, BlanksAndZerosSurviveEveryExportAndComeBack) {
  ASSERT_EQ(Run({"create", P("b.dbf"), "ID:N:2,A:N:3,B:N:6:2"}).code, 0);
  std::ofstream(P("b.csv")) << "ID,A,B\n1,0,\n2,,0\n3,7,1.5\n";
  ASSERT_EQ(Run({"load", P("b.dbf"), P("b.csv")}).code, 0);
  ASSERT_EQ(Run({"dump", P("b.dbf")}).out, "ID,A,B\n1,0,\n2,,0.00\n3,7,1.50\n");
  fs::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGNA.dbf", P("lung.dbf"));
  // The text exports, byte for byte: an empty cell between the separators.
  ASSERT_EQ(Run({"export", P("b.dbf"), P("b.csv")}).code, 0);
  EXPECT_EQ(Slurp(P("b.csv")), "\"ID\",\"A\",\"B\"\r\n1,0,\r\n2,,0.00\r\n3,7,1.50\r\n");
  for (const auto& [ext, sep] : {std::pair{"txt", "\t"}, std::pair{"prn", " "}}) {
    ASSERT_EQ(Run({"export", P("b.dbf"), P(std::string("b.") + ext)}).code, 0);
    const std::string s = sep;
    EXPECT_EQ(Slurp(P(std::string("b.") + ext)),
              "\"ID\"" + s + "\"A\"" + s + "\"B\"\r\n1" + s + "0" + s + "\r\n2" + s + s + "0.00\r\n3" + s + "7" + s + "1.50\r\n");
  }
  ASSERT_EQ(Run({"export", P("b.dbf"), P("b.sdf")}).code, 0);
  EXPECT_EQ(Slurp(P("b.sdf")), " 1  0      \r\n 2     0.00\r\n 3  7  1.50\r\n\x1a");
  // Each table out and back: the blanks and zeros of every column, counted.
  // R (make_lungna.R): NA INST 1, PH_ECOG 1, PH_KARNO 1, PAT_KARNO 3, MEAL_CAL 4, WT_LOSS 2; zeros
  // PH_ECOG 4, WT_LOSS 2.
  const std::string kTable = "A 1/1 B 1/1 ";
  const std::string kLung = "INST 1/0 PH_ECOG 1/4 PH_KARNO 1/0 PAT_KARNO 3/0 MEAL_CAL 4/0 WT_LOSS 2/2 ";
  ASSERT_EQ(BlanksAndZeros(P("b.dbf")), kTable);
  ASSERT_EQ(BlanksAndZeros(P("lung.dbf")), kLung);
  std::string out;
  const bool openpyxl = Python("openpyxl", "", out);
  for (const auto& [table, expected] : {std::pair{"b", kTable}, std::pair{"lung", kLung}})
    for (const char* ext : {"csv", "txt", "prn", "xls", "xlsx", "dbf"}) {
      SCOPED_TRACE(std::string(table) + " as " + ext);
      if (std::string(ext) == "xlsx" && !openpyxl) continue;
      const std::string file = P(std::string("out_") + table + "." + ext), back = P(std::string("back_") + table + "_" + ext + ".dbf");
      TRun r = Run({"export", P(std::string(table) + ".dbf"), file});
      ASSERT_EQ(r.code, 0) << r.err;
      if (std::string(ext) != "dbf") {
        r = Run({"import", file, back});
        ASSERT_EQ(r.code, 0) << r.err;
      }
      EXPECT_EQ(BlanksAndZeros(std::string(ext) == "dbf" ? file : back), expected);
    }
  // The workbooks hold no cell where a number is blank (openpyxl reads None), and 0 where it is 0.
  if (openpyxl) {
    ASSERT_TRUE(Python("openpyxl",
                       "for row in openpyxl.load_workbook('" + P("out_b.xlsx") + "').active.iter_rows(values_only=True):\n"
                       "    print(repr(row))\n",
                       out));
    EXPECT_EQ(out, "('ID', 'A', 'B')\n(1, 0, None)\n(2, None, 0)\n(3, 7, 1.5)\n");
  }
  if (Python("xlrd",
             "s = xlrd.open_workbook('" + P("out_b.xls") + "', encoding_override='cp949').sheet_by_index(0)\n"
             "for r in range(s.nrows): print([s.cell_type(r, c) for c in range(s.ncols)])\n",
             out)) {
    EXPECT_EQ(out, "[1, 1, 1]\n[2, 2, 0]\n[2, 0, 2]\n[2, 2, 2]\n") << "xlrd: 2 a number, 0 an empty cell";
  }
  // HTML: an empty cell (a blank, as every empty text is written) and 0.
  ASSERT_EQ(Run({"export", P("b.dbf"), P("b.html")}).code, 0);
  const std::string html = Slurp(P("b.html"));
  std::vector<std::string> cells;
  for (size_t at = html.find("\" >"); at != std::string::npos; at = html.find("\" >", at + 1))
    cells.push_back(html.substr(at + 3, html.find("</font>", at) - at - 3));
  EXPECT_EQ(cells, (std::vector<std::string>{"ID", "A", "B", "1", "0", "&nbsp;", "2", "&nbsp;", "0.00", "3", "7", "1.50"}));
}

// A table R wrote with the values kept at the edges of every export (tests/fixtures/lung/make_lungedge.R):
// NA numbers (asterisks) and real zeros, NA strings (NUL bytes), leading blanks, Hangul, dates of 1899,
// 1900 (around the day spreadsheets count that never was) and 2000-02-29, blank logicals ("?"), and memos
// of 1,005 characters (ASCII and Hangul) with quotes, commas and line breaks. Out through every export and
// back through the import: every cell as it was. The .xls holds 255 bytes a cell and says which memos it cut.
TEST_F(KvdbfTransfer, RWrittenEdgesComeBackFromEveryExport) {
  for (const char* ext : {"dbf", "dbt"})
    fs::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGEDGE." + ext, P(std::string("edge.") + ext));
  const auto before = DumpCells(Run({"dump", P("edge.dbf")}).out);
  ASSERT_EQ(before.size(), 15u);
  const size_t kName = 10, kBorn = 11, kAlive = 12, kNote = 13;
  // What R wrote, as the dump reads it: NA text blank, "?" no logical, NA date empty.
  EXPECT_EQ(before[2][kName], "");
  EXPECT_EQ(before[3][kName], "  lead");
  EXPECT_EQ(before[3][kAlive], "");
  EXPECT_EQ(before[3][kBorn], "");
  EXPECT_EQ(before[1][kNote].size(), 1005u);
  for (const char* ext : {"csv", "txt", "prn", "xls", "xlsx"}) {
    SCOPED_TRACE(ext);
    const std::string file = P(std::string("edge_out.") + ext), back = P(std::string("edge_back_") + ext + ".dbf");
    TRun r = Run({"export", P("edge.dbf"), file});
    ASSERT_EQ(r.code, 0) << r.err;
    if (std::string(ext).find("xls") == std::string::npos) {
      EXPECT_EQ(Slurp(file).find('\0'), std::string::npos) << "no NUL byte leaves";
    }
    r = Run({"import", file, back});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto after = DumpCells(Run({"dump", back}).out);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
      for (size_t c = 0; c < before[i].size(); ++c) {
        if (std::string(ext) == "xls" && c == kNote && before[i][c].size() > 255) {
          // Cut at a character boundary to the 255 bytes a cell of the format holds.
          EXPECT_EQ(before[i][c].rfind(after[i][c], 0), 0u) << "record " << i;
          EXPECT_GE(kv::sys::Utf8ToCp949(after[i][c]).size(), 254u) << "record " << i;
          continue;
        }
        EXPECT_EQ(after[i][c], before[i][c]) << "record " << i << ", " << before[0][c];
      }
  }
  TRun r = Run({"export", P("edge.dbf"), P("edge_said.xls")});
  EXPECT_NE(r.err.find("필드 NOTE: 셀에 다 들어가지 않는 내용 2개를"), std::string::npos) << r.err;
  // The fields whose type the values show come back with it: numbers numeric, the date a date, the
  // logical a logical, the memo a memo.
  const std::string table = Slurp(P("edge_back_csv.dbf"));
  std::string types;
  for (size_t f = 0; f < 14 && 32 * (f + 2) <= table.size(); ++f) types.push_back(table[32 * (f + 1) + 11]);
  EXPECT_EQ(types, "NNNNNNNNNNCDLM");
  // The workbook read by another reader: dates of 1900 on the day a spreadsheet shows, 1899 as its text,
  // a blank logical an empty cell, the leading blanks kept.
  std::string out;
  if (Python("openpyxl",
             "ws = openpyxl.load_workbook('" + P("edge_out.xlsx") + "').active\n"
             "for r in ws.iter_rows(min_row=2, max_row=7, min_col=11, max_col=13, values_only=True): print(repr(r))\n",
             out)) {
    EXPECT_EQ(out,
              "('Kim', datetime.datetime(1900, 1, 1, 0, 0), True)\n"
              "(None, datetime.datetime(2000, 2, 29, 0, 0), False)\n"
              "('  lead', None, None)\n"
              "('김철수', '1899-12-31', True)\n"
              "('Lee, J', datetime.datetime(1900, 2, 28, 0, 0), False)\n"
              "('O\"Brien \"Q\"', datetime.datetime(1900, 3, 1, 0, 0), None)\n");
  }
  // HTML: the text with its leading blanks, the date with its century, no logical an empty cell, the memo
  // (values trimmed at their end, as the table writes them).
  r = Run({"export", P("edge.dbf"), P("edge.html")});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(Python("html.parser",
                     "rows, cur = [], None\n"
                     "class P(html.parser.HTMLParser):\n"
                     "    def handle_starttag(self, tag, attrs):\n"
                     "        global cur\n"
                     "        if tag == 'tr': cur = []; rows.append(cur)\n"
                     "        if tag == 'td': cur.append('')\n"
                     "    def handle_data(self, d):\n"
                     "        if cur is not None and cur: cur[-1] += d\n"
                     "p = P(convert_charrefs=True)\n"
                     "p.feed(open('" + P("edge.html") + "', encoding='cp949', newline='').read())\n"
                     "for r in rows[1:7]: print(repr([c.replace('\\xa0', ' ').rstrip(' \\r\\n') for c in r[10:14]]))\n",
                     out));
  EXPECT_EQ(out,
            "['Kim', '01/01/1900', '.T.', '" + before[1][kNote] + "']\n"
            "['', '02/29/2000', '.F.', '']\n"
            "['  lead', '/  /', '', '" + before[3][kNote].substr(0, before[3][kNote].find_last_not_of(' ') + 1) + "']\n"
            "['김철수', '12/31/1899', '.T.', '  leading blanks of a memo']\n"
            "['Lee, J', '02/28/1900', '.F.', 'line one\\r\\nline two\\r\\n\"three\", four']\n"
            "['O\"Brien \"Q\"', '03/01/1900', '', 'short']\n");
  // SDF: fixed width, NUL padding as blanks and no logical a blank.
  r = Run({"export", P("edge.dbf"), P("edge.sdf")});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string sdf = Slurp(P("edge.sdf"));
  EXPECT_EQ(sdf.find('\0'), std::string::npos);
  const size_t line = sdf.find("\r\n") + 2;
  EXPECT_EQ(sdf.substr(line + 190, 20), "           20000229F") << "record 2: NA name, the date, false";
  EXPECT_EQ(sdf.substr(2 * line + 190, 20), "  lead" + std::string(14, ' ')) << "record 3: no date, no logical";
}

// A NUL byte inside a text (not padding) leaves every export but the DBF copy as a blank, as the padding
// does: no text file, page or workbook holds one (the import refuses a NUL line, a workbook's cell ends at
// one), and the closing message counts the values that held one. What comes back is the text, blank and all.
TEST_F(KvdbfTransfer, ANulInsideATextLeavesEveryExportAsABlankAndIsCounted) {
  ASSERT_EQ(Run({"create", P("z.dbf"), "NAME:C:16,NOTE:M"}).code, 0);
  std::ofstream(P("z.csv")) << "NAME,NOTE\nnulXXXpadded,memoYtext\nplainPPPPPPPPPPP,plain memo\n";
  ASSERT_EQ(Run({"load", P("z.dbf"), P("z.csv")}).code, 0);
  const auto patch = [&](const std::string& file, const std::string& from, const std::string& to) {
    std::string bytes = Slurp(file);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << bytes;
  };
  patch(P("z.dbf"), "nulXXXpadded", std::string("nul\0\0\0padded", 12));
  patch(P("z.dbf"), "plainPPPPPPPPPPP", "plain" + std::string(11, '\0'));  // padding, as R writes NA's
  std::string memoFile;
  for (const char* ext : {"fpt", "dbt", "FPT", "DBT"})
    if (fs::exists(P(std::string("z.") + ext))) memoFile = P(std::string("z.") + ext);
  ASSERT_FALSE(memoFile.empty());
  patch(memoFile, "memoYtext", std::string("memo\0text", 9));
  const struct {
    const char* ext;
    int values;  // the values that held a NUL inside (a fixed-width SDF line has no memos)
  } cases[] = {{"csv", 2}, {"txt", 2}, {"prn", 2}, {"sdf", 1}, {"html", 2}, {"xls", 2}, {"xlsx", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string ext = c.ext, file = P("z_out." + ext), back = P("z_back_" + ext + ".dbf");
    TRun r = Run({"export", P("z.dbf"), file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("텍스트 안에 NUL 문자가 든 값 " + std::to_string(c.values) + "개는"), std::string::npos) << r.err;
    const std::string bytes = Slurp(file);
    if (ext == "sdf") {
      EXPECT_EQ(bytes, "nul   padded    \r\nplain           \r\n\x1a");
      continue;
    }
    if (ext == "html") {
      EXPECT_EQ(bytes.find('\0'), std::string::npos);
      EXPECT_NE(bytes.find(">nul&nbsp;&nbsp;&nbsp;padded</font>"), std::string::npos);
      EXPECT_NE(bytes.find(">memo&nbsp;text</font>"), std::string::npos);
      continue;
    }
    if (ext.find("xls") == std::string::npos) {
      EXPECT_EQ(bytes.find('\0'), std::string::npos) << "no NUL byte leaves";
    }
    r = Run({"import", file, back});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(DumpCells(Run({"dump", back}).out),
              (std::vector<std::vector<std::string>>{{"NAME", "NOTE"}, {"nul   padded", "memo text"}, {"plain", "plain memo"}}));
  }
  // The DBF copy keeps the bytes, and says nothing of them.
  const TRun r = Run({"export", P("z.dbf"), P("z_copy.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(Slurp(P("z_copy.dbf")).find(std::string("nul\0\0\0padded", 12)), std::string::npos);
}

// Deleted records: no export but a DBF can mark them, so they are left out, in kvdbf as in korvex
// (whatever SET DELETED says), and the export says how many; the DBF copy keeps them with their mark.
TEST_F(KvdbfTransfer, DeletedRecordsAreLeftOutOfEveryExportThatCannotMarkThem) {
  ASSERT_EQ(Run({"create", P("d.dbf"), "ID:N:2,NAME:C:4"}).code, 0);
  std::ofstream(P("d.csv")) << "ID,NAME\n1,a\n2,b\n3,c\n4,d\n5,e\n";
  ASSERT_EQ(Run({"load", P("d.dbf"), P("d.csv")}).code, 0);
  std::string bytes = Slurp(P("d.dbf"));
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  bytes[header + 1 * record] = '*';  // records 2 and 4 deleted
  bytes[header + 3 * record] = '*';
  std::ofstream(P("d.dbf"), std::ios::binary) << bytes;
  for (const char* ext : {"csv", "txt", "prn", "sdf", "html", "xls", "xlsx"}) {
    SCOPED_TRACE(ext);
    const std::string file = P(std::string("d_out.") + ext);
    TRun r = Run({"export", P("d.dbf"), file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("삭제 표시된 레코드 2개는"), std::string::npos) << r.err;
    const std::string ex = ext, text = Slurp(file);
    if (ex == "sdf") {
      EXPECT_EQ(text, " 1a   \r\n 3c   \r\n 5e   \r\n\x1a");
    } else if (ex == "html") {
      size_t rows = 0;
      for (size_t at = text.find("<TR>"); at != std::string::npos; at = text.find("<TR>", at + 1)) ++rows;
      EXPECT_EQ(rows, 4u) << "the names and three records";
    } else {
      r = Run({"import", file, P("d_back_" + ex + ".dbf")});
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(Run({"dump", P("d_back_" + ex + ".dbf")}).out, "ID,NAME\n1,a\n3,c\n5,e\n");
    }
  }
  TRun r = Run({"export", P("d.dbf"), P("d_copy.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Run({"dump", P("d_copy.dbf"), "--deleted"}).out, "_DELETED,ID,NAME\nF,1,a\nT,2,b\nF,3,c\nT,4,d\nF,5,e\n");
}

// The tab-separated (TXT) and blank-separated (PRN) exports come back field for field: an empty cell keeps
// its place wherever it stands (first, last, every cell of a record), a 0 stays 0, and a separator inside
// a quoted text separates nothing. On R's table (NA as asterisks) and on one made here.
TEST_F(KvdbfTransfer, TabAndBlankSeparatedExportsComeBackFieldForField) {
  fs::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGNA.dbf", P("lung.dbf"));
  ASSERT_EQ(Run({"create", P("e.dbf"), "ID:N:2,NAME:C:8,X:N:5:2"}).code, 0);
  std::ofstream(P("e.csv")) << "ID,NAME,X\n,\"Lee, J\",0\n2,A B,\n0,,1.5\n,,\n3,\"x\ty\",-2\n";
  ASSERT_EQ(Run({"load", P("e.dbf"), P("e.csv")}).code, 0);
  ASSERT_EQ(Run({"dump", P("e.dbf")}).out, "ID,NAME,X\n,\"Lee, J\",0.00\n2,A B,\n0,,1.50\n,,\n3,x\ty,-2.00\n");
  for (const char* table : {"lung", "e"})
    for (const char* ext : {"txt", "prn"}) {
      SCOPED_TRACE(std::string(table) + " as " + ext);
      const std::string file = P(std::string("rt_") + table + "." + ext), back = P(std::string("rt_") + table + "_" + ext + ".dbf");
      TRun r = Run({"export", P(std::string(table) + ".dbf"), file});
      ASSERT_EQ(r.code, 0) << r.err;
      r = Run({"import", file, back});
      ASSERT_EQ(r.code, 0) << r.err;
      const auto before = DumpCells(Run({"dump", P(std::string(table) + ".dbf")}).out);
      const auto after = DumpCells(Run({"dump", back}).out);
      ASSERT_EQ(after.size(), before.size()) << "every record, and no more";
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "line " << i + 1 << " of the dump";
    }
}

// A memo far longer than a record's cells (about 250 KB of Hangul, quotes, commas, blanks and line breaks,
// more than a line of the widest record can hold) out through the text exports and back: the same memo. A
// line past the memo text the import takes is refused with its number and the bound.
TEST_F(KvdbfTransfer, ALongMemoComesBackFromTheTextExports) {
  ASSERT_EQ(Run({"create", P("long.dbf"), "ID:N:3,NOTE:M"}).code, 0);
  std::string memo;
  for (int i = 0; i < 8000; ++i) memo += "김철수 \"\"said\"\", a, b\r\nline " + std::to_string(i);
  std::ofstream(P("long.csv")) << "ID,NOTE\n1,\"" << memo << "\"\n2,short\n";
  ASSERT_EQ(Run({"load", P("long.dbf"), P("long.csv")}).code, 0);
  const auto before = DumpCells(Run({"dump", P("long.dbf")}).out);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_GT(kv::sys::Utf8ToCp949(before[1][1]).size(), kv::data::kMaxImportFields * (2 * kv::data::kMaxImportCharLen + 3) * 3 / 2);
  for (const char* ext : {"csv", "txt", "prn"}) {
    SCOPED_TRACE(ext);
    const std::string file = P(std::string("long_out.") + ext), back = P(std::string("long_") + ext + ".dbf");
    TRun r = Run({"export", P("long.dbf"), file});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run({"import", file, back});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(DumpCells(Run({"dump", back}).out), before);
  }
  std::ofstream(P("hostile.csv"), std::ios::binary) << "ID,NOTE\n1,\"" << std::string(kv::data::kMaxImportLineBytes, 'm') << "\"\n";
  const TRun r = Run({"import", P("hostile.csv"), P("hostile.dbf")});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("line 2 is longer than a line korvex imports, memos included (" +
                       std::to_string(kv::data::kMaxImportLineBytes) + " bytes)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(P("hostile.dbf")));
}

TEST_F(KvdbfTransfer, AnExportFileThatCannotBeCreatedIsReported) {
  MakeTable();
  for (const char* ext : {"csv", "txt", "prn", "html", "xls", "xlsx", "dbf"}) {
    const std::string target = P(std::string("no/such/folder/out.") + ext);
    TRun r = Run({"export", P("t.dbf"), target});
    EXPECT_EQ(r.code, 1) << ext;
    EXPECT_NE(r.err.find("파일을 만들 수 없습니다."), std::string::npos) << ext << ": " << r.err;
  }
}


TEST_F(KvdbfTransfer, TextImportsInferTypesAndNamesFromTheCells) {
  struct TCase {
    const char* name;
    std::string text;
    std::vector<std::string> extra;
    std::string dump;  // kvdbf dump of the new table
  } cases[] = {
      {"names", "name, age, score\nKim, 30, 1.5\nLee, 41, 12345678\n", {},
       "NAME,AGE,SCORE\nKim,30,1.5\nLee,41,12345678.0\n"},
      {"last cell a number: data", "name,age,2004\nKim,30,1\n", {}, "V1,V2,V3\nname,age,2004\nKim,30,1\n"},
      {"first line data by choice", "Kim Lee,30\nPark,41\n", {"--data"}, "V1,V2\nKim Lee,30\nPark,41\n"},
      {"duplicate and long names", "AGE,AGE,TEMPERATURE1,TEMPERATURE2\n1,2,3,4\n", {},
       "AGE,AGE2,TEMPERATUR,TEMPERA\n1,2,3,4\n"},
      {"korean header", "이름,AGE\nx,1\n", {}, "V1,AGE\nx,1\n"},
      {"text after numbers keeps both", "code\n12\nA7\n", {}, "CODE\n12\nA7\n"},
      {"dates", "when\n2004-01-15\n2004/12/31\n", {}, "WHEN\n20040115\n20041231\n"},
      {"tab and blank separated", "a\tb\n1\t2\n", {}, "A,B\n1,2\n"},
      {"quoted commas", "name,n\n\"Lee, J\",3\n", {}, "NAME,N\n\"Lee, J\",3\n"},
      // The decimals the values are written with; a column whose first lines are missing values is decided
      // by its first value; logicals of one kind (a column of F and N stays text); a text longer than a
      // character field comes in as a memo; a cell of blanks is empty.
      {"decimals as written", "x,y\n1.25,\n3.10,7\n", {}, "X,Y\n1.25,\n3.10,7\n"},
      {"logicals", "ok,yn,word,mix,dots,near\nT,Y,TRUE,F,.t.,TRUTH\nf,n,false,N,.F.,.X.\n,\" \",,,,\n", {},
       "OK,YN,WORD,MIX,DOTS,NEAR\nT,T,T,F,T,TRUTH\nF,F,F,N,F,.X.\n,,,,,\n"},
      {"a long text is a memo", "a,b\n" + std::string(300, 'x') + ",1\n", {}, "A,B\n" + std::string(300, 'x') + ",1\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(P("in.csv"), std::ios::binary) << c.text;
    fs::remove(P("in.dbf"));
    std::vector<std::string> args = {"import", P("in.csv"), P("in.dbf")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    TRun r = Run(args);
    ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(Run({"dump", P("in.dbf")}).out, c.dump) << c.name;
  }
}

TEST_F(KvdbfTransfer, KoreanCsvInUtf8AndCp949ImportAlike) {
  const std::string utf8 = "\xEF\xBB\xBF" "성명,NOTE\n김철수,가나다\n";
  for (const std::string& text : {utf8, kv::sys::Utf8ToCp949(utf8.substr(3))}) {
    std::ofstream(P("k.csv"), std::ios::binary) << text;
    fs::remove(P("k.dbf"));
    TRun r = Run({"import", P("k.csv"), P("k.dbf")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Run({"dump", P("k.dbf")}).out, "V1,NOTE\n김철수,가나다\n");
  }
}

TEST_F(KvdbfTransfer, WorkbooksOtherProgramsWroteImport) {
  std::string out;
  if (!Python("openpyxl",
              "import datetime\n"
              "b = openpyxl.Workbook(); s = b.active\n"
              "s.append(['Name', 'Age', 'Born', 'Score'])\n"
              "s.append(['김철수', 30, datetime.date(2000, 1, 2), 1.25])\n"
              "s.append(['Lee', 41, datetime.date(1999, 12, 31), 3])\n"
              "b.save('" + P("o.xlsx") + "')\n",
              out))
    GTEST_SKIP() << "python3-openpyxl is not installed";
  TRun r = Run({"import", P("o.xlsx"), P("x.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"dump", P("x.dbf")}).out, "NAME,AGE,BORN,SCORE\n김철수,30,20000102,1.25\nLee,41,19991231,3.00\n");
  // An .xls another program wrote (LibreOffice, a test package), when it is installed.
  if (!fs::exists("/usr/bin/soffice")) return;
  std::ofstream(P("lo.csv")) << "Name,Age\nKim,30\nLee,41\n";
  const std::string conv = "HOME=" + Q(dir_) + " /usr/bin/soffice --headless --norestore --convert-to xls --outdir " + Q(dir_) + " " +
                           Q(P("lo.csv"));
  ASSERT_TRUE(Script(conv, out));
  ASSERT_TRUE(fs::exists(P("lo.xls")));
  r = Run({"import", P("lo.xls"), P("lo.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"dump", P("lo.dbf")}).out, "NAME,AGE\nKim,30\nLee,41\n");
}

// A workbook made by hand (Python's zipfile): one sheet of the given rows (the XML inside <sheetData>), with
// shared texts when given.
void MakeWorkbook(const std::string& path, const std::string& rowsPy, const std::string& sharedPy = "") {
  const std::string script = path + ".py";
  std::ofstream(script)
      << "import zipfile\n"
         "rows = " << rowsPy << "\n"
         "shared = " << (sharedPy.empty() ? "None" : sharedPy) << "\n"
         "ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'\n"
         "rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
         "z = zipfile.ZipFile('" << path << "', 'w', zipfile.ZIP_DEFLATED, compresslevel=9)\n"
         "z.writestr('[Content_Types].xml', '<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>')\n"
         "z.writestr('xl/workbook.xml', '<workbook xmlns=\"%s\" xmlns:r=\"%s\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>' % (ns, rel))\n"
         "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"%s/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>' % rel)\n"
         "if shared is not None:\n"
         "    z.writestr('xl/sharedStrings.xml', '<sst xmlns=\"%s\">%s</sst>' % (ns, ''.join('<si><t>%s</t></si>' % t for t in shared)))\n"
         "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"%s\"><sheetData>' % ns + rows + '</sheetData></worksheet>')\n"
         "z.close()\n";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script).c_str()), 0) << rowsPy.substr(0, 200);
}

// A sheet's text comes in as it was written: Korean text whose code-page bytes happen to form UTF-8 (캡 is
// C4 B8 in CP949, "ĸ" in UTF-8) as Korean (it came in as "ĸ" and "??" when the encoding was guessed from the
// bytes), the text of a one-column sheet whole (a line without a comma was cut at its blanks: "Kim"), and
// Tabs at a text's ends (they were trimmed).
TEST_F(KvdbfTransfer, ASheetsTextComesInAsItWasWritten) {
  MakeWorkbook(P("k.xlsx"), "'<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>NAME</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>캡</t></is></c></row>"
                            "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row>"
                            "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>Kim Lee  Park</t></is></c></row>"
                            "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t> 2 3</t></is></c></row>"
                            "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>\\tT\\t</t></is></c></row>'",
               "['칵칼']");
  const TRun r = Run({"import", P("k.xlsx"), P("k.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"dump", P("k.dbf")}).out, "NAME\n캡\n칵칼\nKim Lee  Park\n\" 2 3\"\n\tT\t\n");
}

// Formula cells: the value the file saved with them comes in; without one the cell comes in empty and the
// import says which column and why.
TEST_F(KvdbfTransfer, WorkbookFormulasBringTheirSavedValueOrSaySoByColumn) {
  MakeWorkbook(P("f.xlsx"),
               "'<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>DOUBLE</t></is></c>"
               "<c r=\"C1\" t=\"inlineStr\"><is><t>TRIPLE</t></is></c></row>'"
               " + ''.join('<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c><c r=\"B%d\"><f>A%d*2</f></c>"
               "<c r=\"C%d\"><f>A%d*3</f><v>%d</v></c></row>' % (r, r, r, r, r, r, r, 3 * r) for r in range(2, 5))");
  TRun r = Run({"import", P("f.xlsx"), P("f.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"dump", P("f.dbf")}).out, "A,DOUBLE,TRIPLE\n2,,6\n3,,9\n4,,12\n");
  EXPECT_NE(r.err.find("열 B (필드 DOUBLE): 수식 3개는 계산된 값이 파일에 없어 빈 칸으로 들어왔습니다."), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Column C"), std::string::npos) << r.err;
}

// A row of a sheet (Python): `cells` cells from column A on, each holding `text`.
std::string SheetRow(int row, int cells, const std::string& text) {
  const std::string r = std::to_string(row);
  return "'<row r=\"" + r + "\">' + ''.join('<c r=\"%s" + r + "\" t=\"inlineStr\"><is><t>%s</t></is></c>' % (c, " + text +
         ") for c in ([chr(65 + i) for i in range(26)] + [chr(65 + i) + chr(65 + j) for i in range(26) for j in range(26)])[:" +
         std::to_string(cells) + "]) + '</row>'";
}

// Hostile workbooks are refused with the import's message, at once and without a table: a zip bomb (a sheet
// that inflates a thousandfold), a value far beyond a table's fields, a row with more text than the cells of
// any workbook make (130 cells of 131,068 bytes each, past the 32,767 characters a cell holds: 17,038,840
// bytes against 255 cells of 32,767 doubled quotes, quoted: 16,711,680), a cell of megabytes, a shared text
// the file does not hold. The longest row a workbook's cells can make comes back.
TEST_F(KvdbfTransfer, HostileWorkbooksAreRefusedBeforeTheyCostMemoryOrTime) {
  const std::string head = "'<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>'";
  struct TCase {
    const char* name;
    std::string rows, shared, why;
  } cases[] = {
      {"bomb.xlsx", head + " + '<row/>' * ((48 << 20) // 6)", "", "inflates beyond"},
      {"far.xlsx", head + " + '<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>'", "", "column XFD"},
      {"widerow.xlsx", head + " + " + SheetRow(2, 130, "'x' * 131068"), "",
       "row 2 holds more text than the import takes in one row (16711680 bytes)"},
      {"bigcell.xlsx", head + " + '<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>' + 'x' * (8 << 20) + '</t></is></c></row>'", "",
       "more text than a cell can"},
      {"shared.xlsx", head + " + '<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row>'", "['only one']", "shared text"},
      {"abc.xlsx", head + " + '<row r=\"2\"><c r=\"B2\" t=\"s\"><v>abc</v></c></row>'", "['only one']",
       "the cell at B2 names a shared text by 'abc', which is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorkbook(P(c.name), c.rows, c.shared);
    TRun r = Run({"import", P(c.name), P("bad.dbf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Some error occurred in process of Excel conversion."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    // The refusal names the workbook, not the import's work file.
    EXPECT_NE(r.err.find("'" + P(c.name) + "'"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("_tmp_"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(P("bad.dbf")));
  }
  MakeWorkbook(P("widest.xlsx"), SheetRow(1, 255, "'N'") + " + " + SheetRow(2, 255, "'\"' * 32767"));
  const TRun r = Run({"import", P("widest.xlsx"), P("widest.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto cells = DumpCells(Run({"dump", P("widest.dbf")}).out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1], std::vector<std::string>(255, std::string(32767, '"')));
}

// Memos as long as a workbook's cell holds (32,767 characters), one of Hangul with quotes, commas and line
// breaks, go out to .xlsx and come back whole: a row is bounded by its whole text, not by a record (where a
// memo takes ten bytes).
TEST_F(KvdbfTransfer, MemosAsLongAsACellComeBackFromTheWorkbookExport) {
  ASSERT_EQ(Run({"create", P("m.dbf"), "NAME:C:10,NOTE:M,MORE:M"}).code, 0);
  std::string hangul;
  for (int i = 0; i < 32767; ++i)
    hangul += i % 7 == 0 ? "\"" : i % 11 == 0 ? "," : i % 13 == 0 ? "\n" : "\xEA\xB0\x80";  // 가
  const std::string plain(32767, 'm');
  auto quoted = [](const std::string& t) {
    std::string q = "\"";
    for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  std::ofstream(P("m.csv")) << "NAME,NOTE,MORE\nKim," << quoted(hangul) << "," << quoted(plain) << "\nLee,short,\n";
  TRun r = Run({"load", P("m.dbf"), P("m.csv")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto before = DumpCells(Run({"dump", P("m.dbf")}).out);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(before[1][1], hangul);
  ASSERT_EQ(before[1][2], plain);
  r = Run({"export", P("m.dbf"), P("m.xlsx")});
  ASSERT_EQ(r.code, 0) << r.err;
  r = Run({"import", P("m.xlsx"), P("back.dbf")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(DumpCells(Run({"dump", P("back.dbf")}).out), before);
}

// A memo longer than a workbook's cell is cut to it in an .xlsx and the export says so with the workbook's
// own limit; it does not send the user to the .xlsx they already chose.
TEST_F(KvdbfTransfer, AnXlsxExportNamesItsOwnCellLimit) {
  ASSERT_EQ(Run({"create", P("m.dbf"), "NAME:C:10,NOTE:M"}).code, 0);
  std::ofstream(P("m.csv")) << "NAME,NOTE\nKim," << std::string(32768, 'm') << "\nLee,short\n";
  ASSERT_EQ(Run({"load", P("m.dbf"), P("m.csv")}).code, 0);
  TRun r = Run({"export", P("m.dbf"), P("m.xlsx")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("필드 NOTE: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("32,767"), std::string::npos) << "the workbook's limit: " << r.err;
  EXPECT_EQ(r.err.find(".xlsx"), std::string::npos) << "not sent to the format it chose: " << r.err;
  ASSERT_EQ(Run({"import", P("m.xlsx"), P("back.dbf")}).code, 0);
  const auto back = DumpCells(Run({"dump", P("back.dbf")}).out);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1][1], std::string(32767, 'm'));
  // The .xls, whose cells hold less, still says where the texts go whole.
  r = Run({"export", P("m.dbf"), P("m.xls")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find(".xlsx"), std::string::npos) << r.err;
}

// A BIFF 2 sheet of one number, 1.5, at the 0-based row and column given.
std::string Biff2OneNumber(int row, int col) {
  std::string b = {9, 0, 4, 0, 2, 0, 16, 0};  // BOF
  b += std::string{3, 0, 15, 0} + char(row & 0xFF) + char(row >> 8) + char(col & 0xFF) + char(col >> 8);
  b += std::string(3, '\0') + std::string("\0\0\0\0\0\0\xF8\x3F", 8);  // attributes, 1.5
  return b + std::string{10, 0, 0, 0};  // EOF
}

// Hostile .xls sheets cost what the file holds: a 44-byte BIFF 2 sheet whose one value lies at row 65,536,
// column 65,536 (past the 256 columns such a sheet has) is refused as damaged, and one at the last column a
// sheet has (IV, past a table's 255 fields) before a row is laid out; neither leaves a table. Their cost,
// before and after, is measured by bench/transfer/transfer_bench and bounded in the .xls fuzz corpus.
TEST_F(KvdbfTransfer, HostileXlsSheetsAreRefusedBeforeTheyCostMemoryOrTime) {
  auto biff2 = Biff2OneNumber;
  struct TCase {
    const char* name;
    std::string bytes, why;
  } cases[] = {
      {"far.xls", biff2(65535, 65535), "the workbook is damaged (a cell lies past the last column of its sheet)"},
      {"iv.xls", biff2(65535, 255), "the sheet has a value in column IV (row 65536), more columns than a table has fields (255)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(P(c.name), std::ios::binary) << c.bytes;
    TRun r = Run({"import", P(c.name), P("bad.dbf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'" + P(c.name) + "'"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("_tmp_"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(P("bad.dbf")));
  }
}

TEST_F(KvdbfTransfer, BadInputGivesTheMessageAndLeavesNoTable) {
  std::string out;
  const bool py = Python("openpyxl",
                         "b = openpyxl.Workbook(); b.save('" + P("empty.xlsx") + "')\n"
                         "b = openpyxl.Workbook(); s = b.active\n"
                         "s.append(['c%d' % i for i in range(300)]); s.append(list(range(300)))\n"
                         "b.save('" + P("wide.xlsx") + "')\n",
                         out);
  std::ofstream(P("notbook.xlsx")) << "just text";
  std::ofstream(P("zero.xls")).close();
  std::ofstream(P("open.csv")) << "a,b\n\"never closed,1\n2,3\n";  // a quoted text the file never closes
  struct TCase {
    std::string in;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"notbook.xlsx", {}, "Some error occurred in process of Excel conversion."},
      {"zero.xls", {}, "Excel File 사용에 문제가 있습니다."},
      {"missing.xls", {}, "Excel File 사용에 문제가 있습니다."},
      {"open.csv", {}, "Some error occurred in process of Conversion."},
      {"notbook.xlsx", {"--no-excel"}, "Excel 설치가 올바르지 않습니다."},
      {"empty.xlsx", {}, "Some error occurred in process of Excel conversion."},
      {"wide.xlsx", {}, "Some error occurred in process of Excel conversion."},
  };
  for (const auto& c : cases) {
    if (!py && (c.in == "empty.xlsx" || c.in == "wide.xlsx")) continue;
    std::vector<std::string> args = {"import", P(c.in), P("bad.dbf")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    TRun r = Run(args);
    EXPECT_EQ(r.code, 1) << c.in;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.in << ": " << r.err;
    EXPECT_FALSE(fs::exists(P("bad.dbf"))) << c.in;
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().rfind("_kvtmp_", 0), std::string::npos) << c.in << " left " << e.path();
  }
}

// kvdbf's import of a workbook, like korvex's, leaves no work folder behind: the sheet's rows reach the table
// with no text in between, so nothing goes to a work folder (and one made is removed at exit).
TEST_F(KvdbfTransfer, AnImportLeavesNoWorkFolderBehind) {
  const std::string run = P("run");
  const char* was = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = was ? was : "";
  ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  std::ofstream(P("one.xls"), std::ios::binary) << Biff2OneNumber(0, 0);
  TRun r = Run({"import", P("one.xls"), P("one.dbf")});
  if (was) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(P("one.dbf")));
  EXPECT_TRUE(!fs::exists(run + "/korvex") || fs::is_empty(run + "/korvex")) << "a work folder was left behind";
}

}  // namespace
}  // namespace kvdbftest
