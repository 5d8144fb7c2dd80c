// kvdbf's index commands: index (build an NTX or CDX order) and seek; dump --order uses UseOrder.
#include "tests/tools/kvdbf/kvdbf_indexes.h"

#include <filesystem>
#include <iostream>

#include "platform/sys/cp949.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/number_format.h"
#include "platform/xbase/order_list.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/strings.h"
#include "tests/tools/kvdbf/kvdbf.h"

namespace kvdbf {

using namespace kv::xbase;
using kv::sys::Utf8ToCp949;

void SplitIndexSpec(const std::string& spec, std::string* file, std::string* tag) {
  size_t colon = spec.rfind(':');
  if (colon != std::string::npos && spec.find('/', colon) == std::string::npos) {
    *file = spec.substr(0, colon);
    *tag = UPPER(spec.substr(colon + 1));
  } else {
    *file = spec;
    tag->clear();
  }
}

void UseOrder(TWorkArea& wa, const std::string& spec) {
  std::string file, tag;
  SplitIndexSpec(spec, &file, &tag);
  OrdListAdd(wa, file);
  // Bag names are the system's text: a relative name is taken from the current folder in that text too.
  namespace fs = std::filesystem;
  const fs::path rel(file);
  const std::string bag =
      (rel.is_absolute() ? rel : fs::path(kv::sys::SystemName(fs::current_path().string())) / rel).lexically_normal().string();
  for (int i = 1; i <= OrdCount(wa); ++i) {
    if (OrdBagName(wa, i) == bag && (tag.empty() || OrdName(wa, i) == tag)) {
      OrdSetFocus(wa, i);
      return;
    }
  }
  throw TFail("no order " + (tag.empty() ? file : tag) + " in " + file);
}

namespace {

// kvdbf index FILE.DBF INDEXFILE[:TAG] KEY [--for EXPR] [--unique] [--descend]
int Index(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {"--for"});
  if (a.positional.size() != 3) throw TFail("usage: index FILE.DBF INDEXFILE[:TAG] KEY [--for EXPR] [--unique] [--descend]");
  TWorkAreas areas;
  areas.Use(kv::sys::SystemName(a.positional[0]), "", true, false, false);
  TIndexCreate spec;
  SplitIndexSpec(kv::sys::SystemName(a.positional[1]), &spec.bag, &spec.tag);
  std::string ext = UPPER(std::filesystem::path(spec.bag).extension().string());
  spec.format = ext == ".CDX" ? IndexFormat::Cdx : IndexFormat::Ntx;
  spec.key = Utf8ToCp949(a.positional[2]);
  spec.forText = Utf8ToCp949(a.Get("--for"));
  spec.unique = a.Has("--unique");
  spec.descend = a.Has("--descend");
  OrdCreate(*areas.Current(), spec);
  std::cout << OrdKeyCount(*areas.Current()) << " keys\n";
  areas.CloseAll();
  return 0;
}

// kvdbf seek FILE.DBF INDEXFILE[:TAG] VALUE [--soft]
int Seek(const std::vector<std::string>& argv) {
  TArgs a = ParseArgs(argv, {});
  if (a.positional.size() != 3) throw TFail("usage: seek FILE.DBF INDEXFILE[:TAG] VALUE [--soft]");
  Settings().deleted = true;
  TWorkAreas areas;
  areas.Use(kv::sys::SystemName(a.positional[0]), "", true, true, true);
  TWorkArea& wa = *areas.Current();
  UseOrder(wa, kv::sys::SystemName(a.positional[1]));
  // The value takes the type of the order's key, read from the key of the first record.
  wa.GoTo(1);
  Value sample = wa.Compile(OrdKey(wa), std::nullopt).Eval();
  const std::string& text = a.positional[2];
  Value v;
  switch (sample.TypeLetter()) {
    case 'N': v = VAL(text); break;
    case 'D': v = STOD(text); break;
    case 'L': v = Value::Logical(text == "T" || text == "t" || text == ".T."); break;
    default: v = Value::Char(Utf8ToCp949(text)); break;
  }
  wa.Seek(v, a.Has("--soft"));
  std::cout << (wa.Eof() ? 0 : wa.RecNo()) << "\n";
  return 0;
}

TKvdbfCommand index("index", "index FILE.DBF INDEXFILE[:TAG] KEY [--for EXPR] [--unique] [--descend]  (NTX or CDX by extension)", Index);
TKvdbfCommand seek("seek", "seek FILE.DBF INDEXFILE[:TAG] VALUE [--soft]  (record found, 0 when none; SET DELETED ON)", Seek);

}  // namespace
}  // namespace kvdbf
