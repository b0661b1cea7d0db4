/*
 * Parses a form description into a tree of DescribedObject by recursive descent, then builds
 * components from it. ReadComponents names the root and applies its properties, and for each child
 * looks up the published field of the same name. It checks that the class fits, creates the
 * component with the root as owner, fills the field and applies the child's properties and events.
 * Any syntax or lookup error is thrown as an Exception, and syntax errors carry a line number. A
 * function-local registry maps form class names to their description texts.
 */
#include "FormReader.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// Properties keep the text's order, so a name given twice is applied twice, and the later value
// wins.
struct DescribedObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, TPropertyValue>> properties;
    std::vector<DescribedObject> children;
};

class DescriptionParser {
public:
    explicit DescriptionParser(std::string_view text) : text_(text) {}

    // The text must hold exactly one top-level object; anything but whitespace after its end
    // fails.
    DescribedObject ParseRoot()
    {
        DescribedObject root = ParseObject();
        SkipSpace();
        if (position_ != text_.size())
            Fail("text after the last end");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw Exception("Error reading form description, line " + std::to_string(Line()) + ": " + what);
    }

    // Counted only when an error is raised, by counting the newlines before the current position.
    int Line() const
    {
        int line = 1;
        for (std::size_t i = 0; i < position_ && i < text_.size(); ++i)
            line += text_[i] == '\n';
        return line;
    }

    void SkipSpace()
    {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_])))
            ++position_;
    }

    // A leading letter or underscore starts an identifier; Identifier then also takes digits,
    // underscores and dots, so "Font.Height" is a single word.
    bool AtIdentifier()
    {
        SkipSpace();
        return position_ < text_.size() &&
               (std::isalpha(static_cast<unsigned char>(text_[position_])) || text_[position_] == '_');
    }

    std::string Identifier()
    {
        if (!AtIdentifier())
            Fail("identifier expected");
        const std::size_t start = position_;
        while (position_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[position_])) || text_[position_] == '_' ||
                text_[position_] == '.'))
            ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

    void Expect(char c)
    {
        SkipSpace();
        if (position_ >= text_.size() || text_[position_] != c)
            Fail(std::string("'") + c + "' expected");
        ++position_;
    }

    bool Accept(char c)
    {
        SkipSpace();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    // The loop reads one word at a time: "end" closes this object. "object" rewinds to where that
    // word began, so the recursive call reads the keyword again. Any other word is a property name
    // followed by '=' and a value, which means neither "end" nor "object" can be used as a
    // property name.
    DescribedObject ParseObject()
    {
        if (Identifier() != "object")
            Fail("'object' expected");
        DescribedObject object;
        object.name = Identifier();
        Expect(':');
        object.className = Identifier();
        for (;;) {
            // The comma operator skips whitespace first, so start points at the word itself and
            // not at the space before it.
            const std::size_t start = (SkipSpace(), position_);
            const std::string word = Identifier();
            if (word == "end")
                return object;
            if (word == "object") {
                position_ = start;
                object.children.push_back(ParseObject());
                continue;
            }
            Expect('=');
            object.properties.emplace_back(word, Value());
        }
    }

    // The first character decides the kind: a quote starts a string, '[' a set, '-' or a digit a
    // number, and anything else is read as an identifier.
    TPropertyValue Value()
    {
        SkipSpace();
        if (position_ >= text_.size())
            Fail("value expected");
        const char c = text_[position_];
        if (c == '\'')
            return QuotedString();
        if (c == '[')
            return Set();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return Number();
        return TIdentifier{Identifier()};
    }

    // A doubled quote stands for one quote: 'it''s' gives it's. A string may not run past the end
    // of its line.
    std::string QuotedString()
    {
        std::string result;
        ++position_;
        for (;;) {
            if (position_ >= text_.size() || text_[position_] == '\n')
                Fail("unterminated string");
            const char c = text_[position_++];
            if (c != '\'') {
                result += c;
            } else if (position_ < text_.size() && text_[position_] == '\'') {
                result += '\'';
                ++position_;
            } else {
                return result;
            }
        }
    }

    // [] gives an empty set. A trailing comma, as in [a,], fails because another identifier is
    // expected.
    TIdentifierSet Set()
    {
        TIdentifierSet set;
        Expect('[');
        if (Accept(']'))
            return set;
        do
            set.members.push_back(Identifier());
        while (Accept(','));
        Expect(']');
        return set;
    }

    // No whitespace is skipped after '-', so "- 5" fails. "-12" reads 12 and returns -12.
    std::int64_t Number()
    {
        const bool negative = text_[position_] == '-';
        if (negative)
            ++position_;
        if (position_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[position_])))
            Fail("number expected");
        std::int64_t value = 0;
        while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
            value = value * 10 + (text_[position_++] - '0');
            // Checked after each digit, so the value stops at most one digit past 2^40 and never
            // overflows int64.
            if (value > (std::int64_t{1} << 40))
                Fail("number out of range");
        }
        return negative ? -value : value;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

void ApplyProperties(TComponent& component, const DescribedObject& object, const TPublishedTable& published)
{
    for (const auto& [name, value] : object.properties) {
        // "OnClick = Handler" is an event. "On" alone, or an On... name whose value is a string or
        // number, goes to SetProperty instead.
        const bool event = name.size() > 2 && name.compare(0, 2, "On") == 0 && std::holds_alternative<TIdentifier>(value);
        if (event) {
            const std::string& method = std::get<TIdentifier>(value).name;
            const TEventHandler* handler = published.FindMethod(method);
            if (!handler)
                throw Exception("Method " + method + " not found");
            if (!component.SetEvent(name, *handler))
                throw Exception("Invalid event " + object.name + "." + name);
        } else if (!component.SetProperty(name, value)) {
            throw Exception("Property " + object.name + "." + name + " does not exist");
        }
    }
}

// Constructed on first call, so it exists whenever a registration first reaches it.
std::map<std::string, std::string, std::less<>>& FormDescriptions()
{
    static std::map<std::string, std::string, std::less<>> descriptions;
    return descriptions;
}

} // namespace

// Null when no field of that name was declared.
const TPublishedTable::FieldEntry* TPublishedTable::FindField(const std::string& name) const
{
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &it->second;
}

const TEventHandler* TPublishedTable::FindMethod(const std::string& name) const
{
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

void ReadComponents(TComponent& root, std::string_view text, const TPublishedTable& published)
{
    const DescribedObject description = DescriptionParser(text).ParseRoot();
    root.SetName(description.name);
    ApplyProperties(root, description, published);
    // Only one level of nesting is accepted. Each child is created and assigned to its field
    // before its own properties and events are applied.
    for (const DescribedObject& child : description.children) {
        const TPublishedTable::FieldEntry* field = published.FindField(child.name);
        if (!field)
            throw Exception("Field " + description.name + "." + child.name + " not found");
        if (field->componentClass.name != child.className)
            throw Exception("Class " + child.className + " does not fit field " + child.name);
        if (!child.children.empty())
            throw Exception("Component " + child.name + " cannot hold other components");
        TComponent* component = field->componentClass.create(&root);
        component->SetName(child.name);
        field->assign(component);
        ApplyProperties(*component, child, published);
    }
}

bool RegisterFormDescription(const std::string& className, std::string_view text)
{
    // Registering a class again replaces its earlier text.
    FormDescriptions()[className] = std::string(text);
    return true;
}

std::string_view FindFormDescription(const std::string& className)
{
    auto it = FormDescriptions().find(className);
    if (it == FormDescriptions().end())
        throw Exception("Resource " + className + " not found");
    // The view points into the registry's string and stays valid until that class is registered
    // again.
    return it->second;
}
