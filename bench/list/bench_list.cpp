// The resident list over a generated register: a rebuild until the exact count
// and the first screenful are there, through the panel and, as the floor, the
// same statements straight through SQLite; the address book's list, the
// relief register's tabs and the resident picker the same way.
//
//   bench_list --db=<folder holding ZuZav.db> [benchmark options]
#include "addressbook/AddressBookList.h"
#include "data/Database.h"
#include "data/Dialect.h"
#include "families/FamilyStore.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/ResidentListPanel.h"
#include "mainwin/ResidentStore.h"
#include "relief/ReliefList.h"
#include "relief/ReliefStatistics.h"
#include "reminders/ReminderStore.h"
#include "residents/ResidentPickStore.h"
#include "residents/ResidentPicker.h"
#include "support/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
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

enum Case { Startup, NameOneChar, NameTwoChars, AgeBand, SexDropDown };

// Puts the filter controls as the case needs them, without rebuilding.
void prepare(Case c)
{
    const QSignalBlocker b1(child<QComboBox>("ComboBox1"));
    const QSignalBlocker b2(child<QLineEdit>("Edit1"));
    auto *tabs = child<QTabWidget>("rpcTVtree");
    auto *ages = child<QTreeWidget>("tvTree1");
    child<QLineEdit>("Edit1")->clear();
    child<QComboBox>("ComboBox1")->setCurrentIndex(c == NameOneChar || c == NameTwoChars ? 1 : -1);
    tabs->setCurrentIndex(c == AgeBand ? 1 : 0);
    ages->setCurrentItem(ages->findItems(QStringLiteral("20-29"), Qt::MatchExactly).first());
    if (c == NameTwoChars)
        child<QLineEdit>("Edit1")->setText(QStringLiteral("张"));
}

void BM_Panel(benchmark::State &state)
{
    const Case c = static_cast<Case>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        prepare(c);
        state.ResumeTiming();
        switch (c) {
        case NameOneChar:
            child<QLineEdit>("Edit1")->setText(QStringLiteral("张")); // the keystroke rebuilds
            break;
        case NameTwoChars:
            child<QLineEdit>("Edit1")->setText(QStringLiteral("张伟"));
            break;
        case SexDropDown: {
            // the drop-down entry is chosen outside the timing; picking the value rebuilds
            state.PauseTiming();
            child<QComboBox>("ComboBox1")->setCurrentIndex(10);
            state.ResumeTiming();
            auto *values = child<QComboBox>("ComboBox2");
            values->setCurrentIndex(values->findText(QStringLiteral("女")));
            break;
        }
        default:
            g_panel->refreshList();
        }
        readScreen(state);
    }
    state.counters["VmHWM_MiB"] = vmHwmKiB() / 1024.0;
}
BENCHMARK(BM_Panel)
    ->ArgName("case")
    ->Arg(Startup)
    ->Arg(NameOneChar)
    ->Arg(NameTwoChars)
    ->Arg(AgeBand)
    ->Arg(SexDropDown)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

ResidentStore::Statement statementFor(Case c)
{
    ResidentStore::Filter f;
    if (c == NameOneChar || c == NameTwoChars) {
        f.field = 1;
        f.value = c == NameOneChar ? QStringLiteral("张") : QStringLiteral("张伟");
    } else if (c == AgeBand) {
        f.age = ResidentStore::ageBand(QStringLiteral("20-29"));
    } else if (c == SexDropDown) {
        f.field = 10;
        f.value = QStringLiteral("女");
    }
    return ResidentStore::listStatement(f);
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

// The floor: the count and one page of the same statement on a plain connection.
void BM_DirectSqlite(benchmark::State &state)
{
    const Case c = static_cast<Case>(state.range(0));
    const ResidentStore::Statement s = statementFor(c);
    const QString ordered = s.sql + ResidentStore::listOrder();
    int total = 0;
    for (auto _ : state) {
        if (!step(QStringLiteral("select count(*) from (") + ordered + QLatin1Char(')'), s.params, 1, &total)
            || !step(ordered, s.params, 200, nullptr)) {
            state.SkipWithError(sqlite3_errmsg(g_direct));
            return;
        }
    }
    state.counters["rows"] = total;
}
BENCHMARK(BM_DirectSqlite)
    ->ArgName("case")
    ->Arg(Startup)
    ->Arg(NameOneChar)
    ->Arg(NameTwoChars)
    ->Arg(AgeBand)
    ->Arg(SexDropDown)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the list would cost if the count ran on the statement without its
// ordering (the row model counts the whole ordered statement today).
void BM_DirectSqliteCountApart(benchmark::State &state)
{
    const Case c = static_cast<Case>(state.range(0));
    const ResidentStore::Statement s = statementFor(c);
    int total = 0;
    for (auto _ : state) {
        if (!step(QStringLiteral("select count(*) from (") + s.sql + QLatin1Char(')'), s.params, 1, &total)
            || !step(s.sql + ResidentStore::listOrder(), s.params, 200, nullptr)) {
            state.SkipWithError(sqlite3_errmsg(g_direct));
            return;
        }
    }
    state.counters["rows"] = total;
}
BENCHMARK(BM_DirectSqliteCountApart)
    ->ArgName("case")
    ->Arg(Startup)
    ->Arg(NameOneChar)
    ->Arg(NameTwoChars)
    ->Arg(AgeBand)
    ->Arg(SexDropDown)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    prepare(Startup);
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
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (qstrncmp(argv[i], "--db=", 5) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 5);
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
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: bench_list --db=<folder holding ZuZav.db> [benchmark options]\n");
        return 2;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString error;
    if (Database::open(folder, false, &error) != Database::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(folder), qPrintable(error));
        return 1;
    }
    const QByteArray path = (folder + QLatin1String(Database::kFileName)).toUtf8();
    if (sqlite3_open_v2(path.constData(), &g_direct, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s directly\n", path.constData());
        return 1;
    }
    // the same cache and sorter settings as the program's connection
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

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // the start-up list open, as the user sees it after the runs
    prepare(Startup);
    panel->refreshList();
    std::printf("rows in the start-up list: %d; peak memory VmHWM: %.0f MiB\n", panel->rowCount(), vmHwmKiB() / 1024.0);
    picker.reset();
    reliefStats.reset();
    relief.reset();
    book.reset();
    panel.reset();
    sqlite3_close(g_direct);
    Database::close();
    return 0;
}
