/*
 * Converts streamed property values to typed ones, keeps the ownership tree of components, holds
 * the designer's palette of classes by page and runs event handlers. Every As accessor goes
 * through Expect, which throws an Exception naming the property and the kind expected when the
 * variant holds another alternative. A component joins its owner's list when constructed and
 * leaves it when destroyed, after deleting what it owns. CallHandler clears the upper vector
 * state, then sends any exception leaving the handler to ApplicationHandleException or, without
 * one, to stderr.
 */
#include "Classes.h"

#include "VectorState.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The reference points into the variant itself, so it is valid only while value lives.
template <class T>
const T& Expect(const TPropertyValue& value, std::string_view property, const char* kind)
{
    if (const T* v = std::get_if<T>(&value))
        return *v;
    throw Exception("Invalid property value for " + std::string(property) + ": " + kind + " expected");
}

std::map<std::string, std::vector<TComponentClass>>& Palette()
{
    static std::map<std::string, std::vector<TComponentClass>> pages;
    return pages;
}

} // namespace

std::int64_t AsInteger(const TPropertyValue& value, std::string_view property)
{
    return Expect<std::int64_t>(value, property, "number");
}

const std::string& AsString(const TPropertyValue& value, std::string_view property)
{
    return Expect<std::string>(value, property, "string");
}

const std::string& AsIdentifier(const TPropertyValue& value, std::string_view property)
{
    return Expect<TIdentifier>(value, property, "identifier").name;
}

const std::vector<std::string>& AsSet(const TPropertyValue& value, std::string_view property)
{
    return Expect<TIdentifierSet>(value, property, "set").members;
}

bool AsBoolean(const TPropertyValue& value, std::string_view property)
{
    // Booleans stream as identifiers, and the match is case-sensitive: "true" throws like any
    // other name.
    const std::string& name = AsIdentifier(value, property);
    if (name == "True")
        return true;
    if (name == "False")
        return false;
    throw Exception("Invalid property value for " + std::string(property) + ": True or False expected");
}

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Owned components go first, while this object is still whole; each one's destructor removes
    // it from components_.
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents()
{
    // Each deletion erases the last element, so the vector shrinks by one per round and the last
    // created goes first.
    while (!components_.empty())
        delete components_.back(); // unlinks itself from components_
}

bool TComponent::SetProperty(std::string_view, const TPropertyValue&)
{
    return false;
}

bool TComponent::SetEvent(std::string_view, const TEventHandler&)
{
    return false;
}

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes)
{
    // operator[] makes an empty page on first use; registering a class twice lists it twice.
    auto& entries = Palette()[page];
    entries.insert(entries.end(), classes.begin(), classes.end());
}

std::vector<std::string> RegisteredComponents(const std::string& page)
{
    std::vector<std::string> names;
    auto it = Palette().find(page);
    if (it != Palette().end())
        for (const auto& cls : it->second)
            names.push_back(cls.name);
    return names;
}

std::function<void(const std::exception& error)> ApplicationHandleException;

void CallHandler(const std::function<void()>& handler)
{
    const auto handle = [](const std::exception& error) {
        if (ApplicationHandleException)
            ApplicationHandleException(error);
        else
            std::fprintf(stderr, "%s\n", error.what());
    };
    // Handlers run from Qt's message processing, which may have left the upper halves of
    // the vector registers in use (VectorState.h); the handler's own code should not pay.
    ClearUpperVectorState();
    try {
        handler();
    } catch (const std::exception& error) {
        handle(error);
    } catch (...) {
        // An exception of any other type is reported as an Exception with a fixed message, so the
        // display always receives a std::exception.
        handle(Exception("Unknown exception"));
    }
}
