// The resource sources the program ships (resources/*.krc): joined as the build joins them into
// korvex.res, they must load and pass the validator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/res.h"

namespace kv::win {
namespace {

TEST(ResShipped, SourcesLoadAndValidate) {
  std::filesystem::path dir = std::filesystem::path(KV_SOURCE_DIR) / "resources";
  std::vector<std::filesystem::path> sources;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".krc") sources.push_back(e.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_FALSE(sources.empty());
  std::string joined;
  for (const auto& p : sources) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    joined += "#line 1 \"resources/" + p.filename().string() + "\"\n" + text.str() + "\n";
  }
  std::shared_ptr<ResourceModule> mod;
  try {
    mod = ParseResources(joined, "korvex.res", dir.string());
  } catch (const ResourceError& e) {
    FAIL() << e.what();
  }
  std::vector<std::string> problems = ValidateResources(*mod);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(ResShipped, LineDirectivesNameTheSourceInErrors) {
  const char* text =
      "#line 1 \"resources/a.krc\"\nDIALOG A 0,0,1,1 BEGIN END\n"
      "#line 1 \"resources/b.krc\"\n\n\nDIALOG B 0,0,1,1\nBEGIN\n  LTEXT \"x\" 1, 0,0,1,1\nEND\n";
  try {
    ParseResources(text, "korvex.res", "");
    FAIL() << "accepted a control without its comma";
  } catch (const ResourceError& e) {
    EXPECT_EQ(e.file, "resources/b.krc");
    EXPECT_EQ(e.line, 5);
  }
  auto mod = ParseResources("#line 40 \"resources/c.krc\"\nDIALOG C 0,0,1,1\nBEGIN\n EDITTEXT 5,0,0,1,1\n"
                            " EDITTEXT 5,0,0,1,1\nEND\n",
                            "korvex.res", "");
  std::vector<std::string> problems = ValidateResources(*mod);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("resources/c.krc:43: ", 0), 0u) << problems[0];
}

}  // namespace
}  // namespace kv::win
