// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The plot's legend as text: a checkable button for each channel that has
// had a reading, reading "NAME: LAST (min MIN, max MAX, počet N)" in its
// colour; unchecking it hides the channel. Each button's accessible name
// is its whole entry, so a screen reader reads the legend as it shows.
#pragma once

#include <QWidget>

class PlotReadings;
class PlotView;
class QToolButton;
class QVBoxLayout;

class PlotLegend : public QWidget {
    Q_OBJECT

public:
    PlotLegend(PlotReadings &readings, PlotView &view, QWidget *parent = nullptr);

    // The entry of a channel as the legend writes it.
    static QString entry(
        const QString &name, double last, double least, double greatest, qsizetype count);
    QToolButton *button(int channel) const;

private:
    void refresh();
    void clear();

    PlotReadings &readings;
    PlotView &view;
    QVBoxLayout *entries;
    std::vector<QToolButton *> buttons;
};
