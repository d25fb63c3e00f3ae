// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The plot of the received readings, in a window of its own that the
// receive box's menu opens; the terminal only opens it and tells it the
// port's mode string.
#include "Terminal.h"

#include "plot/PlotWindow.h"
#include "port/PortControl.h"

void Terminal::openPlot()
{
    if (!plotWindow) {
        plotWindow = new PlotWindow(*received, this);
        plotWindow->showPortMode(port->openMode());
        connect(port, &PortControl::openModeChanged, plotWindow, &PlotWindow::showPortMode);
    }
    plotWindow->show();
    plotWindow->raise();
    plotWindow->activateWindow();
}
