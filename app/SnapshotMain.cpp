// eyediagram-snapshot [OPTIONS] FRAMES OUT.png: starts the program as usual, presses Run,
// lets FRAMES frames be drawn and shown, presses Stop and writes the window's client area
// as it is then shown to OUT.png. Needs no display. The options choose the channel, as
// the Channel window does, and ask for its eye figures.

#include "CurrentChannel.h"
#include "EyeStatistics.h"
#include "DensityDisplay.h"
#include "EyeReport.h"
#include "FormImage.h"
#include "MainForm.h"
#include "NumberText.h"
#include "Program.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* ProgramName = "eyediagram-snapshot";

constexpr const char* Usage = "usage: eyediagram-snapshot [--channel ideal|lorentzian] [--density D] [--snr DB|off] "
                              "[--jitter PCT] [--stream] [--seed N] [--display phosphor|density] "
                              "[--persistence SECONDS|inf] [--report] [--bathtub FILE.csv] FRAMES OUT.png";

// Headless, the density display's time is the frames': so many seconds each.
constexpr double FrameSeconds = 1e-4;

int Fail(const std::string& message, int code = 2)
{
    std::fprintf(stderr, "eyediagram-snapshot: %s\n", message.c_str());
    return code;
}

int Help()
{
    std::printf("%s\n"
                "Starts the eye diagram as the window does, presses Run, lets FRAMES frames be\n"
                "drawn and shown, presses Stop and writes what the window then shows, scale\n"
                "included, to OUT.png. Needs no display: it draws headless.\n"
                "\n"
                "The channel, as the window's Channel panel sets it (default: the ideal one):\n"
                "  --channel ideal|lorentzian  the ideal EPR4 response, or a Lorentzian head\n"
                "                              equalised to EPR4\n"
                "  --density D                 the Lorentzian's PW50/T, 1.0 to 3.5 in steps of\n"
                "                              0.1 (default 2.5)\n"
                "  --snr DB|off                Gaussian noise, 10 to 40 dB (default off)\n"
                "  --jitter PCT                transitions written late or early by a Gaussian\n"
                "                              amount,\n"
                "                              its deviation 1 to 20 %% of a bit period, or 0 or\n"
                "                              off (default)\n"
                "  --stream                    draw an endless stream of fresh bits, noise and\n"
                "                              jitter, each frame going on from the last, instead\n"
                "                              of random windows of one waveform made at Run\n"
                "  --seed N                    seeds the stream (default fixed: the same options\n"
                "                              give the same picture and figures)\n"
                "  --report                    after writing the picture, print the eye figures,\n"
                "                              one a line: over the waveform's 701 bit instants,\n"
                "                              or over every bit instant the stream showed\n"
                "  --bathtub FILE.csv          write the slicer's error rate at each sampling\n"
                "                              phase: phase (UI), errors, instants, rate\n"
                "\n"
                "The display, as the window's picture menu sets it:\n"
                "  --display phosphor|density  the fading persistence of an analogue screen\n"
                "                              (default), or how often traces crossed each pixel,\n"
                "                              on a log scale\n"
                "  --persistence SECONDS|inf   the density's half-life, 0.1 to 10 seconds, or inf\n"
                "                              for none (default 1); time advances by 1/10,000 s\n"
                "                              a frame, so the same options give the same picture\n"
                "The picture's PNG Description says how it was made.\n"
                "\n"
                "Exit status: 0 when the picture was written; 1 when no display could be opened\n"
                "or start-up failed; 2 for bad arguments, a picture that could not be written\n"
                "(any file OUT.png held is then left as it was) or output that could not be\n"
                "written.\n",
                Usage);
    return 0;
}

std::optional<double> NumberOf(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The row of a table of choices whose command-line name is name, or null.
template <typename Row>
const Row* RowNamed(std::span<const Row> rows, std::string_view name)
{
    for (const Row& row : rows)
        if (name == row.CommandName)
            return &row;
    return nullptr;
}

// "a, b or c".
template <typename Row>
std::string NamesOf(std::span<const Row> rows)
{
    std::string names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            names += i + 1 == rows.size() ? " or " : ", ";
        names += rows[i].CommandName;
    }
    return names;
}

bool Within(std::optional<double> value, double low, double high)
{
    return value && *value >= low && *value <= high;
}

struct TArguments {
    TChannelSettings settings;
    TDisplay display = TDisplay::Phosphor;
    std::optional<double> persistence = TDisplayOptions{}.Persistence;
    bool report = false;
    std::optional<std::uint64_t> seed;
    std::string bathtub;
    std::vector<std::string> positional;
};

// Reads the options into arguments, or says what is wrong in one line.
std::optional<std::string> Read(int argc, char** argv, TArguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option.size() < 3 || option.substr(0, 2) != "--") {
            arguments.positional.emplace_back(option);
            continue;
        }
        if (option == "--report") {
            arguments.report = true;
            continue;
        }
        if (option == "--stream") {
            arguments.settings.Source = TSourceKind::Stream;
            continue;
        }
        if (option.substr(0, 9) == "--report=")
            return std::string("--report takes no value");
        // "--name value" or "--name=value".
        std::string value;
        if (const std::size_t equals = option.find('='); equals != std::string_view::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (option == "--channel" || option == "--density" || option == "--snr" || option == "--jitter" ||
                   option == "--display" || option == "--persistence" || option == "--seed" ||
                   option == "--bathtub") {
            if (i + 1 == argc)
                return std::string(option) + " needs a value";
            value = argv[++i];
        }
        TChannelSettings& settings = arguments.settings;
        if (option == "--channel") {
            const TChannelKindRow* kind = RowNamed(ChannelKinds(), value);
            if (!kind)
                return "--channel must be " + NamesOf(ChannelKinds()) + ", not \"" + value + "\"";
            settings.Channel = kind->Kind;
        } else if (option == "--density") {
            const std::optional<double> density = NumberOf(value);
            if (!Within(density, MinDensity, MaxDensity) ||
                std::abs(*density * 10 - std::round(*density * 10)) > 1e-9)
                return "--density must be 1.0 to 3.5 in steps of 0.1, not \"" + value + "\"";
            settings.Density = std::round(*density * 10) / 10;
        } else if (option == "--snr") {
            const std::optional<double> snr = NumberOf(value);
            if (value == "off")
                settings.SnrDb.reset();
            else if (Within(snr, MinSnrDb, MaxSnrDb))
                settings.SnrDb = *snr;
            else
                return "--snr must be off or 10 to 40 (dB), not \"" + value + "\"";
        } else if (option == "--jitter") {
            const std::optional<double> jitter = NumberOf(value);
            if (value == "off" || (jitter && *jitter == 0))
                settings.JitterPercent = 0;
            else if (Within(jitter, MinJitterPercent, MaxJitterPercent))
                settings.JitterPercent = *jitter;
            else
                return "--jitter must be off, 0 or 1 to 20 (%), not \"" + value + "\"";
        } else if (option == "--display") {
            const TDisplayRow* display = RowNamed(Displays(), value);
            if (!display)
                return "--display must be " + NamesOf(Displays()) + ", not \"" + value + "\"";
            arguments.display = display->Kind;
        } else if (option == "--persistence") {
            const std::optional<double> seconds = NumberOf(value);
            if (value == "inf")
                arguments.persistence.reset();
            else if (Within(seconds, MinPersistence, MaxPersistence))
                arguments.persistence = *seconds;
            else
                return "--persistence must be " + ShortestText(MinPersistence) + " to " + ShortestText(MaxPersistence) +
                       " (seconds) or inf, not \"" + value + "\"";
        } else if (option == "--seed") {
            std::uint64_t seed = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (value.empty() || error != std::errc() || end != value.data() + value.size())
                return "--seed must be a whole number from 0 to 18446744073709551615, not \"" + value + "\"";
            arguments.seed = seed;
        } else if (option == "--bathtub") {
            if (value.empty())
                return std::string("--bathtub needs a file name");
            arguments.bathtub = value;
        } else {
            return "unknown option " + std::string(option) + "; " + Usage;
        }
    }
    if (arguments.positional.size() != 2)
        return std::string(Usage);
    return std::nullopt;
}

// The slicer's error rate at each sampling phase, one line a phase after a heading.
std::string BathtubCsv(const TEyeStatistics& statistics)
{
    std::string csv = "phase,errors,instants,rate\n";
    const auto instants = static_cast<double>(statistics.Instants());
    for (int phase = -PhaseReach; phase <= PhaseReach; ++phase) {
        const std::int64_t errors = statistics.ErrorsAt(phase);
        csv += FixedText(static_cast<double>(phase) / SamplesPerBit, 1) + "," + std::to_string(errors) + "," +
               std::to_string(statistics.Instants()) + "," +
               (instants > 0 ? ShortestText(static_cast<double>(errors) / instants) : std::string("")) + "\n";
    }
    return csv;
}

} // namespace

int main(int argc, char** argv)
{
    // What is printed goes to a reader that may be gone (`--report ... | true`): that is a
    // failed write, said as such, not a silent death. The program has no other pipe.
    IgnoreBrokenPipe();
    if (argc == 2 && std::string_view(argv[1]) == "--help")
        return FinishOutput(ProgramName, Help());
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("eyediagram-snapshot %s\n", EYEDIAGRAM_VERSION);
        return FinishOutput(ProgramName, 0);
    }
    TArguments arguments;
    if (const std::optional<std::string> wrong = Read(argc, argv, arguments))
        return Fail(*wrong);
    const std::string_view framesText = arguments.positional[0];
    long frames = 0;
    const auto [end, error] = std::from_chars(framesText.data(), framesText.data() + framesText.size(), frames);
    if (error != std::errc() || end != framesText.data() + framesText.size() || frames < 1)
        return Fail("FRAMES must be a whole number from 1 up, not " + std::string(framesText));
    const std::string outPath = arguments.positional[1];
    if (outPath.empty())
        return Fail("OUT.png is empty: name the file to write");
    // Found out before any frame is drawn, and without touching what is there.
    std::string why;
    if (!CanSaveFile(outPath, why))
        return Fail("cannot write " + outPath + ": " + why);
    if (!arguments.bathtub.empty() && !CanSaveFile(arguments.bathtub, why))
        return Fail("cannot write " + arguments.bathtub + ": " + why);

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application;
    application.ProgramName = "eyediagram-snapshot";
    application.OnDisplayFailure = [](const std::string& reason) {
        ExitForNoDisplay("eyediagram-snapshot", reason, "leave QT_QPA_PLATFORM unset to draw without a display");
    };
    try {
        // Chosen before the window is made, which builds the response for it; nothing
        // is drawn from the generators until Run.
        SetChannelSettings(arguments.settings);
        Application->Initialize();
        Application->CreateForm(Form1);
    } catch (const std::exception& error) {
        return Fail(std::string("start-up failed: ") + error.what(), 1);
    }

    Form1->SetFrameTime(FrameSeconds);
    if (arguments.seed)
        Form1->SetStreamSeed(*arguments.seed);
    Form1->SetPersistence(arguments.persistence);
    Form1->SetDisplay(arguments.display);
    long shown = 0;
    bool saved = false;
    TEyeStatistics statistics;
    Form1->OnFrameDrawn = [&](TObject*) {
        if (++shown == frames)
            Application->QueueCall([&] {
                Form1->Button2->Click();
                Application->QueueCall([&] {
                    TFormImage image(Form1);
                    image.SetDescription(Form1->PictureDescription());
                    saved = image.SaveToFile(outPath, why);
                    statistics = Form1->FigureStatistics();
                    Form1->Close();
                });
            });
    };
    Application->QueueCall([] { Form1->Button1->Click(); });
    Application->Run();
    Form1 = nullptr;
    if (!saved)
        return Fail("cannot write " + outPath + ": " + why);
    if (!arguments.bathtub.empty() && !SaveBytesToFile(arguments.bathtub, BathtubCsv(statistics), why))
        return Fail("cannot write " + arguments.bathtub + ": " + why);
    if (arguments.report) {
        for (const auto& [name, text] : EyeFigureTexts(EyeFiguresOf(statistics)))
            std::printf("%s: %s\n", ReportName(name).c_str(), text.c_str());
        for (const TStatisticalFigure& figure : StatisticalFigures(statistics, std::string()))
            std::printf("%s: %s\n", figure.Name.c_str(), figure.Text.c_str());
    }
    return FinishOutput(ProgramName, 0);
}
