#pragma once

#include "reports/designer/DesignerCommands.h"
#include "reports/designer/PropertyPanel.h"
#include "reports/designer/TemplateDocument.h"

#include <QDialog>
#include <functional>

class DesignerScene;
class DesignerView;
class QAction;
class QComboBox;
class QUndoStack;

namespace Rpt {
class Report;
}

// The report designer: one template on its page, edited with the mouse, the
// keyboard and the property panel, every change one step to undo; saved as
// the same XML the engine prints from. Window object name: frxDesigner1.
class ReportDesigner : public QDialog, private TemplateState
{
    Q_OBJECT
public:
    // Binds the data a preview prints and the field picker lists.
    using DataBinder = std::function<void(Rpt::Report &)>;

    ReportDesigner(const QString &path, DataBinder binder, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Reads the template, or starts an empty one when there is no file. A file
    // that is no template is named with its fault's line, and left as it is.
    bool load();
    // load() and then the window, modal. False when the file could not be opened.
    static bool design(const QString &path, const DataBinder &binder, QWidget *parent);

    const TemplateDocument &document() const { return m_doc; }
    DesignerScene *scene() const { return m_scene; }
    DesignerView *view() const { return m_view; }
    PropertyPanel *panel() const { return m_panel; }
    QUndoStack *undoStack() const { return m_undo; }
    QString path() const { return m_path; }
    bool isDirty() const;

    bool save();
    bool saveAs(); // asks for the file
    void preview();
    TemplateDocument::Node *addObject(Rpt::ObjectType type, bool ellipse = false);
    TemplateDocument::Node *addPicture(); // asks for the picture file
    TemplateDocument::Node *addBand(Rpt::BandType type);
    void deleteSelection();
    void copySelection();
    void paste();
    void duplicate();

    // Asks about unsaved changes first.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restore(const QByteArray &xml, const QList<QList<int>> &selection) override;
    using Change = std::function<QList<TemplateDocument::Node *>()>;
    // Runs change on the document as one undo step; it returns what to select.
    void edit(const QString &what, const Change &change);
    void buildActions();
    void refresh(const QList<QList<int>> &selection);
    void showSelection();
    void updateCaption();
    void showZoom(double zoom);
    QList<QList<int>> selectionPaths() const;
    TemplateDocument::Node *targetBand();
    void pasteNodes(const QByteArray &fragment, const QString &what);
    void setObjectAttributes(const QString &what, const PropertyPanel::Attributes &set, const QStringList &removed);
    void setBandAttributes(const QString &what, const PropertyPanel::Attributes &set, const QStringList &removed);
    void setObjectRects(const QList<TemplateDocument::Node *> &nodes, const QList<TemplateDocument::Node *> &bands,
        const QList<QRectF> &rects, const QString &what);
    // Paper, orientation and margins of the page shown, or of every page.
    void setPageAttributes(const QString &what, const PropertyPanel::Attributes &set, bool allPages);
    TemplateDocument::Node *shownPage() const; // the page the panel shows when nothing else is chosen
    void choosePicture();
    PropertyPanel::DataFields dataFields() const;
    static void restack(TemplateDocument::Node *page);

    QString m_path;
    DataBinder m_binder;
    TemplateDocument m_doc;
    bool m_new = false;
    QUndoStack *m_undo;
    DesignerScene *m_scene;
    DesignerView *m_view;
    PropertyPanel *m_panel;
    QComboBox *m_zoom = nullptr;
};
