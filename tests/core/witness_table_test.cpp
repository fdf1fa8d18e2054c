// The witness rows of whole-document operations: a key is settled "done" only
// by the change its own document makes, "not run" only when nothing moved,
// and anything else (another program's document, a receipt left open, two
// documents) stays for a person.
#include <gtest/gtest.h>

#include "bridge/witness_table.h"

namespace kelunord::bridge {
namespace {

struct Case {
  const char* what;
  int32_t number;
  Reading before, after;
  Verdict verdict;
};

const Reading kCash = {{"coo", 10}, {"gnf", 4}, {"open", 0}};

const Case kCases[] = {
    {"withdrawal printed", 78, kCash, {{"coo", 11}, {"gnf", 5}, {"open", 0}}, Verdict::Done},
    {"supply printed", 81, kCash, {{"coo", 11}, {"gnf", 5}, {"open", 0}}, Verdict::Done},
    {"withdrawal not run", 78, kCash, kCash, Verdict::NotRun},
    // Another document (an X reading, say) moves the document counter alone.
    {"another document", 78, kCash, {{"coo", 11}, {"gnf", 4}, {"open", 0}}, Verdict::Unknown},
    {"two documents", 81, kCash, {{"coo", 12}, {"gnf", 6}, {"open", 0}}, Verdict::Unknown},
    {"a receipt opened", 81, kCash, {{"coo", 11}, {"gnf", 5}, {"open", 1}}, Verdict::Unknown},
    {"a counter not read", 78, kCash, {{"coo", 11}, {"open", 0}}, Verdict::Unknown},
    // The last receipt's cancellation prints a document, the open one's does not.
    {"last receipt cancelled", 9, {{"cancelled", 2}}, {{"cancelled", 3}}, Verdict::Done},
    {"cancelled, other form", 115, {{"cancelled", 2}}, {{"cancelled", 3}}, Verdict::Done},
    {"cancellation not run", 115, {{"cancelled", 2}}, {{"cancelled", 2}}, Verdict::NotRun},
};

TEST(WitnessTable, WholeDocumentOperationsAreJudgedByTheirOwnChangeOnly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(FindWitnessRow(c.number), nullptr);
    EXPECT_STREQ(VerdictName(Judge(c.number, c.before, c.after)), VerdictName(c.verdict));
  }
}

}  // namespace
}  // namespace kelunord::bridge
