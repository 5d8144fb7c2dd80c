// The reader that takes numbers back out of the report files written by the engine library and the
// companion program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace kv::stats {

// One array of tokens per line read.
using TStatRows = std::vector<std::vector<kv::xbase::Value>>;

// Finds the first line containing the trimmed mark (line m), reads from line m + nSkip up to the first
// empty or blank line or the end of the file, and splits each line into tokens at runs of blanks (tabs
// are not separators). nMode 0 turns each token into its number (VAL: a word reads as 0), any other
// mode keeps the texts.
//
// Nothing when the file cannot be read or holds no line with the mark (a report the engine failed to
// finish): the caller then shows its own alert instead of reading values that are not there.
std::optional<TStatRows> TXT2STAT(const std::string& cFile, std::string_view cMark, int nSkip = 0, int nMode = 0);

// The number at (line, token), both 0-based, or nothing when the block is shorter: for callers that
// read a fixed layout out of a report that may have been cut short.
std::optional<double> StatAt(const TStatRows& rows, std::size_t nLine, std::size_t nToken);

}  // namespace kv::stats
