#pragma once
// Prints one receipt as one job on the bridge's thread, each step noted in
// the journal with the printer's witnesses before it is called; a refusal
// cancels the receipt. And settles a receipt that a crash interrupted, from
// what the printer's witnesses say now.
#include <string>

#include "receipts/receipt_journal.h"
#include "receipts/receipt_printer.h"
#include "receipts/receipt_request.h"

namespace kelunord::receipts {

struct ReceiptOutcome {
  enum class Kind {
    Printed,    // closed on the printer
    Cancelled,  // refused at a step and cancelled: nothing left open
    Refused,    // refused before anything was printed (invalid for this printer, or not opened)
    NotRun,     // the printer could not be reached before the receipt opened
    LeftOpen,   // the printer stopped answering with the receipt open: settled when it answers
  };
  Kind kind = Kind::NotRun;
  int code = 503;
  std::string body;  // JSON (application/problem+json for 422)
};

// On the bridge's thread, with the key claimed in the journal. Releases or
// answers the key unless the receipt was left open.
ReceiptOutcome RunReceipt(const ReceiptRequest& receipt, const std::string& key, const std::string& digest,
                          ReceiptPrinter& printer, ReceiptJournal& journal);

// How an interrupted receipt stands on the printer.
enum class Verdict { NeverOpened, StillOpen, Cancelled, Done, Unexplained };
Verdict JudgeReceipt(const ReceiptJournal::Entry& entry, const DocumentWitnesses& now, std::string& why);

// What the counters would read had the receipt been printed and closed:
// coo, open, cancelled and paid, those the journal knows.
nlohmann::json ExpectedWhenPrinted(const ReceiptJournal::Entry& entry);

enum class Settled { Done, Released, Person, Unreadable };
// On the bridge's thread: settles one interrupted key. Unreadable: the
// printer could not be read (or the cancel did not take): left as it was.
Settled SettleReceipt(const std::string& key, ReceiptPrinter& printer, ReceiptJournal& journal);

// The answer a person's settlement leaves ("done") for a key.
std::string PersonSettledAnswer(const std::string& by, const std::string& at);

// 422 problem+json listing each field's problem.
std::string ProblemsJson(const std::vector<FieldProblem>& problems);

}  // namespace kelunord::receipts
