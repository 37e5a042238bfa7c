// A piecewise-linear tuning curve y = f(x) over float points, held flat beyond its end points.
//
// Simulators turn one quantity into another through these (an effect by distance, a rate by a
// level). Each kept point carries the segment that ends at it (the previous point and the slope),
// so evaluation is one bisection over the inputs and one multiply-add. A curve is a plain value:
// copy it, keep it in lists, write it to a stream and read it back.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWIStream;
class cIKWOStream;
class cIVXProperty;
class cKWPersistResourceKey;

class cVX9ResponseCurve {
public:
    struct ResponseCurveData {
        float input;
        float output;
        float previousInput;
        float previousOutput;
        float slope;
    };

    cVX9ResponseCurve() = default;

    // Rebuilds the curve from points in ascending input order. A point whose input does not advance
    // while the output rises is dropped (it still serves as the previous point of the next one); one
    // whose input does not advance while the output falls is a vertical step and evaluates to the
    // output after the step. True when there was at least one point.
    bool SetResponseCurveData(const std::vector<VX9Point<float>>& points);
    // The same from a flat array of (input, output) pairs, as tuning properties hold them; an odd
    // last value is ignored.
    bool SetResponseCurveData(const float* values, uint32 count);

    // The same from a tuning property's float array; false for a null property. A value that is not
    // a float array gives no points (false, and an empty curve).
    bool SetResponseCurveData(const cIVXProperty* property);
    // The same from property `propertyId` of the exemplar at `key`, fetched from the resource
    // manager; false, with the curve unchanged, when the exemplar or the property is missing.
    bool SetResponseCurveData(const cKWPersistResourceKey& key, uint32 propertyId);

    // The kept (input, output) points.
    void GetResponseCurveData(std::vector<VX9Point<float>>& points) const;

    // f(x): the first output below the first input, the last output at or beyond the last input,
    // linear in between. An empty curve gives 0.
    float GetOutputValue(float x) const;

    // The input of the last point; false for an empty curve.
    bool GetMaxInputValue(float& value) const;

    uint32 GetCount() const { return static_cast<uint32>(mData.size()); }
    bool IsEmpty() const { return mData.empty(); }

    // Stream form: u32 count, then count pairs of float32 (input, output). What is written is the
    // points the curve was built from, dropped ones included, so that reading rebuilds every entry
    // exactly (a kept point after a dropped one keeps the dropped one as its previous point).
    // Reading checks the count against what the stream holds; on failure the curve is unchanged.
    bool Write(cIKWOStream& stream) const;
    bool Read(cIKWIStream& stream);

    bool operator==(const cVX9ResponseCurve& other) const;

private:
    std::vector<ResponseCurveData> mData;
    std::vector<VX9Point<float>> mSource;
};

// The stream form of Write and Read as stream operators; each returns the stream, whose GetError
// tells whether the curve went through.
cIKWOStream& operator<<(cIKWOStream& stream, const cVX9ResponseCurve& curve);
cIKWIStream& operator>>(cIKWIStream& stream, cVX9ResponseCurve& curve);
