#include "SensorRecord.h"

#include <cstring>

#include <rw/rwfile.h>

#include "DataSet.h"

namespace rheo {

void SetSensorDefaults(SensorRecord& r)
{
    uint8_t text[380];
    memcpy(text, r.text, sizeof text);
    memset(&r, 0, sizeof r);
    memcpy(r.text, text, sizeof text); // the text block is kept
    r.stressFactor = 1.0f;
    r.strainFactor = 1.0f;
    r.inertia = 4e-7f;
    r.switchPosition = 1.0f;
    r.value24 = 30.0f;
    r.value40 = kMissing;
    r.value44 = kMissing;
    r.expansion = kMissing;
    r.value57 = 10.0f;
    r.value61 = kMissing;
    r.value65 = kMissing;
    r.value77 = 1.0f;
}

namespace {

// The twelve floats from offset 4 to 48 and the seven from 57 to 81.
float* FirstFloats(SensorRecord& r) { return &r.stressFactor; }
float* LastFloats(SensorRecord& r) { return &r.value57; }

} // namespace

bool SaveSensor(const SensorRecord& in, RWFile& f)
{
    SensorRecord r = in;
    bool ok = f.Write(kSensorVersion) && f.Write(r.flags);
    for (int i = 0; i < 12 && ok; ++i)
        ok = f.Write(FirstFloats(r)[i]);
    ok = ok && f.Write(r.byte52) && f.Write(r.bytes53, 4);
    for (int i = 0; i < 7 && ok; ++i)
        ok = f.Write(LastFloats(r)[i]);
    return ok && f.Write(r.text, sizeof r.text);
}

bool RestoreSensor(SensorRecord& r, RWFile& f)
{
    uint16_t v = 0;
    if (!f.Read(v) || !f.Read(r.flags))
        return false;
    bool ok = f.Read(r.stressFactor) && f.Read(r.strainFactor) && f.Read(r.measuringGap) && f.Read(r.inertia) &&
              f.Read(r.switchPosition) && f.Read(r.value24);
    if (ok && v > 1)
        ok = f.Read(r.currentGap);
    if (ok && v > 2)
        ok = f.Read(r.dimension32) && f.Read(r.dimension36);
    r.expansion = 1.1e-6f;
    r.value69 = 0.0f;
    if (ok && v > 3) {
        ok = f.Read(r.value40) && f.Read(r.value44) && f.Read(r.expansion);
        if (v < 6)
            r.expansion = kMissing;
        if (r.expansion == kMissing)
            r.expansion = 1.1e-6f;
        ok = ok && f.Read(r.byte52) && f.Read(r.bytes53, 4) && f.Read(r.value57) && f.Read(r.value61) &&
             f.Read(r.value65) && f.Read(r.value69);
        if (v < 7)
            r.value69 = 0.0f;
        ok = ok && f.Read(r.value73) && f.Read(r.value77) && f.Read(r.value81);
        if (v < 8) {
            r.value73 = 0.0f;
            r.value77 = 1.0f;
            r.value81 = 0.0f;
        }
        ok = ok && f.Read(r.text, sizeof r.text);
    }
    if (v < 5)
        r.flags &= kSensorGapDependent;
    return ok;
}

bool SaveRadii(const SensorRadii& r, RWFile& f)
{
    bool ok = f.Write(static_cast<uint16_t>(1));
    const float values[7] = {r.radius1, r.radius2, static_cast<float>(r.words[0]), static_cast<float>(r.words[1]),
                             static_cast<float>(r.words[2]), static_cast<float>(r.words[3]),
                             static_cast<float>(r.words[4])};
    for (float v : values)
        ok = ok && f.Write(v);
    return ok;
}

bool RestoreRadii(SensorRadii& r, RWFile& f)
{
    uint16_t v = 0;
    float values[7] = {};
    if (!f.Read(v))
        return false;
    for (float& x : values)
        if (!f.Read(x))
            return false;
    r.radius1 = values[0];
    r.radius2 = values[1];
    for (int i = 0; i < 5; ++i)
        r.words[i] = static_cast<uint32_t>(values[2 + i]);
    return true;
}

} // namespace rheo
