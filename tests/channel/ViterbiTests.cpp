#include "ErrorRate.h"
#include "NumberText.h"
#include "RandomSources.h"
#include "Viterbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Depth = TViterbiDetector::Depth;
// Bits written before the first sample: the trellis state the detector starts in.
constexpr std::size_t History = 3;

// NRZ bits and their EPR4 samples: Samples[n] belongs to Bits[n + History].
struct TRecording {
    std::vector<int> Bits;
    std::vector<float> Samples;

    std::size_t Size() const { return Samples.size(); }
    int Bit(std::size_t n) const { return Bits[n + History]; }
};

// The noise-free level of the sample of bit n, Bits[n + History]: target 1 + D - D^2 - D^3
// over two.
double LevelOf(const std::vector<int>& bits, std::size_t n)
{
    const std::size_t i = n + History;
    return (bits[i] + bits[i - 1] - bits[i - 2] - bits[i - 3]) / 2.0;
}

std::vector<int> RandomBits(std::size_t count, std::uint64_t seed)
{
    TNoiseGen gen(seed);
    std::vector<int> bits(count);
    for (int& bit : bits)
        bit = (gen.Next() >> 63) != 0 ? 1 : -1;
    return bits;
}

TRecording NoiseFree(std::vector<int> bits)
{
    TRecording recording{std::move(bits), {}};
    for (std::size_t n = 0; n + History < recording.Bits.size(); ++n)
        recording.Samples.push_back(static_cast<float>(LevelOf(recording.Bits, n)));
    return recording;
}

double SigmaAt(double snrDb)
{
    return 2.0 * std::pow(10.0, -snrDb / 20.0);
}

TRecording Noisy(std::size_t count, double snrDb, std::uint64_t seed)
{
    TRecording recording = NoiseFree(RandomBits(count + History, seed));
    TNoiseGen noise(seed ^ 0x5eed5eed5eedull);
    const double sigma = SigmaAt(snrDb);
    for (float& sample : recording.Samples)
        sample = static_cast<float>(sample + sigma * noise.Normal());
    return recording;
}

// The decisions on a whole finite stream, pushed in one go and flushed.
std::vector<int> Detect(TViterbiDetector& detector, std::span<const float> samples)
{
    std::vector<std::int8_t> decided(samples.size() + Depth);
    std::size_t count = detector.Push(samples, decided);
    count += detector.Flush(std::span(decided).subspan(count));
    return std::vector<int>(decided.begin(), decided.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<int> DetectFromUnknownStart(std::span<const float> samples)
{
    TViterbiDetector detector;
    return Detect(detector, samples);
}

std::size_t Mismatches(const TRecording& recording, const std::vector<int>& decided)
{
    std::size_t count = 0;
    for (std::size_t n = 0; n < recording.Size(); ++n)
        count += decided[n] != recording.Bit(n) ? 1 : 0;
    return count;
}

TEST(ViterbiTest, NoiseFreeSamplesGiveTheWrittenBitsFromAnUnknownStart)
{
    const TRecording recording = NoiseFree(RandomBits(100'000 + History, 1));
    const std::vector<int> decided = DetectFromUnknownStart(recording.Samples);
    ASSERT_EQ(decided.size(), recording.Size());
    EXPECT_EQ(Mismatches(recording, decided), 0u);
}

// With noise, so that ties and close calls occur: wherever the stream is cut, and whether
// sample by sample or in pieces, the decisions are those of one go.
TEST(ViterbiTest, DecisionsDoNotDependOnWhereTheStreamIsCut)
{
    const TRecording recording = Noisy(20'000, 12.0, 2);
    const std::vector<int> whole = DetectFromUnknownStart(recording.Samples);
    ASSERT_EQ(whole.size(), recording.Size());

    TViterbiDetector single;
    std::vector<int> oneByOne;
    for (const float sample : recording.Samples)
        if (const std::optional<int> bit = single.Push(sample))
            oneByOne.push_back(*bit);
    EXPECT_EQ(oneByOne.size(), recording.Size() - Depth);
    std::vector<std::int8_t> rest(Depth);
    const std::size_t flushed = single.Flush(rest);
    oneByOne.insert(oneByOne.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(flushed));
    EXPECT_EQ(oneByOne, whole);

    // Pieces of every length from 0 up, cuts just before, at and after the first decision.
    const std::vector<std::vector<std::size_t>> cuttings = {
        {Depth - 1, 1, 1, 5000},
        {Depth, 0, Depth + 1, 3},
        {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181},
    };
    for (const std::vector<std::size_t>& pieces : cuttings) {
        TViterbiDetector detector;
        std::vector<std::int8_t> decided(recording.Size() + Depth);
        std::size_t written = 0, taken = 0;
        for (std::size_t i = 0; taken < recording.Size(); ++i) {
            const std::size_t length = std::min(pieces[i % pieces.size()], recording.Size() - taken);
            written += detector.Push(std::span(recording.Samples).subspan(taken, length),
                                     std::span(decided).subspan(written, length));
            taken += length;
        }
        written += detector.Flush(std::span(decided).subspan(written));
        EXPECT_EQ(std::vector<int>(decided.begin(), decided.begin() + static_cast<std::ptrdiff_t>(written)), whole)
            << "pieces starting " << pieces[0];
    }
}

// A finite stream of any length gives all its bits back, however few; from a known start
// even one sample decides its bit.
TEST(ViterbiTest, FlushGivesTheBitsStillHeldBack)
{
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{Depth - 1}, std::size_t{Depth},
                                     std::size_t{Depth + 1}, std::size_t{1000}}) {
        const TRecording recording = NoiseFree(RandomBits(length + History, 3 + length));
        TViterbiDetector detector;
        detector.ResetKnowing(recording.Bits[2], recording.Bits[1], recording.Bits[0]);
        const std::vector<int> decided = Detect(detector, recording.Samples);
        ASSERT_EQ(decided.size(), length);
        EXPECT_EQ(Mismatches(recording, decided), 0u) << length << " bits";
        // Flush starts afresh: the next stream is decided on its own.
        EXPECT_EQ(Detect(detector, {}).size(), 0u);
    }
}

// An alternating start, and its negation, give the same samples (all 0) for as long as it
// lasts, here longer than the decision delay: only a detector that knows the bits before
// the first sample can tell them apart.
TEST(ViterbiTest, AKnownStartDecidesWhatTheSamplesLeaveOpen)
{
    std::vector<int> bits = RandomBits(300, 4);
    for (std::size_t i = 0; i < 2 * Depth + History; ++i)
        bits[i] = i % 2 == 0 ? 1 : -1;
    const TRecording recording = NoiseFree(bits);
    TViterbiDetector detector;
    detector.ResetKnowing(bits[2], bits[1], bits[0]);
    EXPECT_EQ(Mismatches(recording, Detect(detector, recording.Samples)), 0u);
}

// A sample that is not a number is an erasure, one far outside the levels counts as the
// nearest extreme: neither may upset the metrics of the bits after it. Every sample of level
// +-2 is made huge, each pulling the best metric down by 396 before renormalisation: over
// 400,000 bits that would take it past 2^24, where a float's steps are wider than 1.
TEST(ViterbiTest, ErasedAndWildSamplesLeaveTheOtherDecisionsRight)
{
    TRecording recording = NoiseFree(RandomBits(400'000 + History, 5));
    const float notNumbers[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};
    const float huge[] = {1e30f, std::numeric_limits<float>::max()};
    std::size_t erased = 0, wild = 0;
    for (std::size_t n = 0; n < recording.Size(); ++n) {
        float& sample = recording.Samples[n];
        if (sample == 2.0f || sample == -2.0f)
            sample = std::copysign(huge[wild++ % 2], sample);
        else if (n % 37 == 0)
            sample = notNumbers[erased++ % 3];
    }
    const std::vector<int> decided = DetectFromUnknownStart(recording.Samples);
    ASSERT_EQ(decided.size(), recording.Size());
    EXPECT_EQ(Mismatches(recording, decided), 0u);
}

TEST(ViterbiTest, RefusesTooLittleRoomForTheDecisions)
{
    TViterbiDetector detector;
    const std::vector<float> samples(10, 0.0f);
    std::vector<std::int8_t> decided(9);
    EXPECT_THROW(detector.Push(samples, decided), std::invalid_argument);
    EXPECT_THROW(detector.Flush(decided), std::invalid_argument);
}

// ---- Error rates on the ideal channel with white Gaussian noise ----

double GaussianTail(double x)
{
    return 0.5 * std::erfc(x / std::sqrt(2.0));
}

// The EPR4 error events of least distance. An event is the difference of the written and the
// decided NRZ bits, halved (entries 0, +1, -1), from its first to its last wrong bit; its
// distance^2 is the energy of that difference through the target, (1 + D - D^2 - D^3) / 2
// applied to twice the halved difference. All events at distance^2 4, the least, are:
//   +                  a single wrong bit;
//   + - + ... (L >= 3) alternating, of any length but 2 (+ - has distance^2 6);
//   + 0 + ... 0 +      every other bit, two or more wrong bits.
// (A search over all differences up to 24 bits long finds no others.) The last two stay open
// for as long as the data alternate, or hold every other bit.
std::vector<std::vector<int>> LeastDistanceEvents(std::size_t longest)
{
    std::vector<std::vector<int>> events = {{1}};
    for (std::size_t length = 3; length <= longest; ++length) {
        std::vector<int> alternating(length), everyOther(length);
        for (std::size_t i = 0; i < length; ++i) {
            alternating[i] = i % 2 == 0 ? 1 : -1;
            everyOther[i] = i % 2 == 0 ? 1 : 0;
        }
        events.push_back(alternating);
        if (length % 2 == 1)
            events.push_back(everyOther);
    }
    return events;
}

// The signal an event changes: the halved difference through 1 + D - D^2 - D^3.
std::vector<int> SignalDifference(const std::vector<int>& event)
{
    constexpr int Target[] = {1, 1, -1, -1};
    std::vector<int> difference(event.size() + 3, 0);
    for (std::size_t i = 0; i < event.size(); ++i)
        for (std::size_t j = 0; j < 4; ++j)
            difference[i + j] += event[i] * Target[j];
    return difference;
}

int DistanceSquared(const std::vector<int>& event)
{
    int sum = 0;
    for (const int d : SignalDifference(event))
        sum += d * d;
    return sum;
}

int WrongBits(const std::vector<int>& event)
{
    int count = 0;
    for (const int e : event)
        count += e != 0 ? 1 : 0;
    return count;
}

// The union-bound estimate of the bit error rate, from the least-distance events: an event
// with w wrong bits is open to the data with probability 2^-w (each wrong bit must have been
// written with the event's sign), both signs of each event count, and it costs w bits:
//   Pb ~ sum over events 2 * w * 2^-w * Q(d / (2 sigma)),  d = 2 for all of them,
// which sums to 6 Q(1 / sigma). Events longer than 80 bits add less than 1e-10 of that.
double UnionBoundEstimate(double sigma)
{
    double sum = 0.0;
    for (const std::vector<int>& event : LeastDistanceEvents(80)) {
        const int w = WrongBits(event);
        sum += 2.0 * w * std::ldexp(1.0, -w) * GaussianTail(std::sqrt(DistanceSquared(event)) / (2.0 * sigma));
    }
    return sum;
}

TEST(ViterbiTest, TheEventListHoldsLeastDistanceEventsOnly)
{
    double weight = 0.0;
    for (const std::vector<int>& event : LeastDistanceEvents(80)) {
        EXPECT_EQ(DistanceSquared(event), 4) << event.size() << " bits long";
        weight += 2.0 * WrongBits(event) * std::ldexp(1.0, -WrongBits(event));
    }
    // 1 for the single bit, 2 for the alternating ones, 3 for every other bit: sums of k 2^(1-k).
    EXPECT_NEAR(weight, 6.0, 1e-10);
    // + - is the one alternating length left out: it lies further.
    EXPECT_EQ(DistanceSquared({1, -1}), 6);
}

// The five-level slicer: the nearest of -2..+2 (thresholds +-0.5, +-1.5).
double Sliced(float sample)
{
    return std::fmin(2.0, std::fmax(-2.0, std::round(sample)));
}

// Against the slicer on the same samples, and against the union bound. The bound is a fair
// estimate, not a limit either way: it leaves out the events at distance^2 6 and beyond,
// about four times as many (weighted) as those at 4, which would add nearly a third at
// 16 dB; and it counts every event as if alone, which at 12 dB, where one bit in thirteen is
// wrong and events overlap, counts many twice over. So the rate is asked to lie between 0.4
// and 2 times it; over twenty noise seeds it came to 0.52-0.56 of it at 12 dB, 0.70-0.76 at
// 14 dB and 0.82-0.95 at 16 dB.
TEST(ViterbiTest, ErrorRatesLieBelowTheSlicersAndNearTheUnionBound)
{
    struct TCase {
        double SnrDb;
        std::size_t Bits;
    };
    // Fewer bits where errors are frequent: a few thousand wrong bits each.
    const TCase table[] = {{12.0, 100'000}, {14.0, 200'000}, {16.0, 500'000}};
    for (const TCase& row : table) {
        const TRecording recording = Noisy(row.Bits, row.SnrDb, 6);
        std::size_t slicerErrors = 0;
        for (std::size_t n = 0; n < recording.Size(); ++n)
            slicerErrors += Sliced(recording.Samples[n]) != LevelOf(recording.Bits, n) ? 1 : 0;
        const std::size_t viterbiErrors = Mismatches(recording, DetectFromUnknownStart(recording.Samples));

        const double bits = static_cast<double>(recording.Size());
        const double viterbiRate = viterbiErrors / bits, slicerRate = slicerErrors / bits;
        const double estimate = UnionBoundEstimate(SigmaAt(row.SnrDb));
        const std::string report = ShortestText(row.SnrDb) + " dB: Viterbi " + ErrorRateText(viterbiErrors, row.Bits) +
                                   ", slicer " + ErrorRateText(slicerErrors, row.Bits) + ", union bound " +
                                   ShortestText(estimate);
        EXPECT_LT(viterbiRate, slicerRate) << report;
        EXPECT_GT(viterbiRate, 0.4 * estimate) << report;
        EXPECT_LT(viterbiRate, 2.0 * estimate) << report;
    }
}

// A noise-free stream with one event planted: the samples moved from the written bits'
// levels towards those of the event's bits by a fraction of the way. Past half way the event's
// bits lie nearer, and nothing else comes as near (every other path is at least distance 2
// from either), so exactly the event's bits come out flipped; short of half way, none.
TEST(ViterbiTest, APlantedEventIsDecidedAsTheDistancesSay)
{
    const std::vector<std::vector<int>> events = {
        {1}, {1, -1, 1}, {1, 0, 1}, {1, -1, 1, -1}, {1, -1, 1, -1, 1, -1, 1}, {1, 0, 1, 0, 1, 0, 1},
    };
    constexpr std::size_t At = 200;
    for (const std::vector<int>& event : events) {
        for (const double fraction : {0.55, 0.45}) {
            std::vector<int> written = RandomBits(400 + History, 7 + event.size());
            std::vector<int> flipped = written;
            for (std::size_t i = 0; i < event.size(); ++i) {
                if (event[i] == 0)
                    continue;
                written[At + History + i] = event[i];
                flipped[At + History + i] = -event[i];
            }
            TRecording recording = NoiseFree(written);
            for (std::size_t n = 0; n < recording.Size(); ++n)
                recording.Samples[n] =
                    static_cast<float>((1.0 - fraction) * LevelOf(written, n) + fraction * LevelOf(flipped, n));

            const std::vector<int> decided = DetectFromUnknownStart(recording.Samples);
            ASSERT_EQ(decided.size(), recording.Size());
            const std::vector<int>& expected = fraction > 0.5 ? flipped : written;
            for (std::size_t n = 0; n < recording.Size(); ++n)
                EXPECT_EQ(decided[n], expected[n + History])
                    << "bit " << n << ", event of " << event.size() << " bits, moved " << fraction;
        }
    }
}

} // namespace

// ---- Against a plain Viterbi detector ----

namespace {

// The EPR4 trellis as a table. State s holds the last three bits, bit 0 the newest
// (1 for x = +1); each state is entered by two branches, from the predecessors that differ
// in the bit leaving the window, the one whose leaving bit is 0 first. Each branch gives
// its noise-free level, b[n] + b[n-1] - b[n-2] - b[n-3] with b = (x + 1) / 2.
struct TBranch {
    int From;
    int Level;
};
constexpr std::array<std::array<TBranch, 2>, 8> Trellis = {{
    {{{0, +0}, {4, -1}}}, // 000
    {{{0, +1}, {4, +0}}}, // 001
    {{{1, +1}, {5, +0}}}, // 010
    {{{1, +2}, {5, +1}}}, // 011
    {{{2, -1}, {6, -2}}}, // 100
    {{{2, +0}, {6, -1}}}, // 101
    {{{3, +0}, {7, -1}}}, // 110
    {{{3, +1}, {7, +0}}}, // 111
}};

// The detector written plainly: a loop over the states and their branches, every bit's
// choices kept, and each decision traced back Depth bits from the best state. The
// arithmetic is the detector's own, step for step, so that the same samples give the same
// metrics to the last bit: the branch's cost is level^2 - 2 y level (the y^2 every branch
// shares left out; 0 for an erasure), the metrics are compared before the lowest metric of
// the bit before is taken off them, a tie goes to the first branch, and the best state is
// the first of the lowest.
class TPlainViterbi {
public:
    // Every state equally likely, or only known (its bits as the trellis numbers them).
    explicit TPlainViterbi(std::optional<int> known = std::nullopt)
    {
        metric_.fill(known ? std::numeric_limits<float>::infinity() : 0.0f);
        if (known)
            metric_[static_cast<std::size_t>(*known)] = 0.0f;
    }

    void Push(float sample)
    {
        float y = 0, scale = 0;
        if (std::isfinite(sample)) {
            y = std::clamp(sample, -100.0f, 100.0f);
            scale = 1;
        }
        const float lowestBefore = *std::min_element(metric_.begin(), metric_.end());
        std::array<float, 8> next{};
        std::array<std::uint8_t, 8> chosen{};
        for (std::size_t s = 0; s < 8; ++s) {
            std::array<float, 2> via{};
            for (std::size_t b = 0; b < 2; ++b) {
                const auto level = static_cast<float>(Trellis[s][b].Level);
                via[b] = metric_[static_cast<std::size_t>(Trellis[s][b].From)] +
                         (level * level * scale - level * (2.0f * y));
            }
            chosen[s] = via[1] < via[0] ? 1 : 0;
            next[s] = via[chosen[s]] - lowestBefore;
        }
        metric_ = next;
        choices_.push_back(chosen);
        best_.push_back(static_cast<int>(std::min_element(metric_.begin(), metric_.end()) - metric_.begin()));
    }

    // The decisions, NRZ, on every sample pushed: Depth bits after each, the last ones at
    // the end.
    std::vector<int> Decisions() const
    {
        const auto n = static_cast<std::ptrdiff_t>(choices_.size());
        std::vector<int> decided(static_cast<std::size_t>(n));
        const auto bitBack = [&](std::ptrdiff_t at, std::ptrdiff_t back) {
            int state = best_[static_cast<std::size_t>(at)];
            for (std::ptrdiff_t t = at; t > at - back; --t)
                state = Trellis[static_cast<std::size_t>(state)][choices_[static_cast<std::size_t>(t)]
                                                                     [static_cast<std::size_t>(state)]]
                            .From;
            return (state & 1) != 0 ? 1 : -1;
        };
        for (std::ptrdiff_t k = 0; k < n; ++k)
            decided[static_cast<std::size_t>(k)] =
                k + Depth < n ? bitBack(k + Depth, Depth) : bitBack(n - 1, n - 1 - k);
        return decided;
    }

private:
    std::array<float, 8> metric_{};
    std::vector<std::array<std::uint8_t, 8>> choices_;
    std::vector<int> best_;
};

} // namespace

// Noise where both detectors err, erasures and wild samples among it, from an unknown and
// a known start: the decisions are the plain detector's, bit for bit.
TEST(ViterbiTest, DecidesLikeAPlainViterbiBitForBit)
{
    struct TCase {
        double SnrDb;
        std::uint64_t Seed;
        bool Spoilt;
        bool KnownStart;
    };
    const TCase cases[] = {{8, 11, false, false}, {10, 12, false, true}, {12, 13, true, false},
                           {14, 14, true, true},  {6, 15, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("SNR " + std::to_string(c.SnrDb) + " dB, seed " + std::to_string(c.Seed));
        TRecording recording = Noisy(200'000, c.SnrDb, c.Seed);
        // Single erasures and wild samples, and runs of erasures long enough to leave every
        // state as likely as every other, where only the tie rules decide.
        if (c.Spoilt) {
            for (std::size_t n = 0; n < recording.Size(); n += 53)
                recording.Samples[n] = n % 106 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                    : std::copysign(1e6f, recording.Samples[n]);
            for (std::size_t n = 500; n + 8 < recording.Size(); n += 997)
                std::fill_n(recording.Samples.begin() + static_cast<std::ptrdiff_t>(n), 8,
                            std::numeric_limits<float>::quiet_NaN());
        }
        TViterbiDetector detector;
        std::optional<int> known;
        if (c.KnownStart) {
            const auto bit = [&](std::size_t i) { return recording.Bits[i] > 0 ? 1 : 0; };
            known = bit(2) | bit(1) << 1 | bit(0) << 2;
            detector.ResetKnowing(recording.Bits[2], recording.Bits[1], recording.Bits[0]);
        }
        TPlainViterbi plain(known);
        for (float sample : recording.Samples)
            plain.Push(sample);
        const std::vector<int> expected = plain.Decisions();
        const std::vector<int> decided = Detect(detector, recording.Samples);
        ASSERT_EQ(decided.size(), expected.size());
        EXPECT_GT(Mismatches(recording, expected), 0u) << "a case where the detectors err";
        std::size_t differ = 0, first = decided.size();
        for (std::size_t n = 0; n < decided.size(); ++n)
            if (decided[n] != expected[n]) {
                ++differ;
                first = std::min(first, n);
            }
        EXPECT_EQ(differ, 0u) << "first at bit " << first;
    }
}
