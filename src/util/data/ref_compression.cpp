#include "util/data/ref_compression.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "util/base/scope_exit.h"
#include "util/system/threads/jn_helper_crew.h"
#include "util/system/threads/jn_parallel_jobs.h"

namespace {

// Command limits of the stream format.
constexpr uint32 kMaxCopyLength = kJNRefMaxCopyLength;
constexpr uint32 kMaxLiteralRun = kJNRefMaxLiteralRun;
// Match finding (normal and quick mode): the positions of each 4-byte hash, newest first, in a row
// of kBucketWays that lies in one cache line, so that a search waits on memory once for all its
// candidates rather than once per link of a chain (a walk down chains of all the positions of a hash
// spent most of its time waiting on each link in turn). A row is shared by the hashes that fall into
// it; a byte of tag per position tells most of them apart without reading the source. The rows take
// 512 KiB, their tags 128 KiB. 3-byte copies (which pay only at distances up to 1,024) come from a
// table of the newest position of each 3-byte hash.
constexpr uint32 kBucketWays = 8;
constexpr uint32 kBucketCount = 0x4000;
constexpr uint32 kNearTableSize = 0x2000;
// Quick mode's rows for a span: one for every this many of its positions (rounded up to a power of
// two), at most kQuickMaxRows.
constexpr uint32 kQuickPositionsPerRow = kBucketWays;
constexpr uint32 kQuickMaxRows = kBucketCount / 2;
// Fast mode keeps no rows: one entry per 4-byte hash, the newest position with it, in a table (in
// the rows' memory) of one entry for every this many positions of a span (a 46 KB record: 8 KiB),
// at most kFastMaxEntries (32 KiB), and a nearest table of at most kFastNearSize entries (16 KiB).
// Tables that small keep saved cities' class records sooner and no longer than tables twice or
// four times the size would (their entries stay in the processor's nearest cache). A search reads
// one candidate instead of every position of a row whose tag matches (on records of a few repeating
// fields most rows hold eight positions of one hash, each a load of its bytes), and an insert is
// one store instead of a row moved along with its tags; with a loop of its own (EncodeSpanFast),
// about a third of quick mode's instructions and 2.5 times as fast on saved cities' class records,
// which come out 0.2-1.5 % larger. Text and other data of long repeats lose more (a nearest repeat
// is rarely the longest): fast mode is for records written while the player waits.
constexpr uint32 kFastPositionsPerEntry = 32;
constexpr uint32 kFastMaxEntries = 0x2000;
constexpr uint32 kFastNearSize = 0x1000;
static_assert(kFastMaxEntries + kFastNearSize <= kBucketCount * kBucketWays);
// Fast mode indexes at most this many bytes of the window before a span (every kQuickWindowStep-th
// position, as quick mode): its single entries keep few positions from further back anyway, and
// those they keep mostly stand in the way of nearer ones. With its short first spans, 32 KiB of
// window took 6 % of the compressor's instructions on a city of 10^4 objects (a class record of
// 46 KB has three spans); with 4 KiB, saved cities come out 0.03-0.05 % smaller.
constexpr uint32 kFastWindowIndexed = 0x1000;
// A match this long ends the search.
constexpr uint32 kNiceLength = 258;
// How many positions ahead a search asks for the rows it will need.
constexpr uint32 kRowsAhead = 4;
// Quick mode indexes every this many positions of the window before a span.
constexpr uint32 kQuickWindowStep = 4;
// Normal mode's parse takes copies of every length up to this one (and longer ones whole).
constexpr uint32 kEveryLength = 32;
// After this many positions in a row without a match, positions are passed over: one more for
// every 2^kSkipShift further misses, at most kMaxSkip.
constexpr uint32 kSparseAfter = 64;
constexpr uint32 kSkipShift = 5;
constexpr uint32 kMaxSkip = 8;

// ---------------------------------------------------------------------------------------------
// Encoding

// Multiplicative hashes of the next three and four bytes (read as a little-endian number, on every
// host), `32 - shift` bits wide. Where four bytes can be read, both come from one load:
// Hash3Of(Load4(s), shift) is Hash3(s, shift).
constexpr uint32 kHashFactor = 2654435761u;

inline uint32 Load4(const uint8* s) {
    uint32 v;
    std::memcpy(&v, s, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

inline uint32 Hash3(const uint8* s, uint32 shift) {
    const uint32 v = uint32(s[0]) | (uint32(s[1]) << 8) | (uint32(s[2]) << 16);
    return (v * kHashFactor) >> shift;
}

inline uint32 Hash3Of(uint32 v, uint32 shift) { return ((v & 0xFFFFFF) * kHashFactor) >> shift; }

// Command bytes of a copy of `length` bytes from `distance` back.
inline uint32 CopyCost(uint32 distance, uint32 length) {
    return (distance <= 1024 && length <= 10) ? 2 : (distance <= 16384 && length <= 67) ? 3 : 4;
}

uint32 CeilPow2(uint32 n) {
    uint32 p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The shift that takes a 32-bit hash to an index into a table of `entries` (a power of two).
inline uint32 ShiftFor(uint32 entries) {
    return 32 - uint32(std::countr_zero(entries));
}

uint8* WriteLiteralRuns(uint8* out, const uint8* literals, uint32& pending) {
    while (pending > 3) {
        const uint32 k = std::min(pending & ~3u, kMaxLiteralRun);
        *out++ = uint8(0xDF + k / 4);
        std::memcpy(out, literals, k);
        out += k;
        literals += k;
        pending -= k;
    }
    return out;
}

// The command of a copy of `length` bytes from `distance` back, which costs `cost` command bytes
// (CopyCost) and carries the `pending` (0-3) literals written after it.
inline uint8* WriteCopyCommand(uint8* out, uint32 cost, uint32 length, uint32 distance, uint32 pending) {
    const uint32 d = distance - 1;
    switch (cost) {
    case 2:
        *out++ = uint8(((d >> 8) << 5) | ((length - 3) << 2) | pending);
        *out++ = uint8(d);
        break;
    case 3:
        *out++ = uint8(0x80 | (length - 4));
        *out++ = uint8((pending << 6) | (d >> 8));
        *out++ = uint8(d);
        break;
    default:
        *out++ = uint8(0xC0 | ((d >> 16) << 4) | (((length - 5) >> 8) << 2) | pending);
        *out++ = uint8(d >> 8);
        *out++ = uint8(d);
        *out++ = uint8(length - 5);
        break;
    }
    return out;
}

} // namespace

uint32 ggetm(const void* p, int n) {
    const auto* b = static_cast<const uint8*>(p);
    uint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

void gputm(void* p, uint32 value, int n) {
    auto* b = static_cast<uint8*>(p);
    for (int i = 0; i < n; ++i) {
        const int shift = 8 * (n - 1 - i);
        b[i] = shift < 32 ? uint8(value >> shift) : 0;
    }
}

uint32 matchlen(const uint8* a, const uint8* b, uint32 max) {
    uint32 n = 0;
    while (n + 8 <= max) {
        uint64 x;
        uint64 y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const uint64 diff = x ^ y;
        if (diff != 0) {
            // Loads are host order: on a little-endian host the first differing byte is the
            // lowest set byte, on a big-endian one the highest.
            if constexpr (std::endian::native == std::endian::little)
                return n + uint32(__builtin_ctzll(diff) / 8);
            else
                return n + uint32(__builtin_clzll(diff) / 8);
        }
        n += 8;
    }
    while (n < max && a[n] == b[n])
        ++n;
    return n;
}

namespace {

// The command at `cmd` (not a literal run): its length in bytes and the literals it carries.
uint32 CommandLength(const uint8* cmd) {
    return cmd[0] < 0x80 ? 2 : cmd[0] < 0xC0 ? 3 : cmd[0] < 0xE0 ? 4 : 1;
}

uint32 CommandLiterals(const uint8* cmd) {
    return (cmd[0] >= 0x80 && cmd[0] < 0xC0) ? uint32(cmd[1] >> 6) : uint32(cmd[0] & 3);
}

void SetCommandLiterals(uint8* cmd, uint32 literals) {
    if (cmd[0] >= 0x80 && cmd[0] < 0xC0)
        cmd[1] = uint8((cmd[1] & 0x3F) | (literals << 6));
    else
        cmd[0] = uint8((cmd[0] & ~3u) | literals);
}

// Room for the commands of a span of n bytes: at worst every byte is a literal (one run command per
// 112 of them) before the end command; a copy always takes fewer command bytes than it covers.
uint32 SpanRoom(uint32 n) {
    return n + n / 8 + 64;
}

// Where span `index` of a source begins, and how many spans a source of n bytes has, in spans of
// `spanLength` bytes, or, for kJNRefSpanLength, in the standard spans of `level` (see
// kJNRefFastShortSpans).
uint32 SpanBegin(uint32 index, int level, uint32 spanLength) {
    if (level != kJNRefFast || spanLength != kJNRefSpanLength)
        return index * spanLength;
    if (index < kJNRefFastShortSpans)
        return index == 0 ? 0 : kJNRefFastFirstSpanLength << (index - 1);
    return (index - kJNRefFastShortSpans + 1) * kJNRefSpanLength;
}

uint32 SpanCount(uint32 n, int level, uint32 spanLength) {
    if (level != kJNRefFast || spanLength != kJNRefSpanLength)
        return n <= spanLength ? 1 : (n - 1) / spanLength + 1;
    if (n > kJNRefSpanLength)
        return kJNRefFastShortSpans + (n - 1) / kJNRefSpanLength;
    uint32 count = 1;
    while (SpanBegin(count, level, spanLength) < n)
        ++count;
    return count;
}

std::atomic<uint32> gEncoderThreads{0};

// The encoder's work tables, kept between encodings. Memory the process has not used before costs
// far more the first time it is touched than the encoding of a small record takes, and clearing
// the head tables for each one costs several times its bytes: instead, positions are stored with an
// offset, `base`, that grows with every encoding, and an entry below the base (one that an earlier
// encoding left) reads as empty. Only when the offset would run out are the tables cleared.
struct cEncoderTables {
    struct cFree {
        void operator()(uint32* p) const { std::free(p); }
    };
    using cTable = std::unique_ptr<uint32[], cFree>;

    uint32 base = 0;
    cTable rows; // kBucketCount rows of kBucketWays, each row aligned within one cache line
    std::unique_ptr<uint64[]> tags; // a row's hash tags, one byte each, the newest lowest
    cTable near;

    // Ready for positions below n; false when the tables cannot be allocated.
    bool Prepare(uint32 n) {
        if (!rows) {
            rows.reset(static_cast<uint32*>(std::aligned_alloc(kRowBytes, kBucketCount * kRowBytes)));
            near.reset(static_cast<uint32*>(std::aligned_alloc(kRowBytes, kNearTableSize * sizeof(uint32))));
            tags.reset(new (std::nothrow) uint64[kBucketCount]);
            if (!rows || !near || !tags)
                return false;
            base = kMaxBase;
        }
        if (kMaxBase - base < n) {
            std::fill_n(rows.get(), kBucketCount * kBucketWays, 0);
            std::fill_n(tags.get(), kBucketCount, 0);
            std::fill_n(near.get(), kNearTableSize, 0);
            base = 1;
        }
        return true;
    }
    static constexpr uint32 kRowBytes = kBucketWays * sizeof(uint32);
    // Stored entries stay below this, so that an entry less the base, read as an int32, is negative
    // for an earlier encoding's entries and the position for this one's.
    static constexpr uint32 kMaxBase = 0x7FFFFFFF;
};

// Tables let go, up to one set for each processor.
class cEncoderTablePool {
public:
    std::unique_ptr<cEncoderTables> Take() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mFree.empty()) {
                std::unique_ptr<cEncoderTables> tables = std::move(mFree.back());
                mFree.pop_back();
                return tables;
            }
        }
        return std::unique_ptr<cEncoderTables>(new (std::nothrow) cEncoderTables);
    }
    void Give(std::unique_ptr<cEncoderTables> tables) {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFree.size() < JNProcessorCount()) {
            try {
                mFree.push_back(std::move(tables));
            } catch (const std::bad_alloc&) {
            }
        }
    }

private:
    std::mutex mMutex;
    std::vector<std::unique_ptr<cEncoderTables>> mFree;
};

cEncoderTablePool& EncoderTablePool() {
    static cEncoderTablePool pool;
    return pool;
}

// Work tables from the pool made ready for a source of n bytes, or null when there is no memory
// for them.
std::unique_ptr<cEncoderTables> TakeReadyTables(uint32 n) {
    std::unique_ptr<cEncoderTables> tables = EncoderTablePool().Take();
    if (!tables || !tables->Prepare(n))
        return nullptr;
    return tables;
}

// Gives an encoding's tables back to the pool when the encoding ends.
struct cTablesGivenBack {
    std::unique_ptr<cEncoderTables>& tables;
    ~cTablesGivenBack() { EncoderTablePool().Give(std::move(tables)); }
};

// Normal mode's parse: the copies of a span are chosen together, as the cheapest way through it.
// A way's price counts its stream bytes and, for each command, a part of a byte or a byte more:
// decoding takes about one fixed time per command, whatever it moves, so that of two ways of nearly
// the same length the one of fewer commands decodes faster. (A parse that chooses copy after copy,
// with a look one byte ahead, splits runs of literals with 3-byte copies that save one byte, and
// takes a short copy where a longer one a byte later would make one command of two.) The search
// first finds the copies at every position of the span (cFoundCopies); the span is then parsed at
// the dearest command price of kCommandPrices whose stream is at most 1/kShortestShare longer than
// the shortest parse's, so that no span pays more than that for fewer commands. (The shortest is
// parsed at kShortestCommandPrice, a quarter of a byte: of ways of the same length it takes the one
// of fewest commands, and it is not longer than at no price at all.) Heights, text and records of
// fields so decode with a tenth to a half fewer commands than a parse copy after copy makes of
// them, in streams within about 1 % of its length, most of them shorter.
constexpr uint32 kBytePrice = 16;
constexpr uint32 kCommandPrices[] = {16, 12, 8};
constexpr uint32 kShortestCommandPrice = 4;
constexpr uint32 kShortestShare = 40;
// A command that moves more than a chunk of 16 bytes (literals and copy) takes a slower road in the
// decoder: it is priced two bytes more.
constexpr uint32 kLongCommandPrice = 32;
constexpr uint32 kChunk = 16;
// A copy found at a position: `distance` less 1 in the low 17 bits, the length above.
constexpr uint32 kFoundDistanceBits = 17;
static_assert(uint32(kJNRefWindow) <= 1u << kFoundDistanceBits &&
              kMaxCopyLength < 1u << (32 - kFoundDistanceBits));

// The copies the search finds at each position of a span, nearest first, each longer than the ones
// before it (for each length, the nearest copy that long has the cheapest command).
struct cFoundCopies {
    std::vector<uint32> first; // position i's copies are found[first[i]] to found[first[i + 1]]
    std::vector<uint32> found;
    static uint32 Distance(uint32 copy) { return (copy & ((1u << kFoundDistanceBits) - 1)) + 1; }
    static uint32 Length(uint32 copy) { return copy >> kFoundDistanceBits; }
    static uint32 Make(uint32 distance, uint32 length) {
        return (length << kFoundDistanceBits) | (distance - 1);
    }
};

// The cheapest way through a span at a command price. Positions are taken in order; for each, the
// parse keeps the cheapest way that ends a copy there, and works out the cheapest that reaches it
// with literals after such a way (Reach), from which the copies found there go on (Offer).
// Literals cost their bytes, and those that take a run command (4 and more: a run carries a
// multiple of 4, up to kMaxLiteralRun, and the 0-3 left over ride with the copy after them) that
// command too: 4-19 literals one short run, 20-115 one run longer than a chunk; runs longer than
// that are priced as if their commands came in fractions (every such run is priced alike, whatever
// the choice before it).
// The memory of a parse's steps (see cCheapestParse), kept for the parses after it.
struct cParseSteps {
    struct cFree {
        void operator()(uint32* steps) const { std::free(steps); }
    };
    std::unique_ptr<uint32[], cFree> block;
    size_t room = 0; // positions the block has room for
};

class cCheapestParse {
public:
    static constexpr uint32 kNoCopy = 0xFFFFFFFF;

    // A parse whose steps are kept in `steps`. (The parse itself is a local object of the encoder,
    // not part of the work memory, so that the compiler knows its steps' stores leave its own
    // state alone.)
    explicit cCheapestParse(cParseSteps& steps) : mSteps(steps) {}

    // Parses the span of `length` positions whose copies are `copies` at `commandPrice`, and
    // returns the stream bytes of the cheapest way (its end command left out). False when there
    // is no memory for the steps.
    // (The parse's functions go whole into the encoder of a span, so that they take the
    // processor's wider lanes where it has them: see EncodeSpanNormalWide.)
    [[gnu::always_inline]] bool Parse(const cFoundCopies& copies, uint32 length, uint32 commandPrice,
                                      uint64& bytes) {
        if (!Start(length, commandPrice))
            return false;
        for (uint32 i = 0; i < length; ++i) {
            // The windows move on at every position; the cheapest way there is needed only where
            // copies go on from it (a stretch that does not compress has few).
            Slide(i);
            const uint32 from = copies.first[i];
            const uint32 count = copies.first[i + 1] - from;
            if (count != 0) {
                Reach(i);
                OfferAll(i, &copies.found[from], count);
            }
        }
        bytes = Finish(copies);
        return true;
    }

    // Parse of the same span by two parses at once, each at its own price, as each would alone:
    // the copies are read once, and the work of the one fills the other's waits.
    [[gnu::always_inline]] static bool ParseTogether(const cFoundCopies& copies, uint32 length,
                                                     cCheapestParse& a, uint32 priceA, uint64& bytesA,
                                                     cCheapestParse& b, uint32 priceB, uint64& bytesB) {
        if (!a.Start(length, priceA) || !b.Start(length, priceB))
            return false;
        for (uint32 i = 0; i < length; ++i) {
            a.Slide(i);
            b.Slide(i);
            const uint32 from = copies.first[i];
            const uint32 count = copies.first[i + 1] - from;
            if (count != 0) {
                a.Reach(i);
                a.OfferAll(i, &copies.found[from], count);
                b.Reach(i);
                b.OfferAll(i, &copies.found[from], count);
            }
        }
        bytesA = a.Finish(copies);
        bytesB = b.Finish(copies);
        return true;
    }

    // The copies of the way the last Parse chose, first to last: where the first ends (kNoCopy
    // when there is none), then Next(end) gives where the one after it ends (kNoCopy after the last).
    uint32 First() const { return mFirst; }
    uint32 Next(uint32 at) const { return mFrom[at]; }
    uint32 Length(uint32 at) const { return mLengths[at]; }
    uint32 Distance(uint32 at) const { return cFoundCopies::Distance(mFrom[at - 1]); }

private:
    // Readies the steps for a parse of `length` positions at `commandPrice` (false when there is
    // no memory for them).
    [[gnu::always_inline]] bool Start(uint32 length, uint32 commandPrice) {
        const size_t room = size_t(length) + 1 + kLanes;
        if (!mSteps.block || mSteps.room < room) {
            // Every step starts at 0: OfferAll's lanes read the steps of all the positions they
            // cover (past the end too) and pass those they do not change through as they were, so
            // no step is read before it holds a value (an earlier parse's steps are values too).
            // (calloc: a large block comes as pages the system has cleared, touched only where the
            // parse writes.)
            mSteps.block.reset(
                static_cast<uint32*>(std::calloc(kPriceRoom + room + (room + 1) / 2, sizeof(uint32))));
            if (!mSteps.block)
                return false;
            mSteps.room = room;
        }
        mPrices = mSteps.block.get();
        mFrom = mPrices + kPriceRoom;
        mLengths = reinterpret_cast<uint16*>(mFrom + mSteps.room);
        mLength = length;
        mCommandPrice = commandPrice;
        mRunPrice = kBytePrice + commandPrice;
        mLongRunPrice = mRunPrice + kLongCommandPrice;
        std::fill(mPrices, mPrices + kPriceRoom, kUnreached);
        mPricesFrom = 0;
        mPrices[0] = 0;
        mShort.Clear();
        mLong.Clear();
        mFar = kNoFar;
        return true;
    }

    // Reaches the span's end and links the way there; returns its stream bytes.
    [[gnu::always_inline]] uint64 Finish(const cFoundCopies& copies) {
        Slide(mLength);
        Reach(mLength);
        return Link(copies);
    }

    // The ends of copies in a window of positions that slides on, with the least of their keys at
    // hand.
    class cWindow {
    public:
        void Clear() { mHead = mTail = 0; }
        bool Empty() const { return mHead == mTail; }
        void Push(uint32 end, int64 key) {
            while (mTail != mHead && mKeys[(mTail - 1) % kSize] >= key)
                --mTail;
            mEnds[mTail % kSize] = end;
            mKeys[mTail % kSize] = key;
            ++mTail;
        }
        // Lets go of the end below `first`, when the window holds it: the window moves on by one
        // position at a time, so at most one end drops out.
        void Drop(int64 first) { mHead += uint32((mTail != mHead) & (int64(mEnds[mHead % kSize]) < first)); }
        uint32 Best() const { return mEnds[mHead % kSize]; }
        int64 BestKey() const { return mKeys[mHead % kSize]; }

    private:
        static constexpr uint32 kSize = 128; // more than any window's positions
        uint32 mEnds[kSize];
        int64 mKeys[kSize];
        uint32 mHead = 0;
        uint32 mTail = 0;
    };
    static constexpr uint32 kUnreached = 0xFFFFFFFF;
    static constexpr int64 kNoFar = INT64_MAX;
    // Below this price of the way reached, every price OfferAll offers up to kEveryLength fits in
    // 32 bits (the way through a span of more than about 2^27 bytes may not).
    static constexpr uint64 kEveryLengthPriceLimit = 1u << 31;
    // OfferAll's lengths offered at once, and the positions past a span's end its last ones reach.
    static constexpr uint32 kLanes = 8;
    using cLanes = uint32 __attribute__((vector_size(kLanes * sizeof(uint32))));
    using cShortLanes = uint16 __attribute__((vector_size(kLanes * sizeof(uint16))));
    // The prices are needed only from the farthest position the windows take ways from
    // (kPricesBehind back) to the farthest a copy reaches: they are kept for a stretch of positions
    // that moves on (MovePrices), small enough to stay in the processor's nearest cache, where
    // prices for the whole span took four bytes a position of memory mostly far from it.
    static constexpr uint32 kPricesBehind = 128;
    static constexpr uint32 kPricesAhead = kMaxCopyLength + kLanes;
    static constexpr uint32 kPriceRoom = 4096;
    static_assert(kPriceRoom > 2 * (kPricesBehind + kPricesAhead));

    // The price of the cheapest way whose last copy ends at e, for e within the stretch kept.
    uint32& Price(uint32 e) { return mPrices[e - mPricesFrom]; }
    uint32 Price(uint32 e) const { return mPrices[e - mPricesFrom]; }
    // Before position i is taken: keeps the prices from kPricesBehind before it on, with room for
    // every position a copy from i reaches.
    [[gnu::always_inline]] void MovePrices(uint32 i) {
        if (i + kPricesAhead < mPricesFrom + kPriceRoom)
            return;
        const uint32 from = i - kPricesBehind;
        const uint32 kept = kPriceRoom - (from - mPricesFrom);
        std::memmove(mPrices, mPrices + (from - mPricesFrom), kept * sizeof(uint32));
        std::fill(mPrices + kept, mPrices + kPriceRoom, kUnreached);
        mPricesFrom = from;
    }

    // The price of a way ending at e, less its literals' bytes up to position 0: what Reach
    // compares of the ways whose literals take the same commands.
    int64 Key(uint32 e) const { return int64(Price(e)) - int64(e) * kBytePrice; }
    // The same for runs priced in fractions of a command, times kMaxLiteralRun.
    int64 FarKey(uint32 e) const {
        return kMaxLiteralRun * int64(Price(e)) - int64(e) * (kMaxLiteralRun * kBytePrice + mLongRunPrice);
    }

    // Takes the ways whose literals reach position i into the windows, and lets go of those that
    // no longer do.
    [[gnu::always_inline]] void Slide(uint32 i) {
        MovePrices(i);
        if (i >= 4 && Price(i - 4) != kUnreached)
            mShort.Push(i - 4, Key(i - 4));
        mShort.Drop(int64(i) - 19);
        if (i >= 20 && Price(i - 20) != kUnreached)
            mLong.Push(i - 20, Key(i - 20));
        mLong.Drop(int64(i) - 115);
        if (i >= 116 && Price(i - 116) != kUnreached) {
            const int64 far = FarKey(i - 116);
            if (far < mFar) {
                mFar = far;
                mFarFrom = i - 116;
            }
        }
    }

    // The cheapest way that reaches position i, after Slide(i): a way that ends a copy there or
    // one before it with literals after it.
    // Where those literals begin is kept for position i, for the copies that go on from it.
    [[gnu::always_inline]] void Reach(uint32 i) {
        // Up to 3 literals (an end not reached is dearer than any way).
        uint64 best = uint64(Price(i));
        uint32 from = i;
        for (uint32 k = 1; k <= 3 && k <= i; ++k) {
            const uint64 price = uint64(Price(i - k)) + k * kBytePrice;
            from = price <= best ? i - k : from;
            best = price <= best ? price : best;
        }
        // (Selects rather than branches: which way is cheapest changes from one position to the
        // next, and branches on it are mostly guessed wrong.)
        const auto take = [&](uint64 price, uint32 e) __attribute__((always_inline)) {
            const bool cheaper = price < best;
            best = cheaper ? price : best;
            from = cheaper ? e : from;
        };
        if (!mShort.Empty())
            take(uint64(mShort.BestKey() + int64(i) * kBytePrice) + mRunPrice, mShort.Best());
        if (!mLong.Empty())
            take(uint64(mLong.BestKey() + int64(i) * kBytePrice) + mLongRunPrice, mLong.Best());
        if (mFar != kNoFar)
            take(uint64((mFar + int64(i) * (kMaxLiteralRun * kBytePrice + mLongRunPrice)) / kMaxLiteralRun) +
                     mLongRunPrice,
                 mFarFrom);
        mReached = best;
        mReachedFrom = from;
        mFrom[i] = from;
    }

    // The copy of `length` bytes from `distance` back at position i, the last one reached.
    [[gnu::always_inline]] void Offer(uint32 i, uint32 length, uint32 distance) {
        const uint32 cost = CopyCost(distance, length);
        // (A copy no longer than its command is no copy: a 3-byte one needs a 2-byte command, a
        // 4-byte one a 3-byte command.)
        if (length <= cost)
            return;
        const uint32 literals = i - mReachedFrom;
        const uint32 carried = literals < 4 ? literals : literals & 3;
        const uint64 price = mReached + cost * kBytePrice + mCommandPrice +
                             (carried + length > kChunk ? kLongCommandPrice : 0);
        const uint32 e = i + length;
        const bool cheaper = price < Price(e);
        Price(e) = cheaper ? uint32(price) : Price(e);
        mLengths[e] = cheaper ? uint16(length) : mLengths[e];
    }

    // Every length up to kEveryLength of the copies found at i, by the nearest copy that long;
    // longer copies whole, and at the longest a 3-byte command holds.
    [[gnu::always_inline]] void OfferAll(uint32 i, const uint32* found, uint32 count) {
        const uint32 longest = cFoundCopies::Length(found[count - 1]);
        const uint32 top = std::min(longest, kEveryLength);
        uint32 k = 0;
        if (mReached < kEveryLengthPriceLimit) {
            // Each length ends the way at a position of its own, so the lengths are offered side
            // by side, kLanes at a time, each by the nearest copy that long. Lanes past `top` keep
            // what their positions hold.
            const uint32 literals = i - mReachedFrom;
            const uint32 carried = literals < 4 ? literals : literals & 3;
            const uint32 reached = uint32(mReached) + mCommandPrice;
            cLanes lengths;
            for (uint32 lane = 0; lane < kLanes; ++lane)
                lengths[lane] = 3 + lane;
            for (uint32 length = 3; length <= top; length += kLanes, lengths += kLanes) {
                // The distance less 1 of the nearest copy at least as long as each lane's length
                // (the copies grow longer as they go farther; the longest reaches every lane).
                cLanes d = cLanes{} + (found[count - 1] & ((1u << kFoundDistanceBits) - 1));
                for (uint32 j = count - 1; j-- > 0;) {
                    const cLanes reaches = cLanes(cLanes{} + cFoundCopies::Length(found[j]) >= lengths);
                    d = ((found[j] & ((1u << kFoundDistanceBits) - 1)) & reaches) | (d & ~reaches);
                }
                // CopyCost for lengths of at most kEveryLength (the comparisons give -1 for true).
                const cLanes cost = 4 + cLanes(d < 16384) + cLanes((d < 1024) & (lengths <= 10));
                const cLanes offered = reached + cost * kBytePrice + (cLanes(carried + lengths > kChunk) & kLongCommandPrice);
                uint32* const priceAt = &Price(i + length);
                uint16* const lengthAt = mLengths + i + length;
                cLanes price;
                cShortLanes was;
                std::memcpy(&price, priceAt, sizeof price);
                const cLanes cheaper = cLanes(lengths > cost) & cLanes(lengths <= top) & cLanes(offered < price);
                price = (offered & cheaper) | (price & ~cheaper);
                std::memcpy(priceAt, &price, sizeof price);
                std::memcpy(&was, lengthAt, sizeof was);
                const cShortLanes taken = __builtin_convertvector(cheaper, cShortLanes);
                was = (__builtin_convertvector(lengths, cShortLanes) & taken) | (was & ~taken);
                std::memcpy(lengthAt, &was, sizeof was);
            }
        } else {
            for (uint32 length = 3; length <= top; ++length) {
                while (cFoundCopies::Length(found[k]) < length)
                    ++k;
                Offer(i, length, cFoundCopies::Distance(found[k]));
            }
        }
        if (longest <= top)
            return;
        if (top < 67 && longest > 67) {
            uint32 j = k;
            while (cFoundCopies::Length(found[j]) < 67)
                ++j;
            Offer(i, 67, cFoundCopies::Distance(found[j]));
        }
        for (; k < count; ++k) {
            if (cFoundCopies::Length(found[k]) > top)
                Offer(i, cFoundCopies::Length(found[k]), cFoundCopies::Distance(found[k]));
        }
    }

    // The stream bytes of `literals` literals: theirs and their run commands'.
    static uint64 LiteralBytes(uint32 literals) {
        return literals + ((literals & ~3u) + kMaxLiteralRun - 1) / kMaxLiteralRun;
    }

    // Links the copies of the cheapest way to the span's end, first to last, and returns its bytes.
    // A copy that ends at e is the nearest one found at e less its length that is that long (every
    // offer takes that one); the link to the next copy's end goes where e's literals would begin,
    // the copy where e - 1's would: no position at or after a copy's start is read again as the
    // way is followed back.
    uint64 Link(const cFoundCopies& copies) {
        uint64 bytes = LiteralBytes(mLength - mReachedFrom);
        uint32 next = kNoCopy;
        for (uint32 at = mReachedFrom; at > 0;) {
            const uint32 length = mLengths[at];
            const uint32 start = at - length;
            const uint32 from = mFrom[start];
            uint32 k = copies.first[start];
            while (cFoundCopies::Length(copies.found[k]) < length)
                ++k;
            const uint32 distance = cFoundCopies::Distance(copies.found[k]);
            bytes += LiteralBytes(start - from) + CopyCost(distance, length);
            mFrom[at] = next;
            mFrom[at - 1] = cFoundCopies::Make(distance, length);
            next = at;
            at = from;
        }
        mFirst = next;
        return bytes;
    }

    // The prices of a stretch of positions, from mPricesFrom on (Price); for each position from
    // which copies go on, where the literals of the cheapest way there begin (after Link: see
    // there); for each position, the length of the last copy of the cheapest way that ends there.
    cParseSteps& mSteps;
    uint32* mPrices = nullptr;
    uint32 mPricesFrom = 0;
    uint32* mFrom = nullptr;
    uint16* mLengths = nullptr;
    uint32 mLength = 0;
    uint32 mCommandPrice = 0;
    uint64 mRunPrice = 0;
    uint64 mLongRunPrice = 0;
    cWindow mShort; // ways whose literals take one run of at most a chunk (4-19 literals)
    cWindow mLong;  // and one or more runs, one longer (20-115 literals)
    int64 mFar = kNoFar;
    uint32 mFarFrom = 0;
    uint64 mReached = 0;
    uint32 mReachedFrom = 0;
    uint32 mFirst = kNoCopy;
};

// Normal mode's work memory for a span: the copies found and the parses' steps, some megabytes for
// a span of a large source.
struct cSpanWork {
    cFoundCopies copies;
    cParseSteps steps[2];
    cSpanWork* next = nullptr; // on a shelf: the next set not taken
    cSpanWork* made = nullptr; // the set the shelf made before this one
};

// The work memory of the spans of one run of encodings (the spans of a source, or those of all the
// sources JNEncodeRefStreams encodes together): a span takes a set when it starts and puts it back
// when it ends, so that the spans after it on the same thread take memory already fetched from the
// system rather than fresh pages. Everything is let go with the shelf, when the run ends, whether
// its encodings were made or not. The shelf holds one set itself, so that a run on one thread
// asks for no memory beyond what its spans' work takes; each further set (one for each thread at
// work at once) is made when it is first needed.
class cSpanWorkShelf {
public:
    cSpanWorkShelf() = default;
    cSpanWorkShelf(const cSpanWorkShelf&) = delete;
    cSpanWorkShelf& operator=(const cSpanWorkShelf&) = delete;
    ~cSpanWorkShelf() {
        while (mMade != nullptr) {
            cSpanWork* const work = mMade;
            mMade = work->made;
            delete work;
        }
    }

    // A set of work memory (empty the first time it is taken), or null when there is no memory
    // for one.
    cSpanWork* Take() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFree != nullptr) {
            cSpanWork* const work = mFree;
            mFree = work->next;
            return work;
        }
        cSpanWork* const work = new (std::nothrow) cSpanWork;
        if (work != nullptr) {
            work->made = mMade;
            mMade = work;
        }
        return work;
    }
    // Puts a set taken back.
    void Give(cSpanWork* work) {
        std::lock_guard<std::mutex> lock(mMutex);
        work->next = mFree;
        mFree = work;
    }

private:
    std::mutex mMutex;
    cSpanWork mOwn;
    cSpanWork* mFree = &mOwn;
    cSpanWork* mMade = nullptr;
};

// Writes the commands for bytes [begin, end) of the n source bytes: copies end within the span but
// may reach back before it (up to maxBack bytes, as the whole stream's would). With `last` the
// commands end the stream; otherwise the literals after the span's last copy are left out, their
// count stored in `carry`, for the next span's commands to take up. Normal mode takes its work
// memory from `shelf`, or fetches its own when it is null. Returns the number of bytes written, or
// -1 when the work tables or memory cannot be allocated.
template <int level>
[[gnu::always_inline]] inline int64 EncodeSpanIn(const uint8* source, uint32 n, uint32 begin, uint32 end,
                                                 uint8* destination, uint32 maxBack, bool last, uint32& carry,
                                                 cSpanWorkShelf* shelf) {
    // Normal mode searches every position for all the copies it can take and then chooses the
    // span's copies together (cCheapestParse); quick mode indexes and searches less, and takes the
    // best copy found at each position as it comes (fast mode has EncodeSpanFast).
    static_assert(level == kJNRefNormal || level == kJNRefQuick);
    constexpr bool quick = level != kJNRefNormal;
    carry = 0;
    const uint32 first = begin > maxBack ? begin - maxBack : 0;
    const uint32 span = end - first;

    // Small inputs use the start of the tables (a narrower hash). Quick mode takes a row for every
    // kBucketWays positions, so that the rows still have room for every position of the span, while
    // a record of tens of kilobytes searches tables half the size (a 46 KB record: 320 KiB of rows
    // and tags instead of 640 KiB), more of which stay in the processor's nearer caches. Normal mode
    // keeps four times as many: a narrower hash shares its rows more, and it loses a far copy more
    // often where one stretch repeats a few short byte patterns.
    // Quick mode also takes at most kQuickMaxRows rows, however long the span and its window: a span
    // of a large source (256 KiB and the 128 KiB before it) then searches 320 KiB of rows and tags
    // instead of 640 KiB, which leave more of the processor's nearer caches to the source's bytes.
    // Its streams of saved cities come out the same length within 0.03 %.
    const uint32 rowCount = std::clamp<uint32>(CeilPow2(span) / (quick ? kQuickPositionsPerRow : 2), 32,
                                               quick ? kQuickMaxRows : kBucketCount);
    const uint32 rowShift = ShiftFor(rowCount);
    const uint32 nearSize = std::clamp<uint32>(CeilPow2(span), 256, kNearTableSize);
    const uint32 nearShift = ShiftFor(nearSize);
    std::unique_ptr<cEncoderTables> tables = TakeReadyTables(n);
    if (!tables)
        return -1;
    const cTablesGivenBack givenBack{tables};
    const uint32 base = tables->base;
    uint32* const rows = tables->rows.get();
    uint64* const tags = tables->tags.get();
    uint32* const near = tables->near.get();
    // The positions of this encoding come after every earlier one's.
    tables->base += n;

    const uint8* const s = source;
    uint8* out = destination;
    uint32 p = begin;
    uint32 pending = 0;
    // Every position below this one is in the tables.
    uint32 indexed = begin;
    // Searches in a row that found nothing.
    uint32 misses = 0;

    // Positions with four bytes go first into their row (the oldest drops out), with 8 more bits
    // of their hash as a tag, so that a search passes over most positions of other hashes without
    // reading their bytes. Positions with three go into the nearest table. insertHashed takes the
    // hashes a search already made: h = Load4(s + q) * kHashFactor, k = Hash3(s + q, nearShift).
    auto insertHashed = [&](uint32 q, uint32 h, uint32 k) __attribute__((always_inline)) {
        const uint32 r = h >> rowShift;
        uint32* const row = rows + r * kBucketWays;
        std::memmove(row + 1, row, (kBucketWays - 1) * sizeof(uint32));
        row[0] = base + q;
        tags[r] = (tags[r] << 8) | ((h >> (rowShift - 8)) & 0xFF);
        near[k] = base + q;
    };
    auto insert = [&](uint32 q) {
        if (q + 4 <= n) {
            const uint32 v = Load4(s + q);
            insertHashed(q, v * kHashFactor, Hash3Of(v, nearShift));
        } else if (q + 3 <= n) {
            near[Hash3(s + q, nearShift)] = base + q;
        }
    };
    // The hashes of the last position searched with four bytes or more, for its insert when it goes
    // out as a literal (most positions that are searched).
    uint32 searchedHash = 0;
    uint32 searchedNear = 0;
    // Asks for the table entries a search of the position whose first four bytes are v will read.
    auto askForEntries = [&](uint32 v) __attribute__((always_inline)) {
        const uint32 row = (v * kHashFactor) >> rowShift;
        __builtin_prefetch(rows + row * kBucketWays);
        __builtin_prefetch(tags + row);
        __builtin_prefetch(near + Hash3Of(v, nearShift));
    };

    // The bytes before the span that its copies can reach. Quick mode indexes every
    // kQuickWindowStep-th of them: it leaves the positions within its own copies out of the
    // tables too, and the whole window, indexed again before each span of a large source, took
    // about a third of its inserts there (13 % of the time for a saved city of 10^6 objects, whose
    // streams come out no larger).
    for (uint32 q = first; q < begin; q += quick ? kQuickWindowStep : 1)
        insert(q);

    // Quick mode: the best copy for the bytes at p, the one that saves most over its command bytes
    // (a length not above its cost when there is none).
    struct cCopy {
        uint32 length = 2;
        uint32 cost = 2;
        uint32 distance = 0;
    };
    // The ways of the row of hash h whose tag is the hash's (and, rarely, a few others: every way is
    // tested again on its bytes), as the top bit of each way's byte, lowest way first.
    auto waysTagged = [&](const uint32 h) __attribute__((always_inline)) {
        constexpr uint64 kLows = 0x0101010101010101ull;
        const uint64 x = tags[h >> rowShift] ^ (kLows * ((h >> (rowShift - 8)) & 0xFF));
        return (x - kLows) & ~x & (kLows << 7);
    };
    // Whether the earlier position c (an entry of the 3-byte table: any value) holds the three bytes
    // at p, no lower than `lowest` and near enough for a 2-byte command; r bytes are left from p.
    // With four bytes at p (v, their word) the tests are made together, on bytes read from a place
    // that is in the source whatever the entry holds, so that the caller takes one branch on them.
    auto isNearCopy = [&](const uint32 p, const int32 c, const int32 lowest, const uint32 r, const uint32 v)
        __attribute__((always_inline)) {
        if (r >= 4) {
            const uint32 at = c >= lowest ? uint32(c) : uint32(lowest);
            return bool((c >= lowest) & (p - at <= 1024) & (((Load4(s + at) ^ v) & 0xFFFFFF) == 0));
        }
        return c >= lowest && p - uint32(c) <= 1024 && s[c] == s[p] && s[c + 1] == s[p + 1] && s[c + 2] == s[p + 2];
    };
    auto search = [&](const uint32 p) __attribute__((always_inline)) {
        const uint32 r = end - p;
        uint32 bestLength = 2;
        uint32 bestCost = 2;
        uint32 bestDistance = 0;
        const int32 lowest = p > maxBack ? int32(p - maxBack) : 0;

        uint32 nearAt;
        uint32 v = 0;
        if (r >= 4) {
            const uint32 m = std::min(r, kMaxCopyLength);
            v = Load4(s + p);
            const uint32 h = v * kHashFactor;
            nearAt = Hash3Of(v, nearShift);
            searchedHash = h;
            searchedNear = nearAt;
            // The entries of the positions a few bytes on are asked for now, so that they are at
            // hand when their turn comes (most positions that do not compress come one by one).
            if (r >= 4 + kRowsAhead)
                askForEntries(Load4(s + p + kRowsAhead));
            // Copies of four bytes and more come from the row of the position's hash. Its
            // entries are newest first, so distances only grow along it; other hashes share
            // the row, and their positions fail the byte tests.
            const uint32* const row = rows + (h >> rowShift) * kBucketWays;
            uint64 ways = waysTagged(h);
            while (ways != 0) {
                const uint32 i = uint32(std::countr_zero(ways)) / 8;
                ways &= ways - 1;
                const int32 c = int32(row[i] - base);
                if (c < lowest)
                    break;
                const uint32 cand = uint32(c);
                // A candidate is chosen only when it is longer than the best so far and saves
                // more bytes over its command. A copy at distance d costs at least 2, 3 or 4
                // command bytes, so the candidate must match every byte up to `need`: test that
                // one byte before measuring. Once even a longest match cannot pay for a 4-byte
                // command, no later candidate can win.
                const uint32 d = p - cand;
                const uint32 minCost = d <= 1024 ? 2 : d <= 16384 ? 3 : 4;
                const uint32 need = std::max(bestLength, bestLength - bestCost + minCost);
                if (need >= m) {
                    if (minCost == 4)
                        break;
                    continue;
                }
                if (s[cand + need] != s[p + need])
                    continue;
                const uint32 len = matchlen(s + p, s + cand, m);
                if (len <= need)
                    continue;
                const uint32 cost = CopyCost(d, len);
                // Signed: a short match with a dear command saves nothing.
                if (int32(len) - int32(cost) > int32(bestLength) - int32(bestCost)) {
                    bestLength = len;
                    bestCost = cost;
                    bestDistance = d;
                    if (bestLength >= kNiceLength || bestLength >= m)
                        break;
                }
            }
        } else if (r >= 3) {
            nearAt = Hash3(s + p, nearShift);
        }
        // A 3-byte copy pays only with a 2-byte command: the nearest earlier position with the
        // same three bytes, when it is near enough. It is taken over what the rows found when it
        // saves as much and is nearer (as a walk over 3-byte candidates, nearest first, would).
        if (r >= 3 && bestLength - bestCost < 8) {
            const int32 c = int32(near[nearAt] - base);
            if (isNearCopy(p, c, lowest, r, v)) {
                const uint32 d = p - uint32(c);
                const uint32 len = 3 + matchlen(s + p + 3, s + c + 3, std::min(r, kMaxCopyLength) - 3);
                const uint32 cost = CopyCost(d, len);
                if (int32(len) - int32(cost) > int32(bestLength) - int32(bestCost) ||
                    (len - cost == bestLength - bestCost && d < bestDistance)) {
                    bestLength = len;
                    bestCost = cost;
                    bestDistance = d;
                }
            }
        }
        return cCopy{bestLength, bestCost, bestDistance};
    };

    // Normal mode: the copies at p (at least 3 bytes left in the span), nearest first, each longer
    // than the ones before it, as cFoundCopies holds them; returns how many. p goes into the tables.
    auto findCopies = [&](const uint32 p, uint32* found) __attribute__((always_inline)) {
        const uint32 r = end - p;
        const int32 lowest = p > maxBack ? int32(p - maxBack) : 0;
        const uint32 m = std::min(r, kMaxCopyLength);
        uint32 count = 0;
        uint32 distances[kBucketWays + 1];
        uint32 lengths[kBucketWays + 1];
        uint32 v = 0;
        uint32 h = 0;
        uint32 nearAt;
        if (r >= 4) {
            v = Load4(s + p);
            h = v * kHashFactor;
            nearAt = Hash3Of(v, nearShift);
            if (r >= 4 + kRowsAhead)
                askForEntries(Load4(s + p + kRowsAhead));
            // Copies of four bytes and more come from the row of the position's hash, nearest
            // first (see search); each must be longer than the nearer ones.
            const uint32* const row = rows + (h >> rowShift) * kBucketWays;
            uint64 ways = waysTagged(h);
            uint32 need = 3;
            while (ways != 0 && need < m) {
                const uint32 i = uint32(std::countr_zero(ways)) / 8;
                ways &= ways - 1;
                const int32 c = int32(row[i] - base);
                if (c < lowest)
                    break;
                const uint32 cand = uint32(c);
                if (s[cand + need] != s[p + need])
                    continue;
                const uint32 len = matchlen(s + p, s + cand, m);
                if (len <= need)
                    continue;
                distances[count] = p - cand;
                lengths[count] = len;
                ++count;
                need = len;
                if (len >= kNiceLength)
                    break;
            }
        } else {
            nearAt = Hash3(s + p, nearShift);
        }
        // The nearest earlier position with the same three bytes, when it is near enough for a
        // 2-byte command, goes among them by its distance when it is longer than the nearer ones;
        // the farther ones it is as long as go.
        const int32 c = int32(near[nearAt] - base);
        if (isNearCopy(p, c, lowest, r, v)) {
            const uint32 d = p - uint32(c);
            const uint32 len = 3 + matchlen(s + p + 3, s + c + 3, m - 3);
            uint32 k = 0;
            while (k < count && distances[k] < d)
                ++k;
            if ((k == count || distances[k] > d) && (k == 0 || lengths[k - 1] < len)) {
                uint32 keep = k;
                while (keep < count && lengths[keep] <= len)
                    ++keep;
                std::memmove(distances + k + 1, distances + keep, (count - keep) * sizeof(uint32));
                std::memmove(lengths + k + 1, lengths + keep, (count - keep) * sizeof(uint32));
                count = count - (keep - k) + 1;
                distances[k] = d;
                lengths[k] = len;
            }
        }
        if (r >= 4)
            insertHashed(p, h, nearAt);
        else
            insert(p);
        for (uint32 k = 0; k < count; ++k)
            found[k] = cFoundCopies::Make(distances[k], lengths[k]);
        return count;
    };

    if constexpr (!quick) {
        cSpanWork ownWork;
        cSpanWork* const work = shelf != nullptr ? shelf->Take() : &ownWork;
        if (work == nullptr)
            return -1;
        // (The copies are a local object while the loop lasts, not part of the work memory, so that
        // the compiler knows the tables' stores leave them alone: a push need not read its vector's
        // end again.)
        cFoundCopies copies = std::move(work->copies);
        const cJNScopeExit giveWorkBack([&] {
            if (shelf != nullptr) {
                work->copies = std::move(copies);
                shelf->Give(work);
            }
        });
        copies.first.clear();
        copies.found.clear();
        try {
            copies.first.reserve(size_t(end - begin) + 1);
            copies.found.reserve(size_t(end - begin) * 2);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        uint32 found[kBucketWays + 1];
        // Positions below this one are not searched: they lie within a copy long enough to be taken
        // whole, or deep in a stretch that does not compress (they are still indexed).
        uint32 searchFrom = begin;
        // The position after the last one searched.
        uint32 searched = begin;
        for (; p < end; ++p) {
            const uint32 r = end - p;
            uint32 count = 0;
            const bool searchHere = p >= searchFrom && r >= 3;
            if (!searchHere) {
                insert(p);
            } else {
                count = findCopies(p, found);
                if (count == 0) {
                    if (misses >= kSparseAfter)
                        searchFrom = p + std::min({1 + ((misses - kSparseAfter) >> kSkipShift), kMaxSkip, r});
                    ++misses;
                } else {
                    misses = 0;
                    const uint32 longest = cFoundCopies::Length(found[count - 1]);
                    if (longest >= kNiceLength)
                        searchFrom = p + longest;
                }
            }
            try {
                // A copy found after positions passed over may start at some of them (up to
                // kMaxSkip back): it goes among their copies too, as long as their bytes repeat
                // those before its source.
                const uint32 back = std::max(searched, p >= begin + kMaxSkip ? p - kMaxSkip : begin);
                if (count != 0 && back < p) {
                    copies.first.resize(back - begin);
                    for (uint32 q = back; q < p; ++q) {
                        copies.first.push_back(uint32(copies.found.size()));
                        uint32 longest = 0;
                        for (uint32 k = 0; k < count; ++k) {
                            const uint32 d = cFoundCopies::Distance(found[k]);
                            const uint32 length =
                                std::min(cFoundCopies::Length(found[k]) + (p - q), kMaxCopyLength);
                            if (q < d || length <= longest || std::memcmp(s + q, s + q - d, p - q) != 0)
                                continue;
                            copies.found.push_back(cFoundCopies::Make(d, length));
                            longest = length;
                        }
                    }
                }
                copies.first.push_back(uint32(copies.found.size()));
                for (uint32 k = 0; k < count; ++k)
                    copies.found.push_back(found[k]);
            } catch (const std::bad_alloc&) {
                return -1;
            }
            if (searchHere)
                searched = p + 1;
        }
        try {
            copies.first.push_back(uint32(copies.found.size()));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        // A parse that counts commands little, about the shortest, then dearer commands while the
        // stream stays within its share of that one's length.
        // (The shortest and the dearest go together: the dearest is most often the one taken.)
        cCheapestParse parses[2] = {cCheapestParse(work->steps[0]), cCheapestParse(work->steps[1])};
        uint64 shortest = 0;
        uint64 bytes = 0;
        if (!cCheapestParse::ParseTogether(copies, end - begin, parses[0], kShortestCommandPrice, shortest,
                                           parses[1], kCommandPrices[0], bytes))
            return -1;
        const uint64 most = shortest + shortest / kShortestShare;
        const cCheapestParse* chosen = bytes <= most ? &parses[1] : &parses[0];
        for (size_t price = 1; chosen == &parses[0] && price < std::size(kCommandPrices); ++price) {
            if (!parses[1].Parse(copies, end - begin, kCommandPrices[price], bytes))
                return -1;
            if (bytes <= most)
                chosen = &parses[1];
        }
        const cCheapestParse& parse = *chosen;
        uint32 written = begin;
        for (uint32 e = parse.First(); e != cCheapestParse::kNoCopy; e = parse.Next(e)) {
            const uint32 length = parse.Length(e);
            const uint32 distance = parse.Distance(e);
            const uint32 copyAt = begin + e - length;
            pending = copyAt - written;
            out = WriteLiteralRuns(out, s + written, pending);
            out = WriteCopyCommand(out, CopyCost(distance, length), length, distance, pending);
            std::memcpy(out, s + copyAt - pending, pending);
            out += pending;
            written = begin + e;
        }
        pending = end - written;
    }

    // Quick mode takes the first copy found at each position (normal mode's parse has taken every
    // position of the span by now).
    while (p < end) {
        const uint32 r = end - p;
        const cCopy copy = search(p);
        uint32 bestLength = copy.length;
        const uint32 bestCost = copy.cost;
        const uint32 bestDistance = copy.distance;

        if (bestCost >= bestLength) {
            if (p >= indexed) {
                // A literal's position is the last one searched.
                if (end - p >= 4)
                    insertHashed(p, searchedHash, searchedNear);
                else
                    insert(p);
                indexed = p + 1;
            }
            // Deep in a stretch that does not compress, positions are passed over, more of them the
            // longer the stretch. They are still indexed, so that a later repeat of the stretch is
            // found wherever its search lands.
            const uint32 step =
                misses < kSparseAfter ? 1 : std::min({1 + ((misses - kSparseAfter) >> kSkipShift), kMaxSkip, r});
            for (uint32 q = p + 1; q < p + step; ++q)
                insert(q);
            pending += step;
            p += step;
            indexed = std::max(indexed, p);
            ++misses;
            continue;
        }
        misses = 0;
        // The next search is where the copy ends: its rows are asked for while the command is made.
        if (end - p >= bestLength + 4)
            askForEntries(Load4(s + p + bestLength));

        // The copy may also take over literals before it that match the bytes before its source,
        // as long as its command grows no dearer.
        while (pending > 0 && p > bestDistance && bestLength < kMaxCopyLength &&
               s[p - 1] == s[p - 1 - bestDistance] && CopyCost(bestDistance, bestLength + 1) == bestCost) {
            --p;
            --pending;
            ++bestLength;
        }

        out = WriteLiteralRuns(out, s + p - pending, pending);
        const uint32 l = bestLength;
        out = WriteCopyCommand(out, bestCost, l, bestDistance, pending);
        if (pending > 0) {
            std::memcpy(out, s + p - pending, pending);
            out += pending;
            pending = 0;
        }

        // Quick mode indexes only the copy's first position.
        if (p >= indexed) {
            insert(p);
            indexed = p + 1;
        }
        p += l;
    }

    if (!last) {
        carry = pending;
        return out - destination;
    }
    out = WriteLiteralRuns(out, s + end - pending, pending);
    *out++ = uint8(0xFC + pending);
    if (pending > 0) {
        std::memcpy(out, s + end - pending, pending);
        out += pending;
    }
    return out - destination;
}

// Fast mode's encoder for one span, as EncodeSpanIn: one candidate for each position, the newest
// with its 4-byte hash, and, where it gives no copy, the newest with its 3-byte hash when it is
// near enough for a 2-byte command. Most positions of a saved city's class records go out as
// literals after a search that finds nothing, so that search is kept to a few loads and stores
// with nothing else to do: no lookahead, no rows asked for ahead (the tables lie in the nearest
// cache), and the checks for the span's last bytes taken out of the loop.
int64 EncodeSpanFast(const uint8* source, uint32 n, uint32 begin, uint32 end, uint8* destination,
                     uint32 maxBack, bool last, uint32& carry) {
    carry = 0;
    const uint32 first = begin > maxBack ? begin - maxBack : 0;
    const uint32 span = end - first;
    const uint32 headCount =
        std::clamp<uint32>(CeilPow2(span) / kFastPositionsPerEntry, 256, kFastMaxEntries);
    const uint32 headShift = ShiftFor(headCount);
    const uint32 nearSize = std::clamp<uint32>(CeilPow2(span), 256, kFastNearSize);
    const uint32 nearShift = ShiftFor(nearSize);
    std::unique_ptr<cEncoderTables> tables = TakeReadyTables(n);
    if (!tables)
        return -1;
    const cTablesGivenBack givenBack{tables};
    const uint32 base = tables->base;
    // Both tables lie in the rows' memory, the nearest table after the entries, so that one
    // register holds where they are.
    uint32* const heads = tables->rows.get();
    uint32* const near = heads + kFastMaxEntries;
    tables->base += n;

    const uint8* const s = source;
    // Positions with four bytes in the span; the span's last three are never searched again, so
    // they stay out of the tables.
    const auto insert = [&](uint32 q) __attribute__((always_inline)) {
        const uint32 v = Load4(s + q);
        heads[(v * kHashFactor) >> headShift] = base + q;
        near[Hash3Of(v, nearShift)] = base + q;
    };
    // Every kQuickWindowStep-th of the last kFastWindowIndexed bytes before the span.
    for (uint32 q = begin - first > kFastWindowIndexed ? begin - kFastWindowIndexed : first; q < begin;
         q += kQuickWindowStep) {
        if (q + 4 <= n)
            insert(q);
        else if (q + 3 <= n)
            near[Hash3(s + q, nearShift)] = base + q;
    }

    uint8* out = destination;
    uint32 p = begin;
    // The first byte not yet written, as a literal or in a copy: the literals pending are those
    // from here to p.
    uint32 literals = begin;
    // Searches in a row that found nothing.
    uint32 misses = 0;
    // Writes the copy of `length` bytes from `distance` back at p, which costs `cost` command bytes,
    // after the literals pending before it; it first takes over those that match the bytes before
    // its source, as long as its command grows no dearer. True when it took over none.
    const auto writeCopy = [&](uint32 length, uint32 distance, uint32 cost) __attribute__((always_inline)) {
        const uint32 searched = p;
        // The longest copy the command's bytes hold at its distance.
        const uint32 longest = cost == 2 ? 10 : cost == 3 ? 67 : kMaxCopyLength;
        while (p > literals && p > distance && length < longest && s[p - 1] == s[p - 1 - distance]) {
            --p;
            ++length;
        }
        uint32 pending = p - literals;
        if (pending > 3) {
            if (p + 16 <= n) {
                // Moved in 16-byte pieces, which read at most 12 bytes past the literals, all in the
                // source, and write no further past them than the commands' room allows.
                const uint8* from = s + literals;
                do {
                    const uint32 k = std::min(pending & ~3u, kMaxLiteralRun);
                    *out++ = uint8(0xDF + k / 4);
                    for (uint32 i = 0; i < k; i += 16)
                        std::memcpy(out + i, from + i, 16);
                    out += k;
                    from += k;
                    pending -= k;
                } while (pending > 3);
            } else {
                out = WriteLiteralRuns(out, s + literals, pending);
            }
        }
        out = WriteCopyCommand(out, cost, length, distance, pending);
        // The (at most 3) literals the command carries, moved as four bytes: with one or more, the
        // copy after them (three bytes or more) holds the rest, and the commands' room has bytes to
        // spare.
        if (pending != 0) {
            std::memcpy(out, s + p - pending, 4);
            out += pending;
        }
        const bool whole = p == searched;
        p += length;
        literals = p;
        misses = 0;
        return whole;
    };
    // Deep in a stretch that does not compress, positions are passed over, more of them the longer
    // the stretch (they are still indexed, so that a later repeat of it is found wherever its search
    // lands): the positions the literal at p takes, p's own among them.
    const auto literalStep = [&](uint32 r) {
        return std::min({1 + ((misses - kSparseAfter) >> kSkipShift), kMaxSkip, r});
    };

    const uint32 searchEnd = end >= 4 ? end - 3 : 0;
    while (p < searchEnd) {
        uint32 v;
        uint32 head;
        uint32 nearAt;
        uint32 length = 0;
        uint32 distance = 0;
        uint32 cost = 0;
        // Position after position until one gives a copy.
        for (;;) {
            v = Load4(s + p);
            head = (v * kHashFactor) >> headShift;
            nearAt = Hash3Of(v, nearShift);
            const int32 lowest = p > maxBack ? int32(p - maxBack) : 0;
            const int32 c = int32(heads[head] - base);
            if (c >= lowest && Load4(s + c) == v) {
                distance = p - uint32(c);
                length = 4 + matchlen(s + p + 4, s + c + 4, std::min(end - p, kMaxCopyLength) - 4);
                cost = CopyCost(distance, length);
                if (length > cost)
                    break;
            }
            // Tested together, on bytes read from a place in the source whatever the entry holds.
            const int32 cn = int32(near[nearAt] - base);
            const uint32 at = cn >= lowest ? uint32(cn) : uint32(lowest);
            if ((cn >= lowest) & (p - at <= 1024) & (((Load4(s + at) ^ v) & 0xFFFFFF) == 0)) {
                distance = p - at;
                length = 3 + matchlen(s + p + 3, s + at + 3, std::min(end - p, kMaxCopyLength) - 3);
                cost = CopyCost(distance, length);
                break;
            }
            heads[head] = base + p;
            near[nearAt] = base + p;
            if (misses < kSparseAfter) {
                ++p;
            } else {
                const uint32 step = literalStep(end - p);
                for (uint32 q = p + 1; q < p + step && q < searchEnd; ++q)
                    insert(q);
                p += step;
            }
            ++misses;
            length = 0;
            if (p >= searchEnd)
                break;
        }
        if (length == 0)
            break;
        const uint32 at = p;
        if (writeCopy(length, distance, cost)) {
            heads[head] = base + at;
            near[nearAt] = base + at;
        }
    }
    // The span's last positions: only a 3-byte copy fits, at the one with three bytes left.
    while (p < end) {
        const uint32 r = end - p;
        if (r == 3) {
            const int32 lowest = p > maxBack ? int32(p - maxBack) : 0;
            const int32 c = int32(near[Hash3(s + p, nearShift)] - base);
            if (c >= lowest && p - uint32(c) <= 1024 && s[c] == s[p] && s[c + 1] == s[p + 1] &&
                s[c + 2] == s[p + 2]) {
                writeCopy(3, p - uint32(c), 2);
                continue;
            }
        }
        p += misses < kSparseAfter ? 1 : literalStep(r);
        ++misses;
    }

    uint32 pending = end - literals;
    if (!last) {
        carry = pending;
        return out - destination;
    }
    out = WriteLiteralRuns(out, s + literals, pending);
    *out++ = uint8(0xFC + pending);
    if (pending > 0) {
        std::memcpy(out, s + end - pending, pending);
        out += pending;
    }
    return out - destination;
}

// Normal mode's encoder of a span, as any processor runs it, and as one with AVX2 (with BMI1 and
// BMI2, which every such processor has) runs it: the parse offers eight lengths with each
// instruction in place of four, and the search's bit scans take one instruction each. Both make
// the same commands.
[[gnu::noinline]] int64 EncodeSpanNormal(const uint8* source, uint32 n, uint32 begin, uint32 end,
                                         uint8* destination, uint32 maxBack, bool last, uint32& carry,
                                         cSpanWorkShelf* shelf) {
    return EncodeSpanIn<kJNRefNormal>(source, n, begin, end, destination, maxBack, last, carry, shelf);
}

[[gnu::noinline]] __attribute__((target("avx2,bmi,bmi2,popcnt"))) int64
EncodeSpanNormalWide(const uint8* source, uint32 n, uint32 begin, uint32 end, uint8* destination,
                     uint32 maxBack, bool last, uint32& carry, cSpanWorkShelf* shelf) {
    return EncodeSpanIn<kJNRefNormal>(source, n, begin, end, destination, maxBack, last, carry, shelf);
}

bool ProcessorHasWideLanes() {
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return wide;
}

std::atomic<bool> gWideLanesAllowed{true};

bool HasWideLanes() {
    return ProcessorHasWideLanes() && gWideLanesAllowed.load(std::memory_order_relaxed);
}

// Encodes a span in `level`'s mode (see EncodeSpanIn; `shelf` may be null).
int64 EncodeSpan(const uint8* source, uint32 n, uint32 begin, uint32 end, uint8* destination, uint32 maxBack,
                 int level, bool last, uint32& carry, cSpanWorkShelf* shelf) {
    switch (level) {
    case kJNRefNormal:
        return HasWideLanes()
                   ? EncodeSpanNormalWide(source, n, begin, end, destination, maxBack, last, carry, shelf)
                   : EncodeSpanNormal(source, n, begin, end, destination, maxBack, last, carry, shelf);
    case kJNRefQuick:
        return EncodeSpanIn<kJNRefQuick>(source, n, begin, end, destination, maxBack, last, carry, nullptr);
    default:
        return EncodeSpanFast(source, n, begin, end, destination, maxBack, last, carry);
    }
}

} // namespace

bool JNRefEncoderHasWideLanes() {
    return ProcessorHasWideLanes();
}

void JNRefEncoderAllowWideLanes(bool allow) {
    gWideLanesAllowed.store(allow, std::memory_order_relaxed);
}

namespace {

// The commands of one span, apart from the rest of the stream (see cSpanEncoding::Join).
struct cEncodedSpan {
    std::unique_ptr<uint8[]> commands;
    int64 length = -1;
    uint32 carry = 0;
    int level = kJNRefNormal;
};

// One source's commands made in spans: each span is encoded on its own, into a buffer of its own, by
// whichever thread comes to it, and the spans' commands are then joined in order. A source of one
// span is encoded straight into the destination.
class cSpanEncoding {
public:
    // False when the span list cannot be allocated. The spans take their work memory from `shelf`,
    // which outlives the encoding.
    bool Plan(const uint8* source, uint32 n, uint8* destination, uint32 maxBack, int level, uint32 spanLength,
              cSpanWorkShelf* shelf) {
        mShelf = shelf;
        mSource = source;
        mN = n;
        mDestination = destination;
        mMaxBack = maxBack;
        mLevel = level;
        mSpanLength = std::max<uint32>(spanLength, 1);
        mCount = SpanCount(n, level, mSpanLength);
        if (mCount == 1)
            return true;
        try {
            mSpans.resize(mCount);
        } catch (const std::bad_alloc&) {
            // No spans: nothing to encode or join, and the stream is not made.
            mCount = 0;
            return false;
        }
        return true;
    }

    uint32 Count() const { return mCount; }

    void Encode(uint32 i) {
        uint32 carry = 0;
        if (mCount == 1) {
            mWhole = EncodeSpan(mSource, mN, 0, mN, mDestination, mMaxBack, mLevel, true, carry, mShelf);
            return;
        }
        const uint32 begin = SpanBegin(i, mLevel, mSpanLength);
        const uint32 end = std::min(mN, SpanBegin(i + 1, mLevel, mSpanLength));
        cEncodedSpan& span = mSpans[i];
        span.commands.reset(new (std::nothrow) uint8[SpanRoom(end - begin)]);
        if (!span.commands)
            return;
        span.length = EncodeSpan(mSource, mN, begin, end, span.commands.get(), mMaxBack, mLevel,
                                 i + 1 == mCount, span.carry, mShelf);
    }

    // Takes over span i encoded ahead, when it is what Encode(i) would make: the same mode, the
    // whole window and the mode's standard spans, and a span that is not the source's last, whose
    // bytes (and the 3 after them) the source holds. False (the span left alone) otherwise.
    bool Adopt(uint32 i, cEncodedSpan& ahead) {
        if (mCount < 2 || i + 1 >= mCount || ahead.length < 0 || ahead.level != mLevel ||
            mMaxBack != uint32(kJNRefWindow) - 1 || mSpanLength != kJNRefSpanLength ||
            uint64(mN) < cJNRefSpansAhead::Needs(i, mLevel))
            return false;
        mSpans[i] = std::move(ahead);
        ahead = cEncodedSpan{};
        return true;
    }

    // The length of the commands at the destination, 0 on failure.
    int32 Join() {
        if (mCount == 1)
            return mWhole < 0 ? 0 : int32(mWhole);
        // A span's leading literals follow those the span before left out: they are written again
        // together, in runs and with the span's first command.
        uint8* out = mDestination;
        uint32 carry = 0;
        for (uint32 i = 0; i < mCount; ++i) {
            cEncodedSpan& span = mSpans[i];
            if (span.length < 0)
                return 0;
            const uint32 begin = SpanBegin(i, mLevel, mSpanLength);
            const uint8* cmd = span.commands.get();
            const uint8* const cmdEnd = cmd + span.length;
            if (carry > 0) {
                uint32 runs = 0;
                while (cmd != cmdEnd && *cmd >= 0xE0 && *cmd < 0xFC) {
                    const uint32 k = ((*cmd & 0x1Fu) + 1) * 4;
                    runs += k;
                    cmd += 1 + k;
                }
                if (cmd == cmdEnd) {
                    // A span with no copy wrote nothing (runs are written only before a copy or the
                    // end): all its literals are left out too.
                    if (runs != 0)
                        return 0;
                    carry += span.carry;
                    span.commands.reset();
                    continue;
                }
                const uint32 own = CommandLiterals(cmd);
                const uint32 size = CommandLength(cmd);
                uint32 literals = carry + runs + own;
                out = WriteLiteralRuns(out, mSource + begin - carry, literals);
                std::memcpy(out, cmd, size);
                SetCommandLiterals(out, literals);
                out += size;
                std::memcpy(out, mSource + begin + runs + own - literals, literals);
                out += literals;
                cmd += size + own;
            }
            std::memcpy(out, cmd, size_t(cmdEnd - cmd));
            out += cmdEnd - cmd;
            carry = span.carry;
            span.commands.reset();
        }
        return carry == 0 ? int32(out - mDestination) : 0;
    }

private:
    cSpanWorkShelf* mShelf = nullptr;
    const uint8* mSource = nullptr;
    uint32 mN = 0;
    uint8* mDestination = nullptr;
    uint32 mMaxBack = 0;
    int mLevel = kJNRefNormal;
    uint32 mSpanLength = 1;
    uint32 mCount = 0;
    int64 mWhole = -1;
    std::vector<cEncodedSpan> mSpans;
};

} // namespace

// Room for every span a source can have, in any mode.
struct cJNRefSpansAhead::cSpans {
    static constexpr uint32 kMaxSpans = kJNRefMaxInputLength / kJNRefSpanLength + kJNRefFastShortSpans - 1;
    cEncodedSpan spans[kMaxSpans];
    std::atomic<uint32> count{0};
};

cJNRefSpansAhead::cJNRefSpansAhead() : mSpans(new (std::nothrow) cSpans) {}

cJNRefSpansAhead::~cJNRefSpansAhead() = default;

uint32 cJNRefSpansAhead::Needs(uint32 index, int level) {
    return SpanBegin(index + 1, level, kJNRefSpanLength) + 3;
}

bool cJNRefSpansAhead::Encode(const uint8* source, uint32 known, uint32 index, int level) {
    if (!mSpans || index >= cSpans::kMaxSpans || known < Needs(index, level) || known >= kJNRefMaxInputLength ||
        source == nullptr)
        return false;
    cEncodedSpan span;
    const uint32 begin = SpanBegin(index, level, kJNRefSpanLength);
    const uint32 end = SpanBegin(index + 1, level, kJNRefSpanLength);
    span.commands.reset(new (std::nothrow) uint8[SpanRoom(end - begin)]);
    if (!span.commands)
        return false;
    span.level = level;
    // The known bytes stand for the whole source: the span reads none past them, and with 3 or more
    // after its end, it indexes and matches as it would in the whole.
    span.length = EncodeSpan(source, known, begin, end, span.commands.get(), uint32(kJNRefWindow) - 1, level,
                             false, span.carry, nullptr);
    if (span.length < 0)
        return false;
    mSpans->spans[index] = std::move(span);
    mSpans->count.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint32 cJNRefSpansAhead::Count() const { return mSpans ? mSpans->count.load(std::memory_order_relaxed) : 0; }

namespace {

// The mode a caller's flag asks for: 0 normal, kJNRefFast fast, any other quick.
int LevelOf(int flag) {
    return flag == 0 ? kJNRefNormal : flag == kJNRefFast ? kJNRefFast : kJNRefQuick;
}

} // namespace

int32 JNRefPackSpans(const uint8* source, int32 length, uint8* destination, int32 window, int quick,
                     uint32 spanLength, uint32 threads) {
    if (length < 0 || uint32(length) >= kJNRefMaxInputLength || destination == nullptr ||
        (length > 0 && source == nullptr))
        return 0;
    const uint32 maxBack = uint32(std::clamp<int32>(window, 1, kJNRefWindow)) - 1;
    cSpanWorkShelf shelf;
    cSpanEncoding encoding;
    if (!encoding.Plan(source, uint32(length), destination, maxBack, LevelOf(quick), spanLength, &shelf))
        return 0;
    if (encoding.Count() == 1)
        encoding.Encode(0);
    else
        JNRunJobs(encoding.Count(), threads, [&](uint32 i) { encoding.Encode(i); });
    return encoding.Join();
}

namespace {

// Runs the span jobs of several streams, in order, on the caller's thread and up to `threads` - 1
// workers (0: one thread per processor), and hands each stream to `ready` on the caller's thread
// as soon as its spans and those of every stream before it are encoded, in order, between the
// caller's own jobs. `spansOf[k]` is the number of jobs of stream k; the jobs are listed stream by
// stream.
class cSpanJobs {
public:
    template <typename Encode, typename Ready>
    static void Run(uint32 streams, const uint32* spansOf, uint32 jobCount, uint32 threads, const Encode& encode,
                    const Ready& ready) {
        struct cShared : cJNHelperCrew {
            std::atomic<uint32> next{0};
            std::unique_ptr<std::atomic<uint32>[]> left; // jobs of each stream not done yet
            const std::vector<uint32>* streamOf = nullptr;
            const Encode* encode = nullptr;
            uint32 jobs = 0;
            // Runs a job and counts it done.
            void Finish(uint32 job) {
                (*encode)(job);
                if (left[(*streamOf)[job]].fetch_sub(1, std::memory_order_acq_rel) == 1) {
                    std::lock_guard<std::mutex> lock(mutex);
                    changed.notify_all();
                }
            }
            void Work() {
                for (uint32 j = next.fetch_add(1); j < jobs; j = next.fetch_add(1))
                    Finish(j);
            }
        };
        std::shared_ptr<cShared> shared;
        std::vector<uint32> streamOf;
        try {
            shared = std::make_shared<cShared>();
            shared->left.reset(new std::atomic<uint32>[streams]);
            streamOf.reserve(jobCount);
            for (uint32 k = 0; k < streams; ++k) {
                shared->left[k].store(spansOf[k], std::memory_order_relaxed);
                streamOf.insert(streamOf.end(), spansOf[k], k);
            }
        } catch (const std::bad_alloc&) {
            for (uint32 j = 0; j < jobCount; ++j)
                encode(j);
            for (uint32 k = 0; k < streams; ++k)
                ready(k);
            return;
        }
        shared->streamOf = &streamOf;
        shared->encode = &encode;
        shared->jobs = jobCount;
        const uint32 wanted = std::min(jobCount, threads == 0 ? JNProcessorCount() : threads);
        if (wanted > 1)
            JNStartHelpers(shared, wanted - 1, [work = shared.get()] { work->Work(); });
        // A job that throws, here or on a worker, ends the run: the streams after it are not ready.
        try {
            for (uint32 k = 0; k < streams;) {
                if (shared->left[k].load(std::memory_order_acquire) == 0) {
                    ready(k++);
                    continue;
                }
                const uint32 j = shared->next.fetch_add(1);
                if (j < jobCount) {
                    shared->Finish(j);
                    continue;
                }
                // Every job is taken: the stream's last ones are still running on workers.
                std::unique_lock<std::mutex> lock(shared->mutex);
                shared->changed.wait(lock, [&] {
                    return shared->left[k].load(std::memory_order_acquire) == 0 || shared->failure != nullptr;
                });
                if (shared->failure != nullptr)
                    break;
            }
        } catch (...) {
            shared->Fail();
        }
        // Every job is done (or the run failed); workers still between jobs see that, and the call
        // waits for them: they use the caller's jobs.
        shared->next.store(jobCount);
        shared->CloseAndWait();
        shared->RethrowFailure();
    }
};

} // namespace

void JNEncodeRefStreams(cJNRefStream* streams, uint32 count, cJNRefStreamsReady* ready) {
    // Every span of every stream is a job; a stream's jobs follow each other, so the streams come
    // out in order.
    cSpanWorkShelf shelf;
    std::vector<cSpanEncoding> encodings;
    std::vector<std::pair<uint32, uint32>> jobs; // stream, span
    std::vector<uint32> spansOf;
    try {
        encodings.resize(count);
        spansOf.resize(count);
        for (uint32 k = 0; k < count; ++k) {
            cJNRefStream& stream = streams[k];
            stream.streamLength = 0;
            if (stream.length < 0 || uint32(stream.length) >= kJNRefMaxInputLength ||
                stream.destination == nullptr || (stream.length > 0 && stream.source == nullptr))
                continue;
            if (!encodings[k].Plan(reinterpret_cast<const uint8*>(stream.source), uint32(stream.length),
                                   reinterpret_cast<uint8*>(stream.destination) + 5, uint32(kJNRefWindow) - 1,
                                   !stream.quick ? kJNRefNormal
                                   : stream.fast ? kJNRefFast
                                                 : kJNRefQuick,
                                   kJNRefSpanLength, &shelf))
                continue;
            cJNRefSpansAhead::cSpans* ahead = stream.ahead ? stream.ahead->mSpans.get() : nullptr;
            for (uint32 i = 0; i < encodings[k].Count(); ++i) {
                if (ahead && i < cJNRefSpansAhead::cSpans::kMaxSpans && encodings[k].Adopt(i, ahead->spans[i]))
                    continue;
                jobs.emplace_back(k, i);
                ++spansOf[k];
            }
        }
    } catch (const std::bad_alloc&) {
        // No stream is made; each is still handed out, in order.
        for (uint32 k = 0; k < count; ++k) {
            streams[k].streamLength = 0;
            if (ready)
                ready->StreamReady(k);
        }
        return;
    }
    const auto finish = [&](uint32 k) {
        cJNRefStream& stream = streams[k];
        if (encodings[k].Count() == 0)
            return;
        const int32 commands = encodings[k].Join();
        if (commands == 0)
            return;
        store_be16(stream.destination, kJNRefSignature);
        store_be24(stream.destination + 2, uint32(stream.length));
        stream.streamLength = commands + 5;
    };
    const auto encode = [&](uint32 j) { encodings[jobs[j].first].Encode(jobs[j].second); };
    const auto handOut = [&](uint32 k) {
        finish(k);
        if (ready)
            ready->StreamReady(k);
    };
    cSpanJobs::Run(count, spansOf.data(), uint32(jobs.size()), gEncoderThreads.load(std::memory_order_relaxed),
                   encode, handOut);
}

int32 refpack(const uint8* source, int32 length, uint8* destination, int32 window, int quick) {
    return JNRefPackSpans(source, length, destination, window, quick, kJNRefSpanLength,
                          gEncoderThreads.load(std::memory_order_relaxed));
}

void JNSetRefEncoderThreads(uint32 threads) { gEncoderThreads.store(threads, std::memory_order_relaxed); }

int32 encoderef(const char* source, int32 length, char* destination, const int* flags) {
    if (length < 0 || uint32(length) >= kJNRefMaxInputLength || destination == nullptr)
        return 0;
    store_be16(destination, kJNRefSignature);
    store_be24(destination + 2, uint32(length));
    const int32 commands = refpack(reinterpret_cast<const uint8*>(source), length,
                                   reinterpret_cast<uint8*>(destination) + 5, kJNRefWindow,
                                   flags == nullptr ? 0 : *flags);
    return commands == 0 ? 0 : commands + 5;
}
