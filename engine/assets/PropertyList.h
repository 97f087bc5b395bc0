// Property lists (XML): the format of the sprite sheets and the particle files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gf {

// One value of a property list: a dict, an array, a string, an integer, a real or a boolean.
class PlistValue {
public:
    enum class Type { Dict, Array, String, Integer, Real, Boolean };

    PlistValue() = default;
    static PlistValue makeDict() { return PlistValue(Type::Dict); }
    static PlistValue makeArray() { return PlistValue(Type::Array); }
    static PlistValue makeString(std::string s);
    static PlistValue makeInteger(std::int64_t v);
    static PlistValue makeReal(double v);
    static PlistValue makeBoolean(bool v);

    Type type() const { return type_; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }
    bool isString() const { return type_ == Type::String; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isReal() const { return type_ == Type::Real; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }
    bool isBoolean() const { return type_ == Type::Boolean; }

    const std::string& string() const { return string_; }
    std::int64_t integer() const { return integer_; }
    // An integer or a real as a double.
    double number() const { return type_ == Type::Integer ? static_cast<double>(integer_) : real_; }
    bool boolean() const { return boolean_; }

    // Dict entries in file order; array items in order.
    const std::vector<std::pair<std::string, PlistValue>>& entries() const { return entries_; }
    const std::vector<PlistValue>& items() const { return items_; }
    // The entry of a dict by key; null when absent or when this is not a dict.
    const PlistValue* find(const std::string& key) const;

    void add(std::string key, PlistValue v) { entries_.emplace_back(std::move(key), std::move(v)); }
    void push(PlistValue v) { items_.push_back(std::move(v)); }

    static const char* typeName(Type t);

private:
    explicit PlistValue(Type t) : type_(t) {}
    Type type_ = Type::String;
    std::string string_;
    std::int64_t integer_ = 0;
    double real_ = 0;
    bool boolean_ = false;
    std::vector<std::pair<std::string, PlistValue>> entries_;
    std::vector<PlistValue> items_;
};

// Limits that keep a hostile file from costing much.
struct PlistLimits {
    static constexpr std::size_t maxBytes = 16u << 20;  // 16 MiB
    static constexpr int maxDepth = 32;                 // nested dicts and arrays
    static constexpr std::size_t maxValues = 200000;    // values in the whole file
};

// Parses the bytes of a property list whose top value is under <plist>. On failure returns false
// and sets `error` to "<fileName>: what is wrong".
bool parsePropertyList(const std::string& bytes, const std::string& fileName, PlistValue& out, std::string& error);

// Reads "{a,b}" (two numbers) and "{{a,b},{c,d}}" (four), the sheets' point, size and rectangle
// strings. Spaces are allowed around the numbers. False when the text is not of that shape or a
// number is not finite.
bool parseBracedPair(const std::string& text, double& a, double& b);
bool parseBracedRect(const std::string& text, double& x, double& y, double& w, double& h);

}  // namespace gf
