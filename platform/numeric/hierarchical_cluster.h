// Agglomerative hierarchical clustering by six linkage methods, its character dendrogram and the allocation
// of the observations to a given number of clusters.
#pragma once

#include <string>
#include <vector>

#include "platform/numeric/numeric_status.h"

namespace kv::numeric {

enum class Linkage { Single = 1, Complete = 2, GroupAverage = 3, Centroid = 4, Median = 5, MinimumVariance = 6 };

struct Hierarchy {
  // Merge s (0-based, in the order of merging) joins clusters lower[s] < upper[s] (1-based) at distance[s].
  std::vector<int> lower, upper;
  std::vector<double> distance;
  std::vector<int> order;             // objects (1-based) in dendrogram order; starts with object 1
  std::vector<double> orderDistance;  // [i]: distance at which order[i] and order[i+1] join; last = largest
};

// Clusters n objects from the packed distances (see distance.h), updating them by the Lance-Williams formulas.
//
// Conventions: a cluster is numbered by its lowest object; when clusters j < k merge the result is cluster j.
// The pair merged is the first smallest distance in packed order (row k ascending, then j ascending), which
// fixes the order of tied merges. The dendrogram order lists cluster j's objects before cluster k's.
// Failure: the merge distances decrease somewhere (possible for the centroid and median methods), so that no
// dendrogram can be drawn; the merges are still returned.
NumStatus HierarchicalCluster(Linkage method, int n, std::vector<double> packed, Hierarchy& result);

// The dendrogram as n lines of `width` characters, one per object in dendrogram order, objects at the left
// (west) end: each object's line runs right ('-') to the column of the distance at which its cluster joins
// another ('+'); '|' links the two joined clusters, and the joined cluster continues on its top line.
// Column c stands for the distance c * step (rounded to the nearest column, the last column holding anything
// beyond). Fails for a step that is not positive or a width below 2.
NumStatus DendrogramLines(const Hierarchy& h, double step, int width, std::vector<std::string>& lines);

// Cluster number (1..k) of each object (index = object - 1) when the hierarchy is cut into k clusters.
// Clusters are numbered in the order they first appear along the dendrogram order, so object 1 is in
// cluster 1. Fails when k is outside 1..n or when a tie between the last merge kept and the first merge
// undone makes exactly k clusters impossible.
NumStatus ClusterIndicator(const Hierarchy& h, int k, std::vector<int>& cluster);

}  // namespace kv::numeric
