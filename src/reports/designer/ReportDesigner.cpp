/*
 * Runs a dialog for editing a report template. The template is held in a TemplateDocument (m_doc),
 * drawn by a DesignerScene and DesignerView, and inspected through a PropertyPanel. Every change
 * to the document goes through edit(). edit() takes the document's XML before and after a change
 * lambda and pushes a TemplateEditCommand onto the QUndoStack; restore() rebuilds the document
 * from such a snapshot. Scene and panel signals feed the set…Attributes and setObjectRects slots,
 * while toolbar actions add, copy, paste, preview and save. load() must succeed before the dialog
 * is shown, which design() ensures. Closing always passes through reject(), which offers to save
 * while the undo stack is not clean.
 */
#include "reports/designer/ReportDesigner.h"

#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportPreview.h"
#include "reports/designer/DesignerItems.h"
#include "reports/designer/DesignerScene.h"
#include "reports/designer/DesignerView.h"
#include "support/AppPaths.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

using Node = TemplateDocument::Node;

namespace {

// Private clipboard format for copied objects. paste() accepts only this format, even though the
// same XML is also placed on the clipboard as plain text.
const QString kClipboardType = QStringLiteral("application/x-zuzav-report-objects");

// One entry for each band the add-band menu offers. rank decides where addBand places a new band
// among the bands already on the page.
struct BandKind
{
    Rpt::BandType type;
    const char *text;
    int rank; // where it stands among the bands of a page
};

// The table order is also the menu order. DetailData and Child share rank 6, so a new band of
// either kind goes after the bands of both kinds already there.
constexpr BandKind kBandKinds[] = {
    { Rpt::BandType::ReportTitle, "报表标题", 0 },
    { Rpt::BandType::PageHeader, "页眉", 1 },
    { Rpt::BandType::ColumnHeader, "列标题", 2 },
    { Rpt::BandType::Header, "数据头", 3 },
    { Rpt::BandType::GroupHeader, "分组头", 4 },
    { Rpt::BandType::MasterData, "主数据", 5 },
    { Rpt::BandType::DetailData, "从数据", 6 },
    { Rpt::BandType::Child, "子带", 6 },
    { Rpt::BandType::GroupFooter, "分组尾", 7 },
    { Rpt::BandType::Footer, "数据尾", 8 },
    { Rpt::BandType::ReportSummary, "报表合计", 9 },
    { Rpt::BandType::PageFooter, "页脚", 10 },
};

// Does a linear lookup. A type missing from the table gets 5, the same rank as master data.
int rankOf(Rpt::BandType t)
{
    for (const BandKind &k : kBandKinds)
        if (k.type == t)
            return k.rank;
    return 5;
}

// The attribute a memo keeps its text in: whichever the file used.
QString textKey(const Node *n)
{
    // The first attribute present wins, in this order. A node with none of them gets "Text", which
    // setObjectAttributes then creates.
    for (const char *k : { "Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text" })
        if (n->hasAttribute(QLatin1String(k)))
            return QLatin1String(k);
    return QStringLiteral("Text");
}

// Strips trailing digits so uniqueName can number a copy afresh. "Memo12" gives "Memo". "42" gives
// "Object", because nothing is left after stripping.
QString namePrefix(const QString &name)
{
    QString p = name;
    while (!p.isEmpty() && p.back().isDigit())
        p.chop(1);
    return p.isEmpty() ? QStringLiteral("Object") : p;
}

} // namespace

// Builds the widgets and the wiring only; the document stays empty until load() runs.
ReportDesigner::ReportDesigner(const QString &path, DataBinder binder, QWidget *parent)
    : QDialog(parent)
    , m_path(path)
    , m_binder(std::move(binder))
    , m_undo(new QUndoStack(this))
    , m_scene(new DesignerScene(this))
    , m_view(new DesignerView(m_scene))
    , m_panel(new PropertyPanel)
{
    setObjectName(QStringLiteral("frxDesigner1"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1100, 760);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter;
    splitter->addWidget(m_view);
    splitter->addWidget(m_panel);
    splitter->setStretchFactor(0, 1);
    // buildActions adds the toolbar to this layout, so it must run after the layout exists and
    // before the splitter is added. That order keeps the toolbar above the view.
    buildActions();
    layout->addWidget(splitter, 1);

    // cleanChanged fires when undo or redo reaches or leaves the saved state, so the '*' in the
    // caption stays current.
    connect(m_undo, &QUndoStack::cleanChanged, this, &ReportDesigner::updateCaption);
    connect(m_scene, &DesignerScene::selectionEdited, this, &ReportDesigner::showSelection);
    connect(m_scene, &DesignerScene::objectsEdited, this, &ReportDesigner::setObjectRects);
    // A dragged band height is raised to at least TemplateDocument::contentBottom(band). The page
    // is then restacked so the bands below move down, and the current selection is kept.
    connect(m_scene, &DesignerScene::bandResized, this, [this](Node *band, double height) {
        edit(QStringLiteral("调整报表带高度"), [this, band, height] {
            band->setNumber(QStringLiteral("Height"), std::max(height, TemplateDocument::contentBottom(band)));
            restack(band->parent);
            return m_scene->selectedNodes();
        });
    });
    connect(m_panel, &PropertyPanel::objectAttributesEdited, this, &ReportDesigner::setObjectAttributes);
    connect(m_panel, &PropertyPanel::bandAttributesEdited, this, &ReportDesigner::setBandAttributes);
    connect(m_panel, &PropertyPanel::pageAttributesEdited, this, &ReportDesigner::setPageAttributes);
    connect(m_panel, &PropertyPanel::pictureRequested, this, &ReportDesigner::choosePicture);
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::buildActions()
{
    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("designerToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    static_cast<QVBoxLayout *>(this->layout())->addWidget(bar);
    // Creates an action, puts it on the toolbar and connects it. For viewOnly actions the shortcut
    // works only while the view or one of its children has focus.
    auto action = [this, bar](const char *name, const QString &text, const QKeySequence &key, auto slot,
                      bool viewOnly = false) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        if (viewOnly) {
            // keys that would otherwise take text from the property panel
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The action belongs to m_view rather than the dialog, so Delete and Ctrl+C/V/D act
            // only in the view. In the property panel these keys keep editing text.
            m_view->addAction(a);
        } else {
            addAction(a);
        }
        bar->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("actionSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    action("actionSaveAs", QStringLiteral("另存为"), {}, [this] { saveAs(); });
    action("actionPreview", QStringLiteral("预览"), QKeySequence(Qt::Key_F5), [this] { preview(); });
    bar->addSeparator();
    // Undo and redo come from the stack, so their enabled state and text follow it. They carry
    // window-wide shortcuts.
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) });
    addAction(undo);
    addAction(redo);
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    action("actionAddMemo", QStringLiteral("文本"), {}, [this] { addObject(Rpt::ObjectType::Memo); });
    action("actionAddLine", QStringLiteral("直线"), {}, [this] { addObject(Rpt::ObjectType::Line); });
    action("actionAddRect", QStringLiteral("矩形"), {}, [this] { addObject(Rpt::ObjectType::Shape); });
    action("actionAddEllipse", QStringLiteral("椭圆"), {}, [this] { addObject(Rpt::ObjectType::Shape, true); });
    action("actionAddPicture", QStringLiteral("图片"), {}, [this] { addPicture(); });
    action("actionAddCheckBox", QStringLiteral("复选框"), {}, [this] { addObject(Rpt::ObjectType::CheckBox); });
    auto *bands = new QToolButton;
    bands->setObjectName(QStringLiteral("addBandButton"));
    bands->setText(QStringLiteral("添加报表带"));
    bands->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(bands);
    // Adds one menu entry per table row. The object name is "addBand" followed by the band element
    // name without its first four characters.
    for (const BandKind &k : kBandKinds) {
        QAction *a = menu->addAction(QString::fromUtf8(k.text));
        a->setObjectName(QLatin1String("addBand") + QLatin1String(Rpt::bandElementName(k.type)).mid(4));
        const Rpt::BandType type = k.type;
        connect(a, &QAction::triggered, this, [this, type] { addBand(type); });
    }
    bands->setMenu(menu);
    bar->addWidget(bands);
    bar->addSeparator();
    action(
        "actionDelete", QStringLiteral("删除"), QKeySequence(Qt::Key_Delete), [this] { deleteSelection(); }, true);
    action(
        "actionCopy", QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copySelection(); }, true);
    action(
        "actionPaste", QStringLiteral("粘贴"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste(); }, true);
    action(
        "actionDuplicate", QStringLiteral("重复"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { duplicate(); }, true);
    bar->addSeparator();
    m_zoom = new QComboBox;
    m_zoom->setObjectName(QStringLiteral("zoomCombo"));
    m_zoom->setEditable(true);
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setCompleter(nullptr); // "15" is 15 %, not 150 % filled in
    // Each item stores its level as a fraction, so 150 is stored as 1.5. showZoom looks items up
    // by that data.
    for (int z : DesignerView::zoomLevels())
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    showZoom(m_view->zoom());
    connect(m_zoom, &QComboBox::activated, this, [this] { m_view->setZoom(m_zoom->currentData().toDouble()); });
    // Accepts "150", "150%" or "87.5 %" and ignores anything else. Either way, showZoom then
    // rewrites the box from m_view->zoom(), so a rejected entry is replaced by the level actually
    // in use.
    connect(m_zoom->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // a level typed in, with or without its per cent sign
        static const QRegularExpression number(QStringLiteral(R"(^\s*(\d+(?:\.\d+)?)\s*%?\s*$)"));
        const auto m = number.match(m_zoom->currentText());
        if (m.hasMatch())
            m_view->setZoom(m.captured(1).toDouble() / 100);
        showZoom(m_view->zoom());
    });
    connect(m_view, &DesignerView::zoomChanged, this, &ReportDesigner::showZoom);
    bar->addWidget(new QLabel(QStringLiteral(" 缩放 ")));
    bar->addWidget(m_zoom);
    bar->addSeparator();
    action("actionClose", QStringLiteral("关闭"), {}, [this] { close(); });
}

// Rounds to a whole per cent before searching the list. A zoom of 1.004 gives 100 and selects the
// "100%" item. A zoom of 0.873 gives 87, which is not listed, so "87%" is typed into the edit text
// instead.
void ReportDesigner::showZoom(double zoom)
{
    const int percent = qRound(zoom * 100);
    const int at = m_zoom->findData(percent / 100.0);
    if (at >= 0)
        m_zoom->setCurrentIndex(at);
    else
        m_zoom->setEditText(QStringLiteral("%1%").arg(percent));
}

// Must run before exec(). A missing file gives a blank document flagged as new. An existing file
// is read twice: first by the engine, to check its limit, then by m_doc. Any error shows a message
// and returns false. On success the undo stack is cleared, so the loaded state counts as clean.
bool ReportDesigner::load()
{
    if (!QFileInfo::exists(m_path)) {
        m_doc = TemplateDocument::blank();
        m_new = true;
    } else {
        // the designer's own reading of the file goes as deep as the file does
        const Rpt::Template engine = Rpt::Template::load(m_path);
        // Only an over-limit engine result blocks opening here. Any other engine error is ignored,
        // and m_doc.load alone decides.
        QString error = engine.overLimit ? engine.error : QString();
        if (!error.isEmpty() || !m_doc.load(m_path, &error)) {
            ShowMess(QStringLiteral("报表模板不能在设计器中打开：\r%1\r%2\r文件没有被改动。")
                         .arg(QDir::toNativeSeparators(m_path), error),
                MessError);
            return false;
        }
    }
    m_panel->setDataFields(dataFields());
    refresh({});
    m_undo->clear();
    updateCaption();
    return true;
}

// Returns false only when the template cannot be opened. It returns true once the dialog has
// closed, whether or not anything was saved.
bool ReportDesigner::design(const QString &path, const DataBinder &binder, QWidget *parent)
{
    ReportDesigner designer(path, binder, parent);
    if (!designer.load())
        return false;
    designer.exec();
    return true;
}

bool ReportDesigner::isDirty() const
{
    return !m_undo->isClean();
}

// For a new "a.fr3" with no edits, the caption ends in "a.fr3（新建）". After the first edit the mark
// goes and '*' appears. save() clears m_new, so the mark never returns.
void ReportDesigner::updateCaption()
{
    QString caption = QStringLiteral("报表设计 - %1").arg(QFileInfo(m_path).fileName());
    if (m_new && m_undo->isClean())
        caption += QStringLiteral("（新建）");
    if (isDirty())
        caption += QLatin1Char('*');
    setWindowTitle(caption);
}

// Records the selection as index paths into the document, because nodes are recreated whenever a
// snapshot is parsed. With no objects selected, the current band stands in, or failing that the
// current page, so undo can bring the panel back to it.
QList<QList<int>> ReportDesigner::selectionPaths() const
{
    QList<QList<int>> out;
    for (Node *n : m_scene->selectedNodes())
        out << m_doc.pathOf(n);
    if (out.isEmpty() && m_scene->currentBand())
        out << m_doc.pathOf(m_scene->currentBand());
    else if (out.isEmpty() && m_scene->currentPage())
        out << m_doc.pathOf(m_scene->currentPage());
    return out;
}

void ReportDesigner::refresh(const QList<QList<int>> &selection)
{
    m_scene->rebuild(m_doc, selection);
    showSelection();
}

// Replaces the whole document from XML, then reselects by path. Paths that no longer fit are left
// to rebuild to handle.
void ReportDesigner::restore(const QByteArray &xml, const QList<QList<int>> &selection)
{
    m_doc.parse(xml);
    refresh(selection);
    updateCaption();
}

// Every document change passes through here. change() mutates m_doc and returns the nodes to
// select. Their paths are taken before refresh rebuilds the scene. If the XML is unchanged,
// nothing is pushed, but the scene is still rebuilt. QUndoStack::push calls the command's redo()
// at once.
void ReportDesigner::edit(const QString &what, const Change &change)
{
    const QByteArray before = m_doc.toXml();
    const QList<QList<int>> selectionBefore = selectionPaths();
    const QList<Node *> selected = change();
    const QByteArray after = m_doc.toXml();
    QList<QList<int>> selectionAfter;
    for (Node *n : selected)
        selectionAfter << m_doc.pathOf(n);
    if (before == after) {
        refresh(selectionAfter);
        return;
    }
    m_undo->push(new TemplateEditCommand(this, what, before, after, selectionBefore, selectionAfter));
    refresh(selectionAfter);
    updateCaption();
}

// The panel shows, in order of priority: the selected objects, else the current band, else the
// shown page with its 1-based number and the page count.
void ReportDesigner::showSelection()
{
    const QList<Node *> selected = m_scene->selectedNodes();
    if (!selected.isEmpty())
        m_panel->showObjects(selected);
    else if (m_scene->currentBand())
        m_panel->showBand(m_scene->currentBand());
    else
        m_panel->showPage(shownPage(), int(m_doc.pages().indexOf(shownPage())) + 1, int(m_doc.pages().size()));
}

// The three lists run in parallel: nodes[i] goes into bands[i] with the rectangle rects[i]. An
// object dropped on another band is moved into that band's children.
void ReportDesigner::setObjectRects(
    const QList<Node *> &nodes, const QList<Node *> &bands, const QList<QRectF> &rects, const QString &what)
{
    edit(what, [&] {
        QList<Node *> pages;
        for (int i = 0; i < nodes.size(); ++i) {
            Node *n = nodes[i];
            Node *band = bands[i];
            if (n->parent != band)
                TemplateDocument::insert(band, TemplateDocument::take(n));
            TemplateDocument::setGeometry(n, rects[i]);
            // an object reaching past its band's bottom would lie on the next band's caption
            const double bottom = rects[i].normalized().bottom();
            // A band without a Height counts as 20 high. Example: a band 40 high holding an object
            // whose bottom is at 55 becomes 55 high, and its page is restacked once after the
            // loop.
            if (bottom > band->number(QStringLiteral("Height"), 20)) {
                band->setNumber(QStringLiteral("Height"), bottom);
                if (!pages.contains(band->parent))
                    pages << band->parent;
            }
        }
        for (Node *page : std::as_const(pages))
            restack(page);
        return nodes;
    });
}

// Returns the current page, else the first page. It returns null when the document has no pages,
// because value(0) on an empty list gives nullptr.
Node *ReportDesigner::shownPage() const
{
    if (Node *page = m_scene->currentPage())
        return page;
    return m_doc.pages().value(0);
}

// With allPages set, every page gets the same attributes, but only the shown page is selected
// afterwards.
void ReportDesigner::setPageAttributes(const QString &what, const PropertyPanel::Attributes &set, bool allPages)
{
    Node *shown = shownPage();
    if (!shown)
        return;
    const QList<Node *> pages = allPages ? m_doc.pages() : QList<Node *> { shown };
    edit(what, [&] {
        for (Node *page : pages) {
            for (const auto &a : set) {
                page->setAttribute(a.first, a.second);
                if (a.first != QLatin1String("Orientation"))
                    continue;
                // the measures are those of the sheet as printed: turning it swaps them
                const Rpt::Page was = TemplateDocument::enginePage(page);
                const bool landscape = a.second == QLatin1String("poLandscape");
                double w = was.paperWidth, h = was.paperHeight;
                // Example: a page of 210×297 set to poLandscape has w < h, so it is stored as
                // 297×210. Sizes already in that orientation stay as they are. Any other value
                // counts as portrait.
                if (landscape ? w < h : w > h)
                    std::swap(w, h);
                page->setNumber(QStringLiteral("PaperWidth"), w);
                page->setNumber(QStringLiteral("PaperHeight"), h);
            }
        }
        return QList<Node *> { shown };
    });
}

void ReportDesigner::setObjectAttributes(
    const QString &what, const PropertyPanel::Attributes &set, const QStringList &removed)
{
    const QList<Node *> nodes = m_scene->selectedNodes();
    if (nodes.isEmpty())
        return;
    // Checks the name before anything is edited. The search covers the whole tree and ignores
    // case. If another element already holds the name, a warning appears and the panel is reset,
    // with nothing changed. The first selected node may keep its own name, and an empty name skips
    // the check.
    for (const auto &a : set)
        if (a.first == QLatin1String("Name") && !a.second.isEmpty()) {
            const Node *owner = nullptr;
            std::function<void(const Node *)> find = [&](const Node *n) {
                if (n->kind == Node::Element
                    && n->attribute(QStringLiteral("Name")).compare(a.second, Qt::CaseInsensitive) == 0)
                    owner = n;
                for (const auto &c : n->children)
                    find(c.get());
            };
            find(m_doc.root());
            if (owner && owner != nodes.first()) {
                ShowMess(QStringLiteral("名称“%1”已被另一个对象使用，请换一个名称。").arg(a.second), MessWarning);
                showSelection();
                return;
            }
        }
    edit(what, [&] {
        for (Node *n : nodes) {
            for (const auto &a : set) {
                // Text goes into whatever attribute the memo already uses, with line ends stored
                // as CRLF, so "a\nb" becomes "a\r\nb". An empty Name removes the attribute, and
                // the four geometry keys are stored as numbers.
                if (a.first == QLatin1String("Text"))
                    n->setAttribute(textKey(n), QString(a.second).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
                else if (a.first == QLatin1String("Name") && a.second.isEmpty())
                    n->removeAttribute(a.first);
                else if (QStringList { QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                             QStringLiteral("Height") }
                             .contains(a.first))
                    n->setNumber(a.first, a.second.toDouble());
                else
                    n->setAttribute(a.first, a.second);
            }
            for (const QString &r : removed)
                n->removeAttribute(r);
        }
        return nodes;
    });
}

// Applies to the current band only. Its height never goes below its content bottom, and the page
// is restacked afterwards because the height may have grown.
void ReportDesigner::setBandAttributes(
    const QString &what, const PropertyPanel::Attributes &set, const QStringList &removed)
{
    Node *band = m_scene->currentBand();
    if (!band)
        return;
    edit(what, [&] {
        for (const auto &a : set) {
            if (a.first == QLatin1String("Height"))
                band->setNumber(a.first, std::max(a.second.toDouble(), TemplateDocument::contentBottom(band)));
            else if (a.first == QLatin1String("Name") && a.second.isEmpty())
                band->removeAttribute(a.first);
            else
                band->setAttribute(a.first, a.second);
        }
        for (const QString &r : removed)
            band->removeAttribute(r);
        restack(band->parent);
        return QList<Node *> { band };
    });
}

// The stable sort keeps document order for bands with equal Top. Example: tops 0 (height 40), 30
// (height 20) and 45 become 0, 40 and 60. Bands only move down; gaps are never closed.
void ReportDesigner::restack(Node *page)
{
    // bands print in the order of their Top: one that grew pushes those below it down
    QList<Node *> bands = TemplateDocument::bands(page);
    std::stable_sort(bands.begin(), bands.end(), [](const Node *a, const Node *b) {
        return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top"));
    });
    for (int i = 1; i < bands.size(); ++i) {
        const double end = bands[i - 1]->number(QStringLiteral("Top")) + bands[i - 1]->number(QStringLiteral("Height"));
        if (bands[i]->number(QStringLiteral("Top")) < end)
            bands[i]->setNumber(QStringLiteral("Top"), end);
    }
}

// Returns the current band, else the first MasterData band on any page, else the first band of the
// first page that has one, else null.
Node *ReportDesigner::targetBand()
{
    if (Node *b = m_scene->currentBand())
        return b;
    const QList<Node *> pages = m_doc.pages();
    for (Node *p : pages)
        for (Node *b : TemplateDocument::bands(p))
            if (TemplateDocument::bandType(b) == Rpt::BandType::MasterData)
                return b;
    for (Node *p : pages)
        if (!TemplateDocument::bands(p).isEmpty())
            return TemplateDocument::bands(p).first();
    return nullptr;
}

Node *ReportDesigner::addObject(Rpt::ObjectType type, bool ellipse)
{
    // Applies any half-typed panel text before the snapshot is taken. With no band anywhere, a
    // ReportTitle band is added first as its own undo step, and targetBand() is then asked again.
    m_panel->commitText();
    if (!targetBand() && !addBand(Rpt::BandType::ReportTitle))
        return nullptr;
    Node *band = targetBand();
    Node *added = nullptr;
    edit(QStringLiteral("添加对象"), [&] {
        auto n = std::make_unique<Node>();
        n->name = TemplateDocument::objectElement(type);
        QSizeF size(120, 22);
        QString prefix = QStringLiteral("Memo");
        switch (type) {
        case Rpt::ObjectType::Memo:
            break;
        case Rpt::ObjectType::Line:
            size = QSizeF(120, 0);
            prefix = QStringLiteral("Line");
            break;
        case Rpt::ObjectType::Shape:
            size = QSizeF(80, ellipse ? 80 : 40);
            prefix = QStringLiteral("Shape");
            break;
        case Rpt::ObjectType::Picture:
            size = QSizeF(100, 100);
            prefix = QStringLiteral("Picture");
            break;
        case Rpt::ObjectType::CheckBox:
            size = QSizeF(18, 18);
            prefix = QStringLiteral("CheckBox");
            break;
        }
        // a free corner near the band's top left, so that one added after another stays visible
        QPointF at(8, 4);
        const QList<Node *> others = TemplateDocument::objects(band);
        auto taken = [&](const QPointF &p) {
            return std::any_of(others.begin(), others.end(),
                [&](const Node *o) { return TemplateDocument::geometry(o).topLeft() == p; });
        };
        while (taken(at))
            at += QPointF(8, 8);
        n->setAttribute(QStringLiteral("Name"), m_doc.uniqueName(prefix));
        TemplateDocument::setGeometry(n.get(), QRectF(at, size));
        if (type == Rpt::ObjectType::Memo) {
            n->setAttribute(QStringLiteral("Font.Name"), QStringLiteral("宋体"));
            n->setAttribute(QStringLiteral("Font.Height"), QStringLiteral("-13"));
            n->setAttribute(QStringLiteral("Text"), QString());
        }
        if (type == Rpt::ObjectType::Shape)
            n->setAttribute(
                QStringLiteral("Shape"), ellipse ? QStringLiteral("skEllipse") : QStringLiteral("skRectangle"));
        added = TemplateDocument::insert(band, std::move(n));
        return QList<Node *> { added };
    });
    return added;
}

// Adds an empty picture and then asks for a file. Cancelling keeps the empty picture, whose
// addition is already its own undo step. Returns the first selected node.
Node *ReportDesigner::addPicture()
{
    Node *picture = addObject(Rpt::ObjectType::Picture);
    if (picture)
        choosePicture();
    return m_scene->selectedNodes().value(0);
}

// Acts only when exactly one picture is selected. setAutoTransform applies the image's stored
// orientation, and the loaded image is stored in Picture.PropData as a single undo step.
void ReportDesigner::choosePicture()
{
    const QList<Node *> nodes = m_scene->selectedNodes();
    if (nodes.size() != 1 || TemplateDocument::objectType(nodes.first()) != Rpt::ObjectType::Picture)
        return;
    const QString file = chooseOpenFile(
        this, QStringLiteral("选择图片"), QDir::homePath(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowMess(QStringLiteral("无法读取图片文件：\r%1\r%2").arg(QDir::toNativeSeparators(file), reader.errorString()),
            MessWarning);
        return;
    }
    Node *node = nodes.first();
    edit(QStringLiteral("载入图片"), [&] {
        node->setAttribute(QStringLiteral("Picture.PropData"), Rpt::pictureToPropData(image));
        return QList<Node *> { node };
    });
}

// The band goes on the current band's page, else on the first page; the result is null when there
// is no page. It is placed after the last band, ordered by Top, whose rank is no higher than its
// own. Example: PageHeader (top 0, h 30), MasterData (30, h 40), PageFooter (70, h 30) plus a
// GroupHeader gives at=1 and top=30. MasterData and PageFooter then move down to 70 and 110.
Node *ReportDesigner::addBand(Rpt::BandType type)
{
    m_panel->commitText();
    Node *current = m_scene->currentBand();
    Node *page = current ? current->parent : m_doc.pages().value(0);
    if (!page)
        return nullptr;
    const PropertyPanel::DataFields fields = dataFields();
    Node *added = nullptr;
    edit(QStringLiteral("添加报表带"), [&] {
        const Rpt::Page pg = TemplateDocument::enginePage(page);
        QList<Node *> bands = TemplateDocument::bands(page);
        std::stable_sort(bands.begin(), bands.end(), [](const Node *a, const Node *b) {
            return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top"));
        });
        // after the last band that prints before this kind
        int at = 0;
        for (int i = 0; i < bands.size(); ++i)
            if (rankOf(TemplateDocument::bandType(bands[i])) <= rankOf(type))
                at = i + 1;
        // Page header and page footer bands start 30 high and every other band 40. The width is
        // the page's printable width.
        const double height = type == Rpt::BandType::PageHeader || type == Rpt::BandType::PageFooter ? 30 : 40;
        double top = at > 0
            ? bands[at - 1]->number(QStringLiteral("Top")) + bands[at - 1]->number(QStringLiteral("Height"))
            : (bands.isEmpty() ? 0 : bands.first()->number(QStringLiteral("Top")));
        auto n = std::make_unique<Node>();
        n->name = QLatin1String(Rpt::bandElementName(type));
        // The name prefix is the element name without its first four characters, so it matches the
        // menu object names.
        n->setAttribute(QStringLiteral("Name"), m_doc.uniqueName(n->name.mid(4)));
        n->setNumber(QStringLiteral("Left"), 0);
        n->setNumber(QStringLiteral("Top"), top);
        n->setNumber(QStringLiteral("Width"), pg.printableRect().width());
        n->setNumber(QStringLiteral("Height"), height);
        // A new data band is bound to the first data set that dataFields found, when there is one.
        if ((type == Rpt::BandType::MasterData || type == Rpt::BandType::DetailData) && !fields.isEmpty())
            n->setAttribute(QStringLiteral("DataSetName"), fields.first().first);
        // the bands from here on move down to make room
        for (int i = at; i < bands.size(); ++i)
            bands[i]->setNumber(QStringLiteral("Top"), bands[i]->number(QStringLiteral("Top")) + height);
        added = TemplateDocument::insert(page, std::move(n), at > 0 ? bands[at - 1] : nullptr);
        restack(page);
        return QList<Node *> { added };
    });
    return added;
}

// Selected objects are deleted first, and their first object's band becomes the selection. With no
// objects selected, the current band is deleted along with all its objects, but only after the
// user confirms.
void ReportDesigner::deleteSelection()
{
    const QList<Node *> nodes = m_scene->selectedNodes();
    if (!nodes.isEmpty()) {
        Node *band = nodes.first()->parent;
        edit(QStringLiteral("删除"), [&] {
            for (Node *n : nodes)
                TemplateDocument::take(n);
            return QList<Node *> { band };
        });
        return;
    }
    Node *band = m_scene->currentBand();
    if (!band)
        return;
    if (ShowMess(QStringLiteral("删除报表带“%1”和其中的全部对象吗？").arg(BandItem::caption(band)), MessQuestion)
        != MessOk)
        return;
    edit(QStringLiteral("删除报表带"), [&] {
        TemplateDocument::take(band);
        return QList<Node *> {};
    });
}

// Copies the selected objects as one XML fragment, stored both in the private format and as text.
// The clipboard takes ownership of mime.
void ReportDesigner::copySelection()
{
    const QList<Node *> nodes = m_scene->selectedNodes();
    if (nodes.isEmpty())
        return;
    QList<const Node *> list(nodes.begin(), nodes.end());
    auto *mime = new QMimeData;
    const QByteArray xml = TemplateDocument::fragment(list);
    mime->setData(kClipboardType, xml);
    mime->setText(QString::fromUtf8(xml));
    QApplication::clipboard()->setMimeData(mime);
}

// Clipboard content holding only text is ignored.
void ReportDesigner::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (mime && mime->hasFormat(kClipboardType))
        pasteNodes(mime->data(kClipboardType), QStringLiteral("粘贴"));
}

void ReportDesigner::duplicate()
{
    const QList<Node *> nodes = m_scene->selectedNodes();
    if (nodes.isEmpty())
        return;
    QList<const Node *> list(nodes.begin(), nodes.end());
    pasteNodes(TemplateDocument::fragment(list), QStringLiteral("重复"));
}

// Keeps only object nodes from the fragment, so pasted bands or pages are dropped. Each pasted
// object gets a fresh name from its prefix, is shifted by (8,8) and goes into the target band
// rather than its own. All pasted objects end up selected.
void ReportDesigner::pasteNodes(const QByteArray &fragment, const QString &what)
{
    auto nodes = TemplateDocument::parseFragment(fragment);
    std::erase_if(nodes, [](const auto &n) { return !TemplateDocument::isObject(n.get()); });
    if (nodes.empty())
        return;
    if (!targetBand() && !addBand(Rpt::BandType::ReportTitle))
        return;
    Node *band = targetBand();
    edit(what, [&] {
        QList<Node *> added;
        for (auto &n : nodes) {
            if (n->hasAttribute(QStringLiteral("Name")))
                n->setAttribute(
                    QStringLiteral("Name"), m_doc.uniqueName(namePrefix(n->attribute(QStringLiteral("Name")))));
            // a little below and to the right, so that the copy shows
            QRectF r = TemplateDocument::geometry(n.get());
            TemplateDocument::setGeometry(n.get(), r.translated(8, 8));
            added << TemplateDocument::insert(band, std::move(n));
        }
        return added;
    });
}

// Binds a temporary report the same way preview() does, in order to list each data set's fields.
// The fixed names come first, then any other DataSetName found on the bands, compared without
// case. Names the report does not provide are skipped.
PropertyPanel::DataFields ReportDesigner::dataFields() const
{
    PropertyPanel::DataFields out;
    Rpt::Report report;
    ReportCatalogue::bindCommon(report);
    if (m_binder)
        m_binder(report);
    QStringList names = { QStringLiteral("frxMain"), QStringLiteral("frxDetail1"), QStringLiteral("frxDetail2"),
        QStringLiteral("frxDetail3"), QStringLiteral("frxDM"), QStringLiteral("frxDD"), QStringLiteral("frxSysInfo") };
    // and whatever else the template's bands read
    for (Node *p : m_doc.pages())
        for (Node *b : TemplateDocument::bands(p)) {
            const QString ds = b->attribute(QStringLiteral("DataSetName"));
            if (!ds.isEmpty() && !names.contains(ds, Qt::CaseInsensitive))
                names << ds;
        }
    for (const QString &name : names) {
        const auto ds = report.dataSet(name);
        if (!ds)
            continue;
        if (ds->isDetail() && ds->fieldNames().isEmpty())
            ds->setMasterValue(QVariant(-1)); // no rows, but the columns
        out.append({ name, ds->fieldNames() });
    }
    return out;
}

// Previews the document in memory, so unsaved edits show. The title comes from the catalogue entry
// for the file's base name, else the base name itself.
void ReportDesigner::preview()
{
    m_panel->commitText();
    auto report = std::make_shared<Rpt::Report>();
    report->setTemplate(m_doc.toTemplate());
    const QString base = QFileInfo(m_path).completeBaseName();
    const ReportCatalogue::Entry *entry = ReportCatalogue::find(base);
    report->setTitle(entry ? entry->title : base);
    ReportCatalogue::bindCommon(*report);
    if (m_binder)
        m_binder(*report);
    ReportPreview::prepareAndShow(report, this);
}

// Creates the folder first. On failure the designer stays dirty and keeps the edits. On success
// the undo stack is marked clean, which removes the '*' and the new-file mark.
bool ReportDesigner::save()
{
    m_panel->commitText();
    QString error;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!m_doc.save(m_path, &error)) {
        ShowMess(QStringLiteral("报表模板没有保存：\r%1\r%2\r修改仍在设计器中，可以用“另存为”保存到别的文件夹。")
                     .arg(QDir::toNativeSeparators(m_path), error),
            MessError);
        return false;
    }
    m_new = false;
    m_undo->setClean();
    updateCaption();
    return true;
}

// Appends ".fr3" when the suffix differs, so "plan.txt" becomes "plan.txt.fr3". If the save fails,
// m_path is restored so a later save goes to the old file.
bool ReportDesigner::saveAs()
{
    m_panel->commitText();
    QString file = chooseSaveFile(this, QStringLiteral("另存为"), m_path, QStringLiteral("报表模板 (*.fr3)"));
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".fr3");
    const QString previous = m_path;
    m_path = file;
    if (!save()) {
        m_path = previous;
        updateCaption();
        return false;
    }
    return true;
}

// Return and Enter move the focus on instead of reaching QDialog's handling, which would press the
// default button.
void ReportDesigner::keyPressEvent(QKeyEvent *event)
{
    // Enter in the property panel moves on, as in every form of the program
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Esc, the window's close button and 关闭 all come here (QDialog's close asks reject()).
void ReportDesigner::reject()
{
    // Commits half-typed panel text first, so it counts toward isDirty. A failed save keeps the
    // dialog open. Declining to save asks for a second confirmation, and refusing that also keeps
    // the dialog open.
    m_panel->commitText();
    if (isDirty()) {
        const QString name = QFileInfo(m_path).fileName();
        if (ShowMess(QStringLiteral("报表模板“%1”已修改，保存修改吗？").arg(name), MessQuestion) == MessOk) {
            if (!save())
                return;
        } else if (ShowMess(QStringLiteral("不保存就关闭设计器吗？\r所做的修改将会丢失。"), MessQuestion) != MessOk) {
            return;
        }
    }
    QDialog::reject();
}
