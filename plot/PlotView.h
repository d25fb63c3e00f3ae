// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The plot of the readings: each channel's least and greatest value in
// each pixel column, drawn by hand from the summary (PlotColumns), at most
// framesPerSecond times a second however fast readings arrive.
//
// The horizontal axis is the rows' arrival time or their number; the span
// shown ends at the newest row (the live edge) until it is paused, panned
// or zoomed, and a double-click returns it there. Left and Right move a
// cursor along it, whose readings the view's accessible description says.
#pragma once

#include "PlotColumns.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class PlotReadings;

class PlotView : public QWidget {
    Q_OBJECT

public:
    static constexpr int framesPerSecond = 30;
    enum class Axis { Time, Number };
    enum class Vertical { Automatic, FromZero, Fixed };

    explicit PlotView(PlotReadings &readings, QWidget *parent = nullptr);

    void setAxis(Axis axis);
    Axis axis() const { return horizontal; }
    // The span shown, in milliseconds; 0: all of it. Along row numbers, the
    // rows that arrived in that time.
    void setSpan(qint64 milliseconds);
    void setPaused(bool paused);
    bool isPaused() const { return !live; }
    void returnToLiveEdge();
    void setVertical(Vertical vertical, double low = 0, double high = 0);

    void setChannelShown(int channel, bool shown);
    bool isChannelShown(int channel) const;
    // A channel's colour on this palette, standing out from the base as
    // much as the receive box's text colours do.
    QColor colourOf(int channel) const;

    // The rows in the span shown, from..to.
    std::pair<qsizetype, qsizetype> rowsShown() const;
    // What the cursor reads, in the legend's form; empty without a cursor.
    QString cursorText() const { return cursorReading; }
    int cursorColumn() const { return cursor; }

signals:
    void pausedChanged(bool paused);
    // Once a frame: readings arrived or the view changed.
    void frame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct Window {
        double start;
        double end;
    };
    void scheduleFrame();
    void showFrame();
    void clear();
    QRect plotArea() const;
    Window window() const;
    std::vector<qsizetype> columnBounds(const Window &shown, int columns) const;
    void holdAt(const Window &shown);
    void moveCursor(int column);
    void readCursor();
    std::pair<double, double> verticalRange(
        const std::vector<std::vector<PlotColumns::Extremes>> &columns) const;
    void drawAxes(
        QPainter &painter, const QRect &area, const Window &shown, double low, double high);

    PlotReadings &readings;
    Axis horizontal = Axis::Time;
    qint64 span = 10000;
    bool live = true;
    double heldEnd = 0; // where the span ends while not live
    double zoomedWidth = 0; // 0: the span's
    Vertical vertical = Vertical::Automatic;
    double fixedLow = 0;
    double fixedHigh = 1;
    std::vector<bool> hidden;
    int cursor = -1;
    QString cursorReading;
    QPoint dragFrom;
    Window dragWindow{0, 0};
    QTimer frameTimer;
    PlotColumns::SharedBlocks sharedBlocks;
};
