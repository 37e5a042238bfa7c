#include "networks/pieces/vx9_network_piece_transform.h"

#include <cmath>

namespace {

bool ReadFloats(cIKWIStream& stream, float* out, int n, const char* what, std::string& error) {
    for (int i = 0; i < n; ++i) {
        if (!stream.GetFloat32(out[i])) {
            error = "transform cut short";
            return false;
        }
        if (!std::isfinite(out[i])) {
            error = std::string("transform ") + what + " not finite";
            return false;
        }
    }
    return true;
}

} // namespace

void tVX9NetworkPieceTransform::Write(cIKWOStream& stream) const {
    stream.SetUint8(flags);
    if (flags & kFlagRotation)
        for (float v : rotation)
            stream.SetFloat32(v);
    if (flags & kFlagTranslation)
        for (float v : translation)
            stream.SetFloat32(v);
    if (flags & kFlagScale)
        stream.SetFloat32(scale);
}

bool tVX9NetworkPieceTransform::Read(cIKWIStream& stream, std::string& error) {
    tVX9NetworkPieceTransform t;
    t.changes = changes;
    if (!stream.GetUint8(t.flags)) {
        error = "transform cut short";
        return false;
    }
    if ((t.flags & kFlagRotation) && !ReadFloats(stream, t.rotation, 9, "rotation", error))
        return false;
    if ((t.flags & kFlagTranslation) && !ReadFloats(stream, t.translation, 3, "translation", error))
        return false;
    if ((t.flags & kFlagScale) && !ReadFloats(stream, &t.scale, 1, "scale", error))
        return false;
    *this = t;
    return true;
}

bool tVX9NetworkPieceTransform::ReadLegacy(cIKWIStream& stream, std::string& error) {
    tVX9NetworkPieceTransform t;
    uint32 changes32 = 0;
    if (!ReadFloats(stream, t.rotation, 9, "rotation", error) ||
        !ReadFloats(stream, t.translation, 3, "translation", error) || !ReadFloats(stream, &t.scale, 1, "scale", error))
        return false;
    if (!stream.GetUint32(changes32)) {
        error = "transform cut short";
        return false;
    }
    t.changes = static_cast<uint8>(changes32);
    t.flags = kFlagRotation | kFlagTranslation | (t.scale != 1.0f ? kFlagScale : 0);
    *this = t;
    return true;
}
