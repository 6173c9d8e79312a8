/*
 * Keeps at most one qtbase translator installed in the application and owns it: a language change
 * removes the old one, then takes the first folder whose file loads.
 */
#include "app/CQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

const QString CQtTranslations::Chinese = QStringLiteral("zh_CN");

CQtTranslations::CQtTranslations() = default;

CQtTranslations::~CQtTranslations()
{
    if (Translator)
        QCoreApplication::removeTranslator(Translator.get());
}

QStringList CQtTranslations::SearchFolders()
{
    return {QStringLiteral(":/translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString CQtTranslations::GetFilePath() const
{
    return Translator ? Translator->filePath() : QString();
}

bool CQtTranslations::SetLanguage(const QString& language)
{
    if (Translator) {
        // Removed before the search, so a failed search leaves no translator and an empty
        // Language.
        QCoreApplication::removeTranslator(Translator.get());
        Translator.reset();
        Language.clear();
    }
    // Only the texts of Qt's widgets and dialogs (qtbase): the program uses
    // no other Qt module that shows any.
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : SearchFolders()) {
        // This form of load also tries less specific names: zh_CN can be met by qtbase_zh.qm.
        if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            // The application does not take ownership; the move below leaves the installed
            // object's address unchanged.
            QCoreApplication::installTranslator(translator.get());
            Translator = std::move(translator);
            Language = language;
            return true;
        }
    }
    return false;
}
