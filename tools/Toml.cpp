#include "Toml.h"

#include <limits>

namespace nandjob {

namespace {

bool IsBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

void AppendUtf8(std::string& out, u32 cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Parser {
public:
    Parser(const std::string& text, const std::string& file) : m_text(text), m_file(file) {
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_pos = 3;
        m_doc.tables.push_back(TomlTable{});
    }

    TomlDocument Parse() {
        while (!AtEnd()) {
            SkipSpaces();
            if (ConsumeNewline()) continue;
            if (Peek() == '#') {
                SkipComment();
            } else if (Peek() == '[') {
                ParseHeader();
            } else if (!AtEnd()) {
                ParseKeyValue();
            }
        }
        return std::move(m_doc);
    }

private:
    [[noreturn]] void Fail(const std::string& problem) const {
        throw JobFileError(m_file + ":" + std::to_string(m_line) + ": " + problem);
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
    bool AtNewline() const { return Peek() == '\n' || (Peek() == '\r' && Peek(1) == '\n'); }

    std::string Found() const {
        if (AtEnd()) return "the end of the file";
        if (AtNewline()) return "the end of the line";
        char c = Peek();
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            unsigned char u = static_cast<unsigned char>(c);
            return std::string("character 0x") + hex[u >> 4] + hex[u & 15];
        }
        return std::string("'") + c + "'";
    }

    void SkipSpaces() {
        while (Peek() == ' ' || Peek() == '\t') ++m_pos;
    }

    bool ConsumeNewline() {
        if (Peek() == '\n') {
            ++m_pos;
        } else if (Peek() == '\r' && Peek(1) == '\n') {
            m_pos += 2;
        } else {
            return false;
        }
        ++m_line;
        return true;
    }

    void SkipComment() {
        while (!AtEnd() && Peek() != '\n') ++m_pos;
    }

    // Spaces, comments and line breaks, as between the values of an array.
    void SkipBlank() {
        for (;;) {
            SkipSpaces();
            if (Peek() == '#') SkipComment();
            if (!ConsumeNewline()) return;
        }
    }

    void EndLine(const std::string& after) {
        SkipSpaces();
        if (Peek() == '#') SkipComment();
        if (AtEnd() || ConsumeNewline()) return;
        Fail("expected the end of the line " + after + ", found " + Found());
    }

    std::string ParseKey() {
        if (Peek() == '"') return ParseBasicString();
        if (Peek() == '\'') return ParseLiteralString();
        size_t start = m_pos;
        while (IsBareKeyChar(Peek())) ++m_pos;
        if (m_pos == start) Fail("expected a key, found " + Found());
        return m_text.substr(start, m_pos - start);
    }

    // A table whose path would run through a key, or a key that names a
    // table, makes one name mean two things.
    const TomlTable* FindTable(const std::vector<std::string>& path) const {
        for (const TomlTable& t : m_doc.tables)
            if (t.path == path) return &t;
        return nullptr;
    }
    static bool HasKey(const TomlTable& t, const std::string& key) {
        for (const TomlEntry& e : t.entries)
            if (e.key == key) return true;
        return false;
    }

    void ParseHeader() {
        ++m_pos;
        if (Peek() == '[') Fail("arrays of tables ([[...]]) are not supported");
        std::vector<std::string> path;
        for (;;) {
            SkipSpaces();
            path.push_back(ParseKey());
            SkipSpaces();
            if (Peek() != '.') break;
            ++m_pos;
        }
        if (Peek() != ']') Fail("expected ']' to close the table name, found " + Found());
        ++m_pos;
        std::string name = TableDisplayName(path);
        if (FindTable(path)) Fail("table " + name + " is defined twice");
        for (size_t k = 1; k <= path.size(); ++k) {
            const TomlTable* parent = FindTable(std::vector<std::string>(path.begin(), path.begin() + (k - 1)));
            if (parent && HasKey(*parent, path[k - 1]))
                Fail("table " + name + " reuses the key \"" + path[k - 1] + "\" of " + TableDisplayName(parent->path));
        }
        TomlTable t;
        t.path = path;
        t.line = m_line;
        EndLine("after the table name " + name);
        m_doc.tables.push_back(std::move(t));
    }

    void ParseKeyValue() {
        int line = m_line;
        std::string key = ParseKey();
        SkipSpaces();
        if (Peek() == '.') Fail("dotted keys are not supported; put \"" + key + "\" in a [table]");
        if (Peek() != '=') Fail("expected '=' after the key \"" + key + "\", found " + Found());
        ++m_pos;
        SkipSpaces();
        if (AtEnd() || AtNewline() || Peek() == '#') Fail("missing value for \"" + key + "\"");
        TomlValue value = ParseValue();
        EndLine("after the value of \"" + key + "\"");

        TomlTable& table = m_doc.tables.back();
        if (HasKey(table, key)) Fail("duplicate key \"" + key + "\" in " + TableDisplayName(table.path));
        std::vector<std::string> sub = table.path;
        sub.push_back(key);
        if (FindTable(sub)) Fail("key \"" + key + "\" is also the table " + TableDisplayName(sub));
        table.entries.push_back(TomlEntry{key, std::move(value), line});
    }

    TomlValue ParseValue() {
        TomlValue v;
        v.line = m_line;
        char c = Peek();
        if (c == '"' || c == '\'') {
            if (Peek(1) == c && Peek(2) == c) Fail("multi-line strings are not supported");
            v.kind = TomlValue::Kind::String;
            v.string = c == '"' ? ParseBasicString() : ParseLiteralString();
        } else if (c == '[') {
            ParseArray(v);
        } else if (c == '{') {
            Fail("inline tables are not supported");
        } else if (IsDigit(c) || c == '+' || c == '-') {
            v.kind = TomlValue::Kind::Integer;
            v.integer = ParseInteger();
        } else if (IsLetter(c)) {
            size_t start = m_pos;
            while (IsLetter(Peek())) ++m_pos;
            std::string word = m_text.substr(start, m_pos - start);
            if (word != "true" && word != "false")
                Fail("unsupported value \"" + word + "\" (use a text in quotes, an integer, true, false or an array)");
            v.kind = TomlValue::Kind::Boolean;
            v.boolean = word == "true";
        } else {
            Fail("expected a value, found " + Found());
        }
        return v;
    }

    s64 ParseInteger() {
        size_t start = m_pos;
        bool negative = false;
        bool sign = Peek() == '+' || Peek() == '-';
        if (sign) {
            negative = Peek() == '-';
            ++m_pos;
        }
        bool hex = Peek() == '0' && Peek(1) == 'x';
        if (Peek() == '0' && (Peek(1) == 'o' || Peek(1) == 'b'))
            Fail("octal and binary integers are not supported");
        if (hex) m_pos += 2;
        size_t digitsStart = m_pos;
        bool (*isDigit)(char) = hex ? IsHexDigit : IsDigit;
        bool badUnderscore = false;
        while (isDigit(Peek()) || Peek() == '_') {
            if (Peek() == '_' && !(m_pos > digitsStart && isDigit(m_text[m_pos - 1]) && isDigit(Peek(1))))
                badUnderscore = true;
            ++m_pos;
        }
        bool floatLike = Peek() == '.' || Peek() == 'e' || Peek() == 'E' || Peek() == ':' || (!hex && Peek() == '-');
        while (IsBareKeyChar(Peek()) || Peek() == '.' || Peek() == ':' || Peek() == '+') ++m_pos;
        std::string token = m_text.substr(start, m_pos - start);
        if (floatLike) Fail("floating-point numbers and dates are not supported (\"" + token + "\")");
        std::string digits;
        for (size_t i = digitsStart; i < m_pos; ++i)
            if (m_text[i] != '_') digits += m_text[i];
        bool malformed = digits.empty() || badUnderscore;
        for (char d : digits)
            if (!isDigit(d)) malformed = true;
        if (malformed) Fail("malformed integer \"" + token + "\"");
        if (hex && sign) Fail("hex integers take no sign (\"" + token + "\")");
        if (!hex && digits.size() > 1 && digits[0] == '0') Fail("leading zeros are not allowed (\"" + token + "\")");

        u64 limit = negative ? static_cast<u64>(std::numeric_limits<s64>::max()) + 1
                             : static_cast<u64>(std::numeric_limits<s64>::max());
        u64 base = hex ? 16 : 10;
        u64 value = 0;
        for (char d : digits) {
            u64 digit = static_cast<u64>(HexValue(d));
            if (value > (limit - digit) / base) Fail("integer \"" + token + "\" is out of range");
            value = value * base + digit;
        }
        if (negative) return value == limit ? std::numeric_limits<s64>::min() : -static_cast<s64>(value);
        return static_cast<s64>(value);
    }

    void ParseArray(TomlValue& v) {
        v.kind = TomlValue::Kind::Array;
        int opened = m_line;
        ++m_pos;
        for (;;) {
            SkipBlank();
            if (AtEnd()) Fail("the array opened on line " + std::to_string(opened) + " is not closed");
            if (Peek() == ']') break;
            v.array.push_back(ParseValue());
            SkipBlank();
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == ']') break;
            if (AtEnd()) Fail("the array opened on line " + std::to_string(opened) + " is not closed");
            Fail("expected ',' or ']' in the array, found " + Found());
        }
        ++m_pos;
    }

    void CheckStringChar(char c) const {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) Fail("control character in a text");
    }

    std::string ParseLiteralString() {
        ++m_pos;
        std::string out;
        for (;;) {
            if (AtEnd() || AtNewline()) Fail("unterminated text");
            char c = m_text[m_pos++];
            if (c == '\'') return out;
            CheckStringChar(c);
            out += c;
        }
    }

    std::string ParseBasicString() {
        ++m_pos;
        std::string out;
        for (;;) {
            if (AtEnd() || AtNewline()) Fail("unterminated text");
            char c = m_text[m_pos++];
            if (c == '"') return out;
            if (c != '\\') {
                CheckStringChar(c);
                out += c;
                continue;
            }
            char e = Peek();
            ++m_pos;
            switch (e) {
                case 'b': out += '\b'; break;
                case 't': out += '\t'; break;
                case 'n': out += '\n'; break;
                case 'f': out += '\f'; break;
                case 'r': out += '\r'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'u':
                case 'U': {
                    int n = e == 'u' ? 4 : 8;
                    u32 cp = 0;
                    for (int i = 0; i < n; ++i) {
                        if (!IsHexDigit(Peek())) Fail("malformed \\" + std::string(1, e) + " escape in a text");
                        cp = (cp << 4) | static_cast<u32>(HexValue(Peek()));
                        ++m_pos;
                    }
                    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("invalid unicode escape in a text");
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    --m_pos;
                    Fail("unknown escape \\" + (AtEnd() || AtNewline() ? std::string() : std::string(1, e)) +
                         " in a text");
            }
        }
    }

    const std::string& m_text;
    const std::string& m_file;
    size_t m_pos = 0;
    int m_line = 1;
    TomlDocument m_doc;
};

}  // namespace

TomlDocument ParseToml(const std::string& text, const std::string& fileName) { return Parser(text, fileName).Parse(); }

std::string TableDisplayName(const std::vector<std::string>& path) {
    if (path.empty()) return "the top level";
    std::string name = "[";
    for (size_t i = 0; i < path.size(); ++i) {
        if (i) name += '.';
        bool bare = !path[i].empty();
        for (char c : path[i])
            if (!IsBareKeyChar(c)) bare = false;
        name += bare ? path[i] : "\"" + path[i] + "\"";
    }
    return name + "]";
}

}  // namespace nandjob
