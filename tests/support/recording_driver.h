#pragma once
// A driver library in the test process: every call is recorded, results and
// output values are set by the test.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/UnitDeclaracoes.h"

namespace kelunord::testing {

struct RecordedCall {
  driver::DriverFnId id;
  std::string name;
  std::vector<std::string> args;  // texts quoted (or NULL), integers in decimal, pointers as &
  std::string Text() const;       // name(arg, arg)
};

class RecordingDriver {
 public:
  RecordingDriver();  // becomes the driver that the api's functions record into
  ~RecordingDriver();

  const driver::DriverApi& Api() const { return api_; }

  std::vector<RecordedCall> calls;
  int32_t defaultResult = 1;
  std::map<driver::DriverFnId, int32_t> results;                   // per function
  std::map<driver::DriverFnId, std::vector<std::string>> outputs;  // written into text arguments in order
  std::array<int32_t, 4> status{6, 0, 0, 0};                       // what the status queries fill
  std::function<void(driver::DriverFnId)> onCall;                  // runs inside each call

  // Calls other than the status queries and SetReturnFileName, as name(args) texts.
  std::vector<std::string> CommandCalls() const;
  std::vector<std::string> AllCalls() const;

  // Used by the recording functions.
  static RecordingDriver& Current();
  int32_t OnCall(driver::DriverFnId id, std::vector<std::string> args, std::vector<char*> texts,
                 std::vector<int32_t*> ints);

 private:
  driver::DriverApi api_;
};

}  // namespace kelunord::testing
