/*
 * Installs Qt's Simplified Chinese catalogues for its base texts and the web engine, each one that
 * loads.
 */
#include "core/settings/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallChineseTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    for (const char *catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        // Parented to the application, so an installed translator lives as long as it does; one
        // that fails to load is deleted at once.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QLatin1String(catalogue), folder))
            QCoreApplication::installTranslator(translator);
        else {
            delete translator;
            all = false;
        }
    }
    return all;
}
