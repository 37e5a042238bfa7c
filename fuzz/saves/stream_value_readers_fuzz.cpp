// The stored forms of values that saved cities' components read with the stream operators, one
// after another from the bytes: point lists, rotations, response curves, cell rectangles and
// points, occupant lists. A list or a curve that cannot be read stays as it was; one that reads
// writes bytes that read back to the same value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "city/curves/vx9_response_curve.h"
#include "model3d/math/y3d_math_streams.h"
#include "occupants/occupant_list_stream.h"
#include "persist/records/vx9_stream_operators.h"
#include "util/io/jn_mem_stream.h"

namespace {

bool SameBits(const std::vector<cY3DVector3>& a, const std::vector<cY3DVector3>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

void CheckPoints(cIKWIStream& in) {
    const std::vector<cY3DVector3> before{{1, 2, 3}};
    std::vector<cY3DVector3> points = before;
    if (!Y3DRead(in, points)) {
        if (!SameBits(points, before))
            std::abort();
        return;
    }
    cJNMemOStream out;
    out.SetUint32(static_cast<uint32>(points.size()));
    for (const cY3DVector3& p : points)
        out << p;
    cJNMemIStream back(out.GetData(), out.GetSize());
    std::vector<cY3DVector3> again;
    if (!Y3DRead(back, again) || !SameBits(again, points) || back.GetAvailable() != 0)
        std::abort();
}

void CheckCurve(cIKWIStream& in) {
    cVX9ResponseCurve curve;
    curve.SetResponseCurveData(std::vector<VX9Point<float>>{{0, 1}, {2, 3}});
    const cVX9ResponseCurve before = curve;
    const bool failedBefore = in.GetError();
    in >> curve;
    if (in.GetError() != failedBefore) {
        if (!(curve == before))
            std::abort();
        return;
    }
    cJNMemOStream out;
    out << curve;
    cJNMemIStream back(out.GetData(), out.GetSize());
    cVX9ResponseCurve again;
    back >> again;
    if (back.GetError() || back.GetAvailable() != 0)
        std::abort();
    // NaN inputs and outputs compare unequal: only the stored bytes are compared then.
    cJNMemOStream twice;
    twice << again;
    if (twice.GetSize() != out.GetSize() || std::memcmp(twice.GetData(), out.GetData(), out.GetSize()) != 0)
        std::abort();
}

void CheckOccupants(cIKWIStream& in) {
    // Not a saved city's stream: no reference can be read, every entry is null.
    ilist<cIVX9Occupant*> list{nullptr, nullptr};
    in >> list;
    for (cIVX9Occupant* occupant : list)
        if (occupant != nullptr)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cJNMemIStream in(data, static_cast<uint32>(size));
    uint8 picks = 0;
    if (!in.GetUint8(picks))
        return 0;
    for (int k = 0; k < 4 && !in.GetError(); ++k) {
        switch ((picks >> (2 * k)) & 3) {
        case 0:
            CheckPoints(in);
            break;
        case 1:
            CheckCurve(in);
            break;
        case 2: {
            cY3DMatrix3 m{nY3D::kIdentity};
            VX9Rect<int32> rect;
            VX9Point<uint32> point;
            if (!Y3DRead(in, m) && !(m == cY3DMatrix3{nY3D::kIdentity}))
                std::abort();
            in >> rect >> point;
            break;
        }
        default:
            CheckOccupants(in);
            break;
        }
    }
    return 0;
}
