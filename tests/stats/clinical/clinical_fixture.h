// A clinical procedure run: the model run fixture (fresh folder, table from text, recorded message boxes
// and charts, captured page, the build's program folder with kvcalc), the key run through the
// dispatcher, and the check that a refused run left the table as it was.
#pragma once

#include "platform/xbase/order_list.h"
#include "shell/headless/dispatcher.h"
#include "stats/clinical/clinical.h"
#include "tests/stats/model/model_fixture.h"

namespace kv::stats::clinical::testing {

class ClinicalFixture : public kv::stats::model::testing::ModelFixture {
 protected:
  // Runs the key with the dialog's reply, on the table as it stands; answers the page ("" when none).
  std::string Run(const std::string& cKey, const std::vector<std::string>& aVars, const std::string& cAnswer) {
    Reply(aVars, cAnswer);
    pages_.clear();
    boxes_.clear();
    charts_.clear();
    RunKey(cKey);
    return pages_.empty() ? "" : pages_.back();
  }
  // A refused run: one box with the text, no page, no chart, and the record, the index list and the
  // folder as they were.
  void ExpectRefused(kv::xbase::TWorkArea& area, const std::string& cText, int64_t nRecNo) {
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(charts_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, cText);
    EXPECT_EQ(area.RecNo(), nRecNo);
    EXPECT_EQ(kv::xbase::OrdCount(area), 0);
    EXPECT_TRUE(StrayIndexes().empty());
  }
};

}  // namespace kv::stats::clinical::testing
