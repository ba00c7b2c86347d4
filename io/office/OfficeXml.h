#pragma once

// A small XML tree for the parts of office files: parsed, changed and
// written back whole, so elements and attributes we do not know survive.
// Comments and processing instructions are dropped; the declaration is
// written anew.

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct COfficeXmlNode {
    std::string m_Name; // empty for a text node
    std::string m_Text; // text nodes only, unescaped
    std::vector<std::pair<std::string, std::string>> m_Attributes;
    std::vector<std::unique_ptr<COfficeXmlNode>> m_Children;

    const std::string* Attribute(const std::string& name) const;
    void SetAttribute(const std::string& name, const std::string& value);
    // First child element of the name, or null.
    COfficeXmlNode* Child(const std::string& name) const;
    COfficeXmlNode& AddChild(const std::string& name);
    void AddText(const std::string& text);
    // The text of all text nodes below, in order.
    std::string InnerText() const;
};

// Parses a whole document; null with a detail in `error` for broken XML.
std::unique_ptr<COfficeXmlNode> ParseOfficeXml(const std::string& text, std::string& error);
std::string WriteOfficeXml(const COfficeXmlNode& root);
// The node and what it holds, appended to `out` (no declaration).
void AppendOfficeXml(const COfficeXmlNode& node, std::string& out);
// Only the element's start tag with its attributes ("<name a=\"v\">"), for
// writers that write what it holds themselves.
void AppendOfficeXmlStartTag(const COfficeXmlNode& node, std::string& out);
std::string EscapeOfficeXml(const std::string& text);
