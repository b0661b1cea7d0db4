#pragma once

// Windows and the controls on them: forms and push buttons. The picture control is in
// Image.h.

#include "Classes.h"
#include "Graphics.h"

#include <map>
#include <memory>
#include <string>

class QImage;
class QWidget;
class QCloseEvent;
class TForm;

// A control is a component shown as a widget on its owner's window.
class TControl : public TComponent {
public:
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

    bool SetProperty(std::string_view name, const TPropertyValue& value) override;

    QWidget* Widget() const { return widget_; }

private:
    QWidget* widget_;
};

class TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);
    static const char* ClassName() { return "TButton"; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    void SetFocus();
    bool Focused() const;
    // What a press of the button does: runs OnClick.
    void Click();

    TNotifyEvent OnClick;

    bool SetProperty(std::string_view name, const TPropertyValue& value) override;
    bool SetEvent(std::string_view name, const TEventHandler& handler) override;

private:
    int tabOrder_ = -1;
};

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poDesktopCenter, poScreenCenter };

// The published members and handlers of a form, by name, for the form loader: what the
// form description's objects fill and what its events bind to.
class TPublishedTable {
public:
    template <class T>
    void Field(const std::string& name, T*& member)
    {
        fields_[name] = {ClassOf<T>(), [&member](TComponent* component) {
                             member = dynamic_cast<T*>(component);
                             return member != nullptr;
                         }};
    }
    template <class F>
    void Method(const std::string& name, F* form, void (F::*handler)(TObject*))
    {
        methods_[name] = TNotifyEvent([form, handler](TObject* sender) { (form->*handler)(sender); });
    }
    template <class F>
    void Method(const std::string& name, F* form, void (F::*handler)(TObject*, TCloseAction&))
    {
        methods_[name] = TCloseEvent(
            [form, handler](TObject* sender, TCloseAction& action) { (form->*handler)(sender, action); });
    }

    struct FieldEntry {
        TComponentClass componentClass;
        std::function<bool(TComponent*)> assign;
    };
    const FieldEntry* FindField(const std::string& name) const;
    const TEventHandler* FindMethod(const std::string& name) const;

private:
    std::map<std::string, FieldEntry> fields_;
    std::map<std::string, TEventHandler> methods_;
};

class TForm : public TComponent, private TCanvasSurface {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    static const char* ClassName() { return "TForm"; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    int ClientWidth() const;
    void SetClientWidth(int width);
    int ClientHeight() const;
    void SetClientHeight(int height);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont* Font() { return &font_; }
    TCanvas* Canvas() { return &canvas_; }
    bool Visible() const;

    void Show();
    // Asks the form to close, as the window's close box does.
    void Close();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    bool SetProperty(std::string_view name, const TPropertyValue& value) override;
    bool SetEvent(std::string_view name, const TEventHandler& handler) override;

    // Builds the form from its description: creates each listed component by class,
    // fills the published member of its name, sets its properties, binds its events.
    void ReadDescription(std::string_view text);
    // Runs OnCreate once the form is built.
    void DoCreate();
    // The window's closing: runs OnClose and tells whether the window may close.
    bool CloseQuery();

    QWidget* Widget() const;
    // What the form's canvas has drawn; null until it was first drawn on.
    const QImage* SurfaceImage() const { return surface_.get(); }

protected:
    virtual void DeclarePublished(TPublishedTable&) {}

private:
    QImage& Surface() override;
    void SurfaceChanged() override;
    void ApplyWindowFlags();
    void ApplyTabOrder();

    std::unique_ptr<QWidget> widget_;
    std::unique_ptr<QImage> surface_;
    TFont font_;
    TCanvas canvas_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    TColor color_ = clBtnFace;
    int clientWidth_ = 640;
    int clientHeight_ = 480;
};

// The description a form class is built from, registered by the form's unit.
bool RegisterFormDescription(const std::string& className, std::string_view text);
std::string_view FindFormDescription(const std::string& className);
