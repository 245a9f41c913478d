#pragma once

#include "data/Schema.h"

#include <QString>
#include <QStringList>
#include <vector>

// The columns of the resident register (table ZuZav), each declared once:
// name, storage kind, size, caption, and where the program uses it. The
// schema's CREATE TABLE, the resident list's select list, the record editor's
// columns, captions and over-long-text checks all derive from it.
//
// A new column: one row here (in table order: new columns go last), an upgrade
// step in Schema.cpp that adds it to existing files, the control in
// ResidentEditor.ui and one row of the editor's binding table.
namespace ColumnCatalogue {

enum Use : unsigned {
    Listed = 1, // read by the resident list (and everything opened from it)
    Edited = 2, // written by the resident record editor through a control
};

struct Column
{
    const char *name;
    Schema::Kind kind;
    int size; // characters, for Text; 0 = not fixed
    const char *caption; // UTF-8
    unsigned uses;

    QString columnName() const { return QLatin1String(name); }
    QString captionText() const { return QString::fromUtf8(caption); }
    bool isText() const
    {
        return kind == Schema::Kind::Text || kind == Schema::Kind::Memo || kind == Schema::Kind::DateText;
    }
};

// Every column of ZuZav, in table order.
const std::vector<Column> &residentColumns();
// The column of that name (letter case ignored); null when there is none.
const Column *residentColumn(const QString &name);
// Names of the columns with that use, in table order.
QStringList residentColumnNames(Use use);
// Caption of a column for messages, such as "姓名"; the name itself for an unknown one.
QString residentCaption(const QString &name);

} // namespace ColumnCatalogue
