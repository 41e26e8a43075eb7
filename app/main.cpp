#include "app/tform_pc_start.h"
#include "app/tform_windows_main.h"
#include "core/server/tclientmodule1.h"
#include "core/settings/appconfig.h"
#include "core/settings/appinfo.h"
#include "core/settings/commandline.h"
#include "core/settings/quitsignals.h"
#include "core/settings/translations.h"
#include "core/web/weburls.h"
#include "widgets/accessibility.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const char kNoDisplay[] = "岚舟无法启动：没有可用的图形显示（DISPLAY 或 WAYLAND_DISPLAY）。"
                          " Quillmoor cannot start: no graphical display is available (DISPLAY or WAYLAND_DISPLAY).\n";

// --help and --version are answered before the toolkit starts, so that they
// work without a display (over SSH, say).
bool answersWithoutDisplay(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine options = ParseCommandLine(arguments);
    if (!options.error.isEmpty() || !(options.showHelp || options.showVersion))
        return false;
    std::fputs(qPrintable(options.showHelp ? CommandLineHelp() : AppConfig::AppVersion + QLatin1Char('\n')), stdout);
    return true;
}

bool noDisplayAtAll()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A display that cannot be reached ends the toolkit's start with a fatal
// message and an abort; the client ends with its own line and status 1.
QtMessageHandler g_defaultMessages = nullptr;
void startMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        g_defaultMessages(QtWarningMsg, context, message);
        std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
    g_defaultMessages(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    if (answersWithoutDisplay(argc, argv))
        return 0;
    if (noDisplayAtAll()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    g_defaultMessages = qInstallMessageHandler(startMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_defaultMessages);
    QApplication::setApplicationName(QStringLiteral("Quillmoor"));
    QApplication::setApplicationDisplayName(AppConfig::ProductName);
    QApplication::setApplicationVersion(AppConfig::AppVersion);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/logo.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmoor"));

    const CommandLine options = ParseCommandLine(QApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(options.error));
        return 2;
    }
    if (options.showHelp || options.showVersion) {
        std::fputs(qPrintable(options.showHelp ? CommandLineHelp() : AppConfig::AppVersion + QLatin1Char('\n')), stdout);
        return 0;
    }
    EnableWebAccessibilityWhenBusActive();
    InstallFontSubstitutions();
    InstallChineseTranslations();
    if (!options.webBase.isEmpty())
        SetWebBaseUrl(options.webBase);

    // The splash window comes first: it is the main form, and the program
    // ends when it closes.
    TForm_pc_start Form_pc_start;
    TForm_windows_main Form_windows_main;
    const auto ClientModule1 = std::make_shared<TClientModule1>();
    if (!options.server.isEmpty())
        ClientModule1->setServer(options.serverHost, options.serverPort);
    else if (!options.serverRest.isEmpty())
        ClientModule1->setRestServer(options.serverHost, options.serverPort, options.restHttps, options.restPath);
    Form_windows_main.setClientModule(ClientModule1);
    Form_windows_main.setSplash(&Form_pc_start);
    Form_windows_main.setSettingsFolder(
        !options.settingsDir.isEmpty()
            ? options.settingsDir
            : SettingsFolder(QCoreApplication::applicationDirPath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
    Form_pc_start.setMainWindow(&Form_windows_main);
    Form_pc_start.setLeftoverFolders(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QCoreApplication::applicationDirPath());
    QObject::connect(&Form_pc_start, &TForm_pc_start::closed, &app, &QCoreApplication::quit);
    app.setQuitOnLastWindowClosed(false);
    // A logout, Ctrl+C or a closed terminal closes the client as its close
    // button does.
    TQuitSignals quitSignals;
    QObject::connect(&quitSignals, &TQuitSignals::quitRequested, &Form_windows_main,
                     &TForm_windows_main::Image_CloseClick);

    QTimer::singleShot(0, &Form_pc_start, &QWidget::show);
    const int code = app.exec();
    // Calls still in flight are aborted; their threads end before we do.
    ClientModule1->shutdown();
    return code;
}
