#include "Forms.h"

#include "ConfigurationFolder.h"
#include "VectorState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

TApplication* Application = nullptr;

namespace {

class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Where the canvas's surface lies it is what shows: only the rest needs the colour.
        const QImage* surface = form_.SurfaceImage();
        if (!surface || surface->width() < width() || surface->height() < height())
            painter.fillRect(rect(), QColor::fromRgb(ColorToArgb(form_.Color())));
        if (surface)
            painter.drawImage(0, 0, *surface);
    }
    void closeEvent(QCloseEvent* event) override { event->setAccepted(form_.CloseQuery()); }

private:
    TForm& form_;
};

template <class T>
using NamedValues = std::map<std::string, T, std::less<>>;

template <class T>
T Lookup(const NamedValues<T>& values, const TPropertyValue& value, std::string_view property)
{
    const std::string& name = AsIdentifier(value, property);
    auto it = values.find(name);
    if (it == values.end())
        throw Exception("Invalid property value for " + std::string(property) + ": " + name);
    return it->second;
}

template <class T>
unsigned SetOf(const NamedValues<T>& values, const TPropertyValue& value, std::string_view property)
{
    unsigned set = 0;
    for (const std::string& member : AsSet(value, property)) {
        auto it = values.find(member);
        if (it == values.end())
            throw Exception("Invalid property value for " + std::string(property) + ": " + member);
        set |= it->second;
    }
    return set;
}

const NamedValues<TFormBorderStyle> BorderStyles{
    {"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}, {"bsDialog", bsDialog}};
const NamedValues<TBorderIcon> BorderIconNames{
    {"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}};
const NamedValues<TPosition> Positions{
    {"poDesigned", poDesigned}, {"poDesktopCenter", poDesktopCenter}, {"poScreenCenter", poScreenCenter}};
const NamedValues<TFontStyle> FontStyles{
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
const NamedValues<BYTE> Charsets{{"DEFAULT_CHARSET", DEFAULT_CHARSET}};

bool DisplayNamed()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The display Qt was asked to open, in the words of the variables that chose it.
std::string DisplayDescription()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return "the display platform \"" + platform.toStdString() + "\" (QT_QPA_PLATFORM)";
    if (platform.startsWith("wayland") || (x11.isEmpty() && !wayland.isEmpty()))
        return "the Wayland display \"" + wayland.toStdString() + "\" (WAYLAND_DISPLAY)";
    return "the X display \"" + x11.toStdString() + "\" (DISPLAY)";
}

// Qt reports a display it cannot open as a fatal message and then aborts. While the
// application object is made, Qt's messages are held back; a fatal one goes to the
// program's OnDisplayFailure instead.
struct StartupMessages {
    static inline TApplication* starting = nullptr;
    static inline std::vector<std::pair<QtMsgType, QString>> held;
    static inline QtMessageHandler previous = nullptr;

    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtFatalMsg && starting) {
            // Qt's first word on it says why, "could not connect to display :99" or a
            // plugin that would not load; its fatal message only lists plugins.
            const QString why = (held.empty() ? message : held.front().second).section('\n', 0, 0).trimmed();
            const std::string reason =
                "cannot open " + DisplayDescription() + (why.isEmpty() ? "" : ": " + why.toStdString());
            if (starting->OnDisplayFailure)
                starting->OnDisplayFailure(reason);
            std::abort();
        }
        held.emplace_back(type, message);
    }

    // Hands what was held back to the handler that was there before.
    static void Release()
    {
        starting = nullptr;
        qInstallMessageHandler(previous);
        const QMessageLogContext context;
        for (const auto& [type, message] : held)
            if (previous)
                previous(type, context, message);
            else
                std::fprintf(stderr, "%s\n", qPrintable(message));
        held.clear();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TControl(AOwner, new FormWidget(*this)), canvas_(*this)
{
    Widget()->setAttribute(Qt::WA_DeleteOnClose, false);
    canvas_.Font()->Assign(font_);
    font_.OnChange = [this] { canvas_.Font()->Assign(font_); };
    ApplyWindowFlags();
}

TForm::~TForm()
{
    font_.OnChange = nullptr;
    // The controls' widgets are children of the window: they go before it does.
    DestroyComponents();
}

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }
void TForm::SetCaption(const std::string& caption) { Widget()->setWindowTitle(QString::fromStdString(caption)); }
int TForm::ClientWidth() const { return clientWidth_; }
int TForm::ClientHeight() const { return clientHeight_; }
bool TForm::Visible() const { return Widget()->isVisible(); }

void TForm::SetClientWidth(int width)
{
    clientWidth_ = width;
    ApplyWindowFlags();
}

void TForm::SetClientHeight(int height)
{
    clientHeight_ = height;
    ApplyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    borderStyle_ = style;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::SetColor(TColor color)
{
    color_ = color;
    Widget()->update();
}

void TForm::ApplyWindowFlags()
{
    QWidget* window = Widget();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    // Only a sizeable window can be maximised.
    if ((borderIcons_ & biMaximize) && borderStyle_ == bsSizeable)
        flags |= Qt::WindowMaximizeButtonHint;
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (borderStyle_ == bsSizeable) {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(clientWidth_, clientHeight_);
    } else {
        window->setFixedSize(clientWidth_, clientHeight_);
    }
    if (visible)
        window->show();
}

void TForm::Show()
{
    QWidget* window = Widget();
    if (position_ != poDesigned) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    // A window shown for the first time opens on top; it only needs the focus.
    window->show();
    window->activateWindow();
}

void TForm::Close()
{
    Widget()->close();
}

bool TForm::CloseQuery()
{
    TCloseAction action = caHide;
    if (OnClose)
        CallHandler([&] { OnClose(this, action); });
    if (action == caNone)
        return false;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    return true;
}

void TForm::DoCreate()
{
    if (OnCreate)
        CallHandler([this] { OnCreate(this); });
}

QImage& TForm::Surface()
{
    // As many pixels as the screen gives the window, so that text and lines on a scaled
    // screen are drawn at its own resolution rather than enlarged from the form's size.
    const qreal ratio = Widget()->devicePixelRatioF();
    const QSize size(std::max(ClientWidth(), 1), std::max(ClientHeight(), 1));
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (!surface_ || surface_->size() != pixels || surface_->devicePixelRatio() != ratio) {
        auto surface = std::make_unique<QImage>(pixels, QImage::Format_RGB32);
        surface->setDevicePixelRatio(ratio);
        surface->fill(QColor::fromRgb(ColorToArgb(color_)));
        if (surface_) {
            QPainter painter(surface.get());
            painter.drawImage(0, 0, *surface_);
        }
        surface_ = std::move(surface);
    }
    return *surface_;
}

void TForm::SurfaceChanged()
{
    Widget()->update();
}

bool TForm::SetProperty(std::string_view name, const TPropertyValue& value)
{
    if (name == "Caption") {
        SetCaption(AsString(value, name));
    } else if (name == "ClientWidth") {
        SetClientWidth(static_cast<int>(AsInteger(value, name)));
    } else if (name == "ClientHeight") {
        SetClientHeight(static_cast<int>(AsInteger(value, name)));
    } else if (name == "BorderStyle") {
        SetBorderStyle(Lookup(BorderStyles, value, name));
    } else if (name == "BorderIcons") {
        SetBorderIcons(SetOf(BorderIconNames, value, name));
    } else if (name == "Position") {
        SetPosition(Lookup(Positions, value, name));
    } else if (name == "Color") {
        SetColor(ColorFromIdent(AsIdentifier(value, name)));
    } else if (name == "Font.Name") {
        font_.SetName(AsString(value, name));
    } else if (name == "Font.Height") {
        font_.SetHeight(static_cast<int>(AsInteger(value, name)));
    } else if (name == "Font.Color") {
        font_.SetColor(ColorFromIdent(AsIdentifier(value, name)));
    } else if (name == "Font.Charset") {
        font_.SetCharset(Lookup(Charsets, value, name));
    } else if (name == "Font.Style") {
        font_.SetStyle(SetOf(FontStyles, value, name));
    } else if (name == "PixelsPerInch" || name == "TextHeight" || name == "OldCreateOrder") {
        // Designer bookkeeping: the layout is in pixels already and OnCreate always
        // runs after the whole form is built.
    } else if (name == "Left" || name == "Top") {
        return TControl::SetProperty(name, value);
    } else {
        // A window's size is its client size; the control's Width and Height do not apply.
        return TComponent::SetProperty(name, value);
    }
    return true;
}

bool TForm::SetEvent(std::string_view name, const TEventHandler& handler)
{
    if (name == "OnCreate" && std::holds_alternative<TNotifyEvent>(handler))
        OnCreate = std::get<TNotifyEvent>(handler);
    else if (name == "OnClose" && std::holds_alternative<TCloseEvent>(handler))
        OnClose = std::get<TCloseEvent>(handler);
    else
        return TComponent::SetEvent(name, handler);
    return true;
}

void TForm::ReadDescription(std::string_view text)
{
    TPublishedTable published;
    DeclarePublished(published);
    ReadComponents(*this, text, published);
    ApplyTabOrder();
}

void TForm::ApplyTabOrder()
{
    std::vector<TControl*> stops;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->TabOrder() >= 0)
            stops.push_back(control);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1]->Widget(), stops[i]->Widget());
}

// ---------------------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr)
{
    Application = this;
    ApplicationHandleException = [this](const std::exception& error) { ShowException(error); };
}

TApplication::~TApplication()
{
    DestroyComponents();
    if (Application == this) {
        Application = nullptr;
        ApplicationHandleException = nullptr;
    }
}

void TApplication::FailForDisplay(const std::string& reason)
{
    if (OnDisplayFailure)
        OnDisplayFailure(reason);
    std::abort();
}

void TApplication::Initialize()
{
    // Before Qt or the program keeps anything of the user's.
    UseRuntimeFolderSafely();
    UseConfigurationFolderSafely();
    if (!QApplication::instance()) {
        if (!DisplayNamed())
            FailForDisplay("no display to open a window on (DISPLAY is not set)");
        qtProgramName_ = ProgramName.empty() ? std::string("application") : ProgramName;
        qtArguments_ = {qtProgramName_.data(), nullptr};
        StartupMessages::starting = this;
        StartupMessages::previous = qInstallMessageHandler(&StartupMessages::Handle);
        qtApplication_ = std::make_unique<QApplication>(qtArgumentCount_, qtArguments_.data());
        // A platform can start without a screen (a framebuffer that is not there); the
        // first window would then abort. Qt's first word says why.
        if (!QGuiApplication::primaryScreen()) {
            const QString why = StartupMessages::held.empty()
                                    ? QString()
                                    : StartupMessages::held.front().second.section('\n', 0, 0).trimmed();
            FailForDisplay("cannot open " + DisplayDescription() + ": it has no screen" +
                           (why.isEmpty() ? "" : " (" + why.toStdString() + ")"));
        }
        StartupMessages::Release();
    }
    // The platform's start-up may leave the upper halves of the vector registers in use
    // (VectorState.h).
    ClearUpperVectorState();
    // The main form's closing ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return;
    mainForm_->Show();
    if (!terminated_)
        QApplication::exec();
}

std::string TApplication::ExeName() const
{
    return QCoreApplication::applicationFilePath().toStdString();
}

// Looking for messages costs one to a few microseconds even when none are waiting (the
// event loop polls the display connection and its wake-up descriptor, a system call each
// time, and walks its sources under their locks): more than a whole frame of the density
// display. Qt has no cheaper way to ask whether anything waits, so the loop looks at most
// every MessageCheckInterval, and between two looks a frame pays only for a read of the
// monotonic clock through the vDSO (some 30 ns here, the call included). A quarter of a
// millisecond keeps a key, a click, Stop or a due repaint within a millisecond of
// arriving, far below what anyone notices and below a refresh even at 240 Hz, while the
// looks take about 1 % of the time. The coarse monotonic clock would be cheaper still but
// moves only once a scheduler tick (4 ms here), too coarse for this bound. Calls queued
// with QueueCall are run at once: whoever queues one after a frame counts on it running
// before the next (the snapshot program's Stop after exactly so many frames).
void TApplication::ProcessMessages()
{
    const auto now = messageClock_();
    if (!callsQueued_.load(std::memory_order_relaxed) && now - lastMessageCheck_ < MessageCheckInterval)
        return;
    callsQueued_.store(false, std::memory_order_relaxed);
    lastMessageCheck_ = now;
    QApplication::processEvents(QEventLoop::AllEvents);
    // Qt's repaints leave the upper halves of the vector registers in use (VectorState.h).
    ClearUpperVectorState();
}

void TApplication::SetMessageClock(TMessageClock clock)
{
    messageClock_ = clock ? std::move(clock) : TMessageClock(&std::chrono::steady_clock::now);
    lastMessageCheck_ = {};
}

void TApplication::QueueCall(std::function<void()> call)
{
    callsQueued_.store(true, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        QApplication::instance(), [call = std::move(call)] { CallHandler(call); }, Qt::QueuedConnection);
}

void TApplication::Terminate()
{
    terminated_ = true;
    QApplication::exit(0);
}

void TApplication::ShowException(const std::exception& error)
{
    lastException_ = error.what();
    if (ProgramName.empty())
        std::fprintf(stderr, "%s\n", error.what());
    else
        std::fprintf(stderr, "%s: %s\n", ProgramName.c_str(), error.what());
    if (!QApplication::instance())
        return;
    // Titled as the window it is about, which the user knows by that name.
    QString title = mainForm_ ? QString::fromStdString(mainForm_->Caption()) : QString();
    if (title.isEmpty())
        title = QApplication::applicationDisplayName();
    auto* box = new QMessageBox(QMessageBox::Critical, title, QString::fromUtf8(error.what()), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void TApplication::WaitUntilMessagesRead()
{
    if (!QApplication::instance())
        return;
    const auto boxOpen = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                return true;
        return false;
    };
    while (boxOpen())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
