// The trap's three resume points and the printer-not-ready message.
#include "frame/ErrorTrap.h"

#include "services/Console.h"
#include "services/Numbers.h"

namespace inbreed {

namespace {
bool PrinterNotReady(int number) {
  return number == Error::DeviceTimeout || number == Error::DeviceFault || number == Error::OutOfPaper;
}
}  // namespace

void ErrorReport(const ServiceError& error, Console& console) {
  console.NewLine();
  console.SetTextColors(7, 0);
  std::string report = "Error" + NumberText(static_cast<float>(error.number)) +
                       (error.place.empty() ? "" : "in " + error.place);
  console.PrintText(report);
  throw ProgramEnd{1, report};
}

void ErrorTrap::Take(const ServiceError& error, TrapPlace place, Console& console) {
  if (!installed_ || running_) ErrorReport(error, console);
  running_ = true;
  struct Idle {
    bool& running;
    ~Idle() { running = false; }
  } idle{running_};
  try {
    if (error.number == Error::FileNotFound && place == TrapPlace::DeleteDataFile) {
      console.PrintText("THIS FILE IS NOT THERE.");
      console.NewLine();
      return;
    }
    if (error.number == Error::FileNotFound && place == TrapPlace::ListPedigreeFiles) {
      console.PrintText("NO FILES ARE LISTED");
      console.NewLine();
      return;
    }
    if (!PrinterNotReady(error.number)) ErrorReport(error, console);
    console.ClearScreen();
    console.Beep();
    console.Beep();
    console.PrintText("YOUR PRINTER IS NOT READY.");
    console.NewLine();
    console.AskText("PRESS ENTER TO CONTINUE. ");
    console.ClearScreen();
  } catch (const ServiceError& during) {
    // A failure while the trap runs is not taken again.
    ErrorReport(during, console);
  }
  if (place == TrapPlace::TablePrinterStart) return;
  ErrorReport(error, console);
}

}  // namespace inbreed
