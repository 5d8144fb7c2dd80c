// The keys of an index build put in stored order: held in one flat array and sorted once while they
// fit a memory budget; beyond it, each budget's worth is sorted and written as a run to a scratch file
// beside the table, and the runs are merged at the end into one more scratch file that the page writers
// read through a mapping. Scratch files are unlinked as soon as they are open, so they go with the
// process however it ends (a kill in between leaves a scratch name the start-up sweep removes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/index_image.h"

namespace kv::xbase {

class TKeySorter {
 public:
  // `descend`: keys in descending order; `unique`: the first record of each key only. Equal keys
  // follow record numbers, which must be added in ascending order. `budget` in bytes; `table` names
  // the folder of the scratch files.
  TKeySorter(int keyLen, bool descend, bool unique, size_t budget, std::string table);
  ~TKeySorter();
  TKeySorter(const TKeySorter&) = delete;
  TKeySorter& operator=(const TKeySorter&) = delete;

  // Room for the keys of n records (at most a budget's worth is taken at once).
  void Reserve(size_t n);
  void Add(std::string_view key, uint32_t recno);
  // Every entry added, in stored order (the sorter is spent).
  std::unique_ptr<TEntryRun> Finish();
  // Runs written to scratch files so far.
  size_t Spilled() const { return spilled_; }

  // Bytes a key of this length takes while it is sorted in memory.
  static size_t BytesPerKey(int keyLen) { return TFlatRun::BytesPerKey(static_cast<size_t>(keyLen)); }

 private:
  struct TRunFile {
    int fd = -1;
    size_t count = 0;
  };
  // Runs merged at once, and the fewest keys a run holds whatever the budget.
  static constexpr size_t kFanIn = 64, kMinRun = 64;
  void Spill();
  int OpenScratch();
  TRunFile MergeRuns();

  int keyLen_;
  bool descend_, unique_;
  size_t budget_;
  std::string table_;
  std::unique_ptr<TFlatRun> run_;
  std::vector<TRunFile> runs_;
  size_t reserve_ = 0, spilled_ = 0;
};

}  // namespace kv::xbase
