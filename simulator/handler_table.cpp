/*
 * Gathers the rows of six handler groups into one array indexed by function id, built at the first
 * FindHandler call and then only read.
 */
#include <array>

#include "simulator/model_context.h"

namespace kelunord::simulator {
namespace {

using Table = std::array<Handler, driver::kDriverFunctions.size()>;

Table BuildTable() {
  // An id without a row keeps this empty handler, which FindHandler then returns.
  Table table{};
  for (auto group : {ReceiptHandlers(), DocumentHandlers(), ReadingHandlers(), QueryHandlers(),
                     ProgrammingHandlers(), OtherHandlers()})
    for (const HandlerRow& row : group) table[static_cast<size_t>(row.id)] = row.handler;
  return table;
}

}  // namespace

Handler FindHandler(driver::DriverFnId id) {
  static const Table table = BuildTable();
  return table[static_cast<size_t>(id)];
}

}  // namespace kelunord::simulator
