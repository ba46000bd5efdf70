// The table as a text file (WriteToFile, the save commands) and as an array
// of text lines (GetASCIITable). Both read the current file again from its
// start and list only rows that hold a value.
#include "VisTab.h"

#include "CannotWriteBox.h"
#include "LibrarySettings.h"
#include "TableNumberText.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <rw/cstring.h>
#include <rw/wholefile.h>

#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kSeparatorMax = 11;
constexpr const char kLineEnd[] = "\r\n";

bool isNoValue(double value) {
  return memcmp(&value, &NoValueDouble, sizeof value) == 0 ||
         memcmp(&value, &NoValueDoubleNeg, sizeof value) == 0;
}

// ";" unless the user's "Separator" value says otherwise; at most 11 characters.
std::string exportSeparator() {
  std::string separator = ";";
  std::string key = PerUserRegistryKey("ASCIIExport");
  HKEY handle = nullptr;
  char keyClass[] = "Class";
  if (RegCreateKeyExA(RegistryRoot, key.c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS)
    return separator;
  char value[256] = {};
  DWORD size = sizeof value - 1;  // room for the NUL the registry may leave out
  DWORD type = 0;
  if (RegQueryValueExA(handle, "Separator", nullptr, &type, reinterpret_cast<BYTE*>(value),
                       &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value[std::min<DWORD>(size, sizeof value - 1)] = 0;
    separator = std::string(value).substr(0, kSeparatorMax);
  }
  RegCloseKey(handle);
  return separator;
}

// A text of one line: line breaks become blanks.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string text(bool (ZoNoraxMan::*get)(unsigned short, RWCString&), uint16_t file) {
  RWCString value;
  ZoNoraxMan* norax = Norax(0);
  if (!norax || !file || !(norax->*get)(file, value)) return {};
  return oneLine(value.data());
}

std::string translated(const char* english) {
  const char* t = LangGetText(english, 1);
  return t ? t : english;
}

// A header item that cannot split its line or its field: line breaks and
// every character of the separator are replaced, so each line keeps as many
// fields as the header has.
std::string field(const std::string& text, const std::string& separator) {
  char stand = '_';
  for (char candidate : std::string("_ .-#"))
    if (separator.find(candidate) == std::string::npos) {
      stand = candidate;
      break;
    }
  std::string out = oneLine(text);
  for (char& c : out)
    if (separator.find(c) != std::string::npos) c = stand;
  return out;
}

}  // namespace

std::string LocalDateAndTime() {
  char date[64] = {}, time[64] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, sizeof time);
  return std::string(date) + " / " + time;
}

namespace {

// Text of a cell of the column with the given format and digits into out (at
// least 80 bytes); its length, 0 for no value. The formatter is the caller's,
// so that threads can each use their own.
size_t cellText(const Mem<double>& buffer, int format, int digits, int32_t row, char decimal,
                RoundSigStellen& formatter, char* out) {
  if (row < 0 || row >= buffer.GetCount()) return 0;
  double value = buffer.Data()[row];
  if (isNoValue(value)) return 0;
  if (format != 2 && format != 5)
    if (size_t n = TableNumberText(value, digits, format != 0, decimal, out)) return n;
  formatter.SetValue(value, uint16_t(digits));
  const char* text = format == 0   ? formatter.GetFloatString(true)
                     : format == 2 ? formatter.GetIntString()
                     : format == 5 ? formatter.GetTimeString(0)
                                   : formatter.GetExpString(true);
  size_t n = text ? strnlen(text, 79) : 0;
  memcpy(out, text ? text : "", n);
  out[n] = 0;
  return n;
}

}  // namespace

std::string k_VisTab::valueText(const ColumnPlace& place, int32_t row) {
  char text[80];
  size_t n = cellText(m_ColumnBuffers[place.index], place.format, place.digits, row, m_cDecimal,
                      m_Formatter, text);
  return std::string(text, n);
}

void k_VisTab::fileInfoLines(std::vector<std::string>& lines, bool) {
  uint16_t file = currentFileHandle();
  std::string company = text(&ZoNoraxMan::GetCompany, file);
  std::string operatorName = text(&ZoNoraxMan::GetOperator, file);
  std::string date = text(&ZoNoraxMan::GetDate, file);
  std::string time = text(&ZoNoraxMan::GetTime, file);
  std::string program = text(&ZoNoraxMan::GetProgramName, file);
  std::string version = text(&ZoNoraxMan::GetProgramVersion, file);
  std::string substance = text(&ZoNoraxMan::GetSubstName, file);
  std::string sample = text(&ZoNoraxMan::GetSubstNumber, file);
  if (!company.empty() || !operatorName.empty())
    lines.push_back(translated("Company") + ": " + company + " " + translated("Operator") + ": " +
                    operatorName);
  if (!date.empty() || !time.empty() || !program.empty()) {
    std::string line =
        translated("Date") + ": " + date + " " + translated("Time") + ": " + time + " ";
    if (!program.empty()) line += translated("Version") + ": " + program + " " + version;
    lines.push_back(line);
  }
  if (!substance.empty() || !sample.empty())
    lines.push_back(translated("Substance") + ": " + substance + " " + translated("Sample no") +
                    ": " + sample);
}

bool k_VisTab::ExportTable(const char* fileName, bool dataOnly) {
  std::string separator = exportSeparator();
  // Written as binary with the system's line end put in here: the same bytes
  // as a text stream, without its translation of every character. The text
  // goes beside the file and replaces it whole: an export that fails part way
  // leaves the user's file as it was.
  rw::WholeFile out(fileName);  // refuses a null or empty name
  auto cannotWrite = [fileName] {
    ShowCannotWriteBox(fileName, "Operating Error");
    return false;
  };
  if (!out.ok()) return cannotWrite();
  if (!dataOnly) {
    std::string head = oneLine(ProductName) + "  " + LocalDateAndTime() + kLineEnd + kLineEnd;
    std::vector<std::string> info;
    fileInfoLines(info, false);
    for (const std::string& line : info) head += line + kLineEnd;
    head += kLineEnd;
    out.Write(head);
  }
  resetLoadPosition();
  ReadChannels(currentFileHandle());
  // A line break within the separator is written as the text stream would.
  for (size_t at = separator.find('\n'); at != std::string::npos; at = separator.find('\n', at + 2))
    separator.insert(at, 1, '\r');
  std::vector<ColumnPlace> places = columnsInOrder();
  int32_t rows = 0;
  std::string header = "Nr-Seg" + separator;
  for (const ColumnPlace& s : places) {
    header += field(headerText(*s.column, true), separator) + separator;
    rows = std::max(rows, m_ColumnBuffers[s.index].GetCount());
  }
  if (!dataOnly) out.Write(header + kLineEnd);
  // A cell without a value holds a blank, unless a blank is part of the
  // separator: it would count as one more field there.
  const std::string noValue = separator.find(' ') == std::string::npos ? " " : "";
  const int32_t last = std::min(rows, m_ValidFlags.GetCount());
  const int* flags = m_ValidFlags.Data();
  // The longest line a row can give: numbers, cells of at most 79 characters, separators.
  const size_t lineMax =
      2 * 12 + separator.size() + 2 + places.size() * (79 + noValue.size() + separator.size());
  // A separator is mostly one character: then it is put without a library call.
  auto put = [](char* p, const std::string& text) {
    if (text.size() == 1) {
      *p = text[0];
      return p + 1;
    }
    return std::copy(text.begin(), text.end(), p);
  };
  // Lines of rows [from, to) into text, which has room for lineMax per row; their length.
  auto formatRows = [&](int32_t from, int32_t to, RoundSigStellen& formatter, char* text) {
    char* p = text;
    for (int32_t r = from; r < to; ++r) {
      if (flags[r] != 1) continue;
      if (!dataOnly) {
        p += TableIntegerText(m_SegmentNumbers.Data()[r], p);
        *p++ = '|';
        p += TableIntegerText(m_PointNumbers.Data()[r], p);
        p = put(p, separator);
      }
      for (const ColumnPlace& s : places) {
        size_t n =
            cellText(m_ColumnBuffers[s.index], s.format, s.digits, r, m_cDecimal, formatter, p);
        p = n ? p + n : put(p, noValue);
        p = put(p, separator);
      }
      *p++ = '\r';
      *p++ = '\n';
    }
    return size_t(p - text);
  };
  // Lines are made a block of rows at a time, for a long table by several
  // threads side by side (each with its own formatter) into a ring of
  // buffers, and written in order here as each block is done.
  // Small blocks keep the ring's memory small: fresh pages cost more than the
  // handing over of a block. A slot has room for its block's longest lines
  // (at most 4 MB); only the pages its lines fill are ever touched.
  const int32_t blockRows = int32_t(std::clamp<size_t>((size_t(4) << 20) / lineMax, 256, 8192));
  const int32_t blocks = int32_t((int64_t(last) + blockRows - 1) / blockRows);
  // One processor stays for this thread, which writes the blocks in order.
  const unsigned workers =
      blocks > 4 ? std::clamp(std::thread::hardware_concurrency() - 1, 2u, 8u) : 0u;
  struct Slot {
    std::unique_ptr<char[]> text;
    size_t used = 0;
    int32_t block = -1;  // the block whose lines the slot holds, once they are made
  };
  std::vector<Slot> slots(std::max(2u * workers, 1u));
  const size_t slotSize = size_t(std::min(last, blockRows)) * lineMax;
  try {
    for (Slot& slot : slots) slot.text.reset(new char[slotSize]);
  } catch (const std::bad_alloc&) {
    return cannotWrite();
  }
  const int32_t ring = int32_t(slots.size());
  // The system's own lock and condition variables: a hand-over per block.
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE made = CONDITION_VARIABLE_INIT, freed = CONDITION_VARIABLE_INIT;
  std::atomic<int32_t> next{0};
  int32_t written = 0;  // blocks written to the file, under the lock
  auto rowsOf = [&](int32_t b, Slot& slot, RoundSigStellen& formatter) {
    slot.used =
        formatRows(b * blockRows, int32_t(std::min<int64_t>(last, int64_t(b + 1) * blockRows)),
                   formatter, slot.text.get());
  };
  auto work = [&] {
    RoundSigStellen formatter(0.0, 1);
    for (int32_t b = next++; b < blocks; b = next++) {
      Slot& slot = slots[size_t(b % ring)];
      AcquireSRWLockExclusive(&lock);
      while (b - written >= ring) SleepConditionVariableSRW(&freed, &lock, INFINITE, 0);
      ReleaseSRWLockExclusive(&lock);  // its slot was written
      rowsOf(b, slot, formatter);
      AcquireSRWLockExclusive(&lock);
      slot.block = b;
      ReleaseSRWLockExclusive(&lock);
      WakeAllConditionVariable(&made);
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 0; t < workers; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (...) {  // fewer threads, or none: see below
      break;
    }
  }
  for (int32_t b = 0; b < blocks; ++b) {
    Slot& slot = slots[size_t(b % ring)];
    if (helpers.empty()) {
      rowsOf(b, slot, m_Formatter);
    } else {
      AcquireSRWLockExclusive(&lock);
      while (slot.block != b) SleepConditionVariableSRW(&made, &lock, INFINITE, 0);
      ReleaseSRWLockExclusive(&lock);
    }
    // A failed write fails every later one; the lines are still made, so the helpers end.
    out.Write(slot.text.get(), slot.used);
    AcquireSRWLockExclusive(&lock);
    written = b + 1;
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&freed);
  }
  for (std::thread& helper : helpers) helper.join();
  return out.Commit() || cannotWrite();
}

void k_VisTab::WriteToFile(const char* fileName, bool dataOnly) { ExportTable(fileName, dataOnly); }

bool k_VisTab::WriteToFileResult(const char* fileName, bool dataOnly) {
  return ExportTable(fileName, dataOnly);
}

bool k_VisTab::GetASCIITable(int32_t* count, char*** lines) {
  if (!count || !lines) return false;
  *count = 0;
  resetLoadPosition();
  ReadChannels(currentFileHandle());
  std::vector<ColumnPlace> places = columnsInOrder();
  int32_t rows = 0;
  std::string head = " @";
  for (const ColumnPlace& s : places) {
    head += field(headerText(*s.column, false), "@") + "@";
    rows = std::max(rows, m_ColumnBuffers[s.index].GetCount());
  }
  auto copy = [](const std::string& s) {
    char* p = new char[s.size() + 1];
    memcpy(p, s.c_str(), s.size() + 1);
    return p;
  };
  char** table = new char*[size_t(rows) + 2]();
  table[0] = copy(head);
  *count = 1;
  for (int32_t r = 0; r < rows && r < m_ValidFlags.GetCount(); ++r) {
    if (m_ValidFlags.Data()[r] != 1) continue;
    char number[40];
    snprintf(number, sizeof number, "%d-%d@", m_SegmentNumbers.Data()[r], m_PointNumbers.Data()[r]);
    std::string line = number;
    for (const ColumnPlace& s : places) {
      std::string value = valueText(s, r);
      line += (value.empty() ? std::string(" ") : value) + "@";
    }
    table[(*count)++] = copy(line);
  }
  *lines = table;
  return true;
}

void k_VisTab::showSaveDialog(bool dataOnly) {
  RWCString legend;
  ZoNoraxMan* norax = Norax(0);
  uint16_t file = currentFileHandle();
  if (norax && file) norax->GetLegendText(file, legend);
  std::string path = legend.data();
  std::string folder, name;
  size_t slash = path.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  char fileName[MAX_PATH] = {};
  snprintf(fileName, sizeof fileName, "%s", name.c_str());
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Text File (*.txt)\0*.txt\0AllFiles (*.*)\0*.*\0";
  ofn.lpstrFile = fileName;
  ofn.nMaxFile = sizeof fileName;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrDefExt = "txt";
  // A new file may be named: no "file must exist".
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameA(&ofn)) ExportTable(fileName, dataOnly);
}
