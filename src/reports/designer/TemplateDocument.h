#pragma once

#include "reports/ReportTemplate.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

// A template file as the XML it is: every element, attribute, comment and
// piece of white space is kept, so a file opened and saved again differs at
// most in how its attributes are quoted. The designer edits attributes and
// elements here; the engine reads what this writes.
class TemplateDocument
{
public:
    struct Node
    {
        enum Kind { Element, Text, Comment, ProcessingInstruction, Cdata, Dtd, EntityReference };
        Kind kind = Element;
        QString name; // element name, processing-instruction target, entity name
        QString text; // text, comment, instruction data, DTD
        QList<QPair<QString, QString>> attributes; // in the order written
        std::vector<std::unique_ptr<Node>> children;
        Node *parent = nullptr;

        bool hasAttribute(const QString &key) const;
        QString attribute(const QString &key, const QString &fallback = {}) const;
        void setAttribute(const QString &key, const QString &value); // appended when new
        void removeAttribute(const QString &key);
        double number(const QString &key, double fallback = 0) const;
        void setNumber(const QString &key, double value);
        QList<Node *> elements() const;
        std::unique_ptr<Node> clone() const;
    };

    TemplateDocument();
    ~TemplateDocument();
    TemplateDocument(TemplateDocument &&) noexcept;
    TemplateDocument &operator=(TemplateDocument &&) noexcept;

    // A new report as the designer starts one: A4 portrait, 10 mm margins.
    static TemplateDocument blank();

    // False with a message naming the line when the bytes are no template.
    bool parse(const QByteArray &xml, QString *error = nullptr);
    bool load(const QString &path, QString *error = nullptr);
    QByteArray toXml() const;
    // Written whole or not at all.
    bool save(const QString &path, QString *error = nullptr) const;

    Node *root() const { return m_root; }
    QList<Node *> pages() const;
    static QList<Node *> bands(const Node *page);
    static QList<Node *> objects(const Node *band);
    static bool isBand(const Node *n);
    static bool isObject(const Node *n);
    static Rpt::BandType bandType(const Node *band);
    static Rpt::ObjectType objectType(const Node *object);
    static QString objectElement(Rpt::ObjectType type);

    // What the engine makes of the whole document, of one object or one page.
    Rpt::Template toTemplate() const;
    static Rpt::ReportObject engineObject(const Node *object);
    static Rpt::Page enginePage(const Node *page); // paper and margins, no bands

    static QRectF geometry(const Node *n);
    // How far down a band its objects reach: it is not made shorter than that.
    static double contentBottom(const Node *band);
    static void setGeometry(Node *n, const QRectF &r);

    // Children are addressed by their indexes from the document down.
    QList<int> pathOf(const Node *n) const;
    Node *nodeAt(const QList<int> &path) const;

    // Puts child into parent after `after` (at the end when null) on a line of
    // its own, indented like its siblings; returns it.
    static Node *insert(Node *parent, std::unique_ptr<Node> child, const Node *after = nullptr);
    // Takes n out with the white space that led up to it.
    static std::unique_ptr<Node> take(Node *n);

    // A name no element of the document has yet: prefix1, prefix2, …
    QString uniqueName(const QString &prefix) const;

    // Elements as a fragment (for the clipboard) and back.
    static QByteArray fragment(const QList<const Node *> &nodes);
    static std::vector<std::unique_ptr<Node>> parseFragment(const QByteArray &xml);

private:
    std::vector<std::unique_ptr<Node>> m_prolog; // everything at document level
    Node *m_root = nullptr;
    QString m_version;
    QString m_encoding;
    QString m_standalone;
};
