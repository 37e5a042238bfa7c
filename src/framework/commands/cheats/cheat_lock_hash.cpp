#include "framework/commands/cheats/cheat_lock_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "os/system_random.h"
#include "util/data/jn_compressed_block.h"
#include "util/data/ref_compression.h"

namespace {

bool SystemRandom(uint8* out, std::size_t n) {
    return platform::FillWithSystemRandom(out, n);
}

std::atomic<cCheatLockHash::RandomSource> gRandomSource{&SystemRandom};

bool Digest(const uint8* salt, const char* password, uint32 n,
            uint8 (&digest)[cCheatLockHash::kDigestBytes]) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        return false;
    unsigned int length = 0;
    const bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, salt, cCheatLockHash::kSaltBytes) == 1 &&
                    (n == 0 || EVP_DigestUpdate(context, password, n) == 1) &&
                    EVP_DigestFinal_ex(context, digest, &length) == 1 &&
                    length == cCheatLockHash::kDigestBytes;
    EVP_MD_CTX_free(context);
    return ok;
}

bool IsDigestBlob(const uint8* blob, uint32 n) {
    return n == cCheatLockHash::kBlobBytes && load_le32(blob) == cCheatLockHash::kBlobBytes &&
           std::memcmp(blob + cCheatLockHash::kMarkerOffset, cCheatLockHash::kMarker, 4) == 0;
}

bool MakeBlobWithSalt(const uint8* salt, const char* password, uint32 n, std::vector<uint8>& out) {
    uint8 digest[cCheatLockHash::kDigestBytes];
    if (!Digest(salt, password, n, digest))
        return false;
    std::vector<uint8> blob(cCheatLockHash::kBlobBytes);
    store_le32(blob.data(), cCheatLockHash::kBlobBytes);
    std::memcpy(blob.data() + cCheatLockHash::kMarkerOffset, cCheatLockHash::kMarker, 4);
    std::memcpy(blob.data() + cCheatLockHash::kSaltOffset, salt, cCheatLockHash::kSaltBytes);
    std::memcpy(blob.data() + cCheatLockHash::kDigestOffset, digest, cCheatLockHash::kDigestBytes);
    OPENSSL_cleanse(digest, sizeof digest);
    out = std::move(blob);
    return true;
}

} // namespace

void cCheatLockHash::SetRandomSource(RandomSource source) {
    gRandomSource.store(source ? source : &SystemRandom);
}

uint32 cCheatLockHash::CountChars(const char* text, uint32 n) {
    uint32 count = 0;
    for (uint32 i = 0; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

bool cCheatLockHash::MakeBlob(const char* password, uint32 n, std::vector<uint8>& out) {
    uint8 salt[kSaltBytes];
    if (!gRandomSource.load()(salt, sizeof salt))
        return false;
    return MakeBlobWithSalt(salt, password, n, out);
}

bool cCheatLockHash::Matches(const std::vector<uint8>& blob, const char* password, uint32 n) {
    if (!IsDigestBlob(blob.data(), static_cast<uint32>(blob.size())))
        return false;
    uint8 digest[kDigestBytes];
    if (!Digest(blob.data() + kSaltOffset, password, n, digest))
        return false;
    const bool equal = CRYPTO_memcmp(digest, blob.data() + kDigestOffset, kDigestBytes) == 0;
    OPENSSL_cleanse(digest, sizeof digest);
    return equal;
}

bool cCheatLockHash::UnpackLegacy(const uint8* blob, uint32 n, std::vector<char>& password) {
    // The length word must describe exactly the bytes at hand, and a REF stream must follow it.
    if (!blob || n < 4 + 2 || load_le32(blob) != n)
        return false;
    const uint16 signature = load_be16(blob + 4);
    if (signature != kJNRefSignature && signature != kJNRefSignatureLong)
        return false;
    if (!JNValidateCompressedBlock(blob, n))
        return false;
    std::vector<char> text(kMaxPasswordBytes);
    uint32 length = 0;
    if (!JNDecompressBlock(blob, n, text.data(), static_cast<uint32>(text.size()), length))
        return false;
    if (length > text.size() || CountChars(text.data(), length) > kMaxPasswordChars)
        return false;
    text.resize(length);
    password = std::move(text);
    return true;
}

bool cCheatLockHash::Import(const uint8* blob, uint32 n, std::vector<uint8>& out) {
    if (!blob || n < 4 || load_le32(blob) != n)
        return false;
    if (IsDigestBlob(blob, n)) {
        out.assign(blob, blob + n);
        return true;
    }
    std::vector<char> password;
    if (!UnpackLegacy(blob, n, password))
        return false;
    const bool made = MakeBlob(password.data(), static_cast<uint32>(password.size()), out);
    OPENSSL_cleanse(password.data(), password.size());
    return made;
}
