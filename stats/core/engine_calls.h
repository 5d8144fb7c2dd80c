// The binding of the engine library kvcalc (the model and clinical procedures call it): each call loads
// the library by absolute path from the program folder, runs one export and unloads it again; and the
// engine's refusal box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::stats {

// One export of kvcalc, loaded by absolute path from the program folder (the folder kvmulti is started
// from) for this call only: its result (0 success), or nothing when the library or the export could not
// be found (after the alert "Error code: ... loading ...").
std::optional<int32_t> KVCALCCALL(const char* cExport, const std::string& cIn, const std::string& cOut);
std::optional<int32_t> KENDALL(const std::string& cIn, const std::string& cOut);
std::optional<int32_t> FACTOROT(const std::string& cIn, const std::string& cOut);
std::optional<int32_t> HCLUSTER(const std::string& cIn, const std::string& cOut);
std::optional<int32_t> KCLUSTER(const std::string& cIn, const std::string& cOut);
std::optional<int32_t> COXREG(const std::string& cIn, const std::string& cOut);
// The engine's refusal: "The data is not proper for analysis." titled "Statistical Error".
void ALERTNOTPROPER();
// Kendall's tau from the engine: the matrix's rows are records, its columns the m variables. Nothing
// when the engine gave no answer (the alerts shown). lSilent: tau alone, no page and no chart.
std::optional<double> KENDALL_T(const std::vector<std::vector<double>>& aMatrix, int m, int n, bool lSilent = false);

}  // namespace kv::stats
