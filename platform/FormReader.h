#pragma once

// Forms are built from a text description: nested "object Name: TClass" ... "end" blocks
// holding "Property = value" lines, with numbers, 'quoted strings' ('' for a quote),
// identifiers and [sets, of, identifiers] as values. The reader creates each listed
// component by class, fills the published member of its name, sets its properties and
// binds its events to the published handlers.

#include "Classes.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The published members and handlers of a form, by name: what the description's objects
// fill and what its events bind to.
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

// Builds root from a description: its own name, properties and events, then each
// component it lists, created with root as owner. Errors in the text, unknown
// properties, fields, classes or handlers raise an Exception.
void ReadComponents(TComponent& root, std::string_view text, const TPublishedTable& published);

// The description a form class is built from, registered by the form's unit.
bool RegisterFormDescription(const std::string& className, std::string_view text);
std::string_view FindFormDescription(const std::string& className);
