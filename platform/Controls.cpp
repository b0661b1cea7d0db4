/*
 * Wraps a QWidget as a component: position, size and visibility are read from and written to the
 * widget directly, and SetProperty maps streamed property names onto those setters, passing any
 * other name to TComponent.
 */
#include "Controls.h"

#include <QWidget>

TControl::TControl(TComponent* AOwner, QWidget* widget) : TComponent(AOwner), widget_(widget)
{
    // Only an owner that is itself a control becomes the widget's parent; under any other owner
    // the widget is left without one.
    if (auto* parent = dynamic_cast<TControl*>(AOwner))
        widget_->setParent(parent->Widget());
}

TControl::~TControl()
{
    delete widget_;
}

int TControl::Left() const { return widget_->x(); }
// Each setter keeps the other coordinate or dimension as the widget has it now.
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
    // Numbers are narrowed to int with static_cast; a value of the wrong kind throws from the As
    // accessor.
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
    else if (name == "TabOrder")
        SetTabOrder(static_cast<int>(AsInteger(value, name)));
    else
        return TComponent::SetProperty(name, value);
    return true;
}
