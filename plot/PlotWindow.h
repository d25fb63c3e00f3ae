// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The plot's window, beside the terminal: the plot, its legend, how many
// lines were no readings, and one set of actions in a small tool bar and
// in the plot's context menu (pause, span, the two axes, and saving a
// picture or the values). Its geometry and choices are remembered; closing
// it frees its summary and changes nothing else.
#pragma once

#include <QWidget>

class PlotLegend;
class PlotReadings;
class PlotView;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class ReceivedDocument;

class PlotWindow : public QWidget {
    Q_OBJECT

public:
    PlotWindow(ReceivedDocument &document, QWidget *parent = nullptr);
    ~PlotWindow() override;

    // "Graf – MODE", or "Graf" while no port is open (an empty mode).
    void showPortMode(const QString &mode);

    PlotView *view() const { return plot; }
    PlotLegend *legend() const { return entries; }

    void savePicture(); // "Uložit obrázek…"
    void saveValues(); // "Uložit hodnoty…"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void chooseVertical(const QVariant &choice);
    void showCounts();

    PlotReadings *readings;
    PlotView *plot;
    PlotLegend *entries;
    QLabel *counts;
    QScrollArea *legendArea;
    QAction *pause = nullptr;
    QList<QAction *> menuActions;
};
