// eyediagram-snapshot [OPTIONS] FRAMES OUT.png: starts the program as usual, presses Run,
// lets FRAMES frames be drawn and shown, presses Stop and writes the window's client area
// as it is then shown to OUT.png. Needs no display. The options choose the channel, as
// the Channel window does, and ask for its eye figures.

#include "ConfigurationFolder.h"
#include "CurrentChannel.h"
#include "EyeStatistics.h"
#include "DensityDisplay.h"
#include "EyeReport.h"
#include "FormImage.h"
#include "MainForm.h"
#include "NumberText.h"
#include "Program.h"
#include "SafeFile.h"
#include "SnapshotOutputs.h"
#include "SweepCommand.h"
#include "TraceSource.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Begins every line this program writes to standard error, as Fail and Note print them, and names
// the program in --version.
constexpr const char* ProgramName = "eyediagram-snapshot";

// Headless, the density display's time is the frames': so many seconds each.
constexpr double FrameSeconds = 1e-4;

// Prints one line and hands code back, so that callers can return it at once; 2 by default, the
// status for bad arguments and failed writes, while a failed start-up passes 1.
int Fail(const std::string& message, int code = 2)
{
    std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
    return code;
}

// "a, b or c".
template <typename Row>
std::string NamesOf(std::span<const Row> rows)
{
    // For three rows a, b and c: i = 1 adds ", ", and i = 2, the last, adds " or ", giving "a, b
    // or c"; one row gives its name alone, none an empty string.
    std::string names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            names += i + 1 == rows.size() ? " or " : ", ";
        names += rows[i].CommandName;
    }
    return names;
}

// False for an empty value, which is what text that is no number reads as; otherwise a closed
// range, both ends included.
bool Within(std::optional<double> value, double low, double high)
{
    return value && *value >= low && *value <= high;
}

// What a run makes: a picture, or a sweep's table (--sweep anywhere).
enum TMode : unsigned { PictureMode = 1, SweepMode = 2, EitherMode = PictureMode | SweepMode };

// Everything the command line sets, starting from the window's defaults: Read fills it an option
// at a time, then checks how the options combine and hands the sweep or merge command the parts it
// needs.
struct TArguments {
    TChannelSettings settings;
    TSourceKind source = TSourceKind::Run;
    TDisplay display = TDisplay::Phosphor;
    // Empty stands for inf: no half-life.
    std::optional<double> persistence = TDisplayOptions{}.Persistence;
    TDensityMapping mapping;
    bool contours = false;
    bool report = false;
    // Empty when --seed was not given; a sweep then takes DefaultSeed, and the window keeps its
    // own.
    std::optional<std::uint64_t> seed;
    // Empty when no bathtub was asked for; main tests that before every bathtub step.
    std::string bathtub;
    bool sweeping = false;
    TSweepCommand sweep;
    bool merging = false;
    TMergeCommand merge;
    // The words not taken as options or their values: FRAMES and OUT.png for a picture, the FILES
    // for --merge.
    std::vector<std::string> positional;

    // A merge writes a sweep's table: it takes the sweep's --format and --out.
    TMode Mode() const { return sweeping || merging ? SweepMode : PictureMode; }
    // Whether the sweep sets axis at each point, leaving its option nothing to do.
    bool Sweeps(TSweepAxis axis) const { return sweeping && sweep.Range.Axis == axis; }
};

using TCheck = std::optional<std::string>;

// An option: its name and value as --help shows them, what it does, where it has effect,
// whether it may be given more than once, how its value is read and checked, and, when the
// other settings can leave it idle, what to note then. The rows stand in the order of the
// usage line; --help shows them by group.
struct TOption {
    // The --help section the option is listed under.
    enum TGroup { Channel, Display, Sweep };
    const char* Name;
    const char* Value; // nullptr for a switch
    TGroup Group;
    const char* Help; // line by line, each after the first aligned under the first
    // A mask of TMode bits, compared with Mode() by IdleOptionNotes.
    unsigned Modes;   // those it has effect in
    // Read refuses a second occurrence of such an option; any other option given twice keeps
    // whatever its last Read set.
    bool Once;
    // Returns nothing when the value was taken, else the one-line message; a switch is called with
    // an empty value.
    TCheck (*Read)(const std::string& value, TArguments& arguments);
    // Left null for an option that is never idle in the modes it has effect in.
    TCheck (*IdleNote)(const TArguments& arguments) = nullptr;
};

// Names the option and the axis, e.g. "--snr changes nothing in a sweep of snr; the sweep sets it
// at each point".
TCheck SweptNote(const char* name, const char* axis)
{
    return std::string(name) + " changes nothing in a sweep of " + axis + "; the sweep sets it at each point";
}

// The order matters: Read indexes given by a row's place here, and Usage lists the picture's
// options in it.
const TOption Options[] = {
    {"--channel", "ideal|lorentzian", TOption::Channel, "the ideal EPR4 response, or a Lorentzian head\nequalised to EPR4",
     EitherMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         // A name that is no channel kind gives null, and the message lists the names that are.
         const TChannelKindRow* kind = ChannelKindNamed(value);
         if (!kind)
             return "--channel must be " + NamesOf(ChannelKinds()) + ", not \"" + value + "\"";
         arguments.settings.Kind = kind->Kind;
         return std::nullopt;
     }},
    {"--density", "D", TOption::Channel, "the Lorentzian's PW50/T, 1.0 to 3.5 in steps of\n0.1 (default 2.5)", EitherMode,
     false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const std::optional<double> number = NumberFromText(value);
         // Text that is no number and a number SettingWithin gives nothing for lead to the same
         // message.
         const std::optional<double> density = number ? SettingWithin(*number, MinDensity, MaxDensity) : std::nullopt;
         if (!density)
             return "--density must be 1.0 to 3.5 in steps of 0.1, not \"" + value + "\"";
         arguments.settings.Density = *density;
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         // A sweep of density is noted first, since it makes the option idle whatever the channel
         // kind.
         if (arguments.Sweeps(TSweepAxis::Density))
             return SweptNote("--density", "density");
         const TChannelKindRow& kind = ChannelKindRow(arguments.settings.Kind);
         if (kind.UsesDensity)
             return std::nullopt;
         return std::string("--density changes nothing for the ") + kind.Caption +
                " channel; it is the Lorentzian channel's (--channel lorentzian)";
     }},
    {"--snr", "DB|off", TOption::Channel, "Gaussian noise, 10 to 40 dB in steps of 0.1\n(default off): for ideal the peak of 2 over the\nnoise's "
     "deviation at the detector, for\nlorentzian the head's peak of 1 over that at the\nhead, white at the bit "
     "instants (a bit's\nbandwidth), then through the equaliser", EitherMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const std::optional<double> number = NumberFromText(value);
         const std::optional<double> snr = number ? SettingWithin(*number, MinSnrDb, MaxSnrDb) : std::nullopt;
         // "off" is tested before the number, so its failed parse does not matter.
         if (value == "off")
             arguments.settings.SnrDb.reset();
         else if (snr)
             arguments.settings.SnrDb = *snr;
         else
             return "--snr must be off or 10 to 40 (dB) in steps of 0.1, not \"" + value + "\"";
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         return arguments.Sweeps(TSweepAxis::Snr) ? SweptNote("--snr", "snr") : std::nullopt;
     }},
    {"--jitter", "PCT", TOption::Channel,
     "transitions written late or early by a Gaussian\namount, its deviation 1 to 20 % of a bit period\nin steps of "
     "0.1, or 0 or off (default)",
     EitherMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const std::optional<double> number = NumberFromText(value);
         const std::optional<double> jitter =
             number ? SettingWithin(*number, MinJitterPercent, MaxJitterPercent) : std::nullopt;
         // 0 is taken as off although it lies below the range, so "0" and "0.0" both turn jitter
         // off.
         if (value == "off" || (number && *number == 0))
             arguments.settings.JitterPercent = 0;
         else if (jitter)
             arguments.settings.JitterPercent = *jitter;
         else
             return "--jitter must be off, 0 or 1 to 20 (%) in steps of 0.1, not \"" + value + "\"";
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         return arguments.Sweeps(TSweepAxis::Jitter) ? SweptNote("--jitter", "jitter") : std::nullopt;
     }},
    // A sweep measures streams whether asked or not: the option is taken there without a note.
    {"--stream", nullptr, TOption::Channel,
     "draw an endless stream of fresh bits, noise and\njitter, each frame going on from the last, instead\nof random "
     "windows of one waveform made at Run",
     EitherMode, false,
     [](const std::string&, TArguments& arguments) -> TCheck {
         // A switch: the value Read passes is empty and unused.
         arguments.source = TSourceKind::Stream;
         return std::nullopt;
     }},
    {"--seed", "N", TOption::Channel,
     "seeds the stream (default fixed: the same options\ngive the same picture and figures)", EitherMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         // Empty for a sign, text or a number beyond 64 bits, hence the message naming the largest
         // value.
         arguments.seed = WholeNumberFromText<std::uint64_t>(value);
         if (!arguments.seed)
             return "--seed must be a whole number from 0 to 18446744073709551615, not \"" + value + "\"";
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         // Idle only in a picture drawn from the Run's waveform: a sweep and a stream both use the
         // seed.
         if (arguments.sweeping || arguments.source == TSourceKind::Stream)
             return std::nullopt;
         return std::string("--seed changes nothing without --stream; it seeds the stream");
     }},
    {"--display", "phosphor|density", TOption::Display,
     "the fading persistence of an analogue screen\n(default), or how often traces crossed each pixel,\non a log scale",
     PictureMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const TDisplayRow* display = DisplayNamed(value);
         if (!display)
             return "--display must be " + NamesOf(Displays()) + ", not \"" + value + "\"";
         arguments.display = display->Kind;
         return std::nullopt;
     }},
    {"--persistence", "SECONDS|inf", TOption::Display,
     "the density's half-life, 0.1 to 10 seconds, or inf\n(or infinite) for none (default 1); time advances\nby "
     "1/10,000 s a frame, so the same options give\nthe same picture",
     PictureMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const std::optional<double> seconds = NumberFromText(value);
         // inf and infinite are tested before the number, so whatever NumberFromText makes of them
         // is left unused.
         if (value == "inf" || value == "infinite")
             arguments.persistence.reset();
         else if (Within(seconds, MinPersistence, MaxPersistence))
             arguments.persistence = *seconds;
         else
             return "--persistence must be " + ShortestText(MinPersistence) + " to " + ShortestText(MaxPersistence) +
                    " (seconds) or inf, not \"" + value + "\"";
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         // Idle on the phosphor display, which has no half-life.
         if (arguments.display == TDisplay::Density)
             return std::nullopt;
         return std::string("--persistence changes nothing in the ") + DisplayRow(arguments.display).CommandName +
                " display; it is the density display's (--display density)";
     }},
    {"--scale", "log|linear|gamma", TOption::Display,
     "how the density's counts map to the ramp, its top\nat the 99.5th percentile of the lit pixels' counts:\n"
     "logarithmic over --decades (default), linear, or\non a gamma of 1/2.2",
     PictureMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const std::optional<TDensityScaleKind> kind = ScaleKindNamed(value);
         if (!kind)
             return "--scale must be log, linear or gamma, not \"" + value + "\"";
         arguments.mapping.Kind = *kind;
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         if (arguments.display == TDisplay::Density)
             return std::nullopt;
         return std::string("--scale changes nothing in the ") + DisplayRow(arguments.display).CommandName +
                " display; it is the density display's (--display density)";
     }},
    {"--decades", "N", TOption::Display,
     "the log scale's span below its top, 1 to 9\ndecades (default 3): the ramp's first step stands\nfor counts "
     "that many decades below the top",
     PictureMode, false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         const std::optional<double> decades = NumberFromText(value);
         // A value that is no number, or one DecadesValid refuses, gives the same message.
         if (!decades || !DecadesValid(*decades))
             return "--decades must be " + ShortestText(MinDecades) + " to " + ShortestText(MaxDecades) + ", not \"" +
                    value + "\"";
         arguments.mapping.Decades = *decades;
         return std::nullopt;
     },
     [](const TArguments& arguments) -> TCheck {
         // Idle unless the density display uses its log scale, the only mapping the decades enter.
         if (arguments.display == TDisplay::Density && arguments.mapping.Kind == TDensityScaleKind::Log)
             return std::nullopt;
         return std::string("--decades changes nothing but on the density display's log scale (--display density "
                            "--scale log)");
     }},
    {"--contours", nullptr, TOption::Display,
     "draw the lines where the slicer's error rate\nwould be 1e-3, 1e-6, 1e-9 and 1e-12 were the\nsampling "
     "instant and the threshold there,\nlabelled 3, 6, 9 and 12",
     PictureMode, false,
     [](const std::string&, TArguments& arguments) -> TCheck {
         arguments.contours = true;
         return std::nullopt;
     }},
    {"--report", nullptr, TOption::Channel,
     "after writing the picture, print the eye figures,\none a line: over the waveform's 701 bit instants,\nor over "
     "every bit instant the stream showed; to\nstandard error when the picture (or the bathtub)\ngoes to standard "
     "output",
     PictureMode, false,
     [](const std::string&, TArguments& arguments) -> TCheck {
         arguments.report = true;
         return std::nullopt;
     }},
    {"--bathtub", "FILE.csv", TOption::Channel,
     "write the slicer's error rate at each sampling\nphase: phase (UI), errors, instants, rate", PictureMode, true,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         // "--bathtub=" reaches here with an empty value; a separate word is always taken whole,
         // whatever it holds.
         if (value.empty())
             return std::string("--bathtub needs a file name");
         arguments.bathtub = value;
         return std::nullopt;
     }},
    {"--sweep", "snr|density|jitter=FROM:TO:STEP", TOption::Sweep,
     "measure a stream at each point and write a table\nof error rates (slicer, Viterbi, Gaussian\nprediction), Q, "
     "heights and eye width; FROM, TO\nand STEP in tenths, at most 10000 points",
     SweepMode, true,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         std::string why;
         // ParseSweep fills why on failure, and that message is passed on as it stands.
         const std::optional<TSweepRange> range = ParseSweep(value, why);
         if (!range)
             return why;
         arguments.sweep.Range = *range;
         arguments.sweeping = true;
         return std::nullopt;
     }},
    {"--bits", "N", TOption::Sweep, "bit instants a point (default 1000000)", SweepMode, false,
     [](const std::string& value, TArguments& arguments) { return ReadSweepOption("--bits", value, arguments.sweep); }},
    {"--errors", "E", TOption::Sweep, "end a point at E errors (the slicer's unless\n--errors-on says)", SweepMode, false,
     [](const std::string& value, TArguments& arguments) {
         return ReadSweepOption("--errors", value, arguments.sweep);
     }},
    {"--errors-on", "slicer|viterbi|both|np", TOption::Sweep,
     "whose errors --errors counts: the slicer's (default),\nthe Viterbi detector's, or both, each to E; or the\n"
     "noise-predictive detector's", SweepMode,
     false,
     [](const std::string& value, TArguments& arguments) -> TCheck {
         // An exact match only; the message lists the same four names.
         const std::pair<const char*, TErrorsOn> names[] = {
             {"slicer", TErrorsOn::Slicer}, {"viterbi", TErrorsOn::Viterbi}, {"both", TErrorsOn::Both},
             {"np", TErrorsOn::Np}};
         for (const auto& [name, counter] : names)
             if (value == name) {
                 arguments.sweep.Limits.ErrorsOn = counter;
                 return std::nullopt;
             }
         return "--errors-on must be slicer, viterbi, both or np, not " + value;
     },
     [](const TArguments& arguments) -> TCheck {
         // Idle when no error count was given, since then no point ends early.
         if (arguments.sweep.Limits.Errors)
             return std::nullopt;
         return std::string("--errors-on changes nothing without --errors; every point runs to --bits");
     }},
    {"--target", "RATE", TOption::Sweep,
     "after the table, where each detector reaches\nthe error rate RATE (as 1e-4), read off between\nthe points, and "
     "the gain between them; on\nstandard output when --out names a file, else\non standard error",
     SweepMode, false,
     [](const std::string& value, TArguments& arguments) { return ReadSweepOption("--target", value, arguments.sweep); },
     [](const TArguments& arguments) -> TCheck {
         // The note is given when Share.Pool is false, which the message ties to --shard.
         if (arguments.sweep.Share.Pool)
             return std::nullopt;
         return std::string("--target changes nothing with --shard; read the crossings off the --merge");
     }},
    {"--format", "csv|json|jsonl", TOption::Sweep,
     "the table's form (default csv); jsonl is an\nobject a line, so that files join by cat", SweepMode, false,
     [](const std::string& value, TArguments& arguments) {
         return ReadSweepOption("--format", value, arguments.sweep);
     }},
    {"--out", "FILE", TOption::Sweep, "where to write it (default standard output)", SweepMode, true,
     [](const std::string& value, TArguments& arguments) { return ReadSweepOption("--out", value, arguments.sweep); }},
    {"--jobs", "N", TOption::Sweep, "points at once (default the CPUs the process\nmay run on)", SweepMode, false,
     [](const std::string& value, TArguments& arguments) { return ReadSweepOption("--jobs", value, arguments.sweep); }},
    {"--replica", "R", TOption::Sweep,
     "measure replica R of every point: a stream of\nits own, independent of the others'; 0, the\ndefault, is "
     "the point's stream of --seed", SweepMode, true,
     [](const std::string& value, TArguments& arguments) {
         return ReadSweepOption("--replica", value, arguments.sweep);
     }},
    {"--replicas", "A:B", TOption::Sweep, "measure replicas A to B of every point, pooled\nin one row a point",
     SweepMode, true,
     [](const std::string& value, TArguments& arguments) {
         return ReadSweepOption("--replicas", value, arguments.sweep);
     }},
    {"--shard", "I/N", TOption::Sweep,
     "measure the I-th of every N tasks (a point's\nreplica each), I counted from 1 as Slurm's\n--array=1-N "
     "and GNU parallel's {#} give; a row\neach replica, for --merge to pool",
     SweepMode, true,
     [](const std::string& value, TArguments& arguments) { return ReadSweepOption("--shard", value, arguments.sweep); }},
    {"--log", nullptr, TOption::Sweep, "a line on standard error as each task completes,\nfor a batch job's log",
     SweepMode, true,
     [](const std::string& value, TArguments& arguments) { return ReadSweepOption("--log", value, arguments.sweep); }},
    {"--merge", nullptr, TOption::Sweep,
     "pool the tables FILES... of one sweep (shards,\nreplicas, in any order) into the table one run\nof "
     "their replicas writes; says what is missing\nand then ends with 3, writing nothing", SweepMode, true,
     [](const std::string&, TArguments& arguments) -> TCheck {
         // The FILES are the positionals, checked and copied into merge once all words are read.
         arguments.merging = true;
         return std::nullopt;
     }},
    {"--partial", nullptr, TOption::Sweep, "with --merge, write the points found even when\nreplicas are missing",
     SweepMode, true,
     [](const std::string&, TArguments& arguments) -> TCheck {
         arguments.merge.Partial = true;
         return std::nullopt;
     }},
};

// The size of the given array, one flag per row of Options.
constexpr std::size_t OptionCount = std::size(Options);

// An exact match on the whole name; Read has already cut off any "=value".
const TOption* OptionNamed(std::string_view name)
{
    for (const TOption& option : Options)
        if (name == option.Name)
            return &option;
    return nullptr;
}

// The picture's options, as the usage line lists them.
std::string Usage()
{
    // Only the options with effect in a picture; the sweep's appear in --help alone.
    std::string usage = "usage: eyediagram-snapshot";
    for (const TOption& option : Options)
        if (option.Modes & PictureMode)
            usage += std::string(" [") + option.Name + (option.Value ? std::string(" ") + option.Value : "") + "]";
    return usage + " [--] FRAMES OUT.png";
}

// A group's options for --help: name and value, then what the option does in a column of
// its own.
std::string HelpRows(TOption::TGroup group)
{
    // For "  --channel ideal|lorentzian", 28 characters: 28 + 2 <= 30, so it is padded to column
    // 30 and the help follows on the same line; a longer name and value, as --sweep's, puts the
    // help on the next line, indented 30.
    constexpr std::size_t Column = 30;
    std::string rows;
    for (const TOption& option : Options) {
        if (option.Group != group)
            continue;
        std::string line = std::string("  ") + option.Name + (option.Value ? std::string(" ") + option.Value : "");
        if (line.size() + 2 <= Column)
            line.resize(Column, ' ');
        else
            line += "\n" + std::string(Column, ' ');
        // Each newline in Help starts a new line indented to the column, so the help text stays
        // aligned.
        for (const char* help = option.Help; *help; ++help)
            line += *help == '\n' ? "\n" + std::string(Column, ' ') : std::string(1, *help);
        rows += line + "\n";
    }
    return rows;
}

int Help()
{
    // Held whole until FinishOutput writes it, so that a write that fails is caught there
    // with its reason rather than part way, where stdio keeps none.
    static char whole[16384];
    // Called before anything is written to standard output, as setvbuf must be; the buffer is
    // static because stdio goes on using it until the stream is flushed at exit.
    std::setvbuf(stdout, whole, _IOFBF, sizeof whole);
    const std::string help =
        Usage() +
        "\n"
        "Starts the eye diagram as the window does, presses Run, lets FRAMES frames be\n"
        "drawn and shown (1 to 2147483647), presses Stop and writes what the window then\n"
        "shows, scale included, to OUT.png. Needs no display: it draws headless. OUT.png\n"
        "is written in the format its suffix names when Qt writes it (.png, .jpg, .bmp\n"
        "and others), with .png added to a name with another suffix; - is standard\n"
        "output, as PNG. The window's own settings are neither read nor changed.\n"
        "\n"
        "The channel, as the window's Channel panel sets it (default: the ideal one):\n" +
        HelpRows(TOption::Channel) +
        "\n"
        "The display, as the window's picture menu sets it:\n" +
        HelpRows(TOption::Display) +
        "An option the other settings leave without effect (--density without the\n"
        "Lorentzian channel, --persistence without the density display, --seed without\n"
        "--stream, a picture's option with --sweep, a sweep's without it, the setting a\n"
        "sweep sets) is noted on standard error. --bathtub, --sweep and --out are given\n"
        "once. --help anywhere prints this; -- ends the options. The picture's PNG\n"
        "Description says how it was made.\n"
        "\n"
        "A run longer than a second shows its progress on standard error when that is a\n"
        "terminal. Ctrl+C ends it without writing OUT.png; pressed again, at once.\n"
        "\n"
        "Curves instead of a picture, with the channel options above:\n" +
        HelpRows(TOption::Sweep) +
        "\n"
        "Each row ends with the replicas it pools, whether it ran to its stopping rule,\n"
        "the seed, the bits and errors asked, the sweep, its replicas, the version and\n"
        "the counts its figures are made from. A point's replicas are independent\n"
        "streams; replica 0 is the point's stream of --seed. Over machines:\n"
        "  eyediagram-snapshot --sweep ... --replicas 0:7 --shard I/N --out part-I.csv\n"
        "on each, then\n"
        "  eyediagram-snapshot --merge part-*.csv [--format csv|json|jsonl] [--out FILE]\n"
        "writes, byte for byte, the table of one run of --replicas 0:7.\n"
        "\n"
        "A name for standard output (/dev/stdout) is written as the shell opened it, so\n"
        "that >> appends. Two outputs into one file, or both to standard output, are\n"
        "refused.\n"
        "\n"
        "Exit status: 0 when the picture was written; 1 when no display could be opened\n"
        "or start-up failed; 2 for bad arguments, a picture that could not be written\n"
        "(any file OUT.png held is then left as it was), output that could not be\n"
        "written, or a sweep for which no thread could be made. Ended by Ctrl+C or\n"
        "SIGTERM, it exits with 130 or 143 and says whether OUT.png was written. A sweep\n"
        "writes the rows it finished and those under way, marked incomplete, then ends\n"
        "by the signal itself. --merge ends with 3 when replicas are missing and\n"
        "--partial is not given.\n";
    // Its result is left unchecked here: a failed write shows in FinishOutput, which turns Help's
    // 0 into 2.
    std::fwrite(help.data(), 1, help.size(), stdout);
    return 0;
}

// Reads the options into arguments, or says what is wrong in one line; given is set for
// each option that was.
std::optional<std::string> Read(int argc, char** argv, TArguments& arguments, std::array<bool, OptionCount>& given)
{
    // Set by the first "--"; from then on every word is positional.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        // Words shorter than three characters or without the "--" prefix are positional: "-" as
        // OUT.png, and "--" itself, which ends the options the first time and is taken as a
        // positional any time after.
        if (optionsEnded || word.size() < 3 || word.substr(0, 2) != "--") {
            if (word == "--" && !optionsEnded)
                optionsEnded = true;
            else
                arguments.positional.emplace_back(word);
            continue;
        }
        // "--name value" or "--name=value".
        const std::size_t equals = word.find('=');
        // Without "=" the whole word is the name, since substr with npos runs to the end.
        const std::string_view name = word.substr(0, equals);
        const TOption* option = OptionNamed(name);
        if (!option)
            return "unknown option " + std::string(name) + "; " + Usage();
        std::string value;
        // A switch given as "--contours=x" is refused rather than having its value dropped.
        if (!option->Value && equals != std::string_view::npos)
            return std::string(option->Name) + " takes no value";
        if (equals != std::string_view::npos)
            value = word.substr(equals + 1);
        else if (option->Value) {
            // A value-taking option as the last word has nothing to take.
            if (i + 1 == argc)
                return std::string(option->Name) + " needs a value";
            // The next word is taken as it stands, even one beginning with "--": "--out --format"
            // writes to a file named --format.
            value = argv[++i];
        }
        // The row's place in Options, found from the pointer OptionNamed returned.
        bool& seen = given[static_cast<std::size_t>(option - Options)];
        // Checked before Read, so a second --out is refused even when both name the same file.
        if (seen && option->Once)
            return std::string(option->Name) + " is given twice; it is taken once";
        seen = true;
        // The first wrong option ends reading; the words after it are not looked at.
        if (TCheck wrong = option->Read(value, arguments))
            return wrong;
    }
    // Checked after every word, since --merge and the options it borrows may come in any order.
    if (arguments.merging) {
        if (arguments.sweeping)
            return std::string("--merge pools the tables of a sweep made before; it takes no --sweep");
        if (arguments.positional.empty())
            return std::string("--merge needs the FILES of the sweep's tables");
        arguments.merge.Files = arguments.positional;
        // The table's options were read into sweep, as for a sweep; a merge writes its table by
        // the same options.
        arguments.merge.Format = arguments.sweep.Format;
        arguments.merge.Out = arguments.sweep.Out;
        arguments.merge.Target = arguments.sweep.Target;
        return std::nullopt;
    }
    if (arguments.sweeping) {
        if (!arguments.positional.empty())
            return "--sweep writes a table, not a picture: it takes no FRAMES or OUT.png";
        arguments.sweep.Base = arguments.settings;
        // The stream's seed when --seed is absent, so a sweep and a picture of --stream draw the
        // same stream by default.
        arguments.sweep.Seed = arguments.seed.value_or(TTraceSource::DefaultSeed);
        arguments.sweep.Version = EYEDIAGRAM_VERSION;
        arguments.sweep.EndBySignal = true;
        // Only a sweep whose replicas go beyond 0 has this limit on --bits.
        if (arguments.sweep.Share.Replicas.Last > 0 && arguments.sweep.Limits.Bits > MaxReplicaBits)
            return "--bits of a replica other than 0 goes up to " + std::to_string(MaxReplicaBits) +
                   ", the draws a replica's stream has before the next replica's begins";
        return std::nullopt;
    }
    // A picture takes exactly FRAMES and OUT.png; anything else gets the usage line as its
    // message.
    if (arguments.positional.size() != 2)
        return Usage();
    return std::nullopt;
}

// Options given that the other settings or the run's mode leave without effect, one note
// each: the run goes on, but the user should not believe they did something.
std::vector<std::string> IdleOptionNotes(const TArguments& arguments, const std::array<bool, OptionCount>& given)
{
    // One note per option, however often it was given: first whether the run's mode uses it at
    // all, and only then its own IdleNote.
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < OptionCount; ++i) {
        const TOption& option = Options[i];
        if (!given[i])
            continue;
        if (!(option.Modes & arguments.Mode()))
            notes.push_back(std::string(option.Name) +
                            (arguments.sweeping ? " changes nothing in a sweep; it is the picture's"
                                                : " changes nothing without --sweep; it is the sweep's"));
        else if (option.IdleNote)
            if (TCheck note = option.IdleNote(arguments))
                notes.push_back(*note);
    }
    return notes;
}

void Note(const std::vector<std::string>& notes)
{
    for (const std::string& note : notes)
        std::fprintf(stderr, "%s: %s\n", ProgramName, note.c_str());
}

// The slicer's error rate at each sampling phase, one line a phase after a heading.
std::string BathtubCsv(const TEyeStatistics& statistics)
{
    // One row per phase from -PhaseReach to +PhaseReach, the phase written in bit periods to one
    // decimal; every row repeats the same instant count, and the rate is left empty when there are
    // no instants.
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

// Where the picture goes: a file, or standard output as the shell opened it ("-", or a
// name for the file standard output has open, as /dev/stdout).
struct TPictureOutput {
    // Kept as named, so that messages repeat what the user wrote.
    std::string path; // as named, when standard output
    // Set for "-" and for names of standard output; the picture is then written to STDOUT_FILENO.
    bool standardOutput = false;
};

// The picture's output for the name given, or what is wrong with it in one line; a name
// whose suffix is no image format gets ".png", as Save Picture gives it, and a note says so.
std::optional<std::string> ChooseOutput(const std::string& named, TPictureOutput& output)
{
    // An empty name would otherwise fall through to the suffix rule below.
    if (named.empty())
        return std::string("OUT.png is empty: name the file to write, or - for standard output");
    // Neither suffix rule nor writability check applies: standard output takes the picture as PNG
    // as the shell opened it.
    if (named == "-" || NamesStandardOutput(named)) {
        output.path = named;
        output.standardOutput = true;
        return std::nullopt;
    }
    // PictureFileName gives back the name unchanged when its suffix is an image format, so a
    // changed name means ".png" was added.
    output.path = PictureFileName(named);
    if (output.path != named)
        std::fprintf(stderr, "%s: %s names no image format; writing %s as PNG\n", ProgramName, named.c_str(),
                     output.path.c_str());
    std::string why;
    // Found out before any frame is drawn, and without touching what is there.
    if (!CanSaveFile(output.path, why))
        return "cannot write " + output.path + ": " + why;
    return std::nullopt;
}

// FRAMES, from 1 to the largest count the window's frame counter holds.
std::optional<long> FramesOf(std::string_view text)
{
    // Read as a long so that counts just past INT_MAX are refused rather than wrapped: "0", "-5"
    // and "2147483648" all give nothing.
    const std::optional<long> frames = WholeNumberFromText<long>(text);
    return frames && *frames >= 1 && *frames <= INT_MAX ? frames : std::nullopt;
}

// Ctrl+C (SIGINT) or SIGTERM during the frames: the run stops and nothing is written. A
// second one ends the program at once, as the signal would have, the run's private folder
// removed first. Both handlers run once (SA_RESETHAND), so a save under way notes either
// signal and takes it once it is complete or given up, never leaving half a file.
volatile std::sig_atomic_t Interrupted = 0;

// errno is saved around the folder's removal because the signal may have arrived between a call
// and the code reading its errno.
void EndAtOnce(int signal)
{
    const int saved = errno;
    RemovePrivateFolderAfterSignal();
    errno = saved;
    // The action went back to the default on entry.
    std::raise(signal);
}

// SA_RESTART lets a read or write the signal interrupts go on rather than fail with EINTR;
// SA_RESETHAND puts the default action back on entry, so each handler runs once.
void Catch(int signal, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND | flags;
    // sa_mask is left empty, so no other signal is blocked while the handler runs.
    sigaction(signal, &action, nullptr);
}

// Only the first signal is kept, so the exit code names it even when the other one follows.
void NoteInterrupt(int signal)
{
    if (Interrupted == 0)
        Interrupted = signal;
    // Both signals now end the program at once; SA_NODEFER leaves the signal unblocked inside
    // EndAtOnce, so its raise acts at once rather than after the handler returns.
    Catch(SIGINT, EndAtOnce, SA_NODEFER);
    Catch(SIGTERM, EndAtOnce, SA_NODEFER);
}

void CatchInterrupts()
{
    // Installed after the sweep and merge have returned, so those keep the default action.
    Catch(SIGINT, NoteInterrupt, 0);
    Catch(SIGTERM, NoteInterrupt, 0);
}

// The exit code of a run a signal ended, as a shell reports one the signal killed; given
// through main's return, so that what the program made for the run is cleared first.
int InterruptedExit()
{
    // SIGINT, 2, gives 130 and SIGTERM, 15, gives 143, as --help states.
    return 128 + static_cast<int>(Interrupted);
}

// The frames' progress, on standard error when that is a terminal: once the run has taken a
// second, one line, written over a few times a second and cleared at the end.
class TProgress {
public:
    // Whether standard error is a terminal is read once; elsewhere nothing is ever printed.
    explicit TProgress(long total) : total_(total), terminal_(isatty(STDERR_FILENO) == 1) {}

    void FrameDone(long done)
    {
        // Not a terminal: a log file gets no carriage returns or escape codes.
        if (!terminal_)
            return;
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // The first second stays silent, and after that a line at most every 200 ms, so a short
        // run prints nothing.
        if (elapsed < 1 || now - lastShown_ < std::chrono::milliseconds(200))
            return;
        lastShown_ = now;
        // The rate over the whole run so far; e.g. 500 of 2000 frames after 2 s is 250 frames/s,
        // so 1500 / 250 = 6 s are left.
        const double rate = done / elapsed;
        // "\r" goes back to the line's start and "\033[K" clears what is left of it, so a shorter
        // line leaves no old characters behind.
        std::fprintf(stderr, "\r%ld of %ld frames, %.0f frames/s, %s left\033[K", done, total_, rate,
                     DurationText(static_cast<double>(total_ - done) / rate).c_str());
        shown_ = true;
    }

    void Clear()
    {
        // Clears the line only when one was written, so nothing at all reaches a short run's
        // standard error.
        if (shown_)
            std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    // "2 h 05 min", "3 min 07 s", "12 s".
    static std::string DurationText(double seconds)
    {
        // Rounded to whole seconds first; e.g. 7507 s is 2 h and 125 % 60 = 5 min, "2 h 05 min",
        // with the seconds left off.
        const long whole = std::lround(seconds);
        char text[48];
        if (whole >= 3600)
            std::snprintf(text, sizeof text, "%ld h %02ld min", whole / 3600, whole / 60 % 60);
        else if (whole >= 60)
            std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
        else
            std::snprintf(text, sizeof text, "%ld s", whole);
        return text;
    }

    long total_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    // Its zero start always lies 200 ms before now, so the first line is written as soon as a
    // second has passed.
    Clock::time_point lastShown_{};
};

} // namespace

int main(int argc, char** argv)
{
    // What is printed goes to a reader that may be gone (`--report ... | true`): that is a
    // failed write, said as such, not a silent death. The program has no other pipe.
    IgnoreBrokenPipe();
    // Checked before the arguments are read, so --help is answered even beside options that are
    // wrong.
    if (AsksFor(argc, argv, "--help"))
        return FinishOutput(ProgramName, Help());
    if (AsksFor(argc, argv, "--version")) {
        std::printf("%s %s\n", ProgramName, EYEDIAGRAM_VERSION);
        return FinishOutput(ProgramName, 0);
    }
    TArguments arguments;
    std::array<bool, OptionCount> given{};
    // Any wrong argument ends the run with 2 before a window is made.
    if (const std::optional<std::string> wrong = Read(argc, argv, arguments, given))
        return Fail(*wrong);
    // A merge and a sweep need no window and return here, before the signal handlers are
    // installed.
    if (arguments.merging) {
        Note(IdleOptionNotes(arguments, given));
        return FinishOutput(ProgramName, RunMergeCommand(arguments.merge, ProgramName));
    }
    if (arguments.sweeping) {
        Note(IdleOptionNotes(arguments, given));
        return FinishOutput(ProgramName, RunSweepCommand(arguments.sweep, ProgramName));
    }
    // From here on Ctrl+C stops the frames and writes nothing (a sweep keeps the default).
    CatchInterrupts();
    // Read has made sure a picture has exactly two positionals, so both indices exist.
    const std::optional<long> counted = FramesOf(arguments.positional[0]);
    if (!counted)
        return Fail("FRAMES must be a whole number from 1 to " + std::to_string(INT_MAX) + ", not " +
                    arguments.positional[0]);
    const long frames = *counted;
    TPictureOutput output;
    if (const std::optional<std::string> wrong = ChooseOutput(arguments.positional[1], output))
        return Fail(*wrong);
    const std::string& outPath = output.path;
    // Only a bathtub naming standard output as a file can go there; "-" is no such name for it.
    const bool bathtubToStandardOutput = !arguments.bathtub.empty() && NamesStandardOutput(arguments.bathtub);
    std::vector<TNamedOutput> outputs{{"OUT.png", output.path, output.standardOutput}};
    if (!arguments.bathtub.empty())
        outputs.push_back({"--bathtub", arguments.bathtub, bathtubToStandardOutput});
    // Refused before any work, so that two outputs never write into one file or interleave on
    // standard output.
    if (const std::optional<std::string> colliding = CollidingOutputs(outputs))
        return Fail(*colliding);
    // The notes come after every check that can refuse the run, so a refused run prints only its
    // refusal.
    Note(IdleOptionNotes(arguments, given));
    std::string why;
    // Checked before any frame is drawn, as OUT.png is in ChooseOutput.
    if (!arguments.bathtub.empty() && !bathtubToStandardOutput && !CanSaveFile(arguments.bathtub, why))
        return Fail("cannot write " + arguments.bathtub + ": " + why);

    // A platform the user set is kept; otherwise the offscreen one lets the program draw with no
    // display, and it must be set before TApplication is made.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application;
    application.ProgramName = ProgramName;
    // Reached only when the platform chosen cannot start, which the hint then names.
    application.OnDisplayFailure = [](const std::string& reason) {
        ExitForNoDisplay(ProgramName, reason, "leave QT_QPA_PLATFORM unset to draw without a display");
    };
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        // As the window's start-up chooses it: nothing is drawn from the generators
        // until Run.
        Form1->ChooseChannelSettings({arguments.settings, arguments.source});
    } catch (const std::exception& error) {
        // Start-up failing is status 1, as in the window, not the 2 of bad arguments.
        return Fail(std::string("start-up failed: ") + error.what(), 1);
    }

    // The density display's clock moves by this much a frame, so a picture does not depend on how
    // fast frames were drawn.
    Form1->SetFrameTime(FrameSeconds);
    // Without --seed the window keeps its own seed, which is DefaultSeed unless something sets it.
    if (arguments.seed)
        Form1->SetStreamSeed(*arguments.seed);
    Form1->SetPersistence(arguments.persistence);
    Form1->SetMapping(arguments.mapping);
    Form1->SetContours(arguments.contours);
    Form1->SetDisplay(arguments.display);
    // shown counts frames drawn; tried and saved say whether a save was begun and whether it
    // succeeded; stopping makes sure Stop is queued only once.
    long shown = 0;
    bool tried = false;
    bool saved = false;
    bool stopping = false;
    TProgress progress(frames);
    TEyeStatistics statistics;
    TBitCount viterbi, np;
    // The density display's scale as the picture shows it, for the report.
    std::string densityScale;
    // Runs after each frame drawn; once the last frame is done or a signal was noted, it queues
    // Stop and, behind it, the save, so the picture is taken only after the click has been
    // handled.
    Form1->OnFrameDrawn = [&](TObject*) {
        progress.FrameDone(++shown);
        // Frames drawn after Stop was queued change no count that matters: stopping returns at
        // once.
        if (stopping || (shown != frames && Interrupted == 0))
            return;
        stopping = true;
        Application->QueueCall([&] {
            Form1->Button2->Click();
            Application->QueueCall([&] {
                // A signal that arrived between Stop and here means no save is begun, so OUT.png
                // is left as it was.
                if (Interrupted == 0) {
                    TFormImage image(Form1);
                    image.SetDescription(Form1->PictureDescription());
                    tried = true;
                    // On failure why is filled with the reason main reports.
                    saved = output.standardOutput ? image.WriteTo(STDOUT_FILENO, why) : image.SaveToFile(outPath, why);
                    // The figures are copied from the form before it closes, since Form1 is
                    // cleared once the loop ends.
                    statistics = Form1->FigureStatistics();
                    viterbi = Form1->ViterbiCount();
                    np = Form1->NpCount();
                    // Only the density display has a scale, and only once it has mapped counts;
                    // otherwise densityScale stays empty and the report leaves its line out.
                    if (const auto* density = dynamic_cast<const TDensityDisplay*>(&Form1->CurrentDisplay()))
                        if (const std::optional<TDensityCounts::TScaleReading> scale = density->Counts().LastScale())
                            densityScale = DensityScaleText(DescribeMapping(density->Counts().Mapping()),
                                                            scale->TopHits, scale->BottomHits, scale->BusiestHits);
                }
                // Closing the form ends the loop, and Application->Run returns whether or not the
                // picture was saved.
                Form1->Close();
            });
        });
    };
    // Queued, so that Run is pressed only once the message loop is running.
    Application->QueueCall([] { Form1->Button1->Click(); });
    Application->Run();
    Form1 = nullptr;
    // The progress line is cleared before any message, so none is written over it.
    progress.Clear();
    const std::string pictureName = output.standardOutput ? std::string("the picture on standard output") : outPath;
    // Interrupted before a save was begun: nothing was written and OUT.png holds what it held.
    if (Interrupted != 0 && !tried) {
        Fail("interrupted after " + std::to_string(shown) + " of " + std::to_string(frames) + " frames; " +
             (output.standardOutput ? std::string("nothing written") : outPath + " left as it was"));
        return InterruptedExit();
    }
    if (!saved) {
        Fail("cannot write " + (output.standardOutput ? std::string("standard output") : outPath) + ": " + why);
        // A save that failed while a signal was pending still ends with the signal's code.
        return Interrupted != 0 ? InterruptedExit() : 2;
    }
    // A signal from here on still ends the run as interrupted, saying what was written.
    const std::string bathtubName = bathtubToStandardOutput ? std::string("the bathtub on standard output") : arguments.bathtub;
    // The signal came during the save, which went on to completion; the bathtub is not written
    // after it.
    if (Interrupted != 0) {
        Fail("interrupted while writing; " + pictureName + " was written" +
             (arguments.bathtub.empty() ? std::string() : ", " + bathtubName + " was not"));
        return InterruptedExit();
    }
    if (!arguments.bathtub.empty()) {
        // Written only once the picture is saved, from the statistics copied before the form
        // closed.
        const std::string csv = BathtubCsv(statistics);
        // A name for standard output is written to it as it stands, by the save's own rule.
        if (!SaveBytesToFile(arguments.bathtub, csv, why))
            return Fail("cannot write " + (bathtubToStandardOutput ? std::string("standard output") : arguments.bathtub) +
                        ": " + why);
        if (Interrupted != 0) {
            Fail("interrupted while writing; " + pictureName + " and " + bathtubName + " were written");
            return InterruptedExit();
        }
    }
    if (arguments.report) {
        // Never into the stream of a picture or a bathtub.
        std::FILE* report = output.standardOutput || bathtubToStandardOutput ? stderr : stdout;
        // The settings first: channel, source, seed and the instant count the figures rest on.
        for (const auto& [key, text] : ReportSettings({arguments.settings, arguments.source},
                                                      arguments.seed.value_or(TTraceSource::DefaultSeed),
                                                      statistics.Instants()))
            std::fprintf(report, "%s: %s\n", key.c_str(), text.c_str());
        // The figures in the order AllFigures gives them, the same for every run.
        for (const TStatisticalFigure& figure : AllFigures(statistics, viterbi, np, std::string()))
            std::fprintf(report, "%s: %s\n", figure.Name.c_str(), figure.Text.c_str());
        // The density display's scale, after the figures, whose lines stay as they are.
        if (!densityScale.empty())
            std::fprintf(report, "density scale: %s\n", densityScale.c_str());
    }
    if (Interrupted != 0) {
        Fail("interrupted at the end; every output was written");
        // FinishOutput keeps the signal's code, but says so when the report could not be written.
        return FinishOutput(ProgramName, InterruptedExit());
    }
    // 0, unless standard output could not be flushed, which gives 2.
    return FinishOutput(ProgramName, 0);
}
