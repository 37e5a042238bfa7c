// The resource command language: evaluating numeric arguments against the C library's reading of a
// plain number, and whole lines per second through the graphics-rules parser; and the string
// detokenizer on a text with tokens.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "props/rules/value_parsers.h"
#include "props/rules/vx9_name_only_render_properties.h"
#include "props/rules/vx9_rule_parser.h"
#include "props/strings/vx_string_detokenizer.h"

namespace {

void BM_ParseFloatNumber(benchmark::State& state) {
    cJNString text("2.0943951");
    for (auto _ : state)
        benchmark::DoNotOptimize(nVXRes::ParseFloat(text));
}
BENCHMARK(BM_ParseFloatNumber);

void BM_ParseFloatExpression(benchmark::State& state) {
    cJNString text("2*pi/3 + sind(30) - (4 % 3)^2");
    for (auto _ : state)
        benchmark::DoNotOptimize(nVXRes::ParseFloat(text));
}
BENCHMARK(BM_ParseFloatExpression);

// References: the C library and from_chars on the same plain number.
void BM_Strtod(benchmark::State& state) {
    const char* text = "2.0943951";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(text, nullptr));
}
BENCHMARK(BM_Strtod);

void BM_FromChars(benchmark::State& state) {
    const std::string text = "2.0943951";
    for (auto _ : state) {
        float v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_FromChars);

class cBenchRenderProperties : public cVX9NameOnlyRenderProperties {
public:
    int BoolPropertyIDFromName(const char* name) override { return name[0] == 'b' ? 0 : -1; }
    int IntPropertyIDFromName(const char* name) override { return name[0] == 'i' ? 1 : -1; }
    int FloatPropertyIDFromName(const char* name) override { return name[0] == 'f' ? 2 : -1; }
    uint32 NumBoolProperties() const override { return 1; }
    uint32 NumIntProperties() const override { return 2; }
    uint32 NumFloatProperties() const override { return 3; }
};

// A rules text of 100 rules of 8 lines each, with variables and expressions, parsed line by line.
void BM_RuleFileLines(benchmark::State& state) {
    std::vector<std::string> lines{"set base 3"};
    for (int i = 0; i < 100; ++i) {
        lines.push_back("rule r" + std::to_string(i));
        lines.push_back("  stringMatch cardName \"*GeForce " + std::to_string(i) + "*\"");
        lines.push_back("  atLeast memory (256 * $base)");
        lines.push_back("  has DXT");
        lines.push_back("  property bShadows on");
        lines.push_back("  property iDetail $base+1");
        lines.push_back("  property fBias 0.25*2");
        lines.push_back("end");
    }
    cJNAutoRefCount<cBenchRenderProperties> properties(new cBenchRenderProperties);
    cJNAutoRefCount<cVX9RuleParser> parser(new cVX9RuleParser);
    parser->SetRenderProperties(properties);
    parser->Init();
    for (auto _ : state) {
        parser->ParseBegin();
        for (const std::string& line : lines)
            parser->ParseCommand(line.c_str());
        parser->ParseEnd();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_RuleFileLines);

void BM_Detokenize(benchmark::State& state) {
    cJNAutoRefCount<cVXStringDetokenizer> detok(new cVXStringDetokenizer);
    detok->SetTokenReplacementValue(cJNString("City"), cJNString("Elmford"));
    detok->SetTokenReplacementValue(cJNString("Mayor"), cJNString("Ann Lee"));
    cJNString text("Mayor #Mayor#, the people of #city# ask for 100## more parks near #CITY# hall.");
    cJNString out;
    for (auto _ : state) {
        detok->Detokenize(text, out);
        benchmark::DoNotOptimize(out.Data());
    }
}
BENCHMARK(BM_Detokenize);

} // namespace
