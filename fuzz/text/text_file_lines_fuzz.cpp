// Arbitrary bytes as a text file read line by line (the rules files, the font style lists): the
// first byte picks the length of a piece of a long line, the rest is the file. Read whole, the
// lines are the file's lines as the line-end rules give them (CR, LF, CR LF, LF CR; 16-bit text
// after a byte-order mark, pairs joined, lone surrogates and a stray last byte as U+FFFD). Read in
// pieces, each piece fits the limit, a piece is cut only where its line goes on, the pieces of a line
// put back together are that line, and the end of the file stays the end. A line of 8-bit text
// that is well-formed UTF-8 is cut only between its characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fuzz_scratch_file.h"
#include "util/io/jn_text_file.h"
#include "util/text/jn_string.h"

namespace {

using Lines = std::vector<std::string>;

void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The lines of the file as the rules give them.
Lines ExpectedLines(const uint8_t* data, size_t size) {
    bool wide = false, little = false;
    size_t start = 0;
    if (size >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) {
        wide = true;
        little = data[0] == 0xFF;
        start = 2;
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        start = 3;
    }
    std::vector<uint32_t> units;
    const size_t width = wide ? 2 : 1;
    for (size_t i = start; i + width <= size; i += width)
        units.push_back(!wide ? data[i] : little ? data[i] | data[i + 1] << 8 : data[i] << 8 | data[i + 1]);
    const bool stray = wide && (size - start) % 2 != 0;

    Lines lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        if (u == '\r' || u == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (i + 1 < units.size() && units[i + 1] == (u == '\r' ? uint32_t('\n') : uint32_t('\r')))
                ++i;
            continue;
        }
        open = true;
        if (!wide)
            line += char(u);
        else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                 units[i + 1] <= 0xDFFF)
            PutUtf8(line, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        else
            PutUtf8(line, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
    if (stray) {
        PutUtf8(line, 0xFFFD);
        open = true;
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        const size_t follows = b < 0x80                ? 0
                               : b >= 0xC2 && b <= 0xDF ? 1
                               : b >= 0xE0 && b <= 0xEF ? 2
                               : b >= 0xF0 && b <= 0xF4 ? 3
                                                        : 9;
        if (follows == 9 || i + follows >= text.size())
            return false;
        uint32_t c = follows == 0 ? b : b & (0x3F >> follows);
        for (size_t k = 1; k <= follows; ++k) {
            const uint8_t f = uint8_t(text[i + k]);
            if ((f & 0xC0) != 0x80)
                return false;
            c = c << 6 | (f & 0x3F);
        }
        if ((follows == 2 && c < 0x800) || (follows == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += follows + 1;
    }
    return true;
}

struct Piece {
    std::string text;
    bool cut;
};

std::vector<Piece> ReadPieces(const std::string& path, uint32_t limit) {
    cJNTextFile file(path.c_str());
    if (limit != 0)
        file.SetMaxLineLength(limit);
    std::vector<Piece> pieces;
    cJNString line("stale");
    // Every piece holds at least one byte of the file or ends a line, so no more pieces than bytes.
    const size_t most = size_t(1) << 17;
    while (file.ReadLine(line)) {
        pieces.push_back({std::string(line.Data(), line.Strlen()), file.LastLineWasCut()});
        if (pieces.size() > most)
            std::abort(); // reading does not end
    }
    if (line.Strlen() != 0 || file.LastLineWasCut())
        std::abort(); // the end gives an empty line that goes on nowhere
    if (file.ReadLine(line))
        std::abort(); // the end stays the end
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16))
        return 0;
    static const std::string path = fuzzfile::ScratchPath("text_file_lines_fuzz");
    const uint32_t limit = 16 + 2 * (data[0] % 64);
    ++data;
    --size;
    if (!fuzzfile::WriteWhole(path, data, size))
        return 0;
    const Lines want = ExpectedLines(data, size);
    const bool wide = size >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE));

    Lines whole;
    for (const Piece& piece : ReadPieces(path, 0)) {
        if (piece.cut)
            std::abort(); // no line here is longer than the default limit
        whole.push_back(piece.text);
    }
    if (whole != want)
        std::abort();

    // 8-bit text comes back byte for byte; 16-bit text takes at most 3 bytes of UTF-8 for each 2
    // bytes of the file (a pair's 4 bytes for 4). A stray last byte of 16-bit text joins the piece
    // before it even when that piece is full, as one U+FFFD more.
    const bool stray = wide && size % 2 != 0;
    const size_t most = wide ? limit / 2 * 3 + (stray ? 3 : 0) : limit;
    Lines joined;
    std::string current;
    std::vector<std::string> piecesOfLine;
    for (const Piece& piece : ReadPieces(path, limit)) {
        if (piece.text.size() > most)
            std::abort();
        current += piece.text;
        piecesOfLine.push_back(piece.text);
        if (!piece.cut) {
            if (!wide && IsUtf8(current))
                for (const std::string& text : piecesOfLine)
                    if (!IsUtf8(text))
                        std::abort(); // a cut split a character
            joined.push_back(current);
            current.clear();
            piecesOfLine.clear();
        }
    }
    if (!current.empty() || joined != want)
        std::abort(); // the pieces put back together are the lines
    return 0;
}
