#include "StdCtrls.h"

#include <QKeyEvent>
#include <QPushButton>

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

} // namespace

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
    static_cast<QPushButton*>(Widget())->setText(QString::fromStdString(caption));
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
