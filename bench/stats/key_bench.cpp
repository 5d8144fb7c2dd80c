// The benchmark table and the kvrun path.
#include "bench/stats/key_bench.h"

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/sys/cp949.h"
#include "platform/sys/paths.h"
#include "platform/xbase/dbf_table.h"
#include "platform/xbase/dbf_workarea.h"
#include "stats/core/companion.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/value.h"
#include "common/files.h"
#include "common/globals.h"
#include "common/lang.h"
#include "shell/headless/dispatcher.h"
#include "shell/headless/headless_wiring.h"
#include "stats/core/msg_box.h"
#include "stats/core/select_keywords.h"

namespace kv::bench {

namespace {

namespace fs = std::filesystem;
namespace xb = kv::xbase;

struct TBenchTable {
  fs::path dir;
  TBenchTable() {
    dir = fs::temp_directory_path() / ("kv_stats_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv(kv::sys::kHomeVariable, dir.c_str(), 1);
    kv::sys::ChangeFolder(dir.string());
    kv::common::RESETGLOBALS();
    // kvmulti and the engine library lie in the build's program folder, not beside the benchmark.
    kv::stats::SETCOMPANIONFOLDER(KV_BIN_DIR);
    kv::common::NOW_LANG = 2;
    kv::common::AMSG_ = kv::common::MESSAGE(2);
    xb::Settings().deleted = true;
    xb::Settings().exact = true;
    std::vector<xb::TFieldDesc> f(8);
    f[0].name = "X", f[0].type = 'N', f[0].len = 10, f[0].dec = 3;
    f[1].name = "Y", f[1].type = 'N', f[1].len = 10, f[1].dec = 3;
    f[2].name = "G", f[2].type = 'C', f[2].len = 6;
    f[3].name = "H", f[3].type = 'C', f[3].len = 4;
    f[4].name = "K", f[4].type = 'C', f[4].len = 4;
    f[5].name = "Z", f[5].type = 'N', f[5].len = 8, f[5].dec = 1;
    f[5].name = "Z", f[5].type = 'N', f[5].len = 10, f[5].dec = 3;
    f[6].name = "L", f[6].type = 'C', f[6].len = 4;
    f[7].name = "W", f[7].type = 'N', f[7].len = 10, f[7].dec = 3;
    const std::string path = (dir / "BENCH.DBF").string();
    xb::TDbfTable::Create(path, f, xb::MemoKind::None);
    xb::WorkAreas().Use(path, "BENCH", false, true);
    xb::TWorkArea& a = *xb::WorkAreas().Current();
    const char* groups[] = {"a", "b", "c", "d", "e"};
    unsigned s = 12345;
    for (int i = 0; i < 4096; ++i) {
      s = s * 1103515245u + 12345u;
      const double u = (s >> 8) % 100000 / 1000.0;
      a.AppendBlank();
      a.FieldPut(1, xb::Value::Num(i % 97 == 0 ? 0 : 10 + u, 3));
      a.FieldPut(2, xb::Value::Num(5 + u * 0.5 + i % 7, 3));
      a.FieldPut(3, xb::Value::Char(groups[(s >> 3) % 5]));
      a.FieldPut(4, xb::Value::Char(i % 2 ? "yes" : "no"));
      a.FieldPut(5, xb::Value::Char((s >> 5) % 3 ? "p" : "q"));
      a.FieldPut(6, xb::Value::Num((i * 7919 % 1000) / 10.0, 1));
      a.FieldPut(6, xb::Value::Num(20 + u * 0.3 + i % 11, 3));
      a.FieldPut(7, xb::Value::Char((s >> 11) % 4 ? "p" : "q"));
      a.FieldPut(8, xb::Value::Num(30 + u * 0.2 + i % 13 + (i % 5) * 0.7, 3));
    }
    a.Commit();
  }
  ~TBenchTable() {
    xb::WorkAreas().CloseAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TBenchTable& Table() {
  static TBenchTable t;
  return t;
}

}  // namespace

void RunKey(benchmark::State& state, const std::string& cKey, const std::vector<std::string>& aVars,
            const std::string& cAnswer, bool lPage) {
  Table();
  // Each key is a session of its own: what the ones before left for the exit sweep is swept. The
  // companion's exchange files of a Shapiro-Wilk run stay until the sweep, and the program folder has
  // 99 names for them: after a few thousand runs of the keys before it, a key that writes an exchange
  // file (Kendall's tau, principal components, factors, k-means, logistic models) found none free and
  // ended without a page.
  kv::common::SWEEPTEMPFILES();
  kv::stats::TAskReply reply;
  reply.aVar = aVars;
  reply.cAnswer = cAnswer;
  bool shown = false;
  std::string box;  // the last message box of the run, said when no page came
  // The headless wiring with the dialog answering from the benchmark; message boxes are dropped.
  kv::shell::THeadlessScreen screen;
  screen.ask = [&](const kv::stats::TAskRequest&) { return std::optional<kv::stats::TAskReply>(reply); };
  screen.viewStat = [&](const std::string&) { shown = true; };
  screen.msgBox = [&](kv::stats::TMsgKind, const std::string& cText, const std::string& cTitle) {
    box = cTitle + ": " + kv::sys::Cp949ToUtf8(cText);
  };
  kv::shell::WIREHEADLESS(std::move(screen));
  for (auto _ : state) {
    shown = false;
    box.clear();
    kv::shell::STATON(cKey, {"BENCH", false, "", nullptr});
    if (lPage && !shown) {
      state.SkipWithError(("no page for " + cKey + (box.empty() ? "" : " (" + box + ")")).c_str());
      break;
    }
  }
  kv::shell::UNWIREHEADLESS();
}

}  // namespace kv::bench
