// Overlay objects the host lays over a 2-D graph beside its curves: value
// pairs, a curve sampled from a host function, a marker at one value pair,
// and the mirror of a marker stored in a measurement application. The host
// owns what it creates; descriptors only point at the objects.
#pragma once

#include "PlotraExport.h"

#include <descriptors/LineDef.h>
#include <norax/ZoChannelId.h>

#include <windows.h>

#include <cstdint>

class ZoMarker;

// Type codes of GetType.
enum : uint16_t {
  VisObjectBase = 0,
  VisObjectArrayPairType = 1,
  VisObjectFunctionType = 2,
  VisObjectMarkerType = 4,
  VisObjectMarkerExtendedType = 8,
};

// Drawing flags.
enum : uint32_t {
  VisFlagFloatData = 0x1,
  VisFlagDoubleData = 0x2,
  VisFlagFunctionOfX = 0x4,
  VisFlagFunctionOfY = 0x8,
  VisFlagHorizontalLine = 0x10,
  VisFlagVerticalLine = 0x20,
  VisFlagTick = 0x40,
  VisFlagLegend = 0x200,
  VisFlagLabelA = 0x400,
  VisFlagLabelB = 0x800,
};

class PLOTRA_API k_VisObject {
 public:
  k_VisObject();
  virtual ~k_VisObject();
  k_VisObject(const k_VisObject&) = delete;
  k_VisObject& operator=(const k_VisObject&) = delete;

  virtual void SetText(const char* text);
  virtual const char* GetText() const;
  virtual void SetInfo(const char* text);
  virtual const char* GetInfo() const;
  virtual uint16_t GetType() const;
  virtual void SetFlags(unsigned long bits);
  virtual void ClearFlag(unsigned long bits);
  virtual bool CheckFlag(unsigned long bits) const;
  virtual unsigned long GetFlags() const;
  virtual void SetLineDef(const t_linedef& def);
  virtual const t_linedef& GetLineDef() const;
  virtual void SetQuantities(ZoChannelId x, ZoChannelId y);
  virtual void GetQuantities(unsigned short& x, unsigned short& y) const;
  virtual void GetSubQuantities(unsigned char& x, unsigned char& y) const;

  // The worker reads overlay objects while it builds a graph and the host
  // changes them on its own thread: both hold this lock around data access.
  static void Lock();
  static void Unlock();

 protected:
  uint32_t m_nFlags = 0;
  char m_Info[256] = {};
  char m_Text[200] = {};
  ZoChannelId m_XChannel;
  ZoChannelId m_YChannel;
  t_linedef m_LineDef;
};

class PLOTRA_API k_VisObjectArrayPair : public k_VisObject {
 public:
  k_VisObjectArrayPair();
  ~k_VisObjectArrayPair() override;

  uint16_t GetType() const override;
  virtual bool Clear();
  virtual bool SetData(double* x, double* y, unsigned long n);
  virtual bool SetData(float* x, float* y, unsigned long n);
  // The values in the current unit; the arrays stay the object's.
  virtual bool GetData(double** x, double** y, unsigned long* n);
  virtual bool GetData(float** x, float** y, unsigned long* n);

 private:
  uint32_t m_nCount = 0;
  float *m_pXf = nullptr, *m_pYf = nullptr, *m_pXfCur = nullptr, *m_pYfCur = nullptr;
  double *m_pXd = nullptr, *m_pYd = nullptr, *m_pXdCur = nullptr, *m_pYdCur = nullptr;
};

// y = f(x) (or x = f(y)); true when the value written is valid.
using VisObjectFunctionPtr = bool(WINAPI*)(void* user, float x, float* y);

class PLOTRA_API k_VisObjectFunction : public k_VisObject {
 public:
  k_VisObjectFunction();

  uint16_t GetType() const override;
  virtual bool Clear();
  virtual void SetFknCallCount(int count);
  virtual int GetFknCallCount() const;
  virtual bool SetFnPointer(VisObjectFunctionPtr function, void* user);
  virtual bool GetData(float x, float* y);
  virtual bool GetData(double x, double* y);

 private:
  int32_t m_nCallCount = 300;
  VisObjectFunctionPtr m_pFunction = nullptr;
  void* m_pUser = nullptr;
};

class PLOTRA_API k_VisObjectMarker : public k_VisObject {
 public:
  uint16_t GetType() const override;
  virtual bool SetData(float x, float y);
  virtual bool GetData(float* x, float* y);
  virtual bool GetData(double* x, double* y);
  virtual bool SetGrafikPos(int x, int y);
  virtual bool GetGrafikPos(int& x, int& y);
  virtual bool ResetGrafik();
  virtual bool SetFontName(const char* name);
  virtual const char* GetFontName() const;

 private:
  float m_fX = 0, m_fY = 0;
  int32_t m_nPosX = 0, m_nPosY = 0;
  bool m_bPosSet = false;
  char m_FontName[64] = {};
};

class PLOTRA_API k_VisObjectMarkerExtended : public k_VisObject {
 public:
  uint16_t GetType() const override;
  virtual bool SetData(float x, float y);
  virtual bool SetFromMarker(ZoMarker* marker);
  virtual void SetSpecialType(int type);
  virtual int GetSpecialType() const;
  virtual bool CanInsert(ZoMarker* marker);
  virtual bool IsSpecialYAxis() const;
  virtual bool GetData(float* x, float* y);
  virtual bool GetData(double* x, double* y);
  virtual bool SetGrafikPos(int x, int y);
  virtual bool GetGrafikPos(int& x, int& y);
  virtual bool ResetGrafik();
  virtual bool SetFontName(const char* name);
  virtual const char* GetFontName() const;

  int32_t m_nSpecialType = 51;
  float m_fX = 0, m_fY = 0;
  int32_t m_nPosX = 0, m_nPosY = 0;
  bool m_bPosSet = false;
  char m_FontName[64] = {};
  uint16_t m_nDataHandle = 0;
  uint32_t m_nMarkerId = 0;
  bool m_bDisplay = true;
  // Label settings, in the stored marker's order with the kind after the third.
  int32_t m_nFontSize = 10, m_nTextColor = 0, m_nLabelPosition = 0;
  int32_t m_nLabelKind = 2;
  int32_t m_nLineColor = 0, m_nLineWidth = 2, m_nLineStyle = 0;
  int32_t m_nSymbolColor = 0, m_nSymbolSize = 12, m_nSymbolType = 1;
};

PLOTRA_API bool IsGraphMarkerType(const ZoMarker* marker);
PLOTRA_API bool CanShowMarker(const ZoMarker* marker);
