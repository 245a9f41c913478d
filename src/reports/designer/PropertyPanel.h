#pragma once

#include "reports/designer/TemplateDocument.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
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
    // Paper, orientation and margins of page number of count; with more than
    // one page a change may go to all of them.
    void showPage(TemplateDocument::Node *page, int number = 1, int count = 1);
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
    void pageAttributesEdited(const QString &what, const Attributes &set, bool allPages);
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
    void emitPage(const QString &what, const Attributes &set);
    // A box of colours ending in 其他颜色…; picking one hands on key = the colour.
    QComboBox *colorBox(const char *name, const QString &key, const QString &what, const QString &dialogTitle);
    static void showColor(QComboBox *box, const QColor &color);
    QList<int> m_memoRows; // rows of the object page that only a memo has
    int m_pictureRow = -1, m_dataFieldRow = -1;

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
    QComboBox *m_fontColor;
    QComboBox *m_hAlign, *m_vAlign;
    QCheckBox *m_wordWrap;
    QCheckBox *m_frame[4];
    QDoubleSpinBox *m_frameWidth;
    QComboBox *m_frameColor, *m_frameStyle;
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
    QLabel *m_pageNumber;
    QCheckBox *m_allPages;
};
