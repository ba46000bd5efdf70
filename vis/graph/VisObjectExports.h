// Exports through which the host makes overlay objects and hangs them into
// graph views and graph descriptors. The object exports refuse (false, or
// nothing done) an object of another kind than the one they name.
#pragma once

#include "VisObject.h"

#include <windows.h>

#include <cstdint>

class k_ZoGraphBeschFlop;
class k_ZoVisDataFlop;

extern "C" {
void WINAPI VisInsertVisObjectInGrafic(k_VisObject** objects, int16_t count, uint16_t handle,
                                       bool show);
void WINAPI VisInsertVisObjectInGraficBesch(k_VisObject** objects, int16_t count,
                                            k_ZoGraphBeschFlop* descriptor, uint32_t unused);
void WINAPI VisRemoveVisObjectFromGrafic(k_VisObject* object, uint16_t handle, bool show);
void WINAPI VisDestroyVisObject(k_VisObject* object);

k_VisObjectMarker* WINAPI VISMarkerCreate();
k_VisObjectArrayPair* WINAPI VISArrayPairCreate();
k_VisObjectFunction* WINAPI VISFunctionCreate();
bool WINAPI VISMarkerDelete(k_VisObject* object);
bool WINAPI VISArrayPairDelete(k_VisObject* object);
bool WINAPI VISFunctionDelete(k_VisObject* object);
bool WINAPI VISMarkerSetText(k_VisObject* object, const char* text);
bool WINAPI VISFunctionSetText(k_VisObject* object, const char* text);
bool WINAPI VISMarkerSetInfo(k_VisObject* object, const char* text);
bool WINAPI VISMarkerFlags(k_VisObject* object, uint32_t bits);
bool WINAPI VISFunctionSetFlags(k_VisObject* object, uint32_t bits);
bool WINAPI VISMarkerSetQuantities(k_VisObject* object, uint16_t xQuantity, uint16_t yQuantity,
                                   uint8_t xSubQuantity, uint8_t ySubQuantity);
bool WINAPI VISFunctionSetQuantities(k_VisObject* object, uint16_t xQuantity, uint16_t yQuantity,
                                     uint8_t xSubQuantity, uint8_t ySubQuantity);
bool WINAPI VISMarkerSetData(k_VisObject* object, float x, float y);
bool WINAPI VISMarkerSetGrafikPos(k_VisObject* object, int32_t x, int32_t y);
bool WINAPI VISFunctionSetCallCount(k_VisObject* object, int32_t count);
bool WINAPI VISFunctionSetFnucPointer(k_VisObject* object, VisObjectFunctionPtr function,
                                      void* user);
bool WINAPI VISFunctionSetStyle(k_VisObject* object, uint32_t lineColor, int16_t lineStyle,
                                int16_t lineWidth, uint32_t symbolColor, int16_t symbolShape,
                                int16_t symbolSize, int16_t fillStyle);
}

// Curves of a graph descriptor showing "segments of the refresh" (2) go back
// to "all segments" (1). False for a null or non-graph descriptor.
PLOTRA_API bool ResetCurveSegments(k_ZoVisDataFlop* descriptor);
