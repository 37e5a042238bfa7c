// The face, its sizes and metrics, the font's settings and the antialiasing table.
#include "ui/fonts/kw_font.h"

#include <algorithm>
#include <cmath>

#include "ui/fonts/kw_buffer_font_renderer.h"
#include "util/text/jn_encoding.h"

namespace {

// A float setting clamped to its range; false for NaN, which no range holds.
bool ClampSetting(float& value, float low, float high) {
    if (std::isnan(value))
        return false;
    value = std::clamp(value, low, high);
    return true;
}

} // namespace

void cKWFont::CachedBitmapData::Clear() {
    std::vector<uint8>().swap(block);
    width = height = stride = nextColumn = 0;
    glyphs.clear();
}

cKWFont::cKWFont() = default;

cKWFont::~cKWFont() {
    Shutdown();
    if (mpRenderer) {
        mpRenderer->Shutdown(this);
        mpRenderer->Release();
        mpRenderer = nullptr;
    }
}

cIKWUnknown* KWCOM_CreatecKWFont() {
    return static_cast<cIKWFont*>(new cKWFont);
}

bool cKWFont::QueryInterface(uint32 iid, void** out) {
    if (iid != kIKWFontIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIKWFont*>(this);
    AddRef();
    return true;
}

uint32 cKWFont::Release() {
    if (mRefCount < 2) {
        Shutdown();
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWFont::Init() {
    if (mInitialised || mFilePath.empty())
        return mInitialised;
    // The system code page is UTF-8 here, the code page of the path already.
    if (nKWFontGlue::OpenFace(mFilePath.ToChar(), 0, mFace) != 0)
        return false;
    FT_Face face = mFace.get();
    nKWFontGlue::AttachMetricsFile(face, mFilePath.ToChar());
    for (FT_Encoding encoding : {FT_ENCODING_UNICODE, FT_ENCODING_APPLE_ROMAN, FT_ENCODING_OLD_LATIN_2,
                                 FT_ENCODING_SJIS, FT_ENCODING_BIG5})
        if (FT_Select_Charmap(face, encoding) == 0)
            break;
    mBoxDivided = false;
    if (mSize != 0 && !SetSize(mSize)) {
        mFace.Close();
        return false;
    }
    if (face->family_name)
        mName = face->family_name;
    mStyle = nKWFontGlue::FaceStyleFlags(face) | (mStyle & kStyleObjectBits);
    mPitchType = FT_IS_FIXED_WIDTH(face) ? kPitchFixed : kPitchProportional;
    if (mScaleX != 1.0f || mScaleY != 1.0f)
        ApplyTransform();
    mDefaultGlyphIndex = FT_Get_Char_Index(face, mDefaultCharacter);
    mInitialised = true;
    if (mpRenderer == nullptr) {
        cIKWFontRenderer* renderer = new cKWBufferFontRenderer;
        renderer->AddRef();
        SetRenderer(renderer);
        renderer->Release();
    }
    RebuildAntialiasingTable();
    return true;
}

bool cKWFont::Shutdown() {
    if (!mInitialised)
        return true;
    SetRenderer(nullptr);
    mMonochromeCache.Clear();
    mAntialiasedCache.Clear();
    mPalettes.clear();
    mpCurrentPalette = nullptr;
    mFace.Close();
    mInitialised = false;
    return true;
}

bool cKWFont::GetName(cIKWString& name) const {
    name = mName;
    return true;
}

bool cKWFont::SetStyle(int32 bits, bool on) {
    const int32 object = bits & kStyleObjectBits;
    const int32 lined = mStyle & (kStyleUnderline | kStyleStrikeout);
    if (on)
        mStyle |= object;
    else
        mStyle &= ~object;
    // Underline and strike-out are part of the cached glyph images: glyphs cached before the change
    // would keep (or lack) their lines beside new ones that follow it.
    if ((mStyle & (kStyleUnderline | kStyleStrikeout)) != lined)
        ClearCaches();
    return true;
}

bool cKWFont::SetSize(uint32 size) {
    if (size == 0 || !mMonochromeCache.glyphs.empty() || !mAntialiasedCache.glyphs.empty())
        return false;
    mSize = std::min(size, kMaxSize);
    FT_Face face = mFace.get();
    if (face == nullptr)
        return true;
    const FT_Error error = FT_Set_Pixel_Sizes(face, mSize, mSize);
    if (error != 0 || face->size == nullptr)
        return false;
    FT_BBox box = face->bbox;
    // Some fonts report their box in 16.16 units; read them divided once.
    if (box.yMax > 0x10000 || mBoxDivided) {
        mBoxDivided = true;
        box.xMin /= 65536;
        box.yMin /= 65536;
        box.xMax /= 65536;
        box.yMax /= 65536;
    }
    const FT_Long top = FT_MulFix(box.yMax, face->size->metrics.y_scale);
    const FT_Long bottom = FT_MulFix(box.yMin, face->size->metrics.y_scale);
    mAscent = int32(std::clamp<FT_Long>(top / 64, -(1 << 20), 1 << 20));
    const FT_Long cell = (bottom / 64 < 0 ? (top - bottom) / 64 : top / 64) - 1;
    // A damaged font can claim any box: no cell is taller than the largest glyph image kept.
    mCellHeight =
        uint32(std::clamp<FT_Long>(cell, 1, FT_Long(std::min<uint32>(kMaxGlyphSide, 8 * mSize + 64))));
    return true;
}

bool cKWFont::SetFontColor(uint32 colour, uint32 background) {
    mFontColor = colour;
    mBackgroundColor = background;
    return true;
}

bool cKWFont::SetAntialiasing(int32 mode) {
    if (mode == 0)
        return false;
    mAntialiasing = mode;
    return true;
}

bool cKWFont::SetAntialiasingGammaCorrection(float gamma) {
    if (!ClampSetting(gamma, 0.0f, 10.0f))
        return false;
    if (gamma != mGamma) {
        mGamma = gamma;
        RebuildAntialiasingTable();
    }
    return true;
}

bool cKWFont::SetAntialiasingSharpness(float sharpness) {
    if (!ClampSetting(sharpness, -1.0f, 1.0f))
        return false;
    if (sharpness != mSharpness) {
        mSharpness = sharpness;
        RebuildAntialiasingTable();
    }
    return true;
}

void cKWFont::RebuildAntialiasingTable() {
    mAntialiasedCache.Clear();
    if (mpRenderer && mInitialised) {
        mpRenderer->Shutdown(this);
        mpRenderer->Init(this);
    }
    if (mGamma == 1.0f && mSharpness == 0.0f) {
        mAntialiasTable.clear();
        return;
    }
    mAntialiasTable.resize(256);
    const float k = std::pow(1.0f + mSharpness, float(1.0 / std::log10(2.0)));
    for (uint32 i = 0; i < 256; ++i) {
        float b = float(i) / 255.0f;
        if (mGamma != 1.0f)
            b = std::pow(b, mGamma);
        if (mSharpness != 0.0f) {
            b = std::min(b, 1.0f);
            if (i <= 127)
                b = std::pow(2.0f * b, k) * 0.5f;
            else
                b = 1.0f - std::pow(2.0f * (1.0f - b), k) * 0.5f;
        }
        // Gamma moves the coverage off the curve's pivot, so the curve can overshoot either
        // end: past them the coverage is full or none, not the low bits of a wider number.
        mAntialiasTable[i] = uint8(int32(255.0f * std::clamp(b, 0.0f, 1.0f)));
    }
}

bool cKWFont::GetFilePath(cIKWString& path) const {
    path = mFilePath;
    return true;
}

bool cKWFont::SetFilePath(const cIKWString& path) {
    mFilePath = cJNString(path);
    return true;
}

bool cKWFont::GetCodePage(int32& codePage) const {
    codePage = mCodePage;
    return true;
}

bool cKWFont::SetCodePage(int32 codePage) {
    mCodePage = codePage;
    return true;
}

bool cKWFont::IsCodePageAvailable(int32 codePage) {
    if (codePage == kJNCodePageUTF8 || codePage == kJNCodePageUTF16)
        return true;
    static const struct {
        int32 codePage;
        uint16 test[2];
    } kTests[] = {
        {0, {0x0061, 0}},         {874, {0x0E01, 0x0E2C}},  {932, {0x3061, 0x30A4}}, {936, {0x70A7, 0x7535}},
        {949, {0xC2B9, 0xC9D1}},  {950, {0x6F54, 0x70B5}},  {1250, {0x0142, 0}},     {1251, {0x0401, 0}},
        {1252, {0x0061, 0}},      {1253, {0x0370, 0x0393}}, {1254, {0x011E, 0}},     {1255, {0x05D0, 0x05E2}},
        {1256, {0x0621, 0x0641}}, {1257, {0x0160, 0}},
    };
    for (const auto& row : kTests) {
        if (row.codePage != codePage)
            continue;
        if (!mFace)
            return false;
        for (uint16 c : row.test)
            if (c != 0 && FT_Get_Char_Index(mFace.get(), c) == 0)
                return false;
        return true;
    }
    return true;
}

bool cKWFont::IsCharEncodingAvailable(int32 encoding) {
    FT_Face face = mFace.get();
    if (face == nullptr)
        return false;
    static const FT_Encoding kEncodings[] = {
        FT_ENCODING_NONE,           FT_ENCODING_MS_SYMBOL,    FT_ENCODING_UNICODE,
        FT_ENCODING_OLD_LATIN_2,    FT_ENCODING_SJIS,         FT_ENCODING_PRC,
        FT_ENCODING_BIG5,           FT_ENCODING_WANSUNG,      FT_ENCODING_JOHAB,
        FT_ENCODING_ADOBE_STANDARD, FT_ENCODING_ADOBE_EXPERT, FT_ENCODING_ADOBE_CUSTOM,
        FT_ENCODING_APPLE_ROMAN,
    };
    const FT_Encoding wanted =
        encoding >= 0 && encoding < int32(std::size(kEncodings)) ? kEncodings[encoding] : FT_ENCODING_NONE;
    const bool available = wanted != FT_ENCODING_NONE && FT_Select_Charmap(face, wanted) == 0;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return available;
}

bool cKWFont::GetScaling(float& x, float& y) const {
    x = mScaleX;
    y = mScaleY;
    return true;
}

bool cKWFont::SetScaling(float x, float y) {
    if (!ClampSetting(x, 0.01f, 1000.0f) || !ClampSetting(y, 0.01f, 1000.0f))
        return false;
    if (x == mScaleX && y == mScaleY)
        return true;
    mScaleX = x;
    mScaleY = y;
    ClearCaches();
    if (mFace)
        ApplyTransform();
    return true;
}

void cKWFont::ApplyTransform() {
    FT_Matrix matrix;
    matrix.xx = FT_Fixed(65536.0f * mScaleX);
    matrix.yy = FT_Fixed(65536.0f * mScaleY);
    matrix.xy = 0;
    matrix.yx = 0;
    FT_Set_Transform(mFace.get(), &matrix, nullptr);
}

bool cKWFont::GetAdvanceScaling(float& x, float& y) const {
    x = mAdvanceScale;
    y = 1.0f;
    return true;
}

bool cKWFont::SetAdvanceScaling(float x, float) {
    if (!ClampSetting(x, 0.1f, 10.0f))
        return false;
    if (x != mAdvanceScale) {
        mAdvanceScale = x;
        ClearCaches();
    }
    return true;
}

bool cKWFont::GetSpacingAdjustment(int32& character, int32& line) const {
    character = mCharSpacing;
    line = mLineSpacing;
    return true;
}

bool cKWFont::SetSpacingAdjustment(int32 character, int32 line) {
    mCharSpacing = character;
    mLineSpacing = line;
    return true;
}

bool cKWFont::SetRenderer(cIKWFontRenderer* renderer) {
    if (renderer == mpRenderer)
        return true;
    if (renderer) {
        renderer->AddRef();
        renderer->Init(this);
    }
    cIKWFontRenderer* old = mpRenderer;
    mpRenderer = renderer;
    if (old) {
        old->Shutdown(this);
        old->Release();
    }
    return true;
}

void cKWFont::ClearCaches() {
    mMonochromeCache.Clear();
    mAntialiasedCache.Clear();
    if (mpRenderer && mInitialised) {
        mpRenderer->Shutdown(this);
        mpRenderer->Init(this);
    }
}

uint32 cKWFont::GetUnderlineThickness(uint32 size) {
    return size < 16 ? 1 : size < 26 ? 2 : size < 36 ? 3 : 4;
}

uint32 cKWFont::GetStrikeoutThickness(uint32 size) {
    return size < 24 ? 1 : size < 48 ? 2 : size < 72 ? 3 : 4;
}
