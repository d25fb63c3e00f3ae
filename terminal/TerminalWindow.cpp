// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Building the window: its controls come from one table that can be held
// against the design, in twips and points.
#include "Terminal.h"

#include "ModeBox.h"
#include "ReconnectWatch.h"
#include "Recording.h"
#include "Replying.h"
#include "Saves.h"
#include "Scripting.h"
#include "SendBox.h"
#include "StatusLine.h"
#include "Transferring.h"
#include "Watching.h"

#include "line/SerialLine.h"
#include "receive/Arrivals.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"
#include "text/CodePage.h"
#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace {

enum class Kind { Button, CheckBox, Label, ModeBox, StatusBox, SendBox, ReceiveBox };

enum Property { None = 0, ReadOnly = 1 };

using Handler = void (Terminal::*)();

struct Control {
    const char *name;
    Kind kind;
    const char *caption; // UTF-8
    int left, top, width, height; // twips
    double fontPoints; // 0: the platform's default font family at 8.25 pt
    int tabIndex;
    int properties;
    Terminal::ControlMember member; // where the window keeps it; a label: the box it names
    Handler handler; // a button's or check box's Click
    // UTF-8; screen readers give it as the control's description. The
    // status line's is its own whole text.
    const char *tooltip;
};

constexpr int clientWidth = 7995;
constexpr int clientHeight = 7260;
constexpr int designLeft = 2085;
constexpr int designTop = 1020;

// Geometry is laid out in device-independent pixels at 15 twips a pixel,
// so HiDPI scaling keeps the proportions.
constexpr int pixels(int twips)
{
    return twips / 15;
}

// Fonts are sized in pixels at 96 dots per inch, so that text and geometry
// scale together whatever DPI the display reports. A control without a font
// of its own keeps the platform's family at the size the design assumed.
QFont designFont(double points)
{
    QFont font = points > 0 ? QFont(QStringLiteral("Arial")) : QFont();
    font.setWeight(QFont::Normal);
    font.setPixelSize(qRound((points > 0 ? points : 8.25) * 96 / 72));
    return font;
}

// Labels and check boxes grow to the right where their caption is wider
// than the design allowed for it, so no caption is cut off.
void widenToCaption(QWidget *control)
{
    control->resize(std::max(control->width(), control->sizeHint().width()), control->height());
}

// A push button whose caption wraps word by word, centred, when it is
// wider than the button; QPushButton itself never wraps. Enter clicks it as
// Space does, as the keyboard user of a window with a tab order expects;
// QPushButton takes Enter only as a dialog's default button.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.drawItemText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap,
            palette(), isEnabled(), text(), QPalette::ButtonText);
    }
};

QWidget *createControl(const Control &control, QWidget *window, ReceivedDocument &received)
{
    const QString caption = QString::fromUtf8(control.caption);
    const bool readOnly = control.properties & ReadOnly;
    switch (control.kind) {
    case Kind::Button:
        return new WrappingButton(caption, window);
    case Kind::CheckBox:
        return new QCheckBox(caption, window);
    case Kind::Label:
        return new QLabel(caption, window);
    case Kind::ModeBox:
        return new ModeBox(caption, window);
    case Kind::StatusBox: {
        auto *box = new StatusLine(window);
        box->setReadOnly(readOnly);
        return box;
    }
    case Kind::SendBox: {
        auto *box = new SendBox(window);
        box->setPlainText(caption);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setTabChangesFocus(true);
        return box;
    }
    case Kind::ReceiveBox:
        return new ReceiveView(received, window);
    }
    Q_UNREACHABLE();
}

// A check box's Click runs on every change of its state, also one made by
// a handler, and not when it is set to the state it already has.
auto clickSignal(Kind kind)
{
    return kind == Kind::CheckBox ? &QAbstractButton::toggled : &QAbstractButton::clicked;
}

} // namespace

// The controls in the order the window declares them. Only this table names
// them: the window keeps those it uses in the members given here, and each
// Click goes to the handler given here.
void Terminal::buildControls()
{
    static const Control controls[] = {
        {"Text2", Kind::StatusBox, "", 4200, 2400, 2775, 315, 8.25, 22, ReadOnly, &Terminal::Text2,
            nullptr, nullptr},
        {"Command4", Kind::Button, "ODESLAT ZÁPIS TEXT", 120, 1920, 1455, 615, 8.25, 20, None, {},
            &Terminal::Command4_Click, "Odeslat text z pole ZÁPIS TEXT (Ctrl+Enter)"},
        {"Command10", Kind::Button, "uložit zápis/čtení", 4320, 1080, 975, 615, 0, 19, None, {},
            &Terminal::Command10_Click, "Připsat čas a obě pole do souboru DATA.TXT (Ctrl+S)"},
        {"Command9", Kind::Button, "ZAVŘÍT COM", 6960, 1080, 855, 615, 8.25, 18, None, {},
            &Terminal::Command9_Click, "Zavřít sériový port"},
        {"Command8", Kind::Button, "OTEVŘÍT COM", 5640, 1080, 975, 615, 8.25, 17, None, {},
            &Terminal::Command8_Click, "Otevřít port podle řetězce režimu"},
        {"Command7", Kind::Button, "smazat čtení text", 2880, 1080, 1095, 615, 8.25, 16, None, {},
            &Terminal::Command7_Click, "Vymazat přijatý text"},
        {"Command6", Kind::Button, "smazat zápis text", 1440, 1080, 1095, 615, 8.25, 15, None, {},
            &Terminal::Command6_Click, "Vymazat text k odeslání"},
        {"Command3", Kind::Button, "UKONČENÍ PROGRAMU", 120, 240, 1215, 615, 8.25, 13, None, {},
            &Terminal::Command3_Click, "Ukončit program"},
        {"Command2", Kind::Button, "smazat vše", 120, 1080, 975, 615, 8.25, 12, None, {},
            &Terminal::Command2_Click, "Vymazat obě pole"},
        {"Check6", Kind::CheckBox, "RI", 7320, 1920, 495, 210, 8.25, 11, None, &Terminal::Check6,
            nullptr, "Vstup RI (Ring Indicator) ze zařízení; zaškrtnuto: zvoní"},
        {"Check5", Kind::CheckBox, "DCD", 6240, 1920, 615, 210, 8.25, 10, None, &Terminal::Check5,
            nullptr, "Vstup DCD (Data Carrier Detect) ze zařízení; zaškrtnuto: zapnut"},
        {"Check4", Kind::CheckBox, "DSR", 5160, 1920, 615, 255, 8.25, 9, None, &Terminal::Check4,
            nullptr, "Vstup DSR (Data Set Ready) ze zařízení; zaškrtnuto: zapnut"},
        {"Check3", Kind::CheckBox, "CTS", 4080, 1920, 615, 210, 8.25, 8, None, &Terminal::Check3,
            nullptr, "Vstup CTS (Clear To Send) ze zařízení; zaškrtnuto: zapnut"},
        {"Check2", Kind::CheckBox, "RTS", 3000, 1920, 615, 195, 8.25, 7, None, &Terminal::Check2,
            &Terminal::Check2_Click, "Výstup RTS (Request To Send); zaškrtnuto: zapnut"},
        {"Check1", Kind::CheckBox, "DTR", 1920, 1920, 615, 195, 8.25, 6, None, &Terminal::Check1,
            &Terminal::Check1_Click, "Výstup DTR (Data Terminal Ready); zaškrtnuto: zapnut"},
        {"Command1", Kind::Button, "NOVÉ PARAMETRY COM", 5520, 360, 2175, 495, 8.25, 5, None, {},
            &Terminal::Command1_Click, "Zavřít port a upravit řetězec režimu"},
        {"Text5", Kind::ReceiveBox, "", 120, 4800, 7695, 2295, 9.75, 4, ReadOnly, &Terminal::Text5,
            nullptr, "Přijatý text; Ctrl+F hledá, Ctrl+A vybere vše, Ctrl+C kopíruje"},
        {"Text4", Kind::SendBox, "", 120, 3000, 7695, 1215, 9.75, 3, None, &Terminal::Text4,
            nullptr, "Text k odeslání; Ctrl+Enter jej odešle"},
        {"Text1", Kind::ModeBox, "COM1:9600,N,8,1", 2040, 480, 3015, 375, 12, 0, None,
            &Terminal::Text1, nullptr,
            "Řetězec režimu: PORT[:NASTAVENÍ], například COM1:9600,N,8,1, "
            "/dev/ttyUSB0:115200 nebo ttyACM0:921600,E,7,2,P.\n"
            "Nastavení: rychlost, parita N/E/O/M/S, datové bity 5–8, stop bity 1, 1.5 nebo 2 "
            "(1.5 s tečkou; Linux jej nastavit neumí, port s ním odmítne), "
            "řízení toku X (XON/XOFF) nebo P (RTS/CTS).\n"
            "Port na jiném počítači: rfc2217://POČÍTAČ:PORT[:NASTAVENÍ] (server RFC 2217, "
            "například ser2net; bez nastavení zůstane to serverovo) nebo tcp://POČÍTAČ:PORT "
            "(prostý proud bajtů), například rfc2217://192.168.1.20:7000:115200,N,8,1 "
            "nebo tcp://[::1]:4001.\n"
            "Při psaní nabídne přítomné porty a dříve otevřené řetězce; šipky nahoru a dolů "
            "procházejí dříve otevřené."},
        {"Label1", Kind::Label, "sériový port \"com\"", 2520, 2400, 1575, 255, 9.75, 21, None,
            &Terminal::Text2, nullptr, nullptr},
        {"Label6", Kind::Label, "NAVOLENÝ SÉRIOVÝ PORT \" COM \"", 2280, 240, 2655, 255, 8.25, 14,
            None, &Terminal::Text1, nullptr, nullptr},
        {"Label5", Kind::Label, "ČTENÍ TEXT", 240, 4560, 855, 255, 8.25, 2, None, &Terminal::Text5,
            nullptr, nullptr},
        {"Label4", Kind::Label, "ZÁPIS TEXT", 360, 2760, 975, 255, 8.25, 1, None, &Terminal::Text4,
            nullptr, nullptr},
    };

    setWindowTitle(QStringLiteral("Sériový terminál"));
    setGeometry(pixels(designLeft), pixels(designTop), pixels(clientWidth), pixels(clientHeight));
    received = new ReceivedDocument(this);
    received->setObjectName(QStringLiteral("received"));
    arrivals = new Arrivals(this);

    std::vector<std::pair<int, QWidget *>> tabOrder;
    std::vector<std::pair<QLabel *, const Control *>> labels;
    for (const Control &control : controls) {
        QWidget *widget = createControl(control, this, *received);
        widget->setObjectName(QLatin1String(control.name));
        widget->setGeometry(pixels(control.left), pixels(control.top), pixels(control.width),
            pixels(control.height));
        widget->setFont(designFont(control.fontPoints));
        if (control.tooltip)
            widget->setToolTip(QString::fromUtf8(control.tooltip));
        if (control.kind == Kind::Label || control.kind == Kind::CheckBox)
            widenToCaption(widget);
        if (control.kind == Kind::Label) {
            labels.emplace_back(static_cast<QLabel *>(widget), &control);
            continue;
        }
        tabOrder.emplace_back(control.tabIndex, widget);
        keep(control.member, widget);
        if (control.handler)
            connect(static_cast<QAbstractButton *>(widget), clickSignal(control.kind), this,
                control.handler);
    }
    std::sort(tabOrder.begin(), tabOrder.end());
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    // Each box is named by its label, for tools that read the screen.
    for (const auto &[label, control] : labels)
        label->setBuddy(kept(control->member));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Terminal::Timer1_Timer);
    drainRest = new QTimer(this);
    drainRest->setObjectName(QStringLiteral("drainRest"));
    drainRest->setSingleShot(true);
    drainRest->setInterval(0);
    connect(drainRest, &QTimer::timeout, this, &Terminal::drainSliceOfTick);
    setUpPort();
    Text1->listPorts = [this] { return listPorts(); };
    recording = new Recording(Text2, *arrivals, this);
    setUpSending();
    saves = new Saves(QStringLiteral("DATA.TXT"), received->text(), this);
    setUpReceiveBox();
    setUpTransfers();
    line.bytesArrived = [this](const QByteArray &bytes) {
        const QByteArray text = transferring->arrived(bytes);
        if (!text.isEmpty())
            arrivals->take(text, QDateTime::currentMSecsSinceEpoch());
    };
    setUpReconnect();
    addShortcuts();
}

// The receive box's hex dump stands in its place over the same received
// bytes; the box's menu chooses the code page the bytes are read in and
// whether terminal colours show, switches between the box and the dump,
// shows arrival times and says whether an LF alone breaks a line, all
// remembered, and starts and stops a recording.
void Terminal::setUpReceiveBox()
{
    hexView = new HexView(*received, this);
    hexView->setObjectName(QStringLiteral("HexView"));
    hexView->setGeometry(Text5->geometry());
    hexView->setFont(Text5->font());
    hexView->setAccessibleName(QStringLiteral("ČTENÍ TEXT šestnáctkově"));
    hexView->setToolTip(QStringLiteral("Přijaté bajty šestnáctkově; Ctrl+C kopíruje řádky výběru"));
    connect(received, &ReceivedDocument::overflowFailed, this, [this](const QString &reason) {
        showMessageBox(this, QStringLiteral("Přijatá data zůstávají v paměti"),
            QStringLiteral("Dočasný soubor pro přijatá data nelze zvětšit: %1. Další přijatá "
                           "data program drží v paměti; žádný bajt se neztratí.")
                .arg(reason));
    });

    showArrivalTimes = rememberedChoice(
        QStringLiteral("Časové značky"), QStringLiteral("arrivalTimes"), false, this);
    lineFeedBreaksLine = rememberedChoice(
        QStringLiteral("Nový řádek i po LF"), QStringLiteral("lineFeedBreaksLine"), false, this);
    // The recording reads lines as the box does.
    const auto setLineFeedBreaks = [this](bool breaks) {
        received->setLineFeedBreaks(breaks);
        arrivals->setLineFeedBreaks(breaks);
    };
    setLineFeedBreaks(lineFeedBreaksLine->isChecked());
    connect(lineFeedBreaksLine, &QAction::toggled, this, setLineFeedBreaks);
    QAction *hex
        = rememberedChoice(QStringLiteral("Šestnáctkově"), QStringLiteral("hex"), false, this);
    QList<std::pair<QString, QVariant>> codePages;
    for (const CodePage page : CodePages::all)
        codePages.append({CodePages::nameOf(page), CodePages::nameOf(page)});
    QMenu *codePage = rememberedOneOf(QStringLiteral("Kódování"), QStringLiteral("codePage"),
        codePages, CodePages::nameOf(CodePage::Windows1250), Text5,
        [this](const QVariant &) { readReceivedBytes(); });
    colours = rememberedChoice(
        QStringLiteral("Barvy terminálu (ANSI)"), QStringLiteral("terminalColours"), false, this);
    connect(colours, &QAction::toggled, this, &Terminal::readReceivedBytes);
    readReceivedBytes();
    auto *plot = new QAction(QStringLiteral("Graf"), this);
    connect(plot, &QAction::triggered, this, &Terminal::openPlot);
    for (CaretView *view : std::initializer_list<CaretView *>{Text5, hexView}) {
        view->addActions({codePage->menuAction(), colours, recording->choice(), showArrivalTimes,
            lineFeedBreaksLine, hex, plot});
        view->showArrivalTimes(showArrivalTimes->isChecked());
        connect(showArrivalTimes, &QAction::toggled, view, &CaretView::showArrivalTimes);
    }
    const auto showHex = [this](bool on) {
        QWidget *shown = on ? static_cast<QWidget *>(hexView) : Text5;
        QWidget *hidden = on ? static_cast<QWidget *>(Text5) : hexView;
        const bool hadFocus = hidden->hasFocus();
        hidden->hide();
        shown->show();
        if (hadFocus)
            shown->setFocus();
    };
    connect(hex, &QAction::toggled, this, showHex);
    showHex(hex->isChecked());
    replying = new Replying(
        line, *arrivals, Text2, [this] { return Text1->text(); },
        [this] { return received->howRead().codePage; }, this);
    connect(replying, &Replying::replied, this, &Terminal::noteSent);
    watching = new Watching(
        *arrivals, Text2, [this] { return Text1->text(); },
        [this] { return received->howRead().codePage; }, this);
    connect(watching, &Watching::noted, recording, &Recording::note);
    Text5->setDecorations(&watching->decorations());
    connect(watching, &Watching::decorationsChanged, Text5, &ReceiveView::decorationsChanged);
    for (QWidget *view : std::initializer_list<QWidget *>{Text5, hexView})
        view->addActions({replying->choice(), watching->choice()});
}

QString Terminal::useWatchRules(const QString &path)
{
    const WatchRuleFile file = WatchRules::load(path);
    if (!file.refusal.isEmpty())
        return WatchRules::refusalIn(path, file);
    watching->use(file.rules);
    return QString();
}

// The code page and colours chosen in the receive box's menu; the send box
// is encoded in the same code page. The whole box is read again, which
// takes a while for hundreds of megabytes: the cursor says so meanwhile.
void Terminal::readReceivedBytes()
{
    const CodePage page
        = CodePages::named(rememberedSettings().value(QStringLiteral("codePage")).toString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    received->setReading({page, colours->isChecked()});
    QApplication::restoreOverrideCursor();
    if (replying)
        replying->apply();
    if (watching)
        watching->apply();
}

// A control is of the kind the member the table gives it holds; a table
// that says otherwise stops the first start.
void Terminal::keep(const ControlMember &member, QWidget *widget)
{
    std::visit(
        [&](auto kept) {
            if constexpr (!std::is_same_v<decltype(kept), std::monostate>) {
                using Pointer = std::remove_reference_t<decltype(this->*kept)>;
                this->*kept = qobject_cast<Pointer>(widget);
                if (!(this->*kept))
                    qFatal("control %s is not of the kind the window keeps it as",
                        qPrintable(widget->objectName()));
            }
        },
        member);
}

QWidget *Terminal::kept(const ControlMember &member) const
{
    return std::visit(
        [&](auto kept) -> QWidget * {
            if constexpr (std::is_same_v<decltype(kept), std::monostate>)
                return nullptr;
            else
                return this->*kept;
        },
        member);
}

Terminal::Terminal(SerialLine &serialLine, QWidget *parent)
    : QWidget(parent)
    , line(serialLine)
{
    buildControls();
    Text1->setFocus();
    Timer1->start();
}

void Terminal::startRecording(const QString &path)
{
    recording->start(path);
}

Terminal::~Terminal()
{
    line.bytesArrived = nullptr;
}
