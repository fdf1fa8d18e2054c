// The receipt request: every field's problem is listed before anything is
// printed, money never passes through binary floating point, and the
// printer's own tables judge tax codes, payment forms and the total.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <nlohmann/json.hpp>

#include "receipts/money.h"
#include "receipts/receipt_journal.h"
#include "receipts/receipt_request.h"
#include "receipts/receipt_runner.h"
#include "receipts/receipt_steps.h"

namespace kelunord::receipts {
namespace {

using nlohmann::json;

// The valid baseline that the tables below change one detail at a time. It mixes the accepted
// notations on purpose: amounts as text with a comma or a point, and integers as cents, so 100 is
// 1,00 and 2000 is 20,00. Changing a price, quantity, discount or payment here also changes the
// totals and steps expected further down.
json Valid() {
  return json::parse(R"({
    "customer": {"id": "123.456.789-09", "name": "Maria"},
    "items": [
      {"code": "7891000100103", "description": "ARROZ TIPO 1 5KG", "tax": "01", "quantity": 2, "unitPrice": "21,90"},
      {"code": "7891000055120", "description": "CAFÉ EM GRÃOS 500G", "tax": "II", "quantity": "0,750",
       "unitPrice": "32.900", "unit": "KG", "discount": {"percent": "10,00"}}
    ],
    "discount": {"value": 100},
    "payments": [{"form": "Cartao Debito", "amount": "50,00"}, {"formIndex": 1, "amount": 2000}],
    "message": "Obrigado, volte sempre!"
  })");
}

// Repeats a whole byte sequence; the fill constructor of std::string repeats a single char, and an
// accented letter takes two bytes in UTF-8.
std::string Repeat(const std::string& text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

// One change to the valid receipt and the exact list of fields that must be reported for it, in
// order.
struct Case {
  const char* name;
  std::function<void(json&)> change;
  std::vector<std::string> fields;  // the fields named as wrong; empty: valid
};

TEST(ReceiptRequest, ListsEachFieldsProblem) {
  const Case cases[] = {
      {"valid", [](json&) {}, {}},
      {"float money", [](json& d) { d["items"][0]["unitPrice"] = 21.9; }, {"items[0].unitPrice"}},
      {"float quantity", [](json& d) { d["items"][0]["quantity"] = 2.0; }, {"items[0].quantity"}},
      {"too many decimals", [](json& d) { d["payments"][0]["amount"] = "50,001"; }, {"payments[0].amount"}},
      {"two separators", [](json& d) { d["items"][0]["unitPrice"] = "1.021,90"; }, {"items[0].unitPrice"}},
      {"negative cents", [](json& d) { d["payments"][1]["amount"] = -5; }, {"payments[1].amount"}},
      {"quantity beyond the printer", [](json& d) { d["items"][0]["quantity"] = 10000; }, {"items[0].quantity"}},
      {"long description", [](json& d) { d["items"][1]["description"] = std::string(30, 'X'); }, {"items[1].description"}},
      // Bytes as the printer counts them, in Windows-1252: 28 accented letters
      // and the euro sign (59 bytes of UTF-8) are 29 and fit; 30 letters do not.
      {"29 characters of two and three UTF-8 bytes",
       [](json& d) { d["items"][1]["description"] = Repeat("Ç", 28) + "€"; }, {}},
      {"30 accented letters", [](json& d) { d["items"][1]["description"] = Repeat("É", 30); },
       {"items[1].description"}},
      {"a line break or NUL in a description or code",
       [](json& d) {
         d["items"][0]["description"] = "ARROZ\r\nFEIJAO";
         // The explicit length keeps the NUL in the string; built from the literal alone, it would
         // end before it and the code would be a valid "78".
         d["items"][1]["code"] = std::string("78\0", 3);
       },
       {"items[0].description", "items[1].code"}},
      {"long code and unit", [](json& d) { d["items"][0]["code"] = std::string(14, '1'); d["items"][0]["unit"] = "KGS"; },
       {"items[0].code", "items[0].unit"}},
      {"text outside Windows-1252", [](json& d) { d["message"] = "obrigado ✓"; }, {"message"}},
      {"bad tax shape", [](json& d) { d["items"][0]["tax"] = "X1"; }, {"items[0].tax"}},
      {"unknown field", [](json& d) { d["items"][0]["unit_price"] = "1,00"; }, {"items[0].unit_price"}},
      {"both discount and surcharge", [](json& d) { d["surcharge"] = {{"value", "1,00"}}; }, {"discount"}},
      {"discount not below the item", [](json& d) { d["items"][0]["discount"] = {{"value", "43,80"}}; },
       {"items[0].discount"}},
      {"form by name and index", [](json& d) { d["payments"][0]["formIndex"] = 2; }, {"payments[0].form"}},
      {"bad customer id", [](json& d) { d["customer"]["id"] = "12345"; }, {"customer.id"}},
      {"no items, no payments", [](json& d) { d["items"] = json::array(); d.erase("payments"); }, {"items", "payments"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed afresh for each row, so one row's change cannot leak into the next.
    json doc = Valid();
    c.change(doc);
    const ParsedReceipt parsed = ParseReceipt(doc.dump());
    std::vector<std::string> fields;
    for (const auto& p : parsed.problems) fields.push_back(p.field);
    // Comparing whole vectors also fails on an extra problem, a duplicate or another order, so a
    // row proves that its change upsets nothing else.
    EXPECT_EQ(fields, c.fields);
  }
}

TEST(ReceiptRequest, TotalsAndStepsFollowThePrinter) {
  const ParsedReceipt parsed = ParseReceipt(Valid().dump());
  ASSERT_TRUE(parsed.problems.empty());
  // 2 x 21,90 = 43,80; 0,750 x 32,900 = 24,675 cut to 24,67, less 10 % (2,467 cut to 2,46); less 1,00.
  const Totals t = ComputeTotals(parsed.receipt);
  // Both cuts matter: rounding would give 24,68 for the second item and 2,47 for its discount. The
  // items come to 66,01, the receipt's discount leaves 65,01, and the 70,00 paid leaves 4,99 of
  // change.
  EXPECT_EQ(t.items, 4380 + 2467 - 246);
  EXPECT_EQ(t.total, 6501);
  EXPECT_EQ(t.change, 499);
  const std::vector<Step> steps = PlanSteps(parsed.receipt);
  std::vector<std::string> rows;
  // Number and first parameter are enough to pin down the order of the steps; the parameters that
  // need a closer look are checked separately below.
  for (const Step& s : steps) rows.push_back(std::to_string(s.number) + ":" + (s.params.empty() ? "" : s.params[0]));
  // The order is the point here: the unit goes just before the item it belongs to, the item's
  // discount just after it, the receipt's discount after the last item, then the payments and the
  // message. The payment given as formIndex 1 goes out as "01".
  EXPECT_EQ(rows, (std::vector<std::string>{"110:123.456.789-09", "89:7891000100103", "85:KG", "89:7891000055120",
                                            "113:002", "40:D", "24:Cartao Debito", "281:01", "82:Obrigado, volte sempre!"}))
      << "customer id as given";
  // Index 3 is the second item, since its unit step comes in between. Its price was written
  // "32.900" with a point and must leave with a comma, all three decimals kept.
  EXPECT_EQ(steps[3].params[3], "F");
  EXPECT_EQ(steps[3].params[4], "0,750");
  EXPECT_EQ(steps[3].params[6], "32,900");
  EXPECT_EQ(steps[4].params, (std::vector<std::string>{"002", "D", "%", "10,00"}));
}

TEST(ReceiptRequest, ThePrintersTablesJudgeRatesFormsAndTotal) {
  // Rates are four digits without a separator, so the row with "12,00" has to match 1200. Form
  // names are padded with spaces, yet "Cartao Debito" from the receipt must still be found.
  const PrinterTables tables = ParsePrinterTables(
      "1800,1200,0700,0500",
      "Dinheiro        000000000000000,Cheque          000000000000000,Cartao Credito  000000000000001,"
      "Cartao Debito   000000000000001");
  // Four forms and four rates make index 5 and position "05" the first ones beyond the tables.
  ASSERT_EQ(tables.forms.size(), 4u);
  struct Row {
    const char* name;
    std::function<void(json&)> change;
    std::vector<std::string> fields;
  };
  // The short payment misses by a single cent: 50,00 and 15,00 make 65,00 against a total of
  // 65,01. The first row also shows that the second item's "II" passes although the rate table
  // does not list it.
  const Row rows[] = {
      {"all programmed", [](json&) {}, {}},
      {"rate by value", [](json& d) { d["items"][0]["tax"] = "12,00"; }, {}},
      {"position beyond the table", [](json& d) { d["items"][0]["tax"] = "05"; }, {"items[0].tax"}},
      {"value not programmed", [](json& d) { d["items"][0]["tax"] = "1700"; }, {"items[0].tax"}},
      {"unknown form", [](json& d) { d["payments"][0]["form"] = "Vale"; }, {"payments[0].form"}},
      {"index beyond the forms", [](json& d) { d["payments"][1]["formIndex"] = 5; }, {"payments[1].formIndex"}},
      {"short payment", [](json& d) { d["payments"][1]["amount"] = "15,00"; }, {"payments"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    json doc = Valid();
    r.change(doc);
    const ParsedReceipt parsed = ParseReceipt(doc.dump());
    // The receipt must be well formed on its own, so that a problem found next can only come from
    // the printer's tables.
    ASSERT_TRUE(parsed.problems.empty());
    std::vector<std::string> fields;
    for (const auto& p : CheckAgainstPrinter(parsed.receipt, tables)) fields.push_back(p.field);
    EXPECT_EQ(fields, r.fields);
  }
}

// The journal survives a restart: an interrupted receipt keeps its first
// witnesses and its latest step, an answered one its answer; a released one is gone.
TEST(ReceiptJournal, AReopenedJournalKnowsWhereEachReceiptStood) {
  // The random suffix keeps runs apart, so a journal left by another run is not read here.
  const auto dir = std::filesystem::temp_directory_path() / ("receipts-journal-" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  DocumentWitnesses first;
  first.coo = 7;
  first.open = 0;
  first.cancelled = 1;
  DocumentWitnesses later = first;
  later.coo = 8;
  later.open = 1;
  later.items = 2;
  // The journal is destroyed at the end of a round and built again on the same directory, which
  // stands for the restart.
  for (int round = 0; round < 2; ++round) {  // the second round reads the compacted file
    SCOPED_TRACE(round);
    ReceiptJournal journal(dir);
    if (round == 0) {
      for (const char* key : {"a", "b", "c"}) {
        ASSERT_EQ(journal.TryClaim(key, std::string("d-") + key), ReceiptJournal::Claim::Fresh);
        journal.Progress(key, std::string("d-") + key, 0, "open", first, {{"paid", 500}});
        // The second call brings new witnesses and an empty plan. The entry must still hold COO 7
        // and the 500 from the first call, while its last witnesses and step name move on.
        journal.Progress(key, std::string("d-") + key, 3, "item", later, {});
      }
      // From here the three keys differ: "a" is left in progress, "b" has its answer, "c" is given
      // up.
      journal.Answer("b", 200, R"({"ok":true})");
      journal.Release("c");
    }
    const auto a = journal.Inspect("a");
    // Nobody is printing "a" any more after a reopening, so the same entry that was Running comes
    // back as Interrupted.
    EXPECT_EQ(a.phase, round == 0 ? ReceiptJournal::Phase::Running : ReceiptJournal::Phase::Interrupted);
    EXPECT_EQ(a.first.coo, 7);
    EXPECT_EQ(a.last.items, 2);
    EXPECT_EQ(a.stepName, "item");
    EXPECT_EQ(a.plan.value("paid", 0), 500);
    EXPECT_EQ(journal.TryClaim("b", "d-b"), ReceiptJournal::Claim::Replay);
    // The key alone does not earn a replay: the digest given with it must match the one it was
    // claimed with.
    EXPECT_EQ(journal.TryClaim("b", "other"), ReceiptJournal::Claim::OtherBody);
    EXPECT_EQ(journal.Inspect("c").phase, ReceiptJournal::Phase::Unseen);
  }
  std::filesystem::remove_all(dir);
}

// Answers are kept as long as a single request's key and no more of them than
// the limit; interrupted receipts never expire; and the file is compacted
// while the program runs, so neither memory nor disk grows with every receipt.
TEST(ReceiptJournal, AnswersExpireTheLiveOnesAreBoundedAndTheFileStaysSmall) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("receipts-bound-" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The journal reads this variable through the clock passed to it, so the test ages entries by
  // adding to it instead of waiting.
  int64_t now = 1'800'000'000;
  // Answers last 3600 seconds and at most three keys are held; the steps of 3601 below land just
  // past the expiry.
  const JournalLimits limits{3600, 3};
  DocumentWitnesses w;
  w.coo = 7;
  w.open = 0;
  w.cancelled = 1;
  const std::string answer = json{{"ok", true}, {"steps", std::string(8000, 's')}}.dump();
  {
    ReceiptJournal journal(dir, limits, [&] { return now; });
    auto print = [&](const std::string& key) {
      // A failed ASSERT leaves only this lambda, not the test, so the key in the message tells
      // which receipt went wrong.
      ASSERT_EQ(journal.TryClaim(key, "d"), ReceiptJournal::Claim::Fresh) << key;
      journal.Progress(key, "d", 0, "open", w, {{"paid", 500}});
      journal.Answer(key, 200, answer);
    };
    print("a");
    print("b");
    ASSERT_EQ(journal.TryClaim("c", "d"), ReceiptJournal::Claim::Fresh);
    journal.Progress("c", "d", 0, "open", w, {});
    journal.Interrupt("c");
    // Two answers and one interrupted receipt fill the limit of three, so an interrupted one takes
    // up a place as well.
    EXPECT_EQ(journal.TryClaim("d", "d"), ReceiptJournal::Claim::Full);
    EXPECT_EQ(journal.TryClaim("a", "d"), ReceiptJournal::Claim::Replay) << "known keys still answer";
    now += 3601;
    // The answers of "a" and "b" have expired and freed their places, while "c" still holds its
    // own.
    EXPECT_EQ(journal.TryClaim("d", "d"), ReceiptJournal::Claim::Fresh);
    // Gives the place back, so "d" does not count against the receipts printed below.
    journal.Unclaim("d");
    EXPECT_EQ(journal.Inspect("a").phase, ReceiptJournal::Phase::Unseen);
    EXPECT_EQ(journal.Inspect("c").phase, ReceiptJournal::Phase::Interrupted);
    // 400 receipts of about 8 KiB over days: some 3 MiB of lines, compacted as they expire.
    for (int i = 0; i < 400; ++i) {
      // Moving the clock first expires the previous receipt, so the limit of three is not reached
      // however many are printed.
      now += 3601;
      print("k" + std::to_string(i));
    }
    // Measured while the journal is still open, so a compaction done only at the next start would
    // not pass.
    EXPECT_LT(std::filesystem::file_size(dir / kReceiptJournalName), 1024u * 1024u);
  }
  // The first journal's scope has ended, so only one object has the file open. The clock has not
  // moved since k399 was answered; k398 is 3601 seconds old and must stay expired after the
  // reload.
  ReceiptJournal reopened(dir, limits, [&] { return now; });
  EXPECT_EQ(reopened.TryClaim("k399", "d"), ReceiptJournal::Claim::Replay);
  EXPECT_EQ(reopened.Inspect("c").phase, ReceiptJournal::Phase::Interrupted);
  EXPECT_EQ(reopened.Inspect("k398").phase, ReceiptJournal::Phase::Unseen);
  std::filesystem::remove_all(dir);
}

// Settlement after a crash: what the printer's counters say now against what
// was read before the receipt opened (COO 7, 1 cancelled, 70,00 to be paid).
TEST(ReceiptSettlement, TheCountersDecideAndOnlyTheUnexplainedGoesToAPerson) {
  struct Row {
    const char* name;
    int step;
    const char* stepName;
    int64_t coo, open, cancelled, paid;
    Verdict verdict;
  };
  // An opened receipt moves the COO from 7 to 8, and a cancelled one also moves the cancelled
  // counter from 1 to 2. Done needs COO 8, nothing open, no new cancellation, 7000 paid and
  // endClosing as the recorded step; with one of these off, the verdict is Unexplained. An
  // unchanged COO means NeverOpened only while the recorded step is still the opening.
  const Row rows[] = {
      {"killed before the printer opened it", 0, "open", 7, 0, 1, 0, Verdict::NeverOpened},
      {"opened", 0, "open", 8, 1, 1, 0, Verdict::StillOpen},
      {"midway", 5, "payment", 8, 1, 1, 0, Verdict::StillOpen},
      {"cancelled before the kill", 5, "payment", 8, 0, 2, 0, Verdict::Cancelled},
      {"closed with the expected total", 8, "endClosing", 8, 0, 1, 7000, Verdict::Done},
      {"closed with another total", 8, "endClosing", 8, 0, 1, 6000, Verdict::Unexplained},
      {"closed before its end was asked", 5, "payment", 8, 0, 1, 7000, Verdict::Unexplained},
      {"another document meanwhile", 3, "item", 9, 0, 1, 0, Verdict::Unexplained},
      {"someone else's receipt open", 0, "open", 9, 1, 1, 0, Verdict::Unexplained},
      {"counter unchanged but past the opening", 3, "item", 7, 0, 1, 0, Verdict::Unexplained},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The entry is filled by hand, as a reopened journal would give it, so the judgement is tested
    // without a file or a printer.
    ReceiptJournal::Entry e;
    e.phase = ReceiptJournal::Phase::Interrupted;
    e.step = r.step;
    e.stepName = r.stepName;
    e.first.coo = 7;
    e.first.open = 0;
    e.first.cancelled = 1;
    e.plan = {{"paid", 7000}};
    DocumentWitnesses now;
    now.coo = r.coo;
    now.open = r.open;
    now.cancelled = r.cancelled;
    now.paid = r.paid;
    std::string why;
    EXPECT_EQ(JudgeReceipt(e, now, why), r.verdict);
    // A reason must come with Unexplained and with no other verdict, since a person has to act on
    // it.
    EXPECT_EQ(why.empty(), r.verdict != Verdict::Unexplained) << why;
  }
}

}  // namespace
}  // namespace kelunord::receipts
