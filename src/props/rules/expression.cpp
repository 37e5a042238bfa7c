#include "props/rules/expression.h"

#include <cmath>
#include <cstring>

#include "props/rules/parse_error.h"
#include "util/text/jn_number_text.h"

namespace nVXRes {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr float kPi = 3.14159274101257324f;
constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kRadiansToDegrees = 57.2957802f;

double Degrees(double radians) { return static_cast<float>(radians) * kRadiansToDegrees; }
double FromDegrees(double degrees) { return static_cast<float>(degrees) * kDegreesToRadians; }

// A recursive-descent evaluator over one text; `mDepth` bounds the recursion.
class cEvaluator {
public:
    explicit cEvaluator(const char* text) : mPos(text) {}

    double Expression() {
        Enter();
        double value = Term();
        for (;;) {
            SkipSpace();
            if (*mPos == '+') {
                ++mPos;
                value += Term();
            } else if (*mPos == '-') {
                ++mPos;
                value -= Term();
            } else {
                break;
            }
        }
        Leave();
        return value;
    }

    const char* Position() {
        SkipSpace();
        return mPos;
    }

private:
    void Enter() {
        if (++mDepth > kMaxExpressionDepth)
            throw cParseError("Expression nested too deeply");
    }
    void Leave() { --mDepth; }
    void SkipSpace() {
        while (IsSpace(*mPos))
            ++mPos;
    }
    void Expect(char c) {
        SkipSpace();
        if (*mPos != c)
            throw cParseError("Expected '%c'", c);
        ++mPos;
    }

    double Term() {
        double value = Factor();
        for (;;) {
            SkipSpace();
            char op = *mPos;
            if (op != '*' && op != '/' && op != '%')
                break;
            ++mPos;
            double rhs = Factor();
            if (op == '*')
                value *= rhs;
            else if (op == '/')
                value /= rhs;
            else
                value = value - rhs * std::floor(value / rhs);
        }
        return value;
    }

    double Factor() {
        Enter();
        double value = Signed();
        SkipSpace();
        if (*mPos == '^') {
            ++mPos;
            value = std::pow(value, Factor());
        }
        Leave();
        return value;
    }

    double Signed() {
        SkipSpace();
        if (*mPos == '+' || *mPos == '-') {
            bool negate = *mPos == '-';
            ++mPos;
            Enter();
            double value = Signed();
            Leave();
            return negate ? -value : value;
        }
        return Primary();
    }

    double Number() {
        if (mPos[0] == '0' && mPos[1] == 'x' && HexValue(mPos[2]) >= 0) {
            // Hexadecimal: an unsigned 32-bit value; larger ones stop at the top of the range.
            const char* p = mPos + 2;
            uint64 value = 0;
            for (int digit; (digit = HexValue(*p)) >= 0; ++p)
                value = value > 0xFFFFFFFFu ? value : value * 16 + static_cast<uint64>(digit);
            mPos = p;
            return static_cast<double>(value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value);
        }
        char* end = nullptr;
        double value = StrToDEnglish(mPos, &end);
        if (end == mPos)
            throw cParseError("Bad numerical expression");
        mPos = end;
        return value;
    }

    double Primary() {
        SkipSpace();
        char c = *mPos;
        if (IsDigit(c) || c == '.')
            return Number();
        if (c == '(') {
            ++mPos;
            double value = Expression();
            Expect(')');
            return value;
        }
        if (IsLetter(c)) {
            const char* start = mPos;
            while (IsLetter(*mPos) || IsDigit(*mPos) || *mPos == '_')
                ++mPos;
            return Identifier(start, static_cast<size_t>(mPos - start));
        }
        throw cParseError("Bad numerical expression");
    }

    double Argument() {
        Expect('(');
        double value = Expression();
        Expect(')');
        return value;
    }
    void Arguments(double& a, double& b) {
        Expect('(');
        a = Expression();
        Expect(',');
        b = Expression();
        Expect(')');
    }

    double Identifier(const char* name, size_t length) {
        auto is = [&](const char* word) { return std::strlen(word) == length && std::memcmp(word, name, length) == 0; };
        if (is("pi"))
            return static_cast<double>(kPi);
        if (is("e"))
            return std::exp(1.0);

        using tFunction1 = double (*)(double);
        static const struct {
            const char* name;
            tFunction1 function;
        } kFunctions1[] = {
            {"sqrt", [](double x) { return std::sqrt(x); }},
            {"exp", [](double x) { return std::exp(x); }},
            {"log", [](double x) { return std::log(x); }},
            {"abs", [](double x) { return std::fabs(x); }},
            {"sin", [](double x) { return std::sin(x); }},
            {"cos", [](double x) { return std::cos(x); }},
            {"tan", [](double x) { return std::tan(x); }},
            {"asin", [](double x) { return std::asin(x); }},
            {"acos", [](double x) { return std::acos(x); }},
            {"atan", [](double x) { return std::atan(x); }},
            {"sind", [](double x) { return std::sin(FromDegrees(x)); }},
            {"cosd", [](double x) { return std::cos(FromDegrees(x)); }},
            {"tand", [](double x) { return std::tan(FromDegrees(x)); }},
            {"dasin", [](double x) { return Degrees(std::asin(x)); }},
            {"dacos", [](double x) { return Degrees(std::acos(x)); }},
            {"datan", [](double x) { return Degrees(std::atan(x)); }},
            {"floor", [](double x) { return std::floor(x); }},
            {"ceil", [](double x) { return std::ceil(x); }},
            {"sqr", [](double x) { return x * x; }},
        };
        for (const auto& f : kFunctions1) {
            if (is(f.name)) {
                Enter();
                double value = f.function(Argument());
                Leave();
                return value;
            }
        }

        using tFunction2 = double (*)(double, double);
        static const struct {
            const char* name;
            tFunction2 function;
        } kFunctions2[] = {
            {"pow", [](double a, double b) { return std::pow(a, b); }},
            {"atan2", [](double a, double b) { return std::atan2(a, b); }},
            {"datan2", [](double a, double b) { return Degrees(std::atan2(a, b)); }},
        };
        for (const auto& f : kFunctions2) {
            if (is(f.name)) {
                Enter();
                double a = 0, b = 0;
                Arguments(a, b);
                Leave();
                return f.function(a, b);
            }
        }
        cJNString word(name, static_cast<uint32>(length));
        throw cParseError("Unknown function '%s'", word.ToChar());
    }

    const char* mPos;
    uint32 mDepth = 0;
};

} // namespace

double ParseExpression(const char* text, const char** end) {
    if (text == nullptr || *text == '\0')
        throw cParseError("empty expression");
    cEvaluator evaluator(text);
    double value = evaluator.Expression();
    const char* stop = evaluator.Position();
    if (end != nullptr)
        *end = stop;
    if (*stop != '\0')
        throw cParseError("Garbage at end of expression");
    return value;
}

double StrToDEnglish(const char* text, char** end) {
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    while (IsDigit(*p) || *p == '.')
        ++p;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        while (IsDigit(*p))
            ++p;
    }
    if (end != nullptr)
        *end = const_cast<char*>(p);
    return JNAtofEnglishA(text);
}

} // namespace nVXRes
