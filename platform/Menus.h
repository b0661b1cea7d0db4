#pragma once

// A pop-up menu for a control: its right click, and the Menu key (or Shift+F10) anywhere
// in the control's window, open it. The shortcut of each item of the menu itself works
// anywhere in that window, menu open or not; those of a submenu's items only while it is open.

#include "Classes.h"

#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QMenu;
class TControl;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    static const char* ClassName() { return "TMenuItem"; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    // In the form "Ctrl+S"; empty for none.
    void SetShortCut(const std::string& shortCut);
    // A check mark beside the caption.
    bool Checked() const;
    void SetChecked(bool checked);
    // Of the radio items of one submenu, checking one unchecks the others; choosing one
    // checks it.
    void SetRadioItem(bool radio);
    // What choosing the item, or its shortcut, does.
    void Click();

    // Adds an item to this item's submenu, which it then opens instead of being chosen.
    TMenuItem* Add(const std::string& caption, const std::string& shortCut, TNotifyEvent onClick);

    TNotifyEvent OnClick;

    QAction* Action() const { return action_.get(); }

private:
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> submenu_;
    std::unique_ptr<QActionGroup> radioItems_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    static const char* ClassName() { return "TPopupMenu"; }

    // Adds an item owned by the menu.
    TMenuItem* Add(const std::string& caption, const std::string& shortCut, TNotifyEvent onClick);
    void AttachTo(TControl* control);
    // Opens the menu with its top-left corner at (x, y) of the attached control, without
    // waiting for a choice: the program runs on while it is open.
    void Popup(int x, int y);

private:
    std::unique_ptr<QMenu> menu_;
    TControl* control_ = nullptr;
};
