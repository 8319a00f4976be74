// bench/RewriteBenchmark.cpp: the rule alone, per line, for the shapes a log holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/RecordScanner.h"
#include "conversion/TimeOnRewrite.h"

namespace {

const char kRecord[] =
    "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240101 <TIME_ON:6>120000 "
    "<TIME_OFF:6>121500 <BAND:3>20M <MODE:3>SSB <FREQ:6>14.250 <RST_SENT:2>59 <RST_RCVD:2>57 "
    "<EOR>";
const char kFourDigitRecord[] =
    "<STATION_CALLSIGN:5>OH1AA <CALL:5>UA3AB <QSO_DATE:8>20240101 <TIME_ON:4>1200 "
    "<TIME_OFF:6>121500 <BAND:3>20M <MODE:3>SSB <FREQ:6>14.250 <EOR>";
const char kHeader[] = "<ADIF_VER:5>3.1.4 <PROGRAMID:4>TAVU <EOH>";

// The line where it lies in a reader's buffer, with room past its end, scanned by the walk alone
// or, as the run does it, by a scanner that has seen the records before it.
template <class Scan>
void Rewrite(benchmark::State& state, const char* text, Scan scan) {
    const std::string original(text);
    std::vector<char> buffer(original.size() + kLinePadding);
    std::string scratch;
    for (auto _ : state) {
        std::copy(original.begin(), original.end(), buffer.begin());
        LineView line{buffer.data(), original.size()};
        RewriteTimeOnInPlace(line, scan(line), scratch);
        benchmark::DoNotOptimize(line.data);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
}

void Walked(benchmark::State& state, const char* text) {
    Rewrite(state, text, [](const LineView& line) { return ScanRecordLine(line); });
}

void ScannedAfterOthers(benchmark::State& state, const char* text) {
    RecordScanner scanner;
    Rewrite(state, text, [&](const LineView& line) { return scanner.Scan(line); });
}

BENCHMARK_CAPTURE(Walked, record, kRecord);
BENCHMARK_CAPTURE(Walked, four_digit_record, kFourDigitRecord);
BENCHMARK_CAPTURE(Walked, header, kHeader);
BENCHMARK_CAPTURE(ScannedAfterOthers, record, kRecord);
BENCHMARK_CAPTURE(ScannedAfterOthers, four_digit_record, kFourDigitRecord);

}  // namespace

BENCHMARK_MAIN();
