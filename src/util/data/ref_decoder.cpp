#include "util/data/ref_compression.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Bit 15 widens the size field (and the skipped field) from 3 to 4 bytes.
uint32 SizeFieldLength(uint16 signature) {
    return (signature & 0x8000) ? 4u : 3u;
}

uint32 HeaderLength(uint16 signature) {
    return 2 + SizeFieldLength(signature) * ((signature & 0x100) ? 2u : 1u);
}

bool IsRefSignature(uint16 signature) {
    return (signature & 0x7FFF) == kJNRefSignature || (signature & 0x7FFF) == kJNRefSignatureLong;
}

// ---------------------------------------------------------------------------------------------
// Decoding
//
// Most of a stream is decoded by a fast loop that trusts nothing but checks each command once, as
// a whole. While at least kFastInputSlack stream bytes are left, a command and its literals lie
// within the stream. A command is taken there only when its literals and its copy, plus kWideCopy
// bytes, fit in the output and its copy starts within the output. Bytes then move in chunks of
// kWideCopy, which may write past the command's last byte, never past the output's end: the
// commands that follow write those bytes again, properly. A command that fails the test (the end
// command, one near either end, or a bad one) goes to the checked step, which tests every field on
// its own and tells every error; then the fast loop goes on. No copy reaches farther back than
// kMaxCopyDistance, so once that much is written the loop no longer tests where copies start.
//
// Decoding waits on finding where the next command starts (one load of the command's first bytes
// and one look-up in a table of steps), on the sheer number of instructions per command, and on
// branches the processor guesses wrong, each of which costs about as much as a whole command.
// Where the processor can shuffle bytes (SSSE3), copies of up to kWideCopy bytes therefore take no
// branch at all: the chunk from the copy's start is rearranged so that a distance shorter than the
// chunk repeats its bytes, as a byte-at-a-time copy would; and the loop mostly takes two commands
// at once, finding the second's successor without waiting for another load. Elsewhere near copies
// take a branch of their own and commands come one at a time. Where the processor can also permute
// bytes across 64 (AVX-512 VBMI), the steps from every byte of a stretch of the stream are worked
// out first, and finding the next command waits only on one load of them (see "steps worked out
// ahead" below); where it has AVX2 without those permutes, the steps are worked out with byte
// arithmetic, commands found mostly two a load and read sixteen at a time (see "steps worked out
// ahead with byte arithmetic"). Every road takes and refuses the same commands and writes the same
// bytes.

constexpr uint32 kWideCopy = 16;
// The most a command and the literal chunks the fast loop reads can take: a literal run of 112 bytes
// after its one command byte; a copy command's 4 bytes and one chunk of literals are fewer.
constexpr uint32 kFastInputSlack = 1 + kJNRefMaxLiteralRun;
static_assert(4 + kWideCopy <= kFastInputSlack && kJNRefMaxLiteralRun % kWideCopy == 0);

// The four bytes at p as one big-endian word, in one load.
inline uint32 LoadCommandWord(const uint8* p) {
    uint32 w;
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        w = __builtin_bswap32(w);
    return w;
}

inline void CopyWide(uint8* to, const uint8* from) {
    uint8 chunk[kWideCopy];
    std::memcpy(chunk, from, kWideCopy);
    std::memcpy(to, chunk, kWideCopy);
}

// What a command's first byte, with the top two bits of the next (the literal count of a 3-byte copy
// command), says of it: its size and literal count, and how its copy length and distance are put
// together from its first four bytes, read as one big-endian word w:
//   length   = lengthBase + (w & lengthMask)
//   distance = distanceBase + ((w >> distanceShift) & distanceMask)
// Forms are indexed by w >> 22. A literal run has length 0 and a distance of kWideCopy, so that the
// fast loop's copy step, which moves a chunk whatever the length, reads bytes already written and
// writes only past them. The end command has a length no output holds, so the fast loop leaves it to
// the checked step.
struct cCommandForm {
    uint32 distanceBase = 0;
    uint32 distanceMask = 0;
    uint32 lengthBase = 0;
    uint8 lengthMask = 0;
    uint8 distanceShift = 0;
    uint8 size = 1;
    uint8 literals = 0;
};

constexpr cCommandForm MakeCommandForm(uint32 index) {
    const uint32 b0 = index >> 2;
    cCommandForm f;
    if (b0 < 0x80) {
        f.size = 2;
        f.literals = uint8(b0 & 3);
        f.lengthBase = ((b0 >> 2) & 7) + 3;
        f.distanceBase = ((b0 & 0x60) << 3) + 1;
        f.distanceShift = 16;
        f.distanceMask = 0xFF;
    } else if (b0 < 0xC0) {
        f.size = 3;
        f.literals = uint8(index & 3);
        f.lengthBase = (b0 & 0x3F) + 4;
        f.distanceBase = 1;
        f.distanceShift = 8;
        f.distanceMask = 0x3FFF;
    } else if (b0 < 0xE0) {
        f.size = 4;
        f.literals = uint8(b0 & 3);
        f.lengthBase = ((b0 & 0x0C) << 6) + 5;
        f.lengthMask = 0xFF;
        f.distanceBase = ((b0 & 0x10) << 12) + 1;
        f.distanceShift = 8;
        f.distanceMask = 0xFFFF;
    } else if (b0 < 0xFC) {
        f.literals = uint8(((b0 & 0x1F) + 1) * 4);
        f.distanceBase = kWideCopy;
    } else {
        // No output is 4 GiB and more long; the sums the fast loop tests are taken in size_t.
        f.literals = uint8(b0 & 3);
        f.lengthBase = 0xFFFFFFFFu;
    }
    return f;
}

constexpr auto kCommandForms = [] {
    std::array<cCommandForm, 1024> forms{};
    for (uint32 i = 0; i < 1024; ++i)
        forms[i] = MakeCommandForm(i);
    return forms;
}();

// The most literals a copy command carries (more come in literal runs, which copy nothing).
constexpr uint32 kMaxCopyLiterals = 3;
static_assert([] {
    for (const cCommandForm& form : kCommandForms)
        if (form.lengthBase != 0 && form.literals > kMaxCopyLiterals)
            return false;
    return true;
}());

// The farthest back any copy command reaches.
constexpr uint32 kMaxCopyDistance = 0x20000;
static_assert([] {
    for (const cCommandForm& form : kCommandForms)
        if (form.distanceBase + form.distanceMask > kMaxCopyDistance)
            return false;
    return true;
}());

// The bytes from one command to the next (command and literals), indexed by the command's first two
// bytes as they lie in memory (b0 | b1 << 8), less the bits that do not count (b1's low six): the
// look-up waits for one load and one mask, and the entries used lie in a few cache lines.
constexpr uint32 kStepIndexMask = 0xC0FF;
constexpr auto kCommandSteps = [] {
    std::array<uint8, kStepIndexMask + 1> steps{};
    for (uint32 i = 0; i <= kStepIndexMask; ++i) {
        const cCommandForm& form = kCommandForms[((i & 0xFF) << 2) | (i >> 14)];
        steps[i] = uint8(form.size + form.literals);
    }
    return steps;
}();

inline uint32 StepIndex(const uint8* command) {
    return (uint32(command[0]) | (uint32(command[1]) << 8)) & kStepIndexMask;
}

// For a distance below kWideCopy: the smallest multiple of it that is at least kWideCopy. Bytes
// that far back hold the same pattern, and a chunk copied from there does not overlap its target.
constexpr auto kNearStep = [] {
    std::array<uint8, kWideCopy> steps{};
    for (uint32 d = 1; d < kWideCopy; ++d)
        steps[d] = uint8((kWideCopy + d - 1) / d * d);
    return steps;
}();

// The tables the fast loop reads, in one object, so that one register reaches all of them. A near
// pattern says which byte of the chunk that starts `distance` back each byte of a copy of at most
// kWideCopy bytes repeats: below kWideCopy, byte i repeats byte i % distance; from kWideCopy on
// (entry kWideCopy) every byte is the one at its own place.
//
// A command pattern makes the whole chunk of a command of at most kWideCopy bytes with at most
// kMaxCopyLiterals literals from two chunks: its literals (bytes 0-15) and the output from where
// its copy starts, `distance` (clamped to kWideCopy) before the copy (bytes 16-31). Byte j of the
// copy repeats the byte j % distance past where the copy starts, which is one of those bytes when
// it lies before the command and one of its literals otherwise. Entry kMaxCopyLiterals + 1, for
// literal runs, picks the literals alone.
struct cRefDecodeTables {
    constexpr cRefDecodeTables() : forms(kCommandForms), steps(kCommandSteps) {
        for (uint32 d = 1; d <= kWideCopy; ++d)
            for (uint32 i = 0; i < kWideCopy; ++i)
                nearPatterns[d][i] = uint8(i % d);
        for (uint32 literals = 0; literals <= kMaxCopyLiterals + 1; ++literals)
            for (uint32 d = 1; d <= kWideCopy; ++d)
                for (uint32 k = 0; k < kWideCopy; ++k) {
                    uint32 pick = k;
                    if (literals <= kMaxCopyLiterals && k >= literals) {
                        const uint32 back = (k - literals) % d;
                        pick = literals + back >= d ? literals + back - d : kWideCopy + back;
                    }
                    commandPatterns[literals][d % kWideCopy][k] = uint8(pick);
                }
    }
    std::array<cCommandForm, 1024> forms;
    alignas(16) uint8 nearPatterns[kWideCopy + 1][kWideCopy] = {};
    // By literal count and distance; a distance of kWideCopy is entry 0.
    alignas(16) uint8 commandPatterns[kMaxCopyLiterals + 2][kWideCopy][kWideCopy] = {};
    std::array<uint8, kStepIndexMask + 1> steps;
};
inline constexpr cRefDecodeTables kRefDecodeTables;

// Appends `length` bytes that repeat the output from `distance` (at least 1) bytes back, as a
// byte-at-a-time forward copy would, in chunks: up to kWideCopy - 1 bytes past the copy are written
// too, and kWideCopy when the length is 0. The fast loop makes the common copy, one chunk from at
// least a chunk back, itself.
void CopyMatchWide(uint8* out, uint32 distance, uint32 length) {
    if (distance >= kWideCopy) {
        // Every chunk reads only bytes written before it.
        const uint8* from = out - distance;
        for (uint32 done = 0; done < std::max(length, kWideCopy); done += kWideCopy)
            CopyWide(out + done, from + done);
        return;
    }
    // The first chunk byte by byte, the rest from whole periods back.
    const uint8* from = out - distance;
    for (uint32 i = 0; i < kWideCopy; ++i)
        out[i] = from[i];
    const uint32 step = kNearStep[distance];
    for (uint32 done = kWideCopy; done < length; done += kWideCopy)
        CopyWide(out + done, out + done - step);
}

// The fast loop's copy of at most kWideCopy bytes from `distance` (at least 1) back, which writes a
// whole chunk: moved as it lies, unless the distance is short of a chunk.
struct cPlainCopy {
    // Commands are taken one at a time (see RunFastLoop).
    static constexpr bool kPairs = false;
    static void CopyChunk(const cRefDecodeTables&, uint8* out, uint32 distance, uint32 length) {
        if (distance < kWideCopy) [[unlikely]]
            CopyMatchWide(out, distance, length);
        else
            CopyWide(out, out - distance);
    }
};

#if defined(__SSE2__)

// The same copy with the chunk shuffled into place, one road for every distance. A chunk from less
// than kWideCopy back also holds bytes at and past `out`, which the pattern never picks; they lie
// within the output, which has kWideCopy bytes of room past the copy.
struct cShuffledCopy {
    static constexpr bool kPairs = true;
    __attribute__((target("ssse3"))) static void CopyChunk(const cRefDecodeTables& tables, uint8* out,
                                                           uint32 distance, uint32) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out - distance));
        const __m128i pattern = _mm_load_si128(
            reinterpret_cast<const __m128i*>(tables.nearPatterns[std::min(distance, kWideCopy)]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(chunk, pattern));
    }
};

#endif

// Appends `length` bytes that repeat the output from `distance` bytes back, writing nothing past
// them. The bytes come out as a byte-at-a-time forward copy would give them, so a distance shorter
// than the length repeats the last `distance` bytes.
inline void CopyMatch(uint8* out, uint32 distance, uint32 length) {
    const uint8* from = out - distance;
    if (distance >= length) {
        std::memcpy(out, from, length);
    } else if (distance == 1) {
        std::memset(out, *from, length);
    } else {
        // The bytes from `from` to `out` are one period of the pattern; every copied chunk doubles
        // the stretch that can be copied in one go without overlap.
        uint32 done = 0;
        uint32 span = distance;
        while (done < length) {
            const uint32 n = std::min(span, length - done);
            std::memcpy(out + done, from, n);
            done += n;
            span += n;
        }
    }
}

enum class eStep { kMore, kEnd, kBad };

// Decodes the command at `in` with every field checked on its own, writing nothing past the
// declared size.
eStep DecodeCommandChecked(const uint8*& in, const uint8* inEnd, uint8*& out, uint8* outStart,
                           uint8* outEnd) {
    if (in == inEnd)
        return eStep::kBad; // no end command
    const uint32 b0 = *in;
    uint32 literals;
    uint32 length = 0;
    uint32 distance = 0;
    bool last = false;
    if (b0 < 0x80) {
        if (inEnd - in < 2)
            return eStep::kBad;
        literals = b0 & 3;
        length = ((b0 >> 2) & 7) + 3;
        distance = (((b0 & 0x60) << 3) | in[1]) + 1;
        in += 2;
    } else if (b0 < 0xC0) {
        if (inEnd - in < 3)
            return eStep::kBad;
        literals = in[1] >> 6;
        length = (b0 & 0x3F) + 4;
        distance = (((in[1] & 0x3Fu) << 8) | in[2]) + 1;
        in += 3;
    } else if (b0 < 0xE0) {
        if (inEnd - in < 4)
            return eStep::kBad;
        literals = b0 & 3;
        length = (((b0 & 0x0C) << 6) | in[3]) + 5;
        distance = (((b0 & 0x10) << 12) | (uint32(in[1]) << 8) | in[2]) + 1;
        in += 4;
    } else if (b0 < 0xFC) {
        literals = ((b0 & 0x1F) + 1) * 4;
        in += 1;
    } else {
        literals = b0 & 3;
        last = true;
        in += 1;
    }

    if (literals > 0) {
        if (uint32(inEnd - in) < literals || uint32(outEnd - out) < literals)
            return eStep::kBad;
        std::memcpy(out, in, literals);
        in += literals;
        out += literals;
    }
    if (last)
        return eStep::kEnd;
    if (length > 0) {
        if (distance > uint32(out - outStart) || length > uint32(outEnd - out))
            return eStep::kBad;
        CopyMatch(out, distance, length);
        out += length;
    }
    return eStep::kMore;
}

// The fields of the command at `in`, whose first four bytes are w (big-endian).
struct cFastCommand {
    const uint8* from; // its literals
    uint32 literals;
    uint32 length;
    uint32 distance;
    size_t bytes; // its literals and its copy
};

// Reads the command at `in` (first four bytes w) and tells whether it passes the fast loop's test:
// it ends by `posLimit`, which leaves kWideCopy bytes of room in the output, and, while kNearStart,
// starts its copy within what is written (pos bytes).
template <bool kNearStart>
[[gnu::always_inline]] inline bool PassesFastTest(const cRefDecodeTables& tables, const uint8* in, uint32 w,
                                                  size_t pos, size_t posLimit, cFastCommand& c) {
    const cCommandForm& form = tables.forms[w >> 22];
    c.literals = form.literals;
    c.length = form.lengthBase + (w & form.lengthMask);
    c.distance = form.distanceBase + ((w >> form.distanceShift) & form.distanceMask);
    c.bytes = c.literals + size_t(c.length);
    if (pos + c.bytes > posLimit)
        return false;
    if (kNearStart && pos + c.literals < c.distance)
        return false;
    c.from = in + form.size;
    return true;
}

// Runs the command at `in` (first four bytes w) when it passes the fast loop's test; `in` then
// moves on to `next`, the command after it. False, with nothing done, when it does not pass.
template <class tCopy, bool kNearStart>
[[gnu::always_inline]] inline bool RunCommand(const cRefDecodeTables& tables, const uint8*& in, uint32 w,
                                              const uint8* next, uint8* outStart, size_t& pos,
                                              size_t posLimit) {
    cFastCommand c;
    if (!PassesFastTest<kNearStart>(tables, in, w, pos, posLimit, c))
        return false;
    const uint8* const from = c.from;
    const uint32 literals = c.literals;
    const uint32 length = c.length;
    const uint32 distance = c.distance;
    const size_t bytes = c.bytes;
    uint8* const out = outStart + pos;
    CopyWide(out, from);
    // A literal run longer than a chunk, or a copy that may be: copies take at least 3 bytes and
    // literal runs have none, so this is all the test there is.
    if (bytes > kWideCopy) [[unlikely]] {
        for (uint32 done = kWideCopy; done < literals; done += kWideCopy)
            CopyWide(out + done, from + done);
        CopyMatchWide(out + literals, distance, length);
    } else {
        tCopy::CopyChunk(tables, out + literals, distance, length);
    }
    pos += bytes;
    in = next;
    return true;
}

// The most bytes from one command to the next for which the fast loop finds the command after next
// in the eight bytes it loads at the first: the next one's first two bytes must be among them.
constexpr uint32 kPairedStep = 6;

// Runs commands from `in` while they pass RunCommand's test. Where the next command starts waits on
// a load and a look-up; when it lies within the first command's eight bytes, the one after it is
// found from those bytes by a shift, without waiting for another load (tCopy::kPairs). The test of
// whether it does is a branch the processor guesses wrong where long literal runs are common; on
// the plain road, where near copies take a branch of their own, that costs more than pairs save on
// such streams, and commands are taken one at a time.
template <class tCopy, bool kNearStart>
[[gnu::always_inline]] inline void RunFastLoop(const uint8*& inRef, const uint8* inFastEnd, uint8* outStart,
                                               size_t& posRef, size_t posLimit) {
    const cRefDecodeTables& tables = kRefDecodeTables;
    const uint8* in = inRef;
    size_t pos = posRef;
    while (in < inFastEnd) {
        if constexpr (!tCopy::kPairs) {
            // One load for the step and the command's word.
            uint32 raw;
            std::memcpy(&raw, in, 4);
            uint32 stepIndex = raw & kStepIndexMask;
            uint32 word = __builtin_bswap32(raw);
            if constexpr (std::endian::native == std::endian::big) {
                stepIndex = StepIndex(in);
                word = raw;
            }
            if (!RunCommand<tCopy, kNearStart>(tables, in, word, in + tables.steps[stepIndex], outStart, pos,
                                               posLimit))
                break;
            continue;
        }
        uint64 head;
        std::memcpy(&head, in, 8);
        if constexpr (std::endian::native == std::endian::big)
            head = __builtin_bswap64(head);
        const uint32 first = tables.steps[head & kStepIndexMask];
        const uint8* const second = in + first;
        const uint32 firstWord = __builtin_bswap32(uint32(head));
        if (first <= kPairedStep) [[likely]] {
            const uint8* const next = second + tables.steps[(head >> (8 * first)) & kStepIndexMask];
            const uint32 secondWord = LoadCommandWord(second);
            if (!RunCommand<tCopy, kNearStart>(tables, in, firstWord, second, outStart, pos, posLimit) ||
                !RunCommand<tCopy, kNearStart>(tables, in, secondWord, next, outStart, pos, posLimit))
                break;
        } else if (!RunCommand<tCopy, kNearStart>(tables, in, firstWord, second, outStart, pos, posLimit)) {
            break;
        }
    }
    inRef = in;
    posRef = pos;
}

// Decodes the commands from `in` (the stream ends at inEnd) into the `size` bytes at outStart, up to
// and with the end command; `pos` receives the bytes written. False when a command is bad or the
// stream ends first. tFastLoops::Run<kNearStart> runs commands while they pass the fast loop's test
// and start where at least kInputSlack stream bytes are left; the checked step takes the one after.
template <uint32 kInputSlack, class tFastLoops>
[[gnu::always_inline]] inline bool DecodeCommandsWith(const uint8*& in, const uint8* inEnd, uint8* outStart,
                                                      size_t size, size_t& pos) {
    const uint8* const inFastEnd = size_t(inEnd - in) >= kInputSlack ? inEnd - (kInputSlack - 1) : in;
    const size_t posFastEnd = size >= kWideCopy ? size - kWideCopy : 0;
    const size_t posNearEnd = std::min<size_t>(posFastEnd, kMaxCopyDistance);
    pos = 0;
    for (;;) {
        // Commands that would end past posNearEnd fall to the checked step, and so the loop that
        // no longer tests distances starts past it.
        if (pos < kMaxCopyDistance)
            tFastLoops::template Run<true>(in, inFastEnd, outStart, pos, posNearEnd);
        else
            tFastLoops::template Run<false>(in, inFastEnd, outStart, pos, posFastEnd);
        uint8* out = outStart + pos;
        const eStep step = DecodeCommandChecked(in, inEnd, out, outStart, outStart + size);
        pos = size_t(out - outStart);
        if (step != eStep::kMore)
            return step == eStep::kEnd;
    }
}

template <class tCopy> struct cFastLoops {
    template <bool kNearStart>
    [[gnu::always_inline]] static void Run(const uint8*& in, const uint8* inFastEnd, uint8* outStart,
                                           size_t& pos, size_t posLimit) {
        RunFastLoop<tCopy, kNearStart>(in, inFastEnd, outStart, pos, posLimit);
    }
};

// The fast loop runs while at least kFastInputSlack stream bytes are left after the second of two
// commands it takes at once.
template <class tCopy>
[[gnu::always_inline]] inline bool DecodeCommands(const uint8*& in, const uint8* inEnd, uint8* outStart,
                                                  size_t size, size_t& pos) {
    return DecodeCommandsWith<kFastInputSlack + kPairedStep, cFastLoops<tCopy>>(in, inEnd, outStart, size,
                                                                                pos);
}

bool DecodeCommandsPlain(const uint8*& in, const uint8* inEnd, uint8* outStart, size_t size, size_t& pos) {
    return DecodeCommands<cPlainCopy>(in, inEnd, outStart, size, pos);
}

#if defined(__SSE2__)
__attribute__((target("ssse3"))) bool DecodeCommandsShuffled(const uint8*& in, const uint8* inEnd,
                                                             uint8* outStart, size_t size, size_t& pos) {
    return DecodeCommands<cShuffledCopy>(in, inEnd, outStart, size, pos);
}

// ---------------------------------------------------------------------------------------------
// The road with byte permutes: steps worked out ahead
//
// RunFastLoop waits, from one command (or pair) to the next, on a load of the command's bytes and
// then a look-up of its step. This road first works out, for a stretch of up to kStretch stream
// bytes, the step that a command starting at each of its bytes would take, 64 bytes at once (two
// byte permutes over a 256-entry table, AVX-512 VBMI).
//
// Commands are then taken in groups of up to kGroup, all of which start within a window of kWindow
// stream bytes: the starts of a group are found from the window's steps with byte permutes, a few
// for all of them (WalkGroup); then all of them are read and tested at once in the lanes of one
// register (ReadGroup), and last their bytes are moved, with every address worked out (RunGroup).
// Work per command is about half of taking one at a time, and no step waits on the one before it:
// while one group's bytes move, the next group is read and the one after it found, each from what
// the step before worked out a round earlier. A group tests and moves exactly the commands
// RunCommand would take, in the same order; where one does not pass, the group stops short of it,
// and the checked step takes it as on the other roads. A command of at most a chunk is one store:
// its literals and the start of its copy are picked from two chunks, one of literals and one from
// where the copy starts, by a pattern for its literal count and distance, which repeats the bytes of
// a copy that overlaps its own as a byte-at-a-time copy would. A stretch of mostly long literal
// runs, which groups do not speed up, is taken a command at a time; so is the rare command that
// moves more than a chunk, kept out of line.

#define JN_REF_PERMUTE_TARGET __attribute__((target("ssse3,avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

constexpr uint32 kStretch = 4096;
constexpr uint32 kStepBlock = 64;
// The steps of a block read kStepBlock + 1 bytes from it; a block starts before inFastEnd.
static_assert(kStretch % kStepBlock == 0 && kStepBlock + 1 <= kFastInputSlack);

// The step from a command to the next by its first byte, literals included, except the literals of
// a 3-byte copy (first byte 0x80-0xBF), which are the top two bits of its second byte.
constexpr auto kFirstByteSteps = [] {
    std::array<uint8, 256> steps{};
    for (uint32 b = 0; b < 256; ++b) {
        const cCommandForm& form = kCommandForms[b << 2];
        steps[b] = uint8(form.size + (b >= 0x80 && b < 0xC0 ? 0 : form.literals));
    }
    return steps;
}();

// Writes the steps from a command at each of the kStepBlock bytes at `block` to the next.
JN_REF_PERMUTE_TARGET inline void WriteBlockSteps(const uint8* block, uint8* steps) {
    const uint8* const table = kFirstByteSteps.data();
    const __m512i bytes = _mm512_loadu_si512(block);
    const __m512i seconds = _mm512_loadu_si512(block + 1);
    // Two permutes pick from the table's lower and upper half by the byte's low seven bits; its top
    // bit chooses between them.
    const __m512i lower =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(table), bytes, _mm512_loadu_si512(table + 64));
    const __m512i upper =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(table + 128), bytes, _mm512_loadu_si512(table + 192));
    const __m512i step = _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), lower, upper);
    const __mmask64 threeByte = _mm512_cmpeq_epi8_mask(_mm512_and_si512(bytes, _mm512_set1_epi8(char(0xC0))),
                                                       _mm512_set1_epi8(char(0x80)));
    const __m512i secondLiterals = _mm512_and_si512(_mm512_srli_epi16(seconds, 6), _mm512_set1_epi8(3));
    _mm512_store_si512(steps, _mm512_mask_add_epi8(step, threeByte, step, secondLiterals));
}

// The rest of a command whose literals and copy take more than one chunk, of which the first chunk
// of literals is written. Literals move 32 bytes at a time while that writes no more than kWideCopy
// past them (and so reads no further than the fast loop allows), the last few in one chunk; the
// copy as CopyMatchWide makes it. (It takes AVX2 alone, so that the AVX2 road runs it too.)
[[gnu::noinline]] __attribute__((target("avx2"))) void RunLongCommand(uint8* out, const uint8* from,
                                                                      uint32 literals, uint32 distance,
                                                                      uint32 length) {
    uint32 done = kWideCopy;
    for (; done + kWideCopy <= literals; done += 2 * kWideCopy)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + done)));
    if (done < literals)
        CopyWide(out + done, from + done);
    CopyMatchWide(out + literals, distance, length);
}

// Runs the command at `command` when it passes RunCommand's test, as RunCommand does.
template <bool kNearStart>
[[gnu::always_inline]] JN_REF_PERMUTE_TARGET inline bool
RunSteppedCommand(const cRefDecodeTables& tables, const uint8* command, uint8* outStart, size_t& pos,
                  size_t posLimit) {
    const uint32 w = LoadCommandWord(command);
    const cCommandForm& form = tables.forms[w >> 22];
    const uint32 literals = form.literals;
    const uint32 length = form.lengthBase + (w & form.lengthMask);
    const uint32 distance = form.distanceBase + ((w >> form.distanceShift) & form.distanceMask);
    const size_t bytes = literals + size_t(length);
    const size_t copyAt = pos + literals;
    if (pos + bytes > posLimit)
        return false;
    if (kNearStart && copyAt < distance)
        return false;
    const uint8* const from = command + form.size;
    uint8* const out = outStart + pos;
    CopyWide(out, from);
    if (bytes > kWideCopy) [[unlikely]] {
        RunLongCommand(out, from, literals, distance, length);
    } else {
        const __m128i chunk =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(outStart + (copyAt - distance)));
        const uint8* const pattern = tables.nearPatterns[distance < kWideCopy ? distance : kWideCopy];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outStart + copyAt),
                         _mm_shuffle_epi8(chunk, _mm_load_si128(reinterpret_cast<const __m128i*>(pattern))));
    }
    pos += bytes;
    return true;
}

// The most commands taken side by side.
constexpr uint32 kGroup = 16;

// A stretch whose first kGroup commands take more than this many bytes each, on average, is run
// one command at a time.
constexpr uint32 kSparseStep = 24;

// Where the command after the one at `command` starts, from the look-up table.
inline uint32 CommandStep(const uint8* command) {
    return kRefDecodeTables.steps[StepIndex(command)];
}

// Why RunStretchSparse stopped.
enum class eSparseStop { kStretchEnd, kFailed, kDense };

// Runs the commands of a stretch of `length` bytes one at a time, while they pass RunCommand's
// test and kGroup of them in a row take more than kSparseStep bytes each, on average; their steps
// come from the look-up table, as they are not worked out ahead for the stretch. `at` receives
// where it stopped (from the stretch): at the command that does not pass, after kGroup commands
// that take fewer bytes, or past the stretch's end.
template <bool kNearStart>
[[gnu::noinline]] JN_REF_PERMUTE_TARGET eSparseStop RunStretchSparse(const uint8* stretch, uint32 length,
                                                                     uint8* outStart, size_t& posRef,
                                                                     size_t posLimit, uint32& atRef) {
    size_t pos = posRef;
    uint32 at = 0;
    uint32 checkedAt = 0;
    uint32 run = 0;
    eSparseStop stop = eSparseStop::kStretchEnd;
    do {
        const uint32 step = CommandStep(stretch + at);
        if (!RunSteppedCommand<kNearStart>(kRefDecodeTables, stretch + at, outStart, pos, posLimit))
            [[unlikely]] {
            stop = eSparseStop::kFailed;
            break;
        }
        at += step;
        if (++run == kGroup) {
            if (at - checkedAt <= kGroup * kSparseStep && at < length) {
                stop = eSparseStop::kDense;
                break;
            }
            run = 0;
            checkedAt = at;
        }
    } while (at < length);
    posRef = pos;
    atRef = at;
    return stop;
}

// v in every 32-bit lane.
JN_REF_PERMUTE_TARGET inline __m512i Lanes(uint32 v) {
    return _mm512_set1_epi32(int32(v));
}

// A group of commands, read and tested side by side: what the commands are and where their bytes
// go, from the group's first output byte.
// How far back from its own bytes a literal run reads the output chunk it does not use.
constexpr uint32 kRunChunkBack = 1536;
struct alignas(64) cCommandGroup {
    uint32 literalsFrom[kGroup]; // from the stretch
    uint32 outAt[kGroup];
    int32 copyFrom[kGroup];
    uint32 pattern[kGroup]; // the command pattern's offset in the tables
    uint32 literals[kGroup];
    uint32 lengths[kGroup];
    uint32 distances[kGroup];
};

// Where the commands of a group start in a stretch: up to kGroup, all within kWindow - 4 bytes of
// the first, so that their first four bytes lie in the kWindow stream bytes there.
constexpr uint32 kWindow = 2 * kStepBlock;
struct cGroupWalk {
    __m512i starts;  // offsets from the stretch, the first `count` of them the group's
    __m128i at;      // the same from the first, in bytes
    __mmask16 lanes; // the group's: the first `count`
    uint32 first;
    uint32 count;
    uint32 next; // where the command after the group starts
};

// Finds the group that starts at `first` from the steps of the kWindow bytes there, in a stretch of
// `length` bytes whose steps are at `steps`, followed by at least kWindow + kFastInputSlack zero
// steps. The steps of the window are turned into where the next command starts from each of its
// bytes, and those into where the 2nd, 4th and 8th command after it start, by byte permutes; the
// starts of 16 commands are then four permutes away from the first. A start past the window counts
// as its last byte, kWindow - 1, which leads nowhere else.
JN_REF_PERMUTE_TARGET inline cGroupWalk WalkGroup(const uint8* steps, uint32 first, uint32 length) {
    static_assert(kGroup == 16 && kWindow == 128);
    cGroupWalk walk;
    walk.first = first;
    if (first >= length) [[unlikely]] {
        walk.starts = Lanes(first);
        walk.at = _mm_setzero_si128();
        walk.lanes = 0;
        walk.count = 0;
        walk.next = first;
        return walk;
    }
    const __m512i offsets =
        _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
                        42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22,
                        21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i last = _mm512_set1_epi8(char(kWindow - 1));
    // Where the next command starts from each byte of the window's lower and upper half: at most
    // 127 + 113, then capped.
    const __m512i lowerNext = _mm512_add_epi8(_mm512_loadu_si512(steps + first), offsets);
    const __m512i upperNext = _mm512_add_epi8(_mm512_loadu_si512(steps + first + kStepBlock),
                                              _mm512_add_epi8(offsets, _mm512_set1_epi8(char(kStepBlock))));
    __m512i lower = _mm512_min_epu8(lowerNext, last);
    __m512i upper = _mm512_min_epu8(upperNext, last);
    // Lane i of `at` goes to the start of command i, taking the steps of 1, 2, 4 and 8 commands
    // by the bits of i.
    __m512i at = _mm512_mask2_permutex2var_epi8(lower, _mm512_setzero_si512(), 0xAAAA, upper);
    for (const __mmask64 lanes : {__mmask64(0xCCCC), __mmask64(0xF0F0), __mmask64(0xFF00)}) {
        const __m512i lower2 = _mm512_permutex2var_epi8(lower, lower, upper);
        upper = _mm512_permutex2var_epi8(lower, upper, upper);
        lower = lower2;
        at = _mm512_mask2_permutex2var_epi8(lower, at, lanes, upper);
    }
    walk.at = _mm512_castsi512_si128(at);
    walk.starts = _mm512_add_epi32(_mm512_cvtepu8_epi32(walk.at), Lanes(first));
    // The group: the starts within the window's first kWindow - 4 bytes and the stretch. They rise
    // until they leave either, and the first is in both.
    const uint32 limit = std::min(length - first, kWindow - 3);
    walk.lanes = _mm_cmplt_epu8_mask(walk.at, _mm_set1_epi8(char(limit)));
    walk.count = uint32(std::popcount(uint32(walk.lanes)));
    // Where the command after each starts, from the first.
    const __m128i after = _mm512_castsi512_si128(_mm512_permutex2var_epi8(lowerNext, at, upperNext));
    if (walk.count == kGroup) [[likely]]
        walk.next = first + uint32(_mm_extract_epi8(after, kGroup - 1));
    else
        walk.next =
            first +
            (uint32(_mm_cvtsi128_si32(_mm_shuffle_epi8(after, _mm_set1_epi8(char(walk.count - 1))))) & 0xFF);
    return walk;
}

// How ReadGroup takes a command's fields from its first four bytes, read as one big-endian word w,
// by its form f = w >> 29 (0-3: 2-byte copies, 4-5: 3-byte, 6: 4-byte, 7: literal runs and the end
// command, whose fields do not count): each byte of a lane picks the 8 bits of w from a bit offset
// (a multishift, whose offsets count in the lane's 64-bit half: entry f + 8 serves the upper lane),
// then is masked, and a base is added. A lane of lengths holds the copy length in its low 16 bits
// and the literal count above; a lane of distances the distance less 1.
struct cGroupFields {
    static constexpr uint32 Picks(uint32 b0, uint32 b1, uint32 b2, uint32 b3) {
        return b0 | b1 << 8 | b2 << 16 | b3 << 24;
    }
    constexpr cGroupFields() {
        // Length: b0 bits 2-4, b0 bits 0-5, b3 and b0 bits 2-3. Literals: b0 bits 0-1, b1 bits
        // 6-7, b0 bits 0-1, 4 * (b0 bits 0-4 + 1).
        const uint32 lengthPick[4] = {Picks(26, 0, 24, 0), Picks(24, 0, 22, 0), Picks(0, 26, 24, 0),
                                      Picks(0, 0, 22, 0)};
        const uint32 lengthMask[4] = {0x00030007, 0x0003003F, 0x000303FF, 0x007C0000};
        const uint32 lengthBase[4] = {3, 4, 5, 0x00040000};
        // Distance: b1 and b0 bits 5-6; b2 and b1 bits 0-5; b2, b1 and b0 bit 4.
        const uint32 distancePick[4] = {Picks(16, 29, 0, 0), Picks(8, 16, 0, 0), Picks(8, 16, 28, 0), 0};
        const uint32 distanceMask[4] = {0x3FF, 0x3FFF, 0x1FFFF, 0};
        const uint32 size[4] = {2, 3, 4, 1};
        for (uint32 f = 0; f < 16; ++f) {
            const uint32 kind = (f & 7) < 4 ? 0 : (f & 7) < 6 ? 1 : (f & 7) - 4;
            const uint32 upper = f >= 8 ? 0x20202020 : 0;
            lengthPicks[f] = lengthPick[kind] + upper;
            lengthMasks[f] = lengthMask[kind];
            lengthBases[f] = lengthBase[kind];
            distancePicks[f] = distancePick[kind] + upper;
            distanceMasks[f] = distanceMask[kind];
            sizes[f] = size[kind];
        }
    }
    alignas(64) uint32 lengthPicks[16] = {};
    alignas(64) uint32 lengthMasks[16] = {};
    alignas(64) uint32 lengthBases[16] = {};
    alignas(64) uint32 distancePicks[16] = {};
    alignas(64) uint32 distanceMasks[16] = {};
    alignas(64) uint32 sizes[16] = {};
};
inline constexpr cGroupFields kGroupFields;

// Entry pick[i] of the 16 `entries` in each lane i.
JN_REF_PERMUTE_TARGET inline __m512i TableLanes(__m512i pick, const uint32* entries) {
    return _mm512_permutexvar_epi32(pick, _mm512_load_si512(entries));
}

// What ReadGroup tells of a group.
struct cGroupRead {
    uint32 count;    // the group's commands
    uint32 passed;   // of those, how many pass the fast loop's test before the first that does not
    uint32 bytes;    // the bytes the passed commands write
    uint32 longOnes; // the passed commands that move more than a chunk
    uint32 next;     // where the command after the passed ones starts (from the stretch)
};

// Reads the commands of the group `walk` found and tests them as RunCommand does, with the first at
// output position `pos` and the limit at posLimit (> pos). The stream's bytes up to `pickEnd` (from
// the stretch) may be read.
template <bool kNearStart>
[[gnu::always_inline]] JN_REF_PERMUTE_TARGET inline cGroupRead
ReadGroup(const uint8* stretch, uint32 pickEnd, const cGroupWalk& walk, size_t pos, size_t posLimit,
          cCommandGroup& group) {
    cGroupRead read;
    const __m512i starts = walk.starts;
    read.count = walk.count;
    const __mmask16 valid = walk.lanes;
    // The commands' first four bytes as big-endian words: picked from the window of the stream at
    // the first command, or gathered where the stream ends within it.
    __m512i w;
    const uint32 first = walk.first;
    if (first + kWindow <= pickEnd) [[likely]] {
        const uint8* const window = stretch + first;
        // Each lane's offset from the first (below kWindow - 3) in each of its bytes, the first byte
        // of the command in the top one.
        const __m512i spread = _mm512_set_epi32(
            0x0F0F0F0F, 0x0E0E0E0E, 0x0D0D0D0D, 0x0C0C0C0C, 0x0B0B0B0B, 0x0A0A0A0A, 0x09090909, 0x08080808,
            0x07070707, 0x06060606, 0x05050505, 0x04040404, 0x03030303, 0x02020202, 0x01010101, 0);
        const __m512i offsets = _mm512_permutexvar_epi8(spread, _mm512_castsi128_si512(walk.at));
        w = _mm512_permutex2var_epi8(_mm512_loadu_si512(window), _mm512_add_epi8(offsets, Lanes(0x00010203)),
                                     _mm512_loadu_si512(window + kStepBlock));
    } else {
        const __m512i raw = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, starts, stretch, 1);
        const __m512i reverse = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
        w = _mm512_shuffle_epi8(raw, reverse);
    }
    // 2-byte copies (first byte below 0x80), 3-byte (0x80-0xBF), 4-byte (0xC0-0xDF), literal runs
    // (0xE0-0xFB) and the end command.
    const __mmask16 end = _mm512_mask_cmpge_epu32_mask(valid, w, Lanes(0xFC000000u));
    const __mmask16 run = _kandn_mask16(end, _mm512_cmpge_epu32_mask(w, Lanes(0xE0000000u)));
    // The fields by the form (the first byte's top three bits; see kGroupFields).
    const __m512i pick = _mm512_or_si512(_mm512_srli_epi32(w, 29),
                                         _mm512_set_epi32(8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0));
    const cGroupFields& fields = kGroupFields;
    const __m512i lengthAndLiterals = _mm512_add_epi32(
        _mm512_and_si512(_mm512_multishift_epi64_epi8(TableLanes(pick, fields.lengthPicks), w),
                         TableLanes(pick, fields.lengthMasks)),
        TableLanes(pick, fields.lengthBases));
    const __m512i literals = _mm512_srli_epi32(lengthAndLiterals, 16);
    const __m512i length = _mm512_and_si512(lengthAndLiterals, Lanes(0xFFFF));
    // A literal run copies nothing from kWideCopy back, as in kCommandForms.
    const __m512i distance = _mm512_mask_mov_epi32(
        _mm512_add_epi32(
            _mm512_and_si512(_mm512_multishift_epi64_epi8(TableLanes(pick, fields.distancePicks), w),
                             TableLanes(pick, fields.distanceMasks)),
            Lanes(1)),
        run, Lanes(kWideCopy));
    const __m512i size = TableLanes(pick, fields.sizes);

    // Output offsets: the sums of the bytes of the commands up to each.
    const __m512i bytes = _mm512_add_epi32(literals, length);
    const __m512i zero = _mm512_setzero_si512();
    __m512i ends = _mm512_maskz_mov_epi32(valid, bytes);
    ends = _mm512_add_epi32(ends, _mm512_alignr_epi32(ends, zero, 15));
    ends = _mm512_add_epi32(ends, _mm512_alignr_epi32(ends, zero, 14));
    ends = _mm512_add_epi32(ends, _mm512_alignr_epi32(ends, zero, 12));
    ends = _mm512_add_epi32(ends, _mm512_alignr_epi32(ends, zero, 8));
    const __m512i outAt = _mm512_sub_epi32(ends, bytes);
    const __m512i copyAt = _mm512_add_epi32(outAt, literals);

    // Mostly the whole group passes, which a few sums that do not depend on `pos` tell: the bytes of
    // all of it, and how far back its copies reach beyond what the group writes before them.
    const uint32 total = uint32(_mm_extract_epi32(_mm512_extracti32x4_epi32(ends, 3), 3));
    __mmask16 nearFails = 0;
    if constexpr (kNearStart)
        nearFails =
            _mm512_mask_cmplt_epu32_mask(valid, _mm512_add_epi32(copyAt, Lanes(uint32(pos))), distance);
    __mmask16 passedLanes = valid;
    if (end == 0 && nearFails == 0 && total <= posLimit - pos) [[likely]] {
        read.passed = read.count;
        read.bytes = total;
        read.next = walk.next;
    } else {
        // No command holds 4 GiB; a sum past the room or an end command fails, and so does every
        // later one.
        const uint32 room = uint32(std::min<size_t>(posLimit - pos, 0xFFFFFFFFu));
        const __mmask16 fails = end | nearFails | _mm512_mask_cmpgt_epu32_mask(valid, ends, Lanes(room));
        read.passed = uint32(std::countr_zero(uint32(fails) | (1u << read.count)));
        passedLanes = __mmask16((1u << read.passed) - 1);
        read.bytes =
            read.passed == 0
                ? 0
                : uint32(_mm512_cvtsi512_si32(_mm512_permutexvar_epi32(Lanes(read.passed - 1), ends)));
        read.next = read.passed == read.count
                        ? walk.next
                        : uint32(_mm512_cvtsi512_si32(_mm512_permutexvar_epi32(Lanes(read.passed), starts)));
    }
    read.longOnes = uint32(_mm512_mask_cmpgt_epu32_mask(passedLanes, bytes, Lanes(kWideCopy)));
    _mm512_store_si512(group.literalsFrom, _mm512_add_epi32(starts, size));
    _mm512_store_si512(group.outAt, outAt);
    // A literal run reads a chunk of the output too, whose bytes it does not pick: from well before
    // what the last commands wrote, so that the load waits for no store.
    __m512i runFrom = _mm512_sub_epi32(outAt, Lanes(kRunChunkBack));
    if constexpr (kNearStart)
        runFrom = _mm512_mask_mov_epi32(
            runFrom,
            _mm512_cmplt_epu32_mask(_mm512_add_epi32(outAt, Lanes(uint32(pos))), Lanes(kRunChunkBack)),
            outAt);
    _mm512_store_si512(group.copyFrom,
                       _mm512_mask_mov_epi32(_mm512_sub_epi32(copyAt, distance), run, runFrom));
    // Literal runs take the pattern of kMaxCopyLiterals + 1 literals, which picks only literals.
    static_assert(sizeof(cRefDecodeTables::commandPatterns[0]) == 256 && kWideCopy == 16);
    const __m512i patternBlock =
        _mm512_slli_epi32(_mm512_min_epu32(literals, Lanes(kMaxCopyLiterals + 1)), 8);
    const __m512i patternRow = _mm512_slli_epi32(_mm512_min_epu32(distance, Lanes(kWideCopy)), 4);
    // The block or the row, less the row's bit 8 (a distance of kWideCopy).
    _mm512_store_si512(
        group.pattern,
        _mm512_add_epi32(_mm512_ternarylogic_epi32(patternBlock, patternRow, Lanes(0xF0), 0xF8),
                         Lanes(uint32(offsetof(cRefDecodeTables, commandPatterns)))));
    if (read.longOnes != 0) [[unlikely]] {
        _mm512_store_si512(group.literals, literals);
        _mm512_store_si512(group.lengths, length);
        _mm512_store_si512(group.distances, distance);
    }
    return read;
}

// Runs command i of the group, read by ReadGroup: its literals and the start of its copy are
// picked, in one chunk, from the chunk of literals and the chunk its copy starts from. A command
// that moves more than a chunk takes RunLongCommand for the rest.
template <bool kLong>
[[gnu::always_inline]] JN_REF_PERMUTE_TARGET inline void
RunGroupCommand(const uint8* stretch, uint8* base, uint32 i, const cCommandGroup& group, uint32 longOnes) {
    const uint8* const tables = reinterpret_cast<const uint8*>(&kRefDecodeTables);
    uint8* const out = base + group.outAt[i];
    const uint8* const from = stretch + group.literalsFrom[i];
    if (kLong && ((longOnes >> i) & 1)) [[unlikely]] {
        CopyWide(out, from);
        RunLongCommand(out, from, group.literals[i], group.distances[i], group.lengths[i]);
        return;
    }
    const __m128i literals = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(tables + group.pattern[i]));
    const __m128i copied = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + group.copyFrom[i]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_permutex2var_epi8(literals, pattern, copied));
}

// Runs the first `count` commands of the group, in order.
JN_REF_PERMUTE_TARGET inline void RunGroupAny(const uint8* stretch, uint8* base, uint32 count,
                                              const cGroupRead& read, const cCommandGroup& group) {
    if (read.longOnes == 0) [[likely]] {
        for (uint32 i = 0; i < count; ++i)
            RunGroupCommand<false>(stretch, base, i, group, 0);
    } else {
        for (uint32 i = 0; i < count; ++i)
            RunGroupCommand<true>(stretch, base, i, group, read.longOnes);
    }
}

// Runs a whole group, mostly with no command longer than a chunk, written out in full.
[[gnu::always_inline]] JN_REF_PERMUTE_TARGET inline void
RunGroupFull(const uint8* stretch, uint8* base, const cGroupRead& read, const cCommandGroup& group) {
    if (read.longOnes == 0) [[likely]] {
#pragma clang loop unroll(full)
        for (uint32 i = 0; i < kGroup; ++i)
            RunGroupCommand<false>(stretch, base, i, group, 0);
    } else {
#pragma clang loop unroll(full)
        for (uint32 i = 0; i < kGroup; ++i)
            RunGroupCommand<true>(stretch, base, i, group, read.longOnes);
    }
}

// Runs the commands of a stretch of `length` bytes whose steps are worked out, a group at a time,
// while they pass RunCommand's test, from output position `pos`, which moves on. Returns where it
// stopped (from the stretch): at the first command that does not pass (`failed` is then set), or at
// the first past the stretch or past posLimit. The work overlaps: while one group's bytes are
// moved, the next is read and tested, and the one after it found.
template <bool kNearStart>
[[gnu::noinline]] JN_REF_PERMUTE_TARGET uint32 RunStretchGroups(const uint8* stretch, uint32 length,
                                                                uint32 pickEnd, const uint8* steps,
                                                                uint8* outStart, size_t& posRef,
                                                                size_t posLimit, bool& failed) {
    size_t pos = posRef;
    cCommandGroup groups[2];
    cCommandGroup* group = &groups[0];
    cCommandGroup* aheadGroup = &groups[1];
    cGroupRead read =
        ReadGroup<kNearStart>(stretch, pickEnd, WalkGroup(steps, 0, length), pos, posLimit, *group);
    cGroupWalk walk = WalkGroup(steps, read.next, length);
    for (;;) {
        const cGroupRead current = read;
        if (current.passed < current.count || current.next >= length || pos + current.bytes >= posLimit)
            [[unlikely]] {
            RunGroupAny(stretch, outStart + pos, current.passed, current, *group);
            posRef = pos + current.bytes;
            failed = current.passed < current.count;
            return current.next;
        }
        const cGroupWalk ahead = walk;
        walk = WalkGroup(steps, ahead.next, length);
        read = ReadGroup<kNearStart>(stretch, pickEnd, ahead, pos + current.bytes, posLimit, *aheadGroup);
        if (current.count == kGroup) [[likely]]
            RunGroupFull(stretch, outStart + pos, current, *group);
        else
            RunGroupAny(stretch, outStart + pos, current.count, current, *group);
        pos += current.bytes;
        std::swap(group, aheadGroup);
    }
}

// Runs commands from `in` while they pass RunCommand's test and start before inFastEnd, a stretch
// of the stream at a time: a group at a time, or one at a time where long literal runs are most.
template <bool kNearStart>
[[gnu::always_inline]] JN_REF_PERMUTE_TARGET inline void
RunSteppedLoop(const uint8*& inRef, const uint8* inFastEnd, uint8* outStart, size_t& posRef,
               size_t posLimit) {
    const uint8* stretch = inRef;
    size_t pos = posRef;
    // Past the stretch's blocks, steps of 0, so that a walk that leaves the stretch stays where it
    // is: its last command starts before the blocks end, its window reaches at most kWindow bytes
    // past that, and its step ends at most kFastInputSlack bytes past it.
    constexpr uint32 kStepTail = 4 * kStepBlock;
    static_assert(kWindow + kFastInputSlack <= kStepTail);
    alignas(64) uint8 steps[kStretch + kStepTail];
    // Whether the stretch before was mostly long literal runs.
    bool sparse = false;
    while (stretch < inFastEnd && pos < posLimit) {
        const uint32 length = uint32(std::min<size_t>(kStretch, size_t(inFastEnd - stretch)));
        if (!sparse) {
            uint32 block = 0;
            for (; block < length; block += kStepBlock)
                WriteBlockSteps(stretch + block, steps + block);
            for (uint32 tail = 0; tail < kStepTail; tail += kStepBlock)
                _mm512_store_si512(steps + block + tail, _mm512_setzero_si512());
            uint32 at = 0;
            for (uint32 i = 0; i < kGroup; ++i)
                at += steps[at];
            sparse = at > kGroup * kSparseStep;
        }
        uint32 at = 0;
        bool failed = false;
        if (sparse) {
            // Mostly long literal runs, which groups do not speed up: one command at a time, and
            // so the stretches after it while they are alike.
            const eSparseStop stop =
                RunStretchSparse<kNearStart>(stretch, length, outStart, pos, posLimit, at);
            failed = stop == eSparseStop::kFailed;
            sparse = stop == eSparseStop::kStretchEnd;
        } else {
            // The stream holds kFastInputSlack - 1 bytes past inFastEnd.
            const uint32 pickEnd =
                uint32(std::min<size_t>(2 * kStretch, size_t(inFastEnd - stretch) + kFastInputSlack - 1));
            at = RunStretchGroups<kNearStart>(stretch, length, pickEnd, steps, outStart, pos, posLimit,
                                              failed);
        }
        stretch += at;
        if (failed)
            break;
    }
    inRef = stretch;
    posRef = pos;
}

JN_REF_PERMUTE_TARGET bool DecodeCommandsPermuted(const uint8*& in, const uint8* inEnd, uint8* outStart,
                                                  size_t size, size_t& pos) {
    const uint8* const inFastEnd = size_t(inEnd - in) >= kFastInputSlack ? inEnd - (kFastInputSlack - 1) : in;
    const size_t posFastEnd = size >= kWideCopy ? size - kWideCopy : 0;
    const size_t posNearEnd = std::min<size_t>(posFastEnd, kMaxCopyDistance);
    pos = 0;
    for (;;) {
        if (pos < kMaxCopyDistance)
            RunSteppedLoop<true>(in, inFastEnd, outStart, pos, posNearEnd);
        else
            RunSteppedLoop<false>(in, inFastEnd, outStart, pos, posFastEnd);
        uint8* out = outStart + pos;
        const eStep step = DecodeCommandChecked(in, inEnd, out, outStart, outStart + size);
        pos = size_t(out - outStart);
        if (step != eStep::kMore)
            return step == eStep::kEnd;
    }
}

// ---------------------------------------------------------------------------------------------
// The road with AVX2: steps worked out ahead with byte arithmetic
//
// Where the processor has AVX2 but no byte permutes across 64, RunFastLoop still waits from one
// command to the next on a load and a look-up, and takes some forty instructions a command. This
// road splits the work of a stretch of the stream into passes that wait on little and take fewer
// instructions a command. The step from each byte of the stretch, as if a command started there,
// and the step from each byte to the command after next, where that lies near, are worked out 32
// bytes at a time with compares, masks and in-lane shuffles (WriteStepsOf32, WritePairStepsOf32).
// A walk over them finds where each command of the stretch starts, mostly two a load
// (WalkStretch). Then the commands are read and tested sixteen at a time in the 16-bit lanes of a
// register (ReadStepsGroup), and last their bytes are moved, one store a command (RunStepsCommand);
// while one group's bytes move, the next group is read. A group tests and moves exactly the commands
// RunCommand would take, in the same order; where one does not pass, the stretch stops short of
// it, and the checked step takes it as on the other roads.

#define JN_REF_STEPS_TARGET __attribute__((target("avx2")))

constexpr uint32 kStepsStretch = 2048;
constexpr uint32 kStepsBlock = 32;
// The steps are worked out this far past the stretch, so that the pair steps of its last bytes
// look only at steps written.
constexpr uint32 kStepsTail = 2 * kStepsBlock;
// The stream bytes this road reads past where a stretch ends: the blocks of the tail's steps (and
// the byte after them), and the first four bytes of the command after the last one in the stretch,
// which may start up to 129 bytes on (an end command's step counts nothing).
constexpr uint32 kStepsInputSlack = 160;
static_assert(kStepsInputSlack >= kFastInputSlack && kStepsInputSlack > kStepsTail + kStepsBlock + 1 &&
              kStepsInputSlack > 129 + 4 && kStepsStretch % kStepsBlock == 0);
constexpr uint32 kStepsGroup = 16;
// How many stretches a stretch of mostly long literal runs takes along.
constexpr uint32 kSparseStretches = 8;

// v in every 32-bit lane.
JN_REF_STEPS_TARGET inline __m256i Lanes8(uint32 v) {
    return _mm256_set1_epi32(int32(v));
}

// A table of 16 bytes in both halves of a register.
JN_REF_STEPS_TARGET inline __m256i ByteTable(const uint8 (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// What a command's first byte says of its step by its top four bits (2-byte copies 0-7, 3-byte
// 8-B, 4-byte C-D, literal runs and the end command E-F), in tables of 16 bytes that a shuffle picks
// from: the command's size, and which bits give its literal count (its first byte's low two; a
// literal run's low five, four each, plus one; a 3-byte copy's in its second byte's top two).
struct cStepsTables {
    alignas(16) uint8 stepSizes[16] = {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5};
    alignas(16) uint8 lowLiterals[16] = {3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 3, 3, 0, 0};
    alignas(16) uint8 runLiterals[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x1F};
    alignas(16) uint8 secondLiterals[16] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0};
};
inline constexpr cStepsTables kStepsTables;

// Writes the step from a command at each of the kStepsBlock bytes at `block` to the next; reads one
// byte past them.
JN_REF_STEPS_TARGET inline void WriteStepsOf32(const uint8* block, uint8* steps) {
    const cStepsTables& t = kStepsTables;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i seconds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 1));
    // (Shifts of 16-bit lanes, whose masks keep each byte's own bits.)
    const __m256i top = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
    __m256i step =
        _mm256_add_epi8(_mm256_shuffle_epi8(ByteTable(t.stepSizes), top),
                        _mm256_and_si256(bytes, _mm256_shuffle_epi8(ByteTable(t.lowLiterals), top)));
    step = _mm256_add_epi8(
        step,
        _mm256_slli_epi16(_mm256_and_si256(bytes, _mm256_shuffle_epi8(ByteTable(t.runLiterals), top)), 2));
    step = _mm256_add_epi8(step, _mm256_and_si256(_mm256_srli_epi16(seconds, 6),
                                                  _mm256_shuffle_epi8(ByteTable(t.secondLiterals), top)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(steps), step);
}

// Writes, for each of the kStepsBlock bytes at `steps`, the step to the command after next where
// the next one starts within the 32 steps from the 16-byte column of the byte, else its own step
// (so that a pair step longer than the step tells two commands: no step is 0), and how many
// commands the pair step tells, 1 or 2, so that the walk adds them without a compare. Reads 16
// steps past the block's.
JN_REF_STEPS_TARGET inline void WritePairStepsOf32(const uint8* steps, uint8* pairs, uint8* counts) {
    const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps));
    const __m256i far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps + 16));
    const __m256i next =
        _mm256_add_epi8(near, _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2,
                                               3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    // A shuffle picks by the low four bits; bit 4 chooses the far column.
    const __m256i picked = _mm256_blendv_epi8(_mm256_shuffle_epi8(near, next), _mm256_shuffle_epi8(far, next),
                                              _mm256_slli_epi16(next, 3));
    const __m256i within =
        _mm256_cmpeq_epi8(_mm256_and_si256(next, _mm256_set1_epi8(char(0xE0))), _mm256_setzero_si256());
    _mm256_store_si256(reinterpret_cast<__m256i*>(pairs),
                       _mm256_add_epi8(near, _mm256_and_si256(picked, within)));
    // (within is -1 where it tells two.)
    _mm256_store_si256(reinterpret_cast<__m256i*>(counts), _mm256_sub_epi8(_mm256_set1_epi8(1), within));
}

// A walk over the steps of a stretch from one of its bytes, as if a command started there: where
// each command it finds starts and its first four bytes as they lie.
struct cStretchWalk {
    uint16* starts;
    uint32* words;
    size_t at = 0;    // where it goes on
    size_t count = 0; // the commands found

    // Finds the command at `at` and, where the pair step tells two, the next. A second start that
    // does not count is written past the commands found, where the next step writes again.
    [[gnu::always_inline]] void PairStep(const uint8* stretch, const uint8* steps, const uint8* pairs,
                                         const uint8* counts) {
        const size_t second = at + steps[at];
        const size_t after = at + pairs[at];
        starts[count] = uint16(at);
        starts[count + 1] = uint16(second);
        std::memcpy(&words[count], stretch + at, 4);
        std::memcpy(&words[count + 1], stretch + second, 4);
        count += counts[at];
        at = after;
    }

    // Finds the command at `at` alone.
    [[gnu::always_inline]] void Step(const uint8* stretch, const uint8* steps) {
        starts[count] = uint16(at);
        std::memcpy(&words[count], stretch + at, 4);
        ++count;
        at += steps[at];
    }
};

// A stretch at least this long, whose first kGroup commands take at most kSplitWalkStep bytes each
// on average, is walked from its first byte and from its middle side by side (where commands are
// longer, there are too few of them for that to pay).
constexpr uint32 kSplitWalkLength = 512;
constexpr uint32 kSplitWalkStep = 6;
// The room the walk from the middle needs: a command a byte, and one start past them.
constexpr uint32 kMiddleWalkEntries = kStepsStretch / 2 + 2;
// How far past the middle the walk from the first byte looks for a command the walk from the middle
// found, a command at a time, before it goes on alone by pair steps.
constexpr uint32 kMeetingReach = 512;

// Walks the commands of a stretch of `length` bytes from its first byte by the steps and pair
// steps, writing where each starts and its first four bytes as they lie. Returns how many start in
// the stretch; `next` receives where the first past it starts.
//
// Each step of a walk waits on a load the step before it gives. So where `split` is set, a stretch
// of kSplitWalkLength bytes or more is walked twice at once: from its first byte up to its middle,
// and from its middle to its end as if a command started there (into `middleStarts` and
// `middleWords`, room for kMiddleWalkEntries). Past the middle, the first walk goes on a command at
// a time until it comes to a command the second one found: every command the second found from
// that one on is a command of the stretch, and the first walk takes them over and goes on from
// where the second stopped. A walk from a byte where no command starts mostly comes to one within a
// few commands; where it does not within kMeetingReach bytes, the first walk goes on alone. Either
// way the commands are those the first walk alone finds.
JN_REF_STEPS_TARGET inline uint32 WalkStretch(const uint8* stretch, uint32 length, const uint8* steps,
                                              const uint8* pairs, const uint8* counts, uint16* starts,
                                              uint32* words, uint16* middleStarts, uint32* middleWords,
                                              bool split, uint32& next) {
    cStretchWalk walk{starts, words};
    if (split && length >= kSplitWalkLength) {
        const size_t middle = length / 2;
        cStretchWalk second{middleStarts, middleWords, middle};
        while (walk.at < middle && second.at < length) {
            walk.PairStep(stretch, steps, pairs, counts);
            second.PairStep(stretch, steps, pairs, counts);
        }
        while (second.at < length)
            second.PairStep(stretch, steps, pairs, counts);
        while (walk.at < middle)
            walk.PairStep(stretch, steps, pairs, counts);
        // The second walk's starts rise; the last of them may lie past the stretch.
        size_t met = 0;
        const size_t meetingEnd = std::min<size_t>(length, middle + kMeetingReach);
        while (walk.at < meetingEnd) {
            while (met < second.count && middleStarts[met] < walk.at)
                ++met;
            if (met == second.count)
                break;
            if (middleStarts[met] == walk.at) {
                const size_t taken = second.count - met;
                std::memcpy(starts + walk.count, middleStarts + met, taken * sizeof(uint16));
                std::memcpy(words + walk.count, middleWords + met, taken * sizeof(uint32));
                walk.count += taken;
                walk.at = second.at;
                break;
            }
            walk.Step(stretch, steps);
        }
    }
    while (walk.at < length)
        walk.PairStep(stretch, steps, pairs, counts);
    size_t count = walk.count;
    size_t at = walk.at;
    // The second of the last pair may lie past the stretch.
    if (starts[count - 1] >= length) {
        --count;
        at = starts[count];
    }
    next = uint32(at);
    return uint32(count);
}

// How ReadStepsGroup takes the fields of sixteen commands at once, in the 16-bit lanes of a
// register, from each command's first two bytes h = b0 << 8 | b1 and next two l = b2 << 8 | b3, by
// its form f = h >> 13 (0-3: 2-byte copies, 4-5: 3-byte, 6: 4-byte, 7: literal runs and the end
// command, whose fields do not count). A table holds one 16-bit entry for each form, and one shuffle
// picks it for every lane. Shifts by a lane's own count are multiplies: the high half of h * 2^(16-s)
// is h >> s, the low half of h * 2^s is h << s.
//   literals     = ((h >> s) & mask) + base
//   length       = ((h >> s) & mask) + (l & lowMask) + base
//   distance - 1 = ((h << a) & aMask) | ((h >> b) & bMask) | ((l >> 8) & cMask), plus 0x10000 for a
//                  4-byte copy whose first byte has bit 4 (h & highMask); a literal run's is 15, as
//                  it copies nothing from kWideCopy back (kCommandForms).
struct cStepsFields {
    static constexpr uint16 kByKind[4][15] = {
        // literal mul, mask, base; length mul, mask, low mask, base; distance a mul, a mask, b mul,
        // b mask, c mask, base, high mask; size
        {256, 3, 0, 64, 7, 0, 3, 1, 0xFF, 2048, 0x300, 0, 0, 0, 2},
        {1024, 3, 0, 256, 0x3F, 0, 4, 256, 0x3F00, 1, 0, 0xFF, 0, 0, 3},
        {256, 3, 0, 16384, 0x300, 0xFF, 5, 256, 0xFF00, 1, 0, 0xFF, 0, 0x1000, 4},
        {1024, 0x7C, 4, 1, 0, 0, 0, 1, 0, 1, 0, 0, 15, 0, 1},
    };
    constexpr cStepsFields() {
        for (uint32 f = 0; f < 8; ++f) {
            const uint32 kind = f < 4 ? 0 : f < 6 ? 1 : f - 4;
            for (uint32 field = 0; field < 15; ++field)
                entries[field][f] = kByKind[kind][field];
        }
    }
    alignas(16) uint16 entries[15][8] = {};
};
inline constexpr cStepsFields kStepsFields;
enum eStepsField : uint32 {
    kLiteralMul,
    kLiteralMask,
    kLiteralBase,
    kLengthMul,
    kLengthMask,
    kLengthLowMask,
    kLengthBase,
    kDistanceAMul,
    kDistanceAMask,
    kDistanceBMul,
    kDistanceBMask,
    kDistanceCMask,
    kDistanceBase,
    kDistanceHighMask,
    kSize
};

// A group of commands read and tested side by side: where their bytes come from (literals from the
// stretch, copies from the group's first output byte) and go (from the group's first output byte).
// A command's three offsets lie in one 64-bit word, so that running it loads them at once (see
// cStepsMove), in the order the lanes interleave in (MoveSlot); distances are 32-bit and lie in the
// order the 16-bit lanes widen in (CopySlot).
struct alignas(32) cStepsGroup {
    uint64 moves[kStepsGroup];
    uint16 pattern[kStepsGroup]; // the command pattern's offset in the tables
    uint16 ends[kStepsGroup];
    uint16 literals[kStepsGroup];
    uint16 lengths[kStepsGroup];
    uint32 distances[kStepsGroup];
};
// A command's offsets in its word of cStepsGroup::moves: where its bytes go (bits 0-15), where its
// literals come from in the stretch (bits 16-31), and where its copy's chunk comes from (bits 32-63,
// signed).
struct cStepsMove {
    uint32 outAt;
    uint32 literalsFrom;
    int32 copyFrom;
    [[gnu::always_inline]] explicit cStepsMove(uint64 word)
        : outAt(uint32(word) & 0xFFFF), literalsFrom(uint32(word) >> 16), copyFrom(int32(uint32(word >> 32))) {}
};
// Where command i's copy source lies: a register's 16-bit lanes widen, low and high, as lanes 0-3
// with 8-11 and 4-7 with 12-15.
constexpr uint32 CopySlot(uint32 i) {
    return (i & 3) | ((i & 4) << 1) | ((i & 8) >> 1);
}
// Where command i's word lies: the widened lanes then interleave in pairs, 0-1 with 8-9, 2-3 with
// 10-11, 4-5 with 12-13 and 6-7 with 14-15.
constexpr uint32 MoveSlot(uint32 i) {
    return ((i >> 1) & 3) * 4 + ((i >> 3) & 1) * 2 + (i & 1);
}
static_assert([] {
    uint32 seen = 0;
    for (uint32 i = 0; i < kStepsGroup; ++i)
        seen |= 1u << MoveSlot(i);
    return seen == 0xFFFF && MoveSlot(9) == 3 && MoveSlot(10) == 6 && MoveSlot(13) == 11;
}());

// What ReadStepsGroup tells of a group.
struct cStepsRead {
    uint32 count;    // the group's commands
    uint32 passed;   // of those, how many pass RunCommand's test before the first that does not
    uint32 bytes;    // the bytes of the group when all of it passes
    uint32 longOnes; // the passed commands that move more than a chunk, two bits each
};

// v in every 16-bit lane.
JN_REF_STEPS_TARGET inline __m256i Lanes16(uint16 v) {
    return _mm256_set1_epi16(int16(v));
}

// Reads and tests commands `first` to `first + kStepsGroup` of the `count` of a stretch as
// RunCommand does, with the group's first command at output position `pos` and posLimit >= pos. A
// group writes at most 16 * 1031 bytes, so its output offsets fit signed 16-bit lanes.
template <bool kNearStart>
[[gnu::always_inline]] JN_REF_STEPS_TARGET inline cStepsRead
ReadStepsGroup(const uint16* starts, const uint32* words, uint32 first, uint32 count, size_t pos,
               size_t posLimit, cStepsGroup& group) {
    static_assert(kStepsGroup == 16 && 16 * (kJNRefMaxCopyLength + kMaxCopyLiterals) < 0x8000);
    cStepsRead read;
    read.count = std::min(kStepsGroup, count - first);
    const __m256i valid = _mm256_cmpgt_epi16(
        Lanes16(uint16(read.count)), _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + first));
    // The words as they lie (b0 b1 b2 b3): h of four commands, then l of them, in each 128-bit half.
    const __m256i split = _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14, 1, 0, 5, 4,
                                           9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14);
    const __m256i a =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + first)), split);
    const __m256i b =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + first + 8)), split);
    const __m256i h = _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8);
    const __m256i l = _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), 0xD8);
    const __m256i form = _mm256_srli_epi16(h, 13);
    const __m256i pick = _mm256_add_epi16(_mm256_mullo_epi16(form, Lanes16(0x0202)), Lanes16(0x0100));
    auto byForm = [pick](eStepsField field) JN_REF_STEPS_TARGET {
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_load_si128(
                                       reinterpret_cast<const __m128i*>(kStepsFields.entries[field]))),
                                   pick);
    };
    const __m256i literals =
        _mm256_add_epi16(_mm256_and_si256(_mm256_mulhi_epu16(h, byForm(kLiteralMul)), byForm(kLiteralMask)),
                         byForm(kLiteralBase));
    const __m256i length = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_and_si256(_mm256_mulhi_epu16(h, byForm(kLengthMul)), byForm(kLengthMask)),
                         _mm256_and_si256(l, byForm(kLengthLowMask))),
        byForm(kLengthBase));
    const __m256i distanceLow = _mm256_add_epi16(
        _mm256_or_si256(
            _mm256_or_si256(
                _mm256_and_si256(_mm256_mullo_epi16(h, byForm(kDistanceAMul)), byForm(kDistanceAMask)),
                _mm256_and_si256(_mm256_mulhi_epu16(h, byForm(kDistanceBMul)), byForm(kDistanceBMask))),
            _mm256_and_si256(_mm256_srli_epi16(l, 8), byForm(kDistanceCMask))),
        byForm(kDistanceBase));
    const __m256i high = _mm256_and_si256(h, byForm(kDistanceHighMask));
    const __m256i size = byForm(kSize);
    const __m256i end = _mm256_and_si256(valid, _mm256_cmpeq_epi16(_mm256_srli_epi16(h, 10), Lanes16(0x3F)));
    const __m256i run = _mm256_andnot_si256(end, _mm256_cmpeq_epi16(form, Lanes16(7)));
    const __m256i bytes =
        _mm256_andnot_si256(end, _mm256_and_si256(valid, _mm256_add_epi16(literals, length)));

    // Output offsets: the sums of the bytes of the commands up to each.
    __m256i ends = _mm256_add_epi16(bytes, _mm256_slli_si256(bytes, 2));
    ends = _mm256_add_epi16(ends, _mm256_slli_si256(ends, 4));
    ends = _mm256_add_epi16(ends, _mm256_slli_si256(ends, 8));
    const __m256i lowSum = _mm256_shufflehi_epi16(ends, 0xFF);
    ends = _mm256_add_epi16(ends,
                            _mm256_permute2x128_si256(_mm256_unpackhi_epi64(lowSum, lowSum), lowSum, 0x08));
    const __m256i outAt = _mm256_sub_epi16(ends, bytes);
    const __m256i copyAt = _mm256_add_epi16(outAt, literals);
    const __m256i room = Lanes16(uint16(std::min<size_t>(posLimit - pos, 0x7FFF)));
    __m256i fails = _mm256_or_si256(end, _mm256_and_si256(valid, _mm256_cmpgt_epi16(ends, room)));

    // Where copies start, 32 bits wide (distance less 1 and its bit 16 side by side), from the
    // group's first output byte. A literal run reads a chunk of the output too, whose bytes it
    // does not pick: from well before what the last commands wrote, so that the load waits for no
    // store.
    const __m256i highBit = _mm256_srli_epi16(high, 12);
    __m256i runBack = Lanes16(kRunChunkBack - 1);
    if constexpr (kNearStart)
        // (Near the start, the chunk at its own bytes: back by its literals less 1.)
        runBack = _mm256_or_si256(
            _mm256_cmpgt_epi16(Lanes16(uint16(kRunChunkBack - std::min<size_t>(pos, kRunChunkBack))), outAt),
            runBack);
    const __m256i back = _mm256_blendv_epi8(distanceLow, _mm256_add_epi16(literals, runBack), run);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(1);
    const __m256i copyLow = _mm256_sub_epi32(
        _mm256_sub_epi32(_mm256_unpacklo_epi16(copyAt, zero), _mm256_unpacklo_epi16(back, highBit)), ones);
    const __m256i copyHigh = _mm256_sub_epi32(
        _mm256_sub_epi32(_mm256_unpackhi_epi16(copyAt, zero), _mm256_unpackhi_epi16(back, highBit)), ones);
    if constexpr (kNearStart) {
        // A copy starts within what is written; a literal run, which copies nothing from kWideCopy
        // back, ends past the first kWideCopy bytes, as RunCommand tests it.
        const __m256i before = Lanes8(uint32(-int32(pos)));
        const __m256i nearCopies =
            _mm256_packs_epi32(_mm256_cmpgt_epi32(before, copyLow), _mm256_cmpgt_epi32(before, copyHigh));
        const __m256i nearRuns = _mm256_cmpgt_epi16(
            Lanes16(uint16(int32(kWideCopy) - int32(std::min<size_t>(pos, 0x7FFF)))), copyAt);
        fails =
            _mm256_or_si256(fails, _mm256_and_si256(valid, _mm256_blendv_epi8(nearCopies, nearRuns, run)));
    }
    const uint32 failed = uint32(_mm256_movemask_epi8(fails));
    read.passed = failed != 0 ? uint32(std::countr_zero(failed)) / 2 : read.count;
    read.bytes = uint32(_mm256_extract_epi16(ends, 15));

    const __m256i literalsFrom = _mm256_add_epi16(at, size);
    const __m256i placesLow = _mm256_unpacklo_epi16(outAt, literalsFrom);
    const __m256i placesHigh = _mm256_unpackhi_epi16(outAt, literalsFrom);
    auto* const moves = reinterpret_cast<__m256i*>(group.moves);
    _mm256_store_si256(moves, _mm256_unpacklo_epi32(placesLow, copyLow));
    _mm256_store_si256(moves + 1, _mm256_unpackhi_epi32(placesLow, copyLow));
    _mm256_store_si256(moves + 2, _mm256_unpacklo_epi32(placesHigh, copyHigh));
    _mm256_store_si256(moves + 3, _mm256_unpackhi_epi32(placesHigh, copyHigh));
    _mm256_store_si256(reinterpret_cast<__m256i*>(group.ends), ends);
    // Literal runs take the pattern of kMaxCopyLiterals + 1 literals, which picks only literals; a
    // distance of kWideCopy or more takes entry 0.
    static_assert(sizeof(cRefDecodeTables::commandPatterns[0]) == 256 && kWideCopy == 16 &&
                  offsetof(cRefDecodeTables, commandPatterns) + sizeof(cRefDecodeTables::commandPatterns) <=
                      0x10000);
    const __m256i patternBlock =
        _mm256_slli_epi16(_mm256_min_epu16(literals, Lanes16(kMaxCopyLiterals + 1)), 8);
    const __m256i patternRow = _mm256_and_si256(
        _mm256_slli_epi16(
            _mm256_add_epi16(_mm256_min_epu16(_mm256_or_si256(distanceLow, high), Lanes16(kWideCopy - 1)),
                             Lanes16(1)),
            4),
        Lanes16(0xF0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(group.pattern),
                       _mm256_add_epi16(_mm256_or_si256(patternBlock, patternRow),
                                        Lanes16(uint16(offsetof(cRefDecodeTables, commandPatterns)))));
    const uint64 passedBits = (uint64(1) << (2 * read.passed)) - 1;
    read.longOnes =
        uint32(uint32(_mm256_movemask_epi8(_mm256_cmpgt_epi16(bytes, Lanes16(kWideCopy)))) & passedBits);
    if (read.longOnes != 0) [[unlikely]] {
        _mm256_store_si256(reinterpret_cast<__m256i*>(group.literals), literals);
        _mm256_store_si256(reinterpret_cast<__m256i*>(group.lengths), length);
        const __m256i distanceBits = _mm256_add_epi32(_mm256_unpacklo_epi16(distanceLow, highBit), ones);
        _mm256_store_si256(reinterpret_cast<__m256i*>(group.distances), distanceBits);
        _mm256_store_si256(reinterpret_cast<__m256i*>(group.distances + 8),
                           _mm256_add_epi32(_mm256_unpackhi_epi16(distanceLow, highBit), ones));
    }
    return read;
}

// Runs command i of a group, read by ReadStepsGroup, whose first output byte is at `base`: its
// literals and the start of its copy are picked, in one chunk, from the chunk of literals and the
// chunk its copy starts from (by the pattern's bit 4). A command that moves more than a chunk takes
// RunLongCommand for the rest.
[[gnu::always_inline]] JN_REF_STEPS_TARGET inline void
RunStepsCommand(const uint8* stretch, uint8* base, const cStepsGroup& group, uint32 i, uint32 longOnes) {
    const uint8* const tables = reinterpret_cast<const uint8*>(&kRefDecodeTables);
    const cStepsMove move(group.moves[MoveSlot(i)]);
    uint8* const out = base + move.outAt;
    const uint8* const from = stretch + move.literalsFrom;
    const __m128i literals = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    if ((longOnes >> (2 * i)) & 1) [[unlikely]] {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), literals);
        RunLongCommand(out, from, group.literals[i], group.distances[CopySlot(i)], group.lengths[i]);
        return;
    }
    const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(tables + group.pattern[i]));
    const __m128i copied = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + move.copyFrom));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_blendv_epi8(_mm_shuffle_epi8(literals, pattern), _mm_shuffle_epi8(copied, pattern),
                                     _mm_slli_epi16(pattern, 3)));
}

// Runs the first `count` commands of a group, in order.
JN_REF_STEPS_TARGET inline void RunStepsGroupAny(const uint8* stretch, uint8* base, const cStepsGroup& group,
                                                 uint32 count, uint32 longOnes) {
    for (uint32 i = 0; i < count; ++i)
        RunStepsCommand(stretch, base, group, i, longOnes);
}

// Runs the `count` commands a walk found in a stretch, from output position `pos`, which moves on,
// a group at a time, while they pass RunCommand's test (posLimit, > pos, and kNearStart as there).
// Returns how many ran.
template <bool kNearStart>
JN_REF_STEPS_TARGET inline uint32 RunStretchSteps(const uint8* stretch, const uint16* starts,
                                                  const uint32* words, uint32 count, uint8* outStart,
                                                  size_t& posRef, size_t posLimit) {
    size_t pos = posRef;
    cStepsGroup groups[2];
    cStepsGroup* group = &groups[0];
    cStepsGroup* aheadGroup = &groups[1];
    cStepsRead read = ReadStepsGroup<kNearStart>(starts, words, 0, count, pos, posLimit, *group);
    for (uint32 first = 0;; first += kStepsGroup) {
        const cStepsRead current = read;
        uint8* const base = outStart + pos;
        if (current.passed < current.count || first + kStepsGroup >= count) [[unlikely]] {
            RunStepsGroupAny(stretch, base, *group, current.passed, current.longOnes);
            posRef = pos + (current.passed > 0 ? group->ends[current.passed - 1] : 0);
            return first + current.passed;
        }
        pos += current.bytes;
        read =
            ReadStepsGroup<kNearStart>(starts, words, first + kStepsGroup, count, pos, posLimit, *aheadGroup);
        // Most groups of some streams hold a command longer than a chunk: both forms unrolled.
        if (current.longOnes == 0) {
#pragma clang loop unroll(full)
            for (uint32 i = 0; i < kStepsGroup; ++i)
                RunStepsCommand(stretch, base, *group, i, 0);
        } else {
#pragma clang loop unroll(full)
            for (uint32 i = 0; i < kStepsGroup; ++i)
                RunStepsCommand(stretch, base, *group, i, current.longOnes);
        }
        std::swap(group, aheadGroup);
    }
}

// Stretches of mostly long literal runs, taken a command at a time as the shuffles road takes them: a
// function of its own, so that the code of the groups around it leaves its registers alone.
template <bool kNearStart>
[[gnu::noinline]] JN_REF_STEPS_TARGET void RunSparseStretches(const uint8*& in, const uint8* inFastEnd, uint8* outStart,
                                                              size_t& pos, size_t posLimit) {
    RunFastLoop<cShuffledCopy, kNearStart>(in, inFastEnd, outStart, pos, posLimit);
}

// Runs commands from `in` while they pass RunCommand's test and start before inFastEnd, a stretch
// of the stream at a time.
template <bool kNearStart>
[[gnu::noinline]] JN_REF_STEPS_TARGET void RunStepsLoop(const uint8*& inRef, const uint8* inFastEnd,
                                                        uint8* outStart, size_t& posRef, size_t posLimit) {
    const uint8* stretch = inRef;
    size_t pos = posRef;
    alignas(32) uint8 steps[kStepsStretch + kStepsTail];
    alignas(32) uint8 pairs[kStepsStretch];
    alignas(32) uint8 counts[kStepsStretch];
    // Every command takes a byte at least; the walk writes one past the stretch's, and each group
    // reads kStepsGroup entries.
    uint16 starts[kStepsStretch + 1 + kStepsGroup];
    uint32 words[kStepsStretch + 1 + kStepsGroup];
    uint16 middleStarts[kMiddleWalkEntries];
    uint32 middleWords[kMiddleWalkEntries];
    while (stretch < inFastEnd && pos < posLimit) {
        const uint32 length = uint32(std::min<size_t>(kStepsStretch, size_t(inFastEnd - stretch)));
        // Mostly long literal runs, which groups do not speed up: one command at a time, as the
        // shuffles road takes them, up to the first command past kSparseStretches stretches. (The
        // first byte's step, which leaves out a 3-byte copy's literals, tells them well enough.)
        uint32 sampled = 0;
        for (uint32 i = 0; i < kGroup && sampled < length; ++i)
            sampled += kFirstByteSteps[stretch[sampled]];
        if (sampled > kGroup * kSparseStep) {
            const uint8* const end =
                stretch + std::min<size_t>(kSparseStretches * kStepsStretch, size_t(inFastEnd - stretch));
            RunSparseStretches<kNearStart>(stretch, end, outStart, pos, posLimit);
            if (stretch < end)
                break;
            continue;
        }
        for (uint32 block = 0; block < length + kStepsTail; block += kStepsBlock)
            WriteStepsOf32(stretch + block, steps + block);
        for (uint32 block = 0; block < length; block += kStepsBlock)
            WritePairStepsOf32(steps + block, pairs + block, counts + block);
        uint32 next = 0;
        const bool split = sampled <= kGroup * kSplitWalkStep;
        const uint32 count = WalkStretch(stretch, length, steps, pairs, counts, starts, words, middleStarts,
                                         middleWords, split, next);
        for (uint32 i = count; i < count + kStepsGroup; ++i) {
            starts[i] = 0;
            words[i] = 0;
        }
        const uint32 ran =
            RunStretchSteps<kNearStart>(stretch, starts, words, count, outStart, pos, posLimit);
        if (ran < count) {
            stretch += starts[ran];
            break;
        }
        stretch += next;
    }
    inRef = stretch;
    posRef = pos;
}

struct cStepsLoops {
    template <bool kNearStart>
    [[gnu::always_inline]] static void Run(const uint8*& in, const uint8* inFastEnd, uint8* outStart,
                                           size_t& pos, size_t posLimit) {
        RunStepsLoop<kNearStart>(in, inFastEnd, outStart, pos, posLimit);
    }
};

JN_REF_STEPS_TARGET bool DecodeCommandsStepped(const uint8*& in, const uint8* inEnd, uint8* outStart,
                                               size_t size, size_t& pos) {
    return DecodeCommandsWith<kStepsInputSlack, cStepsLoops>(in, inEnd, outStart, size, pos);
}

bool ProcessorHasRoad(eJNRefDecodeRoad road) {
    __builtin_cpu_init();
    switch (road) {
    case eJNRefDecodeRoad::kPlain:
        return true;
    case eJNRefDecodeRoad::kShuffles:
        return __builtin_cpu_supports("ssse3");
    case eJNRefDecodeRoad::kSteps:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2");
    case eJNRefDecodeRoad::kPermutes:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}
#else
bool ProcessorHasRoad(eJNRefDecodeRoad road) {
    return road == eJNRefDecodeRoad::kPlain;
}
#endif

// Which roads the processor has, by eJNRefDecodeRoad.
const std::array<bool, 4> kRefRoadsPresent = {ProcessorHasRoad(eJNRefDecodeRoad::kPlain),
                                              ProcessorHasRoad(eJNRefDecodeRoad::kShuffles),
                                              ProcessorHasRoad(eJNRefDecodeRoad::kSteps),
                                              ProcessorHasRoad(eJNRefDecodeRoad::kPermutes)};
std::atomic<eJNRefDecodeRoad> gRefRoadLimit{eJNRefDecodeRoad::kPermutes};

} // namespace

int isref(const char* stream, uint32 length) {
    if (stream == nullptr || length < 2)
        return 0;
    return IsRefSignature(load_be16(stream)) ? 100 : 0;
}

uint32 sizeref(const char* stream, uint32 length) {
    if (!isref(stream, length))
        return kJNInvalidSize;
    const uint32 header = HeaderLength(load_be16(stream));
    if (length < header)
        return kJNInvalidSize;
    const uint16 signature = load_be16(stream);
    return SizeFieldLength(signature) == 4 ? load_be32(stream + header - 4) : load_be24(stream + header - 3);
}

uint32 decoderef(const char* stream, uint32 streamLength, int32* consumed, char* destination,
                 uint32 destinationLength) {
    if (consumed != nullptr)
        *consumed = 0;
    if (stream == nullptr)
        return 0;
    const uint32 size = sizeref(stream, streamLength);
    if (size == kJNInvalidSize || size > destinationLength || (size > 0 && destination == nullptr))
        return kJNInvalidSize;

    const auto* const inStart = reinterpret_cast<const uint8*>(stream);
    const uint8* in = inStart + HeaderLength(load_be16(stream));
    auto* const outStart = reinterpret_cast<uint8*>(destination);
    size_t written = 0;
    const uint8* const inEnd = inStart + streamLength;
    bool ended = false;
    switch (JNRefDecoderRoad()) {
#if defined(__SSE2__)
    case eJNRefDecodeRoad::kPermutes:
        ended = DecodeCommandsPermuted(in, inEnd, outStart, size, written);
        break;
    case eJNRefDecodeRoad::kSteps:
        ended = DecodeCommandsStepped(in, inEnd, outStart, size, written);
        break;
    case eJNRefDecodeRoad::kShuffles:
        ended = DecodeCommandsShuffled(in, inEnd, outStart, size, written);
        break;
#endif
    default:
        ended = DecodeCommandsPlain(in, inEnd, outStart, size, written);
        break;
    }
    if (!ended || written != size)
        return kJNInvalidSize; // a bad command, or the stream ended short of its declared size
    if (consumed != nullptr)
        *consumed = int32(in - inStart);
    return size;
}

bool JNRefDecoderHasRoad(eJNRefDecodeRoad road) {
    return uint32(road) < kRefRoadsPresent.size() && kRefRoadsPresent[uint32(road)];
}

void JNRefDecoderLimitRoad(eJNRefDecodeRoad road) {
    gRefRoadLimit.store(road, std::memory_order_relaxed);
}

eJNRefDecodeRoad JNRefDecoderRoad() {
    uint32 road =
        std::min<uint32>(uint32(gRefRoadLimit.load(std::memory_order_relaxed)), kRefRoadsPresent.size() - 1);
    while (road > 0 && !kRefRoadsPresent[road])
        --road;
    return eJNRefDecodeRoad(road);
}
