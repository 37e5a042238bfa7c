// The REF command stream: an LZ77-family byte stream with a short big-endian header, the form of
// every compressed record of the packed database files.
//
// The decoder is in ref_decoder.cpp, the encoder in ref_compression.cpp.
//
// Stream layout (header numbers big-endian):
//   0     2  signature 0x10FB (written) or 0x11FB (also read; then a 3-byte field follows, skipped);
//            0x90FB and 0x91FB (read) widen both fields to 4 bytes
//   2/5   3  uncompressed size, 24 bits (4 bytes, 32 bits, with bit 15 of the signature)
//   5/8   .. commands, ending with one of 0xFC-0xFF
//
// The decoder takes nothing in the stream on trust: every read is bounded by the stream length,
// every write by the declared size, every back-reference by what has been written, and a stream
// that does not produce exactly its declared size is refused.
#pragma once

#include <memory>

#include "ground/types.h"

inline constexpr uint16 kJNRefSignature = 0x10FB;
inline constexpr uint16 kJNRefSignatureLong = 0x11FB;
// Bit 15 of a signature: the size fields are 4 bytes wide (read only).
inline constexpr uint16 kJNRefSignatureWide = 0x8000;
// The size field holds 24 bits: the encoder accepts fewer bytes than this.
inline constexpr uint32 kJNRefMaxInputLength = 0x1000000;
// The farthest back a copy can reach; the encoder's window.
inline constexpr int32 kJNRefWindow = 0x20000;
// The longest copy one command makes, and the longest run of literals one command carries.
inline constexpr uint32 kJNRefMaxCopyLength = 1028;
inline constexpr uint32 kJNRefMaxLiteralRun = 112;

// Reads n bytes big-endian; only the last four count when n exceeds 4. n <= 0 gives 0.
uint32 ggetm(const void* p, int n);
// Writes the low n bytes of value big-endian (bytes above the fourth are 0); n <= 0 writes nothing.
void gputm(void* p, uint32 value, int n);
// The number of equal leading bytes of a and b, at most max.
uint32 matchlen(const uint8* a, const uint8* b, uint32 max);

// 100 when the stream of `length` bytes starts with a REF signature, else 0.
int isref(const char* stream, uint32 length);
// The declared uncompressed size of the stream, or kJNInvalidSize when the stream is not a REF
// stream or is shorter than its header.
uint32 sizeref(const char* stream, uint32 length);

// Decodes the whole stream of `streamLength` bytes into `destination`, which holds
// `destinationLength` bytes. Returns the declared uncompressed size and, when `consumed` is not
// null, stores the number of stream bytes read (header included). Returns kJNInvalidSize and writes
// 0 to `consumed` when the stream is malformed, runs past its length, reaches before the start of
// the output, does not produce exactly the declared size, or the destination is too small. A null
// stream yields 0 and decodes nothing.
uint32 decoderef(const char* stream, uint32 streamLength, int32* consumed, char* destination,
                 uint32 destinationLength);

// The decoder's roads, which give the same bytes and refuse the same streams (tests and the fuzz
// target hold every road to the plain one): the plain road any processor takes; one that moves
// near copies with byte shuffles (SSSE3); one that works out where commands start for whole
// stretches of the stream at once with byte arithmetic and reads them sixteen at a time (AVX2); one
// that does so with byte permutes, sixteen at a time (AVX-512 F, BW, VL and VBMI, with AVX2).
// Decoding takes the fastest road the processor has, up to the one JNRefDecoderLimitRoad allows.
enum class eJNRefDecodeRoad : uint8 { kPlain, kShuffles, kSteps, kPermutes };
// Whether the processor can take `road`.
bool JNRefDecoderHasRoad(eJNRefDecodeRoad road);
// Keeps decoding to `road` or, where the processor lacks it, to the fastest road below it
// (kPermutes, the default, allows them all).
void JNRefDecoderLimitRoad(eJNRefDecodeRoad road);
// The road decoding takes now.
eJNRefDecodeRoad JNRefDecoderRoad();

// How hard the encoder looks for copies: normal mode; quick mode (fewer table updates, a little
// less compression); fast mode (one candidate for each position searched: about 70 % fewer
// instructions than quick mode on records of fields, up to 1.5 % larger there, but 2-7 % larger on
// heights, text and other data of long repeats; for records written while the player waits).
inline constexpr int kJNRefNormal = 0;
inline constexpr int kJNRefQuick = 1;
inline constexpr int kJNRefFast = 2;

// Encodes `length` bytes of source as a complete stream (header and commands) at destination,
// which must hold at least length * 15 / 10 + 1024 bytes. Quick mode is on when `flags` is not
// null and *flags is not 0, fast mode when *flags is kJNRefFast. Returns the
// stream length, or 0 when the length is negative or not below kJNRefMaxInputLength, or the work
// tables cannot be allocated.
int32 encoderef(const char* source, int32 length, char* destination, const int* flags);

// Writes the commands (no header) for the source and returns their length, 0 on failure as for
// encoderef. `window` is the farthest distance + 1 a copy may reach, at most kJNRefWindow (larger
// values are clamped); callers pass kJNRefWindow. `quick` non-zero selects quick mode, kJNRefFast
// fast mode.
int32 refpack(const uint8* source, int32 length, uint8* destination, int32 window, int quick);

// A source longer than this is encoded in spans of this many bytes, side by side on several
// threads. A span's copies still reach a whole window back (into the spans before it) but end
// within it, and its commands are joined to the next span's, so the stream is one stream and does
// not depend on how many threads made it.
inline constexpr uint32 kJNRefSpanLength = 0x40000;
// Fast mode's first spans are shorter: 16, 16, 32, 64 and 128 KiB, then kJNRefSpanLength each (from
// the same place on as the other modes' spans). The first spans of a record of tens of kilobytes,
// written while the player waits, can so be encoded ahead (cJNRefSpansAhead) while the rest of it is
// still being written.
inline constexpr uint32 kJNRefFastFirstSpanLength = 0x4000;
inline constexpr uint32 kJNRefFastShortSpans = 5;
static_assert(kJNRefFastFirstSpanLength << (kJNRefFastShortSpans - 1) == kJNRefSpanLength);

// Whether normal mode's encoder takes the processor's wider lanes (AVX2), and, for tests, keeping
// it to the ones every processor has (false) or letting it take them again (true, the default).
// Both make the same streams.
bool JNRefEncoderHasWideLanes();
void JNRefEncoderAllowWideLanes(bool allow);

// How many threads one encoding may use: 0 (the default) one per processor, 1 only the caller's.
void JNSetRefEncoderThreads(uint32 threads);

// Told of each stream of JNEncodeRefStreams as soon as it is made.
class cJNRefStreamsReady {
public:
    virtual void StreamReady(uint32 stream) = 0;

protected:
    ~cJNRefStreamsReady() = default;
};

// Spans of one source encoded ahead of the rest, while later bytes of the source are still being
// written: a span's commands depend only on the bytes it reads (its own, the window before it and
// the 3 after it), so once those are final the span can be encoded, and the whole stream made later
// (JNEncodeRefStreams) takes the span's commands as they are. The stream's bytes are those it would
// have without them.
class cJNRefSpansAhead {
public:
    cJNRefSpansAhead();
    ~cJNRefSpansAhead();
    cJNRefSpansAhead(const cJNRefSpansAhead&) = delete;
    cJNRefSpansAhead& operator=(const cJNRefSpansAhead&) = delete;

    // How many of the source's first bytes must be final, and the source must hold, to encode span
    // `index` of `level`'s spans ahead (it is then not the source's last).
    static uint32 Needs(uint32 index, int level);
    // Encodes span `index` of the source whose first `known` bytes are final, in the mode the
    // whole stream will be encoded in (kJNRefNormal, kJNRefQuick or kJNRefFast). False, with nothing
    // kept, when `known` is short of Needs(index) or there is no memory for the commands or the
    // encoder's tables. Different spans may be encoded at once on different threads.
    bool Encode(const uint8* source, uint32 known, uint32 index, int level);
    // Spans encoded so far.
    uint32 Count() const;

private:
    friend void JNEncodeRefStreams(struct cJNRefStream* streams, uint32 count, cJNRefStreamsReady* ready);
    struct cSpans;
    std::unique_ptr<cSpans> mSpans;
};

// A source to encode as a whole stream (header and commands), as encoderef would: `destination`
// holds at least length * 15 / 10 + 1024 bytes; `streamLength` receives the stream's length, 0 on
// failure. `quick` selects quick mode, with `fast` fast mode. `ahead`, when set, holds spans of the
// source encoded ahead, in the same mode, from the bytes the source now has; the stream takes them
// over (they are gone from it afterwards).
struct cJNRefStream {
    const char* source = nullptr;
    int32 length = 0;
    char* destination = nullptr;
    bool quick = false;
    bool fast = false;
    int32 streamLength = 0;
    cJNRefSpansAhead* ahead = nullptr;
};

// Encodes the sources side by side, each into the same bytes as encoderef: the spans of all of them
// are the jobs of one run over the threads JNSetRefEncoderThreads allows, so that many small sources
// and a few large ones alike keep every processor busy. With `ready`, each stream is handed to it
// on the calling thread as soon as it and every stream before it are made, in order, while the
// other threads go on with the streams after it (a caller writes each one out meanwhile); every
// stream is handed out once, those that could not be made with a streamLength of 0.
void JNEncodeRefStreams(cJNRefStream* streams, uint32 count, cJNRefStreamsReady* ready = nullptr);

// refpack with spans of `spanLength` bytes (at least 1) on at most `threads` threads (0: one per
// processor); kJNRefSpanLength gives the mode's standard spans, as refpack encodes in.
int32 JNRefPackSpans(const uint8* source, int32 length, uint8* destination, int32 window, int quick,
                     uint32 spanLength, uint32 threads);
