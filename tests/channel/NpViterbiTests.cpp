#include "BitDecisions.h"
#include "Channel.h"
#include "NoisePredictor.h"
#include "NpViterbi.h"
#include "RandomSources.h"
#include "Stream.h"
#include "Sweep.h"
#include "Viterbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

TChannelSettings Lorentzian(double density, std::optional<double> snrDb)
{
    return {TChannelKind::Lorentzian, density, snrDb, 0};
}

// The prediction error's variance over the noise's, worked out from the noise filter alone:
// the error is white noise through the filter followed by 1 - p_1 D - ... - p_L D^L.
double ErrorPowerRatio(const std::vector<double>& filter, const std::vector<double>& p)
{
    std::vector<double> error(filter.size() + p.size(), 0.0);
    for (std::size_t k = 0; k < filter.size(); ++k) {
        error[k] += filter[k];
        for (std::size_t i = 0; i < p.size(); ++i)
            error[k + i + 1] -= p[i] * filter[k];
    }
    double errorPower = 0, power = 0;
    for (const double e : error)
        errorPower += e * e;
    for (const double f : filter)
        power += f * f;
    return errorPower / power;
}

// White noise has nothing to predict; noise through 1 / (1 - a D) (an AR(1) process, its
// filter a^k cut where it no longer counts) is predicted by a alone, leaving 1 - a^2 of
// its power; and any channel's predictor leaves the least error power a predictor of its
// order can, which moving any tap raises.
TEST(NoisePredictorTest, TapsSolveTheNormalEquations)
{
    const TNoisePredictor white = PredictorForNoiseTaps(TChannel().NoiseTaps(), 2);
    EXPECT_EQ(white.Taps, (std::vector<double>{0.0, 0.0}));
    EXPECT_DOUBLE_EQ(white.ErrorPowerRatio, 1.0);

    for (const double a : {0.6, -0.8}) {
        std::vector<double> ar1;
        for (double tap = 1; std::abs(tap) > 1e-18; tap *= a)
            ar1.push_back(tap);
        for (int taps = 1; taps <= MaxPredictorTaps; ++taps) {
            const TNoisePredictor predictor = PredictorForNoiseTaps(ar1, taps);
            EXPECT_NEAR(predictor.Taps[0], a, 1e-12) << taps << " taps";
            for (int i = 1; i < taps; ++i)
                EXPECT_NEAR(predictor.Taps[static_cast<std::size_t>(i)], 0.0, 1e-12) << taps << " taps";
            EXPECT_NEAR(predictor.ErrorPowerRatio, 1 - a * a, 1e-12);
        }
    }

    for (const double density : {1.5, 2.5, 3.5})
        for (int taps = 1; taps <= MaxPredictorTaps; ++taps) {
            const std::vector<double> filter = TChannel(Lorentzian(density, 20)).NoiseTaps();
            const TNoisePredictor predictor = PredictorForNoiseTaps(filter, taps);
            const double least = ErrorPowerRatio(filter, predictor.Taps);
            EXPECT_NEAR(predictor.ErrorPowerRatio, least, 1e-12);
            EXPECT_LT(least, 1.0);
            for (std::size_t i = 0; i < predictor.Taps.size(); ++i)
                for (const double nudge : {-1e-3, 1e-3}) {
                    std::vector<double> moved = predictor.Taps;
                    moved[i] += nudge;
                    EXPECT_GT(ErrorPowerRatio(filter, moved), least) << density << ", tap " << i;
                }
        }
    // More taps never predict worse.
    const std::vector<double> dense = TChannel(Lorentzian(3.5, 20)).NoiseTaps();
    for (int taps = 2; taps <= MaxPredictorTaps; ++taps)
        EXPECT_LE(PredictorForNoiseTaps(dense, taps).ErrorPowerRatio,
                  PredictorForNoiseTaps(dense, taps - 1).ErrorPowerRatio + 1e-15);
    EXPECT_THROW(PredictorForNoiseTaps(dense, 0), std::out_of_range);
    EXPECT_THROW(PredictorForNoiseTaps(dense, MaxPredictorTaps + 1), std::out_of_range);
}

// The samples at the bit instants of a channel's stream, and the bits they observe.
struct TRecording {
    std::vector<int> Before; // the bits before the first sample, latest first
    std::vector<float> Samples;
    std::vector<int> Bits;
};

TRecording Record(const TChannelSettings& settings, std::size_t count, std::uint64_t seed)
{
    TStream stream(TChannel(settings), seed, 1024, 0);
    TRecording recording;
    const std::int64_t first = stream.NextWindowIndex() + 1;
    for (std::size_t i = 0; i < count; ++i) {
        recording.Samples.push_back(stream.NextWindow()[SamplesPerBit / 2]);
        recording.Bits.push_back(stream.WrittenBit(first + static_cast<std::int64_t>(i)));
        if (i == 0)
            for (std::int64_t k = 1; k <= 3 + MaxPredictorTaps; ++k)
                recording.Before.push_back(stream.WrittenBit(first - k));
    }
    return recording;
}

std::vector<int> Detect(TNpViterbiDetector& detector, const std::vector<float>& samples)
{
    std::vector<std::int8_t> decided(samples.size() + static_cast<std::size_t>(detector.Depth()));
    std::size_t count = detector.Push(samples, decided);
    count += detector.Flush(std::span(decided).subspan(count));
    return {decided.begin(), decided.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::size_t Mismatches(const std::vector<int>& a, const std::vector<int>& b)
{
    std::size_t count = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t n = 0; n < std::min(a.size(), b.size()); ++n)
        count += a[n] != b[n] ? 1 : 0;
    return count;
}

// The detector written plainly, as a table of branches, every bit's choices kept and each
// decision traced back Depth bits from the best state. Each branch's error is worked out as
// the noise along its path: the sample less the path's level, less the predicted noise
// from the samples and levels before it (as far back as usable samples reach). The
// arithmetic is the detector's, step for step, so that the same samples give the same
// metrics to the last bit: the whitened sample z in double, rounded to float; the branch's
// constant c in double, rounded to float; the cost c^2 - 2 z c in float (the z^2 all share
// left out; 0 for an erasure); metrics compared before the lowest of the bit before is
// taken off; a tie to the predecessor whose leaving bit is 0; the first of the lowest best.
class TPlainNpViterbi {
public:
    TPlainNpViterbi(std::vector<double> taps, std::optional<unsigned> known)
        : p_(std::move(taps)), bits_(3 + static_cast<int>(p_.size())), states_(1u << bits_)
    {
        metric_.assign(states_, known ? std::numeric_limits<float>::infinity() : 0.0f);
        if (known)
            metric_[*known] = 0.0f;
        for (unsigned s = 0; s < states_; ++s)
            for (unsigned leaving = 0; leaving < 2; ++leaving) {
                // The path's bits, newest first: the new state's, then the leaving bit.
                std::vector<int> b;
                for (int k = 0; k < bits_; ++k)
                    b.push_back(static_cast<int>(s >> k & 1));
                b.push_back(static_cast<int>(leaving));
                std::vector<int> levels;
                for (std::size_t i = 0; i + 3 < b.size(); ++i)
                    levels.push_back(b[i] + b[i + 1] - b[i + 2] - b[i + 3]);
                table_.push_back({(s >> 1) | leaving << (bits_ - 1), s, levels});
            }
    }

    void Push(float sample)
    {
        const bool usable = std::isfinite(sample);
        const float y = usable ? std::clamp(sample, -100.0f, 100.0f) : 0.0f;
        // Usable samples right before this one, newest first, as many as the predictor takes.
        std::vector<float> before;
        for (std::size_t i = samples_.size(); i-- > 0 && before.size() < p_.size() && usable;) {
            if (!std::isfinite(samples_[i]))
                break;
            before.push_back(std::clamp(samples_[i], -100.0f, 100.0f));
        }
        samples_.push_back(sample);
        double zd = y;
        for (std::size_t i = 0; i < before.size(); ++i)
            zd -= p_[i] * before[i];
        const float z = static_cast<float>(zd), scale = usable ? 1.0f : 0.0f;

        const float lowestBefore = *std::min_element(metric_.begin(), metric_.end());
        std::vector<float> next(states_, std::numeric_limits<float>::infinity());
        std::vector<std::uint8_t> chosen(states_, 0);
        std::vector<bool> seen(states_, false);
        for (const TBranch& branch : table_) {
            double cd = branch.Levels[0];
            for (std::size_t i = 0; i < before.size(); ++i)
                cd -= p_[i] * branch.Levels[i + 1];
            const float c = static_cast<float>(cd);
            const float via = metric_[branch.From] + ((c * c) * scale - c * (2.0f * z));
            // The first branch into a state is the one whose leaving bit is 0.
            if (!seen[branch.To] || via < next[branch.To]) {
                chosen[branch.To] = seen[branch.To] ? 1 : 0;
                next[branch.To] = via;
            }
            seen[branch.To] = true;
        }
        for (float& m : next)
            m -= lowestBefore;
        metric_ = next;
        choices_.push_back(chosen);
        best_.push_back(static_cast<unsigned>(std::min_element(metric_.begin(), metric_.end()) - metric_.begin()));
    }

    std::vector<int> Decisions(int depth) const
    {
        const auto n = static_cast<std::ptrdiff_t>(choices_.size());
        const auto bitBack = [&](std::ptrdiff_t at, std::ptrdiff_t back) {
            unsigned state = best_[static_cast<std::size_t>(at)];
            for (std::ptrdiff_t t = at; t > at - back; --t)
                state = (state >> 1) | static_cast<unsigned>(choices_[static_cast<std::size_t>(t)][state])
                                           << (bits_ - 1);
            return (state & 1) != 0 ? 1 : -1;
        };
        std::vector<int> decided;
        for (std::ptrdiff_t k = 0; k < n; ++k)
            decided.push_back(k + depth < n ? bitBack(k + depth, depth) : bitBack(n - 1, n - 1 - k));
        return decided;
    }

private:
    struct TBranch {
        unsigned From, To;
        std::vector<int> Levels; // the path's EPR4 levels at n, n-1, ..., n-L
    };
    std::vector<double> p_;
    int bits_;
    unsigned states_;
    std::vector<TBranch> table_;
    std::vector<float> metric_;
    std::vector<float> samples_;
    std::vector<std::vector<std::uint8_t>> choices_;
    std::vector<unsigned> best_;
};

// Coloured noise where both detectors err, erasures and wild samples among it, predictors
// of each order and none, from an unknown and a known start: the decisions are the plain
// detector's, bit for bit.
TEST(NpViterbiTest, DecidesLikeAPlainTableDrivenDetectorBitForBit)
{
    struct TCase {
        double Density, SnrDb;
        int Taps;
        bool Spoilt, KnownStart;
    };
    const TCase cases[] = {{3.5, 17, 2, false, false}, {3.5, 19, 2, true, true}, {3.5, 18, 1, false, true},
                           {3.0, 17, 3, true, false},  {2.5, 15, 4, false, true}, {2.5, 14, 0, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("PW50/T " + std::to_string(c.Density) + ", " + std::to_string(c.SnrDb) + " dB, " +
                     std::to_string(c.Taps) + " taps");
        TRecording recording = Record(Lorentzian(c.Density, c.SnrDb), 30'000, 21 + static_cast<std::uint64_t>(c.Taps));
        if (c.Spoilt) {
            for (std::size_t n = 0; n < recording.Samples.size(); n += 53)
                recording.Samples[n] = n % 106 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                    : std::copysign(1e6f, recording.Samples[n]);
            for (std::size_t n = 500; n + 12 < recording.Samples.size(); n += 997)
                std::fill_n(recording.Samples.begin() + static_cast<std::ptrdiff_t>(n), 12,
                            std::numeric_limits<float>::quiet_NaN());
        }
        const std::vector<double> taps =
            c.Taps == 0 ? std::vector<double>{}
                        : PredictorForNoiseTaps(TChannel(Lorentzian(c.Density, c.SnrDb)).NoiseTaps(), c.Taps).Taps;
        TNpViterbiDetector detector(taps);
        std::optional<unsigned> known;
        if (c.KnownStart) {
            const std::vector<int> before(recording.Before.begin(),
                                          recording.Before.begin() + detector.StateBits());
            detector.ResetKnowing(before);
            known = 0;
            for (std::size_t k = 0; k < before.size(); ++k)
                *known |= (before[k] > 0 ? 1u : 0u) << k;
        }
        TPlainNpViterbi plain(taps, known);
        for (const float sample : recording.Samples)
            plain.Push(sample);
        const std::vector<int> expected = plain.Decisions(detector.Depth());
        EXPECT_GT(Mismatches(expected, recording.Bits), 0u) << "a case where the detectors err";
        EXPECT_EQ(Mismatches(Detect(detector, recording.Samples), expected), 0u);
    }
}

// Without noise, every channel's bits come back, from a known start, whatever the residual
// intersymbol interference of its equaliser.
TEST(NpViterbiTest, NoiseFreeSamplesGiveTheWrittenBitsOnEveryChannel)
{
    std::vector<TChannelSettings> channels = {TChannelSettings{}};
    for (const double density : {1.0, 2.0, 2.5, 3.0, 3.5})
        channels.push_back(Lorentzian(density, std::nullopt));
    for (const TChannelSettings& settings : channels)
        for (int taps = MinPredictorTaps; taps <= MaxPredictorTaps; ++taps) {
            const TRecording recording = Record(settings, 50'000, 3);
            TNpViterbiDetector detector(PredictorForNoiseTaps(TChannel(settings).NoiseTaps(), taps).Taps);
            detector.ResetKnowing(std::span(recording.Before).first(static_cast<std::size_t>(detector.StateBits())));
            EXPECT_EQ(Mismatches(Detect(detector, recording.Samples), recording.Bits), 0u)
                << DescribeChannel(settings) << ", " << taps << " taps";
        }
}

TEST(NpViterbiTest, RefusesWhatItCannotTake)
{
    const std::vector<double> five(5, 0.1);
    EXPECT_THROW(TNpViterbiDetector{five}, std::out_of_range);
    EXPECT_THROW((TNpViterbiDetector{std::vector<double>{}, 64}), std::out_of_range);
    TNpViterbiDetector detector(std::vector<double>{0.1, 0.2});
    EXPECT_EQ(detector.States(), 32);
    EXPECT_THROW(detector.ResetKnowing(std::vector<int>{1, -1, 1}), std::invalid_argument);
    std::vector<std::int8_t> decided(10);
    EXPECT_THROW(detector.Flush(decided), std::invalid_argument);
    EXPECT_THROW(detector.Push(std::vector<float>(11, 0.0f), decided), std::invalid_argument);
}

TSweepPoint Measure(const TChannelSettings& settings, std::int64_t bits, std::uint64_t seed)
{
    const std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> done = 0;
    return MeasurePoint(settings, {bits, std::nullopt}, seed, cancel, done);
}

// On white noise the predictor has nothing to do: the noise-predictive detector decides as
// the Viterbi detector does. At high density it makes several times fewer errors, at the
// same SNR; the figures are its measured gain of 2.4 dB at 1e-4.
TEST(NpViterbiTest, GainsNothingOnWhiteNoiseAndMuchAtHighDensity)
{
    const TSweepPoint white = Measure(SettingsAt({}, TSweepAxis::Snr, 14), 300'000, 5);
    ASSERT_GT(white.Viterbi.Errors, 1000);
    // Each detector holds its last Depth bits undecided.
    EXPECT_EQ(white.Np.Bits - white.Viterbi.Bits, TViterbiDetector::Depth - TNpViterbiDetector::DefaultDepth);
    EXPECT_NEAR(static_cast<double>(white.Np.Errors), static_cast<double>(white.Viterbi.Errors),
                0.01 * static_cast<double>(white.Viterbi.Errors));

    const TSweepPoint dense = Measure(Lorentzian(3.5, 20), 300'000, 6);
    ASSERT_GT(dense.Viterbi.Errors, 1000);
    EXPECT_LT(dense.Np.Errors * 2, dense.Viterbi.Errors);
    EXPECT_LT(dense.Np.Events * 2, dense.Viterbi.Events);
}

} // namespace
