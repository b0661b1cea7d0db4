#include "Menus.h"

#include "Controls.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(std::make_unique<QAction>())
{
    // Shortcuts reach the window the item is added to, whichever of its controls has
    // the focus.
    action_->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action_.get(), &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    // The submenu's items go before the submenu and the group they are in.
    DestroyComponents();
}

std::string TMenuItem::Caption() const
{
    return action_->text().toStdString();
}

void TMenuItem::SetCaption(const std::string& caption)
{
    action_->setText(QString::fromStdString(caption));
}

void TMenuItem::SetShortCut(const std::string& shortCut)
{
    action_->setShortcut(QKeySequence(QString::fromStdString(shortCut), QKeySequence::PortableText));
}

bool TMenuItem::Checked() const
{
    return action_->isChecked();
}

void TMenuItem::SetChecked(bool checked)
{
    action_->setCheckable(true);
    action_->setChecked(checked);
}

void TMenuItem::SetRadioItem(bool radio)
{
    auto* parent = dynamic_cast<TMenuItem*>(Owner());
    if (!radio || !parent) {
        action_->setActionGroup(nullptr);
        return;
    }
    if (!parent->radioItems_)
        parent->radioItems_ = std::make_unique<QActionGroup>(nullptr);
    action_->setCheckable(true);
    action_->setActionGroup(parent->radioItems_.get());
}

TMenuItem* TMenuItem::Add(const std::string& caption, const std::string& shortCut, TNotifyEvent onClick)
{
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        action_->setMenu(submenu_.get());
    }
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->OnClick = std::move(onClick);
    submenu_->addAction(item->Action());
    return item;
}

void TMenuItem::Click()
{
    if (OnClick)
        CallHandler([this] { OnClick(this); });
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), menu_(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu()
{
    // The items go first, and with them their actions, which leave the menu and the
    // window on the way.
    DestroyComponents();
}

TMenuItem* TPopupMenu::Add(const std::string& caption, const std::string& shortCut, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->OnClick = std::move(onClick);
    menu_->addAction(item->Action());
    if (control_)
        control_->Widget()->window()->addAction(item->Action());
    return item;
}

void TPopupMenu::AttachTo(TControl* control)
{
    control_ = control;
    QWidget* widget = control->Widget();
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, menu_.get(),
                     [this](const QPoint& at) { Popup(at.x(), at.y()); });
    QWidget* window = widget->window();
    for (QAction* action : menu_->actions())
        window->addAction(action);

    // The keyboard's way to the same menu, wherever the focus is in the window: it opens
    // over the middle of the control.
    auto* menuKey = new QAction(menu_.get());
    menuKey->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    menuKey->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(menuKey, &QAction::triggered, menu_.get(),
                     [this] { Popup(control_->Width() / 2, control_->Height() / 2); });
    window->addAction(menuKey);
}

void TPopupMenu::Popup(int x, int y)
{
    const QPoint at = control_ ? control_->Widget()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    menu_->popup(at);
}
