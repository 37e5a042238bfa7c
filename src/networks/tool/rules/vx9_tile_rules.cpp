#include "networks/tool/rules/vx9_tile_rules.h"

#include <algorithm>
#include <cctype>

#include "networks/tool/data/vx9_network_resources.h"
#include "os/alerts.h"

namespace {

constexpr int8 kRuleMetaX[kVX9MetaPositionCount] = {0, -1, -1, 0, 1, 1, 1, 0, -1, -2, -2, -2, -1,
                                                   0, 1,  2,  2, 2, 2, 2, 1, 0, -1, -2, -2};
constexpr int8 kRuleMetaZ[kVX9MetaPositionCount] = {0,  0,  -1, -1, -1, 0, 1, 1, 1, 0, -1, -2, -2,
                                                   -2, -2, -2, -1, 0,  1, 2, 2, 2, 2, 2, 1};
constexpr uint8 kRuleResultRotation[2][4][4] = {
    {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}}, // unmirrored: turns + r
    {{0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}}, // mirrored: turns - r
};

bool StartsWithDigit(const std::string& token) {
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t'))
        ++i;
    return i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]));
}

} // namespace

namespace nVX9MetaPos {

bool ConvertMetaToRelativePos(uint32 meta, int32& dx, int32& dz) {
    if (meta >= kVX9MetaPositionCount) {
        dx = dz = 0;
        return false;
    }
    dx = kRuleMetaX[meta];
    dz = kRuleMetaZ[meta];
    return true;
}

uint8 ConvertRelativeToMetaPos(int32 dx, int32 dz) {
    if (dx < -2 || dx > 2 || dz < -2 || dz > 2)
        return 255;
    for (uint8 m = 0; m < kVX9MetaPositionCount; ++m)
        if (kRuleMetaX[m] == dx && kRuleMetaZ[m] == dz)
            return m;
    return 255;
}

uint8 GetMirrorImageEquivalentOfMetaPos(uint8 meta) {
    int32 dx = 0, dz = 0;
    if (!ConvertMetaToRelativePos(meta, dx, dz))
        return meta;
    return ConvertRelativeToMetaPos(-dx, dz);
}

uint8 GetRotationalEquivalentOfMetaPos(uint8 meta, uint32 turns) {
    turns &= 3;
    if (meta == 0 || meta >= kVX9MetaPositionCount)
        return meta;
    if (meta <= 8)
        return uint8(((meta + 2 * turns - 1) % 8) + 1);
    return uint8(((meta + 4 * turns - 9) % 16) + 9);
}

} // namespace nVX9MetaPos

// ---- edge words ----

void cVX9TileNeighborhoodCompact::SetEdgeConnectionDirection(uint32 edge, uint32 dir) {
    static constexpr uint8 kByDirection[8] = {2, 3, 0, 1, 2, 3, 0, 1};
    const uint8 old = GetEdgeCondition(edge);
    SetEdgeCondition(edge, uint8(kByDirection[(dir + 2 * edge) & 7] | (old & 4)));
}

void cVX9TileNeighborhoodCompact::GetStraightAndDiagonalEdges(uint32 straight[4], uint32 diagonal[4],
                                                              uint32& straightCount, uint32& diagonalCount) const {
    straightCount = diagonalCount = 0;
    for (uint32 e = 0; e < 4; ++e) {
        const uint32 v = GetEdgeCondition(e) & 7;
        if (v == 2)
            straight[straightCount++] = e;
        else if (v == 1 || v == 3)
            diagonal[diagonalCount++] = e;
    }
}

void cVX9TileNeighborhoodCompact::Merge(cVX9TileNeighborhoodCompact other) {
    if (other.word == 0)
        return;
    for (uint32 e = 0; e < 4; ++e) {
        const uint8 own = GetEdgeCondition(e);
        const uint32 a = own & 7, b = other.GetEdgeCondition(e) & 7;
        uint32 result = a;
        if (a == 0)
            result = b;
        else if (a == 1 && (b == 2 || b == 3))
            result = 2;
        else if (a == 3 && (b == 1 || b == 2))
            result = 2;
        SetEdgeCondition(e, uint8((own & 0xF8) | result));
    }
}

cVX9TileNeighborhoodCompact cVX9TileNeighborhoodCompact::GetRotationalEquivalent(uint32 turns) const {
    cVX9TileNeighborhoodCompact out;
    for (uint32 e = 0; e < 4; ++e)
        out.SetEdgeCondition((e + turns) & 3, GetEdgeCondition(e));
    return out;
}

cVX9TileNeighborhoodCompact cVX9TileNeighborhoodCompact::GetMirrorImageEquivalent() const {
    cVX9TileNeighborhoodCompact out;
    static constexpr uint32 kMirrorEdge[4] = {2, 1, 0, 3};
    for (uint32 e = 0; e < 4; ++e) {
        uint8 b = GetEdgeCondition(e);
        const uint32 v = b & 7;
        if (v == 1)
            b = uint8((b & 0xF8) | 3);
        else if (v == 3)
            b = uint8((b & 0xF8) | 1);
        else if (v == 2)
            b = uint8((b & 0x0F) | ((b & 0x10) << 1) | ((b & 0x20) >> 1));
        out.SetEdgeCondition(kMirrorEdge[e], b);
    }
    return out;
}

uint8 VX9EdgeByteFromNumber(uint32 number) {
    number &= 0xFF;
    return uint8((number % 10) | ((number / 10) << 3));
}

bool cVX9TileNeighborhoodCompact::Read(cVX9FileTokenizer& tokens) {
    word = 0;
    for (uint32 e = 0; e < 4; ++e) {
        const std::string* t = tokens.GetToken();
        if (!t)
            return false;
        SetEdgeCondition(e, VX9EdgeByteFromNumber(VX9RuleNumber(*t, false)));
    }
    return true;
}

uint32 VX9CountNonzeroEdges(uint32 w) {
    const uint32 m = ((w & 0x07070707u) + 0x07070707u) & 0x08080808u;
    return uint32(m * 0x01010101u) >> 27;
}

uint32 VX9GetActiveEdgeMask(uint32 w) {
    const uint32 m = ((w & 0x07070707u) + 0x07070707u) & 0x08080808u;
    return uint32(m * 0x01020408u) >> 27;
}

// ---- numbers and tokens ----

uint32 VX9RuleNumber(const std::string& token, bool allowHex) {
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t'))
        ++i;
    bool hex = false;
    size_t start = i;
    if (allowHex) {
        if (i + 1 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
            hex = true;
            start = i + 2;
        } else {
            for (size_t k = i; k < token.size() && std::isxdigit(static_cast<unsigned char>(token[k])); ++k)
                if (!std::isdigit(static_cast<unsigned char>(token[k])))
                    hex = true;
        }
    }
    uint64 value = 0;
    for (size_t k = start; k < token.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(token[k]);
        uint32 digit;
        if (std::isdigit(c))
            digit = c - '0';
        else if (hex && std::isxdigit(c))
            digit = uint32(std::tolower(c) - 'a' + 10);
        else
            break;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0xFFFFFFFFull)
            value &= 0xFFFFFFFFull;
    }
    return uint32(value);
}

bool cVX9FileTokenizer::InitFromText(std::string_view text) {
    if (mOpen)
        return false;
    mOpen = true;
    mText.assign(text);
    mAt = 0;
    mLine.clear();
    mEnd = false;
    mPushedBack = false;
    return true;
}

bool cVX9FileTokenizer::Init(uint32 type, uint32 group, uint32 instance) {
    if (mOpen)
        return false;
    std::string text;
    if (!VX9ReadNetworkTextResource(type, group, instance, text))
        return false;
    return InitFromText(text);
}

void cVX9FileTokenizer::Shutdown() {
    mOpen = false;
    mText.clear();
    mLine.clear();
    mToken.clear();
    mEnd = mPushedBack = false;
}

bool cVX9FileTokenizer::ReadLine(std::string& out) {
    out.clear();
    if (mAt >= mText.size())
        return false;
    const size_t end = mText.find_first_of("\r\n", mAt);
    if (end == std::string::npos) {
        out.assign(mText, mAt, std::string::npos);
        mAt = mText.size();
        return true;
    }
    out.assign(mText, mAt, end - mAt);
    mAt = end + 1;
    if (mAt < mText.size() && mText[mAt] != mText[end] && (mText[mAt] == '\r' || mText[mAt] == '\n'))
        ++mAt;
    return true;
}

const std::string* cVX9FileTokenizer::GetToken() {
    if (mPushedBack) {
        mPushedBack = false;
        return &mToken;
    }
    for (;;) {
        while (mLine.empty()) {
            if (mEnd || !mOpen)
                return nullptr;
            std::string line;
            if (!ReadLine(line)) {
                mEnd = true;
                return nullptr;
            }
            if (line.empty() || line[0] == ';')
                continue;
            mLine = line + ",";
        }
        const size_t comma = mLine.find(',');
        mToken.assign(mLine, 0, comma);
        mLine.erase(0, comma + 1);
        if (!mToken.empty())
            return &mToken;
    }
}

// ---- tiles and rules ----

void cVX9TileInfo::GetCell(int32 x, int32 z, int32& outX, int32& outZ) const {
    int32 dx = 0, dz = 0;
    nVX9MetaPos::ConvertMetaToRelativePos(metaPos, dx, dz);
    outX = x + dx;
    outZ = z + dz;
}

cVX9TileInfo cVX9TileInfo::GetMirrorImageEquivalent() const {
    return {pieceId, nVX9MetaPos::GetMirrorImageEquivalentOfMetaPos(metaPos), uint8(orientation ^ 0x80)};
}

cVX9TileInfo cVX9TileInfo::GetRotationalEquivalent(uint32 turns) const {
    const bool mirrored = (orientation & 0x80) != 0;
    const uint8 t = kRuleResultRotation[mirrored ? 1 : 0][turns & 3][orientation & 3];
    return {pieceId, nVX9MetaPos::GetRotationalEquivalentOfMetaPos(metaPos, turns),
            uint8(t | (orientation & 0x80))};
}

bool cVX9TileInfo::Read(cVX9FileTokenizer& tokens) {
    const std::string* t = tokens.GetToken();
    if (!t)
        return false;
    const uint32 meta = VX9RuleNumber(*t, false);
    if (!(t = tokens.GetToken()))
        return false;
    pieceId = VX9RuleNumber(*t, true);
    if (!(t = tokens.GetToken()))
        return false;
    const uint32 turns = VX9RuleNumber(*t, false);
    if (!(t = tokens.GetToken()))
        return false;
    const uint32 mirror = VX9RuleNumber(*t, false);
    if (meta >= kVX9MetaPositionCount)
        return false;
    metaPos = uint8(meta);
    orientation = uint8((turns & 3) | (mirror != 0 ? 0x80 : 0));
    return true;
}

uint32 cVX9TileNeighborhood::GetCompactRepresentation(uint8 metaPos) {
    for (const auto& [m, w] : mCache)
        if (m == metaPos)
            return w;
    uint32 w = 0;
    ComputeCompactRepresentation(metaPos, w);
    mCache.emplace_back(metaPos, w);
    return w;
}

bool cVX9TileRule::Read(cVX9FileTokenizer& tokens) {
    const std::string* t = tokens.GetToken();
    if (!t)
        return false;
    symmetryMask = 255;
    if (*t == "noflip" || *t == "notrans") {
        symmetryMask = *t == "noflip" ? 15 : 1;
        if (!(t = tokens.GetToken()))
            return false;
    }
    if (!StartsWithDigit(*t) || VX9RuleNumber(*t, false) != 1)
        return false;
    if (!centre.Read(tokens))
        return false;
    for (;;) {
        t = tokens.GetToken();
        if (!t)
            return !tiles.empty();
        const uint32 kind = StartsWithDigit(*t) ? VX9RuleNumber(*t, false) : 0;
        if (kind == 2) {
            const std::string* m = tokens.GetToken();
            if (!m)
                return false;
            const uint32 meta = VX9RuleNumber(*m, false);
            if (meta >= kVX9MetaPositionCount)
                return false;
            tCompactNeighborInfo info;
            info.metaPos = uint8(meta);
            for (uint32 e = 0; e < 4; ++e) {
                const std::string* edge = tokens.GetToken();
                if (!edge)
                    return false;
                if (!edge->empty() && (*edge)[0] == '?')
                    continue;
                info.expected |= uint32(VX9EdgeByteFromNumber(VX9RuleNumber(*edge, false))) << (8 * e);
                info.mask |= 0xFFu << (8 * e);
            }
            neighbors.push_back(info);
        } else if (kind == 3) {
            cVX9TileInfo tile;
            if (!tile.Read(tokens))
                return false;
            tiles.push_back(tile);
        } else {
            tokens.PushBack();
            return true;
        }
    }
}

bool cVX9TileRule::Match(cVX9TileNeighborhood& hood, const std::vector<cVX9TileInfo>*& out) const {
    for (const tCompactNeighborInfo& n : neighbors)
        if (((n.expected ^ hood.GetCompactRepresentation(n.metaPos)) & n.mask) != 0)
            return false;
    for (const cVX9TileInfo& tile : tiles)
        if (!hood.IsValidSolutionPos(tile.metaPos))
            return false;
    out = &tiles;
    return true;
}

bool cVX9TileRule::ConditionIsInArray(const tCompactNeighborInfo& c, const std::vector<tCompactNeighborInfo>& list) {
    return std::any_of(list.begin(), list.end(), [&](const tCompactNeighborInfo& n) {
        return n.metaPos == c.metaPos && n.expected == c.expected;
    });
}

bool cVX9TileRule::IsEquivalentByCondition(const cVX9TileRule& other) const {
    if (centre.word != other.centre.word)
        return false;
    for (const auto& n : neighbors)
        if (!ConditionIsInArray(n, other.neighbors))
            return false;
    for (const auto& n : other.neighbors)
        if (!ConditionIsInArray(n, neighbors))
            return false;
    return true;
}

cVX9TileRule cVX9TileRule::GetMirrorImageEquivalent() const {
    cVX9TileRule out;
    out.symmetryMask = symmetryMask;
    out.centre = centre.GetMirrorImageEquivalent();
    for (const auto& n : neighbors)
        out.neighbors.push_back({nVX9MetaPos::GetMirrorImageEquivalentOfMetaPos(n.metaPos),
                                 cVX9TileNeighborhoodCompact(n.expected).GetMirrorImageEquivalent().word,
                                 cVX9TileNeighborhoodCompact(n.mask).GetMirrorImageEquivalent().word});
    for (const auto& t : tiles)
        out.tiles.push_back(t.GetMirrorImageEquivalent());
    return out;
}

cVX9TileRule cVX9TileRule::GetRotationalEquivalent(uint32 turns) const {
    cVX9TileRule out;
    out.symmetryMask = symmetryMask;
    out.centre = centre.GetRotationalEquivalent(turns);
    for (const auto& n : neighbors)
        out.neighbors.push_back({nVX9MetaPos::GetRotationalEquivalentOfMetaPos(n.metaPos, turns),
                                 cVX9TileNeighborhoodCompact(n.expected).GetRotationalEquivalent(turns).word,
                                 cVX9TileNeighborhoodCompact(n.mask).GetRotationalEquivalent(turns).word});
    for (const auto& t : tiles)
        out.tiles.push_back(t.GetRotationalEquivalent(turns));
    return out;
}

// ---- evaluator ----

bool cVX9TileEvaluator::AddRules(cVX9FileTokenizer& tokens) {
    const std::string* first = tokens.GetToken();
    if (!first || first->empty() || (*first)[0] != '#')
        return false;
    const bool expand = *first == "#Transmogrify";
    for (;;) {
        cVX9TileRule rule;
        if (!rule.Read(tokens))
            break;
        const uint32 key = rule.centre.word;
        mRules.emplace(key, std::move(rule));
    }
    if (expand) {
        tRuleMap expanded;
        TransmogrifyRuleSet(expanded, mRules);
        mRules.swap(expanded);
    }
    return true;
}

bool cVX9TileEvaluator::AddRulesFromText(std::string_view text) {
    cVX9FileTokenizer tokens;
    tokens.InitFromText(text);
    return AddRules(tokens);
}

bool cVX9TileEvaluator::AddRulesFromResource(uint32 type, uint32 group, uint32 instance) {
    cVX9FileTokenizer tokens;
    if (!tokens.Init(type, group, instance))
        return false;
    const bool read = AddRules(tokens);
    if (!read || tokens.GetToken() != nullptr)
        MacDebug::MessageToConsole("Tile rules 0x%08X, 0x%08X, 0x%08X: reading stopped at a malformed rule", type,
                                   group, instance);
    return read;
}

bool cVX9TileEvaluator::Lookup(cVX9TileNeighborhood& hood, const std::vector<cVX9TileInfo>*& out) const {
    out = nullptr;
    auto [from, to] = mRules.equal_range(hood.Centre());
    for (auto it = from; it != to; ++it)
        if (it->second.Match(hood, out))
            return true;
    out = nullptr;
    return false;
}

void cVX9TileEvaluator::TransmogrifyRuleSet(tRuleMap& destination, const tRuleMap& source) {
    for (const auto& [key, rule] : source) {
        tRuleMap variants;
        std::vector<const cVX9TileRule*> taken;
        for (uint32 k = 0; k < 8; ++k) {
            if ((rule.symmetryMask & (1u << k)) == 0)
                continue;
            cVX9TileRule v = (k < 4 ? rule : rule.GetMirrorImageEquivalent()).GetRotationalEquivalent(k & 3);
            bool duplicate = false;
            for (const auto& [vk, existing] : variants)
                if (v.IsEquivalentByCondition(existing))
                    duplicate = true;
            if (duplicate)
                continue;
            v.symmetryMask = 1;
            const uint32 vkey = v.centre.word;
            variants.emplace(vkey, std::move(v));
        }
        for (auto& [vk, v] : variants)
            destination.emplace(vk, v);
    }
}
