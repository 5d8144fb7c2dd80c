// HCLUSTER: hierarchical cluster analysis with its agglomeration schedule, a character dendrogram and the
// allocation to k clusters; headings in Korean (CP949 bytes) or English.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/frame.h"
#include "platform/numeric/distance.h"
#include "platform/numeric/hierarchical_cluster.h"

namespace kv::engine {

namespace {

// Korean headings as CP949 bytes, the code page of every report korvex reads.
// "계 층 적  군 집 분 석"
constexpr char kTitleKo[] = "\xb0\xe8 \xc3\xfe \xc0\xfb  \xb1\xba \xc1\xfd \xba\xd0 \xbc\xae";
// "[군집화 과정]"
constexpr char kScheduleKo[] = "[\xb1\xba\xc1\xfd\xc8\xad \xb0\xfa\xc1\xa4]";
// "   조합된 군집         개체 간격"
constexpr char kScheduleColumnsKo[] =
    "   \xc1\xb6\xc7\xd5\xb5\xc8 \xb1\xba\xc1\xfd         \xb0\xb3\xc3\xbc \xb0\xa3\xb0\xdd";
// "[군집구분]"
constexpr char kAllocationKo[] = "[\xb1\xba\xc1\xfd\xb1\xb8\xba\xd0]";
// " 군집"
constexpr char kClustersKo[] = " \xb1\xba\xc1\xfd";
// "   개 체    소속군집"
constexpr char kAllocationColumnsKo[] = "   \xb0\xb3 \xc3\xbc    \xbc\xd2\xbc\xd3\xb1\xba\xc1\xfd";

// Codes 1 to 5 choose a linkage; any other value, including 0 or 6, falls to minimum variance.
numeric::Linkage LinkageOf(int32_t method) {
  switch (method) {
    case 1: return numeric::Linkage::Single;
    case 2: return numeric::Linkage::Complete;
    case 3: return numeric::Linkage::GroupAverage;
    case 4: return numeric::Linkage::Centroid;
    case 5: return numeric::Linkage::Median;
    default: return numeric::Linkage::MinimumVariance;
  }
}

void Check(const numeric::NumStatus& status) {
  if (!status.ok()) throw LibraryError(status.code, status.message);
}

}  // namespace

int32_t run_hcluster(const char* inFile, const char* outFile) {
  Frame frame;
  if (int32_t rc = OpenFrame(inFile, outFile, frame)) return rc;
  return Guarded(frame, [&]() -> int32_t {
    TokenReader& in = frame.in;
    // The language is read first because the title is printed before the rest of the header, so a
    // malformed header still leaves the title in the report.
    const bool korean = in.ReadInt("lang") == 1;
    if (korean) {
      frame.out.Print("%30s%s\n\n", "", kTitleKo);
    } else {
      frame.out.Print("%26s%s\n\n", "", "Hierachial Cluster Analysis");
    }
    const int32_t n = in.ReadInt("n");
    const int32_t m = in.ReadInt("m");
    if (n < 2) FailIntBelow("n", n, 2);
    if (m < 1) FailIntBelow("m", m, 1);
    // Only the refusal matters: this bounds the data with a label per row.
    CheckedCells({n, m + 1});
    // n times ((n - 1) / 2 + 1) is never below the n(n - 1)/2 packed distances: for n = 10 it is
    // 50 against 45.
    CheckedCells({n, (n - 1) / 2 + 1});
    // Besides the rows with their labels, the m flags and m scales, the six extra tokens are the
    // method, the three option letters, k and dlevel; nsym, read later, is not counted here.
    in.RequireTokens(CheckedCells({n, m + 1}) + 2ULL * static_cast<uint64_t>(m) + 6, "the observations and options");
    const int32_t method = in.ReadInt("the method");
    // Only an upper-case 'U' asks for the update option.
    const bool update = in.ReadLetter("the update option") == 'U';
    const char distLetter = in.ReadLetter("the distance option");
    const char scaleLetter = in.ReadLetter("the scaling option");
    // Any letter other than 'A' or 'E' gives squared Euclidean distance.
    const numeric::DistanceKind kind = distLetter == 'A'   ? numeric::DistanceKind::Absolute
                                       : distLetter == 'E' ? numeric::DistanceKind::Euclidean
                                                           : numeric::DistanceKind::SquaredEuclidean;
    // Any letter other than 'S', 'R' or 'G' leaves the variables unscaled.
    const numeric::DistanceScaling scaling = scaleLetter == 'S'   ? numeric::DistanceScaling::StandardDeviation
                                             : scaleLetter == 'R' ? numeric::DistanceScaling::Range
                                             : scaleLetter == 'G' ? numeric::DistanceScaling::Given
                                                                  : numeric::DistanceScaling::None;
    Eigen::MatrixXd data(n, m);
    // Labels are held as strings of any length: korvex sends record numbers, which pass three digits on
    // larger tables; a longer label simply widens its column.
    std::vector<std::string> labels(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < m; ++j) data(i, j) = in.ReadReal("a data value");
      labels[static_cast<size_t>(i)] = in.ReadWord("a label");
    }
    std::vector<int> flags(static_cast<size_t>(m));
    for (auto& flag : flags) flag = in.ReadInt("a variable flag");
    Eigen::VectorXd scales(m);
    for (int32_t j = 0; j < m; ++j) scales(j) = in.ReadReal("a scale");
    const int32_t k = in.ReadInt("k");
    in.ReadReal("dlevel");  // read and not used

    std::vector<double> distances;
    Check(numeric::PackedDistances(data, flags, scales, kind, scaling, update, distances));
    numeric::Hierarchy tree;
    Check(numeric::HierarchicalCluster(LinkageOf(method), n, std::move(distances), tree));

    // Objects in the tree are numbered from 1, so object 1 takes the first label read.
    auto label = [&](int object) { return labels[static_cast<size_t>(object - 1)].c_str(); };
    if (korean) {
      frame.out.Print("\n %s\n", kScheduleKo);
      frame.out.Print("\n%s\n\n", kScheduleColumnsKo);
    } else {
      frame.out.Print("\n [Agglomeration Schedule]\n");
      frame.out.Print("\n   Clusters Joined     Distance\n\n");
    }
    for (size_t s = 0; s < tree.distance.size(); ++s) {
      // %3s pads labels shorter than three characters and lets longer ones widen the line.
      frame.out.Print("    %3s %3s     %15.3f\n", label(tree.lower[s]), label(tree.upper[s]), tree.distance[s]);
    }

    const int32_t nsym = in.ReadInt("nsym");
    if (nsym < 2) FailIntBelow("nsym", nsym, 2);
    CheckedCells({n, nsym});
    // Each dendrogram symbol stands for an equal share of the largest merge distance: a largest
    // distance of 12 with nsym = 5 gives 3 per step.
    const double largest = *std::max_element(tree.distance.begin(), tree.distance.end());
    std::vector<std::string> lines;
    Check(numeric::DendrogramLines(tree, largest / (nsym - 1), nsym, lines));
    frame.out.Print("\n\n [Dendrogram] \n\n");
    // Dendrogram rows follow tree.order, so each line is labelled with the object placed at that
    // position.
    for (size_t r = 0; r < lines.size(); ++r) frame.out.Print(" %3s %s\n", label(tree.order[r]), lines[r].c_str());

    // A k of zero or less leaves out the allocation section; only the schedule and dendrogram are
    // written.
    if (k > 0) {
      std::vector<int> cluster;
      Check(numeric::ClusterIndicator(tree, k, cluster));
      frame.out.Print("\n");
      if (korean) {
        frame.out.Print("\n %s %2i%s\n\n", kAllocationKo, static_cast<int>(k), kClustersKo);
        frame.out.Print("%s\n\n", kAllocationColumnsKo);
      } else {
        frame.out.Print("\n [Allocation] %2i clusters\n\n", static_cast<int>(k));
        frame.out.Print("   Object   Cluster\n\n");
      }
      // The allocation is listed in input order, not dendrogram order.
      for (int32_t i = 0; i < n; ++i) {
        frame.out.Print("   %3s%10s%ld%6s\n", labels[static_cast<size_t>(i)].c_str(), "",
                        static_cast<long>(cluster[static_cast<size_t>(i)]), "");
      }
    }
    frame.out.Print("\n\n\n");
    return 0;
  });
}

}  // namespace kv::engine
