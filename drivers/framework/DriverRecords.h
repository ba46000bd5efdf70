// Records shared between a driver library and its host, in memory.
//
// 64-bit layout rule: every record keeps the field order and the field widths
// of the original 32-bit interface, but each pointer or handle field is
// pointer-sized (8 bytes here). Offsets behind such a field therefore move.
// Each record below lists the 32-bit offset beside the one used here, and the
// static_asserts at the end pin the layout for hosts and drivers alike.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include <rw/cstring.h>

// ---------------------------------------------------------------------------
// RemoteFunctionTable: the host's eleven entries, handed to
// DLLSetRemoteFunctions and copied whole. Entries 0, 6 and 7 may be null;
// the driver tests every entry before it calls it.
// ---------------------------------------------------------------------------
typedef void*(WINAPI* RemoteSharedArrayFn)(const char* name);
typedef uint16_t(WINAPI* RemoteOpenChannelFn)(const char* masterName, int32_t zero);
// Low byte of the result non-zero = success; the reply text is in `reply`.
typedef int32_t(WINAPI* RemoteTransactFn)(uint16_t channel, const char* command, char* reply,
                                          uint16_t replyLength);
typedef void(WINAPI* RemoteCloseChannelFn)(uint16_t channel);
typedef uint16_t(WINAPI* RemoteChannelByIdFn)(uint16_t channelId);
// Both buffers hold kRemoteErrorTextSize characters.
typedef void(WINAPI* RemoteErrorTextFn)(uint32_t code, char* source, char* text);
// Fills `buffer` (of `size` bytes) with terminated names, ended by an empty one.
typedef int32_t(WINAPI* RemoteMasterListFn)(int32_t kind, char* buffer, int32_t size);
typedef int32_t(WINAPI* RemoteHostValueFn)(uint16_t channel, int32_t id, void* result,
                                           int32_t size);
typedef uint32_t(WINAPI* RemoteChannelFlagsFn)(uint16_t channel, int32_t selector);
typedef void(WINAPI* RemoteReservedFn)();

constexpr int kRemoteErrorTextSize = 80;
constexpr int kRemoteMasterListSize = 10240;
constexpr int32_t kHostValueProcessorMHz = 44;
constexpr int32_t kHostValueState = 13;

struct RemoteFunctionTable {
  RemoteSharedArrayFn sharedArray;    // 0, may be null
  RemoteOpenChannelFn openChannel;    // 1
  RemoteTransactFn transact;          // 2
  RemoteReservedFn reserved3;         // 3, never called
  RemoteCloseChannelFn closeChannel;  // 4
  RemoteChannelByIdFn channelById;    // 5
  RemoteErrorTextFn errorText;        // 6, may be null
  RemoteMasterListFn masterList;      // 7, may be null
  RemoteHostValueFn hostValue;        // 8
  RemoteChannelFlagsFn channelFlags;  // 9
  RemoteReservedFn reserved10;        // 10, never called
};
static_assert(sizeof(RemoteFunctionTable) == 11 * sizeof(void*));

// ---------------------------------------------------------------------------
// DeviceDescriptor: the host's object describing one configured device. The
// driver keeps its address for the device's life and never frees it.
//
// 32-bit offset -> offset here (pointer fields grow from 4 to 8 bytes):
//   vtable 0 -> 0, symbolic name 28 -> 32, class 36 -> 44, category 38 -> 46,
//   port 44 -> 52, line block 45..54 -> 53..62, remote flag 55 -> 63,
//   master name 56 -> 64, device type 60 -> 72, option flags 64 -> 76,
//   device flags 68 -> 80, offset tables 72..399 -> 84..411, shared size 400 -> 412,
//   host block 404 -> 416, and every byte from 408 on moves by 16
//   (link kind 438 -> 454, rheometer options 551 -> 567, ...). Use
//   TailBytes(offset32) for the bytes from 408 on.
// ---------------------------------------------------------------------------
constexpr uint16_t kDescriptorClassNoCommunication = 1253;
constexpr int kDescriptorLinkTextSize = 200;
constexpr int kOffsetTableSize = 20;

constexpr uint32_t kOptionTorqueTempCorrection = 0x8000;
constexpr uint32_t kOptionLowerOffsetTable = 0x02000000;
constexpr uint32_t kOptionUpperOffsetTable = 0x04000000;
constexpr uint32_t kOptionCommunicationLog = 0x08000000;

constexpr uint8_t kFlowRtsCts = 0x10;
constexpr uint8_t kFlowDtrDsr = 0x20;
constexpr uint8_t kFlowXonXoff = 0x80;

constexpr uint8_t kLinkSerial = 1;
constexpr uint8_t kLinkTcpIp = 2;
constexpr uint8_t kLinkUsb = 3;

#pragma pack(push, 1)
class DeviceDescriptor {
 public:
  virtual ~DeviceDescriptor() = default;
  // Class id of the host's collectable (1253: open without communication).
  virtual uint16_t isA() const = 0;
  // Short description of the connection into `buffer` (capacity 200);
  // non-zero when it wrote one.
  virtual int GetLinkText(char* buffer, int capacity) const = 0;

  static constexpr size_t kTailOffset32 = 408;
  static constexpr size_t kTailSize = 476;  // up to 32-bit offset 884

  // Bytes of the record from 32-bit offset 408 on (link kind, rheometer and
  // temperature options); `offset32` is the offset the original layout gives.
  uint8_t* TailBytes(size_t offset32) { return tail + (offset32 - kTailOffset32); }
  const uint8_t* TailBytes(size_t offset32) const { return tail + (offset32 - kTailOffset32); }
  uint8_t LinkKind() const { return *TailBytes(438); }
  void SetLinkKind(uint8_t kind) { *TailBytes(438) = kind; }

  uint8_t reserved8[24];                 // 32-bit 4
  RWCString name;                        // 32-bit 28: symbolic name
  uint8_t reserved40[4];                 // 32-bit 32
  int16_t deviceClass;                   // 32-bit 36
  int16_t category;                      // 32-bit 38
  uint8_t reserved48[4];                 // 32-bit 40
  int8_t port;                           // 32-bit 44: 0 = COM1, -1 never configured
  uint32_t baud;                         // 32-bit 45
  uint16_t byteSize;                     // 32-bit 49 (low byte used)
  uint16_t stopBits;                     // 32-bit 51 (1 = one, other = two)
  char parity;                           // 32-bit 53: 'E' 'M' 'O' 'S', other = none
  uint8_t flow;                          // 32-bit 54: kFlow* bits
  uint8_t remote;                        // 32-bit 55
  RWCString masterName;                  // 32-bit 56: master device or address
  int16_t deviceType;                    // 32-bit 60
  uint8_t reserved74[2];                 // 32-bit 62
  uint32_t optionFlags;                  // 32-bit 64
  uint32_t deviceFlags;                  // 32-bit 68
  float upperTemps[kOffsetTableSize];    // 32-bit 72
  float upperOffsets[kOffsetTableSize];  // 32-bit 152
  float lowerTemps[kOffsetTableSize];    // 32-bit 232
  float lowerOffsets[kOffsetTableSize];  // 32-bit 312
  int32_t upperCount;                    // 32-bit 392
  int32_t lowerCount;                    // 32-bit 396
  int32_t sharedArraySize;               // 32-bit 400
  void* hostBlock;                       // 32-bit 404: block from remote entry 0
  uint8_t tail[kTailSize];               // 32-bit 408..883

 protected:
  DeviceDescriptor()
      : reserved8{},
        reserved40{},
        deviceClass(0),
        category(0),
        reserved48{},
        port(0),
        baud(9600),
        byteSize(8),
        stopBits(1),
        parity('N'),
        flow(0),
        remote(0),
        deviceType(0),
        reserved74{},
        optionFlags(0),
        deviceFlags(0),
        upperTemps{},
        upperOffsets{},
        lowerTemps{},
        lowerOffsets{},
        upperCount(0),
        lowerCount(0),
        sharedArraySize(0),
        hostBlock(nullptr),
        tail{} {}
  DeviceDescriptor(const DeviceDescriptor&) = default;
  DeviceDescriptor& operator=(const DeviceDescriptor&) = default;
};
#pragma pack(pop)

// ---------------------------------------------------------------------------
// ComStateRecord (DevGetComState): 6 bytes, no pointers.
// ---------------------------------------------------------------------------
#pragma pack(push, 1)
struct ComStateRecord {
  int16_t outputCount;  // -1 on a pending overrun
  int16_t inputCount;   // -1 on a pending overrun
  uint8_t lineStatus;
  uint8_t modemStatus;
};
#pragma pack(pop)

// ---------------------------------------------------------------------------
// RampSegment (DevSetRampParms / DevGetRampParms): 25 bytes, no pointers.
// ---------------------------------------------------------------------------
constexpr uint32_t kRampClassMask = 0xF0000000;
constexpr uint32_t kRampLinear = 0x10000000;
constexpr uint32_t kRampLogarithmic = 0x20000000;
constexpr uint32_t kRampEndByDuration = 0x01000000;
constexpr uint32_t kRampEndByValue = 0x02000000;
constexpr uint32_t kRampEndBitsMask = 0x0F000000;

#pragma pack(push, 1)
struct RampSegment {
  float start;
  float end;
  float duration;  // seconds
  float rate;      // per second; decades per second when logarithmic
  uint32_t flags;
  int32_t stepInterval;  // milliseconds
  uint8_t valid;
};
#pragma pack(pop)

// ---------------------------------------------------------------------------
// DevGetDataRecord (DevGetData): host-owned, packed. The raw-data arrays and
// the result object are pointers, so every field from 32-bit offset 162 on
// moves: first arrays 162 -> 162, second arrays 562 -> 962, the scatter block
// 962 -> 1762 (+800), result object 1042 -> 1842, and from 1046 on +804
// (the -1 word 1118 -> 1922, further results 1122 -> 1926). The driver writes
// no byte beyond sizeof(DevGetDataRecord).
// ---------------------------------------------------------------------------
constexpr int kRawDataArrays = 100;

#pragma pack(push, 1)
struct DevGetDataRecord {
  uint32_t request[4];                  // 0
  uint32_t answer[4];                   // 16
  uint32_t state;                       // 32
  uint32_t checkFlags;                  // 36
  uint32_t reservedWord;                // 40
  float angle;                          // 44
  float speed;                          // 48
  float torque;                         // 52
  float temperature0;                   // 56
  float temperature1;                   // 60
  uint8_t unused64[4];                  // 64
  float time;                           // 68
  uint8_t unused72[4];                  // 72
  float motorTemperature;               // 76
  float temperature2;                   // 80
  float gap;                            // 84
  float normalForce;                    // 88
  float scatterAngle;                   // 92
  float scatterSpeed;                   // 96
  float scatterTorque;                  // 100
  float scatterTemperature0;            // 104
  float scatterTemperature1;            // 108
  uint8_t unused112[4];                 // 112
  float scatterTemperature2;            // 116
  float scatterGap;                     // 120
  float scatterNormalForce;             // 124
  float frequency;                      // 128
  float rawPhase;                       // 132
  float phaseAngle;                     // 136
  float stressAmplitude;                // 140
  float strainAmplitude;                // 144
  float storageModulus;                 // 148
  float lossModulus;                    // 152
  int32_t pointsPerBlock;               // 156
  uint16_t blockCount;                  // 160
  float* firstArrays[kRawDataArrays];   // 162
  float* secondArrays[kRawDataArrays];  // 32-bit 562
  float scatterRawPhase;                // 32-bit 962
  float scatterPhaseAngle;              // 966
  float scatterStress;                  // 970
  float scatterStrain;                  // 974
  float scatterStorageModulus;          // 978
  float scatterLossModulus;             // 982
  float jobSecondValue;                 // 986
  float secondAnalog;                   // 990
  float oscillationValue;               // 994
  float scatterOscillationValue;        // 998
  uint32_t reservedWords[10];           // 1002
  void* resultObject;                   // 1042
  uint8_t unused1046[72];               // 1046
  int32_t minusOneWord;                 // 1118
  uint32_t furtherResults[6];           // 1122
};
#pragma pack(pop)

// ---------------------------------------------------------------------------
// Layout pins.
// ---------------------------------------------------------------------------
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(RWCString) == sizeof(void*),
              "the descriptor's text fields are one pointer wide");
static_assert(offsetof(DeviceDescriptor, name) == 32);
static_assert(offsetof(DeviceDescriptor, deviceClass) == 44);
static_assert(offsetof(DeviceDescriptor, category) == 46);
static_assert(offsetof(DeviceDescriptor, port) == 52);
static_assert(offsetof(DeviceDescriptor, baud) == 53);
static_assert(offsetof(DeviceDescriptor, byteSize) == 57);
static_assert(offsetof(DeviceDescriptor, stopBits) == 59);
static_assert(offsetof(DeviceDescriptor, parity) == 61);
static_assert(offsetof(DeviceDescriptor, flow) == 62);
static_assert(offsetof(DeviceDescriptor, remote) == 63);
static_assert(offsetof(DeviceDescriptor, masterName) == 64);
static_assert(offsetof(DeviceDescriptor, deviceType) == 72);
static_assert(offsetof(DeviceDescriptor, optionFlags) == 76);
static_assert(offsetof(DeviceDescriptor, deviceFlags) == 80);
static_assert(offsetof(DeviceDescriptor, upperTemps) == 84);
static_assert(offsetof(DeviceDescriptor, upperOffsets) == 164);
static_assert(offsetof(DeviceDescriptor, lowerTemps) == 244);
static_assert(offsetof(DeviceDescriptor, lowerOffsets) == 324);
static_assert(offsetof(DeviceDescriptor, upperCount) == 404);
static_assert(offsetof(DeviceDescriptor, lowerCount) == 408);
static_assert(offsetof(DeviceDescriptor, sharedArraySize) == 412);
static_assert(offsetof(DeviceDescriptor, hostBlock) == 416);
static_assert(offsetof(DeviceDescriptor, tail) == 424);
static_assert(sizeof(DeviceDescriptor) == 900);

static_assert(sizeof(ComStateRecord) == 6);
static_assert(sizeof(RampSegment) == 25);
static_assert(offsetof(RampSegment, flags) == 16);
static_assert(offsetof(RampSegment, valid) == 24);

static_assert(offsetof(DevGetDataRecord, temperature0) == 56);
static_assert(offsetof(DevGetDataRecord, time) == 68);
static_assert(offsetof(DevGetDataRecord, blockCount) == 160);
static_assert(offsetof(DevGetDataRecord, firstArrays) == 162);
static_assert(offsetof(DevGetDataRecord, secondArrays) == 162 + kRawDataArrays * sizeof(void*));
static_assert(offsetof(DevGetDataRecord, scatterRawPhase) == 962 + 800);
static_assert(offsetof(DevGetDataRecord, resultObject) == 1042 + 800);
static_assert(offsetof(DevGetDataRecord, minusOneWord) == 1118 + 804);
static_assert(sizeof(DevGetDataRecord) == 1146 + 804);
#pragma GCC diagnostic pop
