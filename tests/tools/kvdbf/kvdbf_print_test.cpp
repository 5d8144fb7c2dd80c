// kvdbf print: a table printed as File > Print prints it, read back from the PDF printer's file with
// pdftotext: the page heading on every sheet, each record once and in order, the record-number column, the
// memo and logical columns, and the list form's cut memo.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/pdf_border.h"
#include "tests/tools/kvdbf/kvdbf_cli.h"

namespace {

using kvdbftest::TRun;

class KvdbfPrint : public kvdbftest::KvdbfCli {
 protected:
  void SetUp() override {
    KvdbfCli::SetUp();
    std::filesystem::create_directories(P("user"));
    std::filesystem::create_directories(P("spool"));
    for (const char* v : {"HOME", "TEMP"}) saved_.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
    ::setenv("HOME", P("user").c_str(), 1);
    ::setenv("TEMP", P("spool").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    KvdbfCli::TearDown();
  }
  // The sheets of a PDF, each as its lines with the blanks collapsed (empty lines dropped).
  std::vector<std::vector<std::string>> Sheets(const std::string& pdf) {
    std::vector<std::vector<std::string>> sheets(1);
    if (std::system(("pdftotext -layout " + Q(pdf) + " " + Q(P("pdf.txt"))).c_str()) != 0) return {};
    std::istringstream in(Slurp(P("pdf.txt")));
    for (std::string l; std::getline(in, l);) {
      while (!l.empty() && l[0] == '\f') {
        sheets.emplace_back();
        l.erase(0, 1);
      }
      std::istringstream words(l);
      std::string w, line;
      while (words >> w) line += (line.empty() ? "" : " ") + w;
      if (!line.empty()) sheets.back().push_back(line);
    }
    while (!sheets.empty() && sheets.back().empty()) sheets.pop_back();
    return sheets;
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(KvdbfPrint, ColumnsWithRecordNumbersPrintEveryRecordOnceUnderEachSheetsHeading) {
  ASSERT_EQ(Run({"create", P("T.DBF"), "NAME:C:8,N:N:6:2"}).code, 0);
  {
    std::ofstream csv(P("in.csv"), std::ios::binary);
    csv << "NAME,N\n";
    for (int i = 1; i <= 1234; ++i) csv << "r" << i << "," << i % 100 << ".5\n";
  }
  ASSERT_EQ(Run({"load", P("T.DBF"), P("in.csv")}).code, 0);
  const TRun r = Run({"print", P("T.DBF"), P("t.pdf"), "--recno"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto sheets = Sheets(P("t.pdf"));
  // 55 lines a sheet: the heading's 5 and 50 records (the last line the closing rule).
  ASSERT_EQ(sheets.size(), 25u);
  EXPECT_EQ(r.out, "25 pages\n");
  int next = 1;
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    SCOPED_TRACE("sheet " + std::to_string(s + 1));
    const auto& l = sheets[s];
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "T.DBF");
    EXPECT_NE(l[1].find(" Page " + std::to_string(s + 1)), std::string::npos) << l[1];
    EXPECT_EQ(l[2], "# NAME N");
    EXPECT_EQ(l[3], std::string(4 + 1 + 8 + 1 + 6, '-'));
    for (std::size_t i = 4; i < l.size(); ++i) {
      if (l[i].find_first_not_of('-') == std::string::npos) continue;
      EXPECT_EQ(l[i], std::to_string(next) + " r" + std::to_string(next) + " " + std::to_string(next % 100) + ".50");
      ++next;
    }
    EXPECT_EQ(l.back().find_first_not_of('-'), std::string::npos) << "a sheet ends with its rule";
  }
  EXPECT_EQ(next, 1235);
  // Every word inside the PDF printer's 10 mm border (the header and the record numbers sat at x = 0).
  EXPECT_EQ(kvtest::WordsInBorder(P("t.pdf"), P("t.html")), std::vector<std::string>{});
  // Nothing is left in the spool or in the printer's own folder.
  EXPECT_TRUE(std::filesystem::is_empty(P("spool")));
  EXPECT_TRUE(std::filesystem::is_empty(P("user")));
}

TEST_F(KvdbfPrint, MemosAndLogicalsInBothForms) {
  ASSERT_EQ(Run({"create", P("M.DBF"), "OK:L,NOTE:M"}).code, 0);
  const std::string memo(100, 'm');
  {
    std::ofstream csv(P("m.csv"), std::ios::binary);
    csv << "OK,NOTE\nT," << memo << "\nF,\"two\nlines\"\n";
  }
  ASSERT_EQ(Run({"load", P("M.DBF"), P("m.csv")}).code, 0);
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // after the sheet's title and date
  } cases[] = {
      {{}, {"OK NOTE", std::string(3 + 1 + 6, '-'), "T (memo)", "F (memo)", std::string(10, '-')}},
      // Names padded with "." to 12 characters; a memo without a line break cut to 60 characters, its
      // " (...)" going on under it where the 78 characters pass the page's 74.
      {{"--list"}, {"OK" + std::string(10, '.') + "T", "NOTE" + std::string(8, '.') + memo.substr(0, 60) + " (", "...)",
                    "OK" + std::string(10, '.') + "F", "NOTE" + std::string(8, '.') + "two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "columns" : "list");
    std::vector<std::string> args = {"print", P("M.DBF"), P("m.pdf")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::filesystem::remove(P("m.pdf"));
    const TRun r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto sheets = Sheets(P("m.pdf"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(sheets[0].begin() + 2, sheets[0].end()), c.lines);
  }
}

// Dates print with their four-digit years in korvex's date form (yyyy-mm-dd unless korvex.ini says
// otherwise), in both forms: 1900 and 2000 are not both "00".
TEST_F(KvdbfPrint, DatesPrintWithTheirCentury) {
  ASSERT_EQ(Run({"create", P("D.DBF"), "ID:N:2,D:D"}).code, 0);
  std::ofstream(P("d.csv")) << "ID,D\n1,1900-01-01\n2,2000-02-29\n";
  ASSERT_EQ(Run({"load", P("D.DBF"), P("d.csv")}).code, 0);
  const struct {
    const char* form;
    std::vector<std::string> lines;  // after the sheet's title and date
  } cases[] = {
      {"", {"ID D", std::string(2 + 1 + 10, '-'), "1 1900-01-01", "2 2000-02-29", std::string(13, '-')}},
      {"--list", {"ID" + std::string(10, '.') + " 1", "D" + std::string(11, '.') + "1900-01-01",
                  "ID" + std::string(10, '.') + " 2", "D" + std::string(11, '.') + "2000-02-29"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    std::filesystem::remove(P("d.pdf"));
    std::vector<std::string> args = {"print", P("D.DBF"), P("d.pdf")};
    if (*c.form) args.push_back(c.form);
    const TRun r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto sheets = Sheets(P("d.pdf"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(sheets[0].begin() + 2, sheets[0].end()), c.lines);
  }
}

// A number that holds no value prints blank, as the grid shows it; a 0 prints as 0. On a table korvex wrote
// and, in the list form, on one R wrote (foreign::write.dbf of survival::lung, NA stored as asterisks;
// tests/fixtures/lung; R: colSums(is.na(d)) MEAL_CAL 4, colSums(d == 0) PH_ECOG 4).
TEST_F(KvdbfPrint, BlankNumbersPrintBlankAndZerosAsZero) {
  ASSERT_EQ(Run({"create", P("B.DBF"), "ID:N:2,A:N:3,B:N:6:2"}).code, 0);
  std::ofstream(P("b.csv")) << "ID,A,B\n1,0,\n2,,0\n3,7,1.5\n";
  ASSERT_EQ(Run({"load", P("B.DBF"), P("b.csv")}).code, 0);
  const TRun r = Run({"print", P("B.DBF"), P("b.pdf")});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto sheets = Sheets(P("b.pdf"));
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(sheets[0].begin() + 2, sheets[0].end()),
            (std::vector<std::string>{"ID A B", std::string(2 + 1 + 3 + 1 + 6, '-'), "1 0", "2 0.00", "3 7 1.50",
                                      std::string(13, '-')}));
  std::filesystem::copy_file(std::string(KV_FIXTURES_DIR) + "/lung/LUNGNA.dbf", P("LUNG.DBF"));
  ASSERT_EQ(Run({"print", P("LUNG.DBF"), P("l.pdf"), "--list"}).code, 0);
  int blankMeal = 0, zeroEcog = 0;
  for (const auto& sheet : Sheets(P("l.pdf")))
    for (const std::string& l : sheet) {
      blankMeal += l == "MEAL_CAL....";
      zeroEcog += l == "PH_ECOG..... 0.000000000000000";
    }
  EXPECT_EQ(blankMeal, 4);
  EXPECT_EQ(zeroEcog, 4);
}

// The list form of values wider than the page (a character field of 250 and a memo whose first line is 180
// characters): each goes on under itself, as far in, on the lines after, every character printed and none
// reaching the paper's border, in portrait and landscape.
TEST_F(KvdbfPrint, TheListFormCarriesAValueWiderThanThePageOnTheLinesAfter) {
  ASSERT_EQ(Run({"create", P("L.DBF"), "ID:N:2,LONG:C:250,NOTE:M"}).code, 0);
  std::string text, note;
  for (int i = 0; i < 20; ++i) text += "word" + std::to_string(i) + "_____";
  for (int i = 0; i < 90; ++i) note += "xy";
  std::ofstream(P("l.csv")) << "ID,LONG,NOTE\n1," << text << ",\"" << note << "\nsecond line\"\n";
  ASSERT_EQ(Run({"load", P("L.DBF"), P("l.csv")}).code, 0);
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    std::vector<std::string> args = {"print", P("L.DBF"), P("l.pdf"), "--list"};
    if (landscape) args.push_back("--landscape");
    std::filesystem::remove(P("l.pdf"));
    ASSERT_EQ(Run(args).code, 0);
    EXPECT_EQ(kvtest::WordsInBorder(P("l.pdf"), P("l.html")), std::vector<std::string>{});
    ASSERT_FALSE(Sheets(P("l.pdf")).empty());
    const std::string printed = Slurp(P("pdf.txt"));
    for (const char c : std::string("word_xy")) {
      const std::string& of = c == 'x' || c == 'y' ? note : text;
      EXPECT_EQ(std::count(printed.begin(), printed.end(), c), std::count(of.begin(), of.end(), c)) << c;
    }
    EXPECT_NE(printed.find("NOTE........xyxy"), std::string::npos);
  }
}

// A table wider than the page (mtcars as R writes it: the car's name and eleven numbers; R:
// foreign::write.dbf(cbind(car = rownames(mtcars), mtcars), "MT.DBF")), printed in landscape: the columns
// that do not fit the first sheets go on the sheets after, every record again, so every column prints and
// no value is cut at the border; a field wider than a whole page prints across as many pages as it takes.
TEST_F(KvdbfPrint, AWideTablePrintsEveryColumnOnTheSheetsThatFollow) {
  if (std::system("Rscript -e 'suppressMessages(library(foreign))' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs R with the foreign package";
  ASSERT_EQ(std::system(("cd " + Q(dir_) + " && Rscript -e 'd <- cbind(car = rownames(mtcars), mtcars); "
                         "foreign::write.dbf(d, \"MT.DBF\")' >/dev/null 2>&1").c_str()),
            0);
  std::vector<std::string> names;
  std::istringstream head(Run({"dump", P("MT.DBF")}).out);
  std::string first;
  std::getline(head, first);
  for (std::istringstream h(first); std::getline(h, first, ',');) names.push_back(first);
  ASSERT_EQ(names.size(), 12u);
  for (const bool landscape : {true, false}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    const TRun r = landscape ? Run({"print", P("MT.DBF"), P("mt.pdf"), "--landscape"}) : Run({"print", P("MT.DBF"), P("mt.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, int> headed;  // each field name, how many sheets head a column with it
    int cars = 0;
    for (const auto& sheet : Sheets(P("mt.pdf"))) {
      ASSERT_GE(sheet.size(), 4u);
      std::istringstream words(sheet[2]);
      for (std::string w; words >> w;) ++headed[w];
      for (const std::string& l : sheet) cars += l.rfind("Toyota Corolla", 0) == 0;
    }
    for (const std::string& n : names) EXPECT_GE(headed[n], 1) << n << " never printed";
    EXPECT_GE(cars, 1) << "the car's name cut";
    EXPECT_NE(Slurp(P("pdf.txt")).find("Maserati Bora"), std::string::npos);
  }
  // A field wider than the page: its text across the sheets, every character of it printed (the headings,
  // title and rules hold none of the characters counted).
  ASSERT_EQ(Run({"create", P("W.DBF"), "ID:N:2,LONG:C:250"}).code, 0);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "word" + std::to_string(i) + "_____";
  std::ofstream(P("w.csv")) << "ID,LONG\n1," << text << "\n";
  ASSERT_EQ(Run({"load", P("W.DBF"), P("w.csv")}).code, 0);
  ASSERT_EQ(Run({"print", P("W.DBF"), P("w.pdf")}).code, 0);
  EXPECT_GE(Sheets(P("w.pdf")).size(), 4u) << "the number column's sheet and the long field's";
  const std::string printed = Slurp(P("pdf.txt"));
  for (const char c : std::string("word_"))
    EXPECT_EQ(std::count(printed.begin(), printed.end(), c), std::count(text.begin(), text.end(), c)) << c;
}

// A value wider than the page holding Korean (double-byte) characters: the character that starts on a
// sheet's last place prints whole, and the sheet after leaves a blank where its second half was, so every
// character prints once and none reaches the paper's border. Both languages (two page widths) and both
// parities of the characters' places, so that one of them puts a character across each border.
TEST_F(KvdbfPrint, AKoreanCharacterAcrossASheetsBorderPrintsWholeOnOneSheet) {
  const std::vector<std::string> hangul = {"가", "나", "다", "라", "마", "바", "사", "아", "자", "차", "카", "타", "파", "하"};
  for (const char* lang : {"1", "2"})
    for (const std::size_t lead : {1u, 2u}) {
      SCOPED_TRACE(std::string("lang ") + lang + ", " + std::to_string(lead) + " letters first");
      std::string text(lead, 'a');
      for (std::size_t i = 0; lead + 2 * (i + 1) <= 200; ++i) text += hangul[i % hangul.size()];
      std::ofstream(P("k.csv"), std::ios::trunc) << "ID,LONG\n1," << text << "\n";
      std::filesystem::remove(P("K.DBF"));
      ASSERT_EQ(Run({"create", P("K.DBF"), "ID:N:2,LONG:C:200"}).code, 0);
      ASSERT_EQ(Run({"load", P("K.DBF"), P("k.csv")}).code, 0);
      std::filesystem::remove(P("k.pdf"));
      const TRun r = Run({"print", P("K.DBF"), P("k.pdf"), "--lang", lang});
      ASSERT_EQ(r.code, 0) << r.err;
      ASSERT_GE(Sheets(P("k.pdf")).size(), 3u) << "the number's sheet and the long field's sheets";
      const std::string printed = Slurp(P("pdf.txt"));
      auto count = [](const std::string& in, const std::string& what) {
        int n = 0;
        for (std::size_t at = 0; (at = in.find(what, at)) != std::string::npos; at += what.size()) ++n;
        return n;
      };
      for (const std::string& h : hangul) EXPECT_EQ(count(printed, h), count(text, h)) << h << " in\n" << printed;
      EXPECT_EQ(kvtest::WordsInBorder(P("k.pdf"), P("k.html")), std::vector<std::string>{});
    }
  // The column after a Korean value starts where it starts on the other rows, in English too, whose font's
  // Korean characters are narrower than two of its cells.
  ASSERT_EQ(Run({"create", P("A.DBF"), "NAME:C:10,N:N:3"}).code, 0);
  std::ofstream(P("a.csv")) << "NAME,N\n가나다라마,111\nabcdefghij,222\n";
  ASSERT_EQ(Run({"load", P("A.DBF"), P("a.csv")}).code, 0);
  for (const char* lang : {"1", "2"}) {
    SCOPED_TRACE(std::string("lang ") + lang);
    ASSERT_EQ(Run({"print", P("A.DBF"), P("a.pdf"), "--lang", lang}).code, 0);
    ASSERT_EQ(std::system(("pdftotext -bbox " + Q(P("a.pdf")) + " " + Q(P("a.html"))).c_str()), 0);
    const std::string boxes = Slurp(P("a.html"));
    auto left = [&](const std::string& word) {
      const std::size_t w = boxes.find(">" + word + "</word>");
      const std::size_t x = boxes.rfind("xMin=\"", w);
      return w == std::string::npos || x == std::string::npos ? -1.0 : std::atof(boxes.c_str() + x + 6);
    };
    EXPECT_GT(left("111"), 0);
    EXPECT_DOUBLE_EQ(left("111"), left("222"));
  }
}

}  // namespace
