// Scrolling the themed list of the sidebars: each step moves a shown ZVTableView down by a
// screenful's share and paints it, as a reader flicking through the thumbnails, the annotation
// list or the search results would. Reported per run: the longest main-thread stall of one step
// (target: under 16 ms, one frame at 60 Hz) and the median step. Two lists: 60,000 rows of one
// height with a group row every 25 rows (the search results of a large document), and 2,415
// rows of varied heights (an annotation list of the R manual's pages: a group row of 48 points,
// then rows of 24 to 80 points). Also timed: handing the list its model, and a theme switch,
// which repaints every row on screen. Each step's time on the main thread's CPU is reported
// beside its wall-clock time, and a baseline of fixed 2 ms steps shows what the machine's load
// alone adds.
#include "BenchTiming.h"

#include "controls/ZVTableCellView.h"
#include "controls/ZVTableView.h"
#include "theme/ZVThemeProvider.h"

#include "foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <time.h>

namespace {

// Rows made on request, as the sidebars' own models answer from the document.
class GeneratedRows : public QAbstractListModel {
public:
    GeneratedRows(int count, bool variableHeights)
        : m_count(count)
        , m_variableHeights(variableHeights)
    {
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        const bool group = row % 25 == 0;
        switch (role) {
        case Qt::DisplayRole:
            return group ? QVariant(row / 25 + 1)
                         : QVariant(QStringLiteral("Match %1 of the query, in context").arg(row));
        case ZVTableView::GroupRowRole:
            return group;
        case Qt::SizeHintRole:
            if (!m_variableHeights)
                return QVariant();
            return QSize(200, group ? 48 : 24 + (row * 37) % 57);
        default:
            return QVariant();
        }
    }

private:
    int m_count;
    bool m_variableHeights;
};

// Page-group rows draw the badge, the others the themed text cell.
class ListCells : public ZVTableCellView {
public:
    explicit ListCells(QObject* parent)
        : ZVTableCellView(parent)
        , m_groups(new ZVPageNumberGroupCellView(this))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(ZVTableView::GroupRowRole).toBool())
            m_groups->paint(painter, option, index);
        else
            ZVTableCellView::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return index.data(ZVTableView::GroupRowRole).toBool() ? m_groups->sizeHint(option, index)
                                                              : ZVTableCellView::sizeHint(option, index);
    }

private:
    ZVPageNumberGroupCellView* m_groups;
};

struct List {
    GeneratedRows rows;
    ZVTableView table;
    double setModelMs = 0;

    List(int count, bool variableHeights)
        : rows(count, variableHeights)
    {
        table.resize(300, 900);
        table.setItemDelegate(new ListCells(&table));
        table.setRowViewProvider([this](const QModelIndex& index) {
            auto row = std::make_unique<ZVSingleColumnRowView>();
            const QModelIndex next = rows.index(index.row() + 1, 0);
            row->setIsNextGroupRow(!next.isValid() || next.data(ZVTableView::GroupRowRole).toBool());
            return row;
        });
        if (!variableHeights)
            table.setRowHeight(24);
        table.show();
        QElapsedTimer timer;
        timer.start();
        table.setModel(&rows);
        table.doItemsLayout();
        table.viewport()->repaint();
        setModelMs = timer.nsecsElapsed() / 1e6;
        table.selectRowIndexes({3}, false);
        QApplication::processEvents();
    }
};

// Milliseconds the calling thread has spent on a CPU.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One step's wall-clock time and the part of it the main thread spent on a CPU: a step much
// longer than its CPU time was waiting for a CPU on a loaded machine, or for the painter's
// helper threads.
struct Step {
    double wallMs = 0;
    double cpuMs = 0;
};

template <class F>
Step timeStep(F work)
{
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    work();
    return Step{timer.nsecsElapsed() / 1e6, threadCpuMs() - cpuStart};
}

void report(benchmark::State& state, const std::vector<Step>& steps)
{
    std::vector<double> wall;
    double longestCpu = 0;
    Step longest;
    for (const Step& step : steps) {
        wall.push_back(step.wallMs);
        longestCpu = std::max(longestCpu, step.cpuMs);
        if (step.wallMs > longest.wallMs)
            longest = step;
    }
    state.counters["longest_ms"] = longest.wallMs;
    state.counters["longest_step_cpu_ms"] = longest.cpuMs;
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["median_ms"] = median(wall);
}

constexpr int step = 450;

void scroll(benchmark::State& state, int count, bool variableHeights)
{
    // The process's first list pays for loading fonts and styles; the timed one does not.
    {
        List warmUp(100, variableHeights);
    }
    List list(count, variableHeights);
    QScrollBar* bar = list.table.verticalScrollBar();
    std::vector<Step> steps;
    for (auto _ : state) {
        steps.push_back(timeStep([&] {
            bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + step);
            list.table.viewport()->repaint();
            QApplication::processEvents();
        }));
        state.SetIterationTime(steps.back().wallMs / 1000);
    }
    report(state, steps);
    state.counters["set_model_ms"] = list.setModelMs;
    state.counters["rows"] = count;
}

// Enough steps to go through the whole list once.
void BM_ScrollUniformRows(benchmark::State& state)
{
    scroll(state, 60000, false);
}
BENCHMARK(BM_ScrollUniformRows)->UseManualTime()->Iterations(60000 * 24 / step + 1)->Unit(benchmark::kMillisecond);

void BM_ScrollVariableRows(benchmark::State& state)
{
    scroll(state, 2415, true);
}
BENCHMARK(BM_ScrollVariableRows)->UseManualTime()->Iterations(2415 * 52 / step + 1)->Unit(benchmark::kMillisecond);

void themeSwitch(benchmark::State& state, int count, bool variableHeights)
{
    List list(count, variableHeights);
    list.table.verticalScrollBar()->setValue(list.table.verticalScrollBar()->maximum() / 2);
    int theme = 0;
    std::vector<Step> steps;
    for (auto _ : state) {
        steps.push_back(timeStep([&] {
            ZVThemeProvider::setCurrent(ZVThemeProvider::themeFor(theme++ % 5));
            list.table.viewport()->repaint();
            QApplication::processEvents();
        }));
        state.SetIterationTime(steps.back().wallMs / 1000);
    }
    report(state, steps);
}

// A switch with no list: what the switch itself costs (it also stores the theme in the settings).
void BM_ThemeSwitchAlone(benchmark::State& state)
{
    int theme = 0;
    std::vector<Step> steps;
    for (auto _ : state) {
        steps.push_back(timeStep([&] {
            ZVThemeProvider::setCurrent(ZVThemeProvider::themeFor(theme++ % 5));
            QApplication::processEvents();
        }));
        state.SetIterationTime(steps.back().wallMs / 1000);
    }
    report(state, steps);
}
BENCHMARK(BM_ThemeSwitchAlone)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ThemeSwitchUniformRows(benchmark::State& state)
{
    themeSwitch(state, 60000, false);
}
BENCHMARK(BM_ThemeSwitchUniformRows)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_ThemeSwitchVariableRows(benchmark::State& state)
{
    themeSwitch(state, 2415, true);
}
BENCHMARK(BM_ThemeSwitchVariableRows)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The machine's own noise: steps of 2 ms on the CPU and nothing else. On a loaded (or virtual)
// machine their longest wall-clock time shows how long any step may wait for a CPU.
void BM_MachineNoise(benchmark::State& state)
{
    std::vector<Step> steps;
    for (auto _ : state) {
        steps.push_back(timeStep([] {
            const double until = threadCpuMs() + 2.0;
            while (threadCpuMs() < until) {}
        }));
        state.SetIterationTime(steps.back().wallMs / 1000);
    }
    report(state, steps);
}
BENCHMARK(BM_MachineNoise)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The theme switches store the theme; not in the user's own settings.
    QTemporaryDir settings;
    UserDefaults::standard().setStorageFolder(settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
