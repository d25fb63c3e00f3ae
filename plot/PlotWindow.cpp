// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotWindow.h"

#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include "PlotLegend.h"
#include "PlotReadings.h"
#include "PlotView.h"
#include "ReadingsCsv.h"
#include "receive/ReceivedDocument.h"
#include "widgets/ContextMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window's geometry is saved under this key on every close and again when the window is
// destroyed, and the constructor restores it over the default 900×460 size.
const QString geometryKey = QStringLiteral("plotGeometry");
// The last fixed range that could be read, kept as the typed text. It is applied at start and
// offered as the answer when a fixed range is asked again.
const QString fixedRangeKey = QStringLiteral("plotFixedRange");

// "OD;DO", each with a decimal comma or point.
bool readRange(const QString &text, double &low, double &high)
{
    // "-10;40,5" splits into "-10" and "40,5". A text without exactly one semicolon, an unreadable
    // number, or a range like "5;5" where low is not below high all fail. On failure low may
    // already hold the first number, so callers use low and high only when this returns true.
    const QStringList parts = text.split(u';');
    return parts.size() == 2 && ReadingLines::readNumber(parts[0].toUtf8(), true, low)
        && ReadingLines::readNumber(parts[1].toUtf8(), true, high) && low < high;
}

} // namespace

// The members are built in their declaration order, which puts readings before plot and plot
// before entries. Each later one takes a reference to an earlier one, so reordering the header's
// declarations would hand them unbuilt objects.
PlotWindow::PlotWindow(ReceivedDocument &document, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , readings(new PlotReadings(document, this))
    , plot(new PlotView(*readings, this))
    , entries(new PlotLegend(*readings, *plot, this))
    , counts(new QLabel(this))
{
    setObjectName(QStringLiteral("PlotWindow"));
    // Closing deletes the window and its child PlotReadings with it, so every close also runs the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    plot->setObjectName(QStringLiteral("plot"));
    counts->setObjectName(QStringLiteral("plotCounts"));
    // This must come before the tool bar loop, which reads menuActions, and it already gives the
    // plot its remembered span, axis and vertical range.
    buildActions();

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("plotTools"));
    tools->setAccessibleName(QStringLiteral("Nástroje grafu"));
    // The same action objects fill the tool bar and the context menu, so checking pause in one
    // shows in the other. A button whose action has a menu opens it on the first press.
    for (QAction *action : std::as_const(menuActions)) {
        tools->addAction(action);
        if (action->menu())
            static_cast<QToolButton *>(tools->widgetForAction(action))
                ->setPopupMode(QToolButton::InstantPopup);
    }
    legendArea = new QScrollArea(this);
    legendArea->setWidget(entries);
    legendArea->setWidgetResizable(true);
    legendArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same 200 is the lower bound that showCounts keeps as the legend grows.
    legendArea->setMinimumWidth(200);
    auto *middle = new QHBoxLayout;
    middle->addWidget(plot, 1);
    middle->addWidget(legendArea);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(tools);
    layout->addLayout(middle, 1);
    layout->addWidget(counts);

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        showMenuWithActions(new QMenu, menuActions, plot->mapToGlobal(at));
    });
    connect(plot, &PlotView::frame, this, &PlotWindow::showCounts);
    connect(readings, &PlotReadings::progressed, this, &PlotWindow::showCounts);
    resize(900, 460);
    // On the first run nothing is stored, so restoreGeometry fails and the resize above stands.
    restoreGeometry(rememberedSettings().value(geometryKey).toByteArray());
    showPortMode(QString());
    showCounts();
}

// Also when the program ends with the window open.
PlotWindow::~PlotWindow()
{
    rememberedSettings().setValue(geometryKey, saveGeometry());
}

void PlotWindow::buildActions()
{
    // The pause action and the view follow each other both ways: a toggle pauses the view, and a
    // pause the view makes itself (panning or zooming) checks the action. setChecked with an
    // unchanged state emits no toggled, so this does not loop.
    pause = new QAction(QStringLiteral("Pozastavit"), this);
    pause->setCheckable(true);
    connect(pause, &QAction::toggled, plot, &PlotView::setPaused);
    connect(plot, &PlotView::pausedChanged, pause, &QAction::setChecked);

    // The values are spans in milliseconds, so 10 s is 10000; 0 shows everything.
    QMenu *span = rememberedOneOf(QStringLiteral("Rozsah"), QStringLiteral("plotSpan"),
        {{QStringLiteral("10 s"), 10000}, {QStringLiteral("1 min"), 60000},
            {QStringLiteral("10 min"), 600000}, {QStringLiteral("1 h"), 3600000},
            {QStringLiteral("vše"), 0}},
        10000, this, [this](const QVariant &value) { plot->setSpan(value.toLongLong()); });
    QMenu *horizontal = rememberedOneOf(QStringLiteral("Vodorovná osa"), QStringLiteral("plotAxis"),
        {{QStringLiteral("čas"), QStringLiteral("time")},
            {QStringLiteral("pořadí"), QStringLiteral("number")}},
        QStringLiteral("time"), this, [this](const QVariant &value) {
            plot->setAxis(
                value.toString() == u"number" ? PlotView::Axis::Number : PlotView::Axis::Time);
        });
    QMenu *vertical = rememberedOneOf(QStringLiteral("Svislá osa"), QStringLiteral("plotVertical"),
        {{QStringLiteral("automaticky"), QStringLiteral("automatic")},
            {QStringLiteral("od nuly"), QStringLiteral("zero")},
            {QStringLiteral("pevně…"), QStringLiteral("fixed")}},
        QStringLiteral("automatic"), this,
        [this](const QVariant &value) { chooseVertical(value); });

    // The remembered choices are pushed to the plot directly here. A stored "fixed" whose range
    // cannot be read matches neither branch below, so the view keeps its default, Automatic.
    const QSettings settings = rememberedSettings();
    plot->setSpan(settings.value(QStringLiteral("plotSpan"), 10000).toLongLong());
    plot->setAxis(settings.value(QStringLiteral("plotAxis")).toString() == u"number"
            ? PlotView::Axis::Number
            : PlotView::Axis::Time);
    double low = 0, high = 0;
    if (settings.value(QStringLiteral("plotVertical")).toString() == u"fixed"
        && readRange(settings.value(fixedRangeKey).toString(), low, high))
        plot->setVertical(PlotView::Vertical::Fixed, low, high);
    else if (settings.value(QStringLiteral("plotVertical")).toString() == u"zero")
        plot->setVertical(PlotView::Vertical::FromZero);

    auto *picture = new QAction(QStringLiteral("Uložit obrázek…"), this);
    connect(picture, &QAction::triggered, this, &PlotWindow::savePicture);
    auto *values = new QAction(QStringLiteral("Uložit hodnoty…"), this);
    connect(values, &QAction::triggered, this, &PlotWindow::saveValues);
    // This order is the order of the tool bar buttons and of the context menu.
    menuActions = {pause, span->menuAction(), horizontal->menuAction(), vertical->menuAction(),
        picture, values};
}

// A fixed range is asked each time it is chosen; one that cannot be read
// leaves the axis as it was.
void PlotWindow::chooseVertical(const QVariant &choice)
{
    if (choice.toString() == u"automatic")
        return plot->setVertical(PlotView::Vertical::Automatic);
    if (choice.toString() == u"zero")
        return plot->setVertical(PlotView::Vertical::FromZero);
    // An empty answer, including a cancelled dialog, returns below and leaves both the axis and
    // the stored range unchanged.
    const QString given = askText(this, QStringLiteral("Pevný rozsah svislé osy"),
        QStringLiteral("Od;do (například -10;40,5):"),
        rememberedSettings().value(fixedRangeKey, QStringLiteral("0;100")).toString());
    double low = 0, high = 0;
    if (given.isEmpty())
        return;
    if (!readRange(given, low, high))
        return showMessageBox(this, QStringLiteral("Rozsah nelze přečíst"),
            QStringLiteral("„%1“ není rozsah: napište dvě čísla oddělená středníkem, menší první.")
                .arg(given));
    // The text is stored only once it reads as a range, so the next dialog opens with the last
    // good one.
    rememberedSettings().setValue(fixedRangeKey, given);
    plot->setVertical(PlotView::Vertical::Fixed, low, high);
}

void PlotWindow::showPortMode(const QString &mode)
{
    setWindowTitle(mode.isEmpty() ? QStringLiteral("Graf") : QStringLiteral("Graf – ") + mode);
}

void PlotWindow::showCounts()
{
    // The progress part is shown only while progress is under 100, that is while data received
    // before the window opened is still being read.
    QString text = QStringLiteral("nečíselné řádky: %1").arg(readings->summary().otherLines());
    if (readings->progress() < 100)
        text += QStringLiteral(" · čtu dříve přijatá data: %1 %").arg(readings->progress());
    // This runs once a frame and on each progress step, so the text is set only when it changed,
    // sparing the label needless updates.
    if (counts->text() != text)
        counts->setText(text);
    // the legend as wide as its longest entry, up to half the window
    legendArea->setMinimumWidth(std::min(width() / 2,
        std::max(200,
            entries->sizeHint().width() + legendArea->verticalScrollBar()->sizeHint().width())));
}

void PlotWindow::savePicture()
{
    const QString name = askFileName(this, QStringLiteral("Uložit obrázek grafu"),
        QDir::current().filePath(QStringLiteral("graf.png")), FileUse::Write);
    if (name.isEmpty())
        return;
    // grab renders the plot widget as it is drawn now, cursor included, into the picture.
    if (!plot->grab().save(name, "PNG"))
        showMessageBox(this, QStringLiteral("Obrázek nelze uložit"),
            QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(name)));
}

// The rows of the span shown; a long span takes a while, which the cursor
// says.
void PlotWindow::saveValues()
{
    const QString name = askFileName(this, QStringLiteral("Uložit hodnoty grafu"),
        QDir::current().filePath(QStringLiteral("graf.csv")), FileUse::Write);
    if (name.isEmpty())
        return;
    // The rows are fixed here, before any writing starts.
    const auto [from, to] = plot->rowsShown();
    // The wait cursor is restored whether or not the save succeeded.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // CSV write or commit therefore leaves any existing file as it was.
    QSaveFile file(name);
    // The chain stops at the first failure, and errorString describes that failure in the message.
    const bool saved = file.open(QIODevice::WriteOnly)
        && writeReadingsCsv(readings->summary(), readings->document().text(), from, to, file)
        && file.commit();
    QApplication::restoreOverrideCursor();
    if (!saved)
        showMessageBox(this, QStringLiteral("Hodnoty nelze uložit"),
            QStringLiteral("Soubor %1 nelze zapsat: %2.")
                .arg(QDir::toNativeSeparators(name), file.errorString()));
}

void PlotWindow::closeEvent(QCloseEvent *event)
{
    // The geometry is saved here while the window still exists; the destructor saves it again,
    // which also covers an exit with the window open.
    rememberedSettings().setValue(geometryKey, saveGeometry());
    QWidget::closeEvent(event);
}
