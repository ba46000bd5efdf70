// The text part of a graph's printout: the header line and, per measurement file, the block of
// identification lines taken from the file's header texts. The lines are composed here without a
// device, so their wording and their bounds can be checked on their own.
#pragma once

#include "../core/PlotraExport.h"

#include <cstdint>
#include <string>
#include <vector>

// Longest header or legend line, and longest other line, in characters. Host texts of any
// length are cut so that a composed line never exceeds these.
constexpr size_t kPrintoutShortLine = 255;
constexpr size_t kPrintoutLongLine = 499;

// The header texts of one measurement file that its printout lines show.
struct PrintoutFileTexts {
  std::string legend;
  bool modified = false;
  std::string company;
  std::string operatorName;
  std::string date;
  std::string time;
  std::string programName;
  std::string programVersion;
  std::string substanceName;
  std::string substanceNumber;
};

// "<product>   <date> / <time>", at most kPrintoutShortLine characters.
PLOTRA_API std::string PrintoutHeaderLine(const std::string& product, const std::string& date,
                                          const std::string& time);

// The lines of file `number` (counted from 1): the legend line, then the company, date and
// substance lines that have a text to show.
PLOTRA_API std::vector<std::string> PrintoutFileLines(int number, const PrintoutFileTexts& texts);

// The texts of measurement application `app` as the measurement-data library has them.
PLOTRA_API PrintoutFileTexts ReadPrintoutFileTexts(uint16_t app);

// Today's date (short format) and the time without seconds, in the user's default locale.
PLOTRA_API std::string PrintoutDate();
PLOTRA_API std::string PrintoutTime();
