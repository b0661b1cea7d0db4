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
#include "SweepCommand.h"
#include "TraceSource.h"

#include <cctype>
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

// Prefix of every message written on stderr, and the name given to TApplication.
constexpr const char* ProgramName = "eyediagram-snapshot";

// Also returned whole as the error for a wrong count of positional arguments, and appended to an
// unknown option's message.
constexpr const char* Usage = "usage: eyediagram-snapshot [--channel ideal|lorentzian] [--density D] [--snr DB|off] "
                              "[--jitter PCT] [--stream] [--seed N] [--display phosphor|density] "
                              "[--persistence SECONDS|inf] [--report] [--bathtub FILE.csv] [--] FRAMES OUT.png";

// Headless, the density display's time is the frames': so many seconds each.
constexpr double FrameSeconds = 1e-4;

// Prints one line prefixed with the program's name and returns code, so main can return it
// directly. The default of 2 is the code for bad arguments; start-up failure passes 1.
int Fail(const std::string& message, int code = 2)
{
    std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
    return code;
}

int Help()
{
    // Held whole until FinishOutput writes it, so that a write that fails is caught there
    // with its reason rather than part way, where stdio keeps none.
    static char whole[16384];
    // The buffer is larger than the whole help text, so nothing reaches stdout before the flush.
    // It is static because stdout keeps using it after Help returns, and it is set before anything
    // is printed, as setvbuf requires.
    std::setvbuf(stdout, whole, _IOFBF, sizeof whole);
    // %% prints one percent sign; Usage fills the single %s on the first line.
    std::printf("%s\n"
                "Starts the eye diagram as the window does, presses Run, lets FRAMES frames be\n"
                "drawn and shown (1 to 2147483647), presses Stop and writes what the window then\n"
                "shows, scale included, to OUT.png. Needs no display: it draws headless. OUT.png\n"
                "is written in the format its suffix names when Qt writes it (.png, .jpg, .bmp\n"
                "and others), with .png added to a name with another suffix; - is standard\n"
                "output, as PNG. The window's own settings are neither read nor changed.\n"
                "\n"
                "The channel, as the window's Channel panel sets it (default: the ideal one):\n"
                "  --channel ideal|lorentzian  the ideal EPR4 response, or a Lorentzian head\n"
                "                              equalised to EPR4\n"
                "  --density D                 the Lorentzian's PW50/T, 1.0 to 3.5 in steps of\n"
                "                              0.1 (default 2.5)\n"
                "  --snr DB|off                Gaussian noise, 10 to 40 dB in steps of 0.1\n"
                "                              (default off)\n"
                "  --jitter PCT                transitions written late or early by a Gaussian\n"
                "                              amount, its deviation 1 to 20 %% of a bit period\n"
                "                              in steps of 0.1, or 0 or off (default)\n"
                "  --stream                    draw an endless stream of fresh bits, noise and\n"
                "                              jitter, each frame going on from the last, instead\n"
                "                              of random windows of one waveform made at Run\n"
                "  --seed N                    seeds the stream (default fixed: the same options\n"
                "                              give the same picture and figures)\n"
                "  --report                    after writing the picture, print the eye figures,\n"
                "                              one a line: over the waveform's 701 bit instants,\n"
                "                              or over every bit instant the stream showed; to\n"
                "                              standard error when the picture goes to standard\n"
                "                              output\n"
                "  --bathtub FILE.csv          write the slicer's error rate at each sampling\n"
                "                              phase: phase (UI), errors, instants, rate\n"
                "\n"
                "The display, as the window's picture menu sets it:\n"
                "  --display phosphor|density  the fading persistence of an analogue screen\n"
                "                              (default), or how often traces crossed each pixel,\n"
                "                              on a log scale\n"
                "  --persistence SECONDS|inf   the density's half-life, 0.1 to 10 seconds, or inf\n"
                "                              (or infinite) for none (default 1); time advances\n"
                "                              by 1/10,000 s a frame, so the same options give\n"
                "                              the same picture\n"
                "An option the other settings leave without effect (--density without the\n"
                "Lorentzian channel, --persistence without the density display, --seed without\n"
                "--stream) is noted on standard error. --help anywhere prints this; -- ends the\n"
                "options. The picture's PNG Description says how it was made.\n"
                "\n"
                "A run longer than a second shows its progress on standard error when that is a\n"
                "terminal. Ctrl+C ends it without writing OUT.png; pressed again, at once.\n"
                "\n"
                "Curves instead of a picture, with the channel options above:\n"
                "  --sweep snr|density|jitter=FROM:TO:STEP\n"
                "                              measure a stream at each point and write a table\n"
                "                              of error rates (slicer, Viterbi, Gaussian\n"
                "                              prediction), Q, heights and eye width\n"
                "  --bits N                    bit instants a point (default 1000000)\n"
                "  --errors E                  end a point at E slicer errors\n"
                "  --format csv|json           the table's form (default csv)\n"
                "  --out FILE                  where to write it (default standard output)\n"
                "  --jobs N                    points at once (default every core)\n"
                "\n"
                "Exit status: 0 when the picture was written; 1 when no display could be opened\n"
                "or start-up failed; 2 for bad arguments, a picture that could not be written\n"
                "(any file OUT.png held is then left as it was) or output that could not be\n"
                "written. Ended by Ctrl+C, it ends by that signal, OUT.png left as it was.\n",
                Usage);
    return 0;
}

// "a, b or c".
template <typename Row>
std::string NamesOf(std::span<const Row> rows)
{
    // With three rows a, b, c: i=1 adds ", ", and i=2 is the last so it adds " or ", giving "a, b
    // or c". Two rows give "a or b"; one row gives just its name.
    std::string names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            names += i + 1 == rows.size() ? " or " : ", ";
        names += rows[i].CommandName;
    }
    return names;
}

// An empty value fails. Both bounds are inclusive.
bool Within(std::optional<double> value, double low, double high)
{
    return value && *value >= low && *value <= high;
}

// Everything the command line chose. Fields not given keep the defaults shown here and
// TChannelSettings' own.
struct TArguments {
    TChannelSettings settings;
    TSourceKind source = TSourceKind::Run;
    TDisplay display = TDisplay::Phosphor;
    // Empty means inf, a density that never fades.
    std::optional<double> persistence = TDisplayOptions{}.Persistence;
    bool report = false;
    // Set only by --seed. Its presence alone, not its value, drives the idle-option note.
    std::optional<std::uint64_t> seed;
    // Empty means no bathtub file is written.
    std::string bathtub;
    // Present once --sweep is read. The sweep's own options write into it, so they need it first.
    std::optional<TSweepCommand> sweep;
    // Non-option arguments in order: FRAMES, then OUT.png.
    std::vector<std::string> positional;
    // Which options were given, for the notes on those that change nothing.
    bool densityGiven = false;
    bool persistenceGiven = false;
};

// Reads the options into arguments, or says what is wrong in one line.
std::optional<std::string> Read(int argc, char** argv, TArguments& arguments)
{
    // After --, every argument is positional, even --report or a second --.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        // Anything shorter than three characters, or not starting with --, is positional. So "-"
        // (standard output) passes as a file name, and "--" reaches the test below.
        if (optionsEnded || option.size() < 3 || option.substr(0, 2) != "--") {
            if (option == "--" && !optionsEnded)
                optionsEnded = true;
            else
                arguments.positional.emplace_back(option);
            continue;
        }
        if (option == "--report") {
            arguments.report = true;
            continue;
        }
        if (option == "--stream") {
            arguments.source = TSourceKind::Stream;
            continue;
        }
        // Without this test, --report=x would split into --report and x and end in the
        // unknown-option message.
        if (option.substr(0, 9) == "--report=")
            return std::string("--report takes no value");
        // "--name value" or "--name=value".
        std::string value;
        // With =, the value is taken even when empty, e.g. --bathtub= gives an empty value that is
        // rejected below. An option outside the list keeps an empty value and reaches the
        // unknown-option branch.
        if (const std::size_t equals = option.find('='); equals != std::string_view::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (option == "--channel" || option == "--density" || option == "--snr" || option == "--jitter" ||
                   option == "--display" || option == "--persistence" || option == "--seed" ||
                   option == "--bathtub" || option == "--sweep" || option == "--bits" || option == "--errors" ||
                   option == "--format" || option == "--out" || option == "--jobs") {
            // The value is the next argument whatever it looks like, so --out --report takes
            // --report as the file name.
            if (i + 1 == argc)
                return std::string(option) + " needs a value";
            value = argv[++i];
        }
        TChannelSettings& settings = arguments.settings;
        if (option == "--channel") {
            const TChannelKindRow* kind = ChannelKindNamed(value);
            if (!kind)
                return "--channel must be " + NamesOf(ChannelKinds()) + ", not \"" + value + "\"";
            settings.Kind = kind->Kind;
        } else if (option == "--density") {
            const std::optional<double> number = NumberFromText(value);
            const std::optional<double> density = number ? SettingWithin(*number, MinDensity, MaxDensity) : std::nullopt;
            if (!density)
                return "--density must be 1.0 to 3.5 in steps of 0.1, not \"" + value + "\"";
            settings.Density = *density;
            arguments.densityGiven = true;
        } else if (option == "--snr") {
            const std::optional<double> number = NumberFromText(value);
            const std::optional<double> snr = number ? SettingWithin(*number, MinSnrDb, MaxSnrDb) : std::nullopt;
            // off is tested by its text. A number that SettingWithin rejects is an error here:
            // unlike --jitter, a zero is not read as off.
            if (value == "off")
                settings.SnrDb.reset();
            else if (snr)
                settings.SnrDb = *snr;
            else
                return "--snr must be off or 10 to 40 (dB) in steps of 0.1, not \"" + value + "\"";
        } else if (option == "--jitter") {
            const std::optional<double> number = NumberFromText(value);
            const std::optional<double> jitter =
                number ? SettingWithin(*number, MinJitterPercent, MaxJitterPercent) : std::nullopt;
            // A zero counts as off before the range test, so --jitter 0 and --jitter off give the
            // same setting.
            if (value == "off" || (number && *number == 0))
                settings.JitterPercent = 0;
            else if (jitter)
                settings.JitterPercent = *jitter;
            else
                return "--jitter must be off, 0 or 1 to 20 (%) in steps of 0.1, not \"" + value + "\"";
        } else if (option == "--display") {
            const TDisplayRow* display = DisplayNamed(value);
            if (!display)
                return "--display must be " + NamesOf(Displays()) + ", not \"" + value + "\"";
            arguments.display = display->Kind;
        } else if (option == "--persistence") {
            const std::optional<double> seconds = NumberFromText(value);
            arguments.persistenceGiven = true;
            // Both inf and infinite are accepted. The given-flag is set first, but an invalid
            // value ends the reading anyway.
            if (value == "inf" || value == "infinite")
                arguments.persistence.reset();
            else if (Within(seconds, MinPersistence, MaxPersistence))
                arguments.persistence = *seconds;
            else
                return "--persistence must be " + ShortestText(MinPersistence) + " to " + ShortestText(MaxPersistence) +
                       " (seconds) or inf, not \"" + value + "\"";
        } else if (option == "--seed") {
            // WholeNumberFromText decides what text it accepts; an empty result is the only case
            // reported.
            arguments.seed = WholeNumberFromText<std::uint64_t>(value);
            if (!arguments.seed)
                return "--seed must be a whole number from 0 to 18446744073709551615, not \"" + value + "\"";
        } else if (option == "--sweep") {
            std::string why;
            const std::optional<TSweepRange> range = ParseSweep(value, why);
            if (!range)
                return why;
            arguments.sweep.emplace().Range = *range;
        } else if (option == "--bits" || option == "--errors" || option == "--format" || option == "--out" ||
                   option == "--jobs") {
            // These options write into the sweep, so --sweep must have been read before any of
            // them.
            if (!arguments.sweep)
                return std::string(option) + " belongs to --sweep, which must come before it";
            if (auto wrong = ReadSweepOption(option, value, *arguments.sweep))
                return wrong;
        } else if (option == "--bathtub") {
            if (value.empty())
                return std::string("--bathtub needs a file name");
            arguments.bathtub = value;
        } else {
            return "unknown option " + std::string(option) + "; " + Usage;
        }
    }
    // A sweep takes no positionals and skips the FRAMES and OUT.png count test.
    if (arguments.sweep) {
        if (!arguments.positional.empty())
            return "--sweep writes a table, not a picture: it takes no FRAMES or OUT.png";
        // Filled only after the loop, so channel options and --seed given after --sweep still
        // count.
        arguments.sweep->Base = arguments.settings;
        arguments.sweep->Seed = arguments.seed.value_or(TTraceSource::DefaultSeed);
        return std::nullopt;
    }
    // Any other count of positionals (zero, one, three) returns the usage line as the error.
    if (arguments.positional.size() != 2)
        return std::string(Usage);
    return std::nullopt;
}

// The slicer's error rate at each sampling phase, one line a phase after a heading.
std::string BathtubCsv(const TEyeStatistics& statistics)
{
    // The phase column is in bit periods: were SamplesPerBit 8, phase -4 would print -0.5.
    std::string csv = "phase,errors,instants,rate\n";
    const auto instants = static_cast<double>(statistics.Instants());
    // Runs from -PhaseReach to +PhaseReach inclusive, giving 2*PhaseReach+1 lines after the
    // heading.
    for (int phase = -PhaseReach; phase <= PhaseReach; ++phase) {
        const std::int64_t errors = statistics.ErrorsAt(phase);
        csv += FixedText(static_cast<double>(phase) / SamplesPerBit, 1) + "," + std::to_string(errors) + "," +
               std::to_string(statistics.Instants()) + "," +
               (instants > 0 ? ShortestText(static_cast<double>(errors) / instants) : std::string("")) + "\n";
    }
    return csv;
}

// Options given that the other settings leave without effect, one note each: the run goes
// on, but the user should not believe they did something.
std::vector<std::string> IdleOptionNotes(const TArguments& arguments)
{
    std::vector<std::string> notes;
    const TChannelKindRow& kind = ChannelKindRow(arguments.settings.Kind);
    // Only an explicit --density is noted. The default density is there whatever the channel.
    if (arguments.densityGiven && !kind.UsesDensity)
        notes.push_back(std::string("--density changes nothing for the ") + kind.Caption +
                        " channel; it is the Lorentzian channel's (--channel lorentzian)");
    // Names the display chosen, e.g. phosphor, in which the half-life is never used.
    if (arguments.persistenceGiven && arguments.display != TDisplay::Density)
        notes.push_back(std::string("--persistence changes nothing in the ") + DisplayRow(arguments.display).CommandName +
                        " display; it is the density display's (--display density)");
    // The seed is noted only when given without --stream.
    if (arguments.seed && arguments.source != TSourceKind::Stream)
        notes.push_back("--seed changes nothing without --stream; it seeds the stream");
    return notes;
}

// Where the picture goes: a file, or standard output as it stands ("-").
struct TPictureOutput {
    std::string path;
    bool standardOutput = false;
    // Whether what goes to standard output would land in the picture: the picture is
    // written there, through "-" or a name for the same file (/dev/stdout).
    bool sharesStandardOutput = false;
};

// The picture's output for the name given, or what is wrong with it in one line; a name
// whose suffix is no image format gets ".png", as Save Picture gives it, and a note says so.
std::optional<std::string> ChooseOutput(const std::string& named, TPictureOutput& output)
{
    if (named.empty())
        return std::string("OUT.png is empty: name the file to write, or - for standard output");
    if (named == "-") {
        // Both flags are set, since the picture then is the whole of standard output.
        output.standardOutput = output.sharesStandardOutput = true;
        return std::nullopt;
    }
    // PictureFileName may add .png. When the name changed, the note tells which file is actually
    // written.
    output.path = PictureFileName(named);
    if (output.path != named)
        std::fprintf(stderr, "%s: %s names no image format; writing %s as PNG\n", ProgramName, named.c_str(),
                     output.path.c_str());
    struct stat file {};
    struct stat standard {};
    // Compares device and inode, so /dev/stdout, or a file that stdout is already redirected into,
    // counts as sharing. A file that does not exist yet fails stat and cannot share.
    output.sharesStandardOutput = stat(output.path.c_str(), &file) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
                                  file.st_dev == standard.st_dev && file.st_ino == standard.st_ino;
    std::string why;
    // Found out before any frame is drawn, and without touching what is there.
    if (!CanSaveFile(output.path, why))
        return "cannot write " + output.path + ": " + why;
    return std::nullopt;
}

// FRAMES, from 1 to the largest count the window's frame counter holds.
std::optional<long> FramesOf(std::string_view text)
{
    // Zero, negatives and anything above INT_MAX give empty, e.g. 3000000000 is refused.
    const std::optional<long> frames = WholeNumberFromText<long>(text);
    return frames && *frames >= 1 && *frames <= INT_MAX ? frames : std::nullopt;
}

// Ctrl+C (SIGINT) or SIGTERM during the frames: the run stops and nothing is written. A
// second one ends the program at once, as the signal would have.
volatile std::sig_atomic_t Interrupted = 0;

void NoteInterrupt(int signal)
{
    // A second signal restores the default action and raises it again, ending the program at once.
    // The first only records which signal came, for the frame callback and main to see.
    if (Interrupted != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    // The signal number is kept so that EndByInterrupt can raise the same one again.
    Interrupted = signal;
}

void CatchInterrupts()
{
    // An empty mask blocks no other signals during the handler. SA_RESTART makes calls the signal
    // interrupts resume rather than fail with EINTR inside the event loop.
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Ends the program by the signal that interrupted it, as a shell expects of a program that
// Ctrl+C ended.
[[noreturn]] void EndByInterrupt()
{
    // With the default action restored, raising the signal ends the process by it, which a shell
    // reports as killed by that signal. _Exit with 128 plus the signal is reached only if raise
    // returns.
    const int signal = Interrupted;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// The frames' progress, on standard error when that is a terminal: once the run has taken a
// second, one line, written over a few times a second and cleared at the end.
class TProgress {
public:
    // Progress is shown only when stderr is a terminal, so stderr redirected to a file or pipe
    // gets no carriage-return lines.
    explicit TProgress(long total) : total_(total), terminal_(isatty(STDERR_FILENO) == 1) {}

    void FrameDone(long done)
    {
        if (!terminal_)
            return;
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // Nothing during the first second, then at most one line every 200 ms.
        if (elapsed < 1 || now - lastShown_ < std::chrono::milliseconds(200))
            return;
        lastShown_ = now;
        // E.g. 500 frames done after 2 s is 250 frames/s; with 1000 in total, the 500 left take 2
        // s more at that rate.
        const double rate = done / elapsed;
        // \r returns to the line's start and \033[K erases what remains of it, so a shorter line
        // leaves no tail.
        std::fprintf(stderr, "\r%ld of %ld frames, %.0f frames/s, %s left\033[K", done, total_, rate,
                     DurationText(static_cast<double>(total_ - done) / rate).c_str());
        shown_ = true;
    }

    void Clear()
    {
        // Erases the line only if one was shown, so a run shorter than a second leaves stderr as
        // it was.
        if (shown_)
            std::fprintf(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    // "2 h 05 min", "3 min 07 s", "12 s".
    static std::string DurationText(double seconds)
    {
        // Rounded to whole seconds first: 7507 s gives 2 h 05 min, and 187 s gives 3 min 07 s.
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
    // Taken at construction, so elapsed time counts from when the progress object is made, just
    // before Run.
    Clock::time_point start_ = Clock::now();
    // The clock's epoch, so the first test after the first second always shows a line.
    Clock::time_point lastShown_{};
};

} // namespace

int main(int argc, char** argv)
{
    // What is printed goes to a reader that may be gone (`--report ... | true`): that is a
    // failed write, said as such, not a silent death. The program has no other pipe.
    IgnoreBrokenPipe();
    // Tested before Read, so the other options are not checked first.
    if (AsksFor(argc, argv, "--help"))
        return FinishOutput(ProgramName, Help());
    if (AsksFor(argc, argv, "--version")) {
        std::printf("%s %s\n", ProgramName, EYEDIAGRAM_VERSION);
        return FinishOutput(ProgramName, 0);
    }
    TArguments arguments;
    if (const std::optional<std::string> wrong = Read(argc, argv, arguments))
        return Fail(*wrong);
    // A sweep returns here, before the interrupt handlers, the frame count and the picture's
    // output are set up.
    if (arguments.sweep)
        return FinishOutput(ProgramName, RunSweepCommand(*arguments.sweep, ProgramName));
    // From here on Ctrl+C stops the frames and writes nothing (a sweep keeps the default).
    CatchInterrupts();
    // Read returned no error without a sweep only for exactly two positionals, so [0] and [1] both
    // exist.
    const std::optional<long> counted = FramesOf(arguments.positional[0]);
    if (!counted)
        return Fail("FRAMES must be a whole number from 1 to " + std::to_string(INT_MAX) + ", not " +
                    arguments.positional[0]);
    const long frames = *counted;
    TPictureOutput output;
    if (const std::optional<std::string> wrong = ChooseOutput(arguments.positional[1], output))
        return Fail(*wrong);
    // For standard output the name stays "-" for messages. Otherwise it is the name as written,
    // with any .png added.
    const std::string& outPath = output.standardOutput ? arguments.positional[1] : output.path;
    for (const std::string& note : IdleOptionNotes(arguments))
        std::fprintf(stderr, "%s: %s\n", ProgramName, note.c_str());
    std::string why;
    // Tested before any frame is drawn, as the picture's own path was.
    if (!arguments.bathtub.empty() && !CanSaveFile(arguments.bathtub, why))
        return Fail("cannot write " + arguments.bathtub + ": " + why);

    // A QT_QPA_PLATFORM already set is kept. Only an unset or empty one becomes offscreen.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application;
    application.ProgramName = ProgramName;
    // A display that cannot be opened ends the program with code 1 from inside start-up; the hint
    // says how to draw without one.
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
        // Start-up failure is exit code 1, as the help says, not the 2 used for bad arguments.
        return Fail(std::string("start-up failed: ") + error.what(), 1);
    }

    // All set before Run is pressed, so the first frame is already drawn with them.
    Form1->SetFrameTime(FrameSeconds);
    if (arguments.seed)
        Form1->SetStreamSeed(*arguments.seed);
    Form1->SetPersistence(arguments.persistence);
    Form1->SetDisplay(arguments.display);
    long shown = 0;
    bool saved = false;
    bool stopping = false;
    TProgress progress(frames);
    TEyeStatistics statistics;
    TBitCount viterbi;
    // Called after each frame is drawn. On the last frame, or the first frame after a signal, it
    // sets stopping so the stop sequence below is queued only once.
    Form1->OnFrameDrawn = [&](TObject*) {
        progress.FrameDone(++shown);
        if (stopping || (shown != frames && Interrupted == 0))
            return;
        stopping = true;
        // Queued rather than run inside the frame callback. The capture is queued one step
        // further, after Stop's click has been handled.
        Application->QueueCall([&] {
            Form1->Button2->Click();
            Application->QueueCall([&] {
                // Tested again here: a signal that arrives between the last frame and this point
                // still skips writing.
                if (Interrupted == 0) {
                    TFormImage image(Form1);
                    image.SetDescription(Form1->PictureDescription());
                    // why is shared with the checks above; it holds a reason only when this write
                    // fails.
                    saved = output.standardOutput ? image.WriteTo(STDOUT_FILENO, why) : image.SaveToFile(outPath, why);
                    // Figures are taken only when the picture is written, at the same moment, so
                    // the report and bathtub match the picture.
                    statistics = Form1->FigureStatistics();
                    viterbi = Form1->ViterbiCount();
                }
                // Closing the form ends Application->Run below, whether anything was written or
                // not.
                Form1->Close();
            });
        });
    };
    // Run is pressed from inside the event loop once it starts, as a user would press it.
    Application->QueueCall([] { Form1->Button1->Click(); });
    Application->Run();
    // Cleared once the loop has returned, as RunProgram does.
    Form1 = nullptr;
    progress.Clear();
    // A signal that arrives after the picture was saved falls through, and the run finishes as
    // usual.
    if (Interrupted != 0 && !saved) {
        Fail("interrupted after " + std::to_string(shown) + " of " + std::to_string(frames) + " frames; " +
             (output.standardOutput ? std::string("nothing written") : outPath + " left as it was"));
        EndByInterrupt();
    }
    // Not saved without a signal means the write failed, and why holds its reason.
    if (!saved)
        return Fail("cannot write " + (output.standardOutput ? std::string("standard output") : outPath) + ": " + why);
    // Written after the picture, from the statistics taken at the capture.
    if (!arguments.bathtub.empty() && !SaveBytesToFile(arguments.bathtub, BathtubCsv(statistics), why))
        return Fail("cannot write " + arguments.bathtub + ": " + why);
    if (arguments.report) {
        // Never into the picture's stream.
        std::FILE* report = output.sharesStandardOutput ? stderr : stdout;
        for (const TStatisticalFigure& figure : AllFigures(statistics, viterbi, std::string()))
            std::fprintf(report, "%s: %s\n", figure.Name.c_str(), figure.Text.c_str());
    }
    // FinishOutput is where a failed write of the buffered report is caught and reported.
    return FinishOutput(ProgramName, 0);
}
