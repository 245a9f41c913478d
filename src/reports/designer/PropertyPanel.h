#pragma once

#include "TemplateDocument.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The designer's property panel: what the selected objects or the current
// band look like, and where their text comes from. Every change is handed on
// as attributes to set, so that the window makes one undo step of it.
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    using Attributes = QList<QPair<QString, QString>>;
    using DataFields = QList<QPair<QString, QStringList>>; // data set, its columns

    explicit PropertyPanel(QWidget *parent = nullptr);

    void setDataFields(const DataFields &fields);
    void showObjects(const QList<TemplateDocument::Node *> &objects);
    void showBand(TemplateDocument::Node *band);
    void showPage(TemplateDocument::Node *page); // paper, orientation, margins
    void showNothing();
    // Writes a text still being typed before anything else happens.
    void commitText();
    // The expression the field picker writes for a column.
    static QString fieldExpression(const QString &dataSet, const QString &field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // removed: attributes to take away (a fill of none, an empty format)
    void objectAttributesEdited(const QString &what, const Attributes &set, const QStringList &removed);
    void bandAttributesEdited(const QString &what, const Attributes &set, const QStringList &removed);
    void pageAttributesEdited(const QString &what, const Attributes &set);
    void pictureRequested();

private:
    QWidget *buildObjectPage();
    QWidget *buildBandPage();
    QWidget *buildPagePage();
    void rebuildFieldMenu();
    void insertField(const QString &expression);
    void emitObject(const QString &what, const Attributes &set, const QStringList &removed = {});
    void emitBand(const QString &what, const Attributes &set, const QStringList &removed = {});
    int frameBits() const;
    int styleBits() const;

    QStackedWidget *m_stack;
    QFormLayout *m_objectForm = nullptr;
    DataFields m_fields;
    bool m_loading = false;
    QString m_shownText;

    QLineEdit *m_name;
    QDoubleSpinBox *m_left, *m_top, *m_width, *m_height;
    QPlainTextEdit *m_text;
    QToolButton *m_fieldButton;
    QComboBox *m_font;
    QDoubleSpinBox *m_fontSize;
    QCheckBox *m_bold, *m_italic, *m_underline;
    QComboBox *m_hAlign, *m_vAlign;
    QCheckBox *m_wordWrap;
    QCheckBox *m_frame[4];
    QDoubleSpinBox *m_frameWidth;
    QPushButton *m_fill, *m_noFill, *m_picture;
    QComboBox *m_formatKind, *m_format;
    QComboBox *m_stretch;
    QComboBox *m_dataField; // picture, check box: the field that gives it

    QLineEdit *m_bandName;
    QDoubleSpinBox *m_bandHeight;
    QComboBox *m_dataSet, *m_condition;
    QCheckBox *m_startNewPage, *m_stretched;

    QDoubleSpinBox *m_paperWidth, *m_paperHeight, *m_margins[4];
    QComboBox *m_orientation;
};
