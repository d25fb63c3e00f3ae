// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotLegend.h"

#include "PlotReadings.h"
#include "PlotView.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

PlotLegend::PlotLegend(PlotReadings &plotted, PlotView &plot, QWidget *parent)
    : QWidget(parent)
    , readings(plotted)
    , view(plot)
    , entries(new QVBoxLayout(this))
{
    setAccessibleName(QStringLiteral("Legenda"));
    entries->setContentsMargins(2, 2, 2, 2);
    entries->setSpacing(0);
    // The stretch stays last, so buttons inserted before it stack at the top.
    entries->addStretch();
    // The legend refreshes once per plot frame, not on every reading.
    connect(&view, &PlotView::frame, this, &PlotLegend::refresh);
    connect(&readings, &PlotReadings::cleared, this, &PlotLegend::clear);
    refresh();
}

QString PlotLegend::entry(
    const QString &name, double last, double least, double greatest, qsizetype count)
{
    // The count goes through a second arg, since the multi-argument arg takes only strings.
    return QStringLiteral("%1: %2 (min %3, max %4, počet %5)")
        .arg(name, writtenNumber(last), writtenNumber(least), writtenNumber(greatest))
        .arg(count);
}

QToolButton *PlotLegend::button(int channel) const
{
    // This returns null for a channel that is out of range, including a negative one through the
    // size_t cast, and for one whose slot is still empty because it has had no reading yet.
    return size_t(channel) < buttons.size() ? buttons[size_t(channel)] : nullptr;
}

void PlotLegend::refresh()
{
    const ReadingSummary &summary = readings.summary();
    for (int channel = 0; channel < summary.channelCount(); ++channel) {
        const ReadingSummary::Channel &values = summary.channel(channel);
        // A channel without readings gets no button. If channel 2 reads first, the vector grows to
        // 3 and slots 0 and 1 stay null until their channels read.
        if (values.count == 0)
            continue;
        if (size_t(channel) >= buttons.size())
            buttons.resize(size_t(channel) + 1, nullptr);
        QToolButton *&shown = buttons[size_t(channel)];
        if (!shown) {
            shown = new QToolButton(this);
            shown->setObjectName(QStringLiteral("legend%1").arg(channel));
            shown->setCheckable(true);
            // The check state is taken from the view once, when the button is made; afterwards
            // toggling the button drives the view.
            shown->setChecked(view.isChannelShown(channel));
            shown->setAutoRaise(true);
            shown->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            shown->setToolTip(QStringLiteral("Kliknutím křivku skryjete nebo ukážete"));
            QPixmap swatch(12, 12);
            swatch.fill(view.colourOf(channel));
            shown->setIcon(swatch);
            connect(shown, &QToolButton::toggled, this,
                [this, channel](bool on) { view.setChannelShown(channel, on); });
            // Inserting at count() - 1 places the button just before the stretch.
            entries->insertWidget(entries->count() - 1, shown);
        }
        const QString text = entry(
            summary.names()[channel], values.last, values.least, values.greatest, values.count);
        // Only a changed entry is set, so an unchanged one does not reset its text and accessible
        // name every frame.
        if (shown->text() != text) {
            shown->setText(text);
            shown->setAccessibleName(text);
        }
    }
}

void PlotLegend::clear()
{
    // The next refresh recreates buttons as channels get readings again.
    for (QToolButton *shown : buttons)
        delete shown;
    buttons.clear();
}
