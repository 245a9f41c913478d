// The resident list over a generated register: a rebuild until the exact count
// and the first screenful are there, through the panel and, as the floor, the
// same statements straight through SQLite; the address book's list, the
// relief register's tabs and the resident picker the same way.
//
//   bench_list --db=<folder holding ZuZav.db> [benchmark options]
//   bench_list --pg="host=... dbname=... user=..." [benchmark options]
//
// With --pg the register on that PostgreSQL database is read instead; each
// resident list case's floor there is its count and its page as the server
// plans them, on a connection of its own (the other lists' floors are SQLite's).
#include "addressbook/AddressBookList.h"
#include "addressbook/AddressBookStore.h"
#include "data/Database.h"
#include "data/Dialect.h"
#include "data/ListPlan.h"
#include "data/PgServer.h"
#include "data/TextGrams.h"
#include "families/FamilyStore.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/ResidentListPanel.h"
#include "register/ResidentStore.h"
#include "relief/ReliefList.h"
#include "relief/ReliefStatistics.h"
#include "relief/ReliefStatsStore.h"
#include "relief/ReliefStore.h"
#include "reminders/ReminderStore.h"
#include "residents/ResidentPickStore.h"
#include "residents/ResidentPicker.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kScreen = 40;
ResidentListPanel *g_panel = nullptr;
sqlite3 *g_direct = nullptr;

long vmHwmKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

template <typename T> T *child(const char *name)
{
    return g_panel->findChild<T *>(QString::fromLatin1(name));
}

// What the grid paints for the first screenful.
void readScreen(benchmark::State &state)
{
    DataGrid *g = g_panel->grid();
    const int rows = qMin(kScreen, g_panel->rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            benchmark::DoNotOptimize(g->displayText(r, c));
    state.counters["rows"] = g_panel->rowCount();
}

// One rebuild of the resident list as the user causes it.
struct ResidentCase
{
    QString name;
    int field = -1; // chooser entry, -1 none
    QString value;
    QString typeNode; // household-type tree node, empty: the whole register
    QString ageNode; // age tree node, empty: the type tree is shown
    bool cancelled = false; // 包含已注销
    bool lastRow = false; // Ctrl+End after the rebuild
};
QList<ResidentCase> g_cases;

// A value some resident has in column: whole for a drop-down, else two
// characters from its middle, as a clerk types part of an address.
QString typicalValue(const ResidentStore::FieldEntry &e, int chars = 2)
{
    if (e.choices == QLatin1String("sex"))
        return QStringLiteral("女");
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral(
                "select %1 from ZuZav where F_ID >= 1000 and trim(coalesce(%1, '')) <> '' order by F_ID limit 1")
                .arg(e.column))
        || !q.next())
        return {};
    const QString v = q.value(0).toString().trimmed();
    if (!e.contains || !e.choices.isEmpty() || v.size() <= chars)
        return v;
    return v.mid(v.size() / 2 - 1, chars);
}

void makeCases()
{
    g_cases << ResidentCase { QStringLiteral("start-up list") };
    g_cases << ResidentCase { QStringLiteral("start-up list, 包含已注销"), -1, {}, {}, {}, true };
    g_cases << ResidentCase { QStringLiteral("Ctrl+End on the start-up list"), -1, {}, {}, {}, false, true };
    for (const QString &name : { QStringLiteral("张"), QStringLiteral("张伟"), QStringLiteral("王秀英") })
        g_cases << ResidentCase { QStringLiteral("姓名 \"%1\"").arg(name), 1, name };
    g_cases << ResidentCase { QStringLiteral("姓名 \"张伟\", 包含已注销"), 1, QStringLiteral("张伟"), {}, {}, true };
    g_cases << ResidentCase { QStringLiteral("Ctrl+End on 姓名 \"张\""), 1, QStringLiteral("张"), {}, {}, false, true };
    const auto &entries = ResidentStore::fieldEntries();
    for (int i = 0; i < entries.size(); ++i) {
        if (i == 1)
            continue;
        const QString v = i == 7 ? QString() : typicalValue(entries.at(i));
        if (i != 7)
            g_cases << ResidentCase { QStringLiteral("%1 \"%2\"").arg(entries.at(i).caption, v), i, v };
    }
    // four characters of the long free-text columns, which their trigrams serve
    for (int i = 0; i < entries.size(); ++i) {
        if (!TextGrams::isIndexed(entries.at(i).column) || i == 7)
            continue;
        const QString v = typicalValue(entries.at(i), 4);
        if (v.size() >= 3)
            g_cases << ResidentCase { QStringLiteral("%1 \"%2\"").arg(entries.at(i).caption, v), i, v };
    }
    {
        QSqlQuery q;
        QString fragment;
        if (Database::exec(q, QStringLiteral("select substr(F_SFZcode, 7, 8) from ZuZav where F_ID = 4242"))
            && q.next())
            fragment = q.value(0).toString();
        g_cases << ResidentCase { QStringLiteral("身份证号 \"%1\"").arg(fragment), 7, fragment };
    }
    auto *types = g_panel->findChild<QTreeWidget *>(QStringLiteral("tvTree"));
    for (int i = 1; i < types->topLevelItemCount(); ++i)
        g_cases << ResidentCase { QStringLiteral("type node \"%1\"").arg(types->topLevelItem(i)->text(0).trimmed()), -1,
            {}, types->topLevelItem(i)->text(0) };
    auto *ages = g_panel->findChild<QTreeWidget *>(QStringLiteral("tvTree1"));
    for (QTreeWidgetItemIterator it(ages); *it; ++it) {
        const int number = (*it)->data(0, Qt::UserRole).toInt();
        if (number == ResidentListPanel::AgeCustom || (*it)->childCount() > 0)
            continue;
        g_cases << ResidentCase { QStringLiteral("age node \"%1\"").arg((*it)->text(0)), -1, {}, {}, (*it)->text(0) };
    }
    g_cases << ResidentCase { QStringLiteral("age node \"20-29\", 包含已注销"), -1, {}, {}, QStringLiteral("20-29"),
        true };
}

ResidentStore::Filter filterOf(const ResidentCase &c)
{
    ResidentStore::Filter f;
    f.field = c.field;
    f.value = c.value;
    f.householdType = c.typeNode.trimmed();
    f.includeCancelled = c.cancelled;
    if (!c.ageNode.isEmpty())
        f.age = ResidentStore::ageBand(c.ageNode);
    return f;
}

// Puts the filter controls as the case needs them; the rebuild that a node
// choice causes here is outside the timing.
void prepare(const ResidentCase &c)
{
    auto *field = child<QComboBox>("ComboBox1");
    auto *value = child<QLineEdit>("Edit1");
    auto *choice = child<QComboBox>("ComboBox2");
    auto *cancelled = child<QCheckBox>("CheckBox1");
    auto *tabs = child<QTabWidget>("rpcTVtree");
    auto *types = child<QTreeWidget>("tvTree");
    auto *ages = child<QTreeWidget>("tvTree1");
    {
        const QSignalBlocker b1(field), b2(value), b3(choice), b4(cancelled), b5(tabs), b6(types), b7(ages);
        field->setCurrentIndex(c.field);
        value->clear();
        cancelled->setChecked(c.cancelled);
        ages->clearSelection();
        ages->setCurrentItem(nullptr);
        types->clearSelection();
        tabs->setCurrentIndex(c.ageNode.isEmpty() ? 0 : 1);
    }
    // the value box or the drop-down, as the entry shows
    field->currentIndexChanged(field->currentIndex());
    {
        const QSignalBlocker b2(value), b3(choice);
        value->setText(c.value);
        choice->setCurrentIndex(qMax(0, choice->findText(c.value)));
    }
    if (!c.ageNode.isEmpty())
        ages->setCurrentItem(ages->findItems(c.ageNode, Qt::MatchExactly | Qt::MatchRecursive).value(0));
    else
        types->setCurrentItem(
            c.typeNode.isEmpty() ? types->topLevelItem(0) : types->findItems(c.typeNode, Qt::MatchExactly).value(0));
}

void readRows(int from, int to)
{
    DataGrid *g = g_panel->grid();
    for (int r = qMax(0, from); r < to; ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            benchmark::DoNotOptimize(g->displayText(r, c));
}

// A rebuild until the exact count and the first screenful (or the last, after
// Ctrl+End) are there.
void BM_ResidentList(benchmark::State &state)
{
    const ResidentCase &c = g_cases.at(static_cast<int>(state.range(0)));
    state.SetLabel(c.name.toStdString());
    prepare(c);
    for (auto _ : state) {
        g_panel->refreshList();
        const int n = g_panel->rowCount();
        if (c.lastRow)
            readRows(n - kScreen, n);
        else
            readRows(0, qMin(kScreen, n));
    }
    state.counters["rows"] = g_panel->rowCount();
    state.counters["VmHWM_MiB"] = vmHwmKiB() / 1024.0;
    auto *rows = g_panel->findChild<SqlRowModel *>();
    if (rows)
        state.SetLabel((c.name + QStringLiteral(" | ") + rows->readingPlan()).toStdString());
}

bool step(const QString &sql, const QVariantList &params, int rows, int *count)
{
    const QByteArray text = Dialect::jetToSqlite(sql).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(g_direct, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params.at(i).toString().toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), -1, SQLITE_TRANSIENT);
    }
    int n = 0;
    while ((rows < 0 || n < rows) && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        if (count)
            *count = sqlite3_column_int(st, 0);
        ++n;
    }
    sqlite3_finalize(st);
    return true;
}

double seconds(const std::function<bool()> &run)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!run())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The floor of a list: on a plain connection, its count (the covering index
// SQLite picks) plus the faster of the two ways to its first page: walking the
// code index and stopping after a page, or sorting just the rows the
// condition's index finds. The label names the faster one. For Ctrl+End, the
// faster way to the last page besides: the list shows its first page before
// the jump. built: what writing the statement took (finding the values a search
// matches is part of its plan), added to each run.
void floorOf(
    benchmark::State &state, const ResidentStore::Statement &s, bool lastPage, const QString &name, double built = 0)
{
    ListPlan plan;
    if (!plan.parse(s.sql)) {
        state.SkipWithError("statement not planned");
        return;
    }
    QList<ListPlan::Term> terms = plan.order();
    terms << ListPlan::Term { QStringLiteral("F_ID"), false };
    const QString body = s.sql.left(s.sql.lastIndexOf(QStringLiteral("order by"), -1, Qt::CaseInsensitive));
    const bool verbose = qEnvironmentVariableIsSet("ZUZAV_BENCH_VERBOSE");
    int total = 0;
    bool denseWins = true;
    // the faster way to the first (or last) 200 rows; negative when neither runs
    const auto page = [&](bool last) {
        const QString order = ListPlan::orderBy(terms, last);
        const QString dense = plan.denseSql(QStringLiteral("ix_zuzav_code")) + order + QStringLiteral(" limit 200");
        const QString sparse = plan.sparseSql() + order + QStringLiteral(" limit 200");
        const double walk = seconds([&] { return step(dense, s.params, 200, nullptr); });
        const double sort = seconds([&] { return step(sparse, s.params, 200, nullptr); });
        if (walk < 0 && sort < 0)
            return -1.0;
        denseWins = walk >= 0 && (sort < 0 || walk <= sort);
        if (verbose)
            fprintf(stderr, "%s page: walk %.2f ms, sort %.2f ms\n", last ? "last" : "first", walk * 1e3, sort * 1e3);
        return denseWins ? walk : sort;
    };
    for (auto _ : state) {
        const double count = seconds([&] {
            return s.countSql.isEmpty()
                ? step(QStringLiteral("select count(*) from (") + body + QLatin1Char(')'), s.params, 1, &total)
                : step(s.countSql, s.countParams, 1, &total);
        });
        const double first = page(false);
        const double last = lastPage ? page(true) : 0;
        if (count < 0 || first < 0 || last < 0) {
            state.SkipWithError(sqlite3_errmsg(g_direct));
            return;
        }
        state.SetIterationTime(built + count + first + last);
        if (verbose)
            fprintf(stderr, "built %.2f ms, count %.2f ms: %s\n", built * 1e3, count * 1e3,
                qPrintable(s.countSql.isEmpty() ? body.right(300) : s.countSql));
    }
    state.counters["rows"] = total;
    state.SetLabel((name
        + (denseWins ? QStringLiteral(" | count + walk the code index")
                     : QStringLiteral(" | count + sort the matches")))
                       .toStdString());
}

void BM_ResidentListFloor(benchmark::State &state)
{
    const ResidentCase &c = g_cases.at(static_cast<int>(state.range(0)));
    ResidentStore::Statement s;
    double built = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = seconds([&] {
            s = ResidentStore::listStatement(filterOf(c));
            return true;
        });
        built = built < 0 ? t : qMin(built, t);
    }
    s.sql += ResidentStore::listOrder();
    floorOf(state, s, c.lastRow, c.name, built);
}

// The server's floor of a resident list case: on a connection of its own, the
// count and the first (or last) page of the statement as the server plans them,
// ordered as the list orders it (ties by F_ID, nulls where the file has them).
const char *kServerConnection = "bench-direct";

bool serverStep(const QString &sql, const QVariantList &params, int *count)
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(kServerConnection), false));
    q.setForwardOnly(true);
    if (!q.prepare(Dialect::jetToPostgres(sql)))
        return false;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        return false;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        if (count)
            *count = q.value(0).toInt();
    }
    return !q.lastError().isValid();
}

void BM_ResidentListServerFloor(benchmark::State &state)
{
    const ResidentCase &c = g_cases.at(static_cast<int>(state.range(0)));
    ResidentStore::Statement s = ResidentStore::listStatement(filterOf(c));
    s.sql += ResidentStore::listOrder();
    ListPlan plan;
    if (!plan.parse(s.sql)) {
        state.SkipWithError("statement not planned");
        return;
    }
    QList<ListPlan::Term> terms = plan.order();
    terms << ListPlan::Term { QStringLiteral("F_ID"), false };
    const QString page = plan.sparseSql(EngineTraits::server())
        + ListPlan::orderBy(terms, c.lastRow, EngineTraits::server()) + QStringLiteral(" limit 200");
    const QString body = s.sql.left(s.sql.lastIndexOf(QStringLiteral("order by"), -1, Qt::CaseInsensitive));
    int total = 0;
    for (auto _ : state) {
        const double count = seconds([&] {
            return serverStep(QStringLiteral("select count(*) from (") + body + QLatin1Char(')'), s.params, &total);
        });
        const double first = seconds([&] { return serverStep(page, s.params, nullptr); });
        if (count < 0 || first < 0) {
            state.SkipWithError("statement failed on the server");
            return;
        }
        state.SetIterationTime(count + first);
    }
    state.counters["rows"] = total;
    state.SetLabel((c.name + QStringLiteral(" | count + page as the server plans them")).toStdString());
}

// The other lists' statements, for their floors.
QList<QPair<QString, ResidentStore::Statement>> otherLists()
{
    QList<QPair<QString, ResidentStore::Statement>> out;
    out << qMakePair(QStringLiteral("address book"), AddressBookStore::listStatement(-1, QString(), false))
        << qMakePair(QStringLiteral("address book 姓名 \"张\""),
               AddressBookStore::listStatement(0, QStringLiteral("张"), false))
        << qMakePair(QStringLiteral("address book, 包含已注销"), AddressBookStore::listStatement(-1, QString(), true));
    for (int c = 0; c < 6; ++c)
        out << qMakePair(QStringLiteral("relief tab %1").arg(c), ReliefStore::listStatement(c, -1, QString(), false));
    out << qMakePair(
        QStringLiteral("relief tab 0 姓名 \"张\""), ReliefStore::listStatement(0, 0, QStringLiteral("张"), false));
    for (int c = 0; c < 6; ++c)
        out << qMakePair(QStringLiteral("relief statistics %1").arg(c), ReliefStatsStore::statement(c, {}));
    for (int c : { int(ResidentPickStore::Elderly), int(ResidentPickStore::AddressBook) }) {
        ResidentPickStore::PickerFilter f;
        f.name = QStringLiteral("张");
        out << qMakePair(QStringLiteral("picker %1 姓名 \"张\"").arg(c), ResidentPickStore::pickerStatement(c, f));
    }
    return out;
}

void BM_OtherListFloor(benchmark::State &state)
{
    const auto lists = otherLists();
    const auto &l = lists.at(static_cast<int>(state.range(0)));
    floorOf(state, l.second, false, l.first);
}

AddressBookList *g_book = nullptr;
ReliefList *g_relief = nullptr;
ReliefStatistics *g_reliefStats = nullptr;
ResidentPicker *g_picker = nullptr;

enum BookCase { BookAll, BookName, BookWithCancelled };

// The address book's list: a rebuild as the user causes it, until the count
// and the first screenful are there.
void BM_AddressBook(benchmark::State &state)
{
    const BookCase c = static_cast<BookCase>(state.range(0));
    auto *field = g_book->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *value = g_book->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *cancelled = g_book->findChild<QCheckBox *>(QStringLiteral("cbZXflag"));
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker b1(field);
            const QSignalBlocker b2(value);
            const QSignalBlocker b3(cancelled);
            field->setCurrentIndex(c == BookName ? 0 : -1);
            value->clear();
            cancelled->setChecked(c == BookWithCancelled);
        }
        state.ResumeTiming();
        if (c == BookName)
            value->setText(QStringLiteral("张"));
        else
            g_book->refreshList();
        DataGrid *g = g_book->grid();
        for (int r = 0; r < qMin(kScreen, g_book->rows()->rowCount()); ++r)
            for (int col = 0; col < g->columnCount(); ++col)
                benchmark::DoNotOptimize(g->displayText(r, col));
    }
    state.counters["rows"] = g_book->rows()->rowCount();
}
BENCHMARK(BM_AddressBook)
    ->ArgName("case")
    ->Arg(BookAll)
    ->Arg(BookName)
    ->Arg(BookWithCancelled)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The relief register: one tab's query as switching to it runs it (the
// category's members), and the subsistence tab as a name is typed.
void BM_Relief(benchmark::State &state)
{
    const int category = static_cast<int>(state.range(0));
    const bool byName = state.range(1) != 0;
    QComboBox *field = g_relief->fieldBox(category);
    QLineEdit *value = g_relief->valueBox(category);
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker b1(field);
            const QSignalBlocker b2(value);
            field->setCurrentIndex(byName ? 0 : -1);
            value->clear();
        }
        state.ResumeTiming();
        if (byName)
            value->setText(QStringLiteral("张"));
        else
            g_relief->BuildCategoryQuery(category);
        DataGrid *g = g_relief->grid(category);
        for (int r = 0; r < qMin(kScreen, g_relief->rows(category)->rowCount()); ++r)
            for (int col = 0; col < g->columnCount(); ++col)
                benchmark::DoNotOptimize(g->displayText(r, col));
    }
    state.counters["rows"] = g_relief->rows(category)->rowCount();
}
BENCHMARK(BM_Relief)
    ->ArgNames({ "category", "name" })
    ->Args({ 0, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 3, 0 })
    ->Args({ 4, 0 })
    ->Args({ 5, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The relief statistics: 查询 on one tab with its filters empty (not cancelled;
// the released offenders within their four open date bounds), until the count
// and the first screenful are there.
void BM_ReliefStatistics(benchmark::State &state)
{
    const int category = static_cast<int>(state.range(0));
    g_reliefStats->setActiveCategory(category);
    for (auto _ : state) {
        g_reliefStats->query();
        DataGrid *g = g_reliefStats->grid(category);
        for (int r = 0; r < qMin(kScreen, g_reliefStats->rows(category)->rowCount()); ++r)
            for (int col = 0; col < g->columnCount(); ++col)
                benchmark::DoNotOptimize(g->displayText(r, col));
    }
    state.counters["rows"] = g_reliefStats->rows(category)->rowCount();
}
BENCHMARK(BM_ReliefStatistics)->ArgName("category")->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resident picker's search as it runs on each keystroke: the elderly
// category (most people are outside it) and the address book, with a name.
void BM_Picker(benchmark::State &state)
{
    const int category = static_cast<int>(state.range(0));
    auto *name = g_picker->findChild<QLineEdit *>(QStringLiteral("edtName"));
    g_picker->setCategory(category);
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker block(name);
            name->clear();
        }
        state.ResumeTiming();
        name->setText(QStringLiteral("张"));
        DataGrid *g = g_picker->grid();
        for (int r = 0; r < qMin(kScreen, g_picker->rows()->rowCount()); ++r)
            for (int col = 0; col < g->columnCount(); ++col)
                benchmark::DoNotOptimize(g->displayText(r, col));
    }
    state.counters["rows"] = g_picker->rows()->rowCount();
}
BENCHMARK(BM_Picker)
    ->ArgName("category")
    ->Arg(ResidentPickStore::Elderly)
    ->Arg(ResidentPickStore::AddressBook)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A title click on 姓名 over the start-up list: the rows in pinyin order of the
// names, through the kept key and its index; then the last screenful.
enum NameSort { NameUp, NameDown, NameUpLastScreen };

void BM_PanelSortByName(benchmark::State &state)
{
    const NameSort c = static_cast<NameSort>(state.range(0));
    DataGrid *g = g_panel->grid();
    const int name = g->columnOfField(QStringLiteral("F_Name"));
    if (name < 0) {
        state.SkipWithError("no name column");
        return;
    }
    prepare(g_cases.first());
    g_panel->refreshList();
    for (auto _ : state) {
        state.PauseTiming();
        g->applySortText(c == NameDown ? QStringLiteral("f_name ASC,") : QString());
        state.ResumeTiming();
        g->titleClick(name);
        if (c == NameUpLastScreen) {
            const int last = qMax(0, g_panel->rowCount() - kScreen);
            for (int r = last; r < g_panel->rowCount(); ++r)
                for (int col = 0; col < g->columnCount(); ++col)
                    benchmark::DoNotOptimize(g->displayText(r, col));
        } else {
            readScreen(state);
        }
    }
    g->applySortText(QString());
    state.counters["rows"] = g_panel->rowCount();
}
BENCHMARK(BM_PanelSortByName)
    ->ArgName("case")
    ->Arg(NameUp)
    ->Arg(NameDown)
    ->Arg(NameUpLastScreen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Saving a resident with the name and trigram triggers: a rename with a new
// address (pairs, trigrams and pinyin key made again; not the identity number,
// which the identity-number case searches for) and
// a new resident added and removed, each committed on its own as the editor does.
void BM_SaveResident(benchmark::State &state)
{
    const bool rename = state.range(0) == 0;
    int i = 0;
    // the renamed resident is given back its name and address, so that the
    // register's searches find the same rows in every run
    QSqlQuery was;
    if (!Database::exec(was, QStringLiteral("select F_Name, F_ZZaddress from ZuZav where F_ID = 4242"))
        || !was.next()) {
        state.SkipWithError("resident 4242 missing");
        return;
    }
    const QVariantList before { was.value(0), was.value(1) };
    for (auto _ : state) {
        QSqlQuery q;
        bool ok = true;
        if (rename) {
            Transaction t;
            const bool odd = i++ % 2;
            ok = Database::exec(q, QStringLiteral("update ZuZav set F_Name = ?, F_ZZaddress = ? where F_ID = 4242"),
                     QVariantList { odd ? QStringLiteral("欧阳明华") : QStringLiteral("张伟"),
                         odd ? QStringLiteral("北京市朝阳区安和路安和里7栋603室")
                             : QStringLiteral("北京市朝阳区幸福街3号") })
                && t.commit();
        } else {
            {
                Transaction t;
                ok = Database::exec(q,
                         QStringLiteral("insert into ZuZav (F_Code, F_Name, F_SFZcode, F_ZZaddress, F_HJaddress) "
                                        "values ('B0000001', '司马光明', '110105199009151234', "
                                        "'北京市朝阳区安和路安和里7栋603室', '北京市朝阳区安和路安和里7栋603室')"))
                    && t.commit();
            }
            const QVariant id = q.lastInsertId();
            Transaction t;
            ok = ok && Database::exec(q, QStringLiteral("delete from ZuZav where F_ID = ?"), QVariantList { id })
                && t.commit();
        }
        if (!ok) {
            state.SkipWithError("statement failed");
            return;
        }
    }
    QSqlQuery q;
    if (rename
        && !Database::exec(q, QStringLiteral("update ZuZav set F_Name = ?, F_ZZaddress = ? where F_ID = 4242"), before))
        state.SkipWithError("resident 4242 not given back");
}
BENCHMARK(BM_SaveResident)->ArgName("insert_and_delete")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The family list and the reminder window: their statement opened into a row
// model and the first screenful read, as their grids do on each search.
void openAndRead(benchmark::State &state, const QString &sql, const QVariantList &params)
{
    SqlRowModel rows;
    if (!rows.setQuery(sql, params)) {
        state.SkipWithError("statement failed");
        return;
    }
    const int shown = qMin(kScreen, rows.rowCount());
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            benchmark::DoNotOptimize(rows.value(r, c));
    state.counters["rows"] = rows.rowCount();
}

void BM_FamilyList(benchmark::State &state)
{
    FamilyStore::Filter f;
    f.includeDisabled = false;
    if (state.range(0) == 1)
        f.texts << qMakePair(QStringLiteral("F_HZname"), QStringLiteral("张"));
    else if (state.range(0) == 2) {
        f.itemType = 1;
        f.itemName = QStringLiteral("困难");
    }
    const FamilyStore::Statement s = FamilyStore::statement(f);
    for (auto _ : state)
        openAndRead(state, s.sql, s.params);
}
BENCHMARK(BM_FamilyList)->ArgName("filter")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReminderWindow(benchmark::State &state)
{
    const ReminderStore::Statement s = ReminderStore::dueStatement(int(state.range(0)));
    for (auto _ : state)
        openAndRead(state, s.sql, s.params);
}
BENCHMARK(BM_ReminderWindow)->ArgName("days")->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QString folder;
    QString server;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (qstrncmp(argv[i], "--db=", 5) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 5);
        else if (qstrncmp(argv[i], "--pg=", 5) == 0)
            server = QString::fromLocal8Bit(argv[i] + 5);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    QApplication app(restCount, rest.data());
    Q_INIT_RESOURCE(resources);
    setMessResponder([](const QString &text, int) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return int(MessOk);
    });
    if (folder.isEmpty() == server.isEmpty()) {
        std::fprintf(
            stderr, "usage: bench_list --db=<folder holding ZuZav.db> | --pg=\"<connection>\" [benchmark options]\n");
        return 2;
    }
    QString error;
    if (!server.isEmpty()) {
        const PgServer pg = PgServer::fromConnInfo(server);
        if (Database::openServer(pg, false, &error) != Database::OpenResult::Opened) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(server), qPrintable(error));
            return 1;
        }
        QSqlDatabase direct = pg.addConnection(QLatin1String(kServerConnection));
        if (!direct.open()) {
            std::fprintf(stderr, "cannot open %s directly\n", qPrintable(server));
            return 1;
        }
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // an older file is upgraded here: its time is the upgrade's
    QElapsedTimer opening;
    opening.start();
    std::clock_t cpu = std::clock();
    if (server.isEmpty() && Database::open(folder, false, &error) != Database::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(folder), qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "opened in %lld ms (%ld ms CPU)\n", static_cast<long long>(opening.elapsed()),
        static_cast<long>((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC));
    const QByteArray path = (folder + QLatin1String(Database::kFileName)).toUtf8();
    if (server.isEmpty() && sqlite3_open_v2(path.constData(), &g_direct, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s directly\n", path.constData());
        return 1;
    }
    // the same cache and sorter settings as the program's connection
    if (g_direct)
        sqlite3_exec(g_direct, "PRAGMA cache_size=-65536; PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);

    auto panel = std::make_unique<ResidentListPanel>();
    g_panel = panel.get();
    panel->resize(1200, 800);
    panel->show();
    panel->firstShowSetup();

    auto book = std::make_unique<AddressBookList>();
    g_book = book.get();
    book->resize(1200, 800);
    book->show();
    auto relief = std::make_unique<ReliefList>();
    g_relief = relief.get();
    relief->resize(1200, 800);
    relief->show();
    auto reliefStats = std::make_unique<ReliefStatistics>();
    g_reliefStats = reliefStats.get();
    reliefStats->resize(1200, 800);
    reliefStats->show();
    auto picker = std::make_unique<ResidentPicker>();
    g_picker = picker.get();
    picker->resize(1200, 800);
    picker->show();

    makeCases();
    for (int i = 0; i < g_cases.size(); ++i) {
        benchmark::RegisterBenchmark("BM_ResidentList", BM_ResidentList)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (!server.isEmpty()) {
            benchmark::RegisterBenchmark("BM_ResidentListServerFloor", BM_ResidentListServerFloor)
                ->Arg(i)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
            continue;
        }
        benchmark::RegisterBenchmark("BM_ResidentListFloor", BM_ResidentListFloor)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    const int others = static_cast<int>(otherLists().size());
    if (server.isEmpty())
        benchmark::RegisterBenchmark("BM_OtherListFloor", BM_OtherListFloor)
            ->DenseRange(0, others - 1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // the start-up list open, as the user sees it after the runs
    prepare(g_cases.first());
    panel->refreshList();
    std::printf("rows in the start-up list: %d; peak memory VmHWM: %.0f MiB\n", panel->rowCount(), vmHwmKiB() / 1024.0);
    picker.reset();
    reliefStats.reset();
    relief.reset();
    book.reset();
    panel.reset();
    sqlite3_close(g_direct);
    QSqlDatabase::removeDatabase(QLatin1String(kServerConnection));
    Database::close();
    return 0;
}
