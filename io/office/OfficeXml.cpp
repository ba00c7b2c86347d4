/*
 * Parses XML into a tree of COfficeXmlNode and writes such a tree back as text. CParser walks the
 * input once with a single position, m_Pos, and descends by recursion: Document finds the root and
 * Element reads one element with all it holds. Text is unescaped on the way in and escaped again
 * on the way out, so the tree holds plain characters. Text nodes are children like elements, told
 * apart by their empty name, which keeps mixed content in its order. The first failure is put into
 * the error string and ends the parse with null.
 */
#include "io/office/OfficeXml.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 200;

// Names end at a delimiter or white space; other characters are taken as they are, so this is
// looser than the XML rules. The colon counts as part of the name, so prefixes stay in m_Name.
bool IsNameChar(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '=' && c != '<';
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Expects a code of at most 0x10ffff, which Unescape checks. 0x20ac falls in the three byte range
// and becomes e2 82 ac: 0xe0 | 2, 0x80 | 2, 0x80 | 0x2c.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xc0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(char(0xe0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(char(0x80 | (code & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(char(0x80 | (code & 0x3f)));
    }
}

// Decodes text[begin, end) into out, replacing what out held. Knows the five predefined entities
// and numeric references; any other entity fails, since the doctype that could define it is
// skipped.
bool Unescape(const std::string& text, std::size_t begin, std::size_t end, std::string& out) {
    out.clear();
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // The semicolon must lie inside the range, or a stray "&" would swallow text beyond the
        // attribute or text run. The longest useful reference, "&#x10FFFF;", has its semicolon 9
        // characters after the "&", well within 12.
        if (semi == std::string::npos || semi > end || semi - i > 12)
            return false;
        const std::string entity = text.substr(i + 1, semi - i - 1);
        if (entity == "lt")
            out.push_back('<');
        else if (entity == "gt")
            out.push_back('>');
        else if (entity == "amp")
            out.push_back('&');
        else if (entity == "quot")
            out.push_back('"');
        else if (entity == "apos")
            out.push_back('\'');
        else if (entity.size() > 1 && entity[0] == '#') {
            char* stop = nullptr;
            const bool hex = entity[1] == 'x';
            const char* digits = entity.c_str() + (hex ? 2 : 1);
            const unsigned long code = std::strtoul(digits, &stop, hex ? 16 : 10);
            // Refuses "&#x;" for having no digits, "&#12z;" for what follows them, and codes of
            // zero or beyond the Unicode range. "&#65;" passes and appends "A".
            if (*digits == 0 || *stop != 0 || code == 0 || code > 0x10ffff)
                return false;
            AppendUtf8(out, code);
        } else
            return false;
        // Moves to the semicolon; the loop's own step then goes past it.
        i = semi;
    }
    return true;
}

// Keeps references to the text and the error string, so both must outlive the parser. The error
// has to be empty at the start, because a non-empty one is read as a failure.
class CParser {
public:
    CParser(const std::string& text, std::string& error) : m_Text(text), m_Error(error) {}

    std::unique_ptr<COfficeXmlNode> Document() {
        std::unique_ptr<COfficeXmlNode> root;
        // Jumps from one "<" to the next, so anything outside the root that is not markup is
        // ignored, including a byte order mark at the front.
        while (m_Pos < m_Text.size()) {
            const std::size_t lt = m_Text.find('<', m_Pos);
            if (lt == std::string::npos)
                break;
            m_Pos = lt;
            if (SkipMarkup())
                continue;
            // SkipMarkup gives false both for "not at markup" and for markup without an end; only
            // the error string tells the two apart.
            if (!m_Error.empty())
                return nullptr;
            if (root)
                return Fail("more than one root element");
            root = Element(0);
            if (!root)
                return nullptr;
        }
        if (!root)
            return Fail("no root element");
        return root;
    }

private:
    // Returns null so that callers can report and leave in one statement. The position is that of
    // m_Pos at the call, so it is where the reading stood and not always the exact faulty byte.
    std::unique_ptr<COfficeXmlNode> Fail(const std::string& what) {
        m_Error = what + " at byte " + std::to_string(m_Pos);
        return nullptr;
    }

    // Declarations, comments, doctype: skipped. False when not at one.
    bool SkipMarkup() {
        const auto skipTo = [&](const char* end) {
            const std::size_t at = m_Text.find(end, m_Pos);
            if (at == std::string::npos) {
                Fail("unterminated markup");
                return false;
            }
            m_Pos = at + std::char_traits<char>::length(end);
            return true;
        };
        if (m_Text.compare(m_Pos, 2, "<?") == 0)
            return skipTo("?>");
        // Comments are tested before the general "<!" case because they may contain ">", which
        // would end the skip too early.
        if (m_Text.compare(m_Pos, 4, "<!--") == 0)
            return skipTo("-->");
        // CDATA also starts with "<!" but is content, so it is left for Element to store as text.
        if (m_Text.compare(m_Pos, 2, "<!") == 0 && m_Text.compare(m_Pos, 9, "<![CDATA[") != 0)
            return skipTo(">");
        return false;
    }

    // Must be called with m_Pos on the "<" and leaves it just behind the element's end. Elements
    // without content return from the attribute loop, others from the content loop.
    std::unique_ptr<COfficeXmlNode> Element(int depth) {
        // The root has depth 0, so 201 levels pass and the next is refused. The limit also bounds
        // the recursion of Write and InnerText over a parsed tree.
        if (depth > kMaxDepth)
            return Fail("elements nested too deeply");
        auto node = std::make_unique<COfficeXmlNode>();
        ++m_Pos; // '<'
        const std::size_t nameStart = m_Pos;
        while (m_Pos < m_Text.size() && IsNameChar(m_Text[m_Pos]))
            ++m_Pos;
        node->m_Name = m_Text.substr(nameStart, m_Pos - nameStart);
        if (node->m_Name.empty())
            return Fail("element without a name");
        // Each round reads one attribute or ends the start tag: "/>" finishes the element, ">"
        // goes on to its content.
        for (;;) {
            while (m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos]))
                ++m_Pos;
            if (m_Pos >= m_Text.size())
                return Fail("unterminated element <" + node->m_Name + ">");
            if (m_Text[m_Pos] == '/') {
                if (m_Text.compare(m_Pos, 2, "/>") != 0)
                    return Fail("broken element end");
                m_Pos += 2;
                return node;
            }
            if (m_Text[m_Pos] == '>') {
                ++m_Pos;
                break;
            }
            const std::size_t attrStart = m_Pos;
            while (m_Pos < m_Text.size() && IsNameChar(m_Text[m_Pos]))
                ++m_Pos;
            std::string name = m_Text.substr(attrStart, m_Pos - attrStart);
            while (m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos]))
                ++m_Pos;
            if (name.empty() || m_Pos >= m_Text.size() || m_Text[m_Pos] != '=')
                return Fail("broken attribute");
            ++m_Pos;
            while (m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos]))
                ++m_Pos;
            if (m_Pos >= m_Text.size() || (m_Text[m_Pos] != '"' && m_Text[m_Pos] != '\''))
                return Fail("unquoted attribute");
            const char quote = m_Text[m_Pos++];
            // Only the quote that opened the value closes it, so the other kind of quote and ">"
            // may stand inside.
            const std::size_t close = m_Text.find(quote, m_Pos);
            if (close == std::string::npos)
                return Fail("unterminated attribute");
            std::string value;
            if (!Unescape(m_Text, m_Pos, close, value))
                return Fail("bad character reference");
            node->m_Attributes.emplace_back(std::move(name), std::move(value));
            m_Pos = close + 1;
        }
        // Content up to the matching end tag.
        for (;;) {
            const std::size_t lt = m_Text.find('<', m_Pos);
            if (lt == std::string::npos)
                return Fail("missing </" + node->m_Name + ">");
            // White space between elements is kept as a text node too, so a part is written back
            // with its spacing; code that walks m_Children has to expect such nodes.
            if (lt > m_Pos) {
                auto text = std::make_unique<COfficeXmlNode>();
                if (!Unescape(m_Text, m_Pos, lt, text->m_Text))
                    return Fail("bad character reference");
                node->m_Children.push_back(std::move(text));
            }
            m_Pos = lt;
            if (m_Text.compare(m_Pos, 9, "<![CDATA[") == 0) {
                const std::size_t end = m_Text.find("]]>", m_Pos);
                if (end == std::string::npos)
                    return Fail("unterminated CDATA");
                auto text = std::make_unique<COfficeXmlNode>();
                // The content is taken literally, without Unescape: "&lt;" stays four characters.
                // When written back it becomes ordinary escaped text and no longer a CDATA
                // section.
                text->m_Text = m_Text.substr(m_Pos + 9, end - m_Pos - 9);
                node->m_Children.push_back(std::move(text));
                m_Pos = end + 3;
                continue;
            }
            if (m_Text.compare(m_Pos, 2, "</") == 0) {
                const std::size_t gt = m_Text.find('>', m_Pos);
                if (gt == std::string::npos)
                    return Fail("unterminated end tag");
                // White space before the ">" is allowed, so "</a >" closes <a>. The prefix is part
                // of the comparison.
                std::string name = m_Text.substr(m_Pos + 2, gt - m_Pos - 2);
                while (!name.empty() && IsSpace(name.back()))
                    name.pop_back();
                if (name != node->m_Name)
                    return Fail("</" + name + "> closes <" + node->m_Name + ">");
                m_Pos = gt + 1;
                return node;
            }
            if (SkipMarkup())
                continue;
            if (!m_Error.empty())
                return nullptr;
            auto child = Element(depth + 1);
            if (!child)
                return nullptr;
            node->m_Children.push_back(std::move(child));
        }
    }

    const std::string& m_Text;
    std::string& m_Error;
    std::size_t m_Pos = 0;
};

// A node with an empty name is written as text alone; attributes or children on it would not
// appear.
void Write(const COfficeXmlNode& node, std::string& out) {
    if (node.m_Name.empty()) {
        out += EscapeOfficeXml(node.m_Text);
        return;
    }
    AppendOfficeXmlStartTag(node, out);
    if (node.m_Children.empty()) {
        // The start tag ends in ">", which is overwritten to make the short form: "<a>" becomes
        // "<a/>".
        out.back() = '/';
        out += '>';
        return;
    }
    for (const auto& child : node.m_Children)
        Write(*child, out);
    out += "</";
    out += node.m_Name;
    out += '>';
}

} // namespace

// Compares the whole name with its prefix. The pointer leads into m_Attributes and may dangle once
// an attribute is added.
const std::string* COfficeXmlNode::Attribute(const std::string& name) const {
    for (const auto& attribute : m_Attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

// An existing attribute keeps its place and gets the new value; a new one goes to the end. The
// value is given unescaped, as writing escapes it.
void COfficeXmlNode::SetAttribute(const std::string& name, const std::string& value) {
    for (auto& attribute : m_Attributes)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    m_Attributes.emplace_back(name, value);
}

// Unlike FindOfficeChild, this one needs the prefix to match as well.
COfficeXmlNode* COfficeXmlNode::Child(const std::string& name) const {
    for (const auto& child : m_Children)
        if (child->m_Name == name)
            return child.get();
    return nullptr;
}

// The child has its own allocation, so the reference stays valid when more siblings are added.
COfficeXmlNode& COfficeXmlNode::AddChild(const std::string& name) {
    m_Children.push_back(std::make_unique<COfficeXmlNode>());
    m_Children.back()->m_Name = name;
    return *m_Children.back();
}

void COfficeXmlNode::AddText(const std::string& text) {
    m_Children.push_back(std::make_unique<COfficeXmlNode>());
    m_Children.back()->m_Text = text;
}

// Joins the pieces with nothing between them, so two paragraphs "a" and "b" give "ab".
std::string COfficeXmlNode::InnerText() const {
    if (m_Name.empty())
        return m_Text;
    std::string text;
    for (const auto& child : m_Children)
        text += child->InnerText();
    return text;
}

std::unique_ptr<COfficeXmlNode> ParseOfficeXml(const std::string& text, std::string& error) {
    // The parser takes a non-empty error for a failure, so a message left from an earlier call
    // would stop it at the first element.
    error.clear();
    CParser parser(text, error);
    return parser.Document();
}

// Declares UTF-8 while the strings go out byte for byte, so the tree has to hold UTF-8.
std::string WriteOfficeXml(const COfficeXmlNode& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    Write(root, out);
    return out;
}

void AppendOfficeXml(const COfficeXmlNode& node, std::string& out) { Write(node, out); }

// Leaves the tag open with a plain ">" even for a node without children; Write relies on that last
// character.
void AppendOfficeXmlStartTag(const COfficeXmlNode& node, std::string& out) {
    out += '<';
    out += node.m_Name;
    for (const auto& [name, value] : node.m_Attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapeOfficeXml(value);
        out += '"';
    }
    out += '>';
}

// Serves both text and attribute values, hence the quote is escaped too. The byte is compared as
// unsigned because with a signed char the bytes of UTF-8 sequences would be negative and turn into
// spaces.
std::string EscapeOfficeXml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters other than tab and line ends are not allowed in XML.
            if (std::uint8_t(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}
