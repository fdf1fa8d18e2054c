#pragma once
// What the monitor's answer to a whole receipt proves, as kelunord-send
// --receipt prints it.
#include <iosfwd>
#include <string>

#include "send/http_exchange.h"

namespace kelunord::send {

// A 200: the printed receipt (kExitSuccess) as key=value lines on out; one
// refused by the printer midway (kExitFailure), cancelled or never opened;
// or, when the answer proves neither (kExitUnknown), what it holds on err.
// A printed answer carries ok true, cancelled false, its steps and either the
// receipt's number and total or a settlement (who settled it, and when).
int PrintReceiptAnswer(const HttpAnswer& answer, const std::string& key, std::ostream& out, std::ostream& err);

// A refusal as the monitor worded it: its error, or a problem's title and
// detail, then each field's problem on a line of its own.
void PrintRefusal(int status, const std::string& raw, std::ostream& err);

// The "key" a 424 names: the receipt that waits for a person; "" when none.
std::string KeyWaitingForPerson(const std::string& raw);

}  // namespace kelunord::send
