// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"

#include "widgets/MessageBox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

void endProgramAfterMessage(int number, const QString &text)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [number, text] {
            showMessageBox(nullptr, QStringLiteral("Chyba programu"),
                QStringLiteral("Chyba %1: %2\nProgram bude ukončen.")
                    .arg(QString::number(number), text));
            QCoreApplication::exit(number);
        },
        Qt::QueuedConnection);
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Lets the desktop match the window to the installed menu entry and icon.
    setDesktopFileName(QStringLiteral("org.comterm.comterm"));
    installCzechQtTexts(*this);
}

// Qt's own texts (the text boxes' context menus, message box buttons) in
// Czech, like the rest of the window, whatever the desktop's language.
bool installCzechQtTexts(QCoreApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Czech), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const FatalError &error) {
        endProgramAfterMessage(error.number, QString::fromStdString(error.what()));
    } catch (const std::bad_alloc &) {
        endProgramAfterMessage(7, QStringLiteral("nedostatek paměti"));
    } catch (const std::exception &error) {
        endProgramAfterMessage(
            51, QStringLiteral("vnitřní chyba (%1)").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        endProgramAfterMessage(51, QStringLiteral("vnitřní chyba"));
    }
    return false;
}

namespace {

QtMessageHandler qtMessageHandler = nullptr;

[[noreturn]] void exitForMissingDisplay()
{
    std::fputs("comterm: okno není kde ukázat, chybí grafický displej (je nastavena proměnná "
               "DISPLAY?)\n",
        stderr);
    std::_Exit(EXIT_FAILURE);
}

void briefMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // With no display, Qt warns that it could not connect, that it could not
    // load its platform plugin, and then fails fatally. A plugin that fails
    // for other reasons keeps Qt's own words.
    static bool displayUnreachable = false;
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("qt.qpa.xcb")
        && message.contains(QLatin1String("could not connect to display"))) {
        displayUnreachable = true;
        return;
    }
    if (displayUnreachable && category == QLatin1String("qt.qpa.plugin"))
        return;
    if (displayUnreachable && type == QtFatalMsg)
        exitForMissingDisplay();
    qtMessageHandler(type, context, message);
}

} // namespace

// Qt takes its options with one dash or two.
bool displayMissing(const QStringList &arguments)
{
#ifdef Q_OS_LINUX
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && !arguments.contains(QStringLiteral("-platform"))
        && !arguments.contains(QStringLiteral("--platform"));
#else
    Q_UNUSED(arguments);
    return false;
#endif
}

void exitBrieflyWithoutDisplay(const QStringList &arguments)
{
    if (displayMissing(arguments))
        exitForMissingDisplay();
    qtMessageHandler = qInstallMessageHandler(briefMessageHandler);
}
