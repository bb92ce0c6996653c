// A strict reader of the JSON that nandjob writes, for checking reports:
// anything that is not valid JSON throws.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "types.h"

namespace jsoncheck {

// Turns a JSON text into a tree of values that a test can index, and throws std::runtime_error at
// the first thing it does not accept. The free function Parse hands the text to a Reader, whose
// Document reads one value and insists that nothing but whitespace follows. Reader::Parse calls
// itself for array items and object members, and String reads both texts and keys. These methods
// share one position in the text and each leaves it just past what it has read. In the resulting
// value, kind tells which of the other fields holds the content.
struct Value {
    enum class Kind { Null, Bool, Integer, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    s64 integer = 0;
    std::string string;
    std::vector<Value> items;
    // A vector keeps the members in the order of the text and would keep a repeated key too.
    // Lookups then return the first one.
    std::vector<std::pair<std::string, Value>> members;

    bool IsNull() const { return kind == Kind::Null; }
    bool Has(const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return true;
        return false;
    }
    // Throws on a missing key instead of adding one as std::map does, so a misspelled name in a
    // check cannot pass as null.
    const Value& operator[](const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return m.second;
        throw std::runtime_error("no member \"" + key + "\"");
    }
    const Value& operator[](size_t i) const {
        if (i >= items.size()) throw std::runtime_error("no item " + std::to_string(i));
        return items[i];
    }
};

class Reader {
public:
    explicit Reader(const std::string& text) : m_text(text) {}
    // For "1 2" the value ends at offset 1, Space moves to 2, and the text left there raises the
    // error.
    Value Document() {
        Value v = Parse();
        Space();
        if (m_pos != m_text.size()) Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("bad JSON at offset " + std::to_string(m_pos) + ": " + what);
    }
    // The end of the text reads as a NUL character, so callers can look ahead without a bounds
    // check. Where a real NUL has to be told from the end, as in String, the position is compared
    // with the size.
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    void Space() {
        while (Peek() == ' ' || Peek() == '\n' || Peek() == '\r' || Peek() == '\t') ++m_pos;
    }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("expected ") + c);
        ++m_pos;
    }
    // Moves the position only on a match, so Parse can try one word after another from the same
    // place.
    bool Word(const char* w) {
        std::string s(w);
        if (m_text.compare(m_pos, s.size(), s) != 0) return false;
        m_pos += s.size();
        return true;
    }

    Value Parse() {
        Space();
        Value v;
        // Taken before the words are tried. It still describes the current position further down,
        // because a word that matches returns from Parse before c is used.
        char c = Peek();
        if (Word("null")) return v;
        bool isTrue = Word("true");
        if (isTrue || Word("false")) {
            v.kind = Value::Kind::Bool;
            v.boolean = isTrue;
            return v;
        }
        if (c == '"') {
            v.kind = Value::Kind::String;
            v.string = String();
        } else if (c == '[') {
            v.kind = Value::Kind::Array;
            ++m_pos;
            Space();
            if (Peek() == ']') return ++m_pos, v;
            for (;;) {
                // After a comma a value must follow, so "[1,]" fails with "value expected" when
                // Parse meets the bracket.
                v.items.push_back(Parse());
                Space();
                if (Peek() == ']') return ++m_pos, v;
                Expect(',');
            }
        } else if (c == '{') {
            v.kind = Value::Kind::Object;
            ++m_pos;
            Space();
            if (Peek() == '}') return ++m_pos, v;
            for (;;) {
                Space();
                std::string key = String();
                Space();
                Expect(':');
                v.members.emplace_back(key, Parse());
                Space();
                if (Peek() == '}') return ++m_pos, v;
                Expect(',');
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Value::Kind::Integer;
            bool negative = c == '-';
            if (negative) ++m_pos;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("digit expected");
            // A zero may stand alone but not before another digit: "0" passes, "01" and "-01"
            // fail.
            if (Peek() == '0' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] >= '0' && m_text[m_pos + 1] <= '9')
                Fail("leading zero");
            while (Peek() >= '0' && Peek() <= '9') v.integer = v.integer * 10 + (m_text[m_pos++] - '0');
            // Checked once the digits are read, so that 1.5 is refused for what it is and not read
            // as 1 with text left over.
            if (Peek() == '.' || Peek() == 'e' || Peek() == 'E') Fail("the report holds integers only");
            if (negative) v.integer = -v.integer;
        } else {
            Fail("value expected");
        }
        return v;
    }

    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (m_pos >= m_text.size()) Fail("unterminated string");
            // Unsigned, because a byte such as 0xE9 could be negative as a plain char and would
            // then be taken for a control character below.
            unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
            if (c == '"') return out;
            if (c < 0x20) Fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // If the text ends right after the backslash, Peek gives NUL and the default case
            // reports a bad escape.
            char e = Peek();
            ++m_pos;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    u32 cp = 0;
                    for (int i = 0; i < 4; ++i) {
                        char h = Peek();
                        ++m_pos;
                        int d = h >= '0' && h <= '9' ? h - '0'
                                : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                       : -1;
                        if (d < 0) Fail("bad \\u escape");
                        cp = cp << 4 | static_cast<u32>(d);
                    }
                    // The checks only need code points up to 0xFF, kept as one byte each.
                    if (cp > 0xFF) Fail("escape above 0xFF");
                    out += static_cast<char>(cp);
                    break;
                }
                default: Fail("bad escape");
            }
        }
    }

    // Holds a reference and no copy, so the text must outlive the Reader. In the free function
    // Parse it does, since the Reader lasts for one expression.
    const std::string& m_text;
    size_t m_pos = 0;
};

inline Value Parse(const std::string& text) { return Reader(text).Document(); }

}  // namespace jsoncheck
