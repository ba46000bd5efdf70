#pragma once
// Options of the raw command line: "Ledgra <database> /password <password>". Tokens are split
// at single blanks without quote handling; "/name" or "-name" takes the next token as value.
#include <map>
#include <string>

class CommandLineParams {
 public:
  explicit CommandLineParams(const std::string& rawCommandLine);
  ~CommandLineParams();
  // Value of an option (name compared lower-cased); empty when absent.
  std::string Option(const std::string& name) const;

 private:
  std::map<std::string, std::string> options_;
};
