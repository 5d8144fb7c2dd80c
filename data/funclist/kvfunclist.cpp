// kvfunclist FOLDER: writes the expression builder's function lists, Func.DAT (Korean) and FuncE.DAT
// (English), into the program folder.
#include <cstdio>
#include <string>

#include "common/globals.h"
#include "data/query.h"
#include "platform/xbase/error.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvfunclist FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    for (int lang : {kv::common::kLangKorean, kv::common::kLangEnglish})
      kv::data::WRITEFUNCTIONLIST(folder + "/" + kv::data::FUNCTIONLISTFILE(lang), lang);
  } catch (const kv::xbase::KvError& e) {
    std::fprintf(stderr, "kvfunclist: %s\n", e.description.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvfunclist: %s\n", e.what());
    return 1;
  }
  return 0;
}
