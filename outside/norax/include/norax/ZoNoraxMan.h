// ZoNoraxMan: the manager of the measurement data, returned by Norax(0).
//
// A measurement application (a data set) is reached through 16-bit handles,
// 0 meaning none; several handles may name one data set (DuplicateHandle),
// and the data set lives until its last handle is closed. Inside a data set:
//   channels: 16-bit handles, 0 = failure (a channel handle stays valid for
//     the data set's life; CloseChannel only checks it);
//   segments: 16-bit handles from OpenSegment, 0 = failure;
//   markers: 8-bit handles from OpenMarker, per application handle, valid
//     until CloseMarker (or until that handle is closed).
// Every operation takes the application handle first. A failing operation
// records an error for the calling thread, which GetError hands over
// (GetError(0)); the numbers are those of ZoNoraxErrorNumber.
//
// All operations are safe to call from several threads. Marker and data
// block locks belong to the thread that took them; a lock waits a bounded
// time for another thread's lock and then fails.
//
// Measurement file: see MeasurementFile.md next to the library's sources.
#pragma once

#include <norax/NoraxApi.h>
#include <norax/ZoChannelId.h>
#include <norax/ZoDataBlockBase.h>
#include <norax/ZoMarker.h>
#include <norax/ZoRange.h>

#include <deredi/ZoErrorHandler.h>
#include <rw/cstring.h>

#include <cstdint>

class t_picture;
class NoraxStore;

enum ZoNoraxErrorNumber : unsigned short {
  ZoNoraxBadHandle = 1,        // no such application handle
  ZoNoraxBadChannel = 2,       // no such channel handle, or no channel matches an id
  ZoNoraxBadSegment = 3,       // no such segment index or handle
  ZoNoraxBadMarker = 4,        // no such marker index, id or handle
  ZoNoraxBadIndex = 5,         // entry index out of range
  ZoNoraxBadArgument = 6,      // null pointer or value out of range
  ZoNoraxLocked = 7,           // locked by another thread (after the wait)
  ZoNoraxNotLocked = 8,        // unlock without holding the lock
  ZoNoraxFileOpen = 9,         // the file cannot be opened or created
  ZoNoraxFileFormat = 10,      // not a measurement file, or a newer format version
  ZoNoraxFileCorrupt = 11,     // truncated or inconsistent content
  ZoNoraxFileWrite = 12,       // writing or replacing the file failed
  ZoNoraxTooMany = 13,         // no free handle (65535 applications, 255 markers per handle)
  ZoNoraxWrongBlockType = 14,  // the channel's blocks do not take this kind of data
};

// Header texts of a measurement application.
enum ZoHeaderText {
  ZoHeaderCompany,
  ZoHeaderOperator,
  ZoHeaderDate,
  ZoHeaderTime,
  ZoHeaderProgramName,
  ZoHeaderProgramVersion,
  ZoHeaderSubstName,
  ZoHeaderSubstNumber,
  ZoHeaderLegend,  // the file path after SaveMeasApp and LoadMeasApp
  ZoHeaderTextCount
};

class NORAX_API ZoNoraxMan : public ZoErrorHandler {
 public:
  ZoNoraxMan();
  ~ZoNoraxMan() override;
  ZoNoraxMan(const ZoNoraxMan&) = delete;
  ZoNoraxMan& operator=(const ZoNoraxMan&) = delete;

  // The calling thread's last error.
  bool IsErrorSet() const override;
  ZoError* GetError(short keep = 0) override;

  // ---- Applications ----
  unsigned short DuplicateHandle(unsigned short app);
  bool CloseMeasApp(unsigned short app);
  // True when both handles name the same data set.
  bool IsEqual(unsigned short app, unsigned short other);
  bool IsModified(unsigned short app);
  bool SetModified(unsigned short app, bool modified = true);
  // How often the data set changed in this session (0 for a bad handle): a reader that saw the
  // same count saw the same data.
  unsigned long GetChangeCount(unsigned short app);
  // How often stored values were changed in place (SetValue) in this session (0 for a bad
  // handle); appending values, channels, segments or markers leaves it as it is.
  unsigned long GetEditCount(unsigned short app);
  // Dirty flags: bit `flag` (0..15) set (value != 0) or cleared; any set bit
  // also marks the data set modified.
  bool SetDirtyFlag(unsigned short app, short flag, short value);
  unsigned short GetDirtyFlags(unsigned short app);
  // Bit 0: the file is signed; other bits are carried.
  unsigned short GetSecurityStatus(unsigned short app);

  // ---- Header texts (empty when there is none; false for a bad handle) ----
  bool GetCompany(unsigned short app, RWCString& text);
  bool GetOperator(unsigned short app, RWCString& text);
  bool GetDate(unsigned short app, RWCString& text);
  bool GetTime(unsigned short app, RWCString& text);
  bool GetProgramName(unsigned short app, RWCString& text);
  bool GetProgramVersion(unsigned short app, RWCString& text);
  bool GetSubstName(unsigned short app, RWCString& text);
  bool GetSubstNumber(unsigned short app, RWCString& text);
  // True only when there is a legend text.
  bool GetLegendText(unsigned short app, RWCString& text);
  bool GetHeaderText(unsigned short app, ZoHeaderText which, RWCString& text);

  // ---- Channels ----
  // The first channel (in the order they were added) that matches id.
  unsigned short OpenChannel(unsigned short app, const ZoChannelId& id);
  bool ExistChannel(unsigned short app, const ZoChannelId& id);
  bool CloseChannel(unsigned short app, unsigned short channel);
  // Every matching channel, ended by 0; null on failure. Release with CloseChannelList.
  unsigned short* OpenChannelList(unsigned short app, const ZoChannelId& id);
  bool CloseChannelList(unsigned short app, unsigned short* list);
  // The class id of the channel's blocks (1103 float values, 1160 pictures); 0 on failure.
  unsigned short GetChannelType(unsigned short app, unsigned short channel);
  long GetChannelCount(unsigned short app);
  // Channel handles are 1..GetChannelCount.
  bool GetChannelId(unsigned short app, unsigned short channel, ZoChannelId& id);

  // ---- Segments ----
  long GetSegmentCount(unsigned short app);
  unsigned short OpenSegment(unsigned short app, long segment);
  bool CloseSegment(unsigned short app, unsigned short segmentHandle);
  // Type index of segment (by index, not handle); -1 on failure.
  short GetSegmentTypeIndex(unsigned short app, long segment);

  // ---- Values ----
  // Number of entries of the channel in the segment; 0 on failure.
  long GetDataCount(unsigned short app, unsigned short channel, unsigned short segmentHandle);
  // A new block (the caller deletes it) of the values the range selects, in
  // segment order. Float channels: the values concatenated, starting at the
  // range's first value in its first segment. Other block types: a copy of
  // the first selected segment's block, with the picture records of the
  // other selected segments appended. Null when nothing is selected.
  ZoDataBlockBase* GetData(unsigned short app, unsigned short channel, const ZoRange& range);
  // The values GetData gives for a float channel, widened to doubles and written to target
  // (at most capacity of them; none for a null target), without making the block: readers of
  // millions of values keep one copy. The number of values the range selects; -1 when the
  // channel cannot be read or is not a float channel.
  long CopyValues(unsigned short app, unsigned short channel, const ZoRange& range, double* target,
                  long capacity);
  // The value of one entry; the "+NAN" mark on failure.
  double GetValue(unsigned short app, unsigned short channel, unsigned short segmentHandle,
                  long index);
  // Hands value to the block's SetEntryValue (a float channel reads a
  // 32-bit float); refused while another thread holds the block's lock.
  bool SetValue(unsigned short app, unsigned short channel, unsigned short segmentHandle,
                long index, const void* value);
  // 1 when the calling thread may lock the block now, else 0.
  int CanLockDataBlock(unsigned short app, unsigned short channel, unsigned short segmentHandle);
  bool LockDataBlock(unsigned short app, unsigned short channel, unsigned short segmentHandle);
  bool UnlockDataBlock(unsigned short app, unsigned short channel, unsigned short segmentHandle);

  // ---- Markers ----
  long GetMarkerCount(unsigned short app);
  // By index (0..count-1) or by the marker's 32-bit id.
  unsigned char OpenMarker(unsigned short app, int index);
  unsigned char OpenMarker(unsigned short app, unsigned int id);
  unsigned char OpenMarker(unsigned short app, unsigned long id);
  bool LockMarker(unsigned short app, unsigned char marker);
  // The data set's own marker; read and write it only while locked. Null on failure.
  ZoMarker* GetMarker(unsigned short app, unsigned char marker);
  bool UnlockMarker(unsigned short app, unsigned char marker);
  bool CloseMarker(unsigned short app, unsigned char marker);
  // Deletes the marker from the data set (the handle stays open until
  // CloseMarker). Refused while another thread holds its lock.
  bool RemoveMarker(unsigned short app, unsigned char marker);

  // ---- Host side: building, saving and loading data ----
  // A new empty data set; its handle, 0 on failure.
  unsigned short CreateMeasApp(const char* legendText = nullptr);
  bool SetHeaderText(unsigned short app, ZoHeaderText which, const char* text);
  bool SetSecurityStatus(unsigned short app, unsigned short status);
  // Adds a channel whose blocks are of class blockClass (made through the
  // collectable factory, which must know it); 0 on failure. Every segment
  // gets an empty block of the channel.
  unsigned short AddChannel(unsigned short app, const ZoChannelId& id,
                            unsigned short blockClass = 1103);
  // Appends a segment; its index, -1 on failure.
  long AddSegment(unsigned short app, short typeIndex, const char* name = nullptr);
  // Appends values to a float channel in a segment (by index).
  bool AppendValues(unsigned short app, unsigned short channel, long segment, const float* values,
                    long count);
  // Hands picture records to the block of a picture channel (AppendPictures).
  bool AppendPictures(unsigned short app, unsigned short channel, long segment, t_picture* records,
                      unsigned long count);
  // Adds a copy of marker with a new id; the id, 0 on failure.
  uint32_t AddMarker(unsigned short app, const ZoMarker& marker);
  // Writes the measurement file (through a temporary file that replaces
  // path only when complete); the legend text becomes path; clears modified.
  bool SaveMeasApp(unsigned short app, const char* path);
  // Reads a measurement file into a new data set; its handle, 0 on failure
  // (GetError tells why). The legend text becomes path.
  unsigned short LoadMeasApp(const char* path);

 private:
  NoraxStore* m_pStore;
};

// The manager for 0; null for any other value.
NORAX_API ZoNoraxMan* Norax(int which);
