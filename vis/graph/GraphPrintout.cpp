/*
 * Composes the text lines of a printout: one header line, and one to four lines for a measurement
 * file. ReadPrintoutFileTexts collects a file's texts from the data manager into a plain struct,
 * and PrintoutFileLines formats that struct without going back to the data. An empty string means
 * "not available" throughout and decides which lines appear.
 */
#include "GraphPrintout.h"

// wingdi.h defines GetYValue as a macro; the marker class has a member of that name.
#include <windows.h>
#undef GetYValue
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>

namespace {

std::string lang(const char* text) { return LangGetText(text, 1); }

// The composed line, cut to `limit` characters: the host's texts may be of any length.
std::string bounded(std::string line, size_t limit) {
  if (line.size() > limit) line.resize(limit);
  return line;
}

// The getter is passed as a member pointer, so one function serves all text fields. A failed
// getter and a null text both become an empty string.
std::string text(bool (ZoNoraxMan::*get)(unsigned short, RWCString&), ZoNoraxMan& data,
                 uint16_t app) {
  RWCString value;
  if (!(data.*get)(app, value)) return {};
  return value.data() ? std::string(value.data()) : std::string();
}

}  // namespace

std::string PrintoutHeaderLine(const std::string& product, const std::string& date,
                               const std::string& time) {
  return bounded(product + "   " + date + " / " + time, kPrintoutShortLine);
}

// The first line is always there: number 2 with the legend "Run A" and changed data gives "2: Run
// A (Mod)". Without a legend the translated "Data File" takes its place, with no mark for changes.
std::vector<std::string> PrintoutFileLines(int number, const PrintoutFileTexts& t) {
  std::vector<std::string> lines;
  std::string prefix = std::to_string(number) + ": ";
  if (t.legend.empty())
    lines.push_back(bounded(prefix + lang("Data File"), kPrintoutShortLine));
  else
    lines.push_back(bounded(prefix + t.legend + (t.modified ? " (Mod)" : ""), kPrintoutShortLine));

  // One of the two texts is enough for the line; the other stays blank beside its slash.
  if (!t.company.empty() || !t.operatorName.empty())
    lines.push_back(bounded(
        lang("Company") + " / " + lang("Operator") + ": " + t.company + " / " + t.operatorName,
        kPrintoutLongLine));

  // A program version alone does not bring up this line; it is printed only behind a program name,
  // and only then does the label include "Version".
  if (!t.date.empty() || !t.time.empty() || !t.programName.empty()) {
    bool program = !t.programName.empty();
    std::string line = lang("Date") + " / " + lang("Time");
    if (program) line += " / " + lang("Version");
    line += ": " + t.date + " / " + t.time;
    if (program) line += " / " + t.programName + " " + t.programVersion;
    lines.push_back(bounded(std::move(line), kPrintoutLongLine));
  }

  if (!t.substanceName.empty() || !t.substanceNumber.empty())
    lines.push_back(bounded(lang("Substance") + " / " + lang("Sample no") + ": " + t.substanceName +
                                " / " + t.substanceNumber,
                            kPrintoutLongLine));
  return lines;
}

PrintoutFileTexts ReadPrintoutFileTexts(uint16_t app) {
  PrintoutFileTexts t;
  ZoNoraxMan* data = Norax(0);
  // Without a data manager, or for number 0, all texts stay empty, and PrintoutFileLines then
  // yields just its first line.
  if (!data || !app) return t;
  t.legend = text(&ZoNoraxMan::GetLegendText, *data, app);
  t.modified = data->IsModified(app);
  t.company = text(&ZoNoraxMan::GetCompany, *data, app);
  t.operatorName = text(&ZoNoraxMan::GetOperator, *data, app);
  t.date = text(&ZoNoraxMan::GetDate, *data, app);
  t.time = text(&ZoNoraxMan::GetTime, *data, app);
  t.programName = text(&ZoNoraxMan::GetProgramName, *data, app);
  t.programVersion = text(&ZoNoraxMan::GetProgramVersion, *data, app);
  t.substanceName = text(&ZoNoraxMan::GetSubstName, *data, app);
  t.substanceNumber = text(&ZoNoraxMan::GetSubstNumber, *data, app);
  return t;
}

// Short date in the format of the user's locale, empty when Windows cannot format it.
std::string PrintoutDate() {
  char buffer[128] = {};
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buffer, sizeof buffer))
    return {};
  return buffer;
}

std::string PrintoutTime() {
  char buffer[128] = {};
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, buffer, sizeof buffer))
    return {};
  return buffer;
}
