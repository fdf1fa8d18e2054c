#include "simulator/printer_model.h"

#include <ctime>

namespace kelunord::simulator {

using driver::DriverFnId;

Outcome PrinterModel::Handle(DriverFnId id, const std::vector<Arg>&) {
  Outcome o;
  switch (id) {
    case DriverFnId::Kelunord_FI_RetornoImpressora:
      o.ints = {6, 0, 0};
      break;
    case DriverFnId::Kelunord_FI_RetornoImpressoraMFD:
      o.ints = {6, 0, 0, 0};
      break;
    case DriverFnId::Kelunord_FI_NumeroSerie:
      o.values = {"KL0000000000000001"};
      break;
    case DriverFnId::Kelunord_FI_VersaoFirmware:
      o.values = {"0100"};
      break;
    case DriverFnId::Kelunord_FI_NumeroCaixa:
      o.values = {"0001"};
      break;
    case DriverFnId::Kelunord_FI_NumeroLoja:
      o.values = {"0001"};
      break;
    case DriverFnId::Kelunord_FI_VersaoDll:
      o.values = {"2.15.0"};
      break;
    case DriverFnId::Kelunord_FI_DataHoraImpressora: {
      std::time_t now = std::time(nullptr);
      const std::tm tm = *std::localtime(&now);  // calls are serialised by the simulator's lock
      char date[16], time[16];
      std::strftime(date, sizeof date, "%d%m%y", &tm);
      std::strftime(time, sizeof time, "%H%M%S", &tm);
      o.values = {date, time};
      break;
    }
    default:
      break;
  }
  return o;
}

}  // namespace kelunord::simulator
