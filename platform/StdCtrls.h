#pragma once

// The standard controls the windows use: the push button.

#include "Controls.h"

#include <string>

class TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);
    static const char* ClassName() { return "TButton"; }

    std::string Caption() const;
    // An '&' marks the accelerator letter: Alt with that letter clicks the button.
    void SetCaption(const std::string& caption);
    void SetFocus();
    bool Focused() const;
    // What a press of the button does: runs OnClick.
    void Click();

    TNotifyEvent OnClick;

    bool SetProperty(std::string_view name, const TPropertyValue& value) override;
    bool SetEvent(std::string_view name, const TEventHandler& handler) override;
};
