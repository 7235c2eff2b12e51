// Parse-and-evaluate of typical inputs, and the tokenizer alone on a picture-sized number stream.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "expr/uDParser.h"

#ifdef LETTRINO_BENCH_MUPARSER
#include <muParser.h>
#endif

namespace {

// What users type where a number is expected. muparser has no sexagesimal numbers, so it reads
// "1:30" in its own spelling.
struct TInput {
  const char* ours;
  const char* muparser;
};
// The benchmark argument indexes this table, so both DenseRange(0, 3) calls must change with the
// number of rows.
const TInput Inputs[] = {
    {"1.5*60", "1.5*60"},
    {"max(3;7)", "max(3;7)"},
    {"1:30", "1*60+30"},
    {"2^(-1)*sqrt(16)+sin(pi/2)", "2^(-1)*sqrt(16)+sin(pi/2)"},
};

// min() is the smallest positive normal value, so the lower bound has to be the negated maximum.
constexpr long double Lowest = -std::numeric_limits<long double>::max();
constexpr long double Highest = std::numeric_limits<long double>::max();

void ParseAndEvaluate(benchmark::State& state) {
  const std::string text = Inputs[state.range(0)].ours;
  state.SetLabel(text);
  TParserMessages messages;
  for (auto _ : state) {
    TDParser parser(text);
    parser.FMessages = &messages;
    benchmark::DoNotOptimize(parser.GetValue(Lowest, 0, Highest));
  }
  if (messages.Count() > 0) state.SkipWithError(messages.GetText().c_str());
}
BENCHMARK(ParseAndEvaluate)->DenseRange(0, 3);

#ifdef LETTRINO_BENCH_MUPARSER
void MuParserParseAndEvaluate(benchmark::State& state) {
  const std::string text = Inputs[state.range(0)].muparser;
  state.SetLabel(text);
  mu::Parser parser;
  parser.SetArgSep(';');
  parser.DefineConst("pi", 3.14159265358979323846);
  for (auto _ : state) {
    // Setting the expression again makes muparser drop its parsed form, so Eval parses each time,
    // as the new TDParser does above.
    parser.SetExpr(text);
    benchmark::DoNotOptimize(parser.Eval());
  }
}
BENCHMARK(MuParserParseAndEvaluate)->DenseRange(0, 3);
#endif

// "P3" picture text: ten megabytes of colour components, a comment now and then.
const std::string& PictureText() {
  // Built on the first call, which TokenizePictureText makes before its timed loop.
  static const std::string text = [] {
    std::string s = "P3\n# made for the benchmark\n4096 853\n255\n";
    unsigned seed = 12345;
    // The size is tested only between whole lines of 15 numbers, so the text may end a little
    // above 10485760 bytes.
    while (s.size() < 10u << 20) {
      for (int i = 0; i < 15; ++i) {
        // A fixed seed and wrapping 32-bit arithmetic give the same text on every run: 12345
        // becomes 3554416254, whose upper half 54236 gives 220 as the first component.
        seed = seed * 1103515245u + 12345u;
        s += std::to_string((seed >> 16) % 256);
        s += i == 14 ? '\n' : ' ';
      }
    }
    return s;
  }();
  return text;
}

void TokenizePictureText(benchmark::State& state) {
  const std::string& text = PictureText();
  std::size_t tokens = 0;
  for (auto _ : state) {
    TDParser parser(text);
    parser.FComments = true;
    parser.FLineComment = "#";
    for (parser.NextToken(); parser.FInput != itEOI; parser.NextToken()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // The total grows over all iterations, so dividing gives the tokens of one pass; the end token
  // is not counted.
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens) / state.iterations());
}
BENCHMARK(TokenizePictureText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
