#pragma once
// The program with its windows. The application object comes first, so that
// a failure before the windows (the driver library) can be shown in a box;
// then the windows run on the dependencies the program hands them.
#include <memory>
#include <string>

#include "operator/operator_deps.h"

class QApplication;

namespace kelunord::ui {

class GuiEntry {
 public:
  GuiEntry(int& argc, char** argv);
  ~GuiEntry();
  GuiEntry(const GuiEntry&) = delete;
  GuiEntry& operator=(const GuiEntry&) = delete;

  // A failure that ends the program before the windows come (UTF-8).
  void ShowFailure(const std::string& text);
  // Creates the windows on `deps`, runs the start-up and the application's
  // loop until the end of the program is confirmed. fileWake runs a job cycle
  // as soon as a command file appears (off: the 50 ms polling alone). Returns
  // the exit status.
  int Run(op::OperatorDeps deps, bool fileWake);

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace kelunord::ui
