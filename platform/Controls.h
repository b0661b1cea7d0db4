#pragma once

// A control is a component shown as a widget. Placed on a control that owns it (a form),
// its widget becomes a child of that control's widget.

#include "Classes.h"

class QWidget;

class TControl : public TComponent {
public:
    // The control takes the widget over and deletes it with itself.
    TControl(TComponent* AOwner, QWidget* widget);
    ~TControl() override;

    int Left() const;
    void SetLeft(int left);
    int Top() const;
    void SetTop(int top);
    int Width() const;
    void SetWidth(int width);
    int Height() const;
    void SetHeight(int height);
    bool Visible() const;
    void SetVisible(bool visible);
    // The place in its form's tab sequence; -1 for none given.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

    bool SetProperty(std::string_view name, const TPropertyValue& value) override;

    QWidget* Widget() const { return widget_; }

private:
    QWidget* widget_;
    int tabOrder_ = -1;
};
