// HCLUSTER through dlopen: schedules of the six methods against R's hclust on squared distances, the English
// and Korean layouts, labels longer than three characters, the allocation against cutree, and failures.
#include "engine_test_util.h"

namespace {

using kvtest::CallExport;
using kvtest::ReportLf;
using kvtest::ScratchDir;
using kvtest::WriteText;

// Set a: 8 observations of 2 variables labelled by record number, as korvex writes them.
std::string SetA(int lang, int method, int k, int nsym = 40) {
  return std::to_string(lang) + "\r\n8 2\r\n" + std::to_string(method) +
         "\r\nI S U\r\n1.0 2.0 1 \r\n1.5 1.8 2 \r\n5.0 8.0 3 \r\n8.0 8.0 4 \r\n1.0 0.57 5 \r\n9.0 11.0 6 \r\n"
         "8.23 9.17 7 \r\n4.7 7.4 8 \r\n1 1 \r\n1.0 1.0 \r\n" +
         std::to_string(k) + " 0.0\r\n" + std::to_string(nsym) + "\r\n";
}

// Set b: 7 observations of 3 variables with four-digit record numbers as labels.
std::string SetB(int method) {
  return "2\n7 3\n" + std::to_string(method) +
         "\nI S U\n2.1 3.3 1.0 1001\n0.4 1.9 2.6 1002\n5.5 0.3 4.4 1003\n2.9 3.8 0.7 1004\n6.1 1.2 3.9 1005\n"
         "0.2 2.4 3.1 1006\n4.8 4.9 4.2 1007\n1 1 1\n1 1 1\n3 0.0\n75\n";
}

std::string Schedule(const std::string& report) {
  const size_t from = report.find("Distance\n\n");
  const size_t to = report.find("\n\n [Dendrogram]");
  if (from == std::string::npos || to == std::string::npos) return "";
  return report.substr(from + 10, to - from - 10);
}

TEST(HclusterExport, SchedulesOfTheSixMethodsMatchR) {
  // Rscript tests/engine/r/hcluster_reference.R <set> <method>: hclust(dist(X)^2, method = "single",
  // "complete", "average", "centroid", "median", "ward.D"), merges named by their lowest object.
  const struct {
    std::string input;
    const char* schedule;
  } cases[] = {
      {SetA(2, 1, 0),
       // hcluster_reference.R a 1
           "      1   2               0.290\n"
           "      3   8               0.450\n"
           "      4   7               1.422\n"
           "      1   5               1.763\n"
           "      4   6               3.942\n"
           "      3   4               9.000\n"
           "      1   3              41.600\n"
      },
      {SetA(2, 2, 0),
       // hcluster_reference.R a 2
           "      1   2               0.290\n"
           "      3   8               0.450\n"
           "      4   7               1.422\n"
           "      1   5               2.045\n"
           "      4   6              10.000\n"
           "      3   4              31.450\n"
           "      1   3             172.785\n"
      },
      {SetA(2, 3, 0),
       // hcluster_reference.R a 3
           "      1   2               0.290\n"
           "      3   8               0.450\n"
           "      4   7               1.422\n"
           "      1   5               1.904\n"
           "      4   6               6.971\n"
           "      3   4              17.349\n"
           "      1   3              91.785\n"
      },
      {SetA(2, 4, 0),
       // hcluster_reference.R a 4
           "      1   2               0.290\n"
           "      3   8               0.450\n"
           "      4   7               1.422\n"
           "      1   5               1.831\n"
           "      4   6               6.615\n"
           "      3   4              15.530\n"
           "      1   3              86.534\n"
      },
      {SetA(2, 5, 0),
       // hcluster_reference.R a 5
           "      1   2               0.290\n"
           "      3   8               0.450\n"
           "      4   7               1.422\n"
           "      1   5               1.831\n"
           "      4   6               6.615\n"
           "      3   4              18.124\n"
           "      1   3              87.541\n"
      },
      {SetA(2, 6, 0),
       // hcluster_reference.R a 6
           "      1   2               0.290\n"
           "      3   8               0.450\n"
           "      4   7               1.422\n"
           "      1   5               2.442\n"
           "      4   6               8.821\n"
           "      3   4              37.271\n"
           "      1   3             324.501\n"
      },
      {SetB(1),
       // hcluster_reference.R b 1 (labels wider than three characters widen their column)
           "    1002 1006               0.540\n"
           "    1001 1004               0.980\n"
           "    1003 1005               1.420\n"
           "    1001 1002               7.410\n"
           "    1003 1007              15.470\n"
           "    1001 1003              17.070\n"
      },
      {SetB(6),
       // hcluster_reference.R b 6 (labels wider than three characters widen their column)
           "    1002 1006               0.540\n"
           "    1001 1004               0.980\n"
           "    1003 1005               1.420\n"
           "    1001 1002              21.600\n"
           "    1003 1007              24.300\n"
           "    1001 1003              76.863\n"
      },
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_EQ(CallExport("HCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.input;
    EXPECT_EQ(Schedule(ReportLf(dir.File("out.txt"))), c.schedule) << c.input;
  }
}

TEST(HclusterExport, EnglishReportWithAllocation) {
  // Schedule: hcluster_reference.R a 3; allocation: cutree(hclust(dist(X)^2, "average"), 3) = 1 1 2 3 1 3 3 2
  // (our clusters are numbered along the dendrogram order, which here gives the same numbers).
  ScratchDir dir;
  WriteText(dir.File("in.dat"), SetA(2, 3, 3));
  EXPECT_EQ(CallExport("HCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  EXPECT_EQ(ReportLf(dir.File("out.txt")),
            "                          Hierachial Cluster Analysis\n\n"
            "\n [Agglomeration Schedule]\n"
            "\n   Clusters Joined     Distance\n\n"
            "      1   2               0.290\n"
            "      3   8               0.450\n"
            "      4   7               1.422\n"
            "      1   5               1.904\n"
            "      4   6               6.971\n"
            "      3   4              17.349\n"
            "      1   3              91.785\n"
            "\n\n [Dendrogram] \n\n"
            "   1 ++-------------------------------------+\n"
            "   2 +|                                     |\n"
            "   5 -+                                     |\n"
            "   3 +------+-------------------------------+\n"
            "   8 +      |                                \n"
            "   4 -+-+---+                                \n"
            "   7 -+ |                                    \n"
            "   6 ---+                                    \n"
            "\n"
            "\n [Allocation]  3 clusters\n\n"
            "   Object   Cluster\n\n"
            "     1          1      \n"
            "     2          1      \n"
            "     3          2      \n"
            "     4          3      \n"
            "     5          1      \n"
            "     6          3      \n"
            "     7          3      \n"
            "     8          2      \n"
            "\n\n\n");
}

TEST(HclusterExport, KoreanHeadingsInCp949AndNoAllocationForKZero) {
  ScratchDir dir;
  WriteText(dir.File("in.dat"), SetA(1, 1, 0));
  EXPECT_EQ(CallExport("HCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  const std::string report = ReportLf(dir.File("out.txt"));
  // CP949 of "계 층 적  군 집 분 석", "[군집화 과정]" and "   조합된 군집         개체 간격" (iconv -t CP949).
  EXPECT_EQ(report.rfind(std::string(30, ' ') + "\xb0\xe8 \xc3\xfe \xc0\xfb  \xb1\xba \xc1\xfd \xba\xd0 \xbc\xae\n\n"
                         "\n [\xb1\xba\xc1\xfd\xc8\xad \xb0\xfa\xc1\xa4]\n"
                         "\n   \xc1\xb6\xc7\xd5\xb5\xc8 \xb1\xba\xc1\xfd         \xb0\xb3\xc3\xbc \xb0\xa3\xb0\xdd\n\n"
                         "      1   2               0.290\n",
                         0),
            0u);
  // With k = 0 the last dendrogram line is followed by the three closing line breaks only.
  EXPECT_EQ(report.substr(report.size() - 4), "\n\n\n\n");
  EXPECT_EQ(report.substr(report.size() - 49, 5), "   6 ");
}

TEST(HclusterExport, KoreanAllocationHeading) {
  ScratchDir dir;
  WriteText(dir.File("in.dat"), SetA(1, 3, 3));
  EXPECT_EQ(CallExport("HCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  // "\n [군집구분]  3 군집\n\n" and "   개 체    소속군집\n\n" in CP949.
  EXPECT_NE(ReportLf(dir.File("out.txt"))
                .find("\n\n [\xb1\xba\xc1\xfd\xb1\xb8\xba\xd0]  3 \xb1\xba\xc1\xfd\n\n"
                      "   \xb0\xb3 \xc3\xbc    \xbc\xd2\xbc\xd3\xb1\xba\xc1\xfd\n\n     1          1      \n"),
            std::string::npos);
}

TEST(HclusterExport, AllocationOfSetBMatchesCutreeUpToNumbering) {
  // cutree(hclust(dist(Xb)^2, "single"), 3) = 1 1 2 1 2 1 3: same partition; the dendrogram order is
  // 1001 1004 1002 1006 1003 1005 1007, so our numbers are the same here too.
  ScratchDir dir;
  WriteText(dir.File("in.dat"), SetB(1));
  EXPECT_EQ(CallExport("HCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0);
  const std::string report = ReportLf(dir.File("out.txt"));
  const auto rows = kvtest::ReadBlock(report, "Object   Cluster", 2);
  ASSERT_EQ(rows.size(), 7u);
  const int expected[] = {1, 1, 2, 1, 2, 1, 3};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(rows[i][0], 1001.0 + i);
    EXPECT_EQ(rows[i][1], expected[i]) << i;
  }
  EXPECT_NE(report.find("\n 1001 ----+"), std::string::npos) << "a four-digit label keeps its full width";
}

TEST(HclusterExport, FailuresReportTheMessageAfterWhatWasWritten) {
  const struct {
    std::string input;
    const char* name;
    bool afterSchedule;
  } cases[] = {
      // Centroid on (0,0), (1,0), (0.5,0.9): after 1-2 join at 1, 3 is at 0.81 from their centroid.
      {"2\n3 2\n4\nI S U\n0 0 a\n1 0 b\n0.5 0.9 c\n1 1\n1 1\n0 0\n75\n", "NE_NOT_INCREASING", false},
      // Single link on 0, 1, 2, 3: every merge at 1, so exactly two clusters cannot be formed.
      {"2\n4 1\n1\nI S U\n0 a\n1 b\n2 c\n3 d\n1\n1\n2 0\n75\n", "NE_CLUSTERS", true},
      // Identical observations: every distance 0, no dendrogram scale.
      {"2\n3 1\n1\nI S U\n5 a\n5 b\n5 c\n1\n1\n0 0\n75\n", "NE_REAL_ARG_LE", true},
      // Scaling by the standard deviation of a constant variable.
      {"2\n3 1\n1\nI S S\n5 a\n5 b\n5 c\n1\n1\n0 0\n75\n", "NE_ZERO_SCALE", false},
      {"2\n1 1\n1\nI S U\n5 a\n1\n1\n0 0\n75\n", "NE_INT_ARG_LT", false},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteText(dir.File("in.dat"), c.input);
    EXPECT_GT(CallExport("HCLUSTER", dir.File("in.dat"), dir.File("out.txt")).status, 0) << c.name;
    const std::string report = ReportLf(dir.File("out.txt"));
    EXPECT_NE(report.find("\n" + std::string(c.name) + ":"), std::string::npos) << report;
    EXPECT_EQ(report.find("Clusters Joined") != std::string::npos, c.afterSchedule) << report;
    EXPECT_EQ(report.substr(report.size() - 1), "\n");
  }
}

}  // namespace
