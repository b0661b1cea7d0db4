#pragma once

// Objects, ownership, events and the property values a form description carries.

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TObject {
public:
    virtual ~TObject() = default;
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TEventHandler = std::variant<TNotifyEvent, TCloseEvent>;

// One value of a streamed property: a number, a quoted string, an identifier
// (enumeration values, colours, booleans, handler names) or a set of identifiers.
struct TIdentifier {
    std::string name;
};
struct TIdentifierSet {
    std::vector<std::string> members;
};
using TPropertyValue = std::variant<std::int64_t, std::string, TIdentifier, TIdentifierSet>;

std::int64_t AsInteger(const TPropertyValue& value, std::string_view property);
const std::string& AsString(const TPropertyValue& value, std::string_view property);
const std::string& AsIdentifier(const TPropertyValue& value, std::string_view property);
const std::vector<std::string>& AsSet(const TPropertyValue& value, std::string_view property);
bool AsBoolean(const TPropertyValue& value, std::string_view property);

// A component is owned by the component given to its constructor and destroyed with it;
// destroying a component first destroys what it owns, the last created first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }

    // The form loader hands each streamed property here; false means "not mine".
    virtual bool SetProperty(std::string_view name, const TPropertyValue& value);
    virtual bool SetEvent(std::string_view name, const TEventHandler& handler);

protected:
    void DestroyComponents();

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
};

// A class the form loader or the designer can create by name through the constructor
// that takes only the owner.
struct TComponentClass {
    std::string name;
    std::function<TComponent*(TComponent* owner)> create;
};

template <class T>
TComponentClass ClassOf()
{
    return {T::ClassName(), [](TComponent* owner) -> TComponent* { return new T(owner); }};
}

// Component palette of the form designer: classes by page, in registration order.
void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes);
std::vector<std::string> RegisteredComponents(const std::string& page);

// Runs an event handler; an exception leaving it goes to ApplicationHandleException and no
// further.
void CallHandler(const std::function<void()>& handler);

// What becomes of an exception that leaves an event handler. The application object puts
// its own display here while it lives; without one the message goes to stderr.
extern std::function<void(const std::exception& error)> ApplicationHandleException;
