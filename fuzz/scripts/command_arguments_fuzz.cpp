// Arbitrary values as a command's arguments, as scripts (doubles, booleans, texts), the console and
// the text-command port (texts) give them: every integer reader of the command sets must take a
// value only where its type holds it, and the readers must agree with each other.
//
// The input is a run of arguments, each a kind byte and its value: 'd' eight bytes of a double,
// 'f' four of a float, 'i' eight of a signed 64-bit integer, 'u' eight of an unsigned one, 'b' one
// byte of a boolean, anything else a text of as many bytes as the kind byte's low five bits say.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/fuzz_byte_reader.h"
#include "framework/commands/kw_command_arguments.h"
#include "framework/commands/kw_command_parameter_set.h"
#include "ground/auto_ref_count.h"
#include "util/data/jn_variant.h"
#include "util/text/jn_string.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

constexpr uint32 kMaxArguments = 8;

void CheckArgument(const cKWCommandArguments& args, uint32 i) {
    int32 s = 0, cs = 0;
    uint32 u = 0, cu = 0, b = 0, cb = 0;
    const bool readS = args.ReadSint32(i, s);
    const bool readU = args.ReadUint32(i, u);
    const bool readB = args.ReadBits32(i, b);
    const bool checkedS = args.CheckedSint32(i, cs);
    const bool checkedU = args.CheckedUint32(i, cu);
    const bool checkedB = args.CheckedBits32(i, cb);
    // A value the strict reader takes, the checked reader takes the same; what the wider range of
    // bits refuses, no narrower reader takes.
    if (readS)
        Require(checkedS && cs == s && readB && b == static_cast<uint32>(s));
    if (readU)
        Require(checkedU && cu == u && readB && b == u);
    if (readB)
        Require(checkedB && cb == b);
    if (!checkedB)
        Require(!checkedS && !checkedU);
    // A number a script gives: taken exactly when it is finite and its integer part fits.
    const cIKWVariant* v = args.Input().GetParameter(i);
    if (v && v->GetType() == tagJNVariant::Float64) {
        const double d = v->GetValFloat64();
        const double whole = std::trunc(d);
        Require(readS == (std::isfinite(d) && whole >= -2147483648.0 && whole <= 2147483647.0));
        Require(readU == (std::isfinite(d) && whole >= 0.0 && whole <= 4294967295.0));
        if (readS)
            Require(static_cast<double>(s) == whole);
        if (readU)
            Require(static_cast<double>(u) == whole);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzbytes::Reader in{data, size};
    cJNAutoRefCount<cKWCommandParameterSet> input(new cKWCommandParameterSet);
    cJNAutoRefCount<cKWCommandParameterSet> output(new cKWCommandParameterSet);
    uint32 count = 0;
    while (in.size > 0 && count < kMaxArguments) {
        const uint8 kind = in.Get<uint8>();
        cJNVariant value;
        switch (kind) {
        case 'd':
            value.SetValFloat64(in.Get<double>());
            break;
        case 'f':
            value.SetValFloat32(in.Get<float>());
            break;
        case 'i':
            value.SetValSint64(in.Get<int64_t>());
            break;
        case 'u':
            value.SetValUint64(in.Get<uint64_t>());
            break;
        case 'b':
            value.SetValBool(in.Get<uint8>() != 0);
            break;
        default: {
            const size_t length = std::min<size_t>(kind & 0x1F, in.size);
            value.SetValString(cJNString(reinterpret_cast<const char*>(in.data), static_cast<uint32>(length)));
            in.data += length;
            in.size -= length;
            break;
        }
        }
        input->SetParameter(count++, value);
    }
    cKWCommandArguments args(*input, *output, "fuzz");
    for (uint32 i = 0; i <= count; ++i) // one past the end: a missing argument
        CheckArgument(args, i);
    return 0;
}
