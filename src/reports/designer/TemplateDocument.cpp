/*
 * Keeps a report template as a tree of nodes that closely mirrors its XML, so a file can be read,
 * edited and written back with its comments and the white space inside the root in place.
 * readContent builds the tree from QXmlStreamReader, and write and escaped turn it back into text.
 * parse, toXml and save wrap these two with the XML declaration, which is read and written by
 * hand. The static helpers do several jobs: they pick pages, bands and objects out by element
 * name, read and write geometry through number and setNumber, and move nodes with insert and take,
 * which also manage the white-space text around each node. Index paths from pathOf and nodeAt
 * address nodes across an edit, and fragment and parseFragment carry elements through the
 * clipboard as text.
 */
#include "reports/designer/TemplateDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Node = TemplateDocument::Node;

// Element names that isBand counts as bands; bandType does not use this list but the engine's
// bandElementName for each type.
const char *const kBandElements[]
    = { "TfrxReportTitle", "TfrxPageHeader", "TfrxColumnHeader", "TfrxHeader", "TfrxMasterData", "TfrxDetailData",
          "TfrxGroupHeader", "TfrxGroupFooter", "TfrxFooter", "TfrxReportSummary", "TfrxPageFooter", "TfrxChild" };

// Maps an object element name to the engine's object type; both memo elements map to Memo, and
// because lookups take the first match, objectElement(Memo) gives TfrxMemoView.
struct ObjectElement
{
    const char *element;
    Rpt::ObjectType type;
};

const ObjectElement kObjectElements[] = {
    { "TfrxMemoView", Rpt::ObjectType::Memo },
    { "TfrxSysMemoView", Rpt::ObjectType::Memo },
    { "TfrxLineView", Rpt::ObjectType::Line },
    { "TfrxShapeView", Rpt::ObjectType::Shape },
    { "TfrxPictureView", Rpt::ObjectType::Picture },
    { "TfrxCheckBoxView", Rpt::ObjectType::CheckBox },
};

// Escapes one string for element text or for an attribute quoted with quote. In attributes, line
// feeds and tabs become character references so attribute-value normalization by a reader does not
// turn them into spaces; only the quote in use is escaped, and '>' stays raw. A carriage return is
// escaped in both modes. Example: as an attribute quoted with ', the text a"b'c becomes
// a"b&apos;c.
QString escaped(const QString &s, bool attribute, QChar quote = QLatin1Char('"'))
{
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += attribute ? QStringLiteral(">") : QStringLiteral("&gt;");
            break;
        case '"':
            out += attribute && quote == QLatin1Char('"') ? QStringLiteral("&quot;") : QStringLiteral("\"");
            break;
        case '\'':
            out += attribute && quote == QLatin1Char('\'') ? QStringLiteral("&apos;") : QStringLiteral("'");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n");
            break;
        case '\t':
            out += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Serializes n and its subtree in document order. An element with no children is written
// self-closing, so one read as <a></a> comes back as <a/>; comments, CDATA and DTD text are
// written back as stored, without escaping.
void write(QString &out, const Node &n)
{
    switch (n.kind) {
    case Node::Element: {
        out += QLatin1Char('<') + n.name;
        for (const auto &a : n.attributes) {
            // the templates quote values holding double quotes with single ones
            const QChar quote = a.second.contains(QLatin1Char('"')) && !a.second.contains(QLatin1Char('\''))
                ? QLatin1Char('\'')
                : QLatin1Char('"');
            // Example: the value say "hi" holds a double quote and no single one, so it is written
            // as ='say "hi"' with nothing escaped; a value holding both kinds gets double quotes
            // and &quot;.
            out += QLatin1Char(' ') + a.first + QLatin1Char('=') + quote + escaped(a.second, true, quote) + quote;
        }
        if (n.children.empty()) {
            out += QLatin1String("/>");
            return;
        }
        out += QLatin1Char('>');
        for (const auto &c : n.children)
            write(out, *c);
        out += QLatin1String("</") + n.name + QLatin1Char('>');
        return;
    }
    case Node::Text:
        out += escaped(n.text, false);
        return;
    case Node::Cdata:
        out += QLatin1String("<![CDATA[") + n.text + QLatin1String("]]>");
        return;
    case Node::Comment:
        out += QLatin1String("<!--") + n.text + QLatin1String("-->");
        return;
    case Node::ProcessingInstruction:
        out += QLatin1String("<?") + n.name + (n.text.isEmpty() ? QString() : QLatin1Char(' ') + n.text)
            + QLatin1String("?>");
        return;
    case Node::Dtd:
        out += n.text;
        return;
    case Node::EntityReference:
        out += QLatin1Char('&') + n.name + QLatin1Char(';');
        return;
    }
}

// Rounds to two decimals and prints with up to ten significant digits and no trailing zeros:
// 3.779527 becomes "3.78" and 12.0 becomes "12".
QString numberText(double v)
{
    return QString::number(std::round(v * 100) / 100, 'g', 10);
}

// Reads children of the current element (or of the document) until its end.
bool readContent(QXmlStreamReader &r, Node *parent, std::vector<std::unique_ptr<Node>> *topLevel, Node **root)
{
    // Recursive: each StartElement reads its own content before its node is attached, and an
    // EndElement ends the current level. Only the top-level call passes topLevel and root, so root
    // becomes the first top-level element. A reader error, including a document that ends inside
    // an element, makes every level return false.
    while (!r.atEnd()) {
        r.readNext();
        // A node is made for every token; tokens the switch skips, such as the start and end of
        // the document, drop it through continue, so the XML declaration never becomes a node.
        auto node = std::make_unique<Node>();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartElement: {
            node->kind = Node::Element;
            node->name = r.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : r.attributes())
                node->attributes.append({ a.qualifiedName().toString(), a.value().toString() });
            Node *element = node.get();
            if (!readContent(r, element, nullptr, nullptr))
                return false;
            if (root && !*root)
                *root = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Characters:
            node->kind = r.isCDATA() ? Node::Cdata : Node::Text;
            node->text = r.text().toString();
            break;
        case QXmlStreamReader::Comment:
            node->kind = Node::Comment;
            node->text = r.text().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            node->kind = Node::ProcessingInstruction;
            node->name = r.processingInstructionTarget().toString();
            node->text = r.processingInstructionData().toString();
            break;
        case QXmlStreamReader::DTD:
            node->kind = Node::Dtd;
            node->text = r.text().toString();
            break;
        case QXmlStreamReader::EntityReference:
            node->kind = Node::EntityReference;
            node->name = r.name().toString();
            break;
        default:
            continue;
        }
        // Each kept node gets its parent here; at top level the parent is null and the node goes
        // to topLevel instead.
        node->parent = parent;
        if (parent)
            parent->children.push_back(std::move(node));
        else if (topLevel)
            topLevel->push_back(std::move(node));
    }
    return !r.hasError();
}

} // namespace

// ---------------------------------------------------------------------------
// Node

bool Node::hasAttribute(const QString &key) const
{
    for (const auto &a : attributes)
        if (a.first == key)
            return true;
    return false;
}

// Linear search: the first attribute with the key wins, and a missing key gives fallback, an empty
// string by default.
QString Node::attribute(const QString &key, const QString &fallback) const
{
    for (const auto &a : attributes)
        if (a.first == key)
            return a.second;
    return fallback;
}

// Changes the value in place so the attribute keeps its position in the written order; only a new
// key is appended at the end.
void Node::setAttribute(const QString &key, const QString &value)
{
    for (auto &a : attributes)
        if (a.first == key) {
            a.second = value;
            return;
        }
    attributes.append({ key, value });
}

// Removes every attribute with the key; a missing key changes nothing.
void Node::removeAttribute(const QString &key)
{
    attributes.removeIf([&](const auto &a) { return a.first == key; });
}

// Parses the trimmed attribute as a number. When that fails and the text holds exactly one comma
// and no dot, the comma is read as a decimal point: "3,77953" gives 3.77953, while "1,234.5" and
// "1,2,3" give fallback. A missing attribute, text that still does not parse, or an infinite or
// NaN result also gives fallback.
double Node::number(const QString &key, double fallback) const
{
    QString t = attribute(key).trimmed();
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        d = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// Example: a stored "3,77953" and a value of 3.78 differ by less than 0.005, so the text stays as
// written; a value of 4 writes "4". Asking number() for value + 1 as its fallback keeps a missing
// or unreadable attribute from ever counting as unchanged, and the tolerance is half of
// numberText's rounding step.
void Node::setNumber(const QString &key, double value)
{
    // an unchanged value keeps its written form ("3,77953" stays)
    if (hasAttribute(key) && std::abs(number(key, value + 1) - value) < 0.005)
        return;
    setAttribute(key, numberText(value));
}

// Only element children, in order; text, comments and other kinds are skipped, so indexes into
// this list differ from indexes into children.
QList<Node *> Node::elements() const
{
    QList<Node *> out;
    for (const auto &c : children)
        if (c->kind == Element)
            out << c.get();
    return out;
}

// Deep copy of the subtree; each copied child points to its copied parent, while the copy's own
// parent stays null until it is inserted somewhere.
std::unique_ptr<Node> Node::clone() const
{
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->name = name;
    n->text = text;
    n->attributes = attributes;
    for (const auto &c : children) {
        auto cc = c->clone();
        cc->parent = n.get();
        n->children.push_back(std::move(cc));
    }
    return n;
}

// ---------------------------------------------------------------------------
// Document

TemplateDocument::TemplateDocument() = default;
TemplateDocument::~TemplateDocument() = default;
TemplateDocument::TemplateDocument(TemplateDocument &&) noexcept = default;
TemplateDocument &TemplateDocument::operator=(TemplateDocument &&) noexcept = default;

TemplateDocument TemplateDocument::blank()
{
    TemplateDocument d;
    d.parse(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<TfrxReport Version=\"4.0\">\n"
                              " <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                              "PaperSize=\"9\" Orientation=\"poPortrait\" LeftMargin=\"10\" RightMargin=\"10\" "
                              "TopMargin=\"10\" BottomMargin=\"10\"/>\n"
                              "</TfrxReport>\n"));
    return d;
}

// Parses into locals and replaces the document's state only at the end, so a failed parse leaves
// the previous tree, prolog and declaration values as they were.
bool TemplateDocument::parse(const QByteArray &xml, QString *error)
{
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    std::vector<std::unique_ptr<Node>> prolog;
    Node *root = nullptr;
    QString version, encoding, standalone;
    // the declaration is read by hand: the reader does not say how it was written
    static const QRegularExpression declaration(QStringLiteral(R"(^\s*<\?xml\s([^?]*)\?>)"));
    // Only the first 200 bytes are searched, and the declaration must come first after optional
    // white space; its pseudo-attributes may use either quote, e.g. version='1.0'
    // encoding="utf-8".
    const auto m = declaration.match(QString::fromUtf8(xml.left(200)));
    if (m.hasMatch()) {
        static const QRegularExpression pseudo(QStringLiteral(R"((\w+)\s*=\s*["']([^"']*)["'])"));
        for (auto it = pseudo.globalMatch(m.captured(1)); it.hasNext();) {
            const auto p = it.next();
            if (p.captured(1) == QLatin1String("version"))
                version = p.captured(2);
            else if (p.captured(1) == QLatin1String("encoding"))
                encoding = p.captured(2);
            else if (p.captured(1) == QLatin1String("standalone"))
                standalone = p.captured(2);
        }
    }
    // A malformed file gets a message with the reader's line, column and error text; a well-formed
    // one without any element gets a separate message.
    const bool ok = readContent(r, nullptr, &prolog, &root);
    if (!ok || r.hasError() || !root) {
        if (error) {
            if (r.hasError())
                *error = QStringLiteral("第 %1 行第 %2 列：%3")
                             .arg(r.lineNumber())
                             .arg(r.columnNumber())
                             .arg(r.errorString());
            else
                *error = QStringLiteral("文件中没有报表内容");
        }
        return false;
    }
    // A well-formed file whose first element is not TfrxReport is also refused, with a message
    // naming that element.
    if (root->name != QLatin1String("TfrxReport")) {
        if (error)
            *error = QStringLiteral("第 1 行：根元素是 %1，不是报表模板（TfrxReport）").arg(root->name);
        return false;
    }
    // The root element sits inside m_prolog along with any top-level comments and instructions;
    // m_root only points into it.
    m_prolog = std::move(prolog);
    m_root = root;
    m_version = version;
    m_encoding = encoding;
    m_standalone = standalone;
    return true;
}

// A file that cannot be opened reports the file's own error; otherwise the result is parse's.
bool TemplateDocument::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return parse(f.readAll(), error);
}

// Rebuilds the whole file as text and encodes it as UTF-8. A declaration is written only when the
// source had a version or an encoding. An encoding naming UTF-8 in any case keeps its spelling, so
// "UTF-8" stays, while any other, such as "gb2312", is written as "utf-8" to match the bytes.
QByteArray TemplateDocument::toXml() const
{
    QString out;
    if (!m_version.isEmpty() || !m_encoding.isEmpty()) {
        out += QStringLiteral("<?xml version=\"%1\"").arg(m_version.isEmpty() ? QStringLiteral("1.0") : m_version);
        // written as UTF-8 whatever it was read as
        if (!m_encoding.isEmpty())
            out += QStringLiteral(" encoding=\"%1\"")
                       .arg(m_encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
                               ? m_encoding
                               : QStringLiteral("utf-8"));
        if (!m_standalone.isEmpty())
            out += QStringLiteral(" standalone=\"%1\"").arg(m_standalone);
        out += QLatin1String("?>\n");
    }
    // white space outside the root is not kept by the reader: one line per node
    for (const auto &n : m_prolog) {
        // The root element is one of these nodes, so this loop writes the whole tree.
        write(out, *n);
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at any
// step leaves the old file, and error then holds the file's message.
bool TemplateDocument::save(const QString &path, QString *error) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Direct element children of the root named TfrxReportPage, in file order; empty when nothing was
// parsed.
QList<Node *> TemplateDocument::pages() const
{
    QList<Node *> out;
    if (!m_root)
        return out;
    for (Node *n : m_root->elements())
        if (n->name == QLatin1String("TfrxReportPage"))
            out << n;
    return out;
}

// Null and non-element nodes are neither bands nor objects; otherwise the element name must appear
// in the table.
bool TemplateDocument::isBand(const Node *n)
{
    if (!n || n->kind != Node::Element)
        return false;
    for (const char *b : kBandElements)
        if (n->name == QLatin1String(b))
            return true;
    return false;
}

bool TemplateDocument::isObject(const Node *n)
{
    if (!n || n->kind != Node::Element)
        return false;
    for (const ObjectElement &o : kObjectElements)
        if (n->name == QLatin1String(o.element))
            return true;
    return false;
}

// Both lists look at direct element children only, so bands() takes the page's own children and
// objects() the band's own children.
QList<Node *> TemplateDocument::bands(const Node *page)
{
    QList<Node *> out;
    if (page)
        for (Node *n : page->elements())
            if (isBand(n))
                out << n;
    return out;
}

QList<Node *> TemplateDocument::objects(const Node *band)
{
    QList<Node *> out;
    if (band)
        for (Node *n : band->elements())
            if (isObject(n))
                out << n;
    return out;
}

// Tries every band type from 0 through Child against the engine's element name for it; an unknown
// name or a null band reads as MasterData, as objectType reads an unknown object as Memo.
Rpt::BandType TemplateDocument::bandType(const Node *band)
{
    for (int t = 0; t <= int(Rpt::BandType::Child); ++t)
        if (band && band->name == QLatin1String(Rpt::bandElementName(Rpt::BandType(t))))
            return Rpt::BandType(t);
    return Rpt::BandType::MasterData;
}

Rpt::ObjectType TemplateDocument::objectType(const Node *object)
{
    for (const ObjectElement &o : kObjectElements)
        if (object && object->name == QLatin1String(o.element))
            return o.type;
    return Rpt::ObjectType::Memo;
}

// Inverse of the table lookup; a type with no element falls back to TfrxMemoView.
QString TemplateDocument::objectElement(Rpt::ObjectType type)
{
    for (const ObjectElement &o : kObjectElements)
        if (o.type == type)
            return QLatin1String(o.element);
    return QStringLiteral("TfrxMemoView");
}

Rpt::Template TemplateDocument::toTemplate() const
{
    return Rpt::Template::fromXml(toXml());
}

// Precondition: object is not null. Only its name and attributes are copied, so child elements
// never reach the engine, and the copy is wrapped in a minimal report, page and master-data band
// for Rpt::Template::fromXml. If the engine yields no object, a default-constructed ReportObject
// comes back.
Rpt::ReportObject TemplateDocument::engineObject(const Node *object)
{
    // the engine's own reading of the element, shown even where it is hidden
    auto copy = std::make_unique<Node>();
    copy->name = object->name;
    copy->attributes = object->attributes;
    copy->removeAttribute(QStringLiteral("Visible"));
    QString xml = QStringLiteral("<TfrxReport><TfrxReportPage><TfrxMasterData>");
    write(xml, *copy);
    xml += QStringLiteral("</TfrxMasterData></TfrxReportPage></TfrxReport>");
    Rpt::Template t = Rpt::Template::fromXml(xml.toUtf8());
    if (t.pages.empty() || t.pages.front().bands.empty() || t.pages.front().bands.front().objects.empty())
        return {};
    return t.pages.front().bands.front().objects.front();
}

// Same approach for a page: attributes only, so the engine's page has the node's paper and margins
// but no bands; an empty result gives a default Page.
Rpt::Page TemplateDocument::enginePage(const Node *page)
{
    auto copy = std::make_unique<Node>();
    copy->name = page->name;
    copy->attributes = page->attributes;
    QString xml = QStringLiteral("<TfrxReport>");
    write(xml, *copy);
    xml += QStringLiteral("</TfrxReport>");
    Rpt::Template t = Rpt::Template::fromXml(xml.toUtf8());
    return t.pages.empty() ? Rpt::Page() : t.pages.front();
}

// Missing or unreadable coordinates read as 0 through number.
QRectF TemplateDocument::geometry(const Node *n)
{
    return QRectF(n->number(QStringLiteral("Left")), n->number(QStringLiteral("Top")),
        n->number(QStringLiteral("Width")), n->number(QStringLiteral("Height")));
}

// Each rectangle is normalized first, so an object with a negative height counts by its lower
// edge: Top 20 with Height -5 reaches 20. A band with no objects gives 0.
double TemplateDocument::contentBottom(const Node *band)
{
    double bottom = 0;
    for (const Node *o : objects(band))
        bottom = std::max(bottom, geometry(o).normalized().bottom());
    return bottom;
}

// Written through setNumber, so a coordinate that did not move keeps its original text.
void TemplateDocument::setGeometry(Node *n, const QRectF &r)
{
    n->setNumber(QStringLiteral("Left"), r.x());
    n->setNumber(QStringLiteral("Top"), r.y());
    n->setNumber(QStringLiteral("Width"), r.width());
    n->setNumber(QStringLiteral("Height"), r.height());
}

// Walks up, recording each node's index among all of its parent's children, white-space text
// included, and then the top node's index in m_prolog. Example: with the root first in m_prolog, a
// page at children[1] of the root and a band at children[3] of the page, the band's path is [0, 1,
// 3]. A node not reachable from this document's prolog gives an empty path. A path stays valid
// only until insert or take shifts the siblings before it.
QList<int> TemplateDocument::pathOf(const Node *n) const
{
    QList<int> path;
    while (n && n->parent) {
        const Node *p = n->parent;
        for (int i = 0; i < int(p->children.size()); ++i)
            if (p->children[i].get() == n) {
                path.prepend(i);
                break;
            }
        n = p;
    }
    for (int i = 0; i < int(m_prolog.size()); ++i)
        if (m_prolog[i].get() == n) {
            path.prepend(i);
            return path;
        }
    return {};
}

// Follows a path from pathOf back down; an empty path or any index out of range gives null.
TemplateDocument::Node *TemplateDocument::nodeAt(const QList<int> &path) const
{
    if (path.isEmpty() || path.first() < 0 || path.first() >= int(m_prolog.size()))
        return nullptr;
    Node *n = m_prolog[path.first()].get();
    for (int i = 1; i < path.size(); ++i) {
        if (path[i] < 0 || path[i] >= int(n->children.size()))
            return nullptr;
        n = n->children[path[i]].get();
    }
    return n;
}

TemplateDocument::Node *TemplateDocument::insert(Node *parent, std::unique_ptr<Node> child, const Node *after)
{
    // indent like the parent's own line, one more
    int depth = 0;
    // depth counts the ancestors that have a parent themselves: 0 for a child of the root and 1
    // for a child of a page, whose line is then indented 3 spaces.
    for (const Node *p = parent; p && p->parent; p = p->parent)
        ++depth;
    const QString indent = QLatin1Char('\n') + QString(depth + 2, QLatin1Char(' '));
    auto &kids = parent->children;
    // With after, the child goes right behind it, and at stays at the end if after is not a child.
    // Without after, the child goes before a trailing white-space text, so the parent's closing
    // tag keeps its own line.
    size_t at = kids.size();
    if (after) {
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == after)
                at = i + 1;
    } else if (!kids.empty() && kids.back()->kind == Node::Text && kids.back()->text.trimmed().isEmpty()) {
        at = kids.size() - 1; // before the white space that closes the parent
    }
    // An empty parent, which was written self-closing, first gets closing white space one space
    // shallower than its children. Example: a band put into an empty page (depth 1) leaves the
    // page's children as ["\n   ", band, "\n  "].
    if (kids.empty()) {
        auto closing = std::make_unique<Node>();
        closing->kind = Node::Text;
        closing->text = QLatin1Char('\n') + QString(depth + 1, QLatin1Char(' '));
        closing->parent = parent;
        kids.push_back(std::move(closing));
        at = 0;
    }
    auto space = std::make_unique<Node>();
    space->kind = Node::Text;
    space->text = indent;
    space->parent = parent;
    child->parent = parent;
    Node *result = child.get();
    // Inserting the child and then the space at the same index leaves the space just before the
    // child.
    kids.insert(kids.begin() + qsizetype(at), std::move(child));
    kids.insert(kids.begin() + qsizetype(at), std::move(space));
    return result;
}

// A top-level node (no parent) or a node missing from its parent's children gives null and stays
// where it is.
std::unique_ptr<TemplateDocument::Node> TemplateDocument::take(Node *n)
{
    Node *parent = n->parent;
    if (!parent)
        return {};
    auto &kids = parent->children;
    for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i].get() != n)
            continue;
        std::unique_ptr<Node> out = std::move(kids[i]);
        kids.erase(kids.begin() + qsizetype(i));
        // Only white-space text right before the node goes with it, the kind insert puts there;
        // text after it stays.
        if (i > 0 && kids[i - 1]->kind == Node::Text && kids[i - 1]->text.trimmed().isEmpty())
            kids.erase(kids.begin() + qsizetype(i - 1));
        // an element left with white space only closes on its own line no more
        if (std::all_of(kids.begin(), kids.end(),
                [](const auto &k) { return k->kind == Node::Text && k->text.trimmed().isEmpty(); }))
            kids.clear();
        // The returned subtree is detached and owned by the caller, ready for insert.
        out->parent = nullptr;
        return out;
    }
    return {};
}

// Names are compared without case and collected from the root's whole subtree, so with Memo1 and
// memo2 in use, prefix Memo gives Memo3. The loop ends because only finitely many names are in
// use.
QString TemplateDocument::uniqueName(const QString &prefix) const
{
    QSet<QString> used;
    std::function<void(const Node *)> collect = [&](const Node *n) {
        if (n->kind == Node::Element && n->hasAttribute(QStringLiteral("Name")))
            used.insert(n->attribute(QStringLiteral("Name")).toLower());
        for (const auto &c : n->children)
            collect(c.get());
    };
    if (m_root)
        collect(m_root);
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!used.contains(name.toLower()))
            return name;
    }
}

// Each node is written with its subtree inside a TemplateFragment element; the nodes themselves
// are not changed.
QByteArray TemplateDocument::fragment(const QList<const Node *> &nodes)
{
    QString xml = QStringLiteral("<TemplateFragment>");
    for (const Node *n : nodes)
        write(xml, *n);
    xml += QStringLiteral("</TemplateFragment>");
    return xml.toUtf8();
}

// Accepts only well-formed text whose first element is TemplateFragment; anything else gives an
// empty list. Only that element's element children are kept, with white space and comments
// dropped, and each comes back detached.
std::vector<std::unique_ptr<TemplateDocument::Node>> TemplateDocument::parseFragment(const QByteArray &xml)
{
    std::vector<std::unique_ptr<Node>> out;
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(false);
    std::vector<std::unique_ptr<Node>> top;
    Node *root = nullptr;
    if (!readContent(r, nullptr, &top, &root) || !root || root->name != QLatin1String("TemplateFragment"))
        return out;
    for (auto &c : root->children)
        if (c->kind == Node::Element) {
            c->parent = nullptr;
            out.push_back(std::move(c));
        }
    return out;
}
