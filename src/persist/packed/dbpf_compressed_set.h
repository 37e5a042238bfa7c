// The compressed set record of a packed database file: the keys of the records stored as compressed
// blocks, each with its uncompressed size. It is an ordinary record under a fixed key; a database
// without it has no compressed records.
#pragma once

#include <unordered_map>
#include <vector>

#include "persist/packed/dbpf_index.h"

using cKWDBPFCompressedSet = std::unordered_map<cKWDBPFKeyTGI, uint32, cKWDBPFKeyTGIHash>;

inline constexpr cKWDBPFKeyTGI kDBPFCompressedSetKey{kDBPFCompressedSetType, kDBPFCompressedSetGroup,
                                                     kDBPFCompressedSetInstance};

// Reads length / 16 entries (a remainder is ignored); a key that occurs again keeps its first entry.
// A record of length 0 is an empty set.
void DBPFDecodeCompressedSet(const uint8* bytes, uint32 length, cKWDBPFCompressedSet& set);

// Every compressed record the index holds must list an uncompressed size the format can hold (below
// 16 MiB) and its stored bytes can decode to (a REF stream gives at most 1028 bytes for every 4), so
// that nobody sizes a buffer from a hostile number: a reader makes the listed size before it
// decodes, and a few stored bytes listed at 16 MiB each would cost that much for every record read.
eDBPFError DBPFValidateCompressedSet(const cKWDBPFCompressedSet& set, const cKWDBPFIndexMap& index);

// The record: one 16-byte entry per member (type, group, instance, uncompressed size), in key order.
std::vector<uint8> DBPFEncodeCompressedSet(const cKWDBPFCompressedSet& set);
