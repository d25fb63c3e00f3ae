// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotView.h"

#include "PlotReadings.h"
#include "receive/ReceivedDocument.h"

#include <QAccessible>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// leftMargin holds the value labels, which are drawn right-aligned in leftMargin - 4 pixels;
// bottomMargin holds the row or time labels.
constexpr int leftMargin = 64;
constexpr int bottomMargin = 22;

QString timeOfDay(qint64 milliseconds)
{
    // This is local time with milliseconds, used in the cursor's reading.
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// A step of 1, 2 or 5 times a power of ten near range / count.
double niceStep(double range, int count)
{
    const double raw = range / std::max(1, count);
    // power is the largest power of ten not above raw. With range 37 over 4 ticks, raw is 9.25 and
    // power 1; 1, 2 and 5 are too small, so the step is 10. With range 130, raw is 32.5 and the
    // step 50.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double multiple : {1.0, 2.0, 5.0})
        if (multiple * power >= raw)
            return multiple * power;
    return 10 * power;
}

QString tickLabel(double value, double step)
{
    // The step's tenths exponent sets the decimals: step 0.05 gives 2, and step 5 gives 0. The
    // decimal point is written as a comma.
    const int decimals = std::max(0, int(-std::floor(std::log10(step))));
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

} // namespace

PlotView::PlotView(PlotReadings &plotted, QWidget *parent)
    : QWidget(parent)
    , readings(plotted)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 120);
    setAccessibleName(QStringLiteral("Graf"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The single-shot timer is only started when idle, so a burst of changes within one interval
    // yields one frame.
    frameTimer.setSingleShot(true);
    frameTimer.setInterval(1000 / framesPerSecond);
    connect(&frameTimer, &QTimer::timeout, this, &PlotView::showFrame);
    connect(&readings, &PlotReadings::changed, this, &PlotView::scheduleFrame);
    connect(&readings, &PlotReadings::cleared, this, &PlotView::clear);
}

void PlotView::scheduleFrame()
{
    if (!frameTimer.isActive())
        frameTimer.start();
}

void PlotView::showFrame()
{
    // While paused, the cursor's reading is renewed each frame; while live, it is renewed only
    // when the cursor moves.
    if (cursor >= 0 && !live)
        readCursor();
    update();
    // frame drives the legend's refresh.
    emit frame();
}

void PlotView::clear()
{
    sharedBlocks.clear();
    hidden.clear();
    cursor = -1;
    cursorReading.clear();
    setAccessibleDescription(QString());
    returnToLiveEdge();
}

void PlotView::setAxis(Axis axis)
{
    horizontal = axis;
    returnToLiveEdge();
}

void PlotView::setSpan(qint64 milliseconds)
{
    span = milliseconds;
    zoomedWidth = 0;
    if (!live)
        heldEnd = window().end;
    scheduleFrame();
}

void PlotView::setPaused(bool paused)
{
    // Asking for the state already in force changes nothing and emits nothing.
    if (paused == !live)
        return;
    if (paused)
        holdAt(window());
    else
        live = true;
    emit pausedChanged(paused);
    scheduleFrame();
}

void PlotView::returnToLiveEdge()
{
    zoomedWidth = 0;
    if (!live) {
        live = true;
        emit pausedChanged(false);
    }
    scheduleFrame();
}

void PlotView::setVertical(Vertical how, double low, double high)
{
    vertical = how;
    fixedLow = std::min(low, high);
    fixedHigh = std::max(low, high);
    scheduleFrame();
}

void PlotView::setChannelShown(int channel, bool shown)
{
    if (size_t(channel) >= hidden.size())
        hidden.resize(size_t(channel) + 1, false);
    hidden[size_t(channel)] = !shown;
    scheduleFrame();
}

bool PlotView::isChannelShown(int channel) const
{
    return size_t(channel) >= hidden.size() || !hidden[size_t(channel)];
}

// The receive box's terminal colours that differ most in hue, as it
// chooses them for a light or a dark base.
QColor PlotView::colourOf(int channel) const
{
    static constexpr QRgb onLight[]
        = {0x1E4FC8, 0xB21818, 0x18790F, 0x9B239B, 0x0F7480, 0x7A5E00, 0x000000, 0x5E5E5E};
    static constexpr QRgb onDark[]
        = {0x70A0FF, 0xF05050, 0x4CC94C, 0xE070E0, 0x40D0D0, 0xE0C040, 0xFFFFFF, 0xA0A0A0};
    const bool darkBase = palette().color(QPalette::Base).lightness() < 128;
    // Channels cycle through the eight colours, so channel 9 takes the colour of channel 1.
    const size_t index = size_t(channel) % std::size(onLight);
    return QColor::fromRgb(darkBase ? onDark[index] : onLight[index]);
}

QRect PlotView::plotArea() const
{
    return rect().adjusted(leftMargin, 8, -8, -bottomMargin);
}

PlotView::Window PlotView::window() const
{
    const ReadingSummary &summary = readings.summary();
    const qsizetype rows = summary.rows();
    const qint64 lastTime = rows > 0 ? summary.rowTime(rows - 1) : 0;
    const double first = horizontal == Axis::Number ? 0.0 : rows > 0 ? summary.rowTime(0) : 0.0;
    // On the time axis the end is one past the newest row's time, so that row falls inside the
    // window.
    const double last = horizontal == Axis::Number ? double(rows) : double(lastTime + 1);
    double width = zoomedWidth;
    // A zoom width comes first. Span 0 shows everything, with at least 1. On the time axis the
    // span is the width in milliseconds. Otherwise the width is the rows that arrived within the
    // last span milliseconds, with at least 10: for a span of 5000, the rows since the first one
    // at or after the newest time minus 4999.
    if (width <= 0 && span == 0)
        width = std::max(1.0, last - first);
    else if (width <= 0 && horizontal == Axis::Time)
        width = double(span);
    else if (width <= 0)
        width = std::max(10.0, double(rows - summary.rowAtTime(lastTime - span + 1)));
    // A live window ends at the newest row; a paused one ends at heldEnd.
    const double end = live ? last : heldEnd;
    return {end - width, end};
}

std::vector<qsizetype> PlotView::columnBounds(const Window &shown, int columns) const
{
    const ReadingSummary &summary = readings.summary();
    if (horizontal == Axis::Time)
        return PlotColumns::boundsByTime(
            summary, qint64(std::floor(shown.start)), qint64(std::ceil(shown.end)), columns);
    std::vector<qsizetype> bounds = PlotColumns::boundsByNumber(
        qsizetype(std::floor(shown.start)), qsizetype(std::ceil(shown.end)), columns);
    // The window may reach before row 0 or past the last row, so the number-axis bounds are
    // clamped to the rows that exist.
    for (qsizetype &bound : bounds)
        bound = std::clamp<qsizetype>(bound, 0, summary.rows());
    return bounds;
}

// Exactly the rows of the span, not the columns' bounds, which start at
// blocks over long spans.
std::pair<qsizetype, qsizetype> PlotView::rowsShown() const
{
    const ReadingSummary &summary = readings.summary();
    const Window shown = window();
    if (horizontal == Axis::Time)
        return {summary.rowAtTime(qint64(std::floor(shown.start))),
            summary.rowAtTime(qint64(std::ceil(shown.end)))};
    const auto row
        = [&](double at) { return std::clamp<qsizetype>(qsizetype(at), 0, summary.rows()); };
    return {row(std::floor(shown.start)), row(std::ceil(shown.end))};
}

void PlotView::holdAt(const Window &shown)
{
    const bool wasLive = live;
    live = false;
    heldEnd = shown.end;
    // The width is stored as a zoom so that window() reproduces exactly this window while paused.
    zoomedWidth = shown.end - shown.start;
    if (wasLive)
        emit pausedChanged(true);
    scheduleFrame();
}

std::pair<double, double> PlotView::verticalRange(
    const std::vector<std::vector<PlotColumns::Extremes>> &columns) const
{
    if (vertical == Vertical::Fixed)
        return {fixedLow, fixedHigh > fixedLow ? fixedHigh : fixedLow + 1};
    double low = NAN, high = NAN;
    for (size_t channel = 0; channel < columns.size(); ++channel) {
        if (!isChannelShown(int(channel)))
            continue;
        for (const PlotColumns::Extremes &column : columns[channel]) {
            if (std::isnan(column.low))
                continue;
            low = std::isnan(low) ? column.low : std::min<double>(low, column.low);
            high = std::isnan(high) ? column.high : std::max<double>(high, column.high);
        }
    }
    // With no shown reading at all, the range defaults to 0..1.
    if (std::isnan(low))
        return {0, 1};
    if (vertical == Vertical::FromZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    // A flat range gets a margin of a tenth of its value, at least 1: all values 50 give 45..55,
    // and all values 0 give -1..1.
    if (high - low < 1e-300) {
        const double margin = std::max(1.0, std::abs(high) / 10);
        return {low - margin, high + margin};
    }
    const double margin = (high - low) / 20;
    // Otherwise a twentieth of the range is added on each side, except that a FromZero range
    // starting at 0 keeps 0 at the bottom: 0..100 becomes 0..105.
    return {low - (vertical == Vertical::FromZero && low == 0 ? 0 : margin), high + margin};
}

void PlotView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = plotArea();
    if (area.width() < 2 || area.height() < 2)
        return;
    const ReadingSummary &summary = readings.summary();
    const Window shown = window();
    // There is one column per pixel of the plot area's width.
    const std::vector<qsizetype> bounds = columnBounds(shown, area.width());
    const auto columns
        = PlotColumns::extremes(summary, readings.document().text(), bounds, sharedBlocks);
    const auto [low, high] = verticalRange(columns);
    drawAxes(painter, area, shown, low, high);
    painter.setClipRect(area);
    const auto y = [&](double value) {
        // The low value maps to the bottom row of pixels and the high value to the top one, over
        // height - 1 pixels.
        return area.bottom() - (value - low) / (high - low) * (area.height() - 1);
    };
    for (size_t channel = 0; channel < columns.size(); ++channel) {
        if (!isChannelShown(int(channel)))
            continue;
        QList<QLineF> lines;
        float lastLow = NAN, lastHigh = NAN;
        for (size_t column = 0; column < columns[channel].size(); ++column) {
            const PlotColumns::Extremes extremes = columns[channel][column];
            if (std::isnan(extremes.low))
                continue;
            // joined to the column before, so a curve is one trace
            const float from
                = std::isnan(lastHigh) ? extremes.low : std::min(extremes.low, lastHigh);
            const float to = std::isnan(lastLow) ? extremes.high : std::max(extremes.high, lastLow);
            const double x = area.left() + double(column) + 0.5;
            // The half pixel added at each end lets a column whose low equals its high still draw
            // a visible dot.
            lines.append(QLineF(x, y(from) + 0.5, x, y(to) - 0.5));
            lastLow = extremes.low;
            lastHigh = extremes.high;
        }
        painter.setPen(QPen(colourOf(int(channel)), 1.5));
        painter.drawLines(lines);
    }
    if (cursor >= 0) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
        painter.drawLine(area.left() + cursor, area.top(), area.left() + cursor, area.bottom());
    }
    if (summary.rows() == 0) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Zatím žádná čísla"));
    }
}

void PlotView::drawAxes(
    QPainter &painter, const QRect &area, const Window &shown, double low, double high)
{
    const QColor text = palette().color(QPalette::Text);
    QColor grid = palette().color(QPalette::Mid);
    painter.setPen(text);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    const QFontMetrics metrics = fontMetrics();
    // There is about one value tick per 40 pixels, at least 2. Ticks start at the first multiple
    // of the step at or above low.
    const double yStep = niceStep(high - low, std::max(2, area.height() / 40));
    for (double tick = std::ceil(low / yStep) * yStep; tick <= high; tick += yStep) {
        const int y = int(area.bottom() - (tick - low) / (high - low) * (area.height() - 1));
        painter.setPen(grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(text);
        painter.drawText(QRect(0, y - metrics.height() / 2, leftMargin - 4, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter,
            tickLabel(std::abs(tick) < yStep / 2 ? 0 : tick, yStep));
    }
    const double width = shown.end - shown.start;
    const int labels = std::max(1, area.width() / 110);
    double xStep = niceStep(width, labels);
    if (horizontal == Axis::Time) {
        // On the time axis the step is the first whole clock step, from 1 s to 24 h in
        // milliseconds, that fits at least width / labels per label; past 24 h, niceStep's value
        // stays.
        for (const double step : {1e3, 2e3, 5e3, 1e4, 15e3, 3e4, 6e4, 12e4, 3e5, 6e5, 9e5, 18e5,
                 36e5, 72e5, 108e5, 216e5, 432e5, 864e5})
            if (step >= width / labels) {
                xStep = step;
                break;
            }
    }
    // The step is at least one row or one millisecond.
    xStep = std::max(xStep, 1.0);
    const int utcOffset
        = horizontal == Axis::Time ? QDateTime::currentDateTime().offsetFromUtc() * 1000 : 0;
    // The UTC offset is added before rounding and taken away after, so that steps such as an hour
    // land on local whole hours. The offset used is the current one for every tick.
    for (double tick = std::ceil((shown.start + utcOffset) / xStep) * xStep - utcOffset;
         tick <= shown.end; tick += xStep) {
        const int x = int(area.left() + (tick - shown.start) / width * (area.width() - 1));
        painter.setPen(grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(text);
        const QString label = horizontal == Axis::Time
            ? QDateTime::fromMSecsSinceEpoch(qint64(tick)).toString(QStringLiteral("HH:mm:ss"))
            : QString::number(qint64(tick));
        painter.drawText(
            QRect(x - 60, area.bottom() + 2, 120, bottomMargin - 2), Qt::AlignCenter, label);
    }
}

void PlotView::keyPressEvent(QKeyEvent *event)
{
    // Shift moves the cursor ten columns at a time.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    const int last = plotArea().width() - 1;
    switch (event->key()) { // the cursor starts at the newest end
    case Qt::Key_Left:
        // With no cursor yet, Left or Right places it at the newest column; moveCursor clamps
        // Right at the last column.
        moveCursor(cursor < 0 ? last : std::max(0, cursor - step));
        return;
    case Qt::Key_Right:
        moveCursor(cursor < 0 ? last : cursor + step);
        return;
    case Qt::Key_Home:
        moveCursor(0);
        return;
    case Qt::Key_End:
        moveCursor(plotArea().width() - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PlotView::moveCursor(int column)
{
    cursor = std::clamp(column, 0, std::max(0, plotArea().width() - 1));
    readCursor();
    update();
}

// The newest row in the cursor's column or, in a column without one, the
// newest shown before it: every channel that has a value in it.
void PlotView::readCursor()
{
    const ReadingSummary &summary = readings.summary();
    const Window shown = window();
    const int columns = std::max(1, plotArea().width());
    const std::vector<qsizetype> bounds = columnBounds(shown, columns);
    // to is the end of the cursor's column, so row to - 1 is the newest row at or before that
    // column's end.
    const qsizetype to = bounds[size_t(cursor) + 1];
    QString reading;
    // When no row lies in or before the window's first column, the reading gives the column's
    // middle time or its row number counted from 1.
    if (to <= bounds.front()) {
        const double at = shown.start + (cursor + 0.5) * (shown.end - shown.start) / columns;
        reading = horizontal == Axis::Time
            ? QStringLiteral("%1: žádné čtení").arg(timeOfDay(qint64(at)))
            : QStringLiteral("řádek %1: žádné čtení").arg(qint64(at) + 1);
    }
    summary.readRows(readings.document().text(), to - 1, to,
        [&](qsizetype row, qint64 time, const std::vector<ChannelValue> &values) {
            QStringList entries;
            for (const ChannelValue &value : values)
                entries << summary.names()[value.channel] + QStringLiteral(": ")
                        + writtenNumber(value.value);
            reading = QStringLiteral("řádek %1, %2: %3")
                          .arg(row + 1)
                          .arg(timeOfDay(time), entries.join(QStringLiteral("; ")));
        });
    // The accessible description and its event change only when the reading's text does.
    if (reading == cursorReading)
        return;
    cursorReading = reading;
    setAccessibleDescription(reading);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void PlotView::wheelEvent(QWheelEvent *event)
{
    const QRect area = plotArea();
    const Window shown = window();
    const double width = shown.end - shown.start;
    // Each wheel notch of 120 units scales the width by 0.8 forward or by 1.25 backward, down to
    // 10 ms or 4 rows.
    const double factor = std::pow(0.8, event->angleDelta().y() / 120.0);
    const double smallest = horizontal == Axis::Time ? 10.0 : 4.0;
    const double zoomed = std::max(smallest, width * factor);
    // Live zoom changes only the width and keeps the newest row at the right edge.
    if (live) {
        zoomedWidth = zoomed;
        scheduleFrame();
    } else {
        // Paused zoom keeps the point under the mouse fixed. Width 1000 from 0 with the mouse at a
        // quarter gives an anchor of 250; zooming to 800 yields 50..850.
        const double share = std::clamp(
            (event->position().x() - area.left()) / std::max(1, area.width()), 0.0, 1.0);
        const double anchor = shown.start + share * width;
        holdAt({anchor - share * zoomed, anchor + (1 - share) * zoomed});
    }
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent *event)
{
    dragFrom = event->position().toPoint();
    // The drag is measured from the press point and the window at that moment.
    dragWindow = window();
    setFocus(Qt::MouseFocusReason);
}

void PlotView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double width = dragWindow.end - dragWindow.start;
    // Dragging right shows earlier readings: 50 pixels across a 500-pixel area over a width of
    // 1000 shifts the window by -100.
    const double shift
        = -(event->position().x() - dragFrom.x()) * width / std::max(1, plotArea().width());
    // Any drag pauses the view through holdAt.
    holdAt({dragWindow.start + shift, dragWindow.end + shift});
}

void PlotView::mouseDoubleClickEvent(QMouseEvent *)
{
    // A double click brings back the live view at its default width.
    returnToLiveEdge();
}
