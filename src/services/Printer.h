// The line printer: 80 characters to the line, CR LF line ends, and a sink that takes the characters.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace inbreed {

// Where printed characters go. Send raises ServiceError 24 (not taken in time or no device),
// 27 (out of paper) or 57 (an I/O error) at the character that failed.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual void Send(char character) = 0;
};

class Printer {
 public:
  static constexpr int LineWidth = 80;

  explicit Printer(PrinterSink& sink) : sink_(sink) {}

  void PrinterText(std::string_view text);
  void PrinterNewLine();
  void PrinterTabTo(int column);
  void Reset() { column_ = 0; }
  int column() const { return column_; }  // p, the characters sent on the current line

 private:
  void SendLineEnd();
  PrinterSink& sink_;
  int column_ = 0;
};

// A printer destination: a file opened for appending at the first character, or, for a
// destination "|command words", a command started directly (no shell) whose input takes the characters.
class DevicePrinterSink : public PrinterSink {
 public:
  // A command destination is run in `commandFolder` (empty: the working directory), so that
  // relative paths in it mean what they meant where the user typed them.
  explicit DevicePrinterSink(std::string destination, int timeoutMilliseconds = 5000, std::string commandFolder = {});
  ~DevicePrinterSink() override;  // Finish, without its report
  void Send(char character) override;
  // Ends the printer: a file is closed; a command is given a moment to take what it was sent, its
  // input is closed, it is given a moment to end, then it is ended (SIGTERM, then SIGKILL) and
  // waited for. Raises error 24 when the command had not taken everything it was sent, and error 57
  // when it took it and then ended by itself with a failure (a status other than 0, or a signal);
  // neither when the last character was refused, which was reported already.
  void Finish();

 private:
  void Start();
  void SendOne(char character);
  bool EndCommand();  // true when the command ended by itself with a failure
  std::string destination_;
  int timeoutMilliseconds_;
  std::string commandFolder_;
  int fd_ = -1;
  int child_ = -1;
  bool lastSendFailed_ = false;  // the last character was refused, and that failure was raised
};

// The words of a printer command, split on blanks.
std::vector<std::string> CommandWords(std::string_view command);

}  // namespace inbreed
