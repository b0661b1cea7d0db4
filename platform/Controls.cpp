#include "Controls.h"

#include "Forms.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Enter clicks the focused button as Space does, as on the desktop the program was made for.
class ButtonWidget final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The accelerator clicks at once rather than after a pressed-look delay, so that
    // Alt+R and Alt+S take effect in the message processing that receives them.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut && isEnabled()) {
            click();
            return true;
        }
        return QPushButton::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter carries the keypad modifier and is an Enter all the same.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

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

QWidget* ParentWidgetOf(TComponent* owner)
{
    auto* form = dynamic_cast<TForm*>(owner);
    return form ? form->Widget() : nullptr;
}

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

std::map<std::string, std::string, std::less<>>& FormDescriptions()
{
    static std::map<std::string, std::string, std::less<>> descriptions;
    return descriptions;
}

} // namespace

// ---------------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget)
{
    if (QWidget* parent = ParentWidgetOf(AOwner))
        widget_->setParent(parent);
}

TControl::~TControl()
{
    delete widget_;
}

int TControl::Left() const { return widget_->x(); }
void TControl::SetLeft(int left) { widget_->move(left, widget_->y()); }
int TControl::Top() const { return widget_->y(); }
void TControl::SetTop(int top) { widget_->move(widget_->x(), top); }
int TControl::Width() const { return widget_->width(); }
void TControl::SetWidth(int width) { widget_->resize(width, widget_->height()); }
int TControl::Height() const { return widget_->height(); }
void TControl::SetHeight(int height) { widget_->resize(widget_->width(), height); }
bool TControl::Visible() const { return !widget_->isHidden(); }
void TControl::SetVisible(bool visible) { widget_->setVisible(visible); }

bool TControl::SetProperty(std::string_view name, const TPropertyValue& value)
{
    if (name == "Left")
        SetLeft(static_cast<int>(AsInteger(value, name)));
    else if (name == "Top")
        SetTop(static_cast<int>(AsInteger(value, name)));
    else if (name == "Width")
        SetWidth(static_cast<int>(AsInteger(value, name)));
    else if (name == "Height")
        SetHeight(static_cast<int>(AsInteger(value, name)));
    else if (name == "Visible")
        SetVisible(AsBoolean(value, name));
    else
        return TComponent::SetProperty(name, value);
    return true;
}

// ---------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TControl(AOwner, new ButtonWidget)
{
    auto* button = static_cast<QPushButton*>(Widget());
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
}

std::string TButton::Caption() const
{
    return static_cast<QPushButton*>(Widget())->text().toStdString();
}

void TButton::SetCaption(const std::string& caption)
{
    // An '&' marks the accelerator letter: Alt with that letter clicks the button.
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(caption));
}

void TButton::SetTabOrder(int order)
{
    tabOrder_ = order;
}

void TButton::SetFocus()
{
    Widget()->setFocus(Qt::OtherFocusReason);
}

bool TButton::Focused() const
{
    return Widget()->window()->focusWidget() == Widget();
}

void TButton::Click()
{
    if (OnClick)
        CallHandler([this] { OnClick(this); });
}

bool TButton::SetProperty(std::string_view name, const TPropertyValue& value)
{
    if (name == "Caption")
        SetCaption(AsString(value, name));
    else if (name == "TabOrder")
        SetTabOrder(static_cast<int>(AsInteger(value, name)));
    else
        return TControl::SetProperty(name, value);
    return true;
}

bool TButton::SetEvent(std::string_view name, const TEventHandler& handler)
{
    if (name != "OnClick" || !std::holds_alternative<TNotifyEvent>(handler))
        return TControl::SetEvent(name, handler);
    OnClick = std::get<TNotifyEvent>(handler);
    return true;
}

// ---------------------------------------------------------------------------------------

const TPublishedTable::FieldEntry* TPublishedTable::FindField(const std::string& name) const
{
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
}

const TEventHandler* TPublishedTable::FindMethod(const std::string& name) const
{
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), canvas_(*this)
{
    widget_ = std::make_unique<FormWidget>(*this);
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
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

QWidget* TForm::Widget() const
{
    return widget_.get();
}

std::string TForm::Caption() const { return widget_->windowTitle().toStdString(); }
void TForm::SetCaption(const std::string& caption) { widget_->setWindowTitle(QString::fromStdString(caption)); }
int TForm::ClientWidth() const { return clientWidth_; }
int TForm::ClientHeight() const { return clientHeight_; }
bool TForm::Visible() const { return widget_->isVisible(); }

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
    widget_->update();
}

void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    // Only a sizeable window can be maximised.
    if ((borderIcons_ & biMaximize) && borderStyle_ == bsSizeable)
        flags |= Qt::WindowMaximizeButtonHint;
    const bool visible = widget_->isVisible();
    widget_->setWindowFlags(flags);
    if (borderStyle_ == bsSizeable) {
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget_->resize(clientWidth_, clientHeight_);
    } else {
        widget_->setFixedSize(clientWidth_, clientHeight_);
    }
    if (visible)
        widget_->show();
}

void TForm::Show()
{
    if (position_ != poDesigned) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            widget_->move(area.center() - QPoint(widget_->width() / 2, widget_->height() / 2));
        }
    }
    widget_->show();
    if (QGuiApplication::platformName() != "offscreen")
        widget_->raise();
    widget_->activateWindow();
}

void TForm::Close()
{
    widget_->close();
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
    const QSize size(std::max(ClientWidth(), 1), std::max(ClientHeight(), 1));
    if (!surface_ || surface_->size() != size) {
        auto surface = std::make_unique<QImage>(size, QImage::Format_RGB32);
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
    widget_->update();
}

bool TForm::SetProperty(std::string_view name, const TPropertyValue& value)
{
    if (name == "Caption") {
        SetCaption(AsString(value, name));
    } else if (name == "ClientWidth") {
        SetClientWidth(static_cast<int>(AsInteger(value, name)));
    } else if (name == "ClientHeight") {
        SetClientHeight(static_cast<int>(AsInteger(value, name)));
    } else if (name == "Left") {
        widget_->move(static_cast<int>(AsInteger(value, name)), widget_->y());
    } else if (name == "Top") {
        widget_->move(widget_->x(), static_cast<int>(AsInteger(value, name)));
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
    } else {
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

void TForm::ApplyTabOrder()
{
    std::vector<TButton*> stops;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TButton*>(Components(i)))
            stops.push_back(button);
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TButton* a, const TButton* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1]->Widget(), stops[i]->Widget());
}

bool RegisterFormDescription(const std::string& className, std::string_view text)
{
    FormDescriptions()[className] = std::string(text);
    return true;
}

std::string_view FindFormDescription(const std::string& className)
{
    auto it = FormDescriptions().find(className);
    if (it == FormDescriptions().end())
        throw Exception("Resource " + className + " not found");
    return it->second;
}
